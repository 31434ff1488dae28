// The start menu's slots: the fixed table of the seventeen things the menu
// launches (name, hot-key action, icon picture, visibility and enablement
// rules, the placement preference of the slot's free-standing icon), the
// queries the menu, the key handling and the window registry make of it,
// and the free-standing slot icons the player drags onto the game view,
// whose presence and place survive a restart in their placement
// preferences. Every slot argument below 17 (asserted). UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t GM_START_MENU_SLOTS = 17;  // slots 0..16; 17 none
constexpr uint32_t GM_START_MENU_NO_SLOT = 17;
constexpr uint32_t GM_START_MENU_NO_KEY = 117;

// Slot flags: visibility and enablement rules.
enum : uint32_t {
    GM_START_MENU_SHOW_FLAG4 = 0x1,        // shown only with instance flag 4
    GM_START_MENU_SHOW_FLAG4_OR_8 = 0x2,   // shown only with instance flag 4 or 8
    GM_START_MENU_ENABLE_NOT_TYPE4 = 0x4,  // enabled only off maps of type 4
    GM_START_MENU_ENABLE_NOT_CH5 = 0x8,    // not in a chapter-5 explorable instance
    GM_START_MENU_SHOW_EXPLORABLE = 0x10,  // shown only in an explorable instance
    GM_START_MENU_ENABLE_PLAYING = 0x40,   // enabled only while not observing
    GM_START_MENU_SHOW_PLAYING = 0x80,     // shown only while not observing
    GM_START_MENU_SHOW_OBSERVING = 0x100,  // shown only while observing
    GM_START_MENU_SHOW_OUTPOST = 0x200,    // shown only in an outpost
    GM_START_MENU_ENABLE_OUTPOST = 0x400,  // enabled only in an outpost
    GM_START_MENU_ENABLE_TEAMS = 0x800,    // explorable with team colours
    GM_START_MENU_ENABLE_NO_80000 = 0x1000,
    GM_START_MENU_ENABLE_SCORES = 0x2000,  // team colours or a score entry
};

// Placement preference flags of a slot icon.
enum : uint32_t { GM_START_MENU_PREF_STORED = 0x1, GM_START_MENU_PREF_REMOVED = 0x2 };

// Game-view child id of a slot's free-standing icon.
constexpr uint32_t GM_START_MENU_ICON_CHILD_FIRST = 114;

// The text id of a slot's name (slot 2 names the chapter-5 skills on
// chapter-5 maps), and the name encoded.
uint32_t        GmStartMenuSlotTextId(uint32_t slot);
const uint16_t* GmStartMenuSlotText(uint32_t slot);
uint32_t        GmStartMenuIsSlotShown(uint32_t slot);
uint32_t        GmStartMenuIsSlotEnabled(uint32_t slot);
// Shown and enabled; slot 14 also needs a party.
uint32_t        GmStartMenuIsSlotUsable(uint32_t slot);
uint32_t        GmStartMenuSlotPref(uint32_t slot);
uint32_t        GmStartMenuSlotFlags(uint32_t slot);
// The first cell of the slot's picture in the icon sheet (icon cell x 4).
uint32_t        GmStartMenuSlotFirstCell(uint32_t slot);
// 1 when the slot's placement preference lacks the removed bit.
uint32_t        GmStartMenuIsIconPlaced(uint32_t slot);
// The slot's hot-key action and the first key bound to it (117 when none);
// either output may be null.
void            GmStartMenuSlotHotkey(uint32_t slot, uint32_t* action, uint32_t* key);
// The n-th slot (from 0) whose hot-key action is `action`, n advanced by
// one; 17 when there is no further one.
uint32_t        GmStartMenuFindSlotByAction(uint32_t action, uint32_t* n);
// The order of the pop-up list: slots, with 17 standing for a separator.
const uint32_t* GmStartMenuListOrder(uint32_t* count);

// The free-standing icons (child `childId` of `parent`).
FrameId GmStartMenuCreateIcon(uint32_t slot, FrameId parent, uint32_t childId);
FrameId GmStartMenuRestoreIcon(uint32_t slot, FrameId parent, uint32_t childId);
// Places the icon with its top-left at `point` (the parent's coordinates,
// y upwards), anchored to the nearer edge per axis or centred, and stores
// the placement.
FrameId GmStartMenuPlaceIcon(uint32_t slot, FrameId parent, uint32_t childId, FramePoint point);
void    GmStartMenuRemoveIcon(uint32_t slot, FrameId parent, uint32_t childId);
// Opens the bar's list when closed, closes it when open.
void    GmStartMenuToggle(FrameId bar);

// The game view's side: restores the placed icons of the shown slots (16
// down to 0) at creation; carries out a slot's command; and answers the
// bar's and the icons' notifications (true when the message was one).
void GmViewRestoreStartMenuIcons(FrameId view);
void GmViewRunStartMenuSlot(FrameId view, uint32_t slot);
bool GmStartMenuViewMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
