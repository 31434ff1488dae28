// The two small controls of the unlock windows: the reward point display
// (the player's balance of stat 11, or the price of the unlock the player
// considers, red when it cannot be paid) and the free unlock summary (one
// markup line naming the free unlocks the account has left by category,
// the category that would pay for the current choice highlighted). An
// unlock is paid by one free unlock of its category or by reward points.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    // Unlock kinds: 0 armour upgrades, 1 other listed upgrades, 2 skills,
    // 3 elite skills, 4 none.
    VN_UNLOCK_KIND_ARMOR = 0,
    VN_UNLOCK_KIND_UPGRADE = 1,
    VN_UNLOCK_KIND_SKILL = 2,
    VN_UNLOCK_KIND_ELITE = 3,
    VN_UNLOCK_KIND_NONE = 4,
    VN_UNLOCK_NO_CATEGORY = 5,
    VN_STAT_REWARD_POINTS = 11,
    // Creation styles of the reward point display.
    VN_POINTS_STYLE_BALANCE = 0x2000,
    VN_POINTS_STYLE_COLOUR = 0x1000,
    // User messages of the display (71 and 72 in the price mode only) and
    // of the summary.
    VN_POINTS_MSG_CAN_AFFORD = 70,  // wParam uint32_t* (or null); answers 1 when affordable
    VN_POINTS_MSG_SET_PRICE = 71,
    VN_POINTS_MSG_SET_KIND = 72,
    VN_SUMMARY_MSG_IS_EMPTY = 70,   // wParam uint32_t* (or null); answers 1 with no free unlock
    VN_SUMMARY_MSG_SET_KIND = 71,
    VN_POINTS_CHILD_TEXT = 0,
    VN_POINTS_RED = 0xFFFC423Bu,
    VN_POINTS_NORMAL = 0xFFFFEAB8u,
    VN_POINTS_TEXT_BALANCE = 1070,       // {number}
    VN_POINTS_TEXT_FREE_UPGRADE = 1074,  // {number 1, the category's name}
    VN_POINTS_TEXT_UPGRADE = 1075,       // {number}
    VN_POINTS_TEXT_FREE_SKILL = 1080,
    VN_POINTS_TEXT_SKILL = 1081,
    VN_SUMMARY_TEXT_PHRASE = 1065,       // {number, name}
    VN_SUMMARY_TEXT_LINE = 1066,         // {the joined phrases}
    VN_SUMMARY_TEXT_TWO = 1067,          // {first, second}
    VN_SUMMARY_TEXT_MORE = 1068,         // {phrase, rest}
    VN_SUMMARY_TEXT_LAST_TWO = 1069,     // {second to last, last}
    VN_TEXT_EMPTY = 1,
};

// The feature category that pays for an unlock kind: armour upgrades spend
// category 0 while it has a free unlock, other upgrades category 2, both
// then fall back to category 1; skills 3, elite skills 4; kind 4 none (5).
// Another kind is fatal.
uint32_t VnUnlockKindCategory(uint32_t kind);

uint32_t VnRewardPointsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Asserts the creation style has bit 0x1000.
uint32_t VnAccountFeaturesSummaryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
