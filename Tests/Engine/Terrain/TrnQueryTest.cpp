// The terrain's full-resolution queries: conversions, altitude over discs
// (against the independent numpy model of the surface), rays and segments,
// normals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "Engine/Terrain/TrnQueryAlt.h"
#include "Engine/Terrain/TrnQueryBasic.h"
#include "Engine/Terrain/TrnQueryGeo.h"
#include "Engine/Terrain/TrnQueryInt.h"
#include "Tests/Engine/Terrain/TrnQueryFixture.h"

#include "Base/rtl/Mem.h"

using namespace trnquery;

namespace {

// 64 x 64 cells, top-left corner (-3072, 2000).
constexpr float kX0 = -3072.0f, kY1 = 2000.0f;

TEST(TrnQueryBasic, PointsMapToTheNearestSampleWithinHalfASample) {
    TerrainPtr t = MakeTerrain(64, 32, kX0, kY1, [](uint32_t, uint32_t) { return 0.0f; });
    struct Case {
        float dx, dy;  // from the top-left corner, dy downward
        bool ok;
        int32_t i, j;
    };
    const Case cases[] = {
        {-48, 0, true, 0, 0},           {-49, 0, false, 0, 0},        {0, -48, true, 0, 0},
        {0, -48.5f, false, 0, 0},       {96 * 64 + 47.9f, 10, true, 64, 0},
        {96 * 64 + 48, 10, false, 0, 0}, {96 * 3 + 47, 96 * 2 + 49, true, 3, 3},
        {150, 96 * 32 + 47, true, 2, 32},
    };
    for (const Case& c : cases) {
        TrnSample s{-1, -1};
        EXPECT_EQ(TrnPointToSample(t, Vec2{kX0 + c.dx, kY1 - c.dy}, &s), c.ok) << c.dx << " " << c.dy;
        if (c.ok) {
            EXPECT_TRUE(s.i == c.i && s.j == c.j) << c.dx << " " << c.dy << ": " << s.i << " " << s.j;
        }
    }
    const MapIterRect all = TrnGetSampleRect(t);
    EXPECT_TRUE(all.x0 == 0 && all.y0 == 0 && all.x1 == 65 && all.y1 == 33);
    EXPECT_EQ(TrnGetSpacing(0).x, 3072.0f);
    EXPECT_EQ(TrnGetSpacing(1).y, 96.0f);
    EXPECT_EQ(TrnChunkIndex(&t->chunks, 1, 0), 1u);
    EXPECT_DEATH(TrnGetSpacing(2), "TrnQueryBasic");
    EXPECT_DEATH(TrnChunkIndex(&t->chunks, 2, 0), "TrnQueryBasic");
    EXPECT_DEATH(TrnChunkIndex(&t->chunks, 0, 1), "TrnQueryBasic");
}

TEST(TrnQueryBasic, WorldRectanglesSnapToTheLatticeAndClipToTheTerrain) {
    // Terrain rectangle x in [0, 6144], y in [-3072, 0]: sample (i, j) at (96 i, -96 j).
    TerrainPtr t = MakeTerrain(64, 32, 0, 0, [](uint32_t, uint32_t) { return 0.0f; });
    struct Case {
        TrnRect r;
        uint32_t align;
        bool ok;
        MapIterRect out;
        TrnSample centre, size;
    };
    const Case cases[] = {
        // A 2 x 2 sample square around sample (10, 5), moved onto it.
        {{96 * 9 + 20, -96 * 6 + 20, 96 * 11 + 20, -96 * 4 + 20}, 1, true, {9, 4, 12, 7}, {10, 5}, {3, 3}},
        // Aligned to 4: the start rounds down, the end up.
        {{96 * 9, -96 * 6, 96 * 11, -96 * 4}, 4, true, {8, 4, 12, 8}, {10, 5}, {3, 3}},
        // Over the left and top edges: clipped.
        {{-500, -100, 100, 500}, 1, true, {0, 0, 2, 2}, {-2, -2}, {7, 7}},
        // Aligned past the far corner: limited to W and H.
        {{96 * 62, -96 * 32, 96 * 64, -96 * 30}, 8, true, {56, 24, 64, 32}, {63, 31}, {3, 3}},
        // Wholly outside.
        {{7000, -100, 7100, 0}, 1, false, {0, 0, 0, 0}, {73, 1}, {3, 3}},
    };
    for (const Case& c : cases) {
        MapIterRect out{99, 99, 99, 99};
        TrnSample centre{}, size{};
        EXPECT_EQ(TrnRectToSamples(t, c.r, c.align, &centre, &size, &out), c.ok) << c.r.x0;
        EXPECT_TRUE(out.x0 == c.out.x0 && out.y0 == c.out.y0 && out.x1 == c.out.x1 && out.y1 == c.out.y1)
            << c.r.x0 << ": " << out.x0 << " " << out.y0 << " " << out.x1 << " " << out.y1;
        EXPECT_TRUE(centre.i == c.centre.i && centre.j == c.centre.j) << c.r.x0 << ": " << centre.i << " " << centre.j;
        EXPECT_TRUE(size.i == c.size.i && size.j == c.size.j) << c.r.x0 << ": " << size.i << " " << size.j;
    }
    MapIterRect out;
    EXPECT_DEATH(TrnRectToSamples(t, {0, 0, 96, 96}, 3, nullptr, nullptr, &out), "TrnQueryBasic");
    EXPECT_DEATH(TrnRectToSamples(t, {96, 0, 0, 96}, 1, nullptr, nullptr, &out), "TrnQueryBasic");
}

TEST(TrnQueryBasic, NoPointIsLitBeforeTheChunksHaveLightMaps) {
    TerrainPtr t = MakeTerrain(64, 32, 0, 0, [](uint32_t, uint32_t) { return 0.0f; });
    EXPECT_FALSE(TrnIsPointLit(t, Vec2{100, -100}));
    EXPECT_FALSE(TrnIsPointLit(t, Vec2{6144, -100}));  // x1 is outside
    EXPECT_FALSE(TrnIsPointLit(t, Vec2{-1, -100}));
}

// ---------------------------------------------------------------- altitude
struct ModelCase {
    float x, y, radius, lowest;
    uint32_t met;
};

TEST(TrnQueryAltitude, DiscsAgreeWithTheSurfaceModel) {
    const std::vector<uint8_t> f = ReadFile(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Terrain/data/altitude-cases.bin");
    ASSERT_GT(f.size(), 24u);
    ASSERT_EQ(std::memcmp(f.data(), "TRNA", 4), 0);
    uint32_t w, h;
    float x0, y1;
    std::memcpy(&w, &f[4], 4);
    std::memcpy(&h, &f[8], 4);
    std::memcpy(&x0, &f[12], 4);
    std::memcpy(&y1, &f[16], 4);
    const float* heights = reinterpret_cast<const float*>(&f[20]);
    TerrainPtr t = MakeTerrain(w, h, x0, y1, [&](uint32_t i, uint32_t j) { return heights[j * (w + 1) + i]; });
    size_t at = 20 + 4 * size_t(w + 1) * (h + 1);
    uint32_t count;
    std::memcpy(&count, &f[at], 4);
    at += 4;
    ASSERT_EQ(f.size(), at + count * sizeof(ModelCase));
    uint32_t met = 0;
    for (uint32_t k = 0; k < count; ++k) {
        ModelCase c;
        std::memcpy(&c, &f[at + k * sizeof(ModelCase)], sizeof c);
        float z = 123.0f;
        Vec3 n{9, 9, 9};
        const bool ok = TrnQueryAltitude(t, TrnDisc{c.x, c.y, c.radius}, &z, &n);
        EXPECT_EQ(ok, c.met != 0) << k << ": " << c.x << " " << c.y << " r " << c.radius;
        EXPECT_NEAR(z, c.lowest, 0.02f) << k << ": " << c.x << " " << c.y << " r " << c.radius;
        if (ok) {
            EXPECT_NEAR(Vec3Dot(n, n), 1.0f, 1e-4f) << k;
            EXPECT_LT(n.z, 0.0f) << k;  // facing up
        }
        met += c.met;
    }
    EXPECT_GT(met, count / 2);
    EXPECT_LT(met, count);  // some discs lie off the terrain
}

TEST(TrnQueryAltitude, TiltedGroundGivesItsPlaneAndItsNormal) {
    // z = 0.25 x - 0.5 y (relative to the corner): every triangle is one plane.
    TerrainPtr t = MakeTerrain(64, 64, 0, 0, [](uint32_t i, uint32_t j) { return 24.0f * float(i) + 48.0f * float(j); });
    float z = 0;
    Vec3 n{};
    ASSERT_TRUE(TrnQueryAltitude(t, TrnDisc{3000, -2500, 100}, &z, &n));
    // Lowest z on the circle, a radius along the gradient away.
    const float g = std::sqrt(0.25f * 0.25f + 0.5f * 0.5f);
    EXPECT_NEAR(z, 0.25f * 3000 + 0.5f * 2500 - 100 * g, 0.05f);
    const float len = std::sqrt(0.25f * 0.25f + 0.5f * 0.5f + 1);
    EXPECT_NEAR(n.x, 0.25f / len, 1e-4f);
    EXPECT_NEAR(n.y, -0.5f / len, 1e-4f);
    EXPECT_NEAR(n.z, -1 / len, 1e-4f);
    // Only the normal.
    Vec3 only{};
    EXPECT_TRUE(TrnQueryAltitude(t, TrnDisc{3000, -2500, 100}, nullptr, &only));
    EXPECT_NEAR(only.y, n.y, 1e-6f);
}

TEST(TrnQueryAltitude, OffTheTerrainTheSeaPlaneAndNegativeRadii) {
    TerrainPtr dry = MakeTerrain(32, 32, 0, 0, [](uint32_t i, uint32_t) { return 10.0f + float(i); });
    TerrainPtr sea = MakeTerrain(32, 32, 0, 0, [](uint32_t i, uint32_t) { return 10.0f + float(i); }, kTrnFlagZeroPlane);
    float z = 5;
    Vec3 n{1, 1, 1};
    EXPECT_FALSE(TrnQueryAltitude(dry, TrnDisc{-500, -500, 10}, &z, &n));
    EXPECT_EQ(z, 0.0f);
    EXPECT_TRUE(n.x == 0 && n.y == 0 && n.z == 0);
    // All the ground lies below z = 0: the sea plane answers.
    ASSERT_TRUE(TrnQueryAltitude(sea, TrnDisc{500, -500, 0}, &z, &n));
    EXPECT_EQ(z, 0.0f);
    EXPECT_TRUE(n.x == 0 && n.y == 0 && n.z == -1);
    ASSERT_TRUE(TrnQueryAltitude(dry, TrnDisc{480, -500, 0}, &z, &n));
    EXPECT_NEAR(z, 10.0f + 479.0f / 96.0f, 1e-3f);  // radius 0 counts as 1
    EXPECT_DEATH(TrnQueryAltitude(dry, TrnDisc{500, -500, -1}, &z, nullptr), "TrnQueryAlt");
}

// A vertex inside the circle whose two edges leave it is still ground in
// the disc: a single raised sample under a small disc.
TEST(TrnQueryAltitude, APeakInsideTheDiscCounts) {
    TerrainPtr t = MakeTerrain(32, 32, 0, 0, [](uint32_t i, uint32_t j) { return i == 5 && j == 5 ? -300.0f : 0.0f; });
    float z = 0;
    ASSERT_TRUE(TrnQueryAltitude(t, TrnDisc{480 + 3, -480 - 2, 10}, &z, nullptr));
    EXPECT_EQ(z, -300.0f);
}

// A query passes over the triangles and edges a disc lies far from.
// Whatever it passes over, its answer is the one that every triangle of
// every cell under the disc's square gives, to the bit: heights, normal and
// whether anything met. The discs lie across and beside the cells'
// diagonals and sides, at the distances where a triangle or an edge starts
// to be passed over, on rough ground.
TEST(TrnQueryAltitude, PassingOverFarTrianglesAndEdgesChangesNoAnswer) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> bump(-150.0f, 150.0f);
    std::vector<float> heights(33 * 33);
    for (float& v : heights) v = bump(rng);
    TerrainPtr t = MakeTerrain(32, 32, 0, 0, [&](uint32_t i, uint32_t j) { return heights[j * 33 + i]; });
    auto reference = [&](const TrnDisc& d, float* lowest, Vec3* normal) {
        TrnDisc disc = d;
        if (!(disc.radius >= 1.0f)) disc.radius = 1.0f;
        MapIterRect cells, chunks;
        *lowest = INFINITY;
        Vec3 sum{0, 0, 0};
        bool any = false;
        if (TrnDiscRects(t, disc, &cells, &chunks))
            for (uint32_t j = cells.y0; j < cells.y1; ++j)
                for (uint32_t i = cells.x0; i < cells.x1; ++i) {
                    const float yt = t->rect.y1 - 96.0f * float(j) - disc.y, yb = yt - 96.0f;
                    const float xl = t->rect.x0 + 96.0f * float(i) - disc.x, xr = xl + 96.0f;
                    auto at = [&](uint32_t a, uint32_t b) { return heights[b * 33 + a]; };
                    const Vec3 tl{xl, yt, at(i, j)}, tr{xr, yt, at(i + 1, j)};
                    const Vec3 bl{xl, yb, at(i, j + 1)}, br{xr, yb, at(i + 1, j + 1)};
                    any |= TrnDiscTriangle(tl, tr, bl, disc.radius, kTrnDiscLowest | kTrnDiscNormal, lowest, &sum);
                    any |= TrnDiscTriangle(tr, br, bl, disc.radius, kTrnDiscLowest | kTrnDiscNormal, lowest, &sum);
                }
        if (any) Vec3Normalize(normal, sum);
        return any;
    };
    const float radii[] = {0.0f, 1.0f, 2.5f, 7.5f, 30.0f, 150.0f};
    std::uniform_real_distribution<float> along(0.0f, 96.0f), cell(2.0f, 29.0f);
    uint32_t checked = 0;
    for (float r : radii) {
        const float reach = std::max(r, 1.0f);
        for (int line = 0; line < 3; ++line) {
            // From a cell's line: on it, inside the radius, just either side
            // of where a triangle or an edge on the far side is passed over,
            // and well past it. The diagonal's offsets are in its side
            // measure (sqrt 2 times the distance), the sides' in units.
            const float pass = line == 0 ? 1.5f * reach + 2.0f : 1.0625f * reach + 1.5f;
            const float offsets[] = {0.0f, 0.5f * reach, reach, pass - 0.1f, pass + 0.1f, pass + 0.5f,
                                     2.0f * reach + 4.0f, 40.0f};
            for (int k = 0; k < 40; ++k) {
                const float ci = std::floor(cell(rng)), cj = std::floor(cell(rng)), a = along(rng);
                for (float o : offsets)
                    for (float sign : {-1.0f, 1.0f}) {
                        float x, y;
                        if (line == 0) {
                            // a along the diagonal from the top right corner,
                            // moved across it by (m, -m): side measure 2 m.
                            const float m = 0.5f * sign * o;
                            x = 96.0f * (ci + 1) - a + m, y = -96.0f * cj - a - m;
                        } else if (line == 1) {  // the top side
                            x = 96.0f * ci + a, y = -96.0f * cj + sign * o;
                        } else {  // the left side
                            x = 96.0f * ci + sign * o, y = -96.0f * cj - a;
                        }
                        float want, got = 5.0f;
                        Vec3  wantN{}, gotN{9, 9, 9};
                        const bool wantOk = reference(TrnDisc{x, y, r}, &want, &wantN);
                        const bool ok = TrnQueryAltitude(t, TrnDisc{x, y, r}, &got, &gotN);
                        ASSERT_EQ(ok, wantOk) << x << " " << y << " r " << r;
                        if (!ok) continue;
                        EXPECT_EQ(std::memcmp(&got, &want, 4), 0)
                            << x << " " << y << " r " << r << ": " << got << " " << want;
                        EXPECT_EQ(std::memcmp(&gotN, &wantN, sizeof gotN), 0) << x << " " << y << " r " << r;
                        ++checked;
                    }
            }
        }
    }
    EXPECT_GT(checked, 10000u);
}

// ---------------------------------------------------------------- segments
TEST(TrnQuerySegment, HitsFromAboveOnlyAndTheSeaPlane) {
    TerrainPtr flat = MakeTerrain(64, 64, 0, 0, [](uint32_t, uint32_t) { return 100.0f; });
    TerrainPtr sea = MakeTerrain(64, 64, 0, 0, [](uint32_t, uint32_t) { return 100.0f; }, kTrnFlagZeroPlane);
    struct Case {
        const char* what;
        bool seaPlane;
        Vec3 p0, p1;
        bool hit;
        float fraction;
    };
    const Case cases[] = {
        {"straight down", false, {1000, -1000, 0}, {1000, -1000, 200}, true, 0.5f},
        {"slanted across chunks", false, {100, -100, 0}, {5100, -5100, 400}, true, 0.25f},
        {"rising from below", false, {1000, -1000, 200}, {1000, -1000, 0}, false, 0.0f},
        {"stops short", false, {1000, -1000, 0}, {1000, -1000, 99}, false, 0.0f},
        {"sea plane first", true, {1000, -1000, -100}, {1000, -1000, 300}, true, 0.25f},
        {"sea plane only over the terrain", true, {-100, 100, -100}, {-100, 100, 300}, false, 7.0f},
    };
    for (const Case& c : cases) {
        float f = 7.0f;
        EXPECT_EQ(TrnIntersectSegment(c.seaPlane ? sea : flat, c.p0, c.p1, &f), c.hit) << c.what;
        EXPECT_NEAR(f, c.fraction, 1e-5f) << c.what;
    }
}

TEST(TrnQuerySegment, RaysAreCutTo40000) {
    // 10 x 2 chunks: 30720 units across; the ground falls 1 unit per sample.
    TerrainPtr t = MakeTerrain(320, 64, 0, 0, [](uint32_t i, uint32_t) { return float(i); });
    const Vec3 down{0, 0, 1};
    float length = 1e9f;
    ASSERT_TRUE(TrnIntersectRay(t, Vec3{960, -1000, -39990}, down, &length));
    EXPECT_NEAR(length, 39990 + 10, 0.01f);
    length = 1e9f;
    EXPECT_FALSE(TrnIntersectRay(t, Vec3{960, -1000, -40020}, down, &length));
    EXPECT_EQ(length, 1e9f);
    length = 500;
    EXPECT_FALSE(TrnIntersectRay(t, Vec3{960, -1000, -600}, down, &length));
}

// ---------------------------------------------------------------- normals
// The normal of the triangle holding the point, from its three corners.
Vec3 CellTriangleNormal(const Terrain* t, float x, float y) {
    const float fi = (x - t->rect.x0) / 96, fj = (t->rect.y1 - y) / 96;
    const uint32_t i = uint32_t(fi), j = uint32_t(fj);
    const auto at = [&](uint32_t a, uint32_t b) {
        return Vec3{t->rect.x0 + 96.0f * float(a), t->rect.y1 - 96.0f * float(b), TrnHeightAt(&t->map.heights, a, b)};
    };
    const bool first = (fi - float(i)) + (fj - float(j)) <= 1;
    const Vec3 a = first ? at(i, j) : at(i + 1, j), b = first ? at(i + 1, j) : at(i + 1, j + 1), c = at(i, j + 1);
    Vec3 n;
    Vec3Normalize(&n, Vec3Cross(Vec3Sub(c, b), Vec3Sub(a, b)));
    return n;
}

TEST(TrnQueryNormal, EachPointGetsTheNormalOfItsOwnTriangle) {
    std::mt19937 rng(120);
    std::uniform_real_distribution<float> height(-200, 200);
    std::vector<float> z(65 * 65);
    for (float& v : z) v = height(rng);
    TerrainPtr t = MakeTerrain(64, 64, kX0, kY1, [&](uint32_t i, uint32_t j) { return z[j * 65 + i]; });
    std::uniform_real_distribution<float> u(0.02f, 0.98f);
    for (int k = 0; k < 400; ++k) {
        // Both halves of cells: near the bottom-right corner lies the second triangle.
        const uint32_t i = uint32_t(k * 7) % 64, j = uint32_t(k * 13) % 64;
        const float x = kX0 + 96.0f * (float(i) + u(rng)), y = kY1 - 96.0f * (float(j) + u(rng));
        Vec3 n{};
        TrnQueryNormal(t, Vec2{x, y}, &n);
        const Vec3 want = CellTriangleNormal(t, x, y);
        EXPECT_NEAR(n.x, want.x, 2e-3f) << x << " " << y;
        EXPECT_NEAR(n.y, want.y, 2e-3f) << x << " " << y;
        EXPECT_NEAR(n.z, want.z, 2e-3f) << x << " " << y;
    }
}

TEST(TrnQueryNormal, AveragesOverDiscs) {
    TerrainPtr flat = MakeTerrain(64, 64, 0, 0, [](uint32_t, uint32_t) { return -5.0f; });
    TerrainPtr tilted = MakeTerrain(64, 64, 0, 0, [](uint32_t i, uint32_t j) { return 24.0f * float(i) + 48.0f * float(j); });
    std::mt19937 rng(7);
    std::vector<float> z(65 * 65);
    for (float& v : z) v = float(rng() % 400);
    TerrainPtr rough = MakeTerrain(64, 64, 0, 0, [&](uint32_t i, uint32_t j) { return z[j * 65 + i]; });
    Vec3 n{}, m{};
    TrnQueryNormalAvg(flat, Vec2{3000, -3000}, 500, &n);
    EXPECT_NEAR(n.z, -1.0f, 1e-6f);
    const float len = std::sqrt(0.25f * 0.25f + 0.5f * 0.5f + 1);
    TrnQueryNormalAvg(tilted, Vec2{3000, -3000}, 700, &n);
    EXPECT_NEAR(n.x, 0.25f / len, 1e-5f);
    EXPECT_NEAR(n.y, -0.5f / len, 1e-5f);
    // Below 96 the point's own normal; at a corner the disc is clipped.
    TrnQueryNormalAvg(rough, Vec2{1000, -1000}, 50, &n);
    TrnQueryNormal(rough, Vec2{1000, -1000}, &m);
    EXPECT_TRUE(n.x == m.x && n.y == m.y && n.z == m.z);
    TrnQueryNormalAvg(rough, Vec2{0, 0}, 300, &n);
    EXPECT_NEAR(Vec3Dot(n, n), 1.0f, 1e-5f);
    EXPECT_LT(n.z, 0.0f);
    EXPECT_DEATH(TrnQueryNormalAvg(rough, Vec2{0, 0}, -1, &n), "TrnQueryGeo");
    EXPECT_DEATH(TrnQueryNormalAvg(rough, Vec2{-9000, 0}, 300, &n), "TrnQueryGeo");
}

TEST(TrnQueryGeo, IndexListsCountUpAndPadToEven) {
    for (uint32_t n : {1u, 2u, 3u, 16383u}) {
        uint16_t* list = TrnQueryGeoIndices(n);
        for (uint32_t k = 0; k < n; ++k) ASSERT_EQ(list[k], k);
        MemFree(list);
    }
    EXPECT_DEATH(TrnQueryGeoIndices(0), "TrnQueryGeo");
    EXPECT_DEATH(TrnQueryGeoIndices(16384), "TrnQueryGeo");
}

}  // namespace
