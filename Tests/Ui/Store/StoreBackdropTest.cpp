// The store's backdrop: the preset each state and selected item gives, the
// music only an item outside the start page starts, the fades' pace, and the
// backdrop quad of each state and its model.
#include <gtest/gtest.h>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Sound/Snd.h"
#include "Tests/Ui/Store/StoreFrameTest.h"
#include "Ui/Store/StoreBackdrop.h"
#include "Ui/Store/StoreMsg.h"

namespace {

constexpr uint32_t kNoMusic = 0x12345678;

struct Look {
    uint32_t model;
    float    r, g, b;
};
Look Target(const CStoreBackdrop& b) {
    Look l{99, b.Colour(0).target, b.Colour(1).target, b.Colour(2).target};
    for (uint32_t i = 0; i < STORE_BACKDROP_MODELS; ++i) {
        if (b.Opacity(i).target == 1.0f) {
            EXPECT_EQ(l.model, 99u) << "two models fade in";
            l.model = i;
        } else {
            EXPECT_EQ(b.Opacity(i).target, 0.0f);
        }
    }
    return l;
}

TEST(StoreBackdrop, EachStateAndSelectedItemGivesItsPresetAndMusic) {
    struct Case {
        uint32_t state, item;
        Look     look;
        uint32_t music;  // kNoMusic: left alone
    };
    const Case cases[] = {
        {0, STORE_ITEM_NONE, {0, 4, 16, 97}, kNoMusic},
        {1, STORE_ITEM_NONE, {4, 95, 66, 22}, kNoMusic},
        {2, STORE_ITEM_NONE, {0, 42, 41, 71}, kNoMusic},
        {4, STORE_ITEM_NONE, {0, 0, 51, 153}, kNoMusic},
        {5, STORE_ITEM_NONE, {0, 37, 75, 43}, kNoMusic},
        {7, STORE_ITEM_NONE, {2, 60, 25, 39}, kNoMusic},
        {8, STORE_ITEM_NONE, {0, 77, 37, 26}, kNoMusic},
        {9, STORE_ITEM_NONE, {1, 95, 66, 22}, kNoMusic},
        {10, STORE_ITEM_NONE, {4, 37, 75, 43}, kNoMusic},
        {10, 19, {4, 37, 75, 43}, kNoMusic},  // not an item preset
        {9, 3, {0, 4, 16, 97}, 0xA916DEDA},
        {9, 48, {0, 4, 16, 97}, 0xA916DEDA},
        {10, 28, {1, 95, 66, 22}, 0x41BDBC26},
        {0, 29, {3, 113, 63, 106}, 0x6838B489},
        {3, 17, {2, 60, 25, 39}, 0xF1145736},
        {8, 7, {0, 77, 37, 26}, kNoMusic},  // the start page keeps its own look and the music
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << " item " << c.item);
        CStoreBackdrop b;
        SndSetMusic(0, kNoMusic);
        b.ApplyPreset(c.state, c.item);
        const Look l = Target(b);
        EXPECT_EQ(l.model, c.look.model);
        EXPECT_EQ(l.r, c.look.r);
        EXPECT_EQ(l.g, c.look.g);
        EXPECT_EQ(l.b, c.look.b);
        EXPECT_EQ(SndGetMusicTrack(), c.music);
    }
    SndSetMusic(0, 0);
}

TEST(StoreBackdrop, ModelsFadeInAQuarterSecondAndTheColourInASecond) {
    CStoreBackdrop b;
    b.ApplyPreset(0, STORE_ITEM_NONE);
    for (int i = 0; i < 300; ++i) b.UpdateAnimation(0.016f);
    b.ApplyPreset(1, STORE_ITEM_NONE);  // Confirm: model 4, colour 95, 66, 22
    auto run = [&](float seconds) {
        for (float t = 0; t < seconds; t += 0.016f) b.UpdateAnimation(0.016f);
    };
    run(0.25f);
    EXPECT_GT(b.Opacity(4).current, 0.5f);
    EXPECT_LT(b.Opacity(0).current, 0.5f);
    const float red = b.Colour(0).current;  // from 4 to 95
    EXPECT_LT(red, 4 + 0.5f * 91);
    run(0.35f);
    EXPECT_GT(b.Opacity(4).current, 0.95f);
    EXPECT_LT(b.Opacity(0).current, 0.05f);
    EXPECT_EQ(b.ModelAlpha(1), 0u);
    EXPECT_GE(b.ModelAlpha(4), 97u);
    EXPECT_LT(b.Colour(0).current, 95 - 0.1f * 91);
    run(1.5f);
    EXPECT_GT(b.Colour(0).current, 95 - 0.1f * 91);
    EXPECT_LE(b.Colour(0).current, 95.0f);
    EXPECT_LE(b.ModelAlpha(4), 102u);
}

TEST(StoreBackdrop, TheQuadCoversTheFrameBelowTheCatalogueBand) {
    struct Case {
        uint32_t state;
        float    height;
        bool     quad;
        float    top;
    };
    const Case cases[] = {{0, 420, true, 1.0f},   {1, 600, true, 1.0f},   {6, 420, true, 1.0f},
                          {7, 420, false, 0},     {8, 420, false, 0},     {9, 420, true, 0.75f},
                          {10, 700, true, 0.85f}, {9, 0, true, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        StoreBackdropVertex v[4];
        ASSERT_EQ(StoreBackdropQuad(c.state, c.height, v), c.quad);
        if (!c.quad) continue;
        const StoreBackdropVertex want[4] = {{0, 0, 0, 1}, {0, c.top, 0, 0}, {1, 0, 1, 1}, {1, c.top, 1, 0}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].x, want[i].x);
            EXPECT_FLOAT_EQ(v[i].y, want[i].y);
            EXPECT_EQ(v[i].u, want[i].u);
            EXPECT_EQ(v[i].v, want[i].v);
        }
    }
    const uint16_t tri[6] = {0, 3, 1, 0, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(StoreBackdropQuadIndices[i], tri[i]);
}

}  // namespace

namespace {

// The scene is cleared with the gliding colour, truncated to whole numbers:
// at the start black, on Confirm after the colour has settled (95, 66, 22).
TEST(StoreBackdropScene, TheClearColourFollowsTheColourSpring) {
    CStoreBackdrop b;
    EXPECT_EQ(b.ClearColour(), 0xFF000000u);
    b.ApplyPreset(1, STORE_ITEM_NONE);
    b.UpdateAnimation(0.1f);
    const uint32_t early = b.ClearColour();
    EXPECT_LT((early >> 16) & 0xFF, 95u);
    EXPECT_GT((early >> 16) & 0xFF, 0u);
    for (int i = 0; i < 600; ++i) b.UpdateAnimation(0.016f);
    // Within a hair of the target the truncation may leave one step short.
    const uint32_t c = b.ClearColour();
    EXPECT_GE((c >> 16) & 0xFF, 94u);
    EXPECT_GE((c >> 8) & 0xFF, 65u);
    EXPECT_GE(c & 0xFF, 21u);
    EXPECT_EQ(c >> 24, 0xFFu);
}

}  // namespace

namespace {

// The backdrop quad as a model: built with the backdrop picture for every
// state that has a quad, none in the promotion and start states, the old
// one closed on each rebuild.
using StoreBackdropQuadModel = storetest::StoreFrameTest;

TEST_F(StoreBackdropQuadModel, EachStateWithAQuadGetsAModelOfTheBackdropPicture) {
    PutPicture(200556, 64, 0x405060);
    CStoreBackdrop b;
    b.BuildQuad(0, 420);
    ASSERT_NE(b.QuadModel(), nullptr);
    const uint32_t live = HandleLiveCount();
    for (uint32_t round = 0; round < 20; ++round)
        for (uint32_t state = 0; state < STORE_STATE_COUNT; ++state) {
            b.BuildQuad(state, 420);
            const bool quad = state != 7 && state != 8;
            EXPECT_EQ(b.HasQuad(), quad) << state;
            EXPECT_EQ(b.QuadModel() != nullptr, quad) << state;
        }
    b.BuildQuad(0, 420);
    EXPECT_EQ(HandleLiveCount(), live);
    b.Render(640, 420);
}

}  // namespace
