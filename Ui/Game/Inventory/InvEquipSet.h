// The equipment set window (registry row 21, "InvEquipSet"): four check
// buttons choosing which of the four equipment sets the player switches
// between, each kept in a preference flag and written at once on a click.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t INV_EQUIP_SET_COUNT = 4;
constexpr uint32_t INV_EQUIP_SET_TEXT_TITLE = 1161;
constexpr uint32_t INV_EQUIP_SET_TEXT_EXPLAIN = 1162;
constexpr uint32_t INV_EQUIP_SET_TEXT_CHECK = 1163;  // %num1%: the set number, 1 to 4
constexpr uint32_t INV_EQUIP_SET_CHILD_TEXT = 0;     // children 1 to 4: the sets' buttons

// The preference flag of set n (1 to 4).
constexpr uint32_t InvEquipSetPrefFlag(uint32_t set) { return 12 + set; }

uint32_t InvEquipSetProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
