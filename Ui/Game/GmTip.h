// The item tooltips: the floating box of anything that stands for an item
// (item icons, the weapon bar, vendor and salvage rows). A caller hands
// FrameSetTooltip one of these procedures with its parameter block; the
// tooltip shows the name (child 1, text style 7) and the description
// (child 0) the item client composes, and composes them again when the
// item changes (0x10000103). No tooltip is wider than 400 units. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Display flags the callers pass: everything, and what the item unlock row
// shows.
constexpr uint32_t GM_TIP_FLAGS_ALL = 255;
constexpr uint32_t GM_TIP_FLAGS_UNLOCK = 95;
// Tooltip frame style: the texts are composed for the level of the
// character that owns the item.
constexpr uint32_t GM_TIP_STYLE_OWNER_LEVEL = 0x1000;
constexpr float    GM_TIP_MAX_WIDTH = 400;

// What the single-item procedures show.
enum GmTipItemMode : uint32_t {
    GM_TIP_MODE_ITEM = 0,
    GM_TIP_MODE_PVP_ITEM = 1,
    GM_TIP_MODE_UPGRADE = 2,
};

// Children of the tooltip frame.
enum : uint32_t {
    GM_TIP_CHILD_BODY = 0,
    GM_TIP_CHILD_TITLE = 1,
    GM_TIP_CHILD_BODY2 = 2,  // the pair's second body; the batch line
    GM_TIP_CHILD_TITLE2 = 3,
};

// Parameter blocks (FrameSetTooltip copies them). Ids are never 0.
struct GmTipItemParams {
    uint32_t item;  // item id, PvP item id or PvP upgrade id
    uint32_t flags;
};
struct GmTipItemQuantityParams {
    uint32_t item, quantity, flags;
};
struct GmTipItemPairParams {
    uint32_t first, second, flags;
};
struct GmTipItemBatchParams {
    uint32_t item, batch, flags;  // batch not 0
};
static_assert(sizeof(GmTipItemParams) == 8 && sizeof(GmTipItemQuantityParams) == 12 &&
                  sizeof(GmTipItemPairParams) == 12 && sizeof(GmTipItemBatchParams) == 12,
              "tooltip parameter blocks");

uint32_t GmTipItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipPvpItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipUpgradeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipItemQuantityProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipItemPairProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipItemBatchProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Hands the item icon control of the controls library these procedures
// (it sits below the game view and cannot name them itself).
void GmTipBindControlProcs();
