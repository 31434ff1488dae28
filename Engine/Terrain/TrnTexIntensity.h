// Sample intensities from the height field and the sun direction: 255 is
// full sun. The light map builder completes this module.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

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
