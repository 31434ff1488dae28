// The item slot: the one element the bag row, bag panes, equipment pane and
// auxiliary bag windows are built from. A slot shows one item or an empty
// cell, lets the player pick the item up and drag it, answers drags by the
// rules its owner sets in its flags, reports clicks, double clicks, drops
// and hovers to its parent, and carries the targeting drags that apply one
// item to another (upgrades, dyes, kits). The item icon control is pushed on
// top of the slot's own handler and draws the item. Drag kinds and drop
// answers of every item, gold, dye and cart drag are listed here. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Drag kinds (the value of FrameBeginDrag).
enum InvDragKind : uint32_t {
    INV_DRAG_PLACEMENT = 1,       // data {item, action 0-17}
    INV_DRAG_DYE = 2,             // a dye taken out of a dye-window slot
    INV_DRAG_GOLD_CARRIED = 3,
    INV_DRAG_GOLD_STORED = 4,
    INV_DRAG_ITEM = 5,            // data: the item id
    INV_DRAG_BAG_ITEM = 6,        // an item of type 3 (a bag)
    INV_DRAG_TRADE_ITEM = 7,      // an item dragged out of the trade cart
    INV_DRAG_APPLY_UPGRADE = 11,  // targeting drags: data the item applied
    INV_DRAG_APPLY_DYE = 12,
    INV_DRAG_APPLY_KIT = 13,
    INV_DRAG_APPLY_SALVAGE = 14,
    INV_DRAG_APPLY_ITEM = 15,
};
// Drop answers, written by a drop target while a drag hovers over it.
enum InvDropAnswer : uint32_t {
    INV_DROP_REFUSE = 0,
    INV_DROP_UPGRADE_FITS = 2,
    INV_DROP_PLACE = 3,
    INV_DROP_SWALLOW = 5,        // stored gold on the agent doll or the inventory window
    INV_DROP_EQUIP = 6,
    INV_DROP_DYEABLE = 7,
    INV_DROP_BAG_SLOT = 8,       // the slot shows a bag item that forms a bag
    INV_DROP_SALVAGE = 11,
    INV_DROP_SALVAGE_RESTRICTED = 12,
    INV_DROP_KIT = 13,
};
// Slot flags, set by the owner (message 80); 0x1000 is the slot's own.
enum InvSlotFlags : uint32_t {
    INV_SLOT_ACCEPT_EMPTY_BAGS = 0x1,
    INV_SLOT_ACCEPT_FULL_BAGS = 0x2,
    INV_SLOT_ACCEPT_ITEMS = 0x4,
    INV_SLOT_DIMMED = 0x8,
    INV_SLOT_MARK_A = 0x20,       // the bag pane marks items of an equipment set
    INV_SLOT_MARK_B = 0x40,
    INV_SLOT_TIP_ALTERNATE = 0x80,
    INV_SLOT_FIXED = 0x100,       // no dragging out, no equipping onto it
    INV_SLOT_NO_EQUIPPED_SWAP = 0x200,
    INV_SLOT_HIGHLIGHT = 0x400,
    INV_SLOT_MARK_C = 0x800,
    INV_SLOT_DRAGGING = 0x1000,
};
// Cell kinds of the shared slot image list (message 78).
enum : uint32_t {
    INV_CELL_BAG_FIRST = 10, INV_CELL_BAG_LAST = 12, INV_CELL_SELECTED = 13, INV_CELL_NONE = 15,
    INV_CELL_SELECTED_ALT = 16,
};
// User messages.
enum InvSlotMsg : uint32_t {
    INV_SLOT_MSG_TARGET_DRAG = 77,  // wParam const InvSlotTargetDrag*
    INV_SLOT_MSG_SET_CELL = 78,
    INV_SLOT_MSG_SET_MASK = 79,     // equipment class mask
    INV_SLOT_MSG_SET_FLAGS = 80,
    INV_SLOT_MSG_SET_KEY = 81,
    INV_SLOT_MSG_SET_ITEM = 82,
    INV_SLOT_MSG_SET_IN_USE = 83,   // 0 or 1
    INV_SLOT_MSG_GET_STATE = 0xE001,  // lParam: receives the controller's address (InvSlotGet)
};
struct InvSlotTargetDrag {
    uint32_t  kind;
    uintptr_t texture;  // HGrTexture, 0 for none
};
// Codes to the parent.
enum InvSlotNotify : uint32_t {
    INV_SLOT_NOTIFY_PLACEMENT = 6,  // wParam: the drag's data {item, action}
    INV_SLOT_NOTIFY_CLICK = 7,      // wParam: const FramePoint* in the parent
    INV_SLOT_NOTIFY_DOUBLE = 8,     // wParam: const FramePoint* in the parent
    INV_SLOT_NOTIFY_HOVER = 9,      // wParam: the slot's item
    INV_SLOT_NOTIFY_DROP = 10,      // wParam: const InvSlotDrop*
    INV_SLOT_NOTIFY_EQUIP = 11,     // wParam: the dropped item
    INV_SLOT_NOTIFY_DRAG_ENDED = 12,
};
struct InvSlotDrop {
    uint32_t item, split;
};
// Broadcasts a slot sends for the game view, and the ones it follows.
constexpr uint32_t INV_NOTIFY_UPGRADE = 0x100001a0;  // {unused, kind 0-3, target, upgrade}
constexpr uint32_t INV_NOTIFY_DYE = 0x1000018f;      // {dye, target}
constexpr uint32_t INV_NOTIFY_SALVAGE = 0x100000ff;  // {target, kit}
constexpr uint32_t INV_NOTIFY_ITEM_REDRAW = 0x10000171;
constexpr uint32_t INV_NOTIFY_SLOT_LEFT = 0x100000ee;  // {agent, item, bag index, slot}

// Archive files: the slot image lists (by the character's sex), cursors and
// sounds.
constexpr uint32_t INV_SLOT_FILE_FEMALE = 157726, INV_SLOT_FILE_MALE = 157728;
constexpr uint32_t INV_CURSOR_HOLD = 134684, INV_CURSOR_DROP = 9075, INV_CURSOR_NO_DROP = 8957,
                   INV_CURSOR_NO_OVERLAY = 89820, INV_CURSOR_TARGET = 9085, INV_CURSOR_SALVAGE = 111825,
                   INV_CURSOR_SALVAGE_FREE = 265534;
constexpr uint32_t INV_SOUND_DYE = 91632, INV_SOUND_KIT = 91622, INV_SOUND_UPGRADE_DEFAULT = 144762;

// Sets the pointer a frame shows to the cursor of an archive file, with the
// overlay of another (0: none).
void InvSetCursorFile(FrameId frame, uint32_t file, uint32_t overlay);

uint32_t InvSlotProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The frame procedure an owner creates a slot with: the slot beneath, the
// item icon control on top.
uint32_t InvSlotFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// What a slot shows and holds, for its owner and for inspection (false
// for a frame that is no slot).
struct InvSlotState {
    uint32_t cellKind, equipMask, item, flags, pressState, dropHighlight, inUse, hoveredDropItem, iconState;
};
bool InvSlotGet(FrameId slot, InvSlotState* out);
// The shared slot image list, null while no slot lives.
const void* InvSlotImageList();

// The pure rules, for the slot and its tests.
// The icon control's display flags for slot flags, highlight, marker and kind.
uint32_t InvSlotIconState(uint32_t flags, bool dropHighlight, bool inUse, uint32_t cellKind, bool empty);
// The upgrade sound's archive file for the upgrade component's item type
// and item flags.
uint32_t InvSlotUpgradeSound(uint32_t itemType, uint32_t upgradeFlags);
// The salvage answer (0 nothing, 11 or 12) for a kit's salvage kind on a
// target item's type, flags and model.
uint32_t InvSlotSalvageAnswer(uint32_t salvageKind, uint32_t targetType, uint32_t targetFlags, uint32_t modelId,
                              bool upgradeComponent);
