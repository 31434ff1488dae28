// The slider in a started frame system: key steps at the ends, paging
// toward a held pointer on the frame clock, thumb drags that show whole
// values only, the value setter and getter, the size answer from the
// metrics, where track and thumb are painted, and a range of one value.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlSlider.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

// What a handler above the slider saw: every rectangle asked for per
// element, and the metrics it answers (none when thickness is 0).
struct Skin {
    std::map<uint32_t, std::vector<FrameRect>> painted;
    CtlSliderMetrics metrics{0, 0, 0};
};
Skin& G() {
    static Skin s;
    return s;
}
uint32_t SkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        G().painted[p->layer].push_back({p->left, p->bottom, p->right, p->top});
    } else if (rec->msg == CTL_SLIDER_METRICS && G().metrics.trackThickness > 0) {
        *reinterpret_cast<CtlSliderMetrics*>(l) = G().metrics;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

struct Note {
    uint32_t code;
    int32_t  value;
    bool operator==(const Note&) const = default;
};
using Notes = std::vector<Note>;
std::ostream& operator<<(std::ostream& o, const Note& n) { return o << "{" << n.code << ", " << n.value << "}"; }

// A horizontal slider lies at {100, 100}, 208 by 16: the default thumb is
// 8 wide, so the thumb's travel is 200 and position p is under the pointer
// at x = 100 + 4 + 200 p. A vertical one is 16 by 208 at the same place.
class CtlSliderCtl : public CycleTest {
protected:
    FrameId owner = 0, slider = 0;
    Notes   notes;
    double  clock = 0;                 // seconds of frame time fed so far
    std::vector<double> changedAt;     // the clock at each notification 7
    static constexpr float kX = 100, kY = 100, kLong = 208, kThick = 16, kTravel = 200;

    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        G() = Skin{};
        owner = Box("owner", root, 0, 0, 600, 600);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->frame == slider && n->code >= FRAME_NOTIFY_FIRST_USER) {
                notes.push_back({n->code, int32_t(intptr_t(n->wparam))});
                if (n->code == CTL_SLIDER_CHANGED) changedAt.push_back(clock);
            }
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        CycleTest::TearDown();
        G() = Skin{};
    }
    FrameId Make(int32_t minimum, int32_t maximum, int32_t value, uint32_t style = 0) {
        const CtlSliderRange range{minimum, maximum};
        slider = FrameCreate(owner, style | 0x1000, 5, CtlSliderProc, reinterpret_cast<uintptr_t>(&range), nullptr);
        FrameAddHandler(slider, SkinProc, 0);
        const bool vertical = style & CTL_SLIDER_VERTICAL;
        FrameSetRect(slider, {kX, kY}, vertical ? FrameSize{kThick, kLong} : FrameSize{kLong, kThick});
        CtlSet71(slider, uintptr_t(intptr_t(value)));
        Ticks(1);
        return slider;
    }
    int32_t Value() const { return int32_t(CtlGet72(slider)); }
    void Ticks(int n, uint32_t ms = 10) {
        for (int i = 0; i < n; ++i) {
            clock += ms / 1000.0;
            Tick(ms);
        }
    }
    // The screen point over position p of a horizontal slider.
    static FramePoint At(float p) { return {kX + 4 + kTravel * p, kY + kThick / 2}; }
    FrameRect LastThumb() const { return G().painted.at(CTL_SLIDER_ELEM_THUMB).back(); }
};

TEST_F(CtlSliderCtl, KeysStepOneValueAndStopAtTheEnds) {
    const struct {
        int32_t  minimum, maximum, start;
        uint32_t key;
        int32_t  after;
        Notes    want;
    } cases[] = {
        {0, 100, 50, CTL_SLIDER_KEY_UP_A, 51, {{7, 51}}},
        {0, 100, 50, CTL_SLIDER_KEY_UP_B, 51, {{7, 51}}},
        {0, 100, 50, CTL_SLIDER_KEY_DOWN_A, 49, {{7, 49}}},
        {0, 100, 50, CTL_SLIDER_KEY_DOWN_B, 49, {{7, 49}}},
        {0, 100, 0, CTL_SLIDER_KEY_DOWN_A, 0, {}},
        {0, 100, 100, CTL_SLIDER_KEY_UP_A, 100, {}},
        {-10, -3, -4, CTL_SLIDER_KEY_UP_B, -3, {{7, -3}}},
        {-10, -3, -3, CTL_SLIDER_KEY_UP_B, -3, {}},
        {0, 3, 1, 40, 1, {}},  // not a slider key
    };
    for (const auto& c : cases) {
        Make(c.minimum, c.maximum, c.start);
        FrameSetFocus(slider);
        notes.clear();
        KeyDown(c.key);
        KeyUp(c.key);
        EXPECT_EQ(Value(), c.after) << c.minimum << ".." << c.maximum << " from " << c.start << " key " << c.key;
        EXPECT_EQ(notes, c.want) << c.minimum << ".." << c.maximum << " from " << c.start << " key " << c.key;
        FrameDestroy(slider);
        Ticks(1);
    }
}

TEST_F(CtlSliderCtl, HoldingTheButtonOnTheTrackWalksTowardThePointerOnTheClock) {
    Make(0, 10, 2);
    const FramePoint p = At(0.8f);
    Move(p.x, p.y);
    Down(0, p.x, p.y, 1);
    EXPECT_EQ(notes, (Notes{{6, 0}, {7, 3}})) << "the first step at once";
    Ticks(20);  // 0.2 s: before the first repeat
    EXPECT_EQ(Value(), 3);
    Ticks(200);  // 2 s more: far past the pointer's value if it overshot
    EXPECT_EQ(Value(), 8);
    Up(0, p.x, p.y, 0);
    EXPECT_EQ(notes, (Notes{{6, 0}, {7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 7}, {7, 8}, {8, 8}}));
    ASSERT_EQ(changedAt.size(), 6u);
    EXPECT_NEAR(changedAt[1] - changedAt[0], 0.25, 0.015) << "the first repeat after a quarter second";
    for (size_t i = 2; i < changedAt.size(); ++i)
        EXPECT_NEAR(changedAt[i] - changedAt[i - 1], 0.1, 0.015) << "then one value per 1 / range seconds";

    // Released early, the walk stops where it is; the pointer moving while
    // the button is held moves the target.
    Make(0, 10, 8);
    notes.clear();
    const FramePoint low = At(0.1f), lower = At(0.5f);
    Move(low.x, low.y);
    Down(0, low.x, low.y, 1);
    Ticks(30);
    EXPECT_EQ(Value(), 6);
    Move(lower.x, lower.y, 1);
    Ticks(100);
    EXPECT_EQ(Value(), 5) << "the target followed the pointer";
    Up(0, lower.x, lower.y, 0);
    Ticks(50);
    EXPECT_EQ(notes.back(), (Note{8, 5}));
    EXPECT_EQ(Value(), 5);
}

TEST_F(CtlSliderCtl, DraggingTheThumbShowsAndReportsWholeValuesOnly) {
    Make(0, 3, 0);
    const FramePoint grab = At(0);
    Move(grab.x, grab.y);
    Down(0, grab.x, grab.y, 1);
    std::vector<float> places;
    for (int i = 1; i <= 100; ++i) {
        const FramePoint p = At(i / 100.0f);
        Move(p.x, p.y, 1);
        Ticks(1);
        const float left = LastThumb().left;
        if (places.empty() || places.back() != left) places.push_back(left);
    }
    const FramePoint end = At(1);
    Up(0, end.x, end.y, 0);
    EXPECT_EQ(notes, (Notes{{6, 0}, {7, 1}, {7, 2}, {7, 3}, {8, 3}})) << "one 7 per value crossed, one 8";
    ASSERT_EQ(places.size(), 4u) << "the thumb jumps between four places";
    for (size_t i = 0; i < places.size(); ++i) EXPECT_NEAR(places[i], kTravel * float(i) / 3, 0.01) << i;
    EXPECT_EQ(Value(), 3);

    // Grabbed off its centre, the thumb keeps the pointer's offset: a
    // release 2 units short of a value's place lands on that value.
    Make(0, 10, 5);
    notes.clear();
    const FramePoint off{At(0.5f).x + 3, At(0.5f).y};
    Move(off.x, off.y);
    Down(0, off.x, off.y, 1);
    const FramePoint to{At(0.7f).x + 1, off.y};
    Move(to.x, to.y, 1);
    Up(0, to.x, to.y, 0);
    EXPECT_EQ(Value(), 7);
    EXPECT_EQ(notes, (Notes{{6, 0}, {7, 7}, {8, 7}})) << "one move across two values: one 7";
}

TEST_F(CtlSliderCtl, TheValueSetterNeverNotifiesAndRefusesValuesOutsideTheRange) {
    Make(-5, 5, 0);
    notes.clear();
    for (const int32_t v : {-5, 5, 3, 3}) {
        CtlSet71(slider, uintptr_t(intptr_t(v)));
        EXPECT_EQ(Value(), v);
    }
    EXPECT_TRUE(notes.empty());
    // A new range keeps the fraction: the middle of -5..5 is the middle of 0..100.
    CtlSet71(slider, 0);
    const CtlSliderRange wide{0, 100};
    FrameSendMessage(slider, CTL_SLIDER_SET_RANGE, reinterpret_cast<uintptr_t>(&wide), 0);
    EXPECT_EQ(Value(), 50);
    EXPECT_DEATH(CtlSet71(slider, uintptr_t(intptr_t(101))), "");
    EXPECT_DEATH(CtlSet71(slider, uintptr_t(intptr_t(-1))), "");
    EXPECT_DEATH(FrameSendMessage(slider, CTL_SLIDER_GET_VALUE, 0, 0), "");
    EXPECT_TRUE(notes.empty());
}

TEST_F(CtlSliderCtl, TrackAndThumbArePaintedAcrossTheMiddleOfTheAxis) {
    const struct {
        const char*      what;
        uint32_t         style;
        CtlSliderMetrics metrics;  // thickness 0: the slider's own
        FrameRect        track, thumbAt0, thumbAt10;
    } cases[] = {
        {"horizontal", 0, {0, 0, 0}, {0, 6, 208, 10}, {0, 0, 8, 16}, {200, 0, 208, 16}},
        {"vertical", CTL_SLIDER_VERTICAL, {0, 0, 0}, {6, 0, 10, 208}, {4, 0, 12, 16}, {4, 192, 12, 208}},
        {"skinned", 0, {16, 12, 32}, {0, 0, 208, 16}, {0, 2, 32, 14}, {176, 2, 208, 14}},
    };
    for (const auto& c : cases) {
        G() = Skin{};
        G().metrics = c.metrics;
        Make(0, 10, 0, c.style);
        const auto expect = [&](const FrameRect& got, const FrameRect& want, const char* which) {
            EXPECT_NEAR(got.left, want.left, 1e-3) << c.what << " " << which;
            EXPECT_NEAR(got.bottom, want.bottom, 1e-3) << c.what << " " << which;
            EXPECT_NEAR(got.right, want.right, 1e-3) << c.what << " " << which;
            EXPECT_NEAR(got.top, want.top, 1e-3) << c.what << " " << which;
        };
        expect(G().painted.at(CTL_SLIDER_ELEM_TRACK).back(), c.track, "track");
        expect(LastThumb(), c.thumbAt0, "thumb at 0");
        const size_t tracks = G().painted[CTL_SLIDER_ELEM_TRACK].size();
        CtlSet71(slider, 10);
        Ticks(1);
        expect(LastThumb(), c.thumbAt10, "thumb at 10");
        EXPECT_EQ(G().painted[CTL_SLIDER_ELEM_TRACK].size(), tracks) << c.what << ": the track stays";
        FrameDestroy(slider);
        Ticks(1);
    }
}

TEST_F(CtlSliderCtl, TheSizeAnswerFollowsTheMetricsAndTheRange) {
    const struct {
        uint32_t         style;
        int32_t          maximum;
        CtlSliderMetrics metrics;
        FrameSize        want;
    } cases[] = {
        {0, 10, {0, 0, 0}, {80, 16}},                    // 16 x 10 x 0.5
        {CTL_SLIDER_VERTICAL, 10, {0, 0, 0}, {8, 40}},   // 8 x 10 x 0.5
        {0, 4, {20, 12, 32}, {40, 20}},                  // the track is the thicker
        {0, 0, {0, 0, 0}, {0, 16}},                      // one value: no length
    };
    for (const auto& c : cases) {
        G() = Skin{};
        G().metrics = c.metrics;
        Make(0, c.maximum, 0, c.style);
        const FrameSize s = FrameMeasure(slider, {500, 500});
        EXPECT_EQ(s.width, c.want.width) << c.style << " " << c.maximum;
        EXPECT_EQ(s.height, c.want.height) << c.style << " " << c.maximum;
        FrameDestroy(slider);
        Ticks(1);
    }
}

// A one-value range: every fraction and step would divide by the width of
// the range. The thumb stays at the start, the track takes no step and
// starts no timer, keys change nothing, and the value stays.
TEST_F(CtlSliderCtl, AOneValueRangeHasAStillThumb) {
    Make(5, 5, 5);
    EXPECT_EQ(Value(), 5);
    const FrameRect first = LastThumb();
    EXPECT_TRUE(std::isfinite(first.left) && std::isfinite(first.right)) << "no 0 / 0 in the thumb's place";
    EXPECT_EQ(first.left, 0.0f);
    notes.clear();
    const FramePoint p = At(0.9f);
    Move(p.x, p.y);
    Down(0, p.x, p.y, 1);
    Ticks(100);
    Move(At(0.2f).x, p.y, 1);
    Ticks(10);
    Up(0, At(0.2f).x, p.y, 0);
    FrameSetFocus(slider);
    KeyDown(CTL_SLIDER_KEY_UP_A);
    KeyDown(CTL_SLIDER_KEY_DOWN_A);
    Ticks(1);
    EXPECT_EQ(Value(), 5);
    EXPECT_EQ(notes, (Notes{{6, 0}, {8, 5}}));
    EXPECT_EQ(LastThumb().left, 0.0f);

    // Dragging the thumb itself goes nowhere either.
    notes.clear();
    const FramePoint grab = At(0);
    Move(grab.x, grab.y);
    Down(0, grab.x, grab.y, 1);
    Move(At(1).x, grab.y, 1);
    Up(0, At(1).x, grab.y, 0);
    EXPECT_EQ(Value(), 5);
    EXPECT_EQ(notes, (Notes{{6, 0}, {8, 5}}));
}

}  // namespace
