// The posse roster: a row of eight portrait slots choosing whose things a
// window shows, the player's character or one of the player's heroes in the
// party; the remaining slots show empty dolls. The selection is shared by
// every roster alive, and the embedding window hears of a change through
// the roster's notification (code 6, the agent). The skills window, the
// inventory and the item creation window embed it. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_POSSE_MSG_GET = 70,     // wparam uint32_t*: the selected agent
    GM_POSSE_MSG_SELECT = 71,  // wparam: the agent to select
    GM_POSSE_NOTIFY_SELECTED = 6,  // to the parent, wparam the agent
    GM_POSSE_PORTRAIT = 0x1000000,  // a portrait's child id: + agent id
    GM_POSSE_SLOTS = 8,             // empty dolls have child ids 0..7
    GM_POSSE_EMPTY = 0xFF000000u,
    GM_POSSE_SELECTED = 0xFFF0D050u,
    GM_POSSE_UNSELECTED = 0xFF100060u,
};
constexpr float GM_POSSE_SLOT_MAX = 45.0f;

uint32_t GmPosseRosterProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The shared selection (0 while no roster lives) and the live rosters.
uint32_t GmPosseRosterSelection();
uint32_t GmPosseRosterCount();
