// Changes single fields of a skill's record and keeps the rest of it: the
// bytes the skill icon reads (kind, condition word, weapon bits) and the
// adrenaline cost.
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

inline void SetSkillAdrenaline(uint32_t skill, uint16_t cost) {
    SkillDef d = *ConstSkillGet(skill);
    d.adrenaline = cost;
    ConstSkillSet(skill, d);
}
