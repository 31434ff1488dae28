// The client's slider look over the engine slider: the metrics it answers
// move the thumb's travel, the track and thumb images by whether the slider
// is shown, a repaint when it is shown again, and the heading label's text
// style.
#include <string>

#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlSlider.h"

using namespace skintest;

namespace {

class UiCtlSliderTest : public SkinTest {
protected:
    FrameId Slider(int32_t lo, int32_t hi, float width) {
        const CtlSliderRange range{lo, hi};
        const FrameId s = FrameCreate(root, 0, 1, UiCtlSliderProc, reinterpret_cast<uintptr_t>(&range), nullptr);
        FrameSetRect(s, {50, 50}, {width, 40});
        return s;
    }
};

TEST_F(UiCtlSliderTest, TheSkinsMetricsReserveAThirtyTwoUnitThumbAndASixteenUnitTrack) {
    const FrameId s = Slider(0, 10, 232);
    EXPECT_TRUE(FrameHasHandler(s, CtlSliderProc));
    CtlSliderMetrics m{0, 0, 0};
    FrameSendMessage(s, CTL_SLIDER_METRICS, 0, reinterpret_cast<uintptr_t>(&m));
    EXPECT_EQ(m.trackThickness, 16.0f);
    EXPECT_EQ(m.thumbHeight, 32.0f);
    EXPECT_EQ(m.thumbWidth, 32.0f) << "the slider's own 4, 16, 8 never show through";

    // The thumb walks the width less its own 32 units: 20 units per step.
    struct Case {
        int32_t value;
        float   left;
    };
    for (const Case c : {Case{0, 0}, Case{5, 100}, Case{10, 200}}) {
        CtlSet71(s, uintptr_t(c.value));
        Repaint(s);
        const std::string what = "value " + std::to_string(c.value);
        ASSERT_EQ(Models(s, CTL_SLIDER_LAYER_THUMB).size(), 1u) << what;
        ASSERT_EQ(Models(s, CTL_SLIDER_LAYER_TRACK).size(), 1u) << what;
        ExpectRect(BoundsOf(Models(s, CTL_SLIDER_LAYER_THUMB)[0]), {c.left, 4, c.left + 32, 36}, what.c_str());
    }
    ExpectRect(BoundsOf(Models(s, CTL_SLIDER_LAYER_TRACK)[0]), {0, 12, 232, 28}, "track");
}

TEST_F(UiCtlSliderTest, TrackAndThumbImagesByWhetherTheSliderIsShown) {
    const FrameId s = Slider(0, 4, 200);
    Tick();
    EXPECT_EQ(ArtOn(s, CTL_SLIDER_LAYER_TRACK), (std::vector<uint32_t>{UI_ART_SLIDER_TRACK}));
    EXPECT_EQ(ArtOn(s, CTL_SLIDER_LAYER_THUMB), (std::vector<uint32_t>{UI_ART_SLIDER_THUMB}));

    // A hidden slider is not painted by the content pass: its pair is
    // checked on the skin's own choice.
    struct Case {
        uint32_t element;
        bool     shown;
        uint32_t art;
    };
    for (const Case c : {Case{CTL_SLIDER_ELEM_TRACK, true, UI_ART_SLIDER_TRACK},
                         Case{CTL_SLIDER_ELEM_THUMB, true, UI_ART_SLIDER_THUMB},
                         Case{CTL_SLIDER_ELEM_TRACK, false, UI_ART_SLIDER_TRACK_HIDDEN},
                         Case{CTL_SLIDER_ELEM_THUMB, false, UI_ART_SLIDER_THUMB_HIDDEN}})
        EXPECT_EQ(UiCtlSliderArt(c.element, c.shown), c.art) << c.element << c.shown;

    // Hidden and shown again, the slider is painted anew on the next pass,
    // its models replaced (the frame was invalidated, not left as it was).
    HandleRecord* before = Models(s, CTL_SLIDER_LAYER_THUMB)[0];
    FrameShow(s, false);
    Tick();
    FrameShow(s, true);
    Tick();
    ASSERT_EQ(Models(s, CTL_SLIDER_LAYER_THUMB).size(), 1u);
    EXPECT_NE(Models(s, CTL_SLIDER_LAYER_THUMB)[0], before);
    EXPECT_EQ(ArtOn(s, CTL_SLIDER_LAYER_THUMB), (std::vector<uint32_t>{UI_ART_SLIDER_THUMB}));
}

// A value set after the first picture invalidates the thumb's layer alone:
// the next pass repaints the thumb at its new place and leaves the track's
// model as it was (the look once painted each element into the layer of the
// element's number, outside what the pass repaints, and the frame system
// stopped on it).
TEST_F(UiCtlSliderTest, AMovedThumbIsRepaintedInItsOwnLayerAlone) {
    const FrameId s = Slider(0, 10, 232);
    Tick();
    ASSERT_EQ(Models(s, CTL_SLIDER_LAYER_TRACK).size(), 1u);
    HandleRecord* track = Models(s, CTL_SLIDER_LAYER_TRACK)[0];
    for (uint32_t element : {CTL_SLIDER_ELEM_TRACK, CTL_SLIDER_ELEM_THUMB})
        EXPECT_TRUE(Models(s, element).empty()) << "nothing in the layer of element " << element;
    struct Case {
        int32_t value;
        float   left;
    };
    for (const Case c : {Case{5, 100}, Case{10, 200}, Case{0, 0}}) {
        const std::string what = "value " + std::to_string(c.value);
        CtlSet71(s, uintptr_t(c.value));
        Tick();
        ASSERT_EQ(Models(s, CTL_SLIDER_LAYER_THUMB).size(), 1u) << what;
        ExpectRect(BoundsOf(Models(s, CTL_SLIDER_LAYER_THUMB)[0]), {c.left, 4, c.left + 32, 36}, what.c_str());
        ASSERT_EQ(Models(s, CTL_SLIDER_LAYER_TRACK).size(), 1u) << what;
        EXPECT_EQ(Models(s, CTL_SLIDER_LAYER_TRACK)[0], track) << what;
    }
}

TEST_F(UiCtlSliderTest, TheHeadingLabelIsAPlainTextInStyleThree) {
    const FrameId plain = FrameCreate(root, 0, 2, CtlTextProc, 0, nullptr);
    const FrameId heading = FrameCreate(root, 0, 3, UiCtlHeadingTextProc, 0, nullptr);
    EXPECT_TRUE(FrameHasHandler(heading, CtlTextProc));
    EXPECT_NE(FrameGetTextStyleIndex(plain), 3u);
    EXPECT_EQ(FrameGetTextStyleIndex(heading), 3u);
}

}  // namespace
