// The item unlock page of the vendor frame (vendor kind 15), where the
// player unlocks PvP item upgrades for the whole account, paid by a free
// upgrade unlock or by reward points: the offer grouped by profession
// (weapon upgrades in a group of their own), a row of item-type buttons that
// asks the server for a type's offer, the chosen upgrade in a detail row,
// and one request at a time. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    VN_UNLOCK_ITEM_CHILD_DETAIL = 4,
    VN_UNLOCK_ITEM_CHILD_GROUPS = 5,
    VN_UNLOCK_ITEM_CHILD_BALANCE = 6,
    VN_UNLOCK_ITEM_CHILD_PRICE = 7,
    VN_UNLOCK_ITEM_CHILD_INFO = 8,
    VN_UNLOCK_ITEM_CHILD_FIRST_TYPE = 9,  // 9 + i shows kVnUnlockItemTypes[i]
    VN_UNLOCK_ITEM_TEXT_UNLOCK = 1072,
    VN_UNLOCK_ITEM_TEXT_INFO = 1073,
    VN_UNLOCK_ITEM_TEXT_TAG = 1076,       // "unlocked" on a row
    VN_UNLOCK_ITEM_TEXT_COMMON = 61766,   // the group of profession 0
    VN_UNLOCK_ITEM_ANSWER = 0x0F000000u,  // | the item type asks for its offer
    VN_UNLOCK_ITEM_GROUP_WEAPONS = 11,    // the group parameter of weapon upgrades
    VN_UNLOCK_ITEM_CHILD_TAG = 4,         // of a row
    VN_NOTE_ITEM_OFFER = 0x100000B5u,     // {kind, count, item ids}
    VN_NOTE_ITEM_REPLACED = 0x100000B9u,  // {15, old item, new item}
    // Group user messages and notifications.
    VN_GROUP_MSG_CLEAR = 70,
    VN_GROUP_MSG_ADD = 72,                // wParam the item
    VN_GROUP_MSG_GET_SELECTED = 74,       // answers the selected item, 0 for none
    VN_GROUP_CHILD_HEADER = 0,
    VN_GROUP_CHILD_LIST = 1,
    VN_GROUP_NOTIFY_SELECT_ME = 7,
    VN_GROUP_NOTIFY_DOUBLE_CLICK = 8,
    VN_GROUP_NOTIFY_CLEARED = 9,
    VN_GROUP_NOTIFY_SHOW = 10,            // wParam the item
};

// The item types of the page's buttons, children 9 to 20.
extern const uint32_t kVnUnlockItemTypes[12];

// The unlock kind that pays for an upgrade (4 for an item that is no
// upgrade or fits a type the unlocks do not cover).
uint32_t VnUnlockItemKind(uint32_t item);

uint32_t VnUnlockItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A group of the offer; its creation parameter is the profession (0..10),
// or 11 for the weapon upgrades (no header, always open).
uint32_t VnUnlockItemGroupProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A row of the offer (style 0x1000: the detail row of the chosen upgrade);
// its creation parameter points to the item id.
uint32_t VnUnlockItemRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
