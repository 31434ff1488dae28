// The item customisation page of the vendor frame (vendor kind 4): the
// player pays the NPC's fixed price to have one item customised (the server
// then gives it a customisation text). The player's inventory shows with
// only the items that can be customised enabled; one request at a time.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    VN_KIND_CUSTOMIZE = 4,
    VN_CUSTOMIZE_CHILD_EXIT = 0,
    VN_CUSTOMIZE_CHILD_CUSTOMIZE = 1,
    VN_CUSTOMIZE_CHILD_DETAIL = 2,
    VN_CUSTOMIZE_CHILD_INVENTORY = 3,
    VN_CUSTOMIZE_CHILD_HELP = 4,
    VN_CUSTOMIZE_CHILD_ERROR = 5,
    VN_CUSTOMIZE_ROW_CHILD_GOLD = 4,
    VN_CUSTOMIZE_ROW_CHILD_CUSTOMIZED = 5,
    VN_CUSTOMIZE_ROW_MSG_PRICE = 77,
    VN_CUSTOMIZE_ROW_NOTIFY_ALLOWED = 9,  // wParam the allowed flag
    VN_CUSTOMIZE_TEXT_TAG = 979,          // "customised" on a row
    VN_CUSTOMIZE_FLAG_ELIGIBLE = 0x2000000,
};

// The inventory pane's filter: 0 for an item that carries a customisation
// text already or can be given one.
uint32_t VnCustomizeFilter(uint32_t item, uintptr_t unused);

// The record is a VendorRecord whose value word is the price.
uint32_t VnCustomizeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t VnCustomizeItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
