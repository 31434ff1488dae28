// Placeholder of the sealed deck of the game constants until its tables
// exist: the deck of a seed offers the skills a test put into it for a
// profession (none otherwise); seed 0 offers every skill. UI thread only.
#pragma once
#include <cstdint>

// 1 when the deck of the seed offers the skill for the profession (0..10);
// the one-per-bar bit says which half of the deck is asked.
int  ConstSealedDeckContains(uint32_t skill, uint32_t seed, uint32_t profession, uint32_t onePerBar);
void ConstSealedDeckPlaceholderAdd(uint32_t seed, uint32_t profession, uint32_t skill);
void ConstSealedDeckPlaceholderReset();
