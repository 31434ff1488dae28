// The match-up display: shown only on a match (explorable instance, map
// type 3, 12 or 16, two or more teams), its panels on a circle best-ranked
// first and unranked last, appearing after their delays, staying ten
// seconds and fading, the display going with its last panel; a team that
// is gone or a match without teams shows nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Client/State/MsCli.h"
#include "Client/State/MsCliTeam.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Shell/Text.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Game/GmDoll.h"
#include "Ui/Game/Hud/GmMatch.h"

namespace {

using namespace frtest;

class GmMatchTest : public hudtest::HudTest {
protected:
    FrameId    view = 0;
    LogCapture log;
    static constexpr uint32_t kMap = 40;
    // Starts as a valid match, instance 1 on map type 3, so a test only has to add teams before it
    // shows the display.
    void SetUp() override {
        HudTest::SetUp();
        MsCliTeamsClear();
        Match(1, 3);
        view = FrameCreate(root, 0, 6, nullptr, 0, nullptr);
        FrameSetRect(view, {0, 0}, {1024, 768});
    }
    void TearDown() override {
        FrameDestroy(view);
        Tick();
        MsCliTeamsClear();
        ConstMissionPlaceholderReset();
        MsCliTestSetMap(0);
        MsCliTestSetInstanceType(0);
        CycleTest::TearDown();
    }
    // The map type is not set directly: it is stored in the mission record of kMap, and kMap is
    // then made the current map. Both steps are needed for the type to be found.
    static void Match(uint32_t instance, uint32_t mapType) {
        MissionDef def{};
        def.mapType = mapType;
        ConstMissionPlaceholderSet(kMap, def);
        MsCliTestSetMap(kMap);
        MsCliTestSetInstanceType(instance);
    }
    // The key matters to the tests because it becomes the child id of the team's panel. A rank or
    // rating of 0 means the team has none.
    static void Team(uint32_t key, uint32_t rank, uint32_t rating = 1500, uint32_t colour = 2) {
        MsCliTeamAdd({key, colour, nullptr, TextEncodeId(742), rank, rating, 1});
    }
    FrameId Display() const { return FrameGetChild(view, GM_MATCH_CHILD_ID); }
    // Returns the panels in the display's child order, which is the order the ranking checks rely
    // on.
    std::vector<FrameId> Panels() const {
        std::vector<FrameId> out;
        for (FrameId p = FrameEnumChild(Display(), FRAME_REL_FIRST, 0); p; p = FrameEnumChild(Display(), FRAME_REL_NEXT, p))
            out.push_back(p);
        return out;
    }
    // Advances in whole ticks of 20 ms: 2.1 seconds are 2100 ms, or 105 ticks. A remainder shorter
    // than 20 ms still costs a full tick.
    void For(float seconds) {
        for (int ms = 0; ms < int(std::lround(seconds * 1000)); ms += 20) Tick(20);
    }
    // A panel's centre relative to the display's.
    FramePoint Offset(FrameId panel) const {
        // The sum of two opposite edges is twice the centre, so half the difference of the sums is
        // the distance between centres. Positive y is upwards.
        const FrameRect d = FrameGetOuterRect(Display()), p = FrameGetOuterRect(panel);
        return {(p.left + p.right - d.left - d.right) / 2, (p.bottom + p.top - d.bottom - d.top) / 2};
    }
};

TEST_F(GmMatchTest, OnlyAMatchOfTwoOrMoreTeamsOnItsMapTypesShowsTheDisplay) {
    const struct {
        uint32_t instance, mapType, teams;
        bool     shown;
    } cases[] = {{1, 3, 2, true}, {1, 12, 3, true}, {1, 16, 2, true}, {1, 3, 1, false}, {1, 3, 0, false},
                 {0, 3, 2, false}, {1, 4, 2, false}, {1, 2, 5, false}};
    // The rows that show nothing each break one condition: too few teams, the wrong instance type
    // or another map type. Five teams on map type 2 are still refused.
    for (const auto& c : cases) {
        MsCliTeamsClear();
        for (uint32_t k = 1; k <= c.teams; ++k) Team(k, k);
        Match(c.instance, c.mapType);
        GmMatchShow(view);
        EXPECT_EQ(Display() != 0, c.shown) << c.instance << " " << c.mapType << " " << c.teams;
        // A display left standing would be found again by the next case and make a refused match
        // look shown.
        if (Display()) FrameDestroy(Display());
    }
}

TEST_F(GmMatchTest, FiveTeamsStandOnTheWideCircleBestRankedFirstAndAppearOneAfterAnother) {
    // Keys with their ranks: 0 is unranked and comes last.
    const uint32_t keys[5] = {11, 12, 13, 14, 15}, ranks[5] = {3, 0, 1, 2, 5};
    for (int i = 0; i < 5; ++i) Team(keys[i], ranks[i]);
    GmMatchShow(view);
    ASSERT_NE(Display(), 0u);
    FrameSetRect(Display(), {12, 84}, {1000, 600});
    Tick(1);
    const std::vector<FrameId> panels = Panels();
    ASSERT_EQ(panels.size(), 5u);
    // Ranks 1, 2, 3 and 5 belong to keys 13, 14, 11 and 15; key 12 has rank 0 and goes to the end
    // although 0 is the smallest number.
    const uint32_t order[5] = {13, 14, 11, 15, 12};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(FrameGetChildId(panels[i]), order[i]) << i;
        const FramePoint o = Offset(panels[i]);
        // Taking the sine for x and the cosine for y puts the first panel at the top and goes
        // round clockwise. Panel 1 stands at 72 degrees, about 228 to the right and 74 up.
        const double     a = i * 2 * M_PI / 5;
        EXPECT_NEAR(o.x, 240 * std::sin(a), 0.5) << i;
        EXPECT_NEAR(o.y, 240 * std::cos(a), 0.5) << i;
    }
    // Each appears after its delay: 2.0, 2.2, ... 2.8 seconds.
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(GmMatchDelay(5, uint32_t(i)), 2.0f + 0.2f * float(i));
    // At 2.1 seconds the first panel's delay of 2.0 has passed and the second's 2.2 has not. The
    // further 0.8 reaches 2.9, just past the last delay of 2.8.
    For(2.1f);
    EXPECT_GT(FrameGetAlpha(panels[0]), 0.0f);
    EXPECT_EQ(FrameGetAlpha(panels[1]), 0.0f);
    For(0.8f);
    EXPECT_GT(FrameGetAlpha(panels[4]), 0.0f);
}

TEST_F(GmMatchTest, TwoTeamsFaceEachOtherAndGoAfterTenSecondsWithTheDisplay) {
    // Added first but without a rank, so it must end up second, at the bottom of the circle. Its
    // colour 3 differs from the default 2, which lets the emblem and glow checks tell the teams
    // apart.
    Team(1, 0, 0, 3);
    Team(2, 1);
    GmMatchShow(view);
    FrameSetRect(Display(), {12, 84}, {1000, 600});
    Tick(1);
    const std::vector<FrameId> panels = Panels();
    ASSERT_EQ(panels.size(), 2u);
    // Two teams use a radius of 100 instead of 240, at 0 and 180 degrees, so x is 0 for both.
    EXPECT_NEAR(Offset(panels[0]).y, 100, 0.5);
    EXPECT_NEAR(Offset(panels[1]).y, -100, 0.5);
    EXPECT_NEAR(Offset(panels[1]).x, 0, 0.5);
    // A team without a rank or rating shows the unranked text and 1000.
    const uint16_t* want = TextEncodeIdArgs(GM_MATCH_RATING_LINE, TEXT_PARAM_SEG1, TextEncodeId(GM_MATCH_UNRANKED),
                                            TEXT_PARAM_NUM1, uint32_t(GM_MATCH_DEFAULT_RATING), TEXT_PARAM_END);
    const FrameId lone = panels[1];
    EXPECT_EQ(FrameGetChildId(lone), 1u);
    EXPECT_EQ(hudtest::SourceOf(FrameGetChild(lone, GM_MATCH_PANEL_RATING)), hudtest::Words(want));
    GmDollView doll{};
    ASSERT_TRUE(GmDollGetView(FrameGetChild(lone, GM_MATCH_PANEL_DOLL), &doll));
    EXPECT_EQ(doll.teamEmblem, 3u);
    EXPECT_EQ(GmDollGlowTarget(doll), ConstColorGetPartyColor(3));
    EXPECT_EQ(doll.modelOpacity, 0u);

    // The waits add up: nothing is visible at 1.9 seconds, the panel is fully in by 3.1, the
    // display still stands at 11.6 and is gone by 12.8.
    For(1.9f);
    EXPECT_EQ(FrameGetAlpha(panels[0]), 0.0f);
    For(1.2f);
    EXPECT_FLOAT_EQ(FrameGetAlpha(panels[0]), 1.0f);
    ASSERT_TRUE(GmDollGetView(FrameGetChild(lone, GM_MATCH_PANEL_DOLL), &doll));
    EXPECT_EQ(doll.modelOpacity, 255u);
    For(8.5f);
    EXPECT_NE(Display(), 0u);
    For(1.2f);
    EXPECT_EQ(Display(), 0u);
}

TEST_F(GmMatchTest, AMatchWhoseTeamsAreGoneShowsNothing) {
    Team(1, 1);
    Team(2, 2);
    // The teams go between the view's question and the display's making.
    MsCliTeamsClear();
    // Made directly by its handler, because GmMatchShow would refuse a match without teams and the
    // display's own check would never run.
    FrameCreate(view, GM_MATCH_STYLE, GM_MATCH_CHILD_ID, GmMatchDisplayProc, 0, nullptr);
    Tick();
    EXPECT_EQ(Display(), 0u);
    EXPECT_TRUE(LogCapture::Has("the match has no teams"));
    // A panel whose team cannot be found goes at once.
    const float delay = 2;
    // The child id 44 is taken as the team's key, and no such team exists. Creation itself
    // succeeds; the panel is gone after the next tick, so the id is checked on both sides of it.
    const FrameId stray = FrameCreate(view, 0x100, 44, GmMatchPanelProc, reinterpret_cast<uintptr_t>(&delay), nullptr);
    ASSERT_NE(stray, 0u);
    Tick();
    EXPECT_EQ(FrameGetChild(view, 44), 0u);
    EXPECT_TRUE(LogCapture::Has("team 44 of the match is gone"));
}

}  // namespace
