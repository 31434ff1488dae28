// Mouse routing: hover, presses and releases, the wheel, relative motion,
// modal frames, auto-close popups, drag and drop, and frames destroyed in
// the middle of it all.
#include <cmath>

#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

using Log = std::vector<std::string>;
// Passed as both coordinates, it stands for a pointer that has no position at all.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Fixture with two sibling frames that do not touch: a covers 100 to 200 on both axes, b covers x
// 300 to 400 at the same height. So (150, 150) is over a and (350, 150) over b.
class FrMouse : public CycleTest {
protected:
    FrameId a = 0, b = 0;
    void SetUp() override {
        CycleTest::SetUp();
        a = Box("a", 0, 100, 100, 100, 100);
        b = Box("b", 0, 300, 100, 100, 100);
        Tick();
        // Creating the frames and the first tick log messages of their own; draining them here
        // lets a test compare its log from the first pointer event on.
        TakeLog();
    }
    // Keeps the mouse and drag messages so that unrelated traffic cannot break an exact
    // comparison. As the tests use them: 34 press, 44 release, 35 hover change, 42 move, 45 wheel;
    // for drags 39 target enter or leave, 40 drop query, 37 drag move, 38 drop, 36 drag end.
    static Log MouseLog(const Log& log) { return Only(log, {34, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45}); }
};

TEST_F(FrMouse, HoverPressAndReleaseReachTheFrameUnderThePointer) {
    std::vector<FrameMouseRecord> seen;
    On(a, FRAME_MSG_MOUSE_DOWN, [&](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        seen.push_back(*reinterpret_cast<FrameMouseRecord*>(w));
        return 0;
    });
    Move(150, 160);
    EXPECT_EQ(FrameGetMouseFrame(), a);
    EXPECT_TRUE(FrameIsMouseOver(a));
    // The last three arguments are the held-button mask, the modifiers and the double-click flag.
    // With a's origin at (100, 100), the point (150, 160) must arrive as (50, 60).
    Mouse(FRAME_EVT_MOUSE_DOWN, 0, 150, 160, 1, 4, 1);
    Up(0, 150, 160, 0);
    Move(350, 150);
    // 35 comes on leaving as well as on entering: the second "a 35" is a losing the pointer, and
    // it precedes b's own 35 and 42.
    EXPECT_EQ(MouseLog(TakeLog()), (Log{"a 35", "a 42", "a 34", "a 44", "a 35", "b 35", "b 42"}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].button, 0u);
    EXPECT_EQ(seen[0].doubleClick, 1u);
    EXPECT_NEAR(seen[0].x, 50, 1e-3);  // relative to a's client origin
    EXPECT_NEAR(seen[0].y, 60, 1e-3);
    EXPECT_EQ(seen[0].over, 1u);
    EXPECT_EQ(seen[0].held, 1u);
    EXPECT_EQ(seen[0].modifiers, 4u);
    EXPECT_FALSE(FrameIsMouseOver(a));
}

TEST_F(FrMouse, ThePressedFrameKeepsThePointerWhileAButtonIsHeld) {
    Move(150, 150);
    Down(0, 150, 150, 1);
    TakeLog();
    Move(350, 150, 1);    // over b, left held: a gets the move, over 0
    // The held mask has one bit per button, 1 << button, so left plus button 2 is 1 + 4 = 5.
    Down(2, 350, 150, 5); // a second button: still a
    EXPECT_EQ(FrameGetMouseFrame(), a);
    // Button 2 is still down (mask 4), so this release must not hand the pointer to b; a gets the
    // next release too.
    Up(0, 350, 150, 4);
    Up(2, 350, 150, 0);
    EXPECT_EQ(MouseLog(TakeLog()), (Log{"a 42", "a 34", "a 44", "a 44"}));
}

TEST_F(FrMouse, ASecondPressOfAHeldButtonNeedsOneRelease) {
    Move(150, 150);
    Down(0, 150, 150, 1);
    Down(0, 150, 150, 1);  // a record file may repeat a press
    Up(0, 150, 150, 0);
    Up(0, 150, 150, 0);
    // Both presses are delivered, but the first release already frees the button, so the second
    // one finds nothing held and sends no 44.
    EXPECT_EQ(MouseLog(TakeLog()), (Log{"a 35", "a 42", "a 34", "a 34", "a 44"}));
}

TEST_F(FrMouse, ParentsHearOfPressesInTheirChildren) {
    // Placed at (10, 10) inside a, the child covers 110 to 130 on screen, which puts (115, 115)
    // over it.
    const FrameId child = Box("child", a, 10, 10, 20, 20);
    Tick();
    Move(115, 115);
    TakeLog();
    Down(0, 115, 115, 1);
    const Log log = Only(TakeLog(), {34, 46, 47});
    // The notice passes through the child first, as 47, and then reaches the parent as 46. The
    // press itself, 34, goes to the child and not to a.
    EXPECT_EQ(log, (Log{"child 34", "child 47 child code 5", "a 46 child code 5"}));
    EXPECT_TRUE(FrameIsValid(child));
}

TEST_F(FrMouse, ACaptionHitSetsNoHoverAndSendsNoPress) {
    On(a, FRAME_MSG_HIT_OUTER, [](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        *reinterpret_cast<FrameHitRecord*>(w)->result = 2;  // a nonclient part
        return 0;
    });
    Move(150, 150);
    Down(0, 150, 150, 1);
    EXPECT_EQ(FrameGetMouseFrame(), 0u);
    EXPECT_EQ(MouseLog(TakeLog()), Log{});
}

TEST_F(FrMouse, AModalFrameHidesEverythingBelowIt) {
    const FrameId modal = Box("modal", 0, 600, 600, 50, 50, FRAME_STYLE_MODAL);
    Tick();
    Move(150, 150);
    EXPECT_EQ(FrameGetMouseFrame(), 0u);  // a is below the modal frame
    Move(610, 610);
    EXPECT_EQ(FrameGetMouseFrame(), modal);
}

TEST_F(FrMouse, WheelOnlyForFramesThatAskAndExtraButtonsAreKeys) {
    Move(150, 150);
    // a has not set its wheel bit yet, so the log below holds just the hover and move from the
    // line before.
    Mouse(FRAME_EVT_MOUSE_WHEEL, 120, 150, 150, 0);
    EXPECT_EQ(MouseLog(TakeLog()), (Log{"a 35", "a 42"}));
    FrameSetMouseMask(a, FRAME_MOUSE_WHEEL, 0);
    Mouse(FRAME_EVT_MOUSE_WHEEL, 120, 150, 150, 0);
    EXPECT_EQ(MouseLog(TakeLog()), (Log{"a 45"}));
    // Button 3 arrives as key 110. It follows the key binding and not the pointer: b gets 30 and
    // 32 although the pointer is over a, and a sees neither 34 nor 44.
    FrameBindKey(b, 110, 0);
    Down(3, 150, 150, 8);
    Up(3, 150, 150, 0);
    EXPECT_EQ(Only(TakeLog(), {30, 32, 34, 44}), (Log{"b 30", "b 32"}));
}

TEST_F(FrMouse, NoPositionHitsNothing) {
    Move(150, 150);
    EXPECT_EQ(FrameGetMouseFrame(), a);
    Move(kInf, kInf);
    EXPECT_EQ(FrameGetMouseFrame(), 0u);
    Down(0, kInf, kInf, 1);
    EXPECT_EQ(Only(TakeLog(), {34}), Log{});
    // Balances the press above, so the test does not end with a button down.
    Up(0, kInf, kInf, 0);
}

TEST_F(FrMouse, RelativeMotionGoesToTheHoldersInUiUnits) {
    std::vector<float> d;
    On(a, FRAME_MSG_MOUSE_DELTA, [&](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        auto* r = reinterpret_cast<FrameMouseRecord*>(w);
        d = {r->x, r->y, float(r->over)};
        return 0;
    });
    Move(150, 150);
    Down(0, 150, 150, 1);
    // Motion comes as a fraction of the screen and is scaled to a 1024 by 768 UI: 0.5 * 1024 = 512
    // and -0.25 * 768 = -192. The fifth field is the held mask; with left held, a receives the
    // motion.
    MouseEvt e{5, 0, 0.5f, -0.25f, 1, 0};
    Send(FRAME_EVT_MOUSE_DELTA, &e, sizeof e);
    EXPECT_EQ(d, (std::vector<float>{512, -192, 0}));
    LogCapture log;
    // The same kind of event with a held mask of 0 has no holder to go to. The capture is set up
    // first so that it sees the refusal.
    MouseEvt empty{5, 0, 0.5f, 0.5f, 0, 0};
    Send(FRAME_EVT_MOUSE_DELTA, &empty, sizeof empty);  // refused, logged
    EXPECT_TRUE(LogCapture::Has("relative mouse motion without a button down"));
}

TEST_F(FrMouse, AutoClosePopupsCloseOnClicksOutsideThemAndTheirParent) {
    const FrameId menu = Box("menu", a, 0, 0, 50, 50, FRAME_STYLE_AUTO_CLOSE | FRAME_STYLE_POPUP);
    Tick();
    // The menu covers 100 to 150 on screen, so this point is inside a but outside the menu.
    Click(0, 190, 190);  // on the popup's parent
    EXPECT_TRUE(FrameIsValid(menu));
    Click(0, 110, 110);  // inside it
    EXPECT_TRUE(FrameIsValid(menu));
    Click(0, 350, 150);  // elsewhere
    EXPECT_FALSE(FrameIsValid(menu));
    const FrameId again = Box("again", a, 0, 0, 50, 50, FRAME_STYLE_AUTO_CLOSE | FRAME_STYLE_POPUP);
    Tick();
    KeyDown(9);  // Escape closes it and is consumed
    KeyUp(9);
    EXPECT_FALSE(FrameIsValid(again));
    // A new auto-close popup replaces the current one unless that one
    // contains it; when the current one goes, its nearest auto-close
    // ancestor takes its place.
    const FrameId one = Box("one", 0, 0, 0, 10, 10, FRAME_STYLE_AUTO_CLOSE | FRAME_STYLE_POPUP);
    const FrameId inner = Box("inner", one, 0, 0, 5, 5, FRAME_STYLE_AUTO_CLOSE);
    EXPECT_TRUE(FrameIsValid(one));
    FrameDestroy(inner);
    const FrameId two = Box("two", 0, 0, 0, 10, 10, FRAME_STYLE_AUTO_CLOSE | FRAME_STYLE_POPUP);
    EXPECT_FALSE(FrameIsValid(one));  // it was current again
    EXPECT_TRUE(FrameIsValid(two));
}

// Adds a drag on top of the two frames: a is the source, b the target. The target's reply is read
// from answer when the query arrives, so a test may change it after SetUp, and endResults collects
// what the source is told at the end.
class FrDrag : public FrMouse {
protected:
    FrameId target = 0;
    uint32_t answer = 1;
    std::vector<uint32_t> endResults;
    void SetUp() override {
        FrMouse::SetUp();
        target = b;
        FrameSetMouseMask(target, FRAME_MOUSE_DROP, 0);
        On(target, FRAME_MSG_DROP_QUERY, [this](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
            auto* r = reinterpret_cast<FrameDragRecord*>(w);
            *reinterpret_cast<int32_t*>(r->result) = int32_t(answer);
            return 0;
        });
        On(a, FRAME_MSG_DRAG_END, [this](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
            // Here result holds the outcome itself, while in the drop query above it holds the
            // address to write the answer to.
            endResults.push_back(uint32_t(reinterpret_cast<FrameDragRecord*>(w)->result));
            return 0;
        });
    }
    // Makes a press on a begin the drag from inside the press handler. With flag 1 the drag
    // outlives the release and the next press drops; with 0 the release drops. The payload is
    // static, so its bytes stay valid after the handler returns.
    void StartOnPress(uint32_t flags) {
        On(a, FRAME_MSG_MOUSE_DOWN, [flags](FrameMsgRecord* r, uintptr_t, uintptr_t) -> uint32_t {
            static const char payload[] = "payload";
            FrameBeginDrag(r->frame, 0, flags, 42, payload, sizeof payload);
            return 0;
        });
    }
};

TEST_F(FrDrag, ClickToPickUpAndClickToDrop) {
    StartOnPress(1);
    Move(150, 150);
    Down(0, 150, 150, 1);
    Up(0, 150, 150, 0);  // the drag survives the release
    EXPECT_TRUE(FrameIsDragging());
    TakeLog();
    Move(350, 150);
    Down(0, 350, 150, 1);  // drops
    EXPECT_FALSE(FrameIsDragging());
    // The move gives 39, 40 and the source's 37. The press asks again with 40 before the drop 38,
    // then the source gets its end 36 and the target its leaving 39. No 34 appears, because the
    // press is used up by the drop.
    EXPECT_EQ(MouseLog(TakeLog()), (Log{"b 39", "b 40", "a 37", "b 40", "b 38", "a 36", "b 39"}));
    EXPECT_EQ(endResults, (std::vector<uint32_t>{1}));
}

TEST_F(FrDrag, ARefusingTargetGetsNoDrop) {
    StartOnPress(0);
    answer = 0;
    Move(150, 150);
    Down(0, 150, 150, 1);
    Move(350, 150, 1);
    TakeLog();
    Up(0, 350, 150, 0);
    // The answer 0 leaves out 38, but the source still gets its end, with result 0, and afterwards
    // its ordinary release 44.
    EXPECT_EQ(MouseLog(TakeLog()), (Log{"b 40", "a 36", "b 39", "a 44"}));
    EXPECT_EQ(endResults, (std::vector<uint32_t>{0}));
}

TEST_F(FrDrag, EscapeCancelsTheDrag) {
    StartOnPress(0);
    Move(150, 150);
    Down(0, 150, 150, 1);
    KeyDown(9);
    EXPECT_FALSE(FrameIsDragging());
    // A cancelled drag still tells its source, with result 0, even though answer is 1 in this
    // test.
    EXPECT_EQ(endResults, (std::vector<uint32_t>{0}));
}

// Frames destroyed inside their own mouse messages, and drags whose source
// or target dies on the way (run under AddressSanitizer).
struct Teardown {
    const char* what;
    char        frame;  // 's' the drag source a, 't' the target b, 'p' a's parent w
    uint32_t    msg;
    uint32_t    victim; // 's', 't', 'p': which frame the handler destroys
};

class FrMouseTeardown : public CycleTest {};

TEST_F(FrMouseTeardown, FramesDestroyedInTheirOwnMessagesLeaveNothingBehind) {
    // One pointer sequence serves all rows: the hover brings 35 and 42, the press 34 and the
    // parent's 46, the drag 39, 40 and 37, the release 38, 36 and 44, and the wheel 45. A new row
    // needs a message that this sequence reaches.
    const Teardown cases[] = {
        {"source in its hover enter", 's', 35, 's'},
        {"source in its move", 's', 42, 's'},
        {"source in its press", 's', 34, 's'},
        {"parent in the press notice", 'p', 46, 'p'},
        {"source in its drag move", 's', 37, 's'},
        {"target in its drop-target enter", 't', 39, 't'},
        {"target in its drop query", 't', 40, 't'},
        {"target in its drop", 't', 38, 't'},
        {"source in its drag end", 's', 36, 's'},
        {"target destroys the source in the drop query", 't', 40, 's'},
        {"source destroys the target in its drag move", 's', 37, 't'},
        {"source in its release", 's', 44, 's'},
        {"source in its wheel", 's', 45, 's'},
        {"target in its hit test", 't', 21, 't'},
    };
    for (const Teardown& c : cases) {
        const FrameId w = Box("w", 0, 50, 50, 600, 400);
        // Relative to w at (50, 50), s lands at (100, 100) and t at (300, 100), so the pointer
        // positions used below hit them.
        const FrameId s = Box("s", w, 50, 50, 100, 100);
        const FrameId t = Box("t", w, 250, 50, 100, 100);
        FrameSetMouseMask(t, FRAME_MOUSE_DROP, 0);
        FrameSetMouseMask(s, FRAME_MOUSE_WHEEL, 0);
        Tick();
        auto id = [&](char k) { return k == 's' ? s : k == 't' ? t : w; };
        On(s, FRAME_MSG_MOUSE_DOWN, [](FrameMsgRecord* r, uintptr_t, uintptr_t) -> uint32_t {
            FrameBeginDrag(r->frame, 0, 0, 1, "data", 5);
            return 0;
        });
        On(t, FRAME_MSG_DROP_QUERY, [](FrameMsgRecord*, uintptr_t wp, uintptr_t) -> uint32_t {
            *reinterpret_cast<int32_t*>(reinterpret_cast<FrameDragRecord*>(wp)->result) = 1;
            return 0;
        });
        const FrameId victim = id(char(c.victim));
        Hook prior;
        auto it = S().hooks.find({id(c.frame), c.msg});
        // The row's hook would take the place of one installed above for the same frame and
        // message. Keeping a copy lets the press row still start its drag and the query rows still
        // answer 1.
        if (it != S().hooks.end()) prior = it->second;
        On(id(c.frame), c.msg, [victim, prior](FrameMsgRecord* r, uintptr_t wp, uintptr_t lp) -> uint32_t {
            // Runs before the destroy, since it still needs the frame named in the record.
            if (prior) prior(r, wp, lp);
            FrameDestroy(victim);
            return 0;
        });
        // Hover s, press (starts a drag), drag over t, drop on t, then a
        // wheel turn and a click over s, and a few frames.
        Move(150, 150);
        Down(0, 150, 150, 1);
        Move(350, 150, 1);
        Up(0, 350, 150, 0);
        Move(150, 150);
        Mouse(FRAME_EVT_MOUSE_WHEEL, 120, 150, 150, 0);
        Click(0, 150, 150);
        Tick();
        Move(350, 150);
        Tick();
        // This also proves that the row's message arrived: had the handler not run, the victim
        // would still be alive.
        EXPECT_FALSE(FrameIsValid(victim)) << c.what;
        EXPECT_FALSE(FrameIsDragging()) << c.what;
        const FrameId hover = FrameGetMouseFrame();
        EXPECT_TRUE(hover == 0 || FrameIsValid(hover)) << c.what;
        // The hooks go first, so that this row's handlers cannot run again during the cleanup or
        // carry over into the next row.
        S().hooks.clear();
        // In the row where the parent destroys itself, w is already gone.
        if (FrameIsValid(w)) FrameDestroy(w);
        Tick();
    }
}

}  // namespace
