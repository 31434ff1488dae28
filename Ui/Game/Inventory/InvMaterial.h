// Material storage: the account storage's bag in which slot t holds the
// stack of crafting material type t, shown as a grid of small cells (the
// material's icon and the stored quantity, dimmed when empty). Items are
// put in by dropping them on the pane, which asks the game view to move
// the stack into its material's slot; cells are dragged out like any item
// slot.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t INV_MATERIAL_BAG = 5;            // the bag index the storage window shows
constexpr uint32_t INV_MATERIAL_STYLE_NO_TITLE = 0x1000;
constexpr uint32_t INV_MATERIAL_IMAGE_FRAME = 199313, INV_MATERIAL_IMAGE_ICONS = 143027,
                   INV_MATERIAL_IMAGE_BORDER = 134698;
constexpr uint32_t INV_MATERIAL_TEXT_QUANTITY = 4;  // %num1%
constexpr uint32_t INV_MATERIAL_COLOUR_LIT = 0xFFFFFFFF, INV_MATERIAL_COLOUR_HELD = 0xFFFFEAB8,
                   INV_MATERIAL_COLOUR_EMPTY = 0xFFA0A0A0;
constexpr int32_t  INV_MATERIAL_DROP_ANSWER = 3;

enum : uint32_t {
    // The pane's messages (answers also go to *(uint32_t*)lparam).
    INV_MATERIAL_MSG_DROP = 70,       // wparam: const InvSlotDrop* {item, split}: a drop forwarded by the tab
    INV_MATERIAL_MSG_CELL_COUNT = 71, // the number of cells
    INV_MATERIAL_MSG_LIT = 72,        // the highlighted material type, 41 for none
    // A cell's messages.
    INV_MATERIAL_CELL_MSG_LIGHT = 71,     // wparam: 0 or 1
    INV_MATERIAL_CELL_MSG_SET_ITEM = 72,  // wparam: the item stored, 0 for none
    INV_MATERIAL_CELL_MSG_STATE = 73,     // lparam: InvMaterialCellState*
    INV_MATERIAL_CELL_CHILD_QUANTITY = 1,
    // A cell tells the pane 6 for a click and 9 when a drag from it ended;
    // the pane tells its parent 6 for the latter.
    INV_MATERIAL_CELL_NOTIFY_CLICK = 6,
    INV_MATERIAL_CELL_NOTIFY_DRAG_ENDED = 9,
    INV_MATERIAL_NOTIFY_DRAG_ENDED = 6,
};

// What a cell shows: its material type, the stored item and quantity, the
// text colour and which of the three image lists (0 lit, 1 held, 2 empty).
struct InvMaterialCellState {
    uint32_t type, item, quantity, colour, list;
};

// Whether material type t (0..40) has a cell, and the child id of its cell.
bool     InvMaterialTypeShown(uint32_t type);
uint32_t InvMaterialCellId(uint32_t type);

// The pane: creation parameter the bag index.
uint32_t InvElementBagProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A cell: creation parameter the material type.
uint32_t InvElementSlotProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
