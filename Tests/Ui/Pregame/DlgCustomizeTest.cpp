// The interface customisation page on a started frame system with a game
// view stand-in that describes three windows: the overlays and check boxes
// it makes, the reset and undo buttons as windows move, the show and hide
// boxes, the end of customisation, and windows stored off the screen.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Ui/Pregame/CustomizeStandIn.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/UiCtlPlace.h"
#include "Ui/Controls/UiPlacementContainer.h"
#include "Ui/Pregame/DlgCustomize.h"

using namespace frtest;
using namespace pregametest;
using namespace customizetest;

namespace {

class Customize : public DialogTest {
protected:
    Customize() : DialogTest("customize") {}
    void SetUp() override {
        DialogTest::SetUp();
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
        WindowSized(1024, 768);
        Tick();
        g_container = FrameCreate(root, 0, 5, GameViewStandIn, 0, nullptr);
        FrameSetRect(g_container, {0, 0}, FrameGetScreenSize());
        FrameRegisterBroadcast(g_container, DLG_CUSTOMIZE_MSG_DESCRIBE);
        for (uint32_t i = 0; i < 3; ++i) {
            windows[i] = FrameCreate(g_container, 0, kChildIds[i], nullptr, 0, nullptr);
            // Anchored as the overlays anchor a window they place.
            const FramePoint pos{100.0f + 250 * i, 300};
            FrameSetRectAnchored(windows[i], pos, {200, 150},
                                 UiPlaceChooseAnchor(pos, {200, 150}, FrameGetScreenSize(), 0));
        }
        FrameSetTitle(windows[0], TextEncodeIdArgs(8, TEXT_PARAM_STR1, u"Bag", TEXT_PARAM_END));
        FrameSetTitle(windows[1], TextEncodeIdArgs(8, TEXT_PARAM_STR1, u"Map", TEXT_PARAM_END));
        TextStub::CompleteAll();
        Tick();
        // The game view has stored where each window is, all of them closed.
        for (uint32_t i = 0; i < 3; ++i) {
            FramePlacement p{};
            FrameGetPlacement(windows[i], &p);
            const PrFramePlacement from{p.anchors, {p.left, p.bottom, p.right, p.top}};
            PrWindowRecord r;
            PrWindowFromPlacement(kIndices[i], &from, &r);
            r.flags &= ~PR_WINDOW_OPEN;
            PrSetWindow(kIndices[i], &r);
        }
    }
    void TearDown() override {
        g_container = 0;
        PrResetForTest();
        DialogTest::TearDown();
    }
    void Open() {
        page = FrameCreate(root, 0, 4, DlgCustomizeProc, 0, nullptr);
        FrameSetRect(page, {0, 0}, {600, 400});
        FrameBroadcast(UI_PLACE_MSG_ENABLE, 1, 0);
        TextStub::CompleteAll();
        Tick();
    }
    FrameId Overlay(uint32_t i) const { return FrameGetChild(g_container, kFirstOverlay + i); }
    FrameId List() const { return CtlViewGetContent(FrameGetChild(page, DLG_CUSTOMIZE_LIST)); }
    bool Shown(uint32_t child) const { return FrameIsShown(FrameGetChild(page, child)); }
    void Nudge(uint32_t i, uint32_t key) {
        FrameSetFocus(Overlay(i));
        KeyDown(key);
        KeyUp(key);
        Tick();
    }
    static uint32_t Checked(FrameId box) {
        uintptr_t v = 9;
        FrameSendMessage(box, CTL_BTN_GET_CHECKED, 0, reinterpret_cast<uintptr_t>(&v));
        return uint32_t(v);
    }
    FrameId windows[3] = {};
    FrameId page = 0;
};

TEST_F(Customize, OpeningLaysAnOverlayOnEveryWindowAndListsTheOnesNotLeftOut) {
    for (uint32_t index : kIndices) PrResetWindow(index);
    Open();
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(0u, Overlay(i));
        EXPECT_TRUE(FrameHasHandler(Overlay(i), UiCtlPlaceProc));
    }
    const FrameId list = List();
    ASSERT_NE(0u, list);
    EXPECT_NE(0u, FrameGetChild(list, kIndices[0]));
    EXPECT_NE(0u, FrameGetChild(list, kIndices[1]));
    EXPECT_EQ(0u, FrameGetChild(list, kIndices[2]));
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(PrGetWindowVisible(kIndices[i]), Checked(FrameGetChild(list, kIndices[i]))) << i;
    // Every window at its default place: nothing to reset or undo.
    EXPECT_FALSE(Shown(DLG_CUSTOMIZE_RESET));
    EXPECT_FALSE(Shown(DLG_CUSTOMIZE_UNDO));
}

TEST_F(Customize, MovingAWindowOffersUndoUntilItIsBackExactly) {
    Open();
    PrWindowRecord atOpen[3];
    for (uint32_t i = 0; i < 3; ++i) PrGetWindow(kIndices[i], &atOpen[i]);
    Nudge(0, 30);
    EXPECT_TRUE(Shown(DLG_CUSTOMIZE_UNDO));
    EXPECT_TRUE(Shown(DLG_CUSTOMIZE_RESET));
    Nudge(0, 29);
    // Stored as when the page opened, though no longer the default record.
    EXPECT_FALSE(Shown(DLG_CUSTOMIZE_UNDO));
    Nudge(1, 31);
    Nudge(1, 31);
    ASSERT_TRUE(Shown(DLG_CUSTOMIZE_UNDO));
    FrameSendMessage(FrameGetChild(page, DLG_CUSTOMIZE_UNDO), CTL_BTN_ACTIVATE, 0, 0);
    Tick();
    EXPECT_FALSE(Shown(DLG_CUSTOMIZE_UNDO));
    for (uint32_t i = 0; i < 3; ++i) {
        PrWindowRecord r;
        PrGetWindow(kIndices[i], &r);
        EXPECT_TRUE(PrWindowRecordEqual(&atOpen[i], &r)) << i;
    }
}

TEST_F(Customize, ResetPutsEveryWindowBackEvenWhenSomeWereAtTheirDefaults) {
    Open();
    PrResetWindow(kIndices[1]);
    Nudge(0, 30);
    Nudge(2, 31);
    ASSERT_FALSE(PrIsWindowDefault(kIndices[0]));
    ASSERT_TRUE(PrIsWindowDefault(kIndices[1]));
    ASSERT_TRUE(Shown(DLG_CUSTOMIZE_RESET));
    FrameSendMessage(FrameGetChild(page, DLG_CUSTOMIZE_RESET), CTL_BTN_ACTIVATE, 0, 0);
    Tick();
    for (uint32_t index : kIndices) EXPECT_TRUE(PrIsWindowDefault(index)) << index;
    EXPECT_FALSE(Shown(DLG_CUSTOMIZE_RESET));
    // Every window moved: undo is offered.
    EXPECT_TRUE(Shown(DLG_CUSTOMIZE_UNDO));
}

TEST_F(Customize, CheckBoxesShowAndHideTheirWindowsAndFollowTheStore) {
    Open();
    const FrameId box = FrameGetChild(List(), kIndices[0]);
    ASSERT_NE(0u, box);
    FrameSendMessage(box, CTL_BTN_ACTIVATE, 0, 0);
    Tick();
    EXPECT_EQ(1u, PrGetWindowVisible(kIndices[0]));
    FrameSendMessage(box, CTL_BTN_ACTIVATE, 0, 0);
    Tick();
    EXPECT_EQ(0u, PrGetWindowVisible(kIndices[0]));
    // A change made elsewhere reaches the box.
    PrSetWindowVisible(kIndices[0], 1);
    EXPECT_EQ(1u, Checked(box));
}

TEST_F(Customize, ClosingThePageRemovesEveryOverlay) {
    Open();
    FrameDestroy(page);
    Tick();
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(0u, Overlay(i)) << i;
    for (FrameId w : windows) EXPECT_TRUE(FrameIsValid(w));
}

TEST_F(Customize, AWindowStoredLargerThanTheScreenIsNeverStoredBackAsItWas) {
    const FrameSize screen = FrameGetScreenSize();
    // The game view placed window 1 from a record saved on a larger screen.
    FrameSetPlacement(windows[1], {FRAME_ANCHOR_LEFT | FRAME_ANCHOR_BOTTOM, -100, 50, screen.width + 500, 400});
    Tick();
    FramePlacement p{};
    FrameGetPlacement(windows[1], &p);
    const PrFramePlacement from{p.anchors, {p.left, p.bottom, p.right, p.top}};
    PrWindowRecord bad;
    PrWindowFromPlacement(kIndices[1], &from, &bad);
    PrSetWindow(kIndices[1], &bad);
    Open();
    PrWindowRecord now;
    PrGetWindow(kIndices[1], &now);
    EXPECT_FALSE(PrWindowRecordEqual(&bad, &now));
    // Undo after another change restores the window on the screen, not the
    // record it came with.
    Nudge(1, 30);
    ASSERT_TRUE(Shown(DLG_CUSTOMIZE_UNDO));
    FrameSendMessage(FrameGetChild(page, DLG_CUSTOMIZE_UNDO), CTL_BTN_ACTIVATE, 0, 0);
    Tick();
    PrWindowRecord undone;
    PrGetWindow(kIndices[1], &undone);
    EXPECT_FALSE(PrWindowRecordEqual(&bad, &undone));
    EXPECT_TRUE(PrWindowRecordEqual(&now, &undone));
}

}  // namespace
