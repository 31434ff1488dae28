// The upgrade window (registry row 22, "InvUpgrade"): after the server has
// answered an upgrade component dropped on an item with the resulting item,
// it shows the result and asks the player to apply the upgrade or cancel
// it. Every way of closing it other than the apply button tells the server
// that the upgrade is cancelled, once.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The window's creation record (the registry parameter points at it).
struct InvUpgradeRecord {
    uint32_t target;     // the item upgraded
    uint32_t code;       // the upgrade slot: 0 prefix, 1 suffix, 2 inscription, 3 other
    uint32_t result;     // the item the upgrade makes
    uint32_t component;  // the upgrade component
};

enum : uint32_t {
    INV_UPGRADE_CHILD_CANCEL = 0,
    INV_UPGRADE_CHILD_APPLY = 1,
    INV_UPGRADE_CHILD_EXPLAIN = 2,
    INV_UPGRADE_CHILD_NAME = 3,
    INV_UPGRADE_CHILD_ICON = 4,
    INV_UPGRADE_CHILD_RESULT = 5,
};

constexpr uint32_t INV_UPGRADE_TEXT_TITLE = 39909;    // also the apply button's label
constexpr uint32_t INV_UPGRADE_TEXT_EXPLAIN = 52391;  // %str1% the component, %str2% the target
constexpr uint32_t INV_UPGRADE_TEXT_CANCEL = 24;
constexpr float    INV_UPGRADE_ICON_WIDTH = 52, INV_UPGRADE_ICON_HEIGHT = 64;

uint32_t InvUpgradeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
