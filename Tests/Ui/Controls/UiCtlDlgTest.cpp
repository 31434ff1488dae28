// The dialog chrome on a started frame system: insets and hit codes by
// handler flags (standing over what the older handlers answer), the Escape
// rule following preference flag 69 without re-creating the window, the
// background colour, which images and cells the chrome paints where, and
// the moved notice.
#include <string>
#include <vector>

#include "Engine/Frame/FrNonclient.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlDlg.h"

using namespace skintest;

namespace {

class UiCtlDlgTest : public SkinTest {
protected:
    // A window at (100, 100), 300 x 200, with the chrome pushed on it.
    FrameId Window(uint32_t flags) {
        const FrameId w = Box("win", root, 100, 100, 300, 200);
        FrameAddHandler(w, UiCtlDlgProc, flags);
        return w;
    }
    static FrameRect Outer(FrameId f) {
        const FrameRect b = FrameGetOuterRect(f), a = FrameGetClientRect(f);
        return {b.left - a.left, b.bottom - a.bottom, b.right - a.left, b.top - a.bottom};
    }
};

TEST_F(UiCtlDlgTest, InsetsFollowTheFlagsAndStandOverTheOlderHandlers) {
    struct Case {
        uint32_t  flags;
        FrameRect insets;
    };
    const Case cases[] = {
        {0x00, {14, 16, 14, 10}}, {0x01, {14, 16, 14, 16}}, {0x20, {9, 10, 9, 3}},  {0x21, {9, 10, 9, 16}},
        {0x40, {14, 16, 14, 30}}, {0x41, {14, 16, 14, 30}}, {0x08, {14, 16, 14, 30}}, {0x30, {9, 10, 9, 23}},
    };
    for (const Case& c : cases) {
        const FrameId w = Window(c.flags);
        // The window's own procedure answers first with something else.
        On(w, FRAME_MSG_INSETS_QUERY, [](FrameMsgRecord*, uintptr_t p, uintptr_t) -> uint32_t {
            float* in = reinterpret_cast<float*>(p);
            in[0] = in[1] = in[2] = in[3] = 1;
            return 0;
        });
        ExpectRect(Insets(w), c.insets, ("flags " + std::to_string(c.flags)).c_str());
        FrameDestroy(w);
    }
}

TEST_F(UiCtlDlgTest, HitCodesOfGripsCloseButtonAndTitleBar) {
    constexpr float W = 300, H = 200;
    struct Case {
        uint32_t flags;
        float    x, y;
        uint32_t code;
    };
    const Case cases[] = {
        // Resize grips: the 28 x 24 corner at the bottom right, by kind.
        {0x08, 290, 10, 9}, {0x08, 272, 0, 9}, {0x08, 271, 10, 1}, {0x08, 290, 24, 1},
        {0x18, 290, 10, 6}, {0x10, 299, 23, 10}, {0x40, 290, 10, 1},
        // Close button under a title: right edge w - 8, top h - 2.
        {0x41, 276, 182, 2}, {0x41, 291, 197, 2}, {0x41, 292, 190, 12}, {0x41, 280, 198, 12}, {0x41, 280, 181, 12},
        // Without a title: right edge w - 10, top h + 2.
        {0x01, 274, 186, 2}, {0x01, 289, 201, 2}, {0x01, 280, 185, 1}, {0x01, 290, 190, 1},
        // The title bar: the top 20 units.
        {0x40, 0, 180, 12}, {0x40, 299, 199, 12}, {0x40, 5, 179, 1}, {0x00, 5, 190, 1},
    };
    for (const Case& c : cases) {
        const FrameId w = Window(c.flags);
        EXPECT_EQ(HitAt(w, c.x, c.y, W, H), c.code) << "flags " << c.flags << " at " << c.x << "," << c.y;
        FrameDestroy(w);
    }
}

TEST_F(UiCtlDlgTest, EscapeClosesUntilPreferenceFlag69IsSwitchedOn) {
    const FrameId w = Window(0x41);
    Tick();
    KeyDown(UI_KEY_ESCAPE);
    KeyUp(UI_KEY_ESCAPE);
    EXPECT_FALSE(FrameIsValid(w)) << "Escape closes a window with a close button";

    const FrameId kept = Window(0x41);
    Tick();
    // The flag is switched on while the window exists.
    PrefFlag69() = 1;
    const uint32_t change[2] = {UI_DLG_PREF_NO_ESCAPE, 1};
    FrameBroadcast(UI_PREF_FLAG_CHANGED, reinterpret_cast<uintptr_t>(change), 0);
    KeyDown(UI_KEY_ESCAPE);
    KeyUp(UI_KEY_ESCAPE);
    EXPECT_TRUE(FrameIsValid(kept));
    // Escape still reaches the window when it has the focus, and is not
    // the rule's then either.
    FrameSetFocus(kept);
    KeyDown(UI_KEY_ESCAPE);
    KeyUp(UI_KEY_ESCAPE);
    EXPECT_TRUE(FrameIsValid(kept));
    // Switched off again: the binding is back.
    PrefFlag69() = 0;
    const uint32_t back[2] = {UI_DLG_PREF_NO_ESCAPE, 0};
    FrameBroadcast(UI_PREF_FLAG_CHANGED, reinterpret_cast<uintptr_t>(back), 0);
    FrameSetFocus(0);
    KeyDown(UI_KEY_ESCAPE);
    EXPECT_FALSE(FrameIsValid(kept));
}

TEST_F(UiCtlDlgTest, EscapeNeverClosesWithoutCloseButtonOrWithFlag2) {
    for (uint32_t flags : {0x40u, 0x43u}) {
        const FrameId w = Window(flags);
        Tick();
        FrameSetFocus(w);
        KeyDown(UI_KEY_ESCAPE);
        KeyUp(UI_KEY_ESCAPE);
        EXPECT_TRUE(FrameIsValid(w)) << flags;
        FrameDestroy(w);
    }
}

TEST_F(UiCtlDlgTest, BackgroundColourFillsOnlyWithAlphaAndTheSameColourDoesNotRepaint) {
    const FrameId w = Window(0x40);
    Tick();
    EXPECT_TRUE(Models(w, 0).empty());
    const uint32_t clear = 0x00FF0000u;
    FrameSendMessage(w, UI_DLG_MSG_SET_BACKGROUND, reinterpret_cast<uintptr_t>(&clear), 0);
    Tick();
    EXPECT_TRUE(Models(w, 0).empty()) << "alpha 0 draws no fill";
    EXPECT_EQ(ArtOn(w, 1), (std::vector<uint32_t>{UI_ART_DLG_TITLE, UI_ART_DLG_BODY}));

    const uint32_t red = 0x80FF0000u;
    FrameSendMessage(w, UI_DLG_MSG_SET_BACKGROUND, reinterpret_cast<uintptr_t>(&red), 0);
    EXPECT_NE(IFrame::FrameFromId(w)->content.dirty, 0u);
    Tick();
    ASSERT_EQ(Models(w, 0).size(), 1u);
    // O inset by 10, 14, 10 and 32: the frame rectangle grown by 3, 5, 3, 12.
    const FrameRect f = Outer(w);
    ExpectRect(BoundsOf(Models(w, 0)[0]), {f.left + 7, f.bottom + 9, f.right - 7, f.top - 20}, "fill");
    EXPECT_EQ(IFrame::FrameFromId(w)->content.dirty, 0u);
    FrameSendMessage(w, UI_DLG_MSG_SET_BACKGROUND, reinterpret_cast<uintptr_t>(&red), 0);
    EXPECT_EQ(IFrame::FrameFromId(w)->content.dirty, 0u) << "the same colour again does not invalidate";
}

TEST_F(UiCtlDlgTest, BorderTitleAndBodyImagesByFlagsAndBackground) {
    struct Case {
        uint32_t              flags, background;
        std::vector<uint32_t> layer1;
        uint32_t              colour;  // of the first model
    };
    const Case cases[] = {
        {0x00, 0, {UI_ART_DLG_BORDER}, 0xFFFFFFFFu},
        {0x80, 0, {UI_ART_DLG_BORDER}, 0x50FFFFFFu},
        {0x40, 0, {UI_ART_DLG_TITLE, UI_ART_DLG_BODY}, 0xFFFFFFFFu},
        {0x40, 0x80000000u, {UI_ART_DLG_TITLE, UI_ART_DLG_BODY}, 0xFFFFFFFFu},
        {0x08, 0, {UI_ART_DLG_TITLE, UI_ART_DLG_BODY_KIND8}, 0xFFFFFFFFu},
        {0x50, 0, {UI_ART_DLG_TITLE, UI_ART_DLG_BODY_KIND16}, 0xFFFFFFFFu},
        {0x18, 0, {UI_ART_DLG_TITLE, UI_ART_DLG_BODY_KIND24}, 0xFFFFFFFFu},
        {0x18, 0x40102030u, {UI_ART_DLG_TITLE, UI_ART_DLG_BODY_FILLED}, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        const FrameId w = Window(c.flags);
        FrameSendMessage(w, UI_DLG_MSG_SET_BACKGROUND, reinterpret_cast<uintptr_t>(&c.background), 0);
        Tick();
        const std::string what = "flags " + std::to_string(c.flags);
        EXPECT_EQ(ArtOn(w, 1), c.layer1) << what;
        const std::vector<HandleRecord*> m = Models(w, 1);
        ASSERT_FALSE(m.empty()) << what;
        EXPECT_EQ(ColourOf(m[0]), c.colour) << what;
        const FrameRect f = Outer(w), o{f.left - 3, f.bottom - 5, f.right + 3, f.top + 12};
        if (c.layer1.size() == 1) {
            ExpectRect(BoundsOf(m[0]), o, what.c_str());
        } else {
            ExpectRect(BoundsOf(m[0]), {o.left, o.top - 32, o.right, o.top}, (what + " title").c_str());
            ExpectRect(BoundsOf(m[1]), {o.left, o.bottom, o.right, o.top - 32}, (what + " body").c_str());
        }
        FrameDestroy(w);
    }
}

TEST_F(UiCtlDlgTest, TheCloseButtonCellFollowsThePointer) {
    const FrameId w = Window(0x41);
    Tick();
    ASSERT_EQ(Models(w, 2).size(), 1u);
    const FrameRect f = Outer(w);
    const FrameRect square{f.right - 24, f.top - 18, f.right - 8, f.top - 2};
    ExpectRect(BoundsOf(Models(w, 2)[0]), square, "close");
    EXPECT_EQ(CellOf(Models(w, 2)[0], 16, 16, 64, 16), 0u);
    // The pointer over the button (screen point of the square's middle).
    const FrameRect a = FrameGetClientRect(w);
    const float x = a.left + (square.left + square.right) / 2, y = a.bottom + (square.bottom + square.top) / 2;
    Move(x, y);
    Tick();
    ASSERT_EQ(Models(w, 2).size(), 1u);
    EXPECT_EQ(CellOf(Models(w, 2)[0], 16, 16, 64, 16), 1u);
    Down(0, x, y, 1);
    Tick();
    ASSERT_EQ(Models(w, 2).size(), 1u);
    EXPECT_EQ(CellOf(Models(w, 2)[0], 16, 16, 64, 16), 2u);
    Up(0, x, y, 0);
    EXPECT_FALSE(FrameIsValid(w)) << "a click on the close button closes the window";
}

TEST_F(UiCtlDlgTest, TheTitleTextLiesInTheTitleBarWithItsHotkeyLabel) {
    const FrameId w = Window(0x41);
    const uint16_t title[] = {'M', 'a', 'p', 0};
    FrameSetTitle(w, title);
    TextStub::CompleteAll();
    Tick();
    ASSERT_EQ(Models(w, 3).size(), 1u);
    const FrameRect f = Outer(w), got = BoundsOf(Models(w, 3)[0]);
    EXPECT_GE(got.left, f.left + 16 - 0.5f);
    EXPECT_LE(got.right, f.right - 28 + 0.5f);
    EXPECT_GE(got.bottom, f.top - 20 - 0.5f);
    EXPECT_LE(got.top, f.top + 0.5f);
    // With a hotkey label: "Map  [M]", as wide as the frame system lays it.
    const uint16_t hotkey[] = {'M', 0};
    FrameSetTitleHotkey(w, hotkey);
    TextStub::CompleteAll();
    Repaint(w, 1u << 3);
    ASSERT_EQ(Models(w, 3).size(), 1u);
    const FrameRect both = BoundsOf(Models(w, 3)[0]);
    // As wide as a window titled "Map  [M]" without a hotkey label.
    const FrameId spelled = Window(0x41);
    const uint16_t whole[] = {'M', 'a', 'p', ' ', ' ', '[', 'M', ']', 0};
    FrameSetTitle(spelled, whole);
    TextStub::CompleteAll();
    Tick();
    ASSERT_EQ(Models(spelled, 3).size(), 1u);
    const FrameRect same = BoundsOf(Models(spelled, 3)[0]);
    EXPECT_NEAR(both.right - both.left, same.right - same.left, 0.01f);
    EXPECT_GT(both.right - both.left, got.right - got.left + 10);
    FrameDestroy(spelled);
    // Without the title style there is no title text.
    const FrameId plain = Window(0x01);
    FrameSetTitle(plain, title);
    TextStub::CompleteAll();
    Tick();
    EXPECT_TRUE(Models(plain, 3).empty());
}

TEST_F(UiCtlDlgTest, MovedAndResizedWindowsAreBroadcastUnlessFlag4) {
    static std::vector<uintptr_t> heard;
    heard.clear();
    const FrameId listener = Box("listener", root, 0, 0, 10, 10);
    On(listener, UI_DLG_NOTIFY_MOVED, [](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        heard.push_back(w);
        return 0;
    });
    FrameRegisterBroadcast(listener, UI_DLG_NOTIFY_MOVED);
    const FrameId told = Window(0x40), quiet = Window(0x44);
    for (FrameId f : {told, quiet}) {
        FrameDispatch(f, FRAME_MSG_MOVE_END, 0, 0);
        FrameDispatch(f, FRAME_MSG_RESIZE_END, 0, 0);
    }
    EXPECT_EQ(heard, (std::vector<uintptr_t>{told, told}));
}

}  // namespace
