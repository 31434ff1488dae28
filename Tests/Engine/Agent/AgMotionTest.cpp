/*
 * Checks how one agent's position and heading follow from its leg or rotation at a given time, and
 * which notifications end them. Expected values come from a table of simulated samples and from
 * numbers worked out by hand in the tests. Tests start a move or rotation, then either sample it
 * directly at a chosen time or advance the client table's timer, which delivers queued events into
 * g_events as it runs. Times are milliseconds on that timer's clock, so the advances within one
 * test add up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Agent/agint.h"
#include "Tests/Engine/Agent/AgTestWorld.h"

namespace {

using agtest::g_events;

// The world bounds reach 1024 beyond the map on each side, so positions here run from -9024 to
// 9024.
class AgMotion : public agtest::AgWorldFixture {
protected:
    AgMotion() : AgWorldFixture(-8000, -8000, 8000, 8000) {}
    // A standing client-table agent at (x, y) with the given speed.
    static AgAgent* Standing(AgentId id, float x, float y, float baseSpeed = 200, uint32_t flags = 0) {
        AgAddInfo i{};
        i.id = id;
        i.kind = AG_CLIENT_CHARACTER;
        i.flags = flags;
        i.radius = 20;
        i.facingX = 1;
        i.position = PathPoint{x, y, 0, 0};
        AgAddAgent(i);
        // Deliver before clearing: events still queued from the add would otherwise turn up later
        // among those a test counts.
        AgDeliverEvents();
        g_events.clear();
        AgAgent* a = AgGet(AG_TABLE_CLIENT, id);
        a->baseSpeed = baseSpeed;
        return a;
    }
    static AgTimer* Clock() { return &AgWorldGet()->tables[AG_TABLE_CLIENT].timer; }
    static void Advance(int32_t ms) { AgTimerAdvance(Clock(), ms, AgDeliverEvents); }
};

// The remainder folds the difference into -pi to pi, so headings on either side of the wrap
// compare as close: 3.1 and -3.1 differ by about 0.083, not 6.2.
float AngleDiff(double a, double b) { return (float)std::fabs(std::remainder(a - b, 2 * M_PI)); }

// The closed forms against a step-wise simulation made by
// Tools/Refs/Engine/Agent/agent-motion-model (numpy, 1 ms steps).
TEST_F(AgMotion, ClosedFormsMatchTheStepWiseModel) {
    std::ifstream in(VY_SOURCE_DIR "/Tests/Engine/Agent/motion-model.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int legs = 0, turns = 0;
    AgentId id = 1;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string kind, bar;
        s >> kind;
        // Each row gets a fresh agent under a new id, so no leg or rotation carries over from the
        // row before.
        AgAgent* a = Standing(id++, 0, 0);
        uint32_t end;
        if (kind == "leg") {
            float sx, sy, px, py, base, factor;
            s >> sx >> sy >> px >> py >> base >> factor >> end >> bar;
            a->start.x = sx;
            a->start.y = sy;
            a->baseSpeed = base;
            a->speedFactor = factor;
            AgMove(a, PathPoint{px, py, 0, 0}, 0, 0xFFFFFFFFu);
            EXPECT_EQ(a->moveEndTime - a->timeBase, end) << line;
            uint32_t t;
            double x, y;
            // Samples are triples up to the end of the line; the failed read there ends the loop.
            // The separator before them has already gone into bar.
            while (s >> t >> x >> y) {
                PathPoint p = AgSamplePosition(a, a->timeBase + t);
                EXPECT_NEAR(p.x, x, 0.02) << line << " at " << t;
                EXPECT_NEAR(p.y, y, 0.02) << line << " at " << t;
            }
            // The end of a leg must be the destination exactly, with no rounding left over from
            // speed times time.
            PathPoint last = AgSamplePosition(a, a->moveEndTime);
            EXPECT_EQ(last.x, px);
            EXPECT_EQ(last.y, py);
            ++legs;
        } else {
            float h0, target, rate;
            s >> h0 >> target >> rate >> end >> bar;
            a->heading = h0;
            AgRotate(a, target, rate);
            EXPECT_EQ(a->rotationEndTime - a->timeBase, end) << line;
            uint32_t t;
            double h, unused;
            // Rotation rows also carry three columns per sample; the third is read only to stay
            // aligned with the next triple.
            while (s >> t >> h >> unused)
                EXPECT_LT(AngleDiff(AgSampleHeading(a, a->timeBase + t), h), 1e-4) << line << " at " << t;
            ++turns;
        }
    }
    // Exact row counts keep a shortened or misread table from passing with few or no comparisons.
    EXPECT_EQ(legs, 40);
    EXPECT_EQ(turns, 41);
}

TEST_F(AgMotion, LegsEndWhenTheyShouldAndReportArrival) {
    // 100 units at 200 x 0.5: 1000 ms, midpoint at 500.
    AgAgent* a = Standing(1, 0, 0);
    AgMoveAgent(1, PathPoint{100, 0, 0, 0}, 0.5f, 0, 77);
    EXPECT_EQ(a->moveEndTime, 1000u);
    EXPECT_EQ(AgGetAgentPosition(1).x, 0.0f);  // at clock 0 it is the start
    Advance(500);
    EXPECT_FLOAT_EQ(AgGetAgentPosition(1).x, 50.0f);
    Advance(499);
    EXPECT_TRUE(g_events.empty());
    Advance(1);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].kind, AG_NOTIFY_ARRIVED);
    EXPECT_EQ(g_events[0].value, 77u);
    EXPECT_EQ(a->movementValue, 0u);
    EXPECT_EQ(AgGetAgentPosition(1).x, 100.0f);
    float vx, vy;
    AgGetAgentVelocity(1, &vx, &vy);
    EXPECT_EQ(vx, 0.0f);

    // A move of at most 1 unit ends 1 ms later, velocity 0.
    g_events.clear();
    // From (100, 0) this is about 0.71 units, and the clock stands at 1000, hence the end at 1001.
    AgMoveAgent(1, PathPoint{100.5f, 0.5f, 0, 0}, 0.5f, 0, 5);
    EXPECT_EQ(a->moveEndTime, 1001u);
    EXPECT_EQ(a->velX, 0.0f);
    Advance(1);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].kind, AG_NOTIFY_ARRIVED);
}

TEST_F(AgMotion, SamplesAreClampedIntoTheWorldBounds) {
    AgAgent* a = Standing(1, 9000, 0);  // bounds reach 9024
    a->velX = 100;
    // The leg must still be running at the sampled time: 9000 + 100 x 5 s gives 9500, which the
    // bounds cut to 9024.
    a->moveEndTime = 100000;
    a->legDest = PathPoint{9024, 0, 0, 0};
    EXPECT_EQ(AgSamplePosition(a, 5000).x, 9024.0f);
}

// The end time holds at most 0x3FFFFF ms: a longer move goes in legs and
// arrives at the right time, never at a wrapped one.
TEST_F(AgMotion, AMoveLongerThanTheEndTimeHoldsGoesInLegs) {
    AgAgent* a = Standing(1, -2500, 0, 100);
    AgMoveAgent(1, PathPoint{2500, 0, 0, 0}, 0.01f, 0, 9);  // 1 unit/s: 5,000,000 ms
    EXPECT_EQ(a->moveEndTime, AG_MAX_SPAN_MS);
    Advance(AG_MAX_SPAN_MS);
    EXPECT_TRUE(g_events.empty());
    // The first leg lasts 4,194,303 ms, so at 1 unit/s the agent is near x = 1694 and the move
    // goes on without an event.
    EXPECT_NEAR(AgGetAgentPosition(1).x, -2500 + AG_MAX_SPAN_MS * 0.001, 0.5);
    // Brings the clock to 4,999,990, 10 ms short of the arrival; the next step passes it by 10.
    Advance(5000000 - AG_MAX_SPAN_MS - 10);
    EXPECT_TRUE(g_events.empty());
    Advance(20);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].kind, AG_NOTIFY_ARRIVED);
    EXPECT_EQ(g_events[0].value, 9u);
    EXPECT_EQ(AgGetAgentPosition(1).x, 2500.0f);
    EXPECT_NEAR((double)a->timeBase, 5000000.0, 2.0);
}

TEST_F(AgMotion, RotationsTurnTheShortWayAndEndOnce) {
    // 3.0 to -3.0 rad turns the short way and ends after 283 ms at 1 rad/s.
    AgAgent* a = Standing(1, 0, 0);
    a->heading = 3.0f;
    AgRotateAgent(1, 31, -3.0f, 1.0f);
    // The short way crosses pi: 2 pi - 6 is about 0.2832 rad.
    EXPECT_EQ(a->rotationEndTime, 283u);
    float fx, fy;
    Advance(100);
    AgGetAgentFacing(1, &fx, &fy);
    EXPECT_LT(AngleDiff(std::atan2(fy, fx), 3.1), 1e-4);
    Advance(183);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].kind, AG_NOTIFY_ROTATION_DONE);
    EXPECT_EQ(g_events[0].value, 31u);
    AgGetAgentFacing(1, &fx, &fy);
    // The end snaps to the target: 283 ms of turning alone would stop about 0.0002 rad short,
    // outside this tolerance.
    EXPECT_NEAR(std::atan2(fy, fx), -3.0, 1e-5);

    // +infinity turns forever in the positive direction.
    AgRotateAgent(1, 0, AG_INF, 1.0f);
    EXPECT_EQ(a->rotationEndTime - a->timeBase, 0x1FFFFFFFu);
    Advance(1000);
    // One second at 1 rad/s from the -3.0 where the last rotation ended.
    EXPECT_LT(AngleDiff(AgSampleHeading(a, Clock()->clock), -2.0), 1e-4);
    g_events.clear();
    AgStopAgentRotation(1, 12);
    ASSERT_EQ(g_events.size(), 0u);  // queued, not yet delivered
    AgDeliverEvents();
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].kind, AG_NOTIFY_ROTATION_STOPPED);
    EXPECT_EQ(g_events[0].value, 12u);
    EXPECT_EQ(a->Queue(), nullptr);
}

TEST_F(AgMotion, MovesAndRotationsCancelEachOtherUnlessTurningWhileMoving) {
    struct Case { uint32_t flags; bool keepsRotation; };
    for (Case c : {Case{0, false}, Case{AGF_TURN_WHILE_MOVING, true}}) {
        // Both agents stay in the same world, so each case needs its own id.
        AgAgent* a = Standing(c.flags ? 2 : 1, 0, 0, 200, c.flags);
        AgentId id = a->id;
        AgRotateAgent(id, 0, 1.0f, 1.0f);
        AgMoveAgent(id, PathPoint{500, 0, 0, 0}, 1.0f, 0, 0);
        EXPECT_EQ(a->rotationEndTime != 0, c.keepsRotation) << c.flags;
        uint32_t before = a->rotationEndTime;
        // The angle differs in size from the first on purpose: 1 rad ends after 1000 ms and 2 rad
        // after 2000, so an accepted rotation shows as a changed end time. Turning to -1.0 would
        // end at the same time and look refused.
        AgRotateAgent(id, 0, -2.0f, 1.0f);  // while moving
        EXPECT_EQ(a->rotationEndTime != before, c.keepsRotation) << c.flags;
    }
}

TEST_F(AgMotion, ExplicitStopOfAStandingAgentStillReportsMoveEnded) {
    Standing(1, 0, 0);
    AgStopAgent(1, 0);
    AgDeliverEvents();
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].kind, AG_NOTIFY_MOVE_ENDED);
    EXPECT_EQ(g_events[0].value, 0u);
}

TEST_F(AgMotion, FacingFollowsTheMovementType) {
    const float r5 = 1 / std::sqrt(5.0f), r2 = 1 / std::sqrt(2.0f);
    struct Case { uint32_t type; float x, y; };
    // Directions are for movement along +x: type 1 faces along it, 4 backwards, 7 and 8 to either
    // side, and 2, 3, 5 and 6 in between. Types 0 and 9 leave the facing as it was.
    const Case cases[] = {{1, 1, 0},   {2, 2 * r5, -r5}, {3, 2 * r5, r5}, {4, -1, 0}, {5, -r2, -r2},
                          {6, -r2, r2}, {7, 0, -1},      {8, 0, 1},       {0, 0.6f, 0.8f}, {9, 0.6f, 0.8f}};
    AgAgent* a = Standing(1, 0, 0);
    for (const Case& c : cases) {
        // Reset for each case, since the call overwrites the facing and types 0 and 9 are
        // recognised by this value surviving.
        a->facingX = 0.6f;
        a->facingY = 0.8f;
        // The direction has length 3 while the expected facings have length 1, so the result must
        // not scale with the input.
        AgFaceAgentDirection(1, 3, 0, c.type);
        EXPECT_NEAR(a->facingX, c.x, 2e-3) << c.type;
        EXPECT_NEAR(a->facingY, c.y, 2e-3) << c.type;
    }
}

}  // namespace
