// The meter skin on a started frame system: its fills at the ends and the
// middle, the crossfade between colours, the second value, the highlight
// borders, the arrows, vertical bars and the dim style.
#include <gtest/gtest.h>

#include <cstring>

#include "Engine/Controls/CtlProgress.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Gr/GrBounds.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlProgress.h"

namespace {

using namespace skintest;

class UiCtlMeterTest : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        // The meter's own images: its cells, borders, highlights and arrows.
        for (uint32_t id = 205426; id <= 205436; ++id) art->Put(id, SolidTga(16, 16, 0x400000u + id));
        art->Put(UI_METER_BORDER_WIDE_FILE, SolidTga(32, 32, 0x202020));
        for (uint32_t id : {UI_METER_BORDER_FILE, UI_METER_HIGHLIGHT0_FILE, UI_METER_HIGHLIGHT1_FILE,
                            UI_METER_HIGHLIGHT_BOTH_FILE})
            art->Put(id, SolidTga(16, 16, 0x303030));
        art->Put(UI_PROGRESS_ARROWS_FILE, SolidTga(32, 16, 0x00FF00));
    }
    // Makes a meter as a child of root at (10, 10) and ticks once so that it is ready. The maximum
    // of 100 lets a value read as a percentage. All meters get the child id 1, so a test with two
    // of them tells them apart by the returned FrameId.
    FrameId Meter(float w, float h, uint32_t style = 0) {
        const FrameId f = FrameCreate(root, style, 1, UiCtlMeterProc, 0, nullptr);
        FrameSetRect(f, {10, 10}, {w, h});
        FrameSendMessage(f, CTL_PROGRESS_MSG_SET_MAXIMUM, 100, 0);
        Tick();
        return f;
    }
    // Returns a snapshot, so it has to be called again after a message or a tick. The struct
    // starts zeroed, and a failed query fails the test but still returns those zeros.
    static UiMeterState State(FrameId f) {
        UiMeterState s{};
        EXPECT_TRUE(UiMeterGetState(f, &s));
        return s;
    }
    // The alpha is the top byte of the colour word: 0x3C000000 gives 60.
    static uint32_t Alpha(HandleRecord* m) { return ColourOf(m) >> 24; }
};

TEST_F(UiCtlMeterTest, StacksOnTheEngineBarAndAnswersItsSizeAndInsets) {
    const FrameId f = Meter(200, 12);
    EXPECT_TRUE(FrameHasHandler(f, CtlProgressProc));
    const FrameRect in = Insets(f);
    EXPECT_EQ(in.left, 2);
    EXPECT_EQ(in.top, 2);
    // The wide border style takes no inset, so such a meter's client rectangle is its full size.
    // The vertical bar test relies on this to get round numbers.
    EXPECT_EQ(Insets(Meter(200, 12, UI_METER_STYLE_WIDE_BORDER)).left, 0);
    const FrameSize q = Query(f);
    EXPECT_EQ(q.width, 1000);
    EXPECT_FLOAT_EQ(q.height, FrameGetFontHeight(f) + 2);
    // Starts at 7 so that a query nobody answers cannot pass for the 40 set below.
    uint32_t v = 7;
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, 40, 0);
    FrameSendMessage(f, CTL_PROGRESS_MSG_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&v));
    EXPECT_EQ(v, 40u) << "the engine bar's messages pass on";
}

// A piece has four vertices, so 8 means two pieces and 12 means three. The textured fill draws its
// filled and empty parts in one model, which is why its bounds stay the same at all three values.
TEST_F(UiCtlMeterTest, TexturedFillCoversTheBarAtEveryValueAndPlainFillSplitsAtTheValue) {
    const FrameId f = Meter(200, 12);
    FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 0, 0);  // health
    struct Case {
        uint32_t value;
        size_t   vertices;  // two pieces at the ends, three between
    };
    for (const Case k : {Case{0, 8}, Case{50, 12}, Case{100, 8}}) {
        SCOPED_TRACE(k.value);
        FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, k.value, 0);
        Repaint(f);
        const auto fill = Models(f, 4);
        ASSERT_EQ(fill.size(), 1u);
        EXPECT_EQ(VerticesOf(fill[0]).size(), k.vertices);
        const FrameRect b = BoundsOf(fill[0]);
        // 200 x 12 less an inset of 2 on all four sides leaves 196 x 8.
        EXPECT_NEAR(b.right - b.left, 196, 0.01) << "the client rectangle, inside the insets of 2";
        EXPECT_NEAR(b.top - b.bottom, 8, 0.01);
    }
    // Colour type 9 switches to two separate models, the filled part first and then the empty one.
    // At 25 of 100 they share the 196 units as 49 and 147.
    FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 9, 0);  // none: the plain fill
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, 25, 0);
    Repaint(f);
    const auto plain = Models(f, 4);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_NEAR(BoundsOf(plain[0]).right - BoundsOf(plain[0]).left, 49, 0.01);
    EXPECT_NEAR(BoundsOf(plain[1]).right - BoundsOf(plain[1]).left, 147, 0.01);
}

// A fade needs a textured colour on both sides of the change. The test walks through plain to
// textured, textured to textured and textured to plain, then repeats the textured change on a dim
// meter.
TEST_F(UiCtlMeterTest, ColourChangesCrossfadeOverAFifthOfASecondButNotToThePlainFill) {
    const FrameId f = Meter(200, 12);
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, 60, 0);
    FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 0, 0);
    EXPECT_EQ(State(f).fadeLeft, 0) << "from the plain fill there is nothing to fade";
    Tick();
    FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 2, 0);
    // Time passes only in Tick, so straight after the message the whole 0.2 seconds are still
    // left. The fading model is looked up after the next tick.
    EXPECT_FLOAT_EQ(State(f).fadeLeft, 0.2f);
    EXPECT_EQ(State(f).previousCell, 0u);
    EXPECT_EQ(State(f).cell, 2u);
    Tick();
    HandleRecord* fade = State(f).fadeModel;
    ASSERT_NE(fade, nullptr);
    ASSERT_EQ(Models(f, 5).size(), 1u);
    uint32_t last = Alpha(fade);
    EXPECT_GT(last, 240u) << "the old colour starts nearly opaque";
    int      ticks = 0;
    // Steps of 20 ms use up 0.2 seconds in about ten ticks; the bounds of 9 and 11 below allow for
    // rounding and for the tick already spent. The limit of 100 ends the loop if the fade never
    // does.
    while (State(f).fadeLeft > 0 && ticks < 100) {
        Tick(20);
        ++ticks;
        // The model may already be gone on the tick that ends the fade, so it is checked before
        // its colour is read. The variable last then keeps the final alpha that was seen.
        if (State(f).fadeModel) {
            const uint32_t a = Alpha(State(f).fadeModel);
            EXPECT_LE(a, last);
            last = a;
        }
    }
    EXPECT_GE(ticks, 9);
    EXPECT_LE(ticks, 11);
    // The alpha has to get below half before the model goes, so a fade that stays bright and then
    // vanishes fails here.
    EXPECT_LT(last, 128u);
    Tick();
    EXPECT_TRUE(Models(f, 5).empty()) << "the fade is gone when it ends";
    EXPECT_EQ(State(f).fadeModel, nullptr);

    FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 9, 0);
    EXPECT_EQ(State(f).fadeLeft, 0) << "the plain fill comes at once";
    FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 0, 0);
    FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 3, 0);
    // The dim meter gets the same two colour messages as the meter above, but has to switch at
    // once.
    const FrameId dim = Meter(200, 12, UI_METER_STYLE_DIM);
    FrameSendMessage(dim, UI_METER_MSG_COLOR_TYPE, 0, 0);
    FrameSendMessage(dim, UI_METER_MSG_COLOR_TYPE, 3, 0);
    EXPECT_EQ(State(dim).fadeLeft, 0) << "a dim meter switches without a fade";
    Repaint(dim);
    for (uint32_t layer : {4u, 6u}) {
        // Without this check the loop below would pass on a layer that holds no models at all.
        ASSERT_FALSE(Models(dim, layer).empty()) << layer;
        for (HandleRecord* m : Models(dim, layer)) EXPECT_EQ(Alpha(m), 60u) << layer;
    }
}

// The team is sent first, while another colour type is in use, and still counts once type 5 is
// chosen: team 3 then gives cell 13.
TEST_F(UiCtlMeterTest, TeamsSelectTheirTintedCellOnlyForColourTypeFive) {
    const FrameId f = Meter(200, 12);
    FrameSendMessage(f, UI_METER_MSG_TEAM, 3, 0);
    FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 5, 0);
    EXPECT_EQ(State(f).cell, 13u);
    FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 1, 0);
    // Despite its name this cell belongs to the textured fill: colour type 1 draws a single model
    // in the vertical bar test, while the plain fill of type 9 draws two.
    EXPECT_EQ(State(f).cell, UI_PROGRESS_CELL_PLAIN);
    // Values out of range end the process. Type 9 is accepted in other tests, so 10 is the first
    // one past the end. EXPECT_DEATH runs the message in a child process, which leaves this test's
    // meter untouched.
    EXPECT_DEATH(FrameSendMessage(f, UI_METER_MSG_TEAM, 9, 0), "");
    EXPECT_DEATH(FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 10, 0), "");
}

TEST_F(UiCtlMeterTest, SecondValueHighlightsAndArrows) {
    const FrameId f = Meter(200, 12);
    // Going from the plain fill to a texture starts no fade, so the model found on layer 5 below
    // can only come from the second value.
    FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 0, 0);
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, 30, 0);
    FrameSendMessage(f, UI_METER_MSG_SECOND_VALUE, 70, 0);
    Repaint(f);
    ASSERT_EQ(Models(f, 5).size(), 1u) << "the second value's fill";
    // All bits set switches the second value off, and its model leaves the layer at the next tick.
    FrameSendMessage(f, UI_METER_MSG_SECOND_VALUE, 0xFFFFFFFFu, 0);
    Tick();
    EXPECT_TRUE(Models(f, 5).empty());

    EXPECT_TRUE(Models(f, 9).empty());
    FrameSendMessage(f, UI_METER_MSG_HIGHLIGHT, 1, 0);
    Tick();
    EXPECT_EQ(Models(f, 9).size(), 1u);
    // The second highlight goes on before the first goes off, with no tick between, so the next
    // paint sees the second alone. It still has to show one border model.
    FrameSendMessage(f, UI_METER_MSG_HIGHLIGHT2, 1, 0);
    FrameSendMessage(f, UI_METER_MSG_HIGHLIGHT, 0, 0);
    Tick();
    EXPECT_EQ(Models(f, 9).size(), 1u);
    FrameSendMessage(f, UI_METER_MSG_HIGHLIGHT2, 0, 0);
    Tick();
    EXPECT_TRUE(Models(f, 9).empty());

    // Arrows about the centre of the client rectangle (98), pointing left
    // for a negative count, half the gap of three widths off it (snapped to
    // whole pixels).
    const float w = 10.0f / 16.0f * FrameGetFontHeight(f);
    struct Case {
        int32_t count;
        bool    right;
    };
    for (const Case k : {Case{-3, false}, Case{3, true}}) {
        SCOPED_TRACE(k.count);
        // The count travels as an unsigned word and the skin reads its sign back: -3 is sent as
        // 0xFFFFFFFD.
        FrameSendMessage(f, UI_METER_MSG_ARROWS, uint32_t(k.count), 0);
        Tick();
        const auto arrows = Models(f, 8);
        ASSERT_EQ(arrows.size(), 3u);
        for (HandleRecord* m : arrows) {
            const FrameRect b = BoundsOf(m);
            EXPECT_NEAR(b.right - b.left, w, 1);
            // With a font height of 16, for example, w is 10 and half the gap is 15, so arrows to
            // the right start at 113 or later and arrows to the left end at 83 or earlier. The
            // extra 1 allows for the snapping.
            if (k.right) EXPECT_GE(b.left, 98 + 1.5f * w - 1);
            else EXPECT_LE(b.right, 98 - 1.5f * w + 1);
        }
    }
    // Half the bar is 98 units wide, too little for forty arrows. The skin then draws none rather
    // than as many as fit.
    FrameSendMessage(f, UI_METER_MSG_ARROWS, uint32_t(-40), 0);
    Tick();
    EXPECT_TRUE(Models(f, 8).empty()) << "arrows that would leave the bar are not drawn";
}

// A meter taller than it is wide fills along y. Half of 120 is 60, and the empty part has to begin
// exactly where the filled part ends.
TEST_F(UiCtlMeterTest, AVerticalBarFillsUpwardsWithinItsRectangle) {
    const FrameId f = Meter(12, 120, UI_METER_STYLE_WIDE_BORDER);  // no insets
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, 50, 0);
    Repaint(f);
    const auto plain = Models(f, 4);
    ASSERT_EQ(plain.size(), 2u);
    const FrameRect filled = BoundsOf(plain[0]), empty = BoundsOf(plain[1]);
    EXPECT_NEAR(filled.right - filled.left, 12, 0.01);
    EXPECT_NEAR(filled.top - filled.bottom, 60, 0.01);
    EXPECT_NEAR(empty.bottom, filled.top, 0.01);
    FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 1, 0);
    Repaint(f);
    const auto tex = Models(f, 4);
    ASSERT_EQ(tex.size(), 1u);
    const FrameRect b = BoundsOf(tex[0]);
    EXPECT_NEAR(b.right - b.left, 12, 0.01);
    EXPECT_NEAR(b.top - b.bottom, 120, 0.01);
    // The textured fill must start at the same left edge as the plain one, so a bar turned upright
    // cannot end up shifted sideways with the right size.
    EXPECT_NEAR(b.left, filled.left, 0.01);
}

}  // namespace

namespace {

using namespace skintest;

// The x of every vertex, in order: the strip edges a fill shows.
// The fill's geometry is bounded by the box of the vertices it holds, as
// the render culls and places it by those bounds.
void ExpectBoundedByItsVertices(HandleRecord* m) {
    // The cast gives null for any other kind of geometry, and the assertion then leaves this
    // helper before the pointer is used.
    const auto* d = dynamic_cast<const CIGrDynaset*>(GrModelFromHandle(m)->parts[0]->dynamic);
    ASSERT_NE(d, nullptr);
    const FrameRect r = BoundsOf(m);
    GrBounds want;
    GrBoundFromBox(&want, {r.left, r.bottom, 0}, {r.right, r.top, 0});
    // The bytes are compared without a tolerance, because the expected bounds are built from the
    // vertices' own box and must match exactly.
    EXPECT_EQ(std::memcmp(&d->bounds, &want, sizeof want), 0)
        << d->bounds.centre.x << "," << d->bounds.centre.y << " r " << d->bounds.radius << " want " << want.centre.x
        << "," << want.centre.y << " r " << want.radius;
}
std::vector<float> Xs(HandleRecord* m) {
    std::vector<float> out;
    for (const Vertex& v : VerticesOf(m)) out.push_back(v.x);
    return out;
}
// An upright meter's strip edges move along y, where the x values alone would show no difference.
std::vector<float> Ys(HandleRecord* m) {
    std::vector<float> out;
    for (const Vertex& v : VerticesOf(m)) out.push_back(v.y);
    return out;
}

// Values changing every frame: the textured fill keeps its model on the
// content layer and takes each new value in place, showing what a fresh
// paint at that value shows, across strip-count changes, a new maximum and
// on upright meters.
TEST_F(UiCtlMeterTest, ANewValueRewritesTheShownFillAsAFreshPaintWould) {
    struct Case {
        const char* what;
        float       w, h;
    };
    for (const Case k : {Case{"across", 200, 12}, Case{"upright", 12, 120}}) {
        SCOPED_TRACE(k.what);
        const FrameId f = Meter(k.w, k.h);
        FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 1, 0);
        FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, 50, 0);
        Tick();
        ASSERT_EQ(Models(f, 4).size(), 1u);
        // Kept as an address, so that a rebuilt model with identical vertices still fails the
        // comparison below.
        GrModel* const kept = GrModelFromHandle(Models(f, 4)[0]);
        // The steps run on one meter and build on each other, so their order matters: 0 and 100
        // need two pieces and 30 needs three, and the 7 is taken under the maximum of 40.
        struct Step {
            uint32_t message, value;
        };
        // 500 to 501 of 1000 moves no strip edge by a whole pixel; a redraw
        // sent without the bar's values makes the skin ask for them.
        for (const Step s : {Step{CTL_PROGRESS_MSG_SET_VALUE, 0}, Step{CTL_PROGRESS_MSG_SET_VALUE, 100},
                             Step{CTL_PROGRESS_MSG_SET_VALUE, 30}, Step{CTL_PROGRESS_MSG_SET_MAXIMUM, 40},
                             Step{CTL_PROGRESS_MSG_SET_VALUE, 7}, Step{CTL_PROGRESS_MSG_SET_MAXIMUM, 1000},
                             Step{CTL_PROGRESS_MSG_SET_VALUE, 500}, Step{CTL_PROGRESS_MSG_SET_VALUE, 501},
                             Step{CTL_PROGRESS_MSG_REDRAW, 1}, Step{CTL_PROGRESS_MSG_SET_VALUE, 0}}) {
            SCOPED_TRACE(testing::Message() << s.message << " " << s.value);
            FrameSendMessage(f, s.message, s.value, 0);
            Tick();
            ASSERT_EQ(Models(f, 4).size(), 1u);
            EXPECT_EQ(GrModelFromHandle(Models(f, 4)[0]), kept) << "no new model for a new value";
            // Copied before the repaint, because the repaint writes into the same model and would
            // otherwise be compared with itself.
            const std::vector<float> xs = Xs(Models(f, 4)[0]), ys = Ys(Models(f, 4)[0]);
            ExpectBoundedByItsVertices(Models(f, 4)[0]);
            Repaint(f);
            ASSERT_EQ(Models(f, 4).size(), 1u);
            EXPECT_EQ(GrModelFromHandle(Models(f, 4)[0]), kept) << "a repaint keeps the model too";
            EXPECT_EQ(Xs(Models(f, 4)[0]), xs);
            EXPECT_EQ(Ys(Models(f, 4)[0]), ys);
        }
    }
}

// A resize or move repaints the kept fill over the new rectangle; a value
// taken in place afterwards, moving no strip edge or moving one, shows what
// a fresh paint over the new rectangle shows.
TEST_F(UiCtlMeterTest, AValueTakenInPlaceAfterAResizeKeepsTheNewRectangle) {
    struct Case {
        const char* what;
        FramePoint  at;
        FrameSize   size;
        uint32_t    value;
    };
    // From 500 to 501 of 1000 the edge moves 0.2 units on a bar 196 wide, less than a pixel. On
    // the narrower bar, 116 inside its insets, 700 moves it from 58 to about 81.
    for (const Case k : {Case{"taller, no edge moves", {10, 10}, {200, 20}, 501},
                         Case{"moved, no edge moves", {13, 40}, {200, 12}, 501},
                         Case{"narrower, an edge moves", {10, 10}, {120, 12}, 700}}) {
        SCOPED_TRACE(k.what);
        const FrameId f = Meter(200, 12);
        FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 1, 0);
        FrameSendMessage(f, CTL_PROGRESS_MSG_SET_MAXIMUM, 1000, 0);
        FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, 500, 0);
        Tick();
        FrameSetRect(f, k.at, k.size);
        // This tick paints the new rectangle first, so that the value below arrives alone and is
        // taken in place.
        Tick();
        FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, k.value, 0);
        Tick();
        ASSERT_EQ(Models(f, 4).size(), 1u);
        ExpectBoundedByItsVertices(Models(f, 4)[0]);
        const std::vector<float> xs = Xs(Models(f, 4)[0]), ys = Ys(Models(f, 4)[0]);
        Repaint(f);
        ASSERT_EQ(Models(f, 4).size(), 1u);
        EXPECT_EQ(Xs(Models(f, 4)[0]), xs);
        EXPECT_EQ(Ys(Models(f, 4)[0]), ys);
        FrameDestroy(f);
    }
}

// While the old colour fades out its fill follows the value too, and the
// second value's fill stays as it is.
TEST_F(UiCtlMeterTest, TheFadeAndTheSecondValueFollowAValueChangedInPlace) {
    const FrameId f = Meter(200, 12);
    FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 0, 0);
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, 50, 0);
    Tick();
    FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, 2, 0);
    // Two ticks of 20 ms use about 0.04 of the 0.2 seconds, so the fade is still running when the
    // layers are compared.
    Tick(20);
    FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, 20, 0);
    Tick(20);
    ASSERT_GT(State(f).fadeLeft, 0);
    ASSERT_EQ(Models(f, 4).size(), 1u);
    ASSERT_EQ(Models(f, 5).size(), 1u);
    EXPECT_EQ(Xs(Models(f, 5)[0]), Xs(Models(f, 4)[0])) << "the fading fill shows the new value";

    // A fresh meter has no fade running, so layer 5 holds the second value's fill alone.
    const FrameId g = Meter(200, 12);
    FrameSendMessage(g, UI_METER_MSG_COLOR_TYPE, 0, 0);
    FrameSendMessage(g, UI_METER_MSG_SECOND_VALUE, 80, 0);
    FrameSendMessage(g, CTL_PROGRESS_MSG_SET_VALUE, 50, 0);
    Tick();
    ASSERT_EQ(Models(g, 5).size(), 1u);
    const std::vector<float> second = Xs(Models(g, 5)[0]);
    FrameSendMessage(g, CTL_PROGRESS_MSG_SET_VALUE, 10, 0);
    Tick();
    ASSERT_EQ(Models(g, 5).size(), 1u);
    EXPECT_EQ(Xs(Models(g, 5)[0]), second);
}

}  // namespace
