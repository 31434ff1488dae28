// The queries that follow the drawn mesh: the line profile, the altitude
// on the drawn mesh and the triangles under overlay shapes, on chunks whose
// drawing trees are set here (full resolution, the root alone, or a few
// splits) and on chunks without a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Terrain/TrnGeo.h"
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnQueryAlt.h"
#include "Engine/Terrain/TrnQueryGeo.h"
#include "Engine/Terrain/TrnQueryLine.h"
#include "Engine/Terrain/TrnTable.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "Tests/Engine/Terrain/TrnQueryFixture.h"

using namespace trnquery;

namespace {

void SetBin(ChunkLodTree* tree, uint32_t leaf, uint32_t m) {
    const uint32_t bit = TrnTables().splitBitBase[leaf] + m;
    tree->binBits[bit >> 3] = uint8_t(tree->binBits[bit >> 3] | (1u << (bit & 7)));
}

// A record for every chunk, drawn with its current tree, nothing pending.
enum class Detail { kFull, kRoot };
void MakeRecords(Terrain* t, Detail detail) {
    for (uint32_t r = 0; r < t->rows; ++r)
        for (uint32_t c = 0; c < t->columns; ++c) {
            TerrainChunk* chunk = TrnChunkAcquire(&t->chunks, c, r);
            TrnChunkSetCell(chunk, c, r, t->rect.x0, t->rect.y1);
            chunk->flags &= ~0x800u;
            TrnGeoMinZTable(t, c, r);  // each node's lowest sample, as the chunk build makes it
            ChunkLodTree* tree = &chunk->trees[0];
            chunk->drawTree = tree;
            if (detail == Detail::kFull) {
                // Every quadtree node present, as at full resolution.
                for (uint32_t b = 1; b <= 171; ++b) tree->bits[b] = 255;
                tree->leafCount = 1024;
                tree->hash = -1;
                for (uint32_t leaf = kTrnQuadSplittable; leaf < kTrnQuadNodes; ++leaf) SetBin(tree, leaf, 0), SetBin(tree, leaf, 1);
            }
        }
    t->update.window = {0, 0, t->columns, t->rows};
}

float Interpolate(const Terrain* t, float x, float y) {
    const float fi = (x - t->rect.x0) / 96, fj = (t->rect.y1 - y) / 96;
    const uint32_t i = std::min(uint32_t(fi), t->width - 1), j = std::min(uint32_t(fj), t->height - 1);
    const float u = fi - float(i), v = fj - float(j);
    const auto h = [&](uint32_t a, uint32_t b) { return SampleBlockGridGet(&t->map.heights, a, b); };
    if (u + v <= 1) return h(i, j) + u * (h(i + 1, j) - h(i, j)) + v * (h(i, j + 1) - h(i, j));
    return h(i + 1, j + 1) + (1 - u) * (h(i, j + 1) - h(i + 1, j + 1)) + (1 - v) * (h(i + 1, j) - h(i + 1, j + 1));
}

float RandomHeight(uint32_t i, uint32_t j) { return float((i * 2654435761u ^ j * 40503u) % 301u) - 150.0f; }

// ---------------------------------------------------------------- line
// At full resolution the profile crosses every grid line and every cell
// diagonal the line crosses, with the surface's height there.
TEST(TrnQueryLine, FullResolutionCrossesEveryCellEdge) {
    TerrainPtr t = MakeTerrain(64, 64, 0, 0, RandomHeight);
    MakeRecords(t, Detail::kFull);
    struct Line {
        Vec2 a, b;
    };
    const Line lines[] = {
        {{130.5f, -200.25f}, {5000.75f, -3300.5f}},  // across four chunks
        // Within 0.05 of sample (10, 7): its three crossings there merge.
        {{60.04f, -42.0f}, {2960.04f, -2072.0f}},
    };
    for (const Line& line : lines) {
        const Vec2 a = line.a, b = line.b;
        Array<Vec3> out;
        ASSERT_TRUE(TrnQueryLineProfile(t, a, b, &out));
        // Independently: the parameters where the line meets x = 96 k,
        // y = -96 k and the diagonals x - y = 96 k (the cells' top-right to
        // bottom-left cuts), with the start and the end; a run of points
        // closer than 0.1 is one point.
        std::vector<float> ts = {0.0f, 1.0f};
        const float dx = b.x - a.x, dy = b.y - a.y;
        for (int k = -200; k <= 200; ++k) {
            const float tx = (96.0f * float(k) - a.x) / dx, ty = (-96.0f * float(k) - a.y) / dy;
            const float td = (96.0f * float(k) - (a.x - a.y)) / (dx - dy);
            for (float tt : {tx, ty, td})
                if (tt > 0 && tt < 1) ts.push_back(tt);
        }
        std::sort(ts.begin(), ts.end());
        std::vector<Vec2> want;
        for (float tt : ts) {
            const Vec2 p{a.x + dx * tt, a.y + dy * tt};
            if (!want.empty() && std::fabs(p.x - want.back().x) <= 0.1f && std::fabs(p.y - want.back().y) <= 0.1f) {
                want.back() = p;  // the profile keeps the last of a run
                continue;
            }
            want.push_back(p);
        }
        ASSERT_EQ(out.count, want.size()) << a.x;
        for (uint32_t k = 0; k < out.count; ++k) {
            // Within a merged run the points lie less than 0.1 apart.
            EXPECT_NEAR(out[k].x, want[k].x, 0.1f) << k;
            EXPECT_NEAR(out[k].y, want[k].y, 0.1f) << k;
            // The start stands at the ground's altitude over a unit disc.
            const float z = Interpolate(t, out[k].x, out[k].y);
            if (k > 0) {
                EXPECT_NEAR(out[k].z, z, 0.05f) << k;
            } else {
                EXPECT_LE(out[0].z, z + 1e-3f);
                EXPECT_GE(out[0].z, z - 5.0f);
            }
        }
        // No two neighbours closer than 0.1 in every coordinate.
        for (uint32_t k = 1; k < out.count; ++k)
            EXPECT_TRUE(std::fabs(out[k].x - out[k - 1].x) > 0.1f || std::fabs(out[k].y - out[k - 1].y) > 0.1f ||
                        std::fabs(out[k].z - out[k - 1].z) > 0.1f)
                << k;
    }
}

// A line running along a row of samples lies on the cells' edges the whole
// way: its profile stays between its ends and ends at its own end, on the
// ground, not at the end of the edge it runs along.
TEST(TrnQueryLine, ALineAlongASampleRowEndsAtItsOwnEnd) {
    TerrainPtr t = MakeTerrain(64, 64, 0, 0, RandomHeight);
    MakeRecords(t, Detail::kFull);
    struct Line {
        Vec2 a, b;
    };
    const Line lines[] = {
        {{10, -192}, {600, -192}},     // along a row, ending inside a cell's edge
        {{1000, -192}, {410, -192}},   // the same row the other way
        {{288, -50}, {288, -700}},     // along a column
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.a.x);
        Array<Vec3> out;
        ASSERT_TRUE(TrnQueryLineProfile(t, line.a, line.b, &out));
        ASSERT_GE(out.count, 2u);
        const float lo = std::fmin(line.a.x, line.b.x), hi = std::fmax(line.a.x, line.b.x);
        const float bottom = std::fmin(line.a.y, line.b.y), top = std::fmax(line.a.y, line.b.y);
        for (uint32_t k = 0; k < out.count; ++k) {
            EXPECT_TRUE(out[k].x >= lo - 0.1f && out[k].x <= hi + 0.1f) << k << ": " << out[k].x;
            EXPECT_TRUE(out[k].y >= bottom - 0.1f && out[k].y <= top + 0.1f) << k << ": " << out[k].y;
            if (k > 0) {
                EXPECT_NEAR(out[k].z, Interpolate(t, out[k].x, out[k].y), 0.05f) << k;
            }
        }
        EXPECT_NEAR(out[out.count - 1].x, line.b.x, 0.1f);
        EXPECT_NEAR(out[out.count - 1].y, line.b.y, 0.1f);
    }
}

// With the root alone a chunk is two triangles: the profile is the entry,
// the cut from top-right to bottom-left, and the end, on the corner planes.
TEST(TrnQueryLine, ACoarseChunkGivesItsTwoTriangles) {
    TerrainPtr t = MakeTerrain(32, 32, 0, 0, [](uint32_t i, uint32_t j) {
        return (i == 0 || i == 32) && (j == 0 || j == 32) ? float(i + 2 * j) : -500.0f;  // a hill the mesh leaves out
    });
    MakeRecords(t, Detail::kRoot);
    Array<Vec3> out;
    ASSERT_TRUE(TrnQueryLineProfile(t, Vec2{100, -100}, Vec2{3000, -3000}, &out));
    ASSERT_EQ(out.count, 3u);
    EXPECT_NEAR(out[1].x, 1536, 1.0f);
    EXPECT_NEAR(out[1].y, -1536, 1.0f);
    // On the cut, halfway between the top-right (32) and bottom-left (64) corners.
    EXPECT_NEAR(out[1].z, 48.0f, 0.05f);
    // The end on the second triangle's plane (corners 32, 96 and 64: the
    // plane z = 32 u + 64 v over the chunk).
    EXPECT_NEAR(out[2].z, 96.0f * 3000.0f / 3072.0f, 0.05f);
    EXPECT_NEAR(out[2].x, 3000, 1e-3f);
}

TEST(TrnQueryLine, MissesAndSingleCells) {
    TerrainPtr t = MakeTerrain(32, 32, 0, 0, [](uint32_t, uint32_t) { return -40.0f; });
    Array<Vec3> out;
    // Off the terrain: the two ends at height 0.
    EXPECT_FALSE(TrnQueryLineProfile(t, Vec2{-500, 100}, Vec2{-100, 900}, &out));
    ASSERT_EQ(out.count, 2u);
    EXPECT_TRUE(out[0].x == -500 && out[0].y == 100 && out[0].z == 0 && out[1].x == -100 && out[1].z == 0);
    // Chunks without records: only the entry point, so the fallback.
    EXPECT_TRUE(TrnQueryLineProfile(t, Vec2{10, -10}, Vec2{3000, -3000}, &out));
    ASSERT_EQ(out.count, 2u);
    EXPECT_EQ(out[1].z, 0.0f);
    // Inside one flat cell: its entry and its end, at the ground.
    MakeRecords(t, Detail::kFull);
    ASSERT_TRUE(TrnQueryLineProfile(t, Vec2{110, -110}, Vec2{140, -120}, &out));
    ASSERT_EQ(out.count, 2u);
    EXPECT_TRUE(out[0].x == 110 && out[0].z == -40.0f);
    EXPECT_TRUE(out[1].x == 140 && out[1].y == -120 && out[1].z == -40.0f);
}

// ---------------------------------------------------------------- altitude
TEST(TrnQueryAltitudeLod, FullTreesAgreeWithFullResolutionAndCoarseOnesFollowTheirMesh) {
    TerrainPtr t = MakeTerrain(64, 64, 0, 0, RandomHeight);
    MakeRecords(t, Detail::kFull);
    std::mt19937 rng(12105);
    std::uniform_real_distribution<float> ux(-100, 6244), uy(-6244, 100), ur(0, 400);
    for (int k = 0; k < 200; ++k) {
        const TrnDisc d{ux(rng), uy(rng), k % 5 == 0 ? 0.0f : ur(rng)};
        float lod = 1, full = 2;
        const bool a = TrnQueryAltitudeLod(t, d, &lod), b = TrnQueryAltitude(t, d, &full, nullptr);
        ASSERT_EQ(a, b) << d.x << " " << d.y << " " << d.radius;
        EXPECT_NEAR(lod, full, 1e-3f) << d.x << " " << d.y << " " << d.radius;
    }
    // One chunk with the root alone: the hill inside it is not drawn.
    TerrainPtr hill = MakeTerrain(32, 32, 0, 0, [](uint32_t i, uint32_t j) {
        return i > 8 && i < 24 && j > 8 && j < 24 ? -800.0f : 0.0f;
    });
    float z = 1;
    ASSERT_TRUE(TrnQueryAltitude(hill, TrnDisc{1536, -1536, 20}, &z, nullptr));
    EXPECT_EQ(z, -800.0f);
    MakeRecords(hill, Detail::kRoot);
    ASSERT_TRUE(TrnQueryAltitudeLod(hill, TrnDisc{1536, -1536, 20}, &z));
    EXPECT_EQ(z, 0.0f);
    EXPECT_FALSE(TrnQueryAltitudeLod(hill, TrnDisc{-900, 900, 20}, &z));
    EXPECT_EQ(z, 0.0f);
}

// ---------------------------------------------------------------- overlays
struct Overlay {
    Handle   geoset = nullptr;
    uint32_t key = 77, changed = 9;
    ~Overlay() {
        if (geoset) HandleClose(geoset);
    }
    uint32_t Count() const { return GrGeosetFromHandle(geoset)->vertexCount; }
    const Vec3* Vertices() const { return reinterpret_cast<const Vec3*>(GrGeosetFromHandle(geoset)->vertexData->bytes); }
    // The key is the vertex count xor the table hash of the vertices.
    bool KeyMatches() const { return key == (Count() ^ HashBytes(Vertices(), Count() * uint32_t(sizeof(Vec3)))); }
};

bool OnSample(const Terrain* t, const Vec3& v) {
    const float fi = (v.x - t->rect.x0) / 96, fj = (t->rect.y1 - v.y) / 96;
    if (fi != std::floor(fi) || fj != std::floor(fj)) return false;
    return v.z == SampleBlockGridGet(&t->map.heights, uint32_t(fi), uint32_t(fj));
}

TEST(TrnQueryGeo, CirclesCollectTheDrawnTrianglesAndReportChanges) {
    TerrainPtr t = MakeTerrain(64, 64, 0, 0, RandomHeight);
    t->update.window = {0, 0, 2, 2};
    Overlay o;
    // Radius 0: nothing, no geoset.
    TrnQueryGeoCircle(t, 500, -500, 0, &o.geoset, &o.key, &o.changed);
    EXPECT_TRUE(!o.geoset && o.key == 0 && o.changed == 1);
    // Without records: both triangles of every cell whose square meets the
    // circle's box, here 3 x 3 cells.
    TrnQueryGeoCircle(t, 528, -528, 60, &o.geoset, &o.key, &o.changed);
    ASSERT_TRUE(o.geoset);
    EXPECT_EQ(o.changed, 1u);
    EXPECT_EQ(o.Count(), 54u);
    EXPECT_TRUE(o.KeyMatches());
    for (uint32_t k = 0; k < o.Count(); ++k) EXPECT_TRUE(OnSample(t, o.Vertices()[k])) << k;
    // The same ground again: unchanged, same geoset.
    const Handle kept = o.geoset;
    const uint32_t key = o.key;
    TrnQueryGeoCircle(t, 528, -528, 60, &o.geoset, &o.key, &o.changed);
    EXPECT_TRUE(o.changed == 0 && o.geoset == kept && o.key == key);
    // Wholly outside the terrain, or outside the update's window: nothing.
    TrnQueryGeoCircle(t, -5000, 5000, 60, &o.geoset, &o.key, &o.changed);
    EXPECT_TRUE(!o.geoset && o.key == 0 && o.changed == 1);
    t->update.window = {1, 1, 2, 2};
    TrnQueryGeoCircle(t, 528, -528, 60, &o.geoset, &o.key, &o.changed);
    EXPECT_FALSE(o.geoset);
    // Coarse records: a chunk is two triangles, of which a circle near the
    // top-left corner meets only the first, the chunk's own corners.
    MakeRecords(t, Detail::kRoot);
    TrnQueryGeoCircle(t, 300, -300, 50, &o.geoset, &o.key, &o.changed);
    ASSERT_TRUE(o.geoset);
    ASSERT_EQ(o.Count(), 3u);
    const Vec3* v = o.Vertices();
    EXPECT_TRUE(v[0].x == 0 && v[0].y == 0 && v[1].x == 3072 && v[1].y == 0 && v[2].x == 0 && v[2].y == -3072);
    EXPECT_TRUE(OnSample(t, v[0]) && OnSample(t, v[1]) && OnSample(t, v[2]));
}

TEST(TrnQueryGeo, QuadrilateralsCollectAcrossChunks) {
    TerrainPtr t = MakeTerrain(64, 64, 0, 0, RandomHeight);
    t->update.window = {0, 0, 2, 2};
    Overlay o;
    // Over cell columns 31 to 33 (across the chunk border) and rows 10 and 11.
    TrnQueryGeoQuad(t, Vec2{3000, -1000}, Vec2{3200, -1000}, Vec2{3200, -1100}, Vec2{3000, -1100}, &o.geoset, &o.key,
                    &o.changed);
    ASSERT_TRUE(o.geoset);
    EXPECT_EQ(o.Count(), 36u);
    EXPECT_TRUE(o.KeyMatches());
    // A slanted quadrilateral inside one cell still finds it.
    TrnQueryGeoQuad(t, Vec2{110, -110}, Vec2{130, -100}, Vec2{150, -120}, Vec2{120, -140}, &o.geoset, &o.key,
                    &o.changed);
    ASSERT_TRUE(o.geoset);
    EXPECT_EQ(o.Count(), 6u);
    EXPECT_EQ(o.Vertices()[0].x, 96.0f);
}

}  // namespace
