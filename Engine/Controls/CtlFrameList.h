// The frame list: a vertical list of item frames (each a child frame with a
// procedure of its own) that the list creates, finds, enumerates, enables,
// moves, keeps sorted and stacks top-down. The selection frame list stacks
// on top of it and keeps one selected item, by child id, with notifications
// to the items and to the parent. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Style bits of the list frame.
enum CtlFrameListStyle : uint32_t {
    CTL_FRAMELIST_LAYOUT_DISABLED = 0x2000,   // disabled items are placed and measured too
    CTL_FRAMELIST_FIT_WIDTH = 0x4000,         // the size answer's width is the widest item's
    CTL_FRAMELIST_SEL_MOVES = 0x8000,         // a selection that goes away moves to a neighbour
    CTL_FRAMELIST_SEL_FIRST = 0x10000,        // the first item added to an empty list is selected
};

// User messages of the list (the shared accessors of CtlDef.h send the
// ones without a record: 70, 77, 80, 83, 84, 86, 88).
enum CtlFrameListMsg : uint32_t {
    CTL_FRAMELIST_MSG_CLEAR = 70, CTL_FRAMELIST_MSG_ADD = 71, CTL_FRAMELIST_MSG_REMOVE = 72,
    CTL_FRAMELIST_MSG_ENUM = 73, CTL_FRAMELIST_MSG_ENUM_ENABLED = 74, CTL_FRAMELIST_MSG_GET_ITEM = 75,
    CTL_FRAMELIST_MSG_GET_RECT = 76, CTL_FRAMELIST_MSG_IS_EMPTY = 77, CTL_FRAMELIST_MSG_IS_ENABLED = 78,
    CTL_FRAMELIST_MSG_MOVE = 79, CTL_FRAMELIST_MSG_SORT = 80, CTL_FRAMELIST_MSG_SORT_ONE = 81,
    CTL_FRAMELIST_MSG_LAYOUT_PROC = 82, CTL_FRAMELIST_MSG_MEASURE_PROC = 83, CTL_FRAMELIST_MSG_SORT_PROC = 84,
    CTL_FRAMELIST_MSG_ENABLE = 85,
    // Added by the selection list.
    CTL_FRAMELIST_MSG_SEL_CLEAR = 86, CTL_FRAMELIST_MSG_SEL_GET = 87, CTL_FRAMELIST_MSG_SEL_SET = 88,
    CTL_FRAMELIST_MSG_ADOPT = 89,
};

// Notification codes: the list passes every item notification from code 6
// up on as code 6 with the address of a copy of the item's record; the
// selection list tells its parent which item stopped (7) and which became
// (8) selected, with the child id.
enum CtlFrameListNotify : uint32_t {
    CTL_FRAMELIST_NOTIFY_ITEM = 6, CTL_FRAMELIST_NOTIFY_UNSELECTED = 7, CTL_FRAMELIST_NOTIFY_SELECTED = 8,
};
// What items send their list: 6 "I go away" (a selected item loses the
// selection), 7 "select me".
enum CtlFrameListItemCode : uint32_t { CTL_FRAMELIST_ITEM_RELEASE = 6, CTL_FRAMELIST_ITEM_SELECT = 7 };
// What the selection list sends its items: 70 no longer selected, 71 selected.
enum CtlFrameListItemMsg : uint32_t { CTL_FRAMELIST_ITEM_MSG_UNSELECTED = 70, CTL_FRAMELIST_ITEM_MSG_SELECTED = 71 };

// Nonzero when `second` must be placed before `first`; zero when the two
// are in order and for equal items.
using CtlFrameListSortProc = uint32_t (*)(FrameId first, FrameId second);
// Replace the default placement (message 51) and size answer (message 52):
// the items in child order, disabled ones left out unless style 0x2000.
using CtlFrameListLayoutProc = void (*)(const FrameId* items, uint32_t count, const FrameClientInfo* info);
using CtlFrameListMeasureProc = void (*)(const FrameId* items, uint32_t count, FrameSizeQuery* query);

// Message 71: the item to create (style 0x300 is added).
struct CtlFrameListItemRec {
    uint32_t  style;
    uint32_t  childId;
    FrameProc proc;
    uintptr_t param;
};
// Message 89: existing frames (items of other lists, or of none) made items
// under the child ids, each placed in turn as message 71 places a new one.
// A list they leave must not hold them selected.
struct CtlFrameListAdoptRec {
    const FrameId*  items;
    const uint32_t* childIds;
    uint32_t        count;
};
// Messages 73 and 74: kind 0 after the given item, 1 before it, 2 first, 3 last.
enum CtlFrameListEnumKind : uint32_t {
    CTL_FRAMELIST_ENUM_NEXT = 0, CTL_FRAMELIST_ENUM_PREV = 1, CTL_FRAMELIST_ENUM_FIRST = 2, CTL_FRAMELIST_ENUM_LAST = 3,
};
struct CtlFrameListEnumRec {
    uint32_t  kind;
    uint32_t  childId;
    FrameId*  outFrame;    // may be null
    uint32_t* outChildId;  // may be null
};
// Message 79: kind 0 after the reference item, 1 before it, 2 to the start, 3 to the end.
enum CtlFrameListMoveKind : uint32_t {
    CTL_FRAMELIST_MOVE_AFTER = 0, CTL_FRAMELIST_MOVE_BEFORE = 1, CTL_FRAMELIST_MOVE_START = 2, CTL_FRAMELIST_MOVE_END = 3,
};
struct CtlFrameListMoveRec {
    uint32_t childId, kind, reference;
};
struct CtlFrameListEnableRec {
    uint32_t childId;
    uint32_t enable;
};
struct CtlFrameListSelection {
    uint32_t hasSelection;
    uint32_t childId;
};

uint32_t CtlFrameListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Stacks on CtlFrameListProc (named beneath it in the style query).
uint32_t CtlSelFrameListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// A list frame with CtlFrameListProc (CtlSelFrameListProc when `selection`).
FrameId  CtlFrameList(FrameId parent, uint32_t style, uint32_t childId, bool selection = false);

FrameId  CtlFrameListAddItem(FrameId list, uint32_t style, uint32_t childId, FrameProc proc, uintptr_t param);
void     CtlFrameListAdoptItems(FrameId list, const FrameId* items, const uint32_t* childIds, uint32_t count);
void     CtlFrameListEnumItem(FrameId list, uint32_t kind, uint32_t childId, FrameId* outFrame, uint32_t* outChildId);
void     CtlFrameListEnumEnabledItem(FrameId list, uint32_t kind, uint32_t childId, FrameId* outFrame,
                                     uint32_t* outChildId);
FrameId  CtlFrameListGetItem(FrameId list, uint32_t childId);
// In root coordinates {x0, y0, x1, y1}.
void     CtlFrameListGetItemRect(FrameId list, uint32_t childId, FrameRect* out);
void     CtlFrameListMoveItem(FrameId list, uint32_t childId, uint32_t kind, uint32_t reference);
void     CtlFrameListEnableItem(FrameId list, uint32_t childId, bool enable);
void     CtlFrameListRemoveItem(FrameId list, uint32_t childId);
void     CtlFrameListSortItem(FrameId list, uint32_t childId);
void     CtlFrameListSetLayoutProc(FrameId list, CtlFrameListLayoutProc proc);
void     CtlFrameListSetMeasureProc(FrameId list, CtlFrameListMeasureProc proc);
void     CtlFrameListSetSortProc(FrameId list, CtlFrameListSortProc proc);
// Whether the selection list has a selection, and its child id (0 without).
bool     CtlFrameListGetSelection(FrameId list, uint32_t* outChildId);
