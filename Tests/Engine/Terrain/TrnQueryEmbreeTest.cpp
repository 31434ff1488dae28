// Segments against the terrain agree with an outside ray tracer on the
// same full-detail mesh: hit or miss, and the distance within 1e-3 of a
// sample spacing.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Engine/Terrain/TrnQueryInt.h"
#include "Tests/Engine/Terrain/TrnEmbreeScene.h"
#include "Tests/Engine/Terrain/TrnQueryFixture.h"

using namespace trnquery;

namespace {

// The surface z under (x, y) in the cell split, for skipping segments that
// end on the surface (where either answer is right).
float SurfaceAt(const Terrain* t, float x, float y) {
    const float fi = (x - t->rect.x0) / 96, fj = (t->rect.y1 - y) / 96;
    const uint32_t i = uint32_t(fi), j = uint32_t(fj);
    const float u = fi - float(i), v = fj - float(j);
    const auto h = [&](uint32_t a, uint32_t b) { return SampleBlockGridGet(&t->map.heights, a, b); };
    if (u + v <= 1) return h(i, j) + u * (h(i + 1, j) - h(i, j)) + v * (h(i, j + 1) - h(i, j));
    return h(i + 1, j + 1) + (1 - u) * (h(i, j + 1) - h(i + 1, j + 1)) + (1 - v) * (h(i + 1, j) - h(i + 1, j + 1));
}

TEST(TrnQueryEmbree, SegmentsAgreeWithTheOutsideRayTracer) {
    TerrainPtr t = MakeTerrain(128, 96, -4000, 3000, RollingHeight);
    const EmbreeScene embree(t);
    std::mt19937 rng(58113);
    std::uniform_real_distribution<float> ux(t->rect.x0 - 500, t->rect.x1 + 500), uy(t->rect.y0 - 500, t->rect.y1 + 500);
    std::uniform_real_distribution<float> unit(0, 1);
    uint32_t hits = 0, misses = 0, compared = 0;
    for (int k = 0; k < 6000; ++k) {
        float p0[3] = {ux(rng), uy(rng), -450.0f - 300.0f * unit(rng)};  // above every sample
        float p1[3];
        switch (k % 4) {
            case 0:  // anywhere
                p1[0] = ux(rng), p1[1] = uy(rng), p1[2] = -600.0f + 1000.0f * unit(rng);
                break;
            case 1:  // straight down
                p1[0] = p0[0], p1[1] = p0[1], p1[2] = 400.0f * unit(rng);
                break;
            case 2:  // long and flat, grazing the hills
                p1[0] = p0[0] + 9000.0f * (unit(rng) - 0.5f), p1[1] = p0[1] + 9000.0f * (unit(rng) - 0.5f);
                p1[2] = -150.0f - 300.0f * unit(rng);
                break;
            default:  // along a grid line or a diagonal
                p0[0] = t->rect.x0 + 96.0f * float(rng() % 128);
                p1[0] = p0[0] + (k % 8 == 3 ? 0.0f : 3000.0f), p1[1] = p0[1] - 3000.0f, p1[2] = 300.0f * unit(rng);
                break;
        }
        const bool endsOver = p1[0] >= t->rect.x0 && p1[0] < t->rect.x1 && p1[1] > t->rect.y0 && p1[1] <= t->rect.y1;
        if (endsOver && std::fabs(p1[2] - SurfaceAt(t, p1[0], p1[1])) < 0.5f) continue;
        float want = 0, got = 0;
        const bool expected = embree.Intersect(p0, p1, &want);
        const bool hit = TrnIntersectSegment(t, Vec3{p0[0], p0[1], p0[2]}, Vec3{p1[0], p1[1], p1[2]}, &got);
        const float length = std::sqrt((p1[0] - p0[0]) * (p1[0] - p0[0]) + (p1[1] - p0[1]) * (p1[1] - p0[1]) +
                                       (p1[2] - p0[2]) * (p1[2] - p0[2]));
        ++compared;
        ASSERT_EQ(hit, expected) << k << ": (" << p0[0] << ", " << p0[1] << ", " << p0[2] << ") -> (" << p1[0] << ", "
                                 << p1[1] << ", " << p1[2] << ") embree " << want;
        if (hit) {
            EXPECT_NEAR(got * length, want * length, 0.096f) << k;
            ++hits;
        } else {
            ++misses;
        }
    }
    EXPECT_GT(compared, 5500u);
    EXPECT_GT(hits, 1000u);
    EXPECT_GT(misses, 1000u);
}

}  // namespace
