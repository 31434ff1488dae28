// The Inventory window (window registry row 17, the game view's child 35):
// from the top, the roster of the character and its heroes, a separator,
// the equipment pane, the bag row with the five carried-bag slots and the
// trash, and at most one open bag pane. It reads everything through the
// item client and sends no request of its own: what it moves comes back
// as item client notifications. The bag row's slot i shows carried bag i.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Bag indices of the item client: 0-4 carried (4 the equipment pack),
// 5 material storage, 6 items handed over, 7-20 storage, 21 none.
enum BagIndex : uint32_t {
    BAG_INDEX_BACKPACK = 0, BAG_INDEX_EQUIPMENT_PACK = 4, BAG_INDEX_MATERIALS = 5, BAG_INDEX_HANDED_OVER = 6,
    BAG_INDEX_NONE = 21,
};
enum InventoryChild : uint32_t {
    INVENTORY_CHILD_BAGS = 6, INVENTORY_CHILD_EQUIPMENT = 7, INVENTORY_CHILD_SEPARATOR = 8,
    INVENTORY_CHILD_ROSTER = 9,
};
// User messages of the window.
enum InventoryMsg : uint32_t {
    INVENTORY_MSG_AGGREGATE_OPENED = 70,
    INVENTORY_MSG_AGGREGATE_CLOSED = 71,
    INVENTORY_MSG_SHOW_BAG = 72,    // wParam bag index
    INVENTORY_MSG_TOGGLE_BAG = 73,  // wParam bag index
    INVENTORY_MSG_GET_SHOWN = 74,   // lParam uint32_t*: the shown bag (21 none)
};
// Codes to the parent (the game view).
enum InventoryNotify : uint32_t {
    INVENTORY_NOTIFY_BAG_SHOWN = 6,         // wParam the bag
    INVENTORY_NOTIFY_CLOSE_AGGREGATE = 7,
    INVENTORY_NOTIFY_MAY_SHOW = 8,          // wParam uint32_t*: non-zero vetoes
    INVENTORY_NOTIFY_TOGGLE_EQUIP_SET = 9,
    INVENTORY_NOTIFY_TOGGLE_PVP = 10,
};
// The bag hotkeys: actions 178 to 181 for bags 0 to 3.
constexpr uint32_t INVENTORY_ACTION_FIRST_BAG = 178, INVENTORY_BAG_HOTKEYS = 4;
constexpr uint32_t INVENTORY_PREF_BAG = 9;  // "InventoryBag": shown bag + 1, 0 none
constexpr uint32_t INVENTORY_TEXT_TITLE = 849, INVENTORY_TEXT_TITLE_OF = 51772;

// Bag row: its slots 0-4 and the trash 5, its user message 70 (the shown
// bag, 21 none) and its codes to the window: 6 show this bag (a click),
// 7 switch to this bag during a drag (a hover).
constexpr uint32_t INV_BAGS_CHILD_TRASH = 5, INV_BAGS_SLOTS = 5;
// The removal confirmation of a bag that asks before it fills a bag slot
// (children 0 to 4 are the slots).
constexpr uint32_t INV_BAGS_CHILD_CONFIRM = 6;
constexpr uint32_t INV_BAGS_MSG_SHOWN = 70;
constexpr uint32_t INV_BAGS_NOTIFY_SHOW = 6, INV_BAGS_NOTIFY_SWITCH = 7;
constexpr uint32_t INV_BAGS_SLOT_FLAGS = 7;
// The cell kind of bag slot i (13 for the shown bag's).
uint32_t InvBagsCellKind(uint32_t slot);

uint32_t InventoryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t InvBagsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
