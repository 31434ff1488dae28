// The merchant buy page of the vendor frame (vendor kind 1): the
// merchant's goods in a list, the selected one in a detail row with its
// quantity and price, and one purchase at a time through the character
// client, answered by the done and failed notices. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Game/Vendor/VnFrame.h"

// The service record of kind 1, as the character client builds it.
struct VnBuyRecord {
    VendorRecord    head;
    float           priceFactor;  // always 1.0 from the character client
    uint32_t        count;
    const uint32_t* items;
    const char16_t* text;
    uint32_t        first;
};

enum : uint32_t {
    VN_KIND_BUY = 1,
    VN_BUY_CHILD_BUY = 0,
    VN_BUY_CHILD_EXIT = 1,
    VN_BUY_CHILD_LIST = 2,
    VN_BUY_CHILD_GOLD = 3,
    VN_BUY_CHILD_DETAIL = 4,
    VN_BUY_CHILD_HELP = 5,
    VN_BUY_CHILD_GOLD_TEXT = 6,
    VN_BUY_CHILD_ERROR = 7,
    VN_BUY_ROW_CHILD_GOLD = 4,
    VN_BUY_ROW_CHILD_QUANTITY = 5,
    VN_BUY_ROW_MSG_QUANTITY = 77,       // wParam uint32_t* out
    VN_BUY_ROW_NOTIFY_AFFORDABLE = 9,   // wParam the flag
    VN_BUY_ROW_NOTIFY_FACTOR = 10,      // wParam float* out
    VN_BUY_TEXT_HELP = 965,
    VN_BUY_TEXT_BUY = 964,
    VN_TEXT_GOLD = 1043,
    VN_NOTE_GOLD = 0x100000E9u,
};

uint32_t VnBuyProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t VnBuyItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
