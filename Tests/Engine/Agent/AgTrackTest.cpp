// Tracking: the local prediction of agents the player drives, its check
// against the server's moves, and the client copies that follow the server's
// history.
#include <gtest/gtest.h>

#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Agent/agint.h"
#include "Tests/Engine/Agent/AgTestWorld.h"

namespace {

using agtest::g_events;

class AgTrackTest : public agtest::AgWorldFixture {
protected:
    AgTrackTest() : AgWorldFixture(-5000, -5000, 5000, 5000) {}
    // A standing agent of speed 100 in both tables, far from the others.
    static void Add(AgentId id, float x, float y) {
        AgAddInfo i{};
        i.id = id;
        i.kind = AG_CLIENT_CHARACTER;
        i.radius = 10;
        i.facingX = 1;
        i.baseSpeed = 100;
        i.position = PathPoint{x, y, 0, 0};
        AgAddAgent(i);
        AgDeliverEvents();
    }
    static AgAgent* S(AgentId id) { return AgGet(AG_TABLE_SERVER, id); }
    static AgAgent* C(AgentId id) { return AgGet(AG_TABLE_CLIENT, id); }
    static AgTrackRecord& R(AgentId id) { return AgWorldGet()->track.records[id]; }
    static int Nodes(AgentId id) {
        int n = 0;
        for (AgTrackNode* k = R(id).newest; k; k = k->older) ++n;
        return n;
    }
    static void AdvanceServer(int32_t ms) {
        AgTimerAdvance(&AgWorldGet()->tables[AG_TABLE_SERVER].timer, ms, AgDeliverEvents);
    }
    static void AdvanceClient(int32_t ms) {
        AgTimerAdvance(&AgWorldGet()->tables[AG_TABLE_CLIENT].timer, ms, AgDeliverEvents);
    }
    static PathPoint P(float x, float y) { return PathPoint{x, y, 0, 0}; }
};

TEST_F(AgTrackTest, AServerMoveNearTheLocalPathIsAcceptedAndCutsTheOlderHistory) {
    Add(1, 0, 0);
    AgMoveAgent(1, P(500, 0), 1.0f, 0, 0);
    AdvanceClient(300);  // at (30, 0)
    AgMoveAgent(1, P(30, 1000), 1.0f, 0, 0);
    ASSERT_TRUE(R(1).tracked);
    ASSERT_EQ(Nodes(1), 2);
    // The server puts the agent half way up the second stretch.
    AgPlace(S(1), P(30, 500));
    EXPECT_TRUE(R(1).tracked);
    EXPECT_EQ(Nodes(1), 1);
    EXPECT_NEAR(R(1).newest->position.x, 30.0f, 1e-3f);
    EXPECT_EQ(C(1)->finalDest.y, 1000.0f);  // the local move goes on
}

TEST_F(AgTrackTest, ARejectedServerMoveSnapsEveryClientCopyToTheServer) {
    Add(1, 0, 0);
    Add(2, 1000, 1000);
    AgPlace(C(2), P(1100, 1000));  // the copy of an untracked agent off its place
    AgMoveAgent(1, P(500, 0), 1.0f, 0, 9);
    AdvanceClient(100);
    g_events.clear();
    AgPlace(S(1), P(-2000, 2000));  // far from the local path and the copy
    AgDeliverEvents();
    EXPECT_FALSE(R(1).tracked);
    EXPECT_EQ(C(1)->start.x, -2000.0f);
    EXPECT_EQ(C(1)->moveEndTime, 0u);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events[0].kind, AG_NOTIFY_MOVE_ENDED);  // the local move ended by the snap
    EXPECT_EQ(g_events[0].value, 9u);
    EXPECT_EQ(C(2)->start.x, 1000.0f);
    // A server move that the local one cannot explain is near the copy: it
    // stays accepted when a free straight path of under 300 units joins them.
    AgMoveAgent(1, P(-2000, 2100), 1.0f, 0, 0);
    AdvanceClient(1000);  // the copy reaches (-2000, 2100)
    AgPlace(S(1), P(-2150, 2100));
    EXPECT_TRUE(R(1).tracked);
}

TEST_F(AgTrackTest, TheClientCopyFollowsTheServerHistory) {
    struct Case {
        float copyY;   // the copy's distance beside the server's start
        float startY;  // where the copy stands after the step
    } cases[] = {{20, 20}, {30, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copyY);
        Add(1, 0, 0);
        AgPlace(C(1), P(0, c.copyY));
        AgMove(S(1), P(1000, 0), 0, 0xFFFFFFFFu);
        AgTrackStep(0);
        EXPECT_EQ(C(1)->start.x, 0.0f);
        EXPECT_EQ(C(1)->start.y, c.startY);
        EXPECT_EQ(C(1)->finalDest.x, 1000.0f);
        TearDown();
        SetUp();
    }
}

TEST_F(AgTrackTest, WithoutServerUpdatesTheCopyGoesToTheLastGoalAndStands) {
    Add(1, 0, 0);
    AgMove(S(1), P(100, 0), 0, 0xFFFFFFFFu);  // arrives at 1000
    AdvanceClient(1300);
    AgTrackStep(1300);
    EXPECT_EQ(C(1)->start.x, 100.0f);
    EXPECT_EQ(C(1)->moveEndTime, 0u);
}

TEST_F(AgTrackTest, HistoryIsRecordedOnChangesAndRefreshedWhenStale) {
    Add(1, 0, 0);
    AgMove(S(1), P(4000, 0), 0, 0xFFFFFFFFu);
    ASSERT_EQ(Nodes(1), 1);
    AdvanceServer(1000);
    AgTrackOnMoved(S(1));  // unchanged, within 2500 ms
    EXPECT_EQ(Nodes(1), 1);
    AdvanceServer(1600);
    AgTrackOnMoved(S(1));  // unchanged, but 2600 ms later
    EXPECT_EQ(Nodes(1), 2);

    Add(2, 3000, 3000);  // standing
    ASSERT_EQ(R(2).newest, nullptr);
    AgTrackOnMoved(S(2));
    ASSERT_EQ(Nodes(2), 1);
    uint32_t first = R(2).newest->time;
    AdvanceServer(3400);
    AdvanceClient(first + 3334 - AgWorldGet()->tables[AG_TABLE_CLIENT].timer.clock);
    AgTrackStep(first + 3334);
    ASSERT_EQ(Nodes(2), 2);
    EXPECT_EQ(R(2).newest->time, AgGetServerTime());
}

TEST_F(AgTrackTest, OldHistoryBlocksAreReusedAndTheChainsIntoThemCut) {
    Add(1, 0, 0);
    // 600 recorded changes, 100 ms apart: blocks of 256 nodes whose newest
    // node is over 5 s old are reused rather than more blocks made.
    for (int i = 0; i < 600; ++i) {
        AgMove(S(1), P(i % 2 ? 1000.0f : -1000.0f, 0), 0, 0xFFFFFFFFu);
        AdvanceServer(100);
    }
    EXPECT_EQ(AgWorldGet()->track.pool.size(), 2u);
    EXPECT_LT(Nodes(1), 600);
    EXPECT_GT(Nodes(1), 256);
    // With every agent gone the whole history is released.
    AgRemoveAllAgents(1);
    EXPECT_TRUE(AgWorldGet()->track.pool.empty());
    EXPECT_EQ(AgWorldGet()->track.count, 0u);
}

}  // namespace

namespace {

// The developer reset forgets every agent's recent motion and frees its
// storage; the agents the player drives stay driven, and new motion is
// recorded again afterwards. Without an agent world it does nothing.
TEST_F(AgTrackTest, TheResetForgetsEveryHistoryButKeepsWhoIsDriven) {
    Add(1, 0, 0);
    Add(2, 1000, 1000);
    AgMoveAgent(1, P(500, 0), 1.0f, 0, 0);
    AdvanceClient(300);
    AgMoveAgent(1, P(30, 1000), 1.0f, 0, 0);
    AgPlace(S(2), P(1200, 1000));
    ASSERT_EQ(Nodes(1), 2);
    ASSERT_GT(Nodes(2), 0);
    ASSERT_FALSE(AgWorldGet()->track.pool.empty());
    AgTrackReset();
    EXPECT_EQ(Nodes(1), 0);
    EXPECT_EQ(Nodes(2), 0);
    EXPECT_TRUE(AgWorldGet()->track.pool.empty());
    EXPECT_TRUE(R(1).tracked) << "still the player's";
    EXPECT_FALSE(AgIsSet(R(1).goal));
    AdvanceClient(300);
    AgMoveAgent(1, P(30, 0), 1.0f, 0, 0);
    AdvanceClient(300);
    AgMoveAgent(1, P(500, 500), 1.0f, 0, 0);
    EXPECT_GT(Nodes(1), 0) << "recorded again";
    void* world = PropGetSlot(AG_WORLD_SLOT);
    PropSetSlot(AG_WORLD_SLOT, nullptr);
    AgTrackReset();
    PropSetSlot(AG_WORLD_SLOT, world);
}

}  // namespace
