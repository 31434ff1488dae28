// The vendor inventory pane: the player's equipment and five carried bags
// as one scrolling list of vendor item rows grouped by bag under a header
// line, with the carried gold, the bag selector, a filter that disables the
// rows of items the window cannot take, and one selected row that stays on
// an enabled row of a shown bag while there is one. The sell, trader sell
// and customisation pages take their item from it. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Nonzero when the item's row must be disabled.
using VnInventoryFilter = uint32_t (*)(uint32_t item, uintptr_t argument);

struct VnPlayerInventoryRecord {
    uint32_t          selectorStyle;
    VnInventoryFilter filter;    // may be null
    uintptr_t         argument;
    FrameProc         rowProc;
};

enum : uint32_t {
    VN_INV_CHILD_SELECT = 0,
    VN_INV_CHILD_GOLD = 1,
    VN_INV_CHILD_LIST = 2,
    VN_INV_CHILD_GOLD_TEXT = 3,
    VN_INV_MSG_ROW = 70,      // wParam item id, lParam FrameId* out
    VN_INV_MSG_ENABLED = 71,  // wParam item id, lParam uint32_t* out
    VN_INV_NOTIFY_DOUBLE = 6, // wParam item id
    VN_INV_NOTIFY_ADDED = 7,  // wParam item id
    VN_INV_NOTIFY_SELECT = 8, // wParam const uint32_t* item id, or 0 when cleared
    VN_INV_TEXT_NO_ROWS = 1041,
    VN_INV_TEXT_EQUIPMENT = 1042,
};

// The list child id of a bag's header (k 0) or sub-list (k 7).
uint32_t VnInvGroupId(uint32_t bag, uint32_t k);

uint32_t VnPlayerInventoryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
