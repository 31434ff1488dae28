// Random numbers of the effects (clouds, lightning, random vectors): a
// 15-bit generator (0 .. 32767) of the standard library's classic form, kept
// by the engine so that a recorded session that seeds it replays the same
// particles on every platform.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

constexpr uint32_t GR_RAND_MAX = 32767;

uint32_t GrRand();
void     GrRandSeed(uint32_t seed);  // the start state is seed 1

// rand() x (1 / 32767): 0 .. 1.
float GrRandUnit();
// rand() x (2 / 32767) - 1: -1 .. 1.
float GrRandSigned();

// {length, jitter}: a vector of that length in a uniform direction, or a
// uniform point in the ball of radius jitter when the length is 0.
struct GrRandomSpread {
    float length;
    float jitter;
};
Vec3 GrRandomVector(const GrRandomSpread& spread);
// The same, negated when it points against `normal`.
Vec3 GrRandomVectorAbove(const GrRandomSpread& spread, const Vec3& normal);

// A range drawn from: the minimum when the span is 0, else minimum + rand()
// x span / 32767.
struct GrRange {
    float minimum;
    float span;
};
// From (minimum, maximum); false (and an empty range) when the maximum lies
// below the minimum.
bool  GrRangeSet(GrRange* r, float minimum, float maximum);
float GrRangeDraw(const GrRange& r);
inline bool GrRangeIsSet(const GrRange& r) { return r.minimum != 0.0f || r.span != 0.0f; }

// Colour table of keyed colours over a particle's age (clouds, lightning):
// n = floor(60 x L) + 1 entries (at most maxEntries), L the lifetime maximum;
// rate (n - 1) / L entries per second. One key gives that colour and rate 0.
void GrColorKeysBuild(uint32_t count, const float* times, const uint32_t* colors, float lifetimeMax,
                      uint32_t maxEntries, uint32_t* table, uint32_t* tableCount, float* rate);
