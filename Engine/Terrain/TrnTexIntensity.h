// Sample intensities from the height field and the sun direction: 255 is
// full sun.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

struct Terrain;

struct TrnSunDirection {
    float x, y, z;
};

// Intensities of a W x H height field given in 32 x 32 block order,
// appended to `out` in the same order.
void TrnTexIntensityAll(uint32_t width, uint32_t height, const TrnSunDirection& sun, const float* heights,
                        Array<uint8_t>* out);
// One sample from itself and its four neighbours (left, right, up = the row
// above, down); a missing neighbour at the edge is the sample itself.
uint8_t TrnTexIntensitySample(float centre, float left, float right, float up, float down, const TrnSunDirection& sun);
// Recomputes the terrain's intensities of the sample rectangle
// [i0, i1) x [j0, j1) (clipped to the W + 1 by H + 1 samples) with the
// texturing state's sun direction; the neighbours just outside are read.
void TrnTexIntensityRect(Terrain* terrain, uint32_t i0, uint32_t j0, uint32_t i1, uint32_t j1);
