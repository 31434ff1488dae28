// The mission panes in the game view: the experience bar and the mission
// progress are made for a player under their child ids, names and titles,
// and not for an observer; the level-up button's notice opens the window
// of kind 10; the game data holds every text and image the panes show.
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/FrNonclient.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Game/GmWindow.h"
#include "Client/State/MsCliTeam.h"
#include "Ui/Controls/UiFrameQueue.h"
#include "Ui/Game/Hud/GmBlurb.h"
#include "Ui/Game/Hud/GmCharAction.h"
#include "Ui/Game/Hud/GmLevelProgress.h"
#include "Ui/Game/Hud/GmMatch.h"
#include "Ui/Game/Hud/GmMissionProgress.h"
#include "Ui/Game/Hud/GmMissionStatus.h"
#include "Ui/Controls/UiPlacementContainer.h"

namespace {

using namespace attest;

// Checks which child frames GmViewProc makes as the game view is created, and what it does later
// on a broadcast or a pane's notice. Most tests destroy the fixture's view, set the mission
// client's placeholder state, create the view again under root and look children up by id, where 0
// means no such child. That state lives outside the view, so it has to be set before FrameCreate
// and put back at the end of the test. The last test needs no frames and only looks ids up in the
// game data.
class GmMissionViewTest : public OverlayFixture {};

TEST_F(GmMissionViewTest, APlayersViewMakesTheProgressPanesAndAnObserversDoesNot) {
    const struct {
        uint32_t   child;
        FrameProc  proc;
        const char16_t* name;
    } panes[] = {
        {GM_LEVEL_PROGRESS_CHILD_ID, GmLevelProgressProc, u"LevelProgress"},
        {GM_MISSION_PROGRESS_CHILD_ID, GmMissionProgressProc, u"MissionProgress"},
    };
    for (const auto& p : panes) {
        const FrameId pane = FrameGetChild(view, p.child);
        ASSERT_NE(pane, 0u) << p.child;
        EXPECT_TRUE(FrameHasHandler(pane, p.proc)) << p.child;
    }
    FrameDestroy(view);
    // Set between destroying the old view and creating the new one, so that the new view's
    // creation already sees an observer.
    MsCliPlaceholderSetObserving(1);
    view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
    for (const auto& p : panes) EXPECT_EQ(FrameGetChild(view, p.child), 0u) << p.child;
    // The flag outlives the view, so it is cleared for the tests that expect a player.
    MsCliPlaceholderSetObserving(0);
}

TEST_F(GmMissionViewTest, BothViewsMakeTheStatusPaneInItsPlacementContainer) {
    for (int observing : {0, 1}) {
        // The first pass also drops the fixture's own view, so the player's case and the
        // observer's go through the same creation call.
        FrameDestroy(view);
        MsCliPlaceholderSetObserving(observing);
        view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
        const FrameId box = FrameGetChild(view, GM_MISSION_STATUS_CHILD_ID);
        ASSERT_NE(box, 0u) << observing;
        EXPECT_TRUE(FrameHasHandler(box, UiPlacementContainerProc));
        // The id found in the view belongs to the container; the status pane is the container's
        // child 0, hence the second lookup.
        EXPECT_TRUE(FrameHasHandler(UiPlacementContainerGetChild(box, 0), GmMissionStatusPaneProc));
    }
    MsCliPlaceholderSetObserving(0);
}

TEST_F(GmMissionViewTest, AMatchShowsItsMatchUpOncePerViewAfterAnyPendingCinematic) {
    MissionDef def{};
    def.mapType = 3;
    // The definition is stored under map 41 and the next call makes 41 the current map; the two
    // numbers must agree for the view to find mapType 3.
    ConstMissionPlaceholderSet(41, def);
    MsCliTestSetMap(41);
    MsCliTestSetInstanceType(1);
    MsCliTeamAdd({1, 1, nullptr, nullptr, 1, 0, MSCLI_TEAM_NO_TERRITORY});
    MsCliTeamAdd({2, 2, nullptr, nullptr, 2, 0, MSCLI_TEAM_NO_TERRITORY});
    const uint32_t cinematicEnd = 0x10000079u;
    FrameDestroy(view);
    // With a creation parameter of 0 no cinematic is pending, so the match pane must exist as soon
    // as FrameCreate returns, without a broadcast.
    view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
    const FrameId shown = FrameGetChild(view, GM_MATCH_CHILD_ID);
    ASSERT_NE(shown, 0u);
    EXPECT_TRUE(FrameHasHandler(shown, GmMatchDisplayProc));
    // Removing the pane by hand makes a repeat visible: if the broadcast below made the match-up a
    // second time, the child id would be found again.
    FrameDestroy(shown);
    FrameBroadcast(cinematicEnd, 0, 0);
    EXPECT_EQ(FrameGetChild(view, GM_MATCH_CHILD_ID), 0u);
    // Under a pending cinematic it waits for the cinematic's end.
    FrameDestroy(view);
    // The same map and teams, but now the creation parameter holds the pane back: the id gives 0
    // until the broadcast and a frame after it.
    view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, GM_VIEW_CREATE_CINEMATIC_PENDING, u"GmView");
    EXPECT_EQ(FrameGetChild(view, GM_MATCH_CHILD_ID), 0u);
    FrameBroadcast(cinematicEnd, 0, 0);
    EXPECT_NE(FrameGetChild(view, GM_MATCH_CHILD_ID), 0u);
    FrameDestroy(view);
    // Clears the destroyed frame's id from the fixture's member, so that no stale id is left in
    // it.
    view = 0;
    MsCliTeamsClear();
    ConstMissionPlaceholderReset();
    MsCliTestSetMap(0);
    MsCliTestSetInstanceType(0);
}

TEST_F(GmMissionViewTest, BothViewsQueueTheBlurbPane) {
    for (int observing : {0, 1}) {
        FrameDestroy(view);
        MsCliPlaceholderSetObserving(observing);
        view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
        const FrameId queue = FrameGetChild(view, GM_BLURB_QUEUE_CHILD_ID);
        ASSERT_NE(queue, 0u) << observing;
        EXPECT_TRUE(FrameHasHandler(queue, UiFrameQueueProc));
        FrameId pane = 0;
        // The queue answers by writing the frame id through the pointer in the last argument; pane
        // starts at 0, so an unanswered message fails the check below.
        FrameSendMessage(queue, UI_QUEUE_GET_CHILD, 0, reinterpret_cast<uintptr_t>(&pane));
        EXPECT_TRUE(pane && FrameHasHandler(pane, GmBlurbPane)) << observing;
    }
    MsCliPlaceholderSetObserving(0);
}

TEST_F(GmMissionViewTest, TheLevelUpNoticeOpensItsWindow) {
    const FrameId pane = FrameGetChild(view, GM_LEVEL_PROGRESS_CHILD_ID);
    ASSERT_NE(pane, 0u);
    // Shows that the window is not open beforehand, so finding it after the notice proves that the
    // notice opened it.
    EXPECT_EQ(FrameGetChild(view, GmWindowChildId(GM_LEVEL_PROGRESS_WINDOW)), 0u);
    // Sends the notice to the view in the pane's name, so the test covers the view's response and
    // not the button press itself.
    FrameNotifyParent(pane, GM_LEVEL_PROGRESS_NOTIFY_LEVEL_UP, 0, 0);
    EXPECT_NE(FrameGetChild(view, GmWindowChildId(GM_LEVEL_PROGRESS_WINDOW)), 0u);
}

TEST(GmMissionData, TheGameDataHoldsThePanesTextsAndImages) {
    const auto texts = GameDataTexts();
    // The braced list needs a single element type, so the named ids are cast to uint32_t to stand
    // beside the plain literals.
    for (uint32_t id : {uint32_t(GM_LEVEL_PROGRESS_TITLE), uint32_t(GM_LEVEL_PROGRESS_LABEL), uint32_t(GM_LEVEL_PROGRESS_BUTTON),
                        uint32_t(GM_MISSION_PROGRESS_TITLE), uint32_t(GM_MISSION_STATUS_TITLE),
                        uint32_t(GM_MISSION_STATUS_WAITING), uint32_t(GM_MISSION_STATUS_NO_NAME),
                        uint32_t(GM_STATUS_LINE_LABEL_A), uint32_t(GM_STATUS_LINE_LABEL_B), uint32_t(GM_STATUS_LINE_LABEL_C),
                        uint32_t(GM_MATCH_RATING_LINE), uint32_t(GM_MATCH_RATING_LINE_16), uint32_t(GM_MATCH_RANK),
                        uint32_t(GM_MATCH_UNRANKED), uint32_t(GM_BLURB_QUEUE_TITLE), 2575u, 2576u, 2577u, 2578u, 2579u, 2580u, 2581u})
        EXPECT_TRUE(texts.count(id)) << "text " << id;
    for (uint32_t id : GM_CHAR_ACTION_TEXTS) EXPECT_TRUE(texts.count(id)) << "text " << id;
    const auto images = GameDataImageIds();
    for (uint32_t id : {uint32_t(GM_MISSION_PROGRESS_BORDER)}) EXPECT_TRUE(images.count(id)) << "image " << id;
}

}  // namespace
