// What the skill controls (list, card, stat rows, progress bar) ask of the
// game view's skill helpers, which sit above the controls: the game view
// library binds them (GmSkBindControlServices) when the UI starts. Unbound,
// the controls show empty texts, rank 0, every skill as usable and no
// skill tooltips.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The skill tooltip's block: hint flags bit 0 the skill sits on an enabled
// hero slot, bit 1 on a disabled one; description mode 0 at the agent's
// rank, 1 over the skill's whole rank range, 2 at `rank`.
struct GmTipSkillData {
    uint32_t skill;  // not 0
    uint32_t hintFlags;
    uint32_t mode;
    uint32_t agent;
    uint32_t rank;
};
static_assert(sizeof(GmTipSkillData) == 20, "skill tooltip block");

struct GmCtlSkServices {
    const uint16_t* (*formatSeconds)(float seconds);  // encoded texts
    const uint16_t* (*attributeText)(uint32_t skill);
    const uint16_t* (*typeText)(uint32_t skill);
    const uint16_t* (*description)(uint32_t skill);
    const uint16_t* (*descriptionAtRank)(uint32_t skill, uint32_t rank);
    float (*activationTime)(uint32_t skill);
    uint32_t (*attributeRank)(uint32_t skill, uint32_t agent);
    uint32_t (*isAvailable)(uint32_t skill);
    // The skill tooltip's procedure (block GmTipSkillData); null: none.
    FrameProc tipSkill;
};
// Null goes back to the unbound answers.
void                   GmCtlSkSetServices(const GmCtlSkServices* services);
const GmCtlSkServices& GmCtlSkGetServices();
