// The body height slider: the range and value it shows are the appearance
// word's signed height field and moving it sets that field; it stands
// beside the figure from the scene's answer, keeps still for small changes
// of the figure's top, fades out while the scene cannot tell and comes
// back; its track is its own swaying image and its thumb is left to the
// marker.
#include "Ui/Pregame/CrBodyScale.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Controls/CtlSlider.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Ui/Pregame/CrFlowHarness.h"
#include "Ui/Pregame/CrAppearance.h"

namespace {

class CrBodyScaleTest : public crflow::StepTest {
protected:
    CrBodyScaleTest() : StepTest("crbodyscale") {}
    void SetUp() override {
        StepTest::SetUp();
        context->SetPve();
        ASSERT_TRUE(context->SetChapter(1));
        context->OnProfessionSet(1);
        context->SetState(4);
        host = Box("host", root, 0, 0, 1024, 768);
        body = FrameCreate(host, 0, 1, CrBodyScaleProc, reinterpret_cast<uintptr_t>(context.get()), u"BodyScale");
        ASSERT_NE(body, 0u);
        FrameSetRect(body, {0, 0}, {100, 100});  // any place: the frame takes the right half itself
        frtest::TextStub::CompleteAll();
        frtest::Tick();
    }
    void TearDown() override {
        if (body) FrameDestroy(body);
        StepTest::TearDown();
    }
    FrameId Slider() const { return FrameGetChild(body, CR_BODY_CHILD_SLIDER); }
    int32_t Value() const {
        uintptr_t v = 99;
        FrameSendMessage(Slider(), CTL_SLIDER_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&v));
        return int32_t(v);
    }
    int32_t Height() const { return CrBodyHeightOf(context->GetAppearanceField(CR_FIELD_HEIGHT)); }
    void    Key(uint32_t code) {
        const FrameKeyRecord k{code, 0, 0};
        FrameDispatch(Slider(), FRAME_MSG_KEY_DOWN, reinterpret_cast<uintptr_t>(&k), 0);
    }
    // Frames until the slider's opacity reaches `alpha` (false when it does
    // not within five seconds of frames).
    bool SliderReaches(float alpha) {
        for (int i = 0; i < 320; ++i) {
            if (FrameGetAlpha(Slider()) == alpha) return true;
            frtest::Tick();
        }
        return FrameGetAlpha(Slider()) == alpha;
    }
    // One frame asks the scene and places the slider; the frame system lays
    // the new place out in the next one.
    static void TwoFrames() {
        frtest::Tick();
        frtest::Tick();
    }
    FramePoint SliderPos() const {
        FramePoint pos{};
        FrameSize  size{}, parent{};
        uint32_t   anchors = 0;
        FrameGetGeometry(Slider(), &pos, &size, &parent, &anchors);
        return pos;
    }
    // Where the slider stands for the figure's top at `low`.
    float StandFor(float low) const { return FrameNormalizedToLocal(body, {0, low}).y - 48; }

    FrameId host = 0, body = 0;
};

TEST_F(CrBodyScaleTest, TheSliderShowsTheSignedHeightFieldAndMovingItSetsIt) {
    for (int32_t h : {-8, -1, 0, 7, 3}) {
        SCOPED_TRACE(h);
        context->SetAppearanceField(CR_FIELD_HEIGHT, uint32_t(h) & 0xF);
        EXPECT_EQ(Value(), h);
    }
    // Keys move it one value and the context follows; the ends hold.
    Key(CTL_SLIDER_KEY_UP_A);
    EXPECT_EQ(Height(), 4);
    context->SetAppearanceField(CR_FIELD_HEIGHT, 7);
    Key(CTL_SLIDER_KEY_UP_A);
    EXPECT_EQ(Value(), 7);
    EXPECT_EQ(Height(), 7);
    context->SetAppearanceField(CR_FIELD_HEIGHT, uint32_t(-8) & 0xF);
    Key(CTL_SLIDER_KEY_DOWN_A);
    EXPECT_EQ(Height(), -8);
    Key(CTL_SLIDER_KEY_UP_A);
    EXPECT_EQ(Height(), -7);
    // A value the slider reports on release is taken as it is.
    FrameNotifyParent(Slider(), CTL_SLIDER_RELEASED, uintptr_t(intptr_t(-2)), 0);
    EXPECT_EQ(Height(), -2);
}

TEST_F(CrBodyScaleTest, TheFrameCoversTheRightHalfOfTheRoot) {
    FramePoint pos{}, rootPos{};
    FrameSize  size{}, rootSize{}, parent{};
    uint32_t   anchors = 0;
    FrameGetGeometry(FrameGetRoot(), &rootPos, &rootSize, &parent, &anchors);
    FrameGetGeometry(body, &pos, &size, &parent, &anchors);
    EXPECT_FLOAT_EQ(pos.x, rootSize.width / 2);
    EXPECT_FLOAT_EQ(size.width, rootSize.width / 2);
    EXPECT_FLOAT_EQ(size.height, rootSize.height);
}

TEST_F(CrBodyScaleTest, TheSliderFollowsTheFigureFadesWhileItIsUnknownAndIgnoresSmallChanges) {
    // Before the figure stands the scene answers nothing: the slider fades.
    ASSERT_TRUE(SliderReaches(0.0f));
    screenY[0] = -0.5f, screenY[1] = 0.5f;
    ASSERT_TRUE(SliderReaches(1.0f));
    EXPECT_FLOAT_EQ(SliderPos().y, StandFor(-0.5f));
    struct Case {
        float low, high;
        bool  moves;
    };
    const Case cases[] = {
        {-0.45f, 0.54f, false},  // 8 % higher
        {-0.45f, 0.46f, false},  // 8 % lower
        {-0.4f, 0.6f, true},     // 20 % higher than the stored top
        {-0.3f, 0.65f, false},   // 8 % higher than the new one
        {-0.2f, 0.5f, true},     // 17 % lower
    };
    float stood = -0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.high);
        screenY[0] = c.low, screenY[1] = c.high;
        TwoFrames();
        if (c.moves) stood = c.low;
        EXPECT_FLOAT_EQ(SliderPos().y, StandFor(stood));
    }
    // Out of range is as good as unknown; while the slider is nearly
    // invisible even a small change places it again.
    screenY[0] = -1.5f;
    ASSERT_TRUE(SliderReaches(0.0f));
    screenY[0] = -0.1f, screenY[1] = 0.52f;
    TwoFrames();
    EXPECT_FLOAT_EQ(SliderPos().y, StandFor(-0.1f));
    EXPECT_TRUE(SliderReaches(1.0f));
}

TEST_F(CrBodyScaleTest, TheTrackIsTheSwayingImageAndTheThumbDrawsNothing) {
    screenY[0] = -0.5f, screenY[1] = 0.5f;
    ASSERT_TRUE(SliderReaches(1.0f));
    HandleRecord* models[4] = {};
    ASSERT_EQ(FrameContentCollectLayer(Slider(), 4, models, 4), 1);  // the track only
    EXPECT_LE(FrameContentCollectLayer(Slider(), 5, nullptr, 0), 0);  // no thumb
    const auto sway = [&] {
        uint32_t count = 0;
        const GrTransMatrix* t = GrModelGetTexTransforms(GrModelFromHandle(models[0]), &count);
        return count ? t[0].m[0][3] : 99.0f;
    };
    float seen[3];
    for (float& s : seen) {
        frtest::Tick();
        s = sway();
        EXPECT_LE(std::fabs(s), 0.011021f + 1e-6f);
    }
    EXPECT_TRUE(seen[0] != seen[1] || seen[1] != seen[2]);
    EXPECT_FLOAT_EQ(CrBodyTrackSway(0), 0.0f);
    EXPECT_NEAR(CrBodyTrackSway(float(M_PI / 2 / 5.737337)), 0.011021f, 1e-6f);
}

}  // namespace
