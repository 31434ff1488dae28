// The skill tooltip (shown where the pointer rests on a skill: bar slots,
// the warm-up bar, skill icons of the controls) and the upkeep tooltip of
// the effect monitor's maintained skills. Both are made by the frame
// system's tooltip mechanism from their procedure and a copied block.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Controls/GmCtlSkServices.h"

// The skill tooltip's block is GmTipSkillData (Ui/Controls/GmCtlSkServices.h).
enum : uint32_t {
    GM_TIP_SKILL_HINT_HERO_ENABLED = 0x1,
    GM_TIP_SKILL_HINT_HERO_DISABLED = 0x2,
    GM_TIP_SKILL_MODE_AGENT_RANK = 0,
    GM_TIP_SKILL_MODE_RANGE = 1,
    GM_TIP_SKILL_MODE_RANK = 2,
    // Children: stat rows by row kind 1, 3, 4, 5, 6, 7, 9; the texts.
    GM_TIP_SKILL_CHILD_DESCRIPTION = 11,
    GM_TIP_SKILL_CHILD_NAME = 12,
};
uint32_t GmTipSkillProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The upkeep tooltip's block.
struct GmUpkeepTipData {
    uint32_t buff;
    uint32_t skill;
    uint32_t target;
};
static_assert(sizeof(GmUpkeepTipData) == 12, "upkeep tooltip block");
uint32_t GmUpkeepTipProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
