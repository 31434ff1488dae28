// The scrolling view through a started frame system: bars that come and go
// with the content's size (re-measuring the content with the narrower
// client area), alignment of short content, scrolling by bar arrows, track,
// thumb drag and wheel with real pointer input on the frame clock, the
// auxiliary frame, bringing a rectangle into view, passing user messages to
// the content and its notifications to the parent, and content smaller than
// the view, a one-position range and positions beyond the range.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Tests/Engine/Frame/FrameSession.h"

using namespace frtest;

namespace {

// The content: answers the size query with a size the test sets (a width
// of 0 takes the available width, as a list does), and records what it is
// asked and sent.
struct ContentState {
    FrameSize              size{100, 100};
    std::vector<FrameSize> measured;  // available sizes of the size queries
    std::vector<uint32_t>  userMessages;
    uintptr_t              lastArg = 0, lastOut = 0;
};
ContentState& C() {
    static ContentState c;
    return c;
}
uint32_t ContentProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_SIZE_QUERY) {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        C().measured.push_back({q->availWidth, q->availHeight});
        q->answer[0] = C().size.width > 0 ? C().size.width : q->availWidth;
        q->answer[1] = C().size.height;
        return 0;
    }
    if (rec->msg >= FRAME_MSG_FIRST_USER) {
        C().userMessages.push_back(rec->msg);
        C().lastArg = w;
        C().lastOut = l;
        if (l) *reinterpret_cast<uintptr_t*>(l) = 0x5A5A;
        return 7;
    }
    return FrameCallNext(rec, w, l);
}

// A fixed-height frame for the auxiliary slot.
uint32_t AuxProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_SIZE_QUERY) {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = q->availWidth;
        q->answer[1] = 30;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t SkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }
uint32_t OwnerSkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == CTL_VIEW_MSG_BAR_PROC) {
        *reinterpret_cast<FrameProc*>(l) = SkinProc;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

struct Heard {
    uint32_t            code;
    uintptr_t           w, l;
    CtlViewLayoutNotice notice;
};

// The view at {50, 50}, 200 x 150, in an owner that records what the view
// tells it.
class CtlViewTest : public CycleTest {
protected:
    FrameId            owner = 0, view = 0;
    std::vector<Heard> heard;
    static constexpr float kX = 50, kY = 50, kW = 200, kH = 150;

    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        C() = ContentState{};
        owner = Box("owner", root, 0, 0, 600, 600);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->frame == view && n->code >= FRAME_NOTIFY_FIRST_USER) {
                Heard h{n->code, n->wparam, n->lparam, {}};
                if (n->code == CTL_VIEW_NOTIFY_LAYOUT) h.notice = *reinterpret_cast<const CtlViewLayoutNotice*>(n->wparam);
                heard.push_back(h);
            }
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        CycleTest::TearDown();
        C() = ContentState{};
    }
    FrameId MakeView(uint32_t style, FrameSize content, bool withContent = true, bool skin = false) {
        C().size = content;
        const CtlViewContent rec{0, ContentProc, 0};
        view = FrameCreate(owner, style, 5, CtlViewProc, withContent ? reinterpret_cast<uintptr_t>(&rec) : 0, nullptr);
        S().names[view] = "view";
        if (skin) FrameAddHandler(view, OwnerSkinProc, 0);
        FrameSetRect(view, {kX, kY}, {kW, kH});
        Tick();
        return view;
    }
    void Relayout() {
        FrameInvalidateLayout(view);
        Tick();
    }
    FrameId Content() const { return CtlViewGetContent(view); }
    FrameId VBar() const { return FrameGetChild(view, CTL_VIEW_CHILD_VBAR); }
    FrameId HBar() const { return FrameGetChild(view, CTL_VIEW_CHILD_HBAR); }
    FrameId Clip() const { return FrameGetChild(view, CTL_VIEW_CHILD_CLIP); }
    CtlViewScrollState V() const {
        CtlViewScrollState s{};
        CtlViewGetVScroll(&s, view);
        return s;
    }
    CtlViewScrollState H() const {
        CtlViewScrollState s{};
        CtlViewGetHScroll(&s, view);
        return s;
    }
    // The content's local rectangle and its lower left corner as seen in
    // the clip frame (with the scroll offset).
    FrameRect Local(FrameId f) const {
        FramePoint pos;
        FrameSize  size;
        FrameGetGeometry(f, &pos, &size, nullptr, nullptr);
        return {pos.x, pos.y, pos.x + size.width, pos.y + size.height};
    }
    FramePoint Shown() const { return FrameMapPoint(Content(), {0, 0}, Clip()); }
    // Ticks of 16 ms for a little over a quarter second.
    static void Settle() {
        for (int i = 0; i < 24; ++i) Tick(16);
    }
    void Wheel(int32_t amount) {
        Mouse(FRAME_EVT_MOUSE_WHEEL, uint32_t(amount), kX + 80, kY + 70, 0);
    }
};

TEST_F(CtlViewTest, ContentThatFitsHasNoBarAndGrowingItAddsOneAndMeasuresAgainNarrower) {
    MakeView(CTL_VIEW_VBAR_RIGHT, {0, 100});
    EXPECT_EQ(VBar(), 0u);
    EXPECT_EQ(Local(Content()).right - Local(Content()).left, kW);
    EXPECT_EQ(Local(Content()).top, kH);  // top-aligned
    // Within 0.1 of the client height still fits.
    C().size.height = kH + 0.05f;
    Relayout();
    EXPECT_EQ(VBar(), 0u);
    heard.clear();
    C().measured.clear();
    C().size.height = 400;
    Relayout();
    ASSERT_NE(VBar(), 0u);
    // Measured first with unlimited height at the full width, then again at
    // the width the bar leaves: 200 - 12 - 4.
    ASSERT_GE(C().measured.size(), 2u);
    EXPECT_EQ(C().measured.back().width, kW - 12 - 4);
    EXPECT_EQ(Local(Content()).right - Local(Content()).left, kW - 16);
    EXPECT_EQ(Local(VBar()).left, kW - 12);
    const CtlViewScrollState v = V();
    EXPECT_EQ(v.page, 150u);
    EXPECT_EQ(v.minimum, 0u);
    EXPECT_EQ(v.maximum, 400u);
    EXPECT_EQ(v.position, 0u);
    EXPECT_EQ(H().page, 0u);  // no horizontal bar: all 0
    // The parent heard of the new content size with the bars before and after.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, CTL_VIEW_NOTIFY_LAYOUT);
    EXPECT_EQ(heard[0].notice.oldSize.height, kH + 0.05f);
    EXPECT_EQ(heard[0].notice.newSize.height, 400);
    EXPECT_EQ(heard[0].notice.vBefore.page, 0u);
    EXPECT_EQ(heard[0].notice.vAfter.page, 150u);
    EXPECT_EQ(heard[0].notice.vAfter.maximum, 400u);
    // Shrinking it again takes the bar away.
    C().size.height = 90;
    Relayout();
    EXPECT_EQ(VBar(), 0u);
}

TEST_F(CtlViewTest, ShortContentSitsAtTheBottomOrRightWithTheAlignStylesAndScrollsOnceTaller) {
    MakeView(CTL_VIEW_VBAR_RIGHT | CTL_VIEW_BOTTOM_ALIGN | CTL_VIEW_RIGHT_ALIGN, {60, 40});
    EXPECT_EQ(Local(Content()).bottom, 0);
    EXPECT_EQ(Local(Content()).left, kW - 60);
    C().size = {60, 300};
    Relayout();
    ASSERT_NE(VBar(), 0u);
    EXPECT_EQ(Local(Content()).top, kH);
    CtlViewSetVScrollPos(view, 50);
    Tick();
    EXPECT_EQ(Shown().y, kH - 300 + 50);
}

TEST_F(CtlViewTest, SettingThePositionMovesTheContentAtOnceAndTheSameValueDoesNothing) {
    MakeView(CTL_VIEW_VBAR_RIGHT | CTL_VIEW_HBAR_BOTTOM, {500, 600});
    ASSERT_NE(VBar(), 0u);
    ASSERT_NE(HBar(), 0u);
    // Client: 200 - 16 wide, 150 - 16 high.
    const float ch = kH - 16;
    EXPECT_EQ(V().page, uint32_t(ch));
    EXPECT_EQ(H().page, uint32_t(kW - 16));
    CtlViewSetVScrollPos(view, 100);
    CtlViewSetHScrollPos(view, 30);
    Tick();
    EXPECT_EQ(Shown().y, ch - 600 + 100);
    EXPECT_EQ(Shown().x, -30);
    // The same value again: no notification, nothing moves.
    uint32_t seen = 0;
    On(owner, FRAME_MSG_NOTIFY, [&seen](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
        ++seen;
        return FrameCallNext(r, w, l);
    });
    CtlViewSetVScrollPos(view, 100);
    Tick();
    EXPECT_EQ(Shown().y, ch - 600 + 100);
    EXPECT_EQ(seen, 0u);
}

TEST_F(CtlViewTest, ArrowsTrackAndWheelScrollSmoothlyByTheLineStepAndThePage) {
    MakeView(CTL_VIEW_VBAR_RIGHT, {0, 1000});
    ASSERT_NE(VBar(), 0u);
    const float barX = kX + kW - 6;
    // The increment arrow at the bottom of the bar: one line step of 32,
    // reached over a quarter second through the bar's position messages.
    Click(0, barX, kY + 5);
    Tick(16);
    EXPECT_GT(V().position, 0u);
    EXPECT_LT(V().position, 32u);
    Settle();
    EXPECT_EQ(V().position, 32u);
    EXPECT_EQ(Shown().y, kH - 1000 + 32);
    // The track below the thumb: a page less a line, 150 - 32.
    Click(0, barX, kY + 30);
    Settle();
    EXPECT_EQ(V().position, 32u + 118u);
    // The wheel: a positive notch back up by a line step, a negative one down.
    Wheel(1);
    Settle();
    EXPECT_EQ(V().position, 150u - 32u);
    CtlViewSetLineStep(view, 10);
    Wheel(-1);
    Settle();
    EXPECT_EQ(V().position, 128u);
    // The decrement arrow at the top.
    Click(0, barX, kY + kH - 5);
    Settle();
    EXPECT_EQ(V().position, 118u);
}

// A page keeps a line step of the old view in sight; a view no taller than
// the line step still pages forwards by its height, not backwards.
TEST_F(CtlViewTest, PageKeysPageForwardEvenInAViewShorterThanALineStep) {
    struct Case {
        uint32_t lineStep, want;
    };
    const Case cases[] = {{32, 150 - 32}, {150, 150}, {400, 150}};
    for (const Case& c : cases) {
        MakeView(CTL_VIEW_VBAR_RIGHT, {0, 3000});
        CtlViewSetLineStep(view, c.lineStep);
        FrameSetFocus(VBar());
        KeyDown(26);  // Page Down
        KeyUp(26);
        Settle();
        EXPECT_EQ(V().position, c.want) << "line step " << c.lineStep;
        KeyDown(27);  // Page Up
        KeyUp(27);
        Settle();
        EXPECT_EQ(V().position, 0u) << "line step " << c.lineStep;
        FrameDestroy(view);
        Tick();
    }
}

TEST_F(CtlViewTest, DraggingTheThumbScrollsTheContentAtOnce) {
    MakeView(CTL_VIEW_VBAR_RIGHT, {0, 1000});
    // Track 150 - 24 = 126, thumb max(126 * 150 / 1001, min(63, 32)) = 32,
    // u = 94 / 851 per position.
    const float barX = kX + kW - 6, top = kY + kH - 12;
    Down(0, barX, top - 10, 1);
    Move(barX, top - 10 - 47.3f, 1);  // about half the free track
    EXPECT_EQ(V().position, uint32_t(std::lround(47.3 * 851 / 94)));
    Tick();
    EXPECT_EQ(Shown().y, kH - 1000 + float(V().position));
    Move(barX, 0, 1);
    EXPECT_EQ(V().position, 851u);
    Up(0, barX, 0, 0);
    Tick();
    EXPECT_EQ(Shown().y, kH - 1000 + 851);
}

TEST_F(CtlViewTest, ARecordedSessionScrollsByThumbDragAndArrowClick) {
    MakeView(CTL_VIEW_VBAR_RIGHT, {0, 1000});
    const float barX = kX + kW - 6, top = kY + kH - 12;
    Session s;
    s.Drag({{barX, top - 10}, {barX, top - 30}, {barX, top - 10 - 47.3f}});
    s.Click({barX, kY + 5});  // the increment arrow
    for (int i = 0; i < 20; ++i) s.Tick();
    EXPECT_GT(s.Play(), 20u);
    EXPECT_EQ(V().position, uint32_t(std::lround(47.3 * 851 / 94)) + 32);
    EXPECT_EQ(Shown().y, kH - 1000 + float(V().position));
}

TEST_F(CtlViewTest, TheWheelReachesTheViewOnlyWhenItCanScroll) {
    MakeView(CTL_VIEW_VBAR_RIGHT, {0, 100});
    uint32_t ownerWheels = 0;
    FrameSetMouseMask(owner, FRAME_MOUSE_WHEEL, 0);
    On(owner, FRAME_MSG_MOUSE_WHEEL, [&ownerWheels](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
        ++ownerWheels;
        return FrameCallNext(r, w, l);
    });
    Wheel(-1);
    EXPECT_EQ(ownerWheels, 1u);  // no bar: the view lets it through
    C().size.height = 500;
    Relayout();
    Wheel(-1);
    Settle();
    EXPECT_EQ(ownerWheels, 1u);
    EXPECT_EQ(V().position, 32u);
    // Bars disabled: they exist but the wheel goes past the view again.
    CtlViewEnableScrollBars(view, false);
    Tick();
    ASSERT_NE(VBar(), 0u);
    EXPECT_FALSE(FrameIsEnabled(VBar()));
    Wheel(-1);
    EXPECT_EQ(ownerWheels, 2u);
}

// A content smaller than the view with bars forced, a one-position range
// and a position beyond the range: every position clamps and nothing
// divides by zero.
TEST_F(CtlViewTest, ContentSmallerThanTheViewAndPositionsBeyondTheRangeClamp) {
    struct Case {
        const char* name;
        FrameSize   content;
        uint32_t    ask, want;
    };
    const Case cases[] = {
        {"content smaller than the view", {50, 40}, 500, 0},
        {"no content height at all (a one-position range)", {50, 0}, 1, 0},
        {"content just past the view", {50, 150.5f}, 9, 2},  // range 0..151, page 150
        {"beyond the range", {50, 400}, 100000, 251},        // range 0..400, page 150
        {"far beyond", {50, 400}, 0xFFFFFFFFu, 251},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeView(CTL_VIEW_VBAR_RIGHT | CTL_VIEW_BARS_ALWAYS, c.content);
        ASSERT_NE(VBar(), 0u);
        CtlViewSetVScrollPos(view, c.ask);
        EXPECT_EQ(V().position, c.want);
        // Drag the thumb from end to end and turn the wheel both ways.
        const float barX = kX + kW - 6;
        Down(0, barX, kY + kH - 14, 1);
        Move(barX, kY - 100, 1);
        Move(barX, kY + kH + 100, 1);
        Up(0, barX, kY + kH + 100, 0);
        Wheel(-1);
        Settle();
        Wheel(1);
        Settle();
        EXPECT_LE(V().position, c.want);
        const CtlViewScrollState v = V();
        EXPECT_LE(uint64_t(v.position), uint64_t(v.maximum) + 1 - std::min<uint64_t>(v.page, v.maximum + 1));
        FrameDestroy(view);
        Tick();
    }
}

// Content taller than 16 bits of units scrolls as far as any other: the
// position moves the content by as much, up to the content's end.
TEST_F(CtlViewTest, ContentTallerThanSixteenBitsScrollsToItsEnd) {
    struct Case {
        float    height;
        uint32_t position;
    };
    const Case cases[] = {{600, 450}, {40000, 20000}, {40000, 39850}, {100000, 70000}, {100000, 99850}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        SCOPED_TRACE(c.position);
        MakeView(CTL_VIEW_VBAR_RIGHT, {50, c.height});
        ASSERT_NE(VBar(), 0u);
        CtlViewSetVScrollPos(view, c.position);
        Tick();
        EXPECT_EQ(V().position, c.position);
        // The position's units lie below the clip's top.
        EXPECT_EQ(Shown().y, kH - c.height + float(c.position));
        FrameDestroy(view);
        Tick();
    }
}

TEST_F(CtlViewTest, TheAuxiliaryFrameSitsAboveTheContentAndCanBeTurnedOff) {
    MakeView(CTL_VIEW_VBAR_RIGHT, {0, 400});
    CtlViewSetAuxFrame(view, {0, AuxProc, 0});
    Tick();
    const FrameId aux = CtlViewGetAuxFrame(view);
    ASSERT_NE(aux, 0u);
    EXPECT_EQ(Local(aux).top, kH);
    EXPECT_EQ(Local(aux).bottom, kH - 30);
    EXPECT_EQ(Local(aux).right, kW - 16);  // beside the bar
    EXPECT_EQ(V().page, uint32_t(kH - 30));
    EXPECT_EQ(Local(Clip()).top, kH - 30);
    CtlViewEnableAuxFrame(view, false);
    Tick();
    EXPECT_EQ(V().page, uint32_t(kH));
    // Replacing it destroys the old one.
    CtlViewSetAuxFrame(view, {0, AuxProc, 0});
    Tick();
    EXPECT_FALSE(FrameIsValid(aux));
    EXPECT_EQ(V().page, uint32_t(kH - 30));
    // A view lower than the auxiliary frame leaves an empty client area.
    FrameSetSize(view, {kW, 20});
    Tick();
    EXPECT_EQ(Local(Clip()).top - Local(Clip()).bottom, 0);
}

TEST_F(CtlViewTest, ScrollToRectBringsARectangleOfTheContentIntoView) {
    MakeView(CTL_VIEW_VBAR_RIGHT | CTL_VIEW_HBAR_BOTTOM, {1000, 1000});
    // Client 184 x 134; vertical range 0..1000, so content y maps to
    // position 1000 - y. The cases run one after the other.
    struct Case {
        FrameRect rect;
        uint32_t  v, h;
    };
    const Case cases[] = {
        {{10, 500, 20, 550}, 500 - 134, 0},      // below: its bottom at the client's bottom
        {{10, 900, 20, 950}, 50, 0},             // above: its top at the client's top
        {{10, 920, 20, 930}, 50, 0},             // in view: nothing moves
        {{700.5f, 0, 720, 10}, 1000 - 134, 720 - 184},
        {{0, 0, 1000, 1000}, 1000 - 134, 720 - 184},  // taller than the view, reaching its top edge
    };
    for (const Case& c : cases) {
        CtlViewScrollToRect(view, c.rect);
        EXPECT_EQ(V().position, c.v) << c.rect.bottom;
        EXPECT_EQ(H().position, c.h) << c.rect.left;
    }
}

TEST_F(CtlViewTest, UserMessagesGoToTheContentAndItsNotificationsToTheParent) {
    MakeView(CTL_VIEW_VBAR_RIGHT, {0, 400});
    uintptr_t out = 0;
    EXPECT_EQ(FrameSendMessage(view, 75, 0x1234, reinterpret_cast<uintptr_t>(&out)), 7u);
    EXPECT_EQ(C().userMessages, (std::vector<uint32_t>{75}));
    EXPECT_EQ(C().lastArg, 0x1234u);
    EXPECT_EQ(out, 0x5A5Au);
    // The view's own messages stay with it.
    CtlViewSetLineStep(view, 8);
    EXPECT_EQ(C().userMessages.size(), 1u);
    // A notification of the content reaches the owner as the view's.
    heard.clear();
    FrameNotifyParent(Content(), 9, 41, 42);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, 9u);
    EXPECT_EQ(heard[0].w, 41u);
    EXPECT_EQ(heard[0].l, 42u);
    // A new content replaces the old one.
    const FrameId old = Content();
    CtlViewSetContent(view, {0, ContentProc, 0});
    Tick();
    EXPECT_FALSE(FrameIsValid(old));
    EXPECT_NE(Content(), 0u);
}

TEST_F(CtlViewTest, AProcedureAboveTheViewIsPushedOnEveryBarItCreates) {
    MakeView(CTL_VIEW_VBAR_LEFT | CTL_VIEW_HBAR_TOP, {500, 500}, true, true);
    ASSERT_NE(VBar(), 0u);
    ASSERT_NE(HBar(), 0u);
    EXPECT_TRUE(FrameHasHandler(VBar(), SkinProc));
    EXPECT_TRUE(FrameHasHandler(HBar(), SkinProc));
    EXPECT_EQ(Local(VBar()).left, 0);
    EXPECT_EQ(Local(HBar()).top, kH);
    EXPECT_EQ(Local(Clip()).left, 16);
    EXPECT_EQ(Local(Clip()).top, kH - 16);
}

TEST_F(CtlViewTest, AViewWithoutContentPlacesNothing) {
    MakeView(CTL_VIEW_VBAR_RIGHT | CTL_VIEW_BARS_ALWAYS, {0, 400}, false);
    EXPECT_EQ(Content(), 0u);
    EXPECT_EQ(VBar(), 0u);
    EXPECT_EQ(FrameMeasure(view, {0, 0}).width, 0);
    Wheel(1);
    Tick();
    CtlViewSetContent(view, {0, ContentProc, 0});
    Tick();
    EXPECT_NE(VBar(), 0u);
}

}  // namespace
