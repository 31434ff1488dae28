// Placeholder of what the skill controls use of the game view's skill
// services until the game view exists: the quarter-second time text and the
// skill tooltip. The tooltip shows nothing; while a test records, it keeps
// the data words of the tooltips made (the newest 64).
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"

// The encoded text of a time in quarters of a second (seconds >= 0).
const uint16_t* GmSkFormatSeconds(float seconds);

// The skill tooltip; its data is five words {skill id, 0, flag, agent id or 0, 0}.
struct GmTipSkillData {
    uint32_t skill, zero0, flag, agent, zero1;
};
static_assert(sizeof(GmTipSkillData) == 20, "skill tooltip data");
uint32_t GmTipSkillProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

void PlaceholderGmSkillRecord(bool on);
const std::vector<GmTipSkillData>& PlaceholderGmSkillTips();
