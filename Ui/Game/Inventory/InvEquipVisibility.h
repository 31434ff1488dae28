// The costume visibility selector: a drop menu, one per visibility part
// (cape, helm, costume 1, costume 2), that shows the part's current mode of
// the controlled character's equipment visibility word and asks the
// character client to change it. Creation value: the part (0 to 3). UI
// thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t INV_VIS_PART_COUNT = 4;
constexpr uint32_t INV_VIS_MODE_NONE = 7;  // the word matches no option of the part
// Broadcast by the character client when the visibility word changed:
// {changed mask, new word}.
constexpr uint32_t INV_VIS_NOTE_CHANGED = 0x1000006b;
constexpr uint32_t INV_VIS_FILE_ICONS = 157730, INV_VIS_FILE_TWO_CELLS = 157732, INV_VIS_FILE_ONE_CELL = 152636;
constexpr uint32_t INV_VIS_ICON_NONE = 0xFFFFFFFFu;

struct InvVisOption {
    uint32_t mode, bits;
};
// The bits of the visibility word a part owns.
uint32_t InvVisPartMask(uint32_t part);
// The part's options in menu order; *count receives their number.
const InvVisOption* InvVisOptions(uint32_t part, uint32_t* count);
// The first option whose bits agree with the word under the part's mask,
// INV_VIS_MODE_NONE when none does.
uint32_t InvVisCurrentMode(uint32_t part, uint32_t word);
// Texts and icon cells of modes 0 to 7 and titles of parts 0 to 3 (0 and
// INV_VIS_ICON_NONE for mode 7).
uint32_t InvVisModeText(uint32_t mode);
uint32_t InvVisModeIcon(uint32_t mode);
uint32_t InvVisPartTitle(uint32_t part);

uint32_t InvVisibilityStatusProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The mode a selector shows (INV_VIS_MODE_NONE for a frame that is none).
uint32_t InvVisibilityStatusMode(FrameId selector);
