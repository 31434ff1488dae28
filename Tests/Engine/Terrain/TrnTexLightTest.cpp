// The terrain's light maps: intensities of samples, the light texels of a
// cell with its shadow coverage at every level, the DXT5 light blocks
// (decoded by libsquish), the budgeted steps of the Texture task and the
// light maps the update leaves on its chunks.
#include "Engine/Terrain/TrnTexLight.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnCodecShadow.h"
#include "Engine/Terrain/TrnQueryBasic.h"
#include "Engine/Terrain/TrnTexIntensity.h"
#include "Tests/Engine/Map/MapTestUtil.h"
#include "TrnLiveHarness.h"

namespace {

const TrnSunDirection kSun{std::cos(0.6981317f), 0, std::sin(0.6981317f)};

void SetBit(uint8_t* bitmap, uint32_t x, uint32_t y) { bitmap[y * kTrnShadowStride + x / 8] |= uint8_t(0x80 >> (x % 8)); }

TEST(TrnTexLight, SampleIntensities) {
    struct Case {
        const char* name;
        float       c, l, r, u, d;
        int         expect;
    };
    // x grows to the right and z downward; the light travels along the sun
    // direction, toward +x and down. Ground that falls 48 units to the right
    // (larger z) turns its face from the light: normal (-0.447, 0, 0.894);
    // ground that rises to the right meets it at more than 0.95 and the
    // fourth power of the rest leaves 255.
    const Case cases[] = {
        {"flat ground in full sun", 0, 0, 0, 0, 0, 251},
        {"flat at any height", -700, -700, -700, -700, -700, 251},
        {"facing away", 0, -48, 48, 0, 0, int(std::lround((1 - std::pow(1 - (0.894427 * 0.642788 - 0.447214 * 0.766044), 4)) * 255))},
        {"facing the light", 0, 48, -48, 0, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrnTexIntensitySample(c.c, c.l, c.r, c.u, c.d, kSun), c.expect);
    }
}

struct Chunk {
    uint8_t intensity[33 * 33];
    uint8_t mask[128] = {};
    uint8_t shadow[kTrnShadowBytes] = {};
    std::vector<uint8_t> texels = std::vector<uint8_t>(kTrnLightTexelBytes, 0xCD);
};

TEST(TrnTexLight, CellTexels) {
    Chunk ch;
    for (uint32_t k = 0; k < 33 * 33; ++k) ch.intensity[k] = uint8_t(40 + (k * 37) % 200);
    // cell (3, 2) masked; its bitmap bits stay clear
    ch.mask[2 * 4 + 0] = 0x80 >> 3;
    // cell (5, 7) under full shadow at level 3; cell (6, 7) under 10 bits
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) SetBit(ch.shadow, 8 + 5 * 8 + x, 8 + 7 * 8 + y);
    for (uint32_t k = 0; k < 10; ++k) SetBit(ch.shadow, 8 + 6 * 8 + k % 8, 8 + 7 * 8 + k / 8);
    auto I = [&](uint32_t a, uint32_t b) { return int(ch.intensity[b * 33 + a]); };

    for (uint32_t level = 0; level < 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const uint32_t n = 8 >> level, stride = 256 >> level;
        std::fill(ch.texels.begin(), ch.texels.end(), 0xCD);
        TrnTexLightRows(level, 0, 32, ch.intensity, ch.mask, ch.shadow, ch.texels.data());
        auto T = [&](uint32_t x, uint32_t y) { return int(ch.texels[y * stride + x]); };
        // the masked cell is dark
        for (uint32_t m = 0; m < n; ++m)
            for (uint32_t k = 0; k < n; ++k) EXPECT_EQ(T(3 * n + k, 2 * n + m), 0);
        // an unshadowed cell's top-left texel is its top-left intensity, and
        // texels on the diagonal k + m = n agree with the far triangle's
        // formula
        EXPECT_EQ(T(10 * n, 12 * n), I(10, 12));
        for (uint32_t k = 1; k < n; ++k) {
            const int m = int(n - k), nn = int(n);
            const int far = (nn * I(21, 5) + (nn - int(k)) * (I(20, 5) - I(21, 5)) + (nn - m) * (I(21, 4) - I(21, 5)) + nn / 2) / nn;
            EXPECT_EQ(T(20 * n + k, 4 * n + uint32_t(m)), far) << "k " << k;
        }
        if (level == 3) {
            EXPECT_EQ(T(5, 7), 0);                          // all 64 bits set
            EXPECT_EQ(T(6, 7), (64 - 10) * I(6, 7) / 64);   // 10 of 64
        }
        // nothing written past the chunk's texels
        if (level) {
            EXPECT_EQ(ch.texels[size_t(stride) * stride], 0xCD);
        }
    }
}

TEST(TrnTexLight, LightBlocksDecodeToTheDarkness) {
    std::mt19937 rng(5);
    const uint32_t colourWord = 0x12341234;
    for (int n = 0; n < 2000; ++n) {
        uint8_t tex[16 * 8] = {}, block[16];
        const int lo = int(rng() % 256), spread = int(rng() % 256);
        for (uint32_t k = 0; k < 16; ++k)
            tex[(k / 4 + 4) * 8 + 4 + k % 4] = uint8_t(std::min(255, lo + (spread ? int(rng() % uint32_t(spread + 1)) : 0)));
        uint8_t copy[16 * 8];
        memcpy(copy, tex, sizeof tex);
        TrnTexEncodeLightBlock(tex, 8, 1, 1, colourWord, block);
        uint8_t rgba[64];
        squish::Decompress(rgba, block, squish::kDxt5);
        int lo8 = 255, hi8 = 0;
        for (uint32_t k = 0; k < 16; ++k) {
            const int v = copy[(k / 4 + 4) * 8 + 4 + k % 4];
            lo8 = std::min(lo8, v), hi8 = std::max(hi8, v);
        }
        for (uint32_t k = 0; k < 16; ++k) {
            const int v = copy[(k / 4 + 4) * 8 + 4 + k % 4];
            // one step of the eight-value alpha ramp at most, half a step
            // off the nearest
            ASSERT_LE(std::abs(rgba[4 * k + 3] - (255 - v)), (hi8 - lo8) / 14 + 1) << "block " << n << " texel " << k;
        }
        EXPECT_EQ(block[8] | block[9] << 8, 0x1234);
        EXPECT_EQ(block[10] | block[11] << 8, 0x1234);
        EXPECT_EQ(block[12] | block[13] | block[14] | block[15], 0);
        // the 2 x 2 averages at column 2, rows 2 and 3
        for (uint32_t r = 0; r < 2; ++r)
            for (uint32_t c = 0; c < 2; ++c) {
                auto at = [&](uint32_t y, uint32_t x) { return copy[(4 + y) * 8 + 4 + x]; };
                const int avg = (at(2 * r, 2 * c) + at(2 * r, 2 * c + 1) + at(2 * r + 1, 2 * c) + at(2 * r + 1, 2 * c + 1)) >> 2;
                ASSERT_EQ(tex[(2 + r) * 8 + 2 + c], avg);
            }
    }
    // a uniform block: equal end points, every code 0
    uint8_t flat[16] = {}, block[16];
    memset(flat, 77, 16);
    TrnTexEncodeLightBlock(flat, 4, 0, 0, 0, block);
    EXPECT_EQ(block[0], 255 - 77);
    EXPECT_EQ(block[1], 255 - 77);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(block[i], 0);
}

TEST(TrnTexLight, StepCostsByLevel) {
    struct Case {
        uint32_t level, rowsCost, rowSteps, encodeCost;
    };
    const Case cases[] = {{0, 1000, 2, 1000}, {1, 1000, 1, 601}, {2, 210, 1, 151}, {3, 125, 1, 38}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        trnlive::Live live(2, 2);
        for (uint32_t j = 0; j <= live->height; ++j)
            for (uint32_t i = 0; i <= live->width; ++i) *SampleBlockGridAt(&live->map.intensities, i, j) = 251;
        TerrainChunk chunk{};
        chunk.column = 1, chunk.row = 0, chunk.textureLevel = int32_t(c.level);
        uint32_t progress = 7;
        live->update.budget = 299;
        EXPECT_FALSE(TrnTexShadowStep(live.t, &chunk, &progress));
        live->update.budget = 300;
        EXPECT_TRUE(TrnTexShadowStep(live.t, &chunk, &progress));
        EXPECT_EQ(live->update.budget, 0);
        EXPECT_EQ(progress, 0u);
        for (uint32_t s = 0; s < c.rowSteps; ++s) {
            live->update.budget = int32_t(c.rowsCost) - 1;
            EXPECT_EQ(TrnTexLightStep(live.t, &chunk, &progress), 0u);
            live->update.budget = int32_t(c.rowsCost);
            EXPECT_EQ(TrnTexLightStep(live.t, &chunk, &progress), 1u);
        }
        EXPECT_EQ(progress, kTrnLightRowsDone);
        live->update.budget = int32_t(c.encodeCost) - 1;
        EXPECT_EQ(TrnTexLightStep(live.t, &chunk, &progress), 0u);
        live->update.budget = int32_t(c.encodeCost);
        EXPECT_EQ(TrnTexLightStep(live.t, &chunk, &progress), 2u);
        EXPECT_EQ(progress, 0u);
        ASSERT_TRUE(live->tex.light.image);
        // every texel of every level 251: darkness 4 at both end points
        const uint32_t side = 256 >> c.level;
        for (uint32_t l = 0; l < GrImageCalcLevelCount(ImgSize{side, side}); ++l) {
            EXPECT_EQ(live->tex.light.image[l][0], 4) << "level " << l;
            EXPECT_EQ(live->tex.light.image[l][1], 4) << "level " << l;
        }
        TrnTexDropWork(&live->tex);
    }
}

TEST(TrnTexLight, AShadowThatDoesNotDecodeGivesNoShadow) {
    trnlive::Live live(2, 2);
    // a coded shadow that ends in the first row
    static const uint8_t kBroken[] = {5, 3};
    TrnShadowRecord* record = ArrayAt(&live->map.shadows.records, 0);
    record->coded = kBroken;
    record->length = sizeof kBroken;
    TerrainChunk chunk{};
    maptest::LogLines log;
    uint32_t progress = 0;
    live->update.budget = 300;
    ASSERT_TRUE(TrnTexShadowStep(live.t, &chunk, &progress));
    EXPECT_EQ(log.Count("Shadow decompression failure"), 1);
    for (uint32_t k = 0; k < kTrnShadowBytes; ++k) ASSERT_EQ(live->tex.light.shadow[k], 0) << k;
    record->coded = nullptr;
    record->length = 0;
}

TEST(TrnTexLight, TheUpdateLeavesLightMapsOnItsChunks) {
    trnlive::Live live(3, 3, trnlive::Hills);
    for (uint32_t j = 0; j <= live->height; ++j)
        for (uint32_t i = 0; i <= live->width; ++i) *SampleBlockGridAt(&live->map.intensities, i, j) = 200;
    EXPECT_FALSE(TrnTexLightGetMap(live.t, TrnSample{40, 40}, nullptr));
    float eye[3];
    live.At(1, 1, 16, 16, -3000, eye);
    live.Settle(eye);
    uint32_t mapped = 0;
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 3; ++c) {
            const TerrainChunk* chunk = live.Chunk(c, r);
            if (!chunk) continue;
            int32_t level = -1;
            Handle map = TrnTexLightGetMap(live.t, TrnSample{int32_t(32 * c + 5), int32_t(32 * r + 9)}, &level);
            ASSERT_TRUE(map) << c << "," << r;
            EXPECT_EQ(GrTextureFromHandle(map), GrTextureFromHandle(chunk->lightMap));
            EXPECT_EQ(level, chunk->textureLevel);
            HandleClose(map);
            ++mapped;
        }
    EXPECT_GT(mapped, 0u);
    EXPECT_FALSE(live->tex.light.image);  // handed over at the end of the task
}

// The expansion computes the intensities of the W x H stored samples, with a
// neighbour past the grid taking the sample's own height; a relight of a
// loaded terrain reads the edge strips, which repeat the last column and
// row. On steep ground at every edge the two give the same bytes, so
// relighting the edge chunks changes nothing.
TEST(TrnTexLight, TheExpansionsIntensitiesAreWhatARelightGives) {
    auto steep = [](uint32_t i, uint32_t j) {
        const float x = float(std::min(i, 63u)), y = float(std::min(j, 31u));  // the import's edge strips
        return -300.0f * std::sin(x * 0.4f) - 9.0f * x * y + 500.0f * std::cos(y * 0.3f);
    };
    trnlive::Live live(2, 1, steep);
    const uint32_t w = live->width, h = live->height;
    std::vector<float> blocks;
    for (uint32_t tr = 0; tr < h / 32; ++tr)
        for (uint32_t tc = 0; tc < w / 32; ++tc)
            for (uint32_t r = 0; r < 32; ++r)
                for (uint32_t k = 0; k < 32; ++k) blocks.push_back(steep(tc * 32 + k, tr * 32 + r));
    const TrnSunDirection sun{live->tex.sunCos, 0, live->tex.sunSin};
    Array<uint8_t> expanded(64);
    TrnTexIntensityAll(w, h, sun, blocks.data(), &expanded);
    ASSERT_EQ(expanded.count, w * h);
    TrnTexIntensityRect(live.t, 0, 0, w + 1, h + 1);
    uint32_t differ = 0, edgeSlopes = 0;
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) {
            const uint8_t relit = SampleBlockGridGet(&live->map.intensities, i, j);
            const uint8_t bloated = expanded.data[(j / 32 * (w / 32) + i / 32) * 1024 + j % 32 * 32 + i % 32];
            differ += relit != bloated;
            edgeSlopes += (i == 0 || j == 0 || i == w - 1 || j == h - 1) && bloated < 200;
        }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(edgeSlopes, 10u);  // the edges are not level
}

// Light texels and light images of a fixture chunk at every level for the
// numpy model (TrnLightModel.LightMapsAreTheModels): heights, intensities,
// cell mask, shadow bitmap, texels, then the DXT5 levels.
TEST(TrnTexLight, CTEST_DumpLightMaps) {
    const char* path = getenv("VY_TRN_LIGHT_DUMP");
    ASSERT_TRUE(path);
    trnlive::Live live(2, 2, trnlive::Hills);
    TrnTexIntensityRect(live.t, 0, 0, live->width + 1, live->height + 1);
    std::mt19937 rng(99);
    // chunk (1, 0): a shadow of blobs, and a few masked cells
    uint8_t bitmap[kTrnShadowBytes] = {};
    for (int blob = 0; blob < 12; ++blob) {
        const int cx = int(rng() % 272), cy = int(rng() % 272), r = 3 + int(rng() % 30);
        for (int y = std::max(0, cy - r); y < std::min(272, cy + r); ++y)
            for (int x = std::max(0, cx - r); x < std::min(272, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) SetBit(bitmap, uint32_t(x), uint32_t(y));
    }
    std::vector<uint8_t> coded(40000);
    uint32_t written = 0;
    TrnCodecShadowEncode(bitmap, kTrnShadowSize, kTrnShadowStride, kTrnShadowSize, coded.data(), uint32_t(coded.size()), &written);
    TrnShadowRecord* record = ArrayAt(&live->map.shadows.records, 1);
    record->coded = coded.data();
    record->length = written;
    for (int k = 0; k < 20; ++k) record->cellMask[rng() % 128] |= uint8_t(1u << (rng() % 8));

    std::ofstream out(path, std::ios::binary);
    auto put = [&](const void* p, size_t n) { out.write(static_cast<const char*>(p), std::streamsize(n)); };
    std::vector<float> heights;
    for (uint32_t j = 0; j <= 32; ++j)
        for (uint32_t i = 0; i <= 32; ++i) heights.push_back(SampleBlockGridGet(&live->map.heights, 32 + i, j));
    put(heights.data(), heights.size() * 4);
    std::vector<uint8_t> intensity;
    for (uint32_t j = 0; j <= 32; ++j)
        for (uint32_t i = 0; i <= 32; ++i) intensity.push_back(SampleBlockGridGet(&live->map.intensities, 32 + i, j));
    put(intensity.data(), intensity.size());
    put(record->cellMask, 128);
    put(bitmap, sizeof bitmap);
    live->tex.shadowColor = 0x18C318C3;
    for (uint32_t level = 0; level < 4; ++level) {
        TerrainChunk chunk{};
        chunk.column = 1, chunk.row = 0, chunk.textureLevel = int32_t(level);
        uint32_t progress = 0;
        live->update.budget = 1 << 20;
        ASSERT_TRUE(TrnTexShadowStep(live.t, &chunk, &progress));
        while (progress < kTrnLightRowsDone) ASSERT_EQ(TrnTexLightStep(live.t, &chunk, &progress), 1u);
        const uint32_t side = 256 >> level;
        put(live->tex.light.texels, size_t(side) * side);
        ASSERT_EQ(TrnTexLightStep(live.t, &chunk, &progress), 2u);
        for (uint32_t l = 0; l < GrImageCalcLevelCount(ImgSize{side, side}); ++l) {
            const uint32_t blocks = std::max(side >> l, 4u) / 4;
            put(live->tex.light.image[l], size_t(blocks) * blocks * 16);
        }
        TrnTexDropWork(&live->tex);
    }
    record->coded = nullptr;
    record->length = 0;
    ASSERT_TRUE(out);
}

}  // namespace
