#include "Client/Const/ConstSkill.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "Base/rtl/Assert.h"

namespace {
std::map<uint32_t, SkillDef>& Skills() {
    static std::map<uint32_t, SkillDef> m;
    return m;
}
// The set skills of ids up to CONST_SKILL_MAX_ID by id (null for none): the
// lists look skills up by the thousand when they regroup. A plain array, so
// that it is ready before any reset run at start-up.
const SkillDef* s_skillById[CONST_SKILL_MAX_ID + 1];
uint32_t        s_energyCosts[CONST_SKILL_ENERGY_COST_CODES];
}  // namespace

const SkillDef* ConstSkillGet(uint32_t skill) {
    static const SkillDef plain;
    if (skill <= CONST_SKILL_MAX_ID) {
        const SkillDef* d = s_skillById[skill];
        return d ? d : &plain;
    }
    const auto it = Skills().find(skill);
    return it == Skills().end() ? &plain : &it->second;
}

void ConstSkillSet(uint32_t skill, const SkillDef& def) {
    SkillDef& d = Skills()[skill];
    d = def;
    if (skill <= CONST_SKILL_MAX_ID) s_skillById[skill] = &d;
}

void ConstSkillReset() {
    Skills().clear();
    std::fill(std::begin(s_skillById), std::end(s_skillById), nullptr);
    std::fill(std::begin(s_energyCosts), std::end(s_energyCosts), 0u);
}

const uint32_t& ConstSkillGetEnergyCost(uint32_t code) {
    ASSERT(code < CONST_SKILL_ENERGY_COST_CODES);
    return s_energyCosts[code];
}

void ConstSkillSetEnergyCost(uint32_t code, uint32_t cost) {
    ASSERT(code < CONST_SKILL_ENERGY_COST_CODES);
    s_energyCosts[code] = cost;
}

int32_t ConstSkillScaleByRank(uint32_t rank, int32_t value0, int32_t value15) {
    // value0 + (value15 - value0) * rank / 15 in exact integers, rounded to
    // the nearest with halves away from zero.
    const int64_t num = (int64_t(value15) - value0) * int64_t(rank);
    const int64_t step = num >= 0 ? (num + 7) / 15 : -((-num + 7) / 15);
    const int64_t v = int64_t(value0) + step;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

uint32_t ConstSkillGetConflicts(uint32_t skill, uint32_t targetSlot, const uint32_t bar[8]) {
    ASSERT(targetSlot < 8);
    const SkillDef* d = ConstSkillGet(skill);
    uint32_t        mask = 0, pveOthers = 0;
    for (uint32_t i = 8; i-- > 0;) {
        const uint32_t other = bar[i];
        if (i == targetSlot || !other) continue;
        const SkillDef* o = ConstSkillGet(other);
        bool            clash = false;
        if (other == skill) clash = !(d->flags & 0x10);
        else {
            if ((d->flags & 0x4) && (o->flags & 0x4)) clash = true;
            if ((d->flags & 0x80000) && (o->flags & 0x80000) && ++pveOthers >= 3) clash = true;
            if ((d->titleTrack == 5 && o->titleTrack == 6) || (d->titleTrack == 6 && o->titleTrack == 5)) clash = true;
        }
        if (clash) mask |= 1u << i;
    }
    return mask;
}
