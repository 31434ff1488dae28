// The skill list: a host window gives it skills one by one and it shows
// them in collapsible groups by one of eight groupings, in one of three
// looks, with menu buttons for the grouping and the look (the player's
// preference values 17 and 18), an optional card describing the selected
// skill, and a skill drag out of the list. Groups and entries are rows of
// their own procedures; which groups are open comes from the expansion
// memory (GmCtlSkListContext.h). UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Frame/Frame.h"

struct PrValueCodePair;

// The record every part of the skill lists exchanges: a skill and its flag
// word (1 dimmed icon, 2 tag text 903, 4 tag text 904; 2 wins over 4).
struct GmSkListEntryRecord {
    uint32_t skill, value;
};
static_assert(sizeof(GmSkListEntryRecord) == 8, "two words");

// What a skill drag carries; the source slot is 8 for lists and cards
// (0..7 are the skill bar's slots).
struct GmSkDragBlock {
    uint32_t skill, owner, sourceSlot;
};
static_assert(sizeof(GmSkDragBlock) == 12, "three words");

enum : uint32_t {
    GM_SK_DRAG_TYPE = 8,
    GM_SK_DRAG_SLOT_LIST = 8,
    GM_SKLIST_ENTRY_FLAG_DIMMED = 1,
    GM_SKLIST_ENTRY_FLAG_TAG903 = 2,
    GM_SKLIST_ENTRY_FLAG_TAG904 = 4,
    GM_SKLIST_STYLE_TYPED = 0x1000,  // no selection marks, no card
};

// Looks (view modes): 3 is "none", the initial value of rows only.
enum : uint32_t { GM_SKLIST_VIEW_LARGE = 0, GM_SKLIST_VIEW_SMALL = 1, GM_SKLIST_VIEW_DETAILED = 2, GM_SKLIST_VIEW_NONE = 3 };

// Groupings (preference value 17).
enum : uint32_t {
    GM_SKLIST_BY_ATTRIBUTE = 0, GM_SKLIST_BY_CAMPAIGN = 1, GM_SKLIST_BY_COST = 2, GM_SKLIST_BY_MARKED = 3,
    GM_SKLIST_BY_PROFESSION = 4, GM_SKLIST_BY_RECHARGE = 5, GM_SKLIST_BY_TYPE = 6, GM_SKLIST_BY_ACTIVATION = 7,
    GM_SKLIST_GROUPING_NONE = 8,
};

enum : uint32_t {
    PR_VALUE_SKILL_LIST_FILTER = 16,
    PR_VALUE_SKILL_LIST_SORT = 17,
    PR_VALUE_SKILL_LIST_VIEW = 18,
};

// ---------------------------------------------------------------- groups

// Children of a group, and its creation value.
enum : uint32_t { GM_SKLIST_GROUP_CHILD_HEADER = 0, GM_SKLIST_GROUP_CHILD_LIST = 1 };
using GmSkListCompareProc = uint32_t (*)(FrameId first, FrameId second);
struct GmSkListGroupParams {
    int32_t             sortKey;
    const uint16_t*     label;  // encoded text or null
    GmSkListCompareProc compare;
    // The header of a group of the same list going away, taken over (closed
    // and renamed) instead of making one for a labelled group; 0 for none.
    FrameId header = 0;
    // Whether entries are taken (GM_SKLIST_GROUP_MSG_TAKE) right after the
    // group is made and set up: its header's text and its layout update then
    // wait for them, done once with the entries in.
    bool takes = false;
};
enum GmSkListGroupMsg : uint32_t {
    GM_SKLIST_GROUP_MSG_CLEAR_SELECTION = 70,
    GM_SKLIST_GROUP_MSG_SELECT_FIRST = 71,
    GM_SKLIST_GROUP_MSG_ADD = 72,            // wparam: const GmSkListEntryRecord*
    GM_SKLIST_GROUP_MSG_REMOVE = 73,         // wparam: skill
    GM_SKLIST_GROUP_MSG_IS_EMPTY = 74,       // wparam: uint32_t* out
    GM_SKLIST_GROUP_MSG_GET_LABEL = 75,      // wparam: std::u16string* out
    GM_SKLIST_GROUP_MSG_GET_SELECTED = 76,   // wparam: GmSkListEntryRecord* out
    GM_SKLIST_GROUP_MSG_COUNT_SKILL = 77,    // wparam: skill, lparam: uint32_t* out
    GM_SKLIST_GROUP_MSG_GET_ENTRIES = 78,    // wparam: std::vector<GmSkListEntryRecord>* out (appended)
    GM_SKLIST_GROUP_MSG_GET_SORT_KEY = 79,   // wparam: int32_t* out
    GM_SKLIST_GROUP_MSG_SELECT_SKILL = 80,   // wparam: skill
    GM_SKLIST_GROUP_MSG_SET_OWNER = 81,
    GM_SKLIST_GROUP_MSG_SET_VIEW = 82,
    GM_SKLIST_GROUP_MSG_SET_EXPANDED = 83,
    GM_SKLIST_GROUP_MSG_GET_NAMED_ENTRIES = 84,  // wparam: std::vector<GmSkListNamedEntry>* out (appended)
    GM_SKLIST_GROUP_MSG_TAKE = 85,               // wparam: const FrameId* entries, lparam: count
};
// An entry with its frame and its name as shown, when it has one: a
// regrouping orders the entries by their names and moves their frames into
// the new groups (message 85, in that order), none decoded nor made again.
struct GmSkListNamedEntry {
    GmSkListEntryRecord record;
    std::u16string      name;
    bool                named = false;  // the name is decoded (it may be empty)
    FrameId             frame = 0;
};
// What a group tells its parent.
enum : uint32_t {
    GM_SKLIST_GROUP_NOTIFY_SELECTED = 7,      // an entry became selected (the parent may destroy the group)
    GM_SKLIST_GROUP_NOTIFY_UNSELECTED = 8,
    GM_SKLIST_GROUP_NOTIFY_ICON_SIZE = 9,     // entry drag: the cursor icon's size (value FrameSize*)
    GM_SKLIST_GROUP_NOTIFY_MAY_DRAG = 10,     // entry drag: value uint32_t* out flag
    GM_SKLIST_GROUP_NOTIFY_TOGGLE = 11,
    GM_SKLIST_GROUP_NOTIFY_RESORT = 12,
    GM_SKLIST_GROUP_NOTIFY_SELECTION = 13,    // value: const GmSkListEntryRecord*
};
uint32_t GmCtlSkListGroupProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Orders entries by their decoded names.
uint32_t GmCtlSkListEntryCompare(FrameId first, FrameId second);

// ---------------------------------------------------------------- entries

enum : uint32_t {
    GM_SKLIST_ENTRY_CHILD_HIGHLIGHT = 0, GM_SKLIST_ENTRY_CHILD_ICON = 1, GM_SKLIST_ENTRY_CHILD_STAT_COST = 2,
    GM_SKLIST_ENTRY_CHILD_STAT_ACTIVATION = 3, GM_SKLIST_ENTRY_CHILD_STAT_RECHARGE = 4,
    GM_SKLIST_ENTRY_CHILD_STAT_OTHER = 5, GM_SKLIST_ENTRY_CHILD_NAME = 6, GM_SKLIST_ENTRY_CHILD_TAG = 7,
};
enum GmSkListEntryMsg : uint32_t {
    GM_SKLIST_ENTRY_MSG_GET_NAME = 72,    // wparam: std::u16string* out
    GM_SKLIST_ENTRY_MSG_GET_RECORD = 73,  // wparam: GmSkListEntryRecord* out
    GM_SKLIST_ENTRY_MSG_SET_OWNER = 74,
    GM_SKLIST_ENTRY_MSG_SET_VIEW = 75,
    GM_SKLIST_ENTRY_MSG_GET_NAMED = 76,   // wparam: GmSkListNamedEntry* out
};
// What an entry tells its list (passed up wrapped in list code 6).
enum : uint32_t { GM_SKLIST_ENTRY_NOTIFY_ICON_SIZE = 8, GM_SKLIST_ENTRY_NOTIFY_MAY_DRAG = 9, GM_SKLIST_ENTRY_NOTIFY_NAMED = 10 };
uint32_t GmCtlSkListEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The child id of the n-th entry of a skill in a group.
uint32_t GmSkListEntryChildId(uint32_t skill, uint32_t n);

// ---------------------------------------------------------------- the list

enum : uint32_t {
    GM_SKLIST_CHILD_GROUPS = 0, GM_SKLIST_CHILD_MENU_SEALED = 1, GM_SKLIST_CHILD_MENU_GROUPING = 2,
    GM_SKLIST_CHILD_MENU_VIEW = 3, GM_SKLIST_CHILD_CARD = 4, GM_SKLIST_CHILD_CAPTION = 5,
};
enum GmSkListMsg : uint32_t {
    GM_SKLIST_MSG_CLEAR = 70,
    GM_SKLIST_MSG_ADD = 71,            // wparam: const GmSkListEntryRecord*
    GM_SKLIST_MSG_REMOVE = 72,         // wparam: skill
    GM_SKLIST_MSG_IS_EMPTY = 73,       // wparam: uint32_t* out
    GM_SKLIST_MSG_GET_SELECTED = 74,   // wparam: GmSkListEntryRecord* out
    GM_SKLIST_MSG_COUNT_SKILL = 75,    // wparam: skill, lparam: uint32_t* out
    GM_SKLIST_MSG_SELECT_SKILL = 76,
    GM_SKLIST_MSG_SET_OWNER = 77,
    GM_SKLIST_MSG_SET_FILTER = 78,
    GM_SKLIST_MSG_SET_LIST_KIND = 79,
    GM_SKLIST_MSG_SET_CAPTION = 80,    // wparam: encoded text
};
// What the list tells its host: 6 the drag icon's size (value FrameSize*),
// 7 whether a drag may start (value uint32_t* out), 8 the selection (value
// const GmSkListEntryRecord*, zeroed for none).
enum : uint32_t { GM_SKLIST_NOTIFY_ICON_SIZE = 6, GM_SKLIST_NOTIFY_MAY_DRAG = 7, GM_SKLIST_NOTIFY_SELECTION = 8 };
// Broadcasts the list listens to, and the one the sealed-deck menu sends.
enum : uint32_t {
    GM_SKLIST_NOTIFY_PROFESSIONS = 0x1000004Eu,  // {agent, ...}: the agent's professions changed
    GM_SKLIST_NOTIFY_PREFERENCE = 0x1000013Fu,   // {index, value}
    GM_SKLIST_NOTIFY_SEALED_PICK = 0x1000018Eu,
};
uint32_t GmCtlSkListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// What a grouping gives a skill: its group's key value, the group's sort key
// and its label (an encoded text of the text service's scratch buffers).
struct GmSkListGroupInfo {
    uint32_t        key;
    int32_t         sortKey;
    const uint16_t* label;
};
GmSkListGroupInfo GmSkListGroupOf(uint32_t grouping, uint32_t skill, uint32_t owner);
// The key value alone, as GmSkListGroupOf gives it (no label is encoded).
uint32_t GmSkListGroupKeyOf(uint32_t grouping, uint32_t skill, uint32_t owner);
// Orders groups: sort key, then label (nonzero when `second` goes first).
uint32_t GmCtlSkListGroupCompare(FrameId first, FrameId second);

// A grouping and a look as read from the preferences: a value beyond the
// tables (a hand-edited preference file) is logged and read as the default.
uint32_t GmSkListGroupingFromPreference(uint32_t value);
uint32_t GmSkListViewFromPreference(uint32_t value);
// The value lists of preference rows 16 (filter), 17 (grouping) and 18
// (look): {value, stored code} pairs, the default first.
void GmSkListPrefValueList(uint32_t row, const PrValueCodePair** pairs, uint32_t* count);

// ---------------------------------------------------------------- menus

// The menu buttons: mode 1 filter, 2 a toggle, 3 grouping, 4 look, 5 the
// sealed-deck choice.
enum : uint32_t { GM_SKLIST_MENU_CHILD_DROP = 0 };
// A menu button's messages: each sets its mode (70 mode 1 to 74 mode 5),
// wParam the value.
enum : uint32_t {
    GM_SKLIST_MENU_MSG_FILTER = 70, GM_SKLIST_MENU_MSG_TOGGLE = 71, GM_SKLIST_MENU_MSG_GROUPING = 72,
    GM_SKLIST_MENU_MSG_LOOK = 73, GM_SKLIST_MENU_MSG_SEALED = 74,
};
struct GmSkListMenuChoice {
    uint32_t icon, text, tooltip;
};
// The choice of a value in a mode's table; a value outside it is a caller error.
GmSkListMenuChoice GmSkListMenuChoiceOf(uint32_t mode, uint32_t value);
uint32_t GmCtlSkListMenuProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The mode and current choice of a menu button (for checks); false for another frame.
bool GmCtlSkListMenuGet(FrameId frame, uint32_t* mode, GmSkListMenuChoice* choice);

// The menu item painter: image list (0 A, 1 B, 2 C) and cell of an element
// kind 1..5 for an icon id, while the painter's frame is shown or not.
void     GmSkListMenuItemCell(uint32_t kind, uint32_t icon, bool shown, uint32_t* list, uint32_t* cell);
uint32_t GmCtlSkListMenuItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
