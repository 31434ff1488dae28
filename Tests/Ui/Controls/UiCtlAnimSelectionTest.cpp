// The animated selection frame on a started frame system: how fast the
// band's texture runs around by style, that the offset stays a fraction of a
// turn whatever the elapsed times, that its own timer keeps it moving, and
// that the pointer goes through it to what lies under it.
#include "Ui/Controls/UiCtlAnimSelection.h"

#include <cmath>
#include <vector>

#include "Tests/Ui/Controls/SkinHarness.h"

using namespace skintest;

namespace {

class UiCtlAnimSelectionTest : public SkinTest {
protected:
    FrameId Make(uint32_t style) {
        const FrameId f = UiCtlAnimSelection(root, style, 1);
        EXPECT_NE(UiCtlAnimSelectionGet(f), nullptr);
        return f;
    }
    static float Timer(FrameId f, float seconds) {
        FrameTimerInfo t{0, seconds};
        FrameDispatch(f, FRAME_MSG_TIMER, reinterpret_cast<uintptr_t>(&t), 0);
        return UiCtlAnimSelectionGet(f)->offset;
    }
    // Distance on the circle of offsets.
    static float Turn(float a, float b) {
        float d = std::fabs(a - b);
        return std::fmin(d, 1.0f - d);
    }
};

TEST_F(UiCtlAnimSelectionTest, OneTurnTakesFiveSecondsNarrowAndTwoOtherwise) {
    struct Case {
        uint32_t style;
        float    period;
    };
    for (const Case& c : {Case{UI_ANIM_SELECTION_NARROW, 5.0f}, Case{0, 2.0f}, Case{0x20 | UI_ANIM_SELECTION_NARROW, 5.0f}}) {
        SCOPED_TRACE(c.style);
        const FrameId f = Make(c.style);
        EXPECT_EQ(UiCtlAnimSelectionGet(f)->offset, 0.0f);
        const int steps = int(std::lround(c.period / UI_ANIM_SELECTION_PERIOD));
        for (int i = 0; i < steps / 4; ++i) Timer(f, UI_ANIM_SELECTION_PERIOD);
        EXPECT_NEAR(UiCtlAnimSelectionGet(f)->offset, 0.25f, 1e-3f);
        for (int i = steps / 4; i < steps; ++i) Timer(f, UI_ANIM_SELECTION_PERIOD);
        EXPECT_LT(Turn(UiCtlAnimSelectionGet(f)->offset, 0.0f), 1e-3f);
        FrameDestroy(f);
        EXPECT_EQ(UiCtlAnimSelectionGet(f), nullptr);
    }
}

TEST_F(UiCtlAnimSelectionTest, TheOffsetStaysAFractionOfATurn) {
    const FrameId f = Make(0);
    // A long pause moves the texture by its fraction only: 1000000.5 s at
    // half a turn per second is a quarter turn.
    EXPECT_NEAR(Timer(f, 1000000.5f), 0.25f, 1e-6f);
    // Elapsed times that land just short of whole turns, many times over.
    uint32_t state = 5;
    for (int i = 0; i < 100000; ++i) {
        state         = state * 1664525u + 1013904223u;
        const float t = (state >> 8) % 7 == 0 ? 1.9999999f : float(state >> 8) / float(1u << 24) * 3.0f;
        const float o = Timer(f, t);
        ASSERT_GE(o, 0.0f);
        ASSERT_LT(o, 1.0f) << "after " << i << " updates";
    }
}

TEST_F(UiCtlAnimSelectionTest, ItsOwnTimerKeepsTheTextureRunning) {
    const FrameId f = Make(0);
    FrameSetRect(f, FramePoint{10, 10}, FrameSize{77, 77});
    // Timer 0 re-armed on every firing: a second of ticks is half a turn
    // (within one timer period).
    for (int i = 0; i < 60; ++i) Tick(16);
    EXPECT_NEAR(UiCtlAnimSelectionGet(f)->offset, 0.5f * 0.96f, 0.5f * 2 * UI_ANIM_SELECTION_PERIOD);
    EXPECT_GT(UiCtlAnimSelectionGet(f)->offset, 0.4f);
}

TEST_F(UiCtlAnimSelectionTest, ThePointerGoesThroughTheRingToTheItemsUnderIt) {
    // A ring on top around an item, its right side over a neighbour's edge.
    const FrameId item = Box("item", root, 100, 100, 68, 68), next = Box("next", root, 173, 100, 68, 68);
    const FrameId ring = Make(0);
    FrameSetLayer(ring, 4);
    FrameSetRect(ring, FramePoint{92, 93}, FrameSize{85, 85});
    std::vector<FrameId> pressed;
    for (FrameId f : {item, next, ring})
        frtest::On(f, FRAME_MSG_MOUSE_DOWN, [&pressed, f](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t {
            pressed.push_back(f);
            return 0;
        });
    Tick();
    struct Case {
        float   x;
        FrameId under;
    };
    for (const Case& c : {Case{134, item}, Case{175, next}}) {
        SCOPED_TRACE(c.x);
        pressed.clear();
        Move(c.x, 134);
        EXPECT_EQ(FrameGetMouseFrame(), c.under);
        Click(0, c.x, 134);
        EXPECT_EQ(pressed, std::vector<FrameId>{c.under});
    }
}

TEST(UiCtlAnimSelectionBand, RingsInsetByTheBandWithAQuarterOfTheTexturePerSide) {
    for (uint32_t style : {0u, UI_ANIM_SELECTION_NARROW}) {
        const float band = UiCtlAnimSelectionBandWidth(style);
        EXPECT_NEAR(band, style ? 0.051948f : 0.12987f, 1e-6f);
        for (uint32_t part = 0; part < 2; ++part) {
            float v[10][5];
            UiCtlAnimSelectionVertices(band, part, v);
            for (int i = 0; i < 5; ++i) {
                EXPECT_FLOAT_EQ(v[i][3], 0.25f * float(i));
                EXPECT_FLOAT_EQ(v[5 + i][3], 0.25f * float(i));
                // Each inner corner is its outer corner moved inwards by the band.
                EXPECT_NEAR(std::fabs(v[5 + i][0] - v[i][0]), band, 1e-6f);
                EXPECT_NEAR(std::fabs(v[5 + i][1] - v[i][1]), band, 1e-6f);
                EXPECT_FLOAT_EQ(v[i][4], part ? 0.0f : 0.5f);
                EXPECT_FLOAT_EQ(v[5 + i][4], part ? 0.5f : 1.0f);
            }
        }
    }
}

}  // namespace
