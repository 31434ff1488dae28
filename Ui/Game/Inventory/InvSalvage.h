// The salvage window (registry row 40, "Salvage"): after a salvage kit was
// dropped on an item and the server offered what the salvage may yield, it
// lists up to three items and, where allowed, the plain materials result,
// tells the chance of keeping the target's upgrade, and sends the player's
// choice through the item client.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The window's creation record (the registry parameter points at it).
struct InvSalvageRecord {
    uint32_t offer;       // the item of the server's offer
    uint32_t choices[3];  // the items the salvage may yield, 0 for none
    uint32_t target;      // the item the kit was dropped on
    uint32_t kit;
    uint32_t flag;        // the game view's offer flag (not read here)
};

enum : uint32_t {
    INV_SALVAGE_CHILD_BOX = 0,
    INV_SALVAGE_CHILD_CANCEL = 1,
    INV_SALVAGE_CHILD_SALVAGE = 2,
    INV_SALVAGE_CHILD_NOTE = 3,
    INV_SALVAGE_CHILD_HEADER = 4,
    INV_SALVAGE_CHILD_LIST = 5,
    INV_SALVAGE_CHILD_IMAGE = 6,
    INV_SALVAGE_ROW_MATERIALS = 3,  // the list's row of the plain materials result
};

constexpr uint32_t INV_SALVAGE_TEXT_TITLE = 38526;  // also the salvage button's label
constexpr uint32_t INV_SALVAGE_TEXT_HEADER_MULTI = 50580, INV_SALVAGE_TEXT_HEADER_CHOICE = 38527,
                   INV_SALVAGE_TEXT_HEADER_NONE = 51162;  // %str1%: the offered item
constexpr uint32_t INV_SALVAGE_TEXT_NOTE_MATERIALS = 52136;
constexpr uint32_t INV_SALVAGE_TEXT_NOTE_CHANCE = 38528;  // %num1% the chance, %str1% the target
constexpr uint32_t INV_SALVAGE_TEXT_CONFIRM = 44177, INV_SALVAGE_TEXT_YES = 25, INV_SALVAGE_TEXT_NO = 26,
                   INV_SALVAGE_TEXT_CANCEL = 24;
constexpr uint32_t INV_SALVAGE_BOX_STYLE = 0x254030;
constexpr uint32_t INV_SALVAGE_IMAGES = 144535;  // 3 cells of 64 x 64; cell 0 the materials image
constexpr uint32_t INV_SALVAGE_KIND_NO_MATERIALS = 6;  // a kit's salvage kind that keeps no upgrade

// The chance in percent of keeping the target's upgrade, from the current
// ranks of the two salvage title tracks and the kit's salvage kind.
uint32_t InvSalvageChance(uint32_t rank45, uint32_t rank46, uint32_t kitKind);

uint32_t InvSalvageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
