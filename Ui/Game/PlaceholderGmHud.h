// Placeholder of what the input actions use of a HUD part that later work
// builds: the hero commander registry (no hero has a commander record until
// that registry exists). UI thread only.
#pragma once
#include <cstdint>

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
