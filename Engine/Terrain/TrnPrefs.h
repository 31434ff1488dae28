// The terrain's process-wide preference values: 2 the texture quality
// (0 to 4, default 2), 1 a second value kept for the shadow-quality option
// (0 to 3, default 1). They come from the options, so a value out of range
// is clamped and logged.
#pragma once
#include <cstdint>

struct Terrain;

uint32_t TrnPrefsGet(uint32_t which);
void     TrnPrefsSet(uint32_t which, uint32_t value);
// Gives the terrain's texturing the quality preference when it differs from
// the one in use, and asks the update for its whole window again. Returns
// the quality.
uint32_t TrnPrefsApply(Terrain* terrain);
// Back to the start-up values (tests).
void     TrnPrefsReset();
