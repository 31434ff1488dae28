// State flags with show, enable and the input switch, and tooltips.
#include <cstring>

#include "Engine/Frame/FrCache.h"
#include "Tests/Engine/Frame/FrameHarness.h"

using namespace frtest;

namespace {

using Log = std::vector<std::string>;

// Gives each test a 1024 x 768 screen that has already been through one layout pass. FrTooltip
// builds on it, and its Hover divides by the same 1024 and 768, so the numbers must change
// together.
class FrState : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        FrameComputeScreen(1024, 768);
        FrameRunLayout();
    }
};

TEST_F(FrState, ShowAndEnableSendOnlyOnChange) {
    const FrameId f = Make("f", 0);
    // Drops what creating f logged, so the check below sees only what the calls here send.
    TakeLog();
    FrameShow(f, true);
    FrameShow(f, false);
    FrameShow(f, false);
    FrameEnable(f, true);
    FrameEnable(f, false);
    FrameEnable(f, false);
    FrameEnable(f, true);
    // Seven calls leave three messages: f starts shown and enabled, so the first call of each kind
    // changes nothing, and neither does each repeated false.
    EXPECT_EQ(Only(TakeLog(), {12, 50}), (Log{"f 12", "f 50", "f 50"}));
    EXPECT_FALSE(FrameIsVisible(f));
    EXPECT_TRUE(FrameIsEnabled(f));
    // Styles given at creation set the state bits directly, without sending 12 or 50.
    const FrameId g = Make("g", 0, 0, FRAME_STYLE_HIDDEN | FRAME_STYLE_DISABLED);
    EXPECT_EQ(Only(TakeLog(), {12, 50}), Log{});
    EXPECT_EQ(FrameGetState(g) & (FRAME_STATE_HIDDEN | FRAME_STATE_DISABLED), FRAME_STATE_HIDDEN | FRAME_STATE_DISABLED);
    EXPECT_EQ(FrameGetState(g) & (FRAME_STATE_ALWAYS | FRAME_STATE_INPUT_SWITCH), 0x4100u);
}

TEST_F(FrState, ShownAndEnabledLookUpTheTree) {
    const FrameId w = Make("w", 0);
    const FrameId c = Make("c", w);
    const FrameId pop = Make("pop", w, 0, FRAME_STYLE_POPUP);
    const FrameId inPop = Make("inPop", pop);
    // Hiding w leaves c's own flag alone: FrameIsVisible reads only that flag, while FrameIsShown
    // also asks the ancestors.
    FrameShow(w, false);
    EXPECT_TRUE(FrameIsVisible(c));
    EXPECT_FALSE(FrameIsShown(c));
    EXPECT_TRUE(FrameIsShown(inPop));  // the popup ends the walk
    // A parent clipped away (state 0x2) takes the child out of the tree.
    FrameSetRect(w, {2000, 0}, {10, 10});
    FrameSetRect(c, {0, 0}, {5, 5});
    FrameRunLayout();
    EXPECT_TRUE(FrameGetState(w) & FRAME_STATE_CLIPPED);
    EXPECT_FALSE(FrameIsEnabledInTree(c));
    EXPECT_TRUE(FrameIsEnabled(c));
}

TEST_F(FrState, TheInputSwitchCountsAndTakesExemptFramesOutOfTheOrder) {
    const FrameId a = Make("a", 0), b = Make("b", a);
    FrameSetRect(a, {0, 0}, {10, 10});
    FrameSetRect(b, {0, 0}, {5, 5});
    FrameRunLayout();
    FrameSetInputExempt(b, false);  // b stays while input is off
    // Two calls off and one on leave one off outstanding, so input stays disabled until the second
    // on below.
    FrameEnableInput(false);
    FrameEnableInput(false);
    FrameEnableInput(true);
    EXPECT_FALSE(FrameIsInputEnabled());
    EXPECT_EQ(FrameGetSequence(a), ~0u);  // left out ...
    EXPECT_NE(FrameGetSequence(b), ~0u);  // ... its child is still visited
    FrameEnableInput(true);
    EXPECT_TRUE(FrameIsInputEnabled());
    EXPECT_NE(FrameGetSequence(a), ~0u);
}

TEST_F(FrState, OwnOpacityAndCacheNoticeBits) {
    const FrameId f = Make("f", 0);
    FrameSetOwnOpacity(f, true);
    EXPECT_TRUE(FrameGetState(f) & FRAME_STATE_OWN_OPACITY);
    // The state bit is the inverse of the argument: false sets NO_NOTICE, true clears it.
    FrameSetCacheNotice(f, false);
    EXPECT_TRUE(FrameGetState(f) & FRAME_STATE_NO_NOTICE);
    FrameSetCacheNotice(f, true);
    EXPECT_FALSE(FrameGetState(f) & FRAME_STATE_NO_NOTICE);
}

// Tooltip procedure: logs its creation parameter's first bytes and answers
// message 52 with 80 x 30.
std::string g_tipSaw;
uint32_t TipProc(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    // Reads the parameter as a zero-terminated string, so callers must count the terminator in the
    // size they pass, as in "hello" with 6. The string is a copy and can be checked after the
    // tooltip is gone.
    if (r->msg == FRAME_MSG_CREATE) g_tipSaw = reinterpret_cast<const char*>(w);
    if (r->msg == FRAME_MSG_SIZE_QUERY) {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = 80;
        q->answer[1] = 30;
        return 0;
    }
    return FrameCallNext(r, w, l);
}

class FrTooltip : public FrState {
protected:
    // The tooltip frame: the root's child with child id -1.
    FrameId Tip() { return FrameGetChild(root, 0xFFFFFFFFu); }
    FrameId owner = 0;
    void SetUp() override {
        FrState::SetUp();
        owner = Make("owner", 0);
        FrameSetRect(owner, {100, 100}, {100, 50});
        FrameRunLayout();
    }
    // The pointer over the owner, as the mouse router does it.
    void Hover(FrameId f) {
        const FrameRect r = FrameGetOuterRect(f);
        // Passed to FrameOnEvent as raw bytes with its size, so field order and types must match
        // the mouse move event. The position is a fraction of the screen, one unit inside the
        // lower left corner: 101 / 1024 and 101 / 768 for the owner.
        struct {
            uint32_t button, dbl;
            float    x, y;
            uint32_t mask, mods;
        } e{5, 0, (r.left + 1) / 1024.0f, (r.bottom + 1) / 768.0f, 0, 0};
        FrameOnEvent(FRAME_EVT_MOUSE_MOVE, sizeof e, &e);
    }
};

TEST_F(FrTooltip, DefaultPlacementPutsTheTooltipOnTheOwnersTopRightCorner) {
    FrameSetTooltip(owner, 0, TipProc, "hello", 6);
    EXPECT_TRUE(FrameHasTooltip(owner));
    Hover(owner);
    ASSERT_NE(Tip(), 0u);
    FrameRunLayout();
    const FrameRect t = FrameGetOuterRect(Tip());
    // The owner ends at (200, 150); adding TipProc's 80 x 30 gives (280, 180).
    EXPECT_EQ((std::vector<float>{t.left, t.bottom, t.right, t.top}), (std::vector<float>{200, 150, 280, 180}));
    EXPECT_EQ(FrameSetMouseMask(Tip(), 0, 0), 0u);  // transparent to the mouse
    // Near the screen's top-right corner the layout pass moves it back.
    FrameSetRect(owner, {1000, 750}, {10, 10});
    FrameRunLayout();
    FrameSetTooltipPlacement(owner, 12, 3, {0, 0});  // re-shown at the new place
    FrameRunLayout();
    const FrameRect m = FrameGetOuterRect(Tip());
    // Unmoved, it would span 1010 to 1090 and 760 to 790; held to the screen, it starts at 1024 -
    // 80 = 944 and 768 - 30 = 738.
    EXPECT_EQ((std::vector<float>{m.left, m.bottom, m.right, m.top}), (std::vector<float>{944, 738, 1024, 768}));
}

TEST_F(FrTooltip, ParametersAreCopiedWithASizeAndPassedAsTheyAreWithout) {
    char block[40] = "first";
    FrameSetTooltip(owner, 0, TipProc, block, sizeof block);
    // Overwriting the block before the tooltip is created shows that the creation parameter comes
    // from the copy.
    std::strcpy(block, "changed");
    Hover(owner);
    EXPECT_EQ(g_tipSaw, "first");
    const FrameId shown = Tip();
    // With size 0 the pointer itself is handed on, so the block must still exist when the tooltip
    // is created.
    FrameSetTooltip(owner, 0, TipProc, block, 0);  // replaces the shown tooltip at once
    EXPECT_EQ(g_tipSaw, "changed");
    EXPECT_NE(Tip(), 0u);
    // The replacement answers to the same child id, so only the old frame id shows that the first
    // tooltip was destroyed.
    EXPECT_FALSE(FrameIsValid(shown));
    FrameClearTooltip(owner);
    EXPECT_EQ(Tip(), 0u);
    EXPECT_FALSE(FrameHasTooltip(owner));
    EXPECT_DEATH(FrameSetTooltip(owner, 0, nullptr, nullptr, 0), "proc != nullptr");
    EXPECT_DEATH(FrameSetTooltip(owner, 0, TipProc, nullptr, 4), "size == 0");
}

TEST_F(FrTooltip, DestroyingTheOwnerHidesItsTooltip) {
    FrameSetTooltip(owner, 0, TipProc, "x", 2);
    Hover(owner);
    ASSERT_NE(Tip(), 0u);
    // The tooltip is a child of the root, not of the owner, so destroying the owner's subtree
    // alone would not remove it.
    FrameDestroy(owner);
    EXPECT_EQ(Tip(), 0u);
}

}  // namespace
