// Placeholder of the sealed deck of the game constants until its tables
// exist: the deck of a seed offers the skills a test put into it for a
// profession (none otherwise); seed 0 offers every skill. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

// 1 when the deck of the seed offers the skill for the profession (0..10);
// the one-per-bar bit says which half of the deck is asked.
int  ConstSealedDeckContains(uint32_t skill, uint32_t seed, uint32_t profession, uint32_t onePerBar);
void ConstSealedDeckPlaceholderAdd(uint32_t seed, uint32_t profession, uint32_t skill);
void ConstSealedDeckPlaceholderReset();

// The skills of the deck of the seed, in id order and at most `count` of
// them (0: no bound): those a test put in for the profession (11: for any
// profession). The chapter flags are not read by the stand-in.
void ConstSealedDeckBuild(std::vector<uint32_t>* out, uint32_t seed, uint32_t count, const uint32_t chapters[5],
                          uint32_t profession, const void* unused);
