// The merchant sell page of the vendor frame (vendor kind 11): the
// player's inventory in the vendor inventory pane, the selected item in a
// detail row with the quantity to sell and its price, a confirmation before
// an equipped, set, customised or marked item goes, and one sale at a time
// through the character client, answered by the done and failed notices.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    VN_KIND_SELL = 11,
    VN_SELL_CHILD_EXIT = 0,
    VN_SELL_CHILD_SELL = 1,
    VN_SELL_CHILD_DETAIL = 2,
    VN_SELL_CHILD_INVENTORY = 3,
    VN_SELL_CHILD_HELP = 4,
    VN_SELL_CHILD_ERROR = 5,
    VN_SELL_CHILD_CONFIRM = 6,
    VN_SELL_ROW_CHILD_GOLD = 4,
    VN_SELL_ROW_CHILD_QUANTITY_TEXT = 5,
    VN_SELL_ROW_CHILD_QUANTITY = 6,
    VN_SELL_ROW_MSG_QUANTITY = 77,  // wParam uint32_t* out
    VN_SELL_TEXT_HELP = 1046,
    VN_SELL_TEXT_SELL = 1045,
    VN_SELL_TEXT_CONFIRM = 36303,   // {item name}
    VN_SELL_TEXT_QUANTITY = 4,      // {number}: a stack's count, a plain number (1044 is the entry's label)
    VN_SELL_CONFIRM_FLAGS = 0x20010,
};

uint32_t VnSellProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t VnSellItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
