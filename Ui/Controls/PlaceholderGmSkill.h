// Placeholder of what the skill controls use of the game view's skill
// services until the game view exists: the quarter-second time text, the
// skill tooltip, the attribute and type names, the descriptions, the
// attribute rank and the availability of a skill on the current map. The tooltip shows nothing; while a test records, it keeps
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

// Texts: the attribute's name (text 1 without attribute, by the attribute
// name ids of the constants), the type's name (900500 + type), the
// description (900700 {skill}; concise 900702 {skill} while preference flag
// 50 is set) and the description at a rank (900701 / 900703 {skill, rank}).
const uint16_t* GmSkAttributeNameText(uint32_t skill);
const uint16_t* GmSkTypeNameText(uint32_t skill);
const uint16_t* GmSkDescriptionText(uint32_t skill);
const uint16_t* GmSkDescriptionAtRank(uint32_t skill, uint32_t rank);
float           GmSkGetActivationTime(uint32_t skill);
// The agent's rank in the skill's attribute (0 without attribute, without an
// attribute set, and for negative ranks).
uint32_t        GmSkGetAttributeRank(uint32_t skill, uint32_t agent);
// 1 unless a test marked the skill unavailable (1 for skill 0).
uint32_t        GmSkIsAvailable(uint32_t skill);
// Answers a size query with the proposed size.
void            UiCtlSizeAccept(FrameSizeQuery* query);

void PlaceholderGmSkillRecord(bool on);
const std::vector<GmTipSkillData>& PlaceholderGmSkillTips();

// A skill's description, concise (1) or full (0): the text a test gave it,
// else the skill's name.
const uint16_t* GmSkillGetDescription(uint32_t skill, uint32_t concise);  // an encoded text
void            GmSkillPlaceholderSetDescription(uint32_t skill, uint32_t concise, uint32_t textId);
