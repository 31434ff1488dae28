// The HUD panes the game view creates as its children: each under its
// child id, frame name and title, and only for a player (not when
// observing).
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/FrNonclient.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Ui/Game/Hud/GmBundle.h"
#include "Ui/Game/Hud/GmWeaponBar.h"

namespace {

using namespace attest;

class GmHudViewTest : public OverlayFixture {};

TEST_F(GmHudViewTest, ThePlayersViewMakesTheBundlePane) {
    const FrameId pane = FrameGetChild(view, GM_BUNDLE_CHILD_ID);
    ASSERT_NE(pane, 0u);
    EXPECT_TRUE(FrameHasHandler(pane, GmBundleProc));
}

// The weapon bar is made except in an explorable area of a chapter-5 map.
TEST_F(GmHudViewTest, TheWeaponBarIsMadeExceptInChapter5ExplorableAreas) {
    EXPECT_TRUE(FrameHasHandler(FrameGetChild(view, GM_WEAPON_BAR_CHILD_ID), GmWeaponBarProc));
    const struct {
        int      chapter5;
        uint32_t instance;
        bool     made;
    } cases[] = {{1, 1, false}, {1, 0, true}, {0, 1, true}};
    for (const auto& c : cases) {
        FrameDestroy(view);
        MsCliPlaceholderSetChapter5Map(c.chapter5);
        MsCliTestSetInstanceType(c.instance);
        view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
        EXPECT_EQ(FrameGetChild(view, GM_WEAPON_BAR_CHILD_ID) != 0, c.made) << c.chapter5 << " " << c.instance;
    }
    MsCliPlaceholderSetChapter5Map(0);
    MsCliTestSetInstanceType(0);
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
