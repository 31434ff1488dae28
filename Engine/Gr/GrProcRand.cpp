/*
 * Draws pseudo-random numbers, vectors and range values, and bakes keyed colours into a table. The
 * draws all step one shared state, so a sequence repeats only when the seed, the order and the
 * number of calls are the same. Building the colour table draws nothing.
 */
#include "Engine/Gr/GrProcRand.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Log.h"

namespace {
uint32_t g_state = 1;
}

// Returns bits 16 to 30 of the new state: seed 1 steps to 1103527590, which gives 16838.
uint32_t GrRand() {
    g_state = g_state * 1103515245u + 12345u;
    return (g_state >> 16) & 0x7FFF;
}

void GrRandSeed(uint32_t seed) { g_state = seed; }

float GrRandUnit() { return float(GrRand()) * 3.0518509e-05f; }
float GrRandSigned() { return float(GrRand()) * 6.103702e-05f - 1.0f; }

Vec3 GrRandomVector(const GrRandomSpread& s) {
    const float L = s.length, J = s.jitter;
    // A zero spread returns before any draw and leaves the sequence where it was.
    if (L == 0.0f && J == 0.0f) return {0, 0, 0};
    if (L == 0.0f) {
        const float f = 6.103702e-05f * J;
        for (;;) {
            float w1 = float(GrRand()) * f - J;
            float w2 = float(GrRand()) * f - J;
            float w3 = float(GrRand()) * f - J;
            // Rejecting cube points outside the ball keeps the rest uniform, so a call takes a
            // varying multiple of three draws.
            if (w1 * w1 + w2 * w2 + w3 * w3 <= J * J) return {w3, w2, w1};
        }
    }
    for (;;) {
        float w1 = float(GrRand()) * 6.103702e-05f - 1.0f;
        float w2 = float(GrRand()) * 6.103702e-05f - 1.0f;
        float w3 = float(GrRand()) * 6.103702e-05f - 1.0f;
        float q = w1 * w1 + w2 * w2 + w3 * w3;
        // Excluding q = 0 keeps the division below finite.
        if (q > 0.0f && q <= 1.0f) {
            float inv = 1.0f / MathFastSqrtOf(q);
            float len = J != 0.0f ? L + float(GrRand()) * J / 32767.0f : L;
            return {len * w3 * inv, len * w2 * inv, len * w1 * inv};
        }
    }
}

Vec3 GrRandomVectorAbove(const GrRandomSpread& s, const Vec3& n) {
    Vec3 v = GrRandomVector(s);
    if (Vec3Dot(v, n) < 0.0f) v = {-v.x, -v.y, -v.z};
    return v;
}

bool GrRangeSet(GrRange* r, float minimum, float maximum) {
    // The negated test also refuses a NaN bound.
    if (!(maximum >= minimum)) {
        *r = GrRange{0, 0};
        return false;
    }
    *r = GrRange{minimum, maximum - minimum};
    return true;
}

float GrRangeDraw(const GrRange& r) {
    if (r.span == 0.0f) return r.minimum;
    return r.minimum + float(GrRand()) * r.span * 3.0518509e-05f;
}

void GrColorKeysBuild(uint32_t count, const float* times, const uint32_t* colors, float L, uint32_t maxEntries,
                      uint32_t* table, uint32_t* tableCount, float* rate) {
    if (count == 1) {
        table[0] = colors[0];
        *tableCount = 1;
        *rate = 0.0f;
        return;
    }
    uint32_t n = 1;
    // With L = 2 and maxEntries = 64, min(120, 63) + 1 gives 64 entries at rate 31.5, so the last
    // entry falls at age 2.
    if (L > 0.0f) n = uint32_t(std::min<float>(std::floor(60.0f * L), float(maxEntries - 1))) + 1;
    n = std::min(n, maxEntries);
    *tableCount = n;
    *rate = n > 1 ? float(n - 1) / L : 0.0f;
    for (uint32_t j = 0; j < n; ++j) {
        const float age = n > 1 ? float(j) / *rate : 0.0f;
        uint32_t c;
        if (age <= times[0]) c = colors[0];
        else if (age >= times[count - 1]) c = colors[count - 1];
        else {
            // Age lies strictly between the first and last key times here, so k + 1 stays a valid
            // key.
            uint32_t k = 0;
            while (k + 1 < count && !(age < times[k + 1])) ++k;
            const float span = times[k + 1] - times[k];
            const float f = span > 0.0f ? (age - times[k]) / span : 1.0f;
            c = 0;
            for (int b = 0; b < 4; ++b) {
                const float x = float((colors[k] >> (8 * b)) & 0xFF), y = float((colors[k + 1] >> (8 * b)) & 0xFF);
                c |= uint32_t(int32_t(x + (y - x) * f)) << (8 * b);
            }
        }
        table[j] = c;
    }
}
