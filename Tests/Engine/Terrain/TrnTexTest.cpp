// The texturing state: the shadow colour from colour bytes, the stage
// sampling word by texture quality, the costs of the last Texture stage,
// the display mode's rebuild, and both texture paths over a live terrain as
// the texture quality changes.
#include <gtest/gtest.h>

#include "Engine/Gr/GrDeviceInternal.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnPrefs.h"
#include "TrnLiveHarness.h"

namespace {

// Calls the texturing functions on small live terrains and checks what they leave behind in the
// terrain's texturing state, the update budget and the default device's constants. Most tests run
// a table of inputs against values worked out by hand. The last one goes through the preferences
// instead, settles the whole update around a camera, and counts chunks on each texture path.
// Quality and preferences are set outside any one terrain, so the tests that change them set them
// again at the end.
TEST(TrnTex, ShadowColourFromColourBytes) {
    struct Case {
        const char* name;
        uint8_t     bgr[3];
        uint16_t    expect;
    };
    // The limit is 0.15 of 255, about 38: with a largest byte of 200, the byte 50 becomes 50 * 38
    // / 200 = 9.5, so 10. Packing rounds to the nearest step: red 30 gives 30 * 31 / 255 = 3.6,
    // stored as 4, where a plain shift would give 3.
    const Case cases[] = {
        {"black", {0, 0, 0}, 0x0000},
        {"dim colours are kept", {10, 20, 30}, 0x20A1},            // r 4, g 5, b 1
        {"bright red is held to 0.15", {0, 0, 255}, 0x2800},       // 38: r 5
        {"scaled by the largest", {200, 50, 100}, 0x1045},         // b 38, g 10, r 19 (rounded): b 5, g 2, r 2
    };
    trnlive::Live live(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrnTexSetShadowRgb(live.t, c.bgr);
        // The state holds the 16-bit colour in both halves of a word, so 0x2800 is kept as
        // 0x28002800.
        EXPECT_EQ(live->tex.shadowColor, uint32_t(c.expect) * 0x10001u);
    }
}

TEST(TrnTex, StageSamplingFollowsQuality) {
    trnlive::Live live(2, 2);
    const uint32_t want[5] = {0x180, 0x180, 0x180, 0x2180, 0x2180};
    for (uint32_t q = 0; q < 5; ++q) {
        TrnTexSetQuality(&live->tex, q);
        EXPECT_EQ(TrnTexStageSampling(), want[q]) << q;
    }
    // TrnTexStageSampling takes no terrain, so its word outlives this one; quality 2 leaves it at
    // 0x180 for later tests.
    TrnTexSetQuality(&live->tex, 2);
}

TEST(TrnTex, LastStageCosts) {
    struct Case {
        int32_t level, cost, refusedBelow;
    };
    // Level 0 may start with less than it costs: a budget of 1000 is accepted and ends at -300. At
    // the other levels the threshold equals the cost, so the budget ends at 0.
    const Case cases[] = {{0, 1300, 1000}, {1, 900, 900}, {2, 90, 90}, {3, 50, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        trnlive::Live live(2, 2);
        TerrainChunk chunk{};
        chunk.textureLevel = c.level;
        const ImgSize side{1024u >> c.level, 1024u >> c.level};
        live->tex.bakeImage = GrImageAllocBits(IMG_FMT_DXT1, side, GrImageCalcLevelCount(side), nullptr);
        live->tex.bakeLevel = uint32_t(c.level);
        // One unit short is refused, and the refusal must leave bakeImage in place, because the
        // next call finishes with the same image.
        live->update.budget = c.refusedBelow - 1;
        EXPECT_FALSE(TrnTexEndBaked(live.t, &chunk));
        live->update.budget = c.refusedBelow;
        Handle material = TrnTexEndBaked(live.t, &chunk);
        ASSERT_TRUE(material);
        EXPECT_EQ(live->update.budget, c.refusedBelow - c.cost);  // may end below zero
        EXPECT_FALSE(live->tex.bakeImage);
        HandleClose(material);
    }
    trnlive::Live live(2, 2);
    TerrainChunk chunk{};
    live->update.budget = 499;
    EXPECT_FALSE(TrnTexEndDetail(live.t, &chunk));
    live->update.budget = 500;
    Handle material = TrnTexEndDetail(live.t, &chunk);
    ASSERT_TRUE(material);
    EXPECT_EQ(live->update.budget, 0);
    HandleClose(material);
}

TEST(TrnTex, LightConstants) {
    trnlive::Live live(2, 2);  // with the default device
    struct Case {
        uint8_t diffuse[3];
        float   di;
        uint8_t ambient[3];
        float   ai;
        float   sunZ;
        float   ambientRgb[3], sumRgb[3];
    };
    // The sum is ambient times its intensity plus diffuse times its intensity and the sun's z. In
    // the first row blue is 1 * 1 * 0.5 = 0.5 and red is the ambient 0.5; in the second, 0.6 + 2 *
    // 0.8 = 2.2 is cut to 1.
    const Case cases[] = {
        // blue, green, red bytes; constants red, green, blue
        {{255, 0, 0}, 1.0f, {0, 0, 255}, 0.5f, 0.5f, {0.5f, 0, 0}, {0.5f, 0, 0.5f}},
        {{255, 255, 255}, 2.0f, {255, 255, 255}, 0.6f, 0.8f, {0.6f, 0.6f, 0.6f}, {1, 1, 1}},  // held at 1
        {{0, 51, 0}, 1.0f, {0, 0, 0}, 1.0f, 1.0f, {0, 0, 0}, {0, 0.2f, 0}},
    };
    const uint32_t ambientIndex = GrMatConstLookup("lightAmbient"), sumIndex = GrMatConstLookup("lightDiffusePlusAmbient");
    for (const Case& c : cases) {
        const float sun[3] = {0, 0, c.sunZ};
        float a[4], s[4];
        TrnTexSetLightConstants(c.diffuse, c.di, c.ambient, c.ai, sun, a, s);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_NEAR(a[ch], c.ambientRgb[ch], 1e-6f) << ch;
            EXPECT_NEAR(s[ch], c.sumRgb[ch], 1e-6f) << ch;
        }
        EXPECT_EQ(a[3], 1.0f);
        EXPECT_EQ(s[3], 1.0f);
        const GrDevice* d = GrDeviceGet(nullptr);
        // Checked before the constants are indexed, so a missing one stops the test instead of
        // reading past the array.
        ASSERT_GT(d->constants.count, std::max(ambientIndex, sumIndex));
        EXPECT_EQ(0, memcmp(d->constants.data[ambientIndex].v, a, 16));
        EXPECT_EQ(0, memcmp(d->constants.data[sumIndex].v, s, 16));
    }
}

TEST(TrnTex, ShinyConstants) {
    trnlive::Live live(2, 2);
    struct Case {
        float strength, scale, normalScale, height;
        float expect[6][4];
    };
    // The last row holds a smooth step: x = (h - 0.472) * 17.857, then x * x * (3 - 2 * x), so it
    // rises between h = 0.472 and 0.528. A scale or height of 0 must give 0, not a division by
    // zero.
    const Case cases[] = {
        {0.5f, 4, 1.5f, 100, {{0.25f, 0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f, 0.5f}, {-0.005f, 0, 0, 0}, {1.5f, 0, 0, 0}, {1, 0, 0, 0}, {-0.472f, 17.857141f, -2, 3}}},
        {0, 0, 1, 0, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {-0.472f, 17.857141f, -2, 3}}},
    };
    // The order must match the rows of expect.
    const char* const names[6] = {"trnShinyScale", "trnShinyStrength", "trnShinyHeight", "trnNScale", "trnConst0", "trnShinyStep"};
    for (const Case& c : cases) {
        TrnTexSetShiny(&live->tex, nullptr, c.strength, c.scale, c.normalScale, c.height);
        const GrDevice* d = GrDeviceGet(nullptr);
        for (uint32_t k = 0; k < 6; ++k) {
            const uint32_t index = GrMatConstLookup(names[k]);
            ASSERT_LT(index, d->constants.count) << names[k];
            for (uint32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(d->constants.data[index].v[i], c.expect[k][i]) << names[k] << " " << i;
        }
    }
}

TEST(TrnTex, DisplayModeRebuildsOnlyOnAChange) {
    trnlive::Live live(2, 2);
    const uint32_t generation = live->update.generation;
    TrnTexSetMode(live.t, 0);
    EXPECT_EQ(live->update.generation, generation);
    TrnTexSetMode(live.t, 3);
    EXPECT_EQ(live->tex.mode, 3u);
    EXPECT_NE(live->update.generation, generation);
}

TEST(TrnTex, QualityMovesChunksBetweenTheShaderPathAndTheBake) {
    trnlive::Live live(4, 4, trnlive::Hills);
    float eye[3];
    live.At(1, 1, 16, 16, -2000, eye);
    // Clears both counts first, so it can be called again. A chunk counts as textured only with
    // both a material and a light map.
    auto count = [&](uint32_t* high, uint32_t* textured) {
        *high = *textured = 0;
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t c = 0; c < 4; ++c)
                if (const TerrainChunk* ch = live.Chunk(c, r)) {
                    *high += (ch->flags & kTrnChunkHighDetail) != 0;
                    *textured += ch->material && ch->lightMap;
                }
    };
    TrnPrefsSet(2, 2);
    TrnPrefsApply(live.t);
    live.Settle(eye);
    uint32_t high = 0, textured = 0;
    count(&high, &textured);
    EXPECT_GT(high, 0u);
    // Strictly more than the high-detail chunks: at quality 2 some chunks are textured through the
    // bake as well.
    EXPECT_GT(textured, high);
    EXPECT_TRUE(live->tex.atlas.texture);
    const uint32_t built = live->tex.materialsBuilt;
    // quality 0: every chunk is baked, and the window is textured again
    TrnPrefsSet(2, 0);
    TrnPrefsApply(live.t);
    live.Settle(eye);
    count(&high, &textured);
    EXPECT_EQ(high, 0u);
    EXPECT_GT(textured, 0u);
    // materialsBuilt only has to grow by at least one per textured chunk, which shows that the old
    // materials were not kept.
    EXPECT_GE(live->tex.materialsBuilt, built + textured);
    TrnPrefsReset();
}

}  // namespace
