// The guild window opened by its registry row: empty until the guild data
// arrive, then the navigation pane with the own guild's title, status line
// and travel button, rebuilt when the player leaves; the request results
// reach the window's pending list while it is open and nothing after it
// closed. Its texts and layouts are in the game data.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Client/State/GuCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Ui/Controls/UiTerritory.h"
#include "Tests/Client/State/CommCliCatch.h"
#include "Tests/Client/State/GuCliFeed.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Guild/GuildContext.h"
#include "Ui/Guild/GuildInvitation.h"
#include "Ui/Guild/GuildHistory.h"
#include "Ui/Guild/GuildRoster.h"
#include "Engine/Controls/CtlPage.h"
#include "Ui/Guild/GuildWindow.h"

namespace {

using charclitest::R;

std::vector<uint32_t> g_travel;
void CatchTravel(uint32_t msg, const void*) { g_travel.push_back(msg); }

constexpr uint32_t kMap = 310;

class GuildWindowTest : public gmwindowtest::WindowTest {
protected:
    void SetUp() override {
        gmwindowtest::WindowTest::SetUp();
        GuildContextCreate();
        GuildBindGameWindows(nullptr);
        GuildSetBroadcast(CatchTravel);
        g_travel.clear();
        MissionDef def{};
        def.continent = 2;
        ConstMissionPlaceholderSet(kMap, def);
        MsCliTestSetMap(kMap);
    }
    void TearDown() override {
        if (FrameIsValid(view)) FrameDestroy(view);
        GuCliReset();
        GuildSetBroadcast(nullptr);
        GuildWindowStateDestroy();
        MsCliTestSetMap(0);
        ConstMissionPlaceholderReset();
        gmwindowtest::WindowTest::TearDown();
    }
    FrameId Open() { return GmViewToggleWindow(view, GUILD_WINDOW_KIND, true, 0); }
    FrameId Content(FrameId window) const { return FrameGetChild(window, GUILD_CHILD_CONTENT); }
    static std::u16string Source(FrameId text) {
        Array<char16_t> source;
        CtlTextGetSource(text, &source);
        return std::u16string(source.data, source.data + (source.count ? source.count - 1 : 0));
    }
};

TEST_F(GuildWindowTest, ContentWaitsForTheGuildDataAndFollowsMembership) {
    const FrameId window = Open();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(Content(window), 0u) << "no guild data yet";
    EXPECT_TRUE(GuildRequestListExists());
    GuCliFeed(R(GUCLI_MSG_STATE).U(4).U(5));
    const FrameId first = Content(window);
    ASSERT_NE(first, 0u);
    // The guild's record rebuilds nothing; the title follows once the own
    // guild is refreshed (its hall record).
    GuCliFeed(GuCliGuildRecord(4, u"Keepers", 20));
    const FrameId nav = Content(window);
    EXPECT_EQ(nav, first);
    GuCliFeed(R(GUCLI_MSG_HALL).U(0).U(0).U(0).U(0));
    const FrameId title = FrameGetChild(nav, GUILD_NAV_CHILD_TITLE);
    ASSERT_NE(title, 0u);
    EXPECT_EQ(Source(title), gmwindowtest::Shown(TextEncodeIdArgs(GUILD_TEXT_TITLE, TEXT_PARAM_STR1, u"Keepers",
                                                                  TEXT_PARAM_STR2, u"", TEXT_PARAM_END)));
    for (uint32_t child : {GUILD_NAV_CHILD_STATUS, GUILD_NAV_CHILD_TRAVEL, GUILD_NAV_CHILD_PAGES})
        EXPECT_NE(FrameGetChild(nav, child), 0u) << child;
    // Leaving the guild puts the invitations view in the pane's place (the
    // membership invitations, no pages); joining builds a new pane.
    GuCliFeed(R(GUCLI_MSG_STATE).U(0).U(0));
    const FrameId invitations = Content(window);
    ASSERT_NE(invitations, 0u);
    EXPECT_NE(FrameGetChild(invitations, GUILD_INVITES_CHILD_MEMBER), 0u);
    EXPECT_NE(FrameGetChild(FrameGetChild(invitations, GUILD_INVITES_CHILD_GUEST), GUILD_INVLIST_CHILD_LIST), 0u);
    GuCliFeed(R(GUCLI_MSG_STATE).U(4).U(3));
    EXPECT_NE(Content(window), 0u);
    EXPECT_NE(Content(window), nav);
}

// The window asks for its form's design size, before and after the guild
// data arrive (the content's layouts are drawn for that size).
// A fresh window shows the roster (page 0, the stored last page's start),
// and reopening shows the page chosen last.
TEST_F(GuildWindowTest, AFreshWindowShowsTheRosterAndAReopenedOneThePageChosenLast) {
    GuCliFeed(R(GUCLI_MSG_STATE).U(4).U(4));
    const auto current = [&](FrameId window, FrameId* page) {
        const FrameId pages = FrameGetChild(Content(window), GUILD_NAV_CHILD_PAGES);
        uintptr_t     id = ~uintptr_t(0), frame = 0;
        FrameSendMessage(pages, CTL_PAGE_MSG_GET_CURRENT, 0, reinterpret_cast<uintptr_t>(&id));
        FrameSendMessage(pages, CTL_PAGE_MSG_GET_PAGE, id, reinterpret_cast<uintptr_t>(&frame));
        *page = FrameId(frame);
        return id;
    };
    FrameId window = Open();
    FrameId page = 0;
    EXPECT_EQ(current(window, &page), uintptr_t(GUILD_PAGE_ROSTER));
    EXPECT_NE(page, 0u) << "page 0 exists";
    FrameNotifyParent(FrameGetChild(Content(window), GUILD_NAV_CHILD_PAGES), 6, GUILD_PAGE_STATUS, 0);
    GmViewToggleWindow(view, GUILD_WINDOW_KIND, false, 0);
    window = Open();
    EXPECT_EQ(current(window, &page), uintptr_t(GUILD_PAGE_STATUS));
}

TEST_F(GuildWindowTest, TheWindowOpensAtItsFormsDesignSize) {
    const FrameId window = Open();
    ASSERT_NE(window, 0u);
    for (int step = 0; step < 2; ++step) {
        float          answer[2] = {0, 0};
        FrameSizeQuery q{};
        q.availWidth = 1024;
        q.availHeight = 768;
        q.answer = answer;
        FrameDispatch(window, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        EXPECT_EQ(answer[0], 440.0f) << step;
        EXPECT_EQ(answer[1], 420.0f) << step;
        GuCliFeed(R(GUCLI_MSG_STATE).U(0).U(0));
    }
}

// The travel button: enabled from status level 40 on a continent other
// than 1; a press travels once and hides the button.
TEST_F(GuildWindowTest, TheTravelButtonFollowsTheLevelAndTravelsOnce) {
    GuCliFeed(R(GUCLI_MSG_STATE).U(4).U(5));
    GuCliFeed(GuCliGuildRecord(4, u"Keepers", 20));
    R hall(GUCLI_MSG_HALL);
    for (int i = 0; i < 16; ++i) hall.b.push_back(uint8_t(i));
    GuCliFeed(hall);
    const FrameId window = Open();
    const FrameId travel = FrameGetChild(Content(window), GUILD_NAV_CHILD_TRAVEL);
    ASSERT_NE(travel, 0u);
    EXPECT_FALSE(FrameIsEnabled(travel));
    GuCliFeed(GuCliGuildRecord(4, u"Keepers", 40));
    EXPECT_TRUE(FrameIsEnabled(travel));
    GuCliFeed(GuCliGuildRecord(9, u"Others", 10));  // another guild's level changes nothing
    EXPECT_TRUE(FrameIsEnabled(travel));
    FrameNotifyParent(travel, 6, 0, 0);
    EXPECT_EQ(g_travel, (std::vector<uint32_t>{GUILD_NOTE_TRAVEL_HALL}));
    EXPECT_FALSE(FrameIsShown(travel));
    EXPECT_FALSE(GuildNavTravelEnabled(39));
    MissionDef closed{};
    closed.continent = 1;
    ConstMissionPlaceholderSet(kMap, closed);
    EXPECT_FALSE(GuildNavTravelEnabled(40));
}

// The status line: scores, faction points, territory name, standing (text
// 537 at 0) and the alliance faction's name (537 without a faction).
TEST_F(GuildWindowTest, TheStatusLineShowsNoneForNoStandingAndNoFaction) {
    GuCliFeed(R(GUCLI_MSG_STATE).U(4).U(5));
    GuCliFeed(GuCliGuildRecord(4, u"Keepers", 20, 0, 11, 22, 3));
    const FrameId window = Open();
    const FrameId status = FrameGetChild(Content(window), GUILD_NAV_CHILD_STATUS);
    ASSERT_NE(status, 0u);
    auto want = [](uint32_t points, const TextWord* standing, const TextWord* faction) {
        return gmwindowtest::Shown(TextEncodeIdArgs(
            GUILD_TEXT_STATUS, TEXT_PARAM_NUM1, 11u, TEXT_PARAM_NUM2, points, TEXT_PARAM_NUM3, 22u, TEXT_PARAM_SEG1,
            TextEncodeId(UiTerritoryTextId(3)), TEXT_PARAM_SEG2, standing, TEXT_PARAM_SEG3, faction, TEXT_PARAM_END));
    };
    Array<char16_t> source;
    auto shown = [&] {
        CtlTextMlGetSource(status, &source);
        return std::u16string(source.data, source.data + (source.count ? source.count - 1 : 0));
    };
    EXPECT_EQ(shown(), want(0, TextEncodeId(GUILD_TEXT_NONE), TextEncodeId(GUILD_TEXT_NONE)));
    GuCliFeed(GuCliGuildRecord(4, u"Keepers", 20, 6, 11, 22, 3));
    GuCliFeed(R(GUCLI_MSG_FACTION).U(1).U(900));
    EXPECT_EQ(shown(), want(900, TextEncodeIdArgs(GUILD_TEXT_STANDING, TEXT_PARAM_NUM1, 6u, TEXT_PARAM_END),
                            TextEncodeId(ConstCharGetFactionNameId(1))));
}

// Results reach the open window's requests; closing the window drops them.
TEST_F(GuildWindowTest, ResultsReachTheOpenWindowAndAreIgnoredAfterItCloses) {
    CommCliCatch chat;
    GuCliFeed(R(GUCLI_MSG_STATE).U(4).U(5));
    Open();
    const uint32_t id = GuildRequestBegin(GUCLI_REQ_INVITE_GUEST, uintptr_t(u"Bo"), u"Bo");
    ASSERT_EQ(id, 1u);
    GuCliFeed(R(GUCLI_MSG_RESULT).U(id).U(0));
    ASSERT_EQ(CommCliCatch::Lines().size(), 1u);
    const uint32_t late = GuildRequestBegin(GUCLI_REQ_INVITE_GUEST, uintptr_t(u"Cy"), u"Cy");
    GmViewToggleWindow(view, GUILD_WINDOW_KIND, false, 0);
    EXPECT_FALSE(GuildRequestListExists());
    GuCliFeed(R(GUCLI_MSG_RESULT).U(late).U(0));
    EXPECT_EQ(CommCliCatch::Lines().size(), 1u);
}

TEST(GuildWindowData, TheWindowsTextsAndLayoutsAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {510u, 511u, 512u, 537u, 4u, 31242u, 1344u, 533u, 534u, 535u, 536u})
        EXPECT_EQ(texts.count(id), 1u) << id;
    for (uint32_t faction = 0; faction < 4; ++faction)
        EXPECT_EQ(texts.count(ConstCharGetFactionNameId(faction)), 1u) << faction;
    std::ifstream     in(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/forms-96337.json");
    std::stringstream all;
    all << in.rdbuf();
    for (const char* form : {"\"Guild\"", "\"GuildNav\""}) EXPECT_NE(all.str().find(form), std::string::npos) << form;
}

}  // namespace
