// The radar's markers and targets: a marker's alpha by its distance from
// the centre (invisible at the centre, 158 in the middle band, 191 on the
// rim, 255 hovered); which markers show (present ones, always-shown ones
// even unexplored, explored cells, every present one while observing, none
// beyond the explored map); markers beyond the range sit on the rim; the
// hit test and the nearest marker; agents as dots within 4500 units by
// their kinds' query words, dimmed kinds at half brightness, the ring on
// the target, and the player's arrow only when the radar keeps north up.
#include "Client/State/CharCliQuest.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Map/Map.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvKindAgent.h"
#include "Tests/Ui/Game/Compass/CompassFixture.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrSystem.h"
#include "Ui/Game/Compass/Compass.h"
#include "Ui/Game/Compass/CompassMarker.h"

namespace {

using namespace compasstest;

constexpr float kSide = 200;
const CompassRect kRect{0, 20, kSide, 20 + kSide};

TEST(CompassMarkerAlpha, FadesTowardsTheCentreAndBrightensTowardsTheRim) {
    const struct {
        float    d;
        bool     hovered;
        uint32_t alpha;
    } cases[] = {
        {0, false, 0},          {0.05f, false, 77},    {0.1015625f, false, 158}, {0.2f, false, 158},
        {0.35f, false, 167},    {0.40625f, false, 191}, {0.41f, false, 191},     {0, true, 255},
        {0.3f, true, 255},
    };
    for (const auto& c : cases) EXPECT_EQ(CompassMarkerAlpha(c.d, c.hovered), c.alpha) << c.d << " " << c.hovered;
}

class CompassMarkerTest : public CompassFixture {
protected:
    float e[4] = {};
    void SetUp() override {
        CompassFixture::SetUp();
        UseMission({10, 20, 200, 300}, 0, e);
        // An explored map of 8 x 8 cells with cell (1, 2) explored.
        CharCliGet()->explored->width = 8;
        CharCliGet()->explored->height = 8;
        CharCliGet()->explored->bits = {1u << 17, 0};
    }
    void TearDown() override {
        CharCliGet()->explored->width = CharCliGet()->explored->height = 0;
        CharCliGet()->explored->bits.clear();
        CompassFixture::TearDown();
    }
    // The world point of grid point (gx, gy) of the mission's rectangle.
    CompassVec Grid(float gx, float gy) const { return {e[0] + (gx - 10) * 96, e[3] - (gy - 20) * 96}; }
    static void Marker(uint32_t id, CompassVec at, uint32_t flags) {
        auto& m = CharCliGet()->quests->markers;
        if (m.size() <= id) m.resize(id + 1);
        m[id] = CharCliMarkerRecord{id, at.x, at.y, 0, 0, 0, 0, flags, u""};
    }
    static CharCliMarkerInfo Info(uint32_t id) {
        CharCliMarkerInfo info{};
        EXPECT_TRUE(CharCliMarkerGet(id, &info));
        return info;
    }
};

TEST_F(CompassMarkerTest, PresentMarkersShowWhereTheMapIsExploredOrWhenAlwaysShown) {
    const struct {
        const char* what;
        CompassVec  at;
        uint32_t    flags;
        bool        observing;
        bool        visible;
    } cases[] = {
        {"present, explored cell (1, 2)", Grid(40, 70), 2, false, true},
        {"present, unexplored cell (0, 2)", Grid(20, 70), 2, false, false},
        {"always shown, unexplored", Grid(20, 70), 3, false, true},
        {"not present, explored", Grid(40, 70), 1, false, false},
        {"beyond the explored map's width", Grid(300, 70), 2, false, false},
        {"present, observing", Grid(20, 70), 2, true, true},
        {"not present, observing", Grid(40, 70), 0, true, false},
    };
    uint32_t grid[4];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MsCliPlaceholderSetObserving(c.observing);
        CompassMarkerGridRect(grid);
        Marker(3, c.at, c.flags);
        EXPECT_EQ(CompassMarkerVisible(grid, Info(3)), c.visible);
    }
    MsCliPlaceholderSetObserving(0);
    CompassMarkerGridRect(grid);
    EXPECT_EQ(grid[0], 10u);
    EXPECT_EQ(grid[3], 300u);
    // Nothing recorded yet: every present marker shows.
    CharCliGet()->explored->width = 0;
    Marker(3, Grid(20, 70), 2);
    EXPECT_TRUE(CompassMarkerVisible(grid, Info(3)));
    // A map with its own picture and flag 0x40000 outside an outpost shows all.
    CharCliGet()->explored->width = 8;
    MissionDef def = *ConstMissionGet(5);
    def.mapPictureFile = 777;
    def.flags = 0x40000;
    ConstMissionPlaceholderSet(5, def);
    EXPECT_TRUE(CompassMarkersEnabled());
    EXPECT_TRUE(CompassMarkerVisible(grid, Info(3)));
    MsCliTestSetInstanceType(0);
    EXPECT_FALSE(CompassMarkersEnabled());
}

TEST_F(CompassMarkerTest, MarkersFadeByDistanceSitOnTheRimAndAnswerHitsNearThem) {
    const CompassVec c = Grid(40, 70);
    Marker(1, c, 3);                              // at the centre
    Marker(2, {c.x + 2000, c.y}, 3);              // 0.18 of the square away
    Marker(4, {c.x, c.y - 9000}, 3);              // beyond the range: on the rim
    Marker(5, {c.x + 100, c.y + 100}, 1);         // not present
    CompassMarker* m = CompassMarkerCreate(kRect);
    CompassMarkerUpdate(m, c, {0, 1});
    std::vector<CompassMarkerDrawn> drawn = CompassMarkerDrawnList(m);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].alpha, 0u);
    EXPECT_FLOAT_EQ(drawn[0].at.x, kSide / 2);
    EXPECT_FLOAT_EQ(drawn[0].at.y, 20 + kSide / 2);
    EXPECT_EQ(drawn[1].alpha, 158u);
    EXPECT_NEAR(drawn[1].at.x, kSide / 2 + 2000 * 0.40625f / 4500 * kSide, 1e-3f);
    EXPECT_EQ(drawn[2].alpha, 191u);
    EXPECT_NEAR(drawn[2].at.x, kSide / 2, 1e-3f);
    EXPECT_NEAR(drawn[2].at.y, 20 + kSide / 2 - 0.40625f * kSide, 1e-3f);
    // Turned: the radar's orientation (1, 0) puts world +x up.
    CompassMarkerUpdate(m, c, {1, 0});
    drawn = CompassMarkerDrawnList(m);
    EXPECT_NEAR(drawn[1].at.x, kSide / 2, 1e-3f);
    EXPECT_NEAR(drawn[1].at.y, 20 + kSide / 2 + 2000 * 0.40625f / 4500 * kSide, 1e-3f);
    // Hit tests within 0.046875 of the side; the nearest marker to a world point.
    CompassVec at{};
    EXPECT_EQ(CompassMarkerHitTest(m, {drawn[1].at.x + 9, drawn[1].at.y}, &at), 2u);
    EXPECT_FLOAT_EQ(at.y, drawn[1].at.y);
    EXPECT_EQ(CompassMarkerHitTest(m, {drawn[1].at.x + 10, drawn[1].at.y}, nullptr), 0u);
    EXPECT_EQ(CompassMarkerNearestTo(m, {c.x + 2000, c.y + 500}), 2u);
    EXPECT_EQ(CompassMarkerNearestTo(m, {c.x + 2000, c.y + 530}), 0u);
    CompassMarkerSetHovered(m, 2);
    CompassMarkerUpdate(m, c, {0, 1});
    EXPECT_EQ(CompassMarkerDrawnList(m)[1].alpha, 255u);
    // A marker the server cleared is skipped.
    CharCliGet()->quests->markers[2] = CharCliMarkerRecord{};
    CompassMarkerUpdate(m, c, {0, 1});
    EXPECT_EQ(CompassMarkerDrawnList(m).size(), 2u);
    EXPECT_EQ(CompassMarkerNearestTo(m, {c.x + 2000, c.y}), 0u);
    CompassMarkerDestroy(m);
}

class CompassTargetTest : public CompassFixture {
protected:
    void SetUp() override {
        CompassFixture::SetUp();
        AvInit();
    }
    void TearDown() override {
        AgRemoveAllAgents(1);
        AgDeliverEvents();
        AvShutdown();
        CompassFixture::TearDown();
    }
    // An agent of a kind no client of the test makes views for, standing at
    // (x, y), with a view that matches `query`.
    static void Agent(uint32_t id, float x, float y, uint32_t query) { avtest::AddKindAgent(id, x, y, query); }
};

TEST_F(CompassTargetTest, AgentsWithin4500UnitsAreDotsOfTheirKind) {
    const CompassVec c{1000, 2000};
    Agent(30, c.x + 4500, c.y, 0x801);          // living, allegiance 1: on the edge
    Agent(31, c.x, c.y - 4501, 0x801);          // just beyond
    Agent(32, c.x - 3000, c.y, 0xFC0008);       // a dead enemy: dimmed
    Agent(33, c.x, c.y + 1000, 0x1F8D0);        // the second picture
    Agent(34, c.x + 10, c.y, 0x12345);          // no kind of the radar
    AvSetTargetAgent(33);
    CompassTarget* t = CompassTargetCreate(frame, kRect);
    CompassTargetUpdate(t, c, {0, 1}, {0, 1}, 0.016f);
    const std::vector<CompassDot>& dots = CompassTargetDots(t);
    ASSERT_EQ(dots.size(), 3u);
    // In the kinds' draw order: the dimmed dead first, the living of allegiance 1 last.
    EXPECT_EQ(dots[0].agent, 32u);
    EXPECT_EQ(dots[0].drawFlag, 1u);
    EXPECT_EQ(dots[0].colour, 0xFF007F00u);  // green halved
    EXPECT_EQ(dots[1].agent, 33u);
    EXPECT_EQ(dots[1].drawFlag, 2u);
    EXPECT_EQ(dots[2].agent, 30u);
    EXPECT_EQ(dots[2].colour, 0xFF00FF00u);
    EXPECT_NEAR(dots[2].at.x, kSide / 2 + 0.40625f * kSide, 1e-2f);
    EXPECT_NEAR(dots[2].at.y, kSide / 2, 1e-2f);
    CompassVec ring{};
    EXPECT_TRUE(CompassTargetRingShown(t, &ring));
    EXPECT_NEAR(ring.y, 20 + dots[1].at.y, 1e-3f);
    EXPECT_FALSE(CompassTargetArrowShown(t));
    AvSetTargetAgent(0);
    CompassTargetUpdate(t, c, {0, 1}, {0, 1}, 0.016f);
    EXPECT_FALSE(CompassTargetRingShown(t, nullptr));
    CompassTargetDestroy(t);
}

TEST_F(CompassTargetTest, AQuestMarkerBeyondTheRangeIsAnArrowOnTheRim) {
    CompassTarget* t = CompassTargetCreate(frame, kRect);
    EXPECT_FALSE(CompassTargetQuestShown(t, nullptr, nullptr));
    CompassTargetShowQuest(t, 12, {0, 9000}, false);
    bool rim = false;
    CompassVec at{};
    CompassTargetUpdate(t, {0, 0}, {0, 1}, {0, 1}, 0.016f);
    EXPECT_TRUE(CompassTargetQuestShown(t, &at, &rim));
    EXPECT_TRUE(rim);
    EXPECT_NEAR(at.y, 20 + kSide / 2 + 0.40625f * kSide, 1e-3f);
    CompassTargetShowQuest(t, 12, {1000, 0}, false);
    CompassTargetUpdate(t, {0, 0}, {0, 1}, {0, 1}, 0.016f);
    EXPECT_TRUE(CompassTargetQuestShown(t, &at, &rim));
    EXPECT_FALSE(rim);
    EXPECT_EQ(CompassTargetShownQuest(t), 12u);
    CompassTargetHideQuest(t);
    CompassTargetUpdate(t, {0, 0}, {0, 1}, {0, 1}, 0.016f);
    EXPECT_FALSE(CompassTargetQuestShown(t, nullptr, nullptr));
    // A new quest marker starts the highlight as the compass's child 0, which
    // goes after a second.
    CompassTargetShowQuest(t, 13, {10, 10}, true);
    const FrameId highlight = FrameGetChild(frame, 0);
    ASSERT_NE(highlight, 0u);
    for (int i = 0; i < 70 && FrameIsValid(highlight); ++i) {
        const FrameRenderRecord r{1.0f / 60};
        FrameDeliverBroadcast(FRAME_MSG_BEFORE_RENDER, reinterpret_cast<uintptr_t>(&r), 0);
    }
    EXPECT_FALSE(FrameIsValid(highlight));
    CompassTargetDestroy(t);
}

// The radar's centre follows the agent the camera follows: at once when
// playing, gliding on the damped spring while observing.
TEST_F(CompassTargetTest, InObserverModeTheRadarGlidesToTheFollowedAgent) {
    Agent(40, 3000, -2000, 0x801);
    AvSetFocusAgent(40);
    ASSERT_EQ(AvGetFocusAgent(), 40u);
    for (int observing : {0, 1}) {
        SCOPED_TRACE(observing ? "observing" : "playing");
        MsCliPlaceholderSetObserving(observing);
        const FrameId radar = FrameCreate(root_, 0, COMPASS_CHILD_ID, CompassFrameProc, 0, u"Compass");
        FrameSetRect(radar, {0, 0}, {100, 110});
        FrameRunLayout();
        FrameInvalidate(radar);
        FrameContentPass(0);
        CompassState s{};
        const auto tick = [&](float t) {
            const FrameRenderRecord r{t};
            FrameDispatch(radar, FRAME_MSG_BEFORE_RENDER, reinterpret_cast<uintptr_t>(&r), 0);
            EXPECT_TRUE(CompassGetState(radar, &s));
        };
        tick(0.016f);
        EXPECT_FLOAT_EQ(s.target.x, 3000);
        if (observing) {
            EXPECT_LT(std::hypot(s.centre.x, s.centre.y), 0.01f * std::hypot(3000.0f, 2000.0f));  // barely moved yet
            for (int i = 0; i < 30; ++i) tick(0.016f);
            EXPECT_GT(s.centre.x, 100);    // on its way
            EXPECT_LT(s.centre.x, 2900);
            for (int i = 0; i < 200; ++i) tick(0.016f);
        }
        EXPECT_NEAR(s.centre.x, 3000, 1);
        EXPECT_NEAR(s.centre.y, -2000, 1);
        FrameDestroy(radar);
    }
}

// Without a focus agent of the agent views, the radar centres on the agent
// the game camera follows.
TEST_F(CompassTargetTest, WithoutAFocusAgentTheRadarFollowsTheCamerasAgent) {
    Agent(41, -1500, 2500, 0x801);
    ASSERT_EQ(AvGetFocusAgent(), 0u);
    GmCamSetAgent(41);
    CompassVec c{};
    ASSERT_TRUE(CompassCanvasFocusCentre(&c));
    EXPECT_FLOAT_EQ(c.x, -1500);
    EXPECT_FLOAT_EQ(c.y, 2500);
    GmCamSetAgent(0);
    EXPECT_FALSE(CompassCanvasFocusCentre(&c));
}

}  // namespace
