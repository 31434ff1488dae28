// The bag pane: the slots of one inventory bag as a grid of item slots,
// turning what the slots report into item requests (moving and splitting
// stacks, using items, placement requests dragged in from other windows)
// and following the item client's bag notifications so that it mirrors the
// bag. The Inventory window shows one for the selected carried bag; other
// windows list several, in a continuous grid. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"

// Style bits the creator may give the pane.
enum InvBagStyle : uint32_t {
    INV_BAG_NO_TITLE = 0x1000,
    INV_BAG_FIT_COLUMNS = 0x2000,  // width / 41 columns, at least 5
    INV_BAG_CONTINUOUS = 0x4000,   // the first row continues the previous bags' last row
};
// Slot i of the bag is child i + 2.
constexpr uint32_t INV_BAG_FIRST_SLOT_CHILD = 2;
constexpr uint32_t INV_BAG_SLOT_FLAGS = 0xA05, INV_BAG_SLOT_FLAGS_IN_SET = 0xA25;
// User message 70 {item, split}: move or split the item into this bag.
constexpr uint32_t INV_BAG_MSG_DROP = 70;
// The broadcasts the pane sends: an item to move into a bag slot {item,
// bag, slot (255 any), split}, an item to equip {item, agent}, and the
// question which agent's equipment is shown (an in-out word).
constexpr uint32_t INV_NOTIFY_MOVE = 0x1000019d, INV_NOTIFY_EQUIP = 0x1000019c, INV_NOTIFY_EQUIP_AGENT = 0x1000019b;
// Codes to the parent: 6 a drag from one of its slots ended, 7 its slot
// count changed.
constexpr uint32_t INV_BAG_NOTIFY_DRAG_ENDED = 6, INV_BAG_NOTIFY_RESIZED = 7;
constexpr uint32_t INV_BAG_FILE_BORDER = 134698;

struct InvBagCreate {
    uint32_t bag;
};

uint32_t InvBagProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The grid: columns for a width and style; the first row's column for the
// slot counts of the bags before this one; each slot's rectangle for a pane
// of height h; and the size the pane asks for.
struct InvBagRect {
    float x, y, w, h;
};
uint32_t InvBagColumns(uint32_t style, float width);
uint32_t InvBagFirstColumn(uint32_t style, uint32_t columns, uint32_t slotsBefore);
void     InvBagLayout(uint32_t style, float width, float height, uint32_t slotsBefore, uint32_t slots,
                      std::vector<InvBagRect>* out);
void     InvBagSize(uint32_t style, float width, uint32_t slotsBefore, uint32_t slots, float out[2]);
