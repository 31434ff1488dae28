// Placeholders of what the input actions use of HUD parts that later work
// builds: the skill use of the controlled character with its automatic
// target (the skill module), and the hero commander registry (no hero has
// a commander record until that registry exists). UI thread only.
#pragma once
#include <cstdint>

// Uses skill slot 0..7 of the controlled agent on the target or the
// agent under the pointer; the character client's result.
uint32_t GmSkUseSkill(uint32_t agent, uint32_t slot);

// A hero commander record: the hero and its commander slot 0..6.
struct GmHeroCommander {
    uint32_t heroId;
    uint32_t slot;
};
// The record of the hero in a commander slot, null for none.
const GmHeroCommander* GmHeroCommanderBySlot(uint32_t slot);
// The record of a hero, null for none.
const GmHeroCommander* GmHeroCommanderFind(uint32_t heroId);
// Test seams: the hero of a commander slot 0..6 (38: none), all none again.
void GmHeroCommanderPlaceholderSet(uint32_t slot, uint32_t heroId);
void GmHeroCommanderPlaceholderReset();
