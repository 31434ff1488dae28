// Ground-cover clusters: the atlas packing's split tree, the clusters built
// over a populated level-0 window and their fade; and a dump of random
// packings that an independent numpy check reads for overlaps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Engine/Gr/GrModel.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Zones/ZnInternal.h"
#include "Tests/Support/LogLines.h"

namespace {

// Compares the atlas packer's sizes and positions with fixed tables, then imports a stored
// population over a default terrain and checks the cluster model table, the clusters built and
// their opacity by distance. The packing tests share one wrapper, which turns pairs into the
// packer's flat arrays and back. The cluster test must set the terrain and update the view before
// it reads the grid. The last test writes random packings to a path taken from the environment.
const float kRect[4] = {-3072.0f, -3072.0f, 6144.0f, 3072.0f};

struct Packed {
    ZnAtlasSize atlas;
    std::vector<std::pair<uint32_t, uint32_t>> at;
};

Packed Pack(const std::vector<std::pair<uint32_t, uint32_t>>& sizes) {
    // The packer takes arrays of two-number rows, so {64, 64}, {16, 16} goes in as 64, 64, 16, 16.
    // The output starts as zeros and row i answers input i.
    std::vector<uint32_t> in, out(sizes.size() * 2);
    for (auto [w, h] : sizes) in.insert(in.end(), {w, h});
    Packed p;
    p.atlas = ZnAtlasPack(uint32_t(sizes.size()), reinterpret_cast<const uint32_t(*)[2]>(in.data()),
                          reinterpret_cast<uint32_t(*)[2]>(out.data()));
    for (size_t i = 0; i < sizes.size(); ++i) p.at.emplace_back(out[i * 2], out[i * 2 + 1]);
    return p;
}

TEST(ZnCluster, AtlasPackingPlacesTexturesInTheSplitTree) {
    using V = std::vector<std::pair<uint32_t, uint32_t>>;
    struct Case {
        V sizes;
        uint32_t w, h;
        V at;
    } cases[] = {
        {{{64, 64}}, 64, 64, {{0, 0}}},
        {{{64, 64}, {64, 64}}, 128, 64, {{64, 0}, {0, 0}}},
        {{{64, 64}, {64, 64}, {64, 64}}, 128, 128, {{0, 64}, {64, 0}, {0, 0}}},
        {{{64, 32}}, 64, 32, {{0, 0}}},  // class 5 is admitted
        // Taller than wide, or too large: counts as 8 x 8; the root is never
        // below class 1.
        {{{32, 64}}, 16, 8, {{0, 0}}},
        {{{1024, 1024}}, 16, 8, {{0, 0}}},
        {{{64, 64}, {16, 16}}, 128, 64, {{64, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        // Positions are compared in input order, and it is the last input that lands at the
        // origin: two 64 x 64 textures give (64, 0) for the first and (0, 0) for the second.
        const Packed p = Pack(c.sizes);
        EXPECT_EQ(p.atlas.width, c.w) << c.sizes.size();
        EXPECT_EQ(p.atlas.height, c.h) << c.sizes.size();
        EXPECT_EQ(p.at, c.at) << c.sizes.size();
    }
    // Sixteen 512 x 512 textures fill 2048 x 2048; seventeen exceed the budget.
    LogLines log;
    const Packed full = Pack(V(16, {512, 512}));
    EXPECT_EQ(full.atlas.width, 2048u);
    EXPECT_EQ(log.Count("Maximum groundcover texture budget exceeded"), 0);
    const Packed over = Pack(V(17, {512, 512}));
    EXPECT_EQ(over.atlas.width, 2048u);
    EXPECT_EQ(log.Count("Maximum groundcover texture budget exceeded"), 1);
    for (auto pos : over.at) EXPECT_EQ(pos, std::make_pair(0u, 0u));
}

std::vector<uint8_t> Data(const std::string& name) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Zones/data/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ZnCluster, LevelZeroBlocksBecomeClustersThatFadeOverTheLast768Units) {
    Terrain* terrain = TrnCreateDefault(TrnRect{kRect[0], kRect[1], kRect[2], kRect[3]}, 0);
    const auto bytes = Data("pop-stored.bin");
    std::u16string names;
    // Each name is two units and a zero; the zero pushed after the loop ends the list. Names of
    // this form stand for model files not yet downloaded.
    for (uint32_t i = 0; i < 16; ++i) names += {char16_t(0x100 + i), char16_t(0x100), 0};
    names.push_back(0);
    ZnZones* zn = ZnImport(kRect, 0, uint32_t(bytes.size()), bytes.data(), names.c_str());
    ASSERT_TRUE(zn);
    ZnSetTerrain(zn, terrain);
    // Two level-0 models of two definitions: two table entries, each with
    // rows inside the atlas.
    ASSERT_EQ(zn->grid.clusterModels.count, 3u);
    for (uint32_t i = 1; i < 3; ++i) {
        const ZnClusterModelEntry& e = zn->grid.clusterModels[i];
        EXPECT_TRUE(e.geoset);
        EXPECT_GE(e.u[0], 0.0f);
        EXPECT_LE(e.u[0] + e.u[2], 1.0f);
        EXPECT_LE(e.v[1] + e.v[2], 1.0f);
    }
    // The windows are empty until the first update, so clusters can only be counted after it.
    ZnUpdate(zn, Vec3{130, -70, -200}, Vec3{0, 500, 0});
    uint32_t built = 0;
    for (const ZnCluster& c : zn->grid.clusters) built += c.model != nullptr;
    EXPECT_GT(built, 20u);
    // Fade: opaque within R - 768 = 1440, then linear to 0 at R = 2208.
    ZnCluster* c = nullptr;
    // No break, so the last entry with a model is the one tested; a null model marks an unused
    // entry.
    for (ZnCluster& k : zn->grid.clusters)
        if (k.model) c = &k;
    ASSERT_TRUE(c);
    struct Case {
        float    d;
        uint32_t opacity;
    } cases[] = {{0, 255}, {1440, 255}, {1824, 128}, {2207, 0}, {2300, 0}};
    for (const Case& k : cases) {
        // Setting the view directly moves it without an update, so the windows are not rebuilt and
        // c still points at the same cluster.
        zn->grid.view = Vec3{c->centreX + k.d, c->centreY, -200};
        ZnClusterUpdateFade(&zn->grid, c);
        EXPECT_NEAR(float(c->opacity), float(k.opacity), 1.5f) << k.d;
    }
    // The layer was handed the terrain pointer, so it goes first.
    ZnDestroy(zn);
    TrnDestroy(terrain);
}

// Random sets of texture sizes and their packings, for the numpy check.
TEST(ZnCluster, CTEST_DumpPackings) {
    const char* path = std::getenv("VY_ZN_ATLAS_DUMP");
    ASSERT_TRUE(path);
    // A fixed seed, with remainders instead of library distributions, gives the same sets on every
    // platform.
    std::mt19937 rng(99);
    std::vector<uint32_t> out;
    for (int set = 0; set < 300; ++set) {
        const uint32_t n = 1 + rng() % 40;
        std::vector<std::pair<uint32_t, uint32_t>> sizes;
        for (uint32_t i = 0; i < n; ++i) {
            // Heights run from 8 to 512 in powers of two. Two draws in three are square; the rest
            // are twice or half as wide, so h = 64 can give 32 x 64, the taller-than-wide case.
            const uint32_t h = 8u << (rng() % 7), w = (rng() % 3) ? h : (rng() % 2 ? 2 * h : h / 2);
            sizes.emplace_back(w, h);
        }
        const Packed p = Pack(sizes);
        // Each set is three words, then four per texture: n = 2 takes 11 words. No count of sets
        // is written, so a reader runs to the end of the file.
        out.insert(out.end(), {n, p.atlas.width, p.atlas.height});
        for (uint32_t i = 0; i < n; ++i)
            out.insert(out.end(), {sizes[i].first, sizes[i].second, p.at[i].first, p.at[i].second});
    }
    FILE* f = std::fopen(path, "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(std::fwrite(out.data(), 4, out.size(), f), out.size());
    std::fclose(f);
}

}  // namespace
