// Gives a skill the bytes its icon reads (kind, condition word, weapon
// bits) and keeps the rest of its record.
#pragma once
#include <cstdint>

#include "Client/Const/ConstSkill.h"

inline void SetSkillIconBytes(uint32_t skill, uint8_t kind, uint32_t conditions, uint32_t weapons) {
    SkillDef d = *ConstSkillGet(skill);
    d.kind = kind;
    d.conditions = conditions;
    d.weapons = weapons;
    ConstSkillSet(skill, d);
}
