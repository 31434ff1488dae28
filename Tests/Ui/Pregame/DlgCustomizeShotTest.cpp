// The interface customisation page's picture on a headless device of each
// back end, against the reference Tools/Refs/Ui/Pregame/options-shots paints with numpy: the
// header, the column of the two texts and the reset button at the right,
// and the boxed window list with a check box for each window the game view
// stand-in lists, shown (checked) or hidden (cleared) as their stored
// records say. The stand-in's windows lie left of the page; a window stored
// where its default is not puts the reset button up. A handler above the
// page paints its backdrop.
#include "Engine/Frame/FrNonclient.h"
#include "Tests/Ui/Pregame/CustomizeStandIn.h"
#include "Tests/Ui/Pregame/DlgOptShotScene.h"
#include "Ui/Controls/UiCtlPlace.h"
#include "Ui/Controls/UiPlacementContainer.h"
#include "Ui/Pregame/DlgCustomize.h"

using namespace optshot;
using namespace customizetest;

namespace {

constexpr uint32_t   kW = kScreenW, kH = kScreenH;
constexpr FramePoint kPageAt{300, 200};
constexpr FrameSize  kPageSize{600, 400};

uint32_t ShotCustomizePageProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = DlgCustomizeProc; return 0;
    case FRAME_MSG_PAINT: MsgBoxBackdrop(rec, w); return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

class DlgCustomizeShot : public OptionsShotTest {
protected:
    DlgCustomizeShot()
        : OptionsShotTest("optcustomshot", kW, kH,
                          {UI_ART_BTN_CHECK, UI_ART_BTN_NORMAL, UI_ART_PANEL_1 + 1}) {}
    void TearDown() override {
        g_container = 0;
        OptionsShotTest::TearDown();
    }
};

TEST_P(DlgCustomizeShot, CTEST_TheColumnAndTheWindowListDrawTheirReference) {
    g_container = FrameCreate(root, 0, 5, GameViewStandIn, 0, u"GameView");
    ASSERT_NE(g_container, 0u);
    FrameSetRect(g_container, {0, 0}, FrameGetScreenSize());
    FrameRegisterBroadcast(g_container, DLG_CUSTOMIZE_MSG_DESCRIBE);
    FrameId windows[3] = {};
    const char16_t* titles[] = {u"Bag", u"Map", u"Log"};
    for (uint32_t i = 0; i < 3; ++i) {
        windows[i] = FrameCreate(g_container, 0, kChildIds[i], nullptr, 0, nullptr);
        const FramePoint pos{20, 40.0f + 180 * i};
        FrameSetRectAnchored(windows[i], pos, {200, 150},
                             UiPlaceChooseAnchor(pos, {200, 150}, FrameGetScreenSize(), 0));
        FrameSetTitle(windows[i], TextEncodeIdArgs(8, TEXT_PARAM_STR1, titles[i], TEXT_PARAM_END));
    }
    CompleteTexts();
    Tick();
    // The stand-in has stored where each window is: the first one open.
    for (uint32_t i = 0; i < 3; ++i) {
        FramePlacement p{};
        FrameGetPlacement(windows[i], &p);
        const PrFramePlacement from{p.anchors, {p.left, p.bottom, p.right, p.top}};
        PrWindowRecord r;
        PrWindowFromPlacement(kIndices[i], &from, &r);
        if (i == 0) r.flags |= PR_WINDOW_OPEN;
        else r.flags &= ~PR_WINDOW_OPEN;
        PrSetWindow(kIndices[i], &r);
    }
    ASSERT_EQ(PrIsWindowDefault(kIndices[0]), 0u);
    const FrameId page = FrameCreate(root, 0, 0, ShotCustomizePageProc, 0, u"Customize");
    ASSERT_NE(page, 0u);
    FrameSetRect(page, kPageAt, kPageSize);
    const ShotResult shot = Shoot("customize");
    EXPECT_TRUE(FrameIsShown(FrameGetChild(page, DLG_CUSTOMIZE_RESET)));
    EXPECT_FALSE(FrameIsShown(FrameGetChild(page, DLG_CUSTOMIZE_UNDO)));
    EXPECT_EQ(shot.wrong, 0u) << shot.wrong << " of " << shot.compared << " pixels, first " << shot.firstWrong;
    EXPECT_GT(shot.compared, uint64_t(kW) * kH / 2);
    EXPECT_GT(shot.textInked, 50u) << "the header, the texts and the windows' titles are drawn";
    FrameDestroy(page);
    Tick();
    for (FrameId w : windows) FrameDestroy(w);
    FrameDestroy(g_container);
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, DlgCustomizeShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
