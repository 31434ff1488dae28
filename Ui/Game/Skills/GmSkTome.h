// The skill tome dialog (window kind 45 "SkillTome"): the player has used a
// skill tome item and chooses one of the account's unlocked skills of the
// tome's profession to learn; skills the character already knows are
// listed greyed and cannot be chosen. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The window's children.
enum : uint32_t {
    GM_SKTOME_CHILD_LEARN = 0,
    GM_SKTOME_CHILD_CANCEL = 1,
    GM_SKTOME_CHILD_LIST = 2,
    GM_SKTOME_CHILD_HINT = 3,
};

// The creation parameter (pointed to): the tome item (not 0), its
// profession (at most 10) and whether it teaches the skills limited to one
// per bar (skill flag 0x4) or the others.
struct GmSkTomeParams {
    uint32_t item, profession, onePerBar;
};

// Broadcast {.., item} when an item leaves the player's inventory.
constexpr uint32_t GM_SKTOME_NOTE_ITEM_GONE = 0x100000EEu;

// The size the window asks for when it opens.
constexpr float GM_SKTOME_WIDTH = 360, GM_SKTOME_HEIGHT = 460;

uint32_t GmSkTomeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
