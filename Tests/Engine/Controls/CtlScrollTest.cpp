// The scroll bar through a started frame system, driven by pointer and key
// input: thumb geometry over ranges and page sizes (including a page that
// covers the range, a one-position range and a minimum other than 0),
// clamping, arrows and track with auto-repeat on the frame clock, thumb
// drags, keys, the reversed style, bringing a span into view, the size
// query, skins above the bar and the smooth scroll at any frame rate.
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

// What a skin above the bar saw: the last rectangle of each paint element,
// the broadcasts of message 61, and the metrics it answers.
struct Skin {
    std::map<uint32_t, FrameRect> painted;
    uint32_t timeMessages = 0;
    CtlScrollMetrics metrics{0, 0};
};
Skin& G() {
    static Skin s;
    return s;
}
uint32_t SkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        G().painted[p->layer] = {p->left, p->bottom, p->right, p->top};
    } else if (rec->msg == FRAME_MSG_TIME_ADVANCED) {
        ++G().timeMessages;
    } else if (rec->msg == CTL_SCROLL_MSG_METRICS && (G().metrics.thickness || G().metrics.arrowLength)) {
        *reinterpret_cast<CtlScrollMetrics*>(l) = G().metrics;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

struct Note {
    uint32_t  code;
    uintptr_t value;
    bool operator==(const Note&) const = default;
};
using Notes = std::vector<Note>;

// The bar lies at {100, 100} in an owner that fills the screen's lower
// left; 200 long and 12 thick, so the arrows are 12 and the track 176.
class CtlScrollBar : public CycleTest {
protected:
    FrameId owner = 0, bar = 0;
    Notes   notes;
    bool    follow = true;  // the owner sets the position it is told
    static constexpr float kX = 100, kY = 100, kLength = 200, kThick = 12;

    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        G() = Skin{};
        owner = Box("owner", root, 0, 0, 600, 600);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->frame == bar && n->code >= CTL_SCROLL_STEP_FORWARD) {
                notes.push_back({n->code, n->wparam});
                if (follow) Follow(n->code, n->wparam);
            }
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        CycleTest::TearDown();
        G() = Skin{};
    }
    uint32_t Pos() const { return uint32_t(CtlGet73(bar)); }
    uint32_t Page() const { return uint32_t(CtlGet72(bar)); }
    void Follow(uint32_t code, uintptr_t value) {
        const int64_t p = Pos(), page = Page();
        switch (code) {
        case CTL_SCROLL_STEP_FORWARD: CtlSet78(bar, uintptr_t(p + 1)); break;
        case CTL_SCROLL_STEP_BACK: CtlSet78(bar, uintptr_t(std::max<int64_t>(p - 1, 0))); break;
        case CTL_SCROLL_PAGE_FORWARD: CtlSet78(bar, uintptr_t(p + page)); break;
        case CTL_SCROLL_PAGE_BACK: CtlSet78(bar, uintptr_t(std::max<int64_t>(p - page, 0))); break;
        case CTL_SCROLL_SET_POSITION: CtlSet78(bar, value); break;
        default: break;
        }
    }
    FrameId MakeBar(uint32_t style, CtlScrollRange range, uint32_t page, uint32_t pos, bool skin = true) {
        bar = FrameCreate(owner, style, 7, CtlScrollProc, 0, nullptr);
        S().names[bar] = "bar";
        if (skin) FrameAddHandler(bar, SkinProc, 0);
        const bool h = style & CTL_SCROLL_HORIZONTAL;
        FrameSetRect(bar, {kX, kY}, h ? FrameSize{kLength, kThick} : FrameSize{kThick, kLength});
        SetRange(range);
        CtlSet77(bar, page);
        CtlSet78(bar, pos);
        Tick();
        return bar;
    }
    void SetRange(CtlScrollRange r) { CtlSet79(bar, reinterpret_cast<uintptr_t>(&r)); }
    // A screen point at axis coordinate c (from the top, or from the left).
    FramePoint At(float c) const {
        if (FrameTestStyle(bar, CTL_SCROLL_HORIZONTAL)) return {kX + c, kY + kThick / 2};
        return {kX + kThick / 2, kY + kLength - c};
    }
    void Press(float c) {
        const FramePoint p = At(c);
        Move(p.x, p.y);
        Down(0, p.x, p.y, 1);
    }
    void DragTo(float c) {
        const FramePoint p = At(c);
        Move(p.x, p.y, 1);
    }
    void Release(float c) {
        const FramePoint p = At(c);
        Up(0, p.x, p.y, 0);
    }
    // The thumb's span along the axis, from its last paint.
    std::pair<float, float> ThumbSpan() const {
        const FrameRect r = G().painted.at(CTL_SCROLL_ELEM_THUMB);
        if (FrameTestStyle(bar, CTL_SCROLL_HORIZONTAL)) return {r.left, r.right};
        return {kLength - r.top, kLength - r.bottom};
    }
};

struct ThumbCase {
    const char*    name;
    uint32_t       style;
    CtlScrollRange range;
    uint32_t       page, pos;
    float          lead, length;  // expected, along the axis
    uint32_t       clamped;      // the position the bar keeps
};

TEST_F(CtlScrollBar, ThumbLengthAndPlaceFollowRangePageAndPositionAndPositionsClamp) {
    const float L = 12, T = 176;
    const ThumbCase cases[] = {
        {"first of 100, page 10", 0, {0, 99}, 10, 0, L, 32, 0},
        {"middle", 0, {0, 99}, 10, 45, L + 45 * 1.6f, 32, 45},
        {"last allowed", 0, {0, 99}, 10, 90, L + T - 32, 32, 90},
        {"beyond the range", 0, {0, 99}, 10, 5000, L + T - 32, 32, 90},
        {"a page that covers the range", 0, {0, 9}, 10, 7, L, T, 0},
        {"a page far larger than the range", 0, {0, 9}, 50, 3, L, T, 0},
        {"a one-position range", 0, {5, 5}, 1, 9, L, T, 5},
        {"a proportional thumb", 0, {0, 3}, 2, 1, L + 44, 88, 1},
        {"a very long range", 0, {0, 999999}, 10, 0, L, 32, 0},
        {"minimum other than 0, at the minimum", 0, {100, 199}, 10, 100, L, 32, 100},
        {"minimum other than 0, at the end", 0, {100, 199}, 10, 190, L + T - 32, 32, 190},
        {"minimum other than 0, below it", 0, {100, 199}, 10, 3, L, 32, 100},
        {"reversed, first", CTL_SCROLL_REVERSED, {0, 99}, 10, 0, L + T - 32, 32, 0},
        {"reversed, last", CTL_SCROLL_REVERSED, {0, 99}, 10, 90, L, 32, 90},
        {"reversed, minimum other than 0, at the minimum", CTL_SCROLL_REVERSED, {100, 199}, 10, 100, L + T - 32, 32, 100},
        {"reversed, minimum other than 0, at the end", CTL_SCROLL_REVERSED, {100, 199}, 10, 190, L, 32, 190},
        {"horizontal", CTL_SCROLL_HORIZONTAL, {0, 99}, 10, 45, L + 45 * 1.6f, 32, 45},
    };
    for (const ThumbCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeBar(c.style, c.range, c.page, c.pos);
        EXPECT_EQ(Pos(), c.clamped);
        const auto [lead, end] = ThumbSpan();
        EXPECT_NEAR(lead, c.lead, 1e-3);
        EXPECT_NEAR(end - lead, c.length, 1e-3);
        FrameDestroy(bar);
        Tick();
    }
}

TEST_F(CtlScrollBar, ShrinkingTheRangeOrGrowingThePageClampsThePosition) {
    MakeBar(0, {0, 99}, 10, 80);
    SetRange({0, 49});
    EXPECT_EQ(Pos(), 40u);
    CtlSet77(bar, 45);
    EXPECT_EQ(Pos(), 5u);
    CtlSet77(bar, 0);  // a page below 1 is 1
    EXPECT_EQ(Page(), 1u);
    SetRange({0, 0});
    EXPECT_EQ(Pos(), 0u);
    EXPECT_FALSE(CtlScrollIsNeeded(bar));
    SetRange({10, 30});
    EXPECT_EQ(Pos(), 10u);
    EXPECT_TRUE(CtlScrollIsNeeded(bar));
    CtlScrollRange r{};
    CtlScrollGetRange(&r, bar);
    EXPECT_EQ(r.minimum, 10u);
    EXPECT_EQ(r.maximum, 30u);
}

TEST_F(CtlScrollBar, ArrowsAndTrackNotifyAtOnceThenAfterHalfASecondThenEveryTenthWhileHeld) {
    MakeBar(0, {0, 99}, 10, 45);
    follow = false;
    Press(200 - 6);  // the increment arrow at the bottom
    EXPECT_EQ(uint32_t(CtlGet71(bar)), uint32_t(CTL_SCROLL_PART_INC_ARROW));
    std::vector<int> at;  // the tick (of 10 ms) of each notification
    ASSERT_EQ(notes.size(), 1u);
    for (int tick = 1; tick <= 80; ++tick) {
        const size_t before = notes.size();
        Tick(10);
        if (notes.size() != before) at.push_back(tick);
    }
    ASSERT_GE(at.size(), 3u);
    EXPECT_NEAR(at[0], 50, 1);
    for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 10, 1);
    for (const Note& n : notes) EXPECT_EQ(n.code, uint32_t(CTL_SCROLL_STEP_FORWARD));
    // Off the arrow the repeat pauses; back on it, it goes on.
    DragTo(100);
    notes.clear();
    for (int i = 0; i < 30; ++i) Tick(10);
    EXPECT_TRUE(notes.empty());
    DragTo(200 - 6);
    for (int i = 0; i < 30; ++i) Tick(10);
    EXPECT_FALSE(notes.empty());
    Release(200 - 6);
    EXPECT_EQ(uint32_t(CtlGet71(bar)), uint32_t(CTL_SCROLL_PART_NONE));
    notes.clear();
    for (int i = 0; i < 60; ++i) Tick(10);
    EXPECT_TRUE(notes.empty());
}

TEST_F(CtlScrollBar, EachPartSendsItsCodeAndTheReversedStyleSwapsThem) {
    struct Case {
        float    c;
        uint32_t part, code, reversedCode;
    };
    // Thumb at 12 + 45 * 1.6 = 84 .. 116.
    const Case cases[] = {
        {5, CTL_SCROLL_PART_DEC_ARROW, CTL_SCROLL_STEP_BACK, CTL_SCROLL_STEP_FORWARD},
        {195, CTL_SCROLL_PART_INC_ARROW, CTL_SCROLL_STEP_FORWARD, CTL_SCROLL_STEP_BACK},
        {40, CTL_SCROLL_PART_DEC_TRACK, CTL_SCROLL_PAGE_BACK, CTL_SCROLL_PAGE_FORWARD},
        {150, CTL_SCROLL_PART_INC_TRACK, CTL_SCROLL_PAGE_FORWARD, CTL_SCROLL_PAGE_BACK},
    };
    for (const uint32_t style : {0u, CTL_SCROLL_HORIZONTAL}) {
        for (const bool reversed : {false, true}) {
            // The reversed thumb of position 45 sits at 12 + 45 * 1.6 as well.
            MakeBar(style | (reversed ? CTL_SCROLL_REVERSED : 0), {0, 99}, 10, 45);
            follow = false;
            for (const Case& c : cases) {
                SCOPED_TRACE(std::to_string(style) + (reversed ? " reversed " : " ") + std::to_string(c.c));
                notes.clear();
                Press(c.c);
                EXPECT_EQ(uint32_t(CtlGet71(bar)), c.part);
                Release(c.c);
                EXPECT_EQ(notes, (Notes{{reversed ? c.reversedCode : c.code, 0}}));
            }
            FrameDestroy(bar);
            Tick();
        }
    }
}

TEST_F(CtlScrollBar, KeysSendStepsAndPagesSwappedWhenReversed) {
    const std::pair<uint32_t, uint32_t> keys[] = {
        {26, CTL_SCROLL_PAGE_FORWARD}, {27, CTL_SCROLL_PAGE_BACK}, {28, CTL_SCROLL_STEP_FORWARD},
        {30, CTL_SCROLL_STEP_FORWARD}, {29, CTL_SCROLL_STEP_BACK}, {31, CTL_SCROLL_STEP_BACK},
    };
    for (const bool reversed : {false, true}) {
        MakeBar(reversed ? CTL_SCROLL_REVERSED : 0, {0, 99}, 10, 45);
        follow = false;
        FrameSetFocus(bar);
        for (const auto& [key, code] : keys) {
            notes.clear();
            KeyDown(key);
            KeyUp(key);
            const uint32_t want = !reversed ? code : code == 6 ? 7 : code == 7 ? 6 : code == 8 ? 9 : 8;
            EXPECT_EQ(notes, (Notes{{want, 0}})) << "key " << key << (reversed ? " reversed" : "");
        }
        notes.clear();
        KeyDown(40);
        EXPECT_TRUE(notes.empty());
        FrameDestroy(bar);
        Tick();
    }
}

TEST_F(CtlScrollBar, DraggingTheThumbAsksForThePositionUnderThePointerClamped) {
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "plain");
        MakeBar(reversed ? CTL_SCROLL_REVERSED : 0, {0, 99}, 10, 45);
        // The thumb is 84 .. 116 either way; grab it 5 units in.
        Press(89);
        EXPECT_EQ(uint32_t(CtlGet71(bar)), uint32_t(CTL_SCROLL_PART_THUMB));
        EXPECT_TRUE(notes.empty());
        DragTo(89 + 16);  // 10 position units of 1.6
        EXPECT_EQ(Pos(), reversed ? 35u : 55u);
        Tick();
        EXPECT_NEAR(ThumbSpan().first, 84 + 16, 1e-3);  // the thumb follows the pointer
        DragTo(89 + 16.5f);  // the same position: nothing new
        const size_t before = notes.size();
        DragTo(89 + 16.7f);
        EXPECT_EQ(notes.size(), before);
        DragTo(-50);
        EXPECT_EQ(Pos(), reversed ? 90u : 0u);
        DragTo(400);
        EXPECT_EQ(Pos(), reversed ? 0u : 90u);
        for (const Note& n : notes) EXPECT_EQ(n.code, uint32_t(CTL_SCROLL_SET_POSITION));
        Release(400);
        Tick();
        EXPECT_NEAR(ThumbSpan().first, 156, 1e-3);  // position 90, or reversed 0
        FrameDestroy(bar);
        Tick();
        notes.clear();
    }
}

TEST_F(CtlScrollBar, AThumbThatFillsTheTrackDragsWithoutMovingAnything) {
    for (const CtlScrollRange range : {CtlScrollRange{0, 9}, CtlScrollRange{4, 4}}) {
        MakeBar(0, range, 10, 0);
        Press(100);
        EXPECT_EQ(uint32_t(CtlGet71(bar)), uint32_t(CTL_SCROLL_PART_THUMB));
        for (const float c : {0.0f, 50.0f, 150.0f, 300.0f}) DragTo(c);
        Release(300);
        EXPECT_TRUE(notes.empty());
        EXPECT_EQ(Pos(), range.minimum);
        // The arrows still ask; the owner's step is clamped away.
        Press(195);
        Release(195);
        EXPECT_EQ(notes, (Notes{{CTL_SCROLL_STEP_FORWARD, 0}}));
        EXPECT_EQ(Pos(), range.minimum);
        FrameDestroy(bar);
        Tick();
        notes.clear();
    }
}

TEST_F(CtlScrollBar, BringingASpanIntoViewAsksForTheNearestPositionThatShowsIt) {
    struct Case {
        CtlScrollSpan span;
        Notes         want;
    };
    // Position 20, page 10: positions 20 .. 29 are in view.
    const Case cases[] = {
        {{22, 28}, {}},                    // inside
        {{5, 8}, {{10, 5}}},               // above: its first line at the top
        {{40, 45}, {{10, 35}}},            // below: its last line at the bottom
        {{40, 80}, {{10, 40}}},            // below and longer than the page: its start
        {{2, 25}, {{10, 15}}},             // above and longer than the page: its end
        {{5, 50}, {}},                     // covering the view
        {{980, 1500}, {{10, 980}}},        // below, longer than the page: its start
        {{1200, 1300}, {{10, 990}}},       // past the range: clamped
        {{-40, -30}, {{10, 0}}},           // before the range: clamped
    };
    MakeBar(0, {0, 999}, 10, 20);
    follow = false;
    for (const Case& c : cases) {
        notes.clear();
        CtlScrollSpan s = c.span;
        CtlSet76(bar, reinterpret_cast<uintptr_t>(&s));
        EXPECT_EQ(notes, c.want) << c.span.first << " .. " << c.span.last;
        EXPECT_EQ(Pos(), 20u);  // the bar never moves itself
    }
}

TEST_F(CtlScrollBar, TheSizeQueryAnswersMetricsOrDefaultsRaisedToTheAvailableLength) {
    struct Case {
        uint32_t         style;
        CtlScrollMetrics metrics;
        FrameSize        avail, want;
    };
    const Case cases[] = {
        {0, {0, 0}, {0, 0}, {12, 24}},  // unlimited: nothing to raise to
        {0, {0, 0}, {40, 300}, {12, 300}},
        {CTL_SCROLL_ARROWS_ONLY, {0, 0}, {40, 300}, {12, 24}},
        {0, {8, 20}, {0, 0}, {8, 40}},
        {CTL_SCROLL_HORIZONTAL, {0, 0}, {300, 40}, {300, 12}},
        {CTL_SCROLL_HORIZONTAL | CTL_SCROLL_ARROWS_ONLY, {16, 10}, {300, 40}, {20, 16}},
    };
    for (const Case& c : cases) {
        G().metrics = c.metrics;
        MakeBar(c.style, {0, 99}, 10, 0);
        const FrameSize s = FrameMeasure(bar, c.avail);
        EXPECT_EQ(s.width, c.want.width) << c.style << " " << c.avail.width;
        EXPECT_EQ(s.height, c.want.height) << c.style << " " << c.avail.width;
        FrameDestroy(bar);
        Tick();
    }
}

TEST_F(CtlScrollBar, ASkinsArrowLengthMovesTheTrackAndArrowsOnlyPaintsNoThumb) {
    G().metrics = {12, 30};
    MakeBar(0, {0, 99}, 10, 0);
    EXPECT_NEAR(ThumbSpan().first, 30, 1e-3);
    const FrameRect track = G().painted.at(CTL_SCROLL_ELEM_TRACK);
    EXPECT_NEAR(track.top - track.bottom, 200 - 60, 1e-3);
    FrameDestroy(bar);
    Tick();
    G().painted.clear();
    MakeBar(CTL_SCROLL_ARROWS_ONLY, {0, 99}, 10, 0);
    EXPECT_EQ(G().painted.count(CTL_SCROLL_ELEM_THUMB), 0u);
    EXPECT_EQ(G().painted.count(CTL_SCROLL_ELEM_TRACK), 0u);
    EXPECT_EQ(G().painted.count(CTL_SCROLL_ELEM_DEC_ARROW), 1u);
    EXPECT_EQ(G().painted.count(CTL_SCROLL_ELEM_INC_ARROW), 1u);
}

// A smooth scroll by 32 ends exactly 32 further however the quarter second
// is cut into frames, through notifications 10 only, and the bar leaves
// the time broadcast afterwards.
TEST_F(CtlScrollBar, ASmoothScrollCoversItsDistanceAtAnyFrameRate) {
    struct Case {
        uint32_t ms, from;
        int32_t  distance;
        uint32_t to;
    };
    const Case cases[] = {
        {16, 100, 32, 132}, {1, 100, 32, 132}, {3, 100, 32, 132}, {7, 100, -32, 68},
        {33, 100, 32, 132}, {300, 100, 32, 132}, {2, 500, 4, 504}, {16, 10, -32, 0}, {16, 985, 32, 990},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ms) + " ms, " + std::to_string(c.distance));
        MakeBar(0, {0, 999}, 10, c.from);
        notes.clear();
        CtlSet75(bar, uintptr_t(intptr_t(c.distance)));
        uint32_t elapsed = 0;
        uint32_t last = c.from;
        while (elapsed < 250) {
            Tick(c.ms);
            elapsed += c.ms;
            // Each step moves on towards the target, never back.
            EXPECT_TRUE(c.distance > 0 ? Pos() >= last : Pos() <= last);
            last = Pos();
        }
        // The frame clock smooths the tick lengths and skips the broadcast
        // of a tick it evens out to nothing, so give it a few more ticks.
        for (int i = 0; i < 20; ++i) Tick(c.ms);
        EXPECT_EQ(Pos(), c.to);
        ASSERT_FALSE(notes.empty());
        for (const Note& n : notes) EXPECT_EQ(n.code, uint32_t(CTL_SCROLL_SET_POSITION));
        const uint32_t seen = G().timeMessages;
        Tick(c.ms);
        Tick(c.ms);
        EXPECT_EQ(G().timeMessages, seen);
        FrameDestroy(bar);
        Tick();
    }
}

TEST_F(CtlScrollBar, APressDropsARunningSmoothScrollAndANewOneReplacesIt) {
    MakeBar(0, {0, 999}, 10, 100);
    CtlSet75(bar, 32);
    Tick(50);
    const uint32_t mid = Pos();
    EXPECT_GT(mid, 100u);
    EXPECT_LT(mid, 132u);
    CtlSet75(bar, -10);  // replaces the first: 10 back from here
    for (int i = 0; i < 20; ++i) Tick(16);
    EXPECT_EQ(Pos(), mid - 10);
    CtlSet75(bar, 64);
    Tick(16);
    const uint32_t pressedAt = Pos();
    follow = false;
    Press(5);  // a press on the decrement arrow ends the animation
    Release(5);
    follow = true;
    notes.clear();
    for (int i = 0; i < 20; ++i) Tick(16);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(Pos(), pressedAt);
}

}  // namespace
