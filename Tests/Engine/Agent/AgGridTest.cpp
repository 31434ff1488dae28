#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Agent/agint.h"
#include "Tests/Engine/Agent/AgTestWorld.h"

namespace {

using agtest::g_events;

class AgGrid : public agtest::AgWorldFixture {
protected:
    AgGrid() : AgWorldFixture(0, 0, 10000, 10000) {}
    void SetUp() override {
        AgWorldFixture::SetUp();
        AgRegisterClient(AG_CLIENT_ITEM, agtest::RecordingClient);
    }
    static AgAgent* Add(AgentId id, uint32_t kind, float x, float y, float radius, uint32_t flags = AGF_SOLID,
                        float inner = 0, uint32_t allegiance = 0) {
        AgAddInfo i{};
        i.id = id;
        i.kind = kind;
        i.flags = flags;
        i.radius = radius;
        i.innerRadius = inner;
        i.allegiance = allegiance;
        i.facingX = 1;
        i.position = PathPoint{x, y, 0, 0};
        AgAddAgent(i);
        AgDeliverEvents();
        g_events.clear();
        return AgGet(AG_TABLE_CLIENT, id);
    }
    static void Advance(int32_t ms) {
        AgTimerAdvance(&AgWorldGet()->tables[AG_TABLE_CLIENT].timer, ms, AgDeliverEvents);
    }
};

TEST_F(AgGrid, SpacingDependsOnKindAllegianceAndTarget) {
    AgAgent* a = Add(1, AG_CLIENT_CHARACTER, 1000, 1000, 20, AGF_SOLID, 10, 0x616E696Du);
    AgAgent* b = Add(2, AG_CLIENT_ITEM, 1000, 1000, 30);
    AgAgent* c = Add(3, AG_CLIENT_CHARACTER, 1000, 1000, 30, AGF_SOLID, 15, 0x616E696Du);
    AgAgent* d = Add(4, AG_CLIENT_CHARACTER, 1000, 1000, 30, AGF_SOLID, 15, 0x6E6F6E63u);
    EXPECT_EQ(AgSpacing2(a, b), 50.0f * 50.0f);      // different kinds
    EXPECT_EQ(AgSpacing2(a, d), 106.0f * 106.0f);    // same kind: margin 56
    EXPECT_EQ(AgSpacing2(a, c), 20.0f * 20.0f);      // same allegiance: inner radii
    a->target = 3;
    EXPECT_EQ(AgSpacing2(a, c), 106.0f * 106.0f);    // not when one targets the other
}

// Contact times against numpy's polynomial roots (Tools/Refs/Engine/Agent/agent-contact-model).
TEST_F(AgGrid, ContactTimesMatchAnIndependentQuadraticSolve) {
    std::ifstream in(VY_SOURCE_DIR "/Tests/Engine/Agent/contact-model.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int contacts = 0, none = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        float dx, dy, dvx, dvy, s2;
        std::string t;
        s >> dx >> dy >> dvx >> dvy >> s2 >> t;
        float got = AgContactTime(dx * dx + dy * dy, dvx * dvx + dvy * dvy, dx * dvx + dy * dvy, s2);
        if (t == "none") {
            EXPECT_EQ(got, AG_INF) << line;
            ++none;
        } else {
            EXPECT_NEAR(got, std::stod(t), 1e-3 * std::max(1.0, std::stod(t))) << line;
            ++contacts;
        }
    }
    EXPECT_GT(contacts, 20);
    EXPECT_GT(none, 5);
}

TEST_F(AgGrid, MovingIntoAStandingAgentSchedulesTheCheckAndStopsAtContact) {
    // 200 units ahead at 100 units/s with spacing 50: the check is due at
    // 1500 ms. The destination lies within the other agent's reach, so
    // there is no side-step: the move ends at the contact.
    AgAgent* m = Add(1, AG_CLIENT_CHARACTER, 1000, 1000, 20);
    Add(2, AG_CLIENT_ITEM, 1200, 1000, 30);
    m->baseSpeed = 100;
    AgMoveAgent(1, PathPoint{1220, 1000, 0, 0}, 1.0f, 0, 6);
    EXPECT_EQ(m->collisionCheckTime, 1500u);
    Advance(1534);  // checks fall on the last ms of their 64 ms slot: 1535
    EXPECT_TRUE(g_events.empty());
    Advance(1);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].kind, AG_NOTIFY_MOVE_ENDED);
    EXPECT_EQ(g_events[0].value, 6u);
    EXPECT_EQ(m->moveEndTime, 0u);
    EXPECT_NEAR(AgGetAgentPosition(1).x, 1153.5f, 0.01f);

    // Its target ends the move as an arrival with B = the target.
    AgAgent* t = Add(3, AG_CLIENT_CHARACTER, 3000, 5000, 20);
    (void)t;
    AgAgent* n = Add(4, AG_CLIENT_ITEM, 3000, 4000, 20);
    n->baseSpeed = 200;
    AgMoveAgent(4, PathPoint{3000, 6000, 0, 0}, 1.0f, 0, 8);
    n->target = 3;
    Advance(10000);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events[0].kind, AG_NOTIFY_ARRIVED);
    EXPECT_EQ(g_events[0].idB, 3u);
}

TEST_F(AgGrid, AnAgentInTheWaySideStepsAndTheMoveGoesOn) {
    // Same approach, destination well past the obstacle: the agent steps
    // r + 10 - |s| = 50 + 10 - 0 units to its left, then on to the end.
    AgAgent* m = Add(1, AG_CLIENT_CHARACTER, 1000, 3000, 20);
    Add(2, AG_CLIENT_ITEM, 1200, 3000, 30);
    m->baseSpeed = 100;
    AgMoveAgent(1, PathPoint{2000, 3000, 0, 0}, 1.0f, 0, 6);
    Advance(1535);
    EXPECT_TRUE(g_events.empty());
    EXPECT_TRUE(m->flags & AGF_LEG);
    EXPECT_EQ(m->sideSteps, 1u);
    EXPECT_NEAR(m->legDest.x, 1153.5f, 0.01f);
    EXPECT_NEAR(m->legDest.y, 3060.0f, 0.01f);
    Advance(20000);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].kind, AG_NOTIFY_ARRIVED);
    EXPECT_EQ(g_events[0].value, 6u);
    EXPECT_EQ(AgGetAgentPosition(1).x, 2000.0f);
    EXPECT_EQ(AgGetAgentPosition(1).y, 3000.0f);

    // Boxed in on the side it would step to: no free side-step point, the
    // move ends at the contact.
    g_events.clear();
    AgAgent* b = Add(3, AG_CLIENT_CHARACTER, 1000, 6000, 20);
    Add(4, AG_CLIENT_ITEM, 1200, 6000, 30);
    Add(5, AG_CLIENT_ITEM, 1150, 6045, 30);  // beside the contact point, never ahead
    b->baseSpeed = 100;
    AgMoveAgent(3, PathPoint{2000, 6000, 0, 0}, 1.0f, 0, 7);
    Advance(1535);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].kind, AG_NOTIFY_MOVE_ENDED);
    EXPECT_EQ(g_events[0].value, 7u);
    EXPECT_EQ(b->moveEndTime, 0u);
}

TEST_F(AgGrid, PassableAgentsAreOnlyInTheAllAgentsLayer) {
    AgAgent* p = Add(5, AG_CLIENT_CHARACTER, 3000, 3000, 20, AGF_SOLID | AGF_PASSABLE);
    AgAgent* s = Add(6, AG_CLIENT_CHARACTER, 3000, 3000, 20);
    EXPECT_TRUE(p->cells[0].Empty());
    EXPECT_FALSE(p->cells[1].Empty());
    EXPECT_EQ(s->cells[0], s->cells[1]);
    std::vector<uint32_t> bits;
    AgMapQuery(&AgWorldGet()->tables[AG_TABLE_CLIENT].map, 0, s->cells[1], &bits);
    EXPECT_EQ(bits, (std::vector<uint32_t>{1u << 6}));
    AgMapQuery(&AgWorldGet()->tables[AG_TABLE_CLIENT].map, 1, s->cells[1], &bits);
    EXPECT_EQ(bits, (std::vector<uint32_t>{(1u << 5) | (1u << 6)}));
    // Removal takes the agent out of every cell.
    AgRemoveAgent(6);
    AgDeliverEvents();
    AgMapQuery(&AgWorldGet()->tables[AG_TABLE_CLIENT].map, 0, p->cells[1], &bits);
    EXPECT_TRUE(bits.empty());
}

TEST_F(AgGrid, GridRefreshFallsWhenTheAgentLeavesItsCells) {
    // x = 100 at 100 units/s, R = 28 + 20: cell 0, left after (2048 - 148) x 10 ms.
    AgAgent* a = Add(1, AG_CLIENT_CHARACTER, 100, 1000, 20);
    a->baseSpeed = 100;
    AgMoveAgent(1, PathPoint{9000, 1000, 0, 0}, 1.0f, 0, 0);
    EXPECT_EQ(a->cells[1], (AgCellRect{0, 0, 1, 1}));
    EXPECT_EQ(a->gridRefreshTime, 19000u);
    Advance(19063);  // refreshes fall on the last ms of their 64 ms slot
    EXPECT_EQ(a->cells[1], (AgCellRect{0, 0, 2, 1}));
    // Far legs are re-checked at least once a minute.
    AgAgent* b = Add(2, AG_CLIENT_CHARACTER, 2100, 5000, 20);
    b->baseSpeed = 1;
    AgMoveAgent(2, PathPoint{2200, 5000, 0, 0}, 1.0f, 0, 0);
    EXPECT_EQ(b->gridRefreshTime - b->timeBase, 60000u);
}

// Positions are clamped to the world's bounds (-1024 to 11024 here). An agent
// the server adds pressed against an edge, covering the whole grid, or held
// at the edge behind it until its track comes back inside never crosses a
// cell there: its grid refresh waits, it is not asked again every 64 ms
// (a day-long tick used to fire such an agent millions of times).
TEST_F(AgGrid, AnAgentClampedAtTheWorldsEdgeIsNotRefreshedOverAndOver) {
    struct Case {
        const char* what;
        float x, velX, radius;
        uint32_t timeBase;
    };
    const Case cases[] = {
        {"heading out past the edge", 10990, 1e6f, 20, 0},
        {"a radius covering the whole grid", 5000, 1e-30f, 1e20f, 0},
        {"held at the edge behind it until its track comes back", 5000, 10000, 20, 100000000},
    };
    AgentId id = 10;
    for (const Case& c : cases) {
        AgAddInfo i{};
        i.id = ++id;
        i.kind = AG_CLIENT_CHARACTER;
        i.flags = AGF_SOLID;
        i.radius = c.radius;
        i.facingX = 1;
        i.baseSpeed = 100;
        i.position = PathPoint{c.x, 1000, 0, 0};
        i.moveEndTime = 0x10000000;
        i.timeBase = c.timeBase;
        i.velX = c.velX;
        i.legDest = i.finalDest = PathPoint{10000, 1000, 0, 0};
        AgAddAgent(i);
        AgDeliverEvents();
        // Ten minutes of the clock, one due time after the next.
        AgTimer* timer = &AgWorldGet()->tables[AG_TABLE_CLIENT].timer;
        int fires = 0;
        for (int32_t next = AgTimerAdvance(timer, 0, AgDeliverEvents), left = 600000; next > 0 && next <= left;
             ++fires) {
            left -= next;
            next = AgTimerAdvance(timer, next, AgDeliverEvents);
        }
        EXPECT_LT(fires, 30) << c.what;
        AgRemoveAgent(id);
        AgDeliverEvents();
        g_events.clear();
    }
}

std::vector<std::string>* g_log = nullptr;
void Capture(int32_t level, const char16_t* text) {
    if (!g_log || level != 2) return;
    std::string s;
    for (const char16_t* p = text; *p; ++p) s += (char)*p;
    g_log->push_back(s);
}

// Cell coordinates are signed bytes: bounds that do not fit are refused,
// never wrapped.
TEST_F(AgGrid, MapBoundsBeyondTheGridAreRefused) {
    struct Case { float minX, maxX; bool taken; };
    const Case cases[] = {{-261000, 259000, true}, {0, 259100, false}, {-261200, 0, false}, {0, 1e9f, false}};
    std::vector<std::string> log;
    g_log = &log;
    LogAddSink(Capture);
    for (const Case& c : cases) {
        float before = AgWorldGet()->bounds[2];
        float map[4] = {c.minX, 0, c.maxX, 1000};
        AgSetMapBounds(map);
        EXPECT_EQ(AgWorldGet()->bounds[2] == c.maxX + 1024, c.taken) << c.maxX;
        if (!c.taken) {
            EXPECT_EQ(AgWorldGet()->bounds[2], before);
        }
    }
    LogRemoveSink(Capture);
    g_log = nullptr;
    EXPECT_EQ(log.size(), 3u);
    const AgCellRect& e = AgWorldGet()->tables[0].map.extent;
    EXPECT_EQ(e.x0, -128);
    EXPECT_EQ(e.x1, 127);
}

}  // namespace
