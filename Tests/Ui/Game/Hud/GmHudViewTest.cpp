// The HUD panes the game view creates as its children: each under its
// child id, frame name and title, and only for a player (not when
// observing).
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/FrNonclient.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Game/Hud/GmBundle.h"

namespace {

using namespace attest;

class GmHudViewTest : public OverlayFixture {};

TEST_F(GmHudViewTest, ThePlayersViewMakesTheBundlePane) {
    const FrameId pane = FrameGetChild(view, GM_BUNDLE_CHILD_ID);
    ASSERT_NE(pane, 0u);
    EXPECT_TRUE(FrameHasHandler(pane, GmBundleProc));
}

TEST_F(GmHudViewTest, AnObserversViewHasNoBundlePane) {
    FrameDestroy(view);
    MsCliPlaceholderSetObserving(1);
    view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
    frtest::Tick();
    EXPECT_EQ(FrameGetChild(view, GM_BUNDLE_CHILD_ID), 0u);
    MsCliPlaceholderSetObserving(0);
}

}  // namespace
