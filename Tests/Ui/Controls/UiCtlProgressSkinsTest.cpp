// The progress bar, mission progress and recharge bar skins: the colour
// flash, the pulse, the colour glides and the recharge flash's spring.
#include <gtest/gtest.h>

#include "Engine/Controls/CtlProgress.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlProgress.h"

namespace {

using namespace skintest;

// The fixture stands in for the game's art with flat images, so a skin can build its textured
// models without real files. Each test makes one skin with Make, drives it by messages and ticks,
// then checks the skin's own state record against the models found on its layers.
class UiCtlProgressSkinsTest : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        // Each of the four ids adds itself to the base colour, so no two of these images share a
        // colour.
        for (uint32_t id = 205419; id <= 205422; ++id) art->Put(id, SolidTga(256, 16, 0x500000u + id));
        for (uint32_t id : {UI_PROGRESS_BAR_BORDER_FILE, UI_PROGRESS_BAR_PULSE0_FILE, UI_PROGRESS_BAR_PULSE1_FILE})
            art->Put(id, SolidTga(32, 32, 0x303030));
        for (uint32_t id : {UI_MISSION_FILL_FILE, UI_MISSION_FLASH_FILE, UI_MISSION_BORDER_FILE})
            art->Put(id, SolidTga(16, 16, 0x606060));
        art->Put(UI_PROGRESS_ARROWS_FILE, SolidTga(32, 16, 0x00FF00));
    }
    // The bar stands at 50 of 100, neither empty nor full, and the closing tick lets the first
    // paint happen, so callers can look at models straight away.
    FrameId Make(FrameProc proc, float w, float h) {
        const FrameId f = FrameCreate(root, 0, 1, proc, 0, nullptr);
        FrameSetRect(f, {10, 10}, {w, h});
        FrameSendMessage(f, CTL_PROGRESS_MSG_SET_MAXIMUM, 100, 0);
        FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, 50, 0);
        Tick();
        return f;
    }
    // This is a snapshot: ask again after a tick or message. A failed getter marks the test as
    // failed but does not stop it.
    static UiProgressBarState Bar(FrameId f) {
        UiProgressBarState s{};
        EXPECT_TRUE(UiProgressBarGetState(f, &s));
        return s;
    }
    // The colour word has its alpha in the top byte: 0xFF0000FF gives 255.
    static uint32_t Alpha(HandleRecord* m) { return ColourOf(m) >> 24; }
};

TEST_F(UiCtlProgressSkinsTest, ABarColourChangeFlashesTheOldColourOutUnlessEitherIsNone) {
    const FrameId f = Make(UiCtlProgressBarProc, 200, 16);
    const FrameRect in = Insets(f);
    EXPECT_EQ(in.left, 4);
    EXPECT_EQ(in.bottom, 2);
    FrameSendMessage(f, UI_PROGRESS_BAR_MSG_COLOR, 1, 0);
    EXPECT_EQ(Bar(f).flashLeft, 0) << "from none there is no flash";
    Tick();
    // Both the old and the new colour are real ones here, so the old one gets 0.3 s to fade out.
    FrameSendMessage(f, UI_PROGRESS_BAR_MSG_COLOR, 2, 0);
    EXPECT_FLOAT_EQ(Bar(f).flashLeft, 0.3f);
    Tick();
    ASSERT_NE(Bar(f).flashModel, nullptr);
    ASSERT_EQ(Models(f, 4).size(), 1u) << "colour 2, textured";
    ASSERT_EQ(Models(f, 5).size(), 1u) << "colour 1 fading on top";
    uint32_t last = Alpha(Bar(f).flashModel);
    EXPECT_GT(last, 240u);
    int ticks = 0;
    // The cap of 100 ticks ends the loop even if the flash never runs out. The model is checked
    // for null inside because it may go in the same tick that ends the flash.
    while (Bar(f).flashLeft > 0 && ticks < 100) {
        Tick(20);
        ++ticks;
        if (Bar(f).flashModel) {
            EXPECT_LE(Alpha(Bar(f).flashModel), last);
            last = Alpha(Bar(f).flashModel);
        }
    }
    // 0.3 s in ticks of 20 ms makes 15; one tick either way allows for the time already spent and
    // for float rounding.
    EXPECT_GE(ticks, 14);
    EXPECT_LE(ticks, 16);
    // The time left is now 0, and one more tick gives the skin a pass in which to drop the faded
    // model.
    Tick();
    EXPECT_TRUE(Models(f, 5).empty());
    FrameSendMessage(f, UI_PROGRESS_BAR_MSG_COLOR, 4, 0);
    EXPECT_EQ(Bar(f).flashLeft, 0) << "to none there is no flash";
    Tick();
    EXPECT_EQ(Models(f, 4).size(), 2u) << "the plain fill";
    // Colour 4 is the last one accepted. The death check runs in a child process, so the frame
    // here is unharmed.
    EXPECT_DEATH(FrameSendMessage(f, UI_PROGRESS_BAR_MSG_COLOR, 5, 0), "");
}

TEST_F(UiCtlProgressSkinsTest, APulseRisesFallsAndDisappearsAndANewOneRestarts) {
    const FrameId f = Make(UiCtlProgressBarProc, 200, 16);
    EXPECT_TRUE(Models(f, 9).empty());
    FrameSendMessage(f, UI_PROGRESS_BAR_MSG_PULSE, 0, 0);
    Tick(100);
    EXPECT_NEAR(Bar(f).pulseFactor, 0.5f, 0.05f) << "halfway up at 0.1 s";
    ASSERT_EQ(Models(f, 9).size(), 1u);
    // Alpha is a whole byte, so it can differ from 255 times the factor by the rounding; 1.5
    // leaves room for that.
    EXPECT_NEAR(Alpha(Bar(f).pulseModel), 255 * Bar(f).pulseFactor, 1.5);
    Tick(100);
    Tick(100);
    const float top = Bar(f).pulseFactor;
    EXPECT_GT(top, 0.9f);
    FrameSendMessage(f, UI_PROGRESS_BAR_MSG_PULSE2, 0, 0);  // restarts, with the other image
    EXPECT_EQ(Bar(f).pulseFactor, 0);
    // Mode 1 is the second pulse; mode 2, seen at the end, means that no pulse is running.
    EXPECT_EQ(Bar(f).pulseMode, 1u);
    float prev = 0;
    // Two ticks cover the 0.2 s rise. The nine after them stay within the fall, up to 1.1 s, and
    // the next one reaches 1.2 s.
    for (int i = 0; i < 2; ++i) {
        Tick(100);
        EXPECT_GE(Bar(f).pulseFactor, prev);
        prev = Bar(f).pulseFactor;
    }
    for (int i = 0; i < 9; ++i) {
        Tick(100);
        EXPECT_LE(Bar(f).pulseFactor, prev);
        prev = Bar(f).pulseFactor;
    }
    Tick(100);
    EXPECT_EQ(Bar(f).pulseMode, 2u);
    Tick();
    EXPECT_TRUE(Models(f, 9).empty()) << "gone after 1.2 s";

    FrameOpacityRecord half{0.5f};
    // No tick follows, so the models already shown must take the new opacity at once: 255 x 0.5 =
    // 127.5, rounded up to 128.
    FrameDispatch(f, FRAME_MSG_OPACITY, reinterpret_cast<uintptr_t>(&half), 0);
    for (uint32_t layer : {4u, 8u})
        for (HandleRecord* m : Models(f, layer)) EXPECT_EQ(Alpha(m), 128u) << layer;
}

TEST_F(UiCtlProgressSkinsTest, AMissionColourChangedTwiceGlidesOnFromTheColourShown) {
    const FrameId f = Make(UiCtlMissionProgressProc, 200, 16);
    ASSERT_EQ(Models(f, 4).size(), 1u);
    ASSERT_EQ(Models(f, 5).size(), 1u);
    ASSERT_EQ(Models(f, 8).size(), 1u);
    const uint32_t black = 0xFF000000u, red = 0xFFFF0000u;
    FrameSendMessage(f, UI_MISSION_MSG_FILL_COLOR, reinterpret_cast<uintptr_t>(&black), 0);
    Tick(250);  // halfway (the first tick of the glide)
    UiMissionState s{};
    ASSERT_TRUE(UiMissionGetState(f, &s));
    const uint32_t shown = ColourOf(s.fillModel);
    // The model's colour must equal what the glide formula gives for the same state, so the
    // picture and the record cannot drift apart.
    EXPECT_EQ(shown, UiProgressGlideColor(s.fill));
    EXPECT_NE(shown, 0xFFFFFFFFu);
    EXPECT_NE(shown, black);
    FrameSendMessage(f, UI_MISSION_MSG_FILL_COLOR, reinterpret_cast<uintptr_t>(&red), 0);
    ASSERT_TRUE(UiMissionGetState(f, &s));
    // Starting from the colour shown, not from white or black, is what keeps a second change from
    // making the fill jump.
    EXPECT_EQ(s.fill.from, shown);
    EXPECT_EQ(s.fill.to, red);
    // 40 ticks of 20 ms are 0.8 s, longer than the 0.5 s glide, so the end colour must be exact.
    for (int i = 0; i < 40; ++i) Tick(20);
    ASSERT_TRUE(UiMissionGetState(f, &s));
    EXPECT_EQ(ColourOf(s.fillModel), red);
    EXPECT_EQ(ColourOf(s.borderModel), 0xFFFFFFFFu) << "the border keeps its colour";
    FrameSendMessage(f, UI_MISSION_MSG_ARROWS, 2, 0);
    Tick();
    EXPECT_EQ(Models(f, 6).size(), 2u);
    // The colour is passed by pointer, and a null one is refused.
    EXPECT_DEATH(FrameSendMessage(f, UI_MISSION_MSG_BORDER_COLOR, 0, 0), "");
}

TEST_F(UiCtlProgressSkinsTest, ARechargeFlashStartsWhiteAndDecaysSmoothlyToItsColour) {
    const FrameId f = Make(UiCtlRechargeBarProc, 100, 3);
    const uint8_t blue[4] = {0xFF, 0, 0, 0xFF};  // the colour word 0xFF0000FF
    FrameSendMessage(f, UI_RECHARGE_MSG_COLOR, reinterpret_cast<uintptr_t>(blue), 0);
    UiRechargeState s{};
    ASSERT_TRUE(UiRechargeGetState(f, &s));
    EXPECT_EQ(ColourOf(s.fill), 0xFF0000FFu);
    EXPECT_EQ(ColourOf(s.background), 0xFF000000u);
    EXPECT_EQ(Models(f, 0).size(), 1u);
    EXPECT_EQ(Models(f, 1).size(), 1u);
    FrameSendMessage(f, UI_RECHARGE_MSG_FLASH, 0, 0);
    // The handle was read before the flash, so this also needs the skin to recolour the same model
    // in place.
    EXPECT_EQ(ColourOf(s.fill), 0xFFFFFFFFu);
    float prev = 1;
    for (int i = 0; i < 150; ++i) {  // 3 s: (1 + 4t) e^(-4t) is then below 1e-4
        Tick(20);
        ASSERT_TRUE(UiRechargeGetState(f, &s));
        // Position 1 is full white and 0 the bar's own colour, so it may only fall.
        EXPECT_LE(s.position, prev) << i;
        EXPECT_GE(s.position, 0) << "a critically damped spring never overshoots";
        prev = s.position;
    }
    EXPECT_LT(prev, 1e-3f);
    EXPECT_EQ(ColourOf(s.fill), 0xFF0000FFu);
    FrameOpacityRecord half{0.5f};
    FrameDispatch(f, FRAME_MSG_OPACITY, reinterpret_cast<uintptr_t>(&half), 0);
    // Half opacity leaves a quarter of the alpha here, 63.75 rounded to 64, where the progress bar
    // gives 128.
    EXPECT_EQ(Alpha(s.fill), 64u);
    EXPECT_EQ(Alpha(s.background), 64u);
}

TEST(UiRechargeSpring, MatchesTheClosedFormOfACriticallyDampedSpring) {
    // From rest at 1 with w = 4: x(t) = (1 + w t) e^(-w t); the step's series
    // stands in for the exponential, so small steps agree closely.
    float x = 1, v = 0;
    // 100 steps of 0.005 s make 0.5 s, so w t = 2 and x should be 3 e^-2, about 0.406.
    for (int i = 0; i < 100; ++i) UiRechargeSpring(&x, &v, 0.005f);
    EXPECT_NEAR(x, (1 + 2.0) * std::exp(-2.0), 2e-3);
    float big = 1, bv = 0;
    UiRechargeSpring(&big, &bv, 1000);  // a long stall lands at rest
    EXPECT_NEAR(big, 0, 1e-3);
    EXPECT_TRUE(std::isfinite(bv));
}

}  // namespace

namespace {

using namespace skintest;

// The x values keep their vertex order, so two equal lists mean the same pieces with the same
// edges across the bar.
std::vector<float> Xs(HandleRecord* m) {
    std::vector<float> out;
    for (const Vertex& v : VerticesOf(m)) out.push_back(v.x);
    return out;
}

// A bar whose value changes every frame keeps its textured fill on the
// content layer and rewrites it in place as a fresh paint would draw it; a
// colour flash fading out follows the value, and the plain fill (no colour)
// is painted afresh.
TEST_F(UiCtlProgressSkinsTest, ABarValueChangeRewritesTheShownFillAsAFreshPaintWould) {
    const FrameId f = Make(UiCtlProgressBarProc, 200, 16);
    FrameSendMessage(f, UI_PROGRESS_BAR_MSG_COLOR, 1, 0);
    Tick();
    ASSERT_EQ(Models(f, 4).size(), 1u);
    FrameSendMessage(f, UI_PROGRESS_BAR_MSG_COLOR, 2, 0);  // 1 flashes out over 2
    Tick(20);
    ASSERT_EQ(Models(f, 4).size(), 1u);
    // Kept to tell a rewrite from a replacement: the same model must still be on the layer after
    // each new value.
    GrModel* const second = GrModelFromHandle(Models(f, 4)[0]);
    // Empty, full and a value between them, since the fill's edge pieces are clipped differently
    // at each end.
    for (uint32_t value : {0u, 100u, 35u}) {
        SCOPED_TRACE(value);
        FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, value, 0);
        Tick(20);
        ASSERT_EQ(Models(f, 4).size(), 1u);
        EXPECT_EQ(GrModelFromHandle(Models(f, 4)[0]), second) << "no new model for a new value";
        // Taken before the repaint below; read after it, the comparison would only set the fresh
        // paint against itself.
        const std::vector<float> xs = Xs(Models(f, 4)[0]);
        if (Bar(f).flashLeft > 0) {
            ASSERT_EQ(Models(f, 5).size(), 1u);
            EXPECT_EQ(Xs(Models(f, 5)[0]), xs) << "the flash shows the new value";
        }
        Repaint(f);
        ASSERT_EQ(Models(f, 4).size(), 1u);
        EXPECT_EQ(Xs(Models(f, 4)[0]), xs);
    }
    FrameSendMessage(f, UI_PROGRESS_BAR_MSG_COLOR, 4, 0);  // none
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, 25, 0);
    Tick();
    const auto plain = Models(f, 4);
    ASSERT_EQ(plain.size(), 2u);
    // The insets leave 200 - 4 - 4 = 192 units, and 25 of 100 fills 48 of them.
    EXPECT_NEAR(BoundsOf(plain[0]).right - BoundsOf(plain[0]).left, 48, 0.01) << "a quarter of 200 - 4 - 4";
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, 75, 0);
    Tick();
    ASSERT_EQ(Models(f, 4).size(), 2u);
    // The models are fetched again because the plain fill is painted afresh; 192 x 0.75 = 144.
    EXPECT_NEAR(BoundsOf(Models(f, 4)[0]).right - BoundsOf(Models(f, 4)[0]).left, 144, 0.01);
}

}  // namespace
