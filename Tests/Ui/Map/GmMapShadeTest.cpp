// Explored-area shading: neighbourhood codes and corner coverage, the tile
// geoset's layout, the overview's block images and their DXT3 alpha, the
// refusal of a mask that does not fit the continent, and the whole rule on
// the explored masks the server sends (streams of the independent encoder
// Tests/Client/State/fixtures/explored_map.py) against a numpy model.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliMap.h"
#include "Tests/Ui/Map/MapFixture.h"
#include "Ui/Map/GmMapShade.h"

namespace {

// A mask of w x h cells with the listed cells explored.
struct Mask {
    uint32_t              w, h;
    std::vector<uint32_t> words;
    Mask(uint32_t w_, uint32_t h_, std::initializer_list<std::pair<uint32_t, uint32_t>> cells = {})
        : w(w_), h(h_), words(size_t(w_) * h_ / 32, 0) {
        for (auto [c, r] : cells) Set(c, r);
    }
    void Set(uint32_t c, uint32_t r) { words[size_t(r) * (w / 32) + (c >> 5)] |= 1u << (c & 31); }
    GmMapMask View() const { return {words.data(), words.size(), w, h}; }
};

std::vector<std::string> g_log;
void Sink(int32_t, const char16_t* text) {
    std::string s;
    for (const char16_t* p = text; *p; ++p) s += char(*p);
    g_log.push_back(s);
}

class GmMapShade : public ::testing::Test {
protected:
    void SetUp() override {
        m_block = maptest::Context();
        CharCliGet();
        g_log.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        ExeSetContext(nullptr);
        PropDestroy(m_block);
    }
    PropBlock* m_block = nullptr;
};

void ExpectCorners(const GmMapMask& m, uint32_t c, uint32_t r, GmMapCorners want) {
    const GmMapCorners got = GmMapCornerCoverage(GmMapExploredCode(m, c, r));
    SCOPED_TRACE(testing::Message() << "cell (" << c << ", " << r << ")");
    EXPECT_EQ(got.tl, want.tl);
    EXPECT_EQ(got.tr, want.tr);
    EXPECT_EQ(got.bl, want.bl);
    EXPECT_EQ(got.br, want.br);
}

}  // namespace

TEST_F(GmMapShade, CodesAndCornersFollowTheNeighbourhood) {
    // A lone explored cell is a soft spot: a quarter at its own corners,
    // the same corner seen from each neighbour, nothing at their far ones.
    const Mask spot(64, 32, {{10, 5}});
    EXPECT_EQ(GmMapExploredCode(spot.View(), 10, 5), 1u << 4);
    ExpectCorners(spot.View(), 10, 5, {0.25f, 0.25f, 0.25f, 0.25f});
    ExpectCorners(spot.View(), 9, 4, {0, 0, 0, 0.25f});
    ExpectCorners(spot.View(), 11, 4, {0, 0, 0.25f, 0});
    ExpectCorners(spot.View(), 9, 6, {0, 0.25f, 0, 0});
    ExpectCorners(spot.View(), 11, 6, {0.25f, 0, 0, 0});
    ExpectCorners(spot.View(), 10, 6, {0.25f, 0.25f, 0, 0});
    EXPECT_EQ(GmMapExploredCode(spot.View(), 9, 4), 1u << 8);
    EXPECT_EQ(GmMapExploredCode(spot.View(), 11, 6), 1u << 0);
    EXPECT_EQ(GmMapExploredCode(spot.View(), 12, 5), 0u);

    // The centre of an explored 3 x 3 block is covered at every corner.
    Mask block(64, 32);
    for (uint32_t r = 3; r <= 5; ++r)
        for (uint32_t c = 30; c <= 32; ++c) block.Set(c, r);  // across a word boundary
    EXPECT_EQ(GmMapExploredCode(block.View(), 31, 4), 0x1FFu);
    ExpectCorners(block.View(), 31, 4, {1, 1, 1, 1});
    ExpectCorners(block.View(), 32, 4, {1, 0.5f, 1, 0.5f});

    // Outside the mask is unexplored: corners on the outer edge of the
    // explored corner cells get at most a half.
    Mask full(32, 16);
    for (uint32_t& w : full.words) w = ~0u;
    ExpectCorners(full.View(), 0, 0, {0.25f, 0.5f, 0.5f, 1});
    ExpectCorners(full.View(), 31, 15, {1, 0.5f, 0.5f, 0.25f});
    EXPECT_EQ(GmMapExploredCode(full.View(), 31, 0), (1u << 3) | (1u << 4) | (1u << 6) | (1u << 7));

    // No words: nothing explored, whatever the header says.
    EXPECT_EQ(GmMapExploredCode(GmMapMask{nullptr, 0, 32, 16}, 3, 3), 0u);
}

TEST_F(GmMapShade, TileGeosetHasSixteenBySixteenQuadsInPlaneCoordinates) {
    // Tile (1, 2) of a continent: rectangle from (512, 1024), first cell
    // (16, 32); cell (19, 34) explored, so quad (3, 2) is a soft spot.
    const Mask                    m(64, 64, {{19, 34}});
    std::vector<GmMapShadeVertex> v(GM_MAP_TILE_VERTICES);
    std::vector<uint16_t>         idx(GM_MAP_TILE_INDICES);
    GmMapTileBuildVertices(512, 1024, m.View(), 16, 32, v.data(), idx.data());
    const uint32_t          q = 2 * 16 + 3;
    const GmMapShadeVertex* quad = &v[4 * q];
    const float             left = 512 + 32 * 3, top = -(1024 + 32 * 2);
    const GmMapShadeVertex  want[4] = {{left, top, 0, 3 / 16.f, 2 / 16.f, .25f, .25f},
                                       {left + 32, top, 0, 4 / 16.f, 2 / 16.f, .25f, .25f},
                                       {left, top - 32, 0, 3 / 16.f, 3 / 16.f, .25f, .25f},
                                       {left + 32, top - 32, 0, 4 / 16.f, 3 / 16.f, .25f, .25f}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(quad[k].x, want[k].x);
        EXPECT_EQ(quad[k].y, want[k].y);
        EXPECT_EQ(quad[k].z, 0.0f);
        EXPECT_EQ(quad[k].u, want[k].u);
        EXPECT_EQ(quad[k].v, want[k].v);
        EXPECT_EQ(quad[k].c0, want[k].c0);
        EXPECT_EQ(quad[k].c1, want[k].c0);
    }
    // The quad to its right shares the spot's corner only on its left side.
    EXPECT_EQ(v[4 * (q + 1) + 0].c0, 0.25f);
    EXPECT_EQ(v[4 * (q + 1) + 1].c0, 0.0f);
    const uint16_t wantIdx[6] = {uint16_t(4 * q), uint16_t(4 * q + 3), uint16_t(4 * q + 2),
                                 uint16_t(4 * q), uint16_t(4 * q + 1), uint16_t(4 * q + 3)};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(idx[6 * q + k], wantIdx[k]);
    // The last quad ends at the tile's lower-right corner.
    EXPECT_EQ(v.back().x, 1024.0f);
    EXPECT_EQ(v.back().y, -1536.0f);
    EXPECT_EQ(idx.back(), GM_MAP_TILE_VERTICES - 1);
}

TEST_F(GmMapShade, OverviewBlockImagesAreWholeBlocksOfPowerOfTwoSize) {
    // Overview of 2 x 2 tiles of 64 texels: 128 x 128 texels.
    struct Case {
        const char*     what;
        uint32_t        i, j;
        GmMapTexelRect  change;
        bool            hit;
        GmMapBlockImage want;
    } cases[] = {
        {"rounded down to whole blocks, size up to a power of two", 0, 0, {5, 6, 17, 9}, true, {4, 4, 16, 8}},
        {"cut at the tile's edges", 0, 1, {60, 0, 70, 128}, true, {64, 0, 8, 64}},
        {"12 texels at the right edge: 16 wide, moved 4 left", 1, 1, {116, 64, 128, 68}, true, {112, 64, 16, 4}},
        {"at least one block", 1, 0, {9, 70, 10, 71}, true, {8, 68, 4, 4}},
        {"at most the tile", 0, 0, {0, 0, 128, 128}, true, {0, 0, 64, 64}},
        {"a change that misses the tile", 1, 0, {70, 70, 90, 90}, false, {}},
        {"an empty change", 0, 0, {8, 8, 8, 20}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GmMapBlockImage got{};
        ASSERT_EQ(GmMapOverviewBlockImage(c.i, c.j, 64, 128, 128, c.change, &got), c.hit);
        if (!c.hit) continue;
        EXPECT_EQ(got.left, c.want.left);
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
    }
}

TEST_F(GmMapShade, CoverageBlocksWriteOnlyAlphaAndClearEmptyNeighbourhoods) {
    const Mask           m(32, 16, {{2, 1}});
    std::vector<uint8_t> blocks(4 * 4 * GM_MAP_DXT3_BLOCK_BYTES, 0xAB);  // 16 x 16 texels: cells 0..3
    GmMapEncodeCoverageBlocks(m.View(), 0, 0, 16, 16, blocks.data());
    auto block = [&](uint32_t bx, uint32_t by) { return &blocks[(by * 4 + bx) * GM_MAP_DXT3_BLOCK_BYTES]; };
    // Cell (0, 3) has nothing explored around it: all alpha 0 though the
    // image had alpha there; its colour half is untouched.
    for (int b = 0; b < 8; ++b) EXPECT_EQ(block(0, 3)[b], 0) << b;
    for (int b = 8; b < 16; ++b) EXPECT_EQ(block(0, 3)[b], 0xAB) << b;
    // The spot itself: a quarter at every corner, floor(15 x 0.25) = 3 in
    // every texel.
    for (int b = 0; b < 8; ++b) EXPECT_EQ(block(2, 1)[b], 0x33) << b;
    // The cell left of it: corners TL 0, TR 0.25, BL 0, BR 0.25; a row
    // runs 0, 0.0625, 0.125, 0.1875 -> nibbles 0, 0, 1, 2 (least significant
    // first).
    const uint8_t* left = block(1, 1);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(left[2 * row], 0x00) << row;
        EXPECT_EQ(left[2 * row + 1], 0x21) << row;
    }
    // Placed further in the overview: the cells are taken from there.
    std::vector<uint8_t> moved(GM_MAP_DXT3_BLOCK_BYTES, 0);
    GmMapEncodeCoverageBlocks(m.View(), 8, 4, 4, 4, moved.data());
    EXPECT_EQ(moved[0], 0x33);
}

TEST_F(GmMapShade, AMaskThatDoesNotFitTheContinentIsShownUnexplored) {
    // A continent of 2 x 1 detail tiles: a mask of 32 x 16 cells; overview
    // of 1 tile of 128 texels (128 = 32 x 4).
    struct Case {
        const char* what;
        uint32_t    w, h;
        size_t      words;
        uint32_t    s, overviewColumns;
        bool        fits;
    } cases[] = {
        {"the continent's size", 32, 16, 16, 128, 1, true},
        {"no words yet", 32, 16, 0, 128, 1, true},
        {"too wide", 64, 16, 32, 128, 1, false},
        {"too short", 32, 8, 8, 128, 1, false},
        {"fewer words than cells", 32, 16, 15, 128, 1, false},
        {"overview of another size", 32, 16, 16, 64, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        std::vector<uint32_t> words(c.words, ~0u);
        EXPECT_EQ(GmMapMaskFits({words.data(), words.size(), c.w, c.h}, 2, 1, c.s, c.overviewColumns), c.fits);
        EXPECT_EQ(g_log.size(), c.fits ? 0u : 1u);
    }
    // The character's mask of 64 x 32 cells against that continent: refused
    // with a log, every code 0; against 4 x 2 tiles it is used as it is.
    const uint8_t stream[] = {3, 0, 0, 255, 200, 3, 0, 0, 255, 200};
    ASSERT_TRUE(CharCliExploredMapDecode(stream, sizeof stream, 64, 32));
    g_log.clear();
    const GmMapMask refused = GmMapCurrentMask(2, 1, 128, 1);
    EXPECT_EQ(refused.wordCount, 0u);
    EXPECT_EQ(GmMapExploredCode(refused, 1, 1), 0u);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("64 x 32"), std::string::npos) << g_log[0];
    const GmMapMask used = GmMapCurrentMask(4, 2, 128, 2);
    EXPECT_EQ(used.wordCount, 64u);
    EXPECT_EQ(GmMapExploredCode(used, 1, 1), 0x1FFu);
}

namespace {
std::vector<uint8_t> Hex(const std::string& s) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(uint8_t(std::stoul(s.substr(i, 2), nullptr, 16)));
    return out;
}
template <class T> void Put(std::ofstream& f, T v) { f.write(reinterpret_cast<const char*>(&v), sizeof v); }
void WriteDds(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint8_t>& blocks) {
    const std::vector<uint8_t> bytes = maptest::Dds(w, h, blocks);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
}  // namespace

// Each fixture mask as the server sends it, decoded by the character
// client, shaded as one continent (width / 16 x height / 16 tiles, overview
// of one tile), checked cell by cell and texel by texel by the model.
TEST_F(GmMapShade, ShadingMatchesTheNumpyModelOnServerMasks) {
    std::ifstream fixtures(std::string(VY_SOURCE_DIR) + "/Tests/Client/State/fixtures/explored_map.txt");
    ASSERT_TRUE(fixtures.good());
    const std::string dir = testing::TempDir();
    std::string       line;
    int               n = 0;
    while (std::getline(fixtures, line)) {
        std::istringstream in(line);
        uint32_t           w, h;
        std::string        hex;
        in >> w >> h >> hex;
        if (w % 16 || h % 16) continue;  // not a continent's size
        SCOPED_TRACE(line.substr(0, 30));
        const std::vector<uint8_t> stream = Hex(hex);
        ASSERT_TRUE(CharCliExploredMapDecode(stream.data(), uint32_t(stream.size()), w, h));
        const GmMapMask mask = GmMapCurrentMask(w / 16, h / 16, w * 4, 1);
        ASSERT_EQ(mask.wordCount, size_t(w) * h / 32);

        const std::string maskPath = dir + "/gm_map_mask.bin", cellPath = dir + "/gm_map_cells.bin",
                          ddsPath = dir + "/gm_map_cover.dds";
        {
            std::ofstream f(maskPath, std::ios::binary);
            Put(f, w);
            Put(f, h);
            f.write(reinterpret_cast<const char*>(mask.words), std::streamsize(mask.wordCount * 4));
            std::ofstream cells(cellPath, std::ios::binary);
            // Corners as the tile geosets carry them.
            std::vector<GmMapShadeVertex> v(GM_MAP_TILE_VERTICES);
            std::vector<uint16_t>         idx(GM_MAP_TILE_INDICES);
            std::vector<GmMapShadeVertex> corner(size_t(w) * h * 4);
            for (uint32_t ty = 0; ty < h / 16; ++ty)
                for (uint32_t tx = 0; tx < w / 16; ++tx) {
                    GmMapTileBuildVertices(512.f * tx, 512.f * ty, mask, 16 * tx, 16 * ty, v.data(), idx.data());
                    for (uint32_t k = 0; k < GM_MAP_TILE_VERTICES; ++k) {
                        const uint32_t q = k / 4, c = 16 * tx + q % 16, r = 16 * ty + q / 16;
                        corner[(size_t(r) * w + c) * 4 + k % 4] = v[k];
                    }
                }
            for (uint32_t r = 0; r < h; ++r)
                for (uint32_t c = 0; c < w; ++c) {
                    Put(cells, GmMapExploredCode(mask, c, r));
                    for (int k = 0; k < 4; ++k) Put(cells, corner[(size_t(r) * w + c) * 4 + k].c0);
                }
        }
        std::vector<uint8_t> blocks(size_t(w) * h * GM_MAP_DXT3_BLOCK_BYTES, 0);
        GmMapEncodeCoverageBlocks(mask, 0, 0, w * 4, h * 4, blocks.data());
        WriteDds(ddsPath, w * 4, h * 4, blocks);

        const maptest::ModelRun run = maptest::RunModel("shade_model.py", maskPath + " " + cellPath + " " + ddsPath);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find(" 0 differences"), std::string::npos) << run.out;
        ++n;
    }
    EXPECT_EQ(n, 7);
}
