// Frontier lines: the influence field's values at the row's parameters,
// what changes mark the owners for a rebuild, the band's fade, and the
// border traced by marching squares against an independent numpy model of
// the field and its zero line on random sources of two owners.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Ui/Map/MapFixture.h"
#include "Ui/Map/GmMapFrontier.h"

namespace {
CMapFrontier RowFrontier() {
    CMapFrontier f;
    MapFrontierInitDefaults(&f);
    MapFrontierAddOwner(&f, 0);
    MapFrontierAddOwner(&f, 1);
    MapFrontierSetParams(&f, 20, 500, 1000, 0);
    MapFrontierSetStep(&f, 25);
    MapFrontierSetFade(&f, 0.17f, 0.18f);
    return f;
}
}  // namespace

TEST(GmMapFrontier, OneSourceGivesAHalfAtItselfAndATwentySeventhAtTheInnerRadius) {
    CMapFrontier f = RowFrontier();
    MapFrontierSetSource(&f, 7, 0, 1000, -1000);
    EXPECT_FLOAT_EQ(MapFrontierSampleAt(&f, 0, 1000, -1000).value, 0.5f);
    EXPECT_NEAR(MapFrontierSampleAt(&f, 0, 1500, -1000).value, 1.0f / 27, 1e-6);
    EXPECT_NEAR(MapFrontierSampleAt(&f, 0, 1000, -1750).value, (1.0f / 26 / 2) / (1 + 1.0f / 26 / 2), 1e-6);
    EXPECT_EQ(MapFrontierSampleAt(&f, 0, 2000, -1000).value, 0.0f);  // at the outer radius: nothing
    // Seen by the other owner: negative, and the strength is the source's.
    const MapFrontierSample other = MapFrontierSampleAt(&f, 1, 1500, -1000);
    EXPECT_NEAR(other.value, -1.0f / 27, 1e-6);
    EXPECT_NEAR(other.strength, 1.0f / 26, 1e-6);
    // The direction points towards the other owners' side: for owner 1,
    // back towards owner 0's source.
    EXPECT_LT(other.dir[0], 0);
    // Two sources of one owner and no other owner: the value never changes
    // sign, so there is no border.
    MapFrontierSetSource(&f, 8, 0, 1400, -1000);
    std::vector<MapFrontierNode>  nodes;
    std::vector<MapFrontierChain> chains;
    MapFrontierTrace(&f, 0, &nodes, &chains);
    EXPECT_TRUE(nodes.empty());
    EXPECT_TRUE(chains.empty());
}

TEST(GmMapFrontier, ChangesMarkTheOwnersDirtyAndTinyOnesDoNot) {
    CMapFrontier f = RowFrontier();
    MapFrontierSetSource(&f, 7, 0, 1000, -1000);
    f.dirtyOwners.clear();
    MapFrontierSetSource(&f, 7, 0, 1000.0005f, -1000);  // within 0.001
    MapFrontierSetParams(&f, 20.001f, 500.005f, 1000, 0);
    MapFrontierSetStep(&f, 25.005f);
    MapFrontierSetFade(&f, 0.171f, 0.18f);
    EXPECT_FALSE(MapFrontierIsDirty(&f, 0));
    MapFrontierSetSource(&f, 7, 1, 1000, -1000);  // another owner
    EXPECT_TRUE(MapFrontierIsDirty(&f, 0));
    EXPECT_TRUE(MapFrontierIsDirty(&f, 1));
    f.dirtyOwners.clear();
    MapFrontierRemoveSource(&f, 99);  // not there
    EXPECT_FALSE(MapFrontierIsDirty(&f, 0));
    MapFrontierRemoveSource(&f, 7);
    EXPECT_TRUE(MapFrontierIsDirty(&f, 0));
    // The band: invisible at or below 0.17, opaque from 0.18.
    EXPECT_EQ(MapFrontierAlpha(&f, 0.17f), 0u);
    EXPECT_EQ(MapFrontierAlpha(&f, 0.175f), 127u);
    EXPECT_EQ(MapFrontierAlpha(&f, 0.18f), 255u);
}

// Random sources of two owners with the row's parameters (and a coarser
// grid): every traced node lies where the numpy model finds a crossing, as
// many of them, and the chains are the model's pieces of border.
TEST(GmMapFrontier, TheTracedBorderIsTheZeroLineOfAnIndependentModel) {
    std::mt19937 rng(105);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        CMapFrontier f = RowFrontier();
        MapFrontierSetStep(&f, 50);
        const std::string path = testing::TempDir() + "/gm_map_frontier.txt";
        std::ofstream     out(path);
        out << "20 500 1000 0 50\n";
        std::uniform_real_distribution<float> u(0, 3000);
        for (uint32_t key = 0; key < 6 + uint32_t(round); ++key) {
            const uint32_t owner = key % 2;
            const float    x = u(rng), y = -u(rng);
            MapFrontierSetSource(&f, key, owner, x, y);
            char line[96];
            snprintf(line, sizeof line, "%u %.9g %.9g\n", owner, double(x), double(y));
            out << line;
        }
        out.close();
        std::vector<MapFrontierNode>  nodes;
        std::vector<MapFrontierChain> chains;
        MapFrontierTrace(&f, 0, &nodes, &chains);
        ASSERT_FALSE(nodes.empty());

        const maptest::ModelRun run = maptest::RunModel("frontier_model.py", path);
        ASSERT_EQ(run.status, 0) << run.out;
        std::istringstream in(run.out);
        std::string        word;
        size_t             count = 0, pieces = 0;
        in >> word >> count;
        std::vector<std::pair<double, double>> model(count);
        for (auto& m : model) in >> m.first >> m.second;
        in >> word >> pieces;
        ASSERT_EQ(word, "pieces");
        EXPECT_EQ(nodes.size(), count);
        EXPECT_EQ(chains.size(), pieces);
        // Each node within a twentieth of a grid step of a model crossing.
        for (const MapFrontierNode& n : nodes) {
            double best = 1e9;
            for (const auto& m : model) best = std::min(best, std::hypot(n.x - m.first, n.y - m.second));
            EXPECT_LT(best, 2.5) << n.x << "," << n.y;
        }
        // Chains walk linked neighbours: consecutive nodes are within one
        // cell's diagonal.
        for (const MapFrontierChain& c : chains)
            for (size_t i = 1; i < c.nodes.size(); ++i) {
                const MapFrontierNode &a = nodes[c.nodes[i - 1]], &b = nodes[c.nodes[i]];
                EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y), 50 * std::sqrt(2.0) + 1e-3);
            }
    }
}

namespace {
// Owner 0 at x = 0, owner 1 at x = 1010 (three sources each along y): the
// border runs along x = 505, between two sample columns.
CMapFrontier TwoSides() {
    CMapFrontier f = RowFrontier();
    MapFrontierSetFade(&f, 0, 0);
    for (uint32_t k = 0; k < 3; ++k) {
        MapFrontierSetSource(&f, k, 0, 0, -200.0f * float(k));
        MapFrontierSetSource(&f, 10 + k, 1, 1010, -200.0f * float(k));
    }
    return f;
}
}  // namespace

TEST(GmMapFrontier, TheBandLiesOnTheOwnersSideAndRestartsItsStripEveryThousandUnits) {
    CMapFrontier                  f = TwoSides();
    std::vector<MapFrontierNode>  nodes;
    std::vector<MapFrontierChain> chains;
    MapFrontierTrace(&f, 0, &nodes, &chains);
    ASSERT_FALSE(nodes.empty());
    for (const MapFrontierNode& n : nodes) EXPECT_NEAR(n.x, 505, 1.0) << n.y;
    for (float scale : {1.0f, 100.0f}) {
        SCOPED_TRACE(scale);
        std::vector<MapFrontierVertex> v;
        std::vector<uint16_t>          idx;
        MapFrontierBuildBand(&f, nodes, chains, scale, &v, &idx);
        ASSERT_FALSE(v.empty());
        ASSERT_EQ(v.size() % 2, 0u);
        size_t strips = 0;
        for (size_t i = 0; i < v.size(); i += 2) {
            const MapFrontierVertex &outer = v[i], &inner = v[i + 1];
            EXPECT_EQ(outer.v, 1.0f);
            EXPECT_EQ(inner.v, 0.0f);
            EXPECT_EQ(outer.u, inner.u);
            EXPECT_NEAR(std::hypot(outer.x - inner.x, outer.y - inner.y), 32, 1e-3);
            EXPECT_LT(outer.x, inner.x);  // owner 0's side
            EXPECT_LE(std::fabs(outer.u), 1000.0f);
            EXPECT_EQ(outer.colour, 0xFFFFFFFFu);
            if (i == 0 || outer.u < v[i - 2].u) ++strips;
        }
        // Two triangles per segment; a strip of s segments has s + 1 pairs.
        const size_t segments = idx.size() / 6;
        EXPECT_EQ(v.size() / 2, segments + strips);
        // u runs along the border: the band is ~1700 units long, so the
        // larger scale restarts the strip.
        if (scale > 1) {
            EXPECT_GT(strips, chains.size());
        } else {
            EXPECT_EQ(strips, chains.size());
        }
    }
    // With the row's fade, a border where the other side's influence is weak
    // is not drawn at all.
    MapFrontierSetFade(&f, 0.17f, 0.18f);
    std::vector<MapFrontierVertex> v;
    std::vector<uint16_t>          idx;
    MapFrontierBuildBand(&f, nodes, chains, 1, &v, &idx);
    EXPECT_TRUE(v.empty());
}

TEST(GmMapFrontier, OwnersGetOneModelEachRebuiltOnlyWhenDirty) {
    // An owner without a material gets a random colour from the context's
    // generator.
    maptest::Archive archive;  // the owners' textures
    PropBlock*       block = maptest::Context();
    CMapFrontier f = TwoSides();
    const Handle a = MapFrontierGetModel(&f, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(MapFrontierIsDirty(&f, 0));
    const Handle again = MapFrontierGetModel(&f, 0);
    EXPECT_EQ(GrModelFromHandle(again), GrModelFromHandle(a));
    MapFrontierSetSource(&f, 0, 0, 0, 100);
    const Handle rebuilt = MapFrontierGetModel(&f, 0);
    EXPECT_NE(GrModelFromHandle(rebuilt), GrModelFromHandle(a));
    for (Handle h : {a, again, rebuilt}) HandleClose(h);
    MapFrontierReleaseAll(&f);

    // Only row 2 has owners; without sources nobody has a band.
    for (uint32_t row : {0u, 2u, 8u}) {
        SCOPED_TRACE(row);
        MapFrontierHolder h;
        MapFrontierInit(&h, row);
        EXPECT_EQ(h.frontier.owners.size(), row == 2 ? 2u : 0u);
        std::vector<Handle> models;
        MapFrontierCollectModels(&h, &models);
        EXPECT_TRUE(models.empty());
        MapFrontierRelease(&h);
    }
    ExeSetContext(nullptr);
    PropDestroy(block);
}
