/*
 * Drives the agent views' trigger queue by hand and checks what comes out, when and in which
 * order. Triggers are queued for an agent or for a callback, AvTriggerUpdate moves the clock on,
 * and both ways of delivery end in one shared log, which the tests then read. The queue and its
 * clock are global as well, so the fixture empties the log before a test and shuts the queue down
 * after it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/AgentView/AvTrigger.h"

using IAgentView::CTrigger;

namespace {

struct Delivery {
    uint32_t agent, type, data1;
    double   clock;
};
std::vector<Delivery> g_got;
// Agents that have a view in these tests; the others have gone.
std::vector<uint32_t> g_viewAgents;

void ToView(uint32_t agent, CTrigger* t) {
    for (uint32_t a : g_viewAgents)
        if (a == agent) g_got.push_back({agent, t->type, t->data1, AvTriggerClock()});
}
// Callback deliveries are logged with agent 0, which no view in these tests uses.
void Record(CTrigger* t) { g_got.push_back({0, t->type, t->data1, AvTriggerClock()}); }

class AvTriggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_got.clear();
        g_viewAgents = {7, 8};
        AvTriggerSetAgentDelivery(ToView);
    }
    void TearDown() override {
        // Shutdown also puts the clock back to zero, so the next test's delays count from a fresh
        // start.
        AvTriggerShutdown();
        AvTriggerSetAgentDelivery(nullptr);
    }
};

TEST_F(AvTriggerTest, DeliversInDueOrderToViewsAndCallbacks) {
    AvTriggerAddForAgent(14, 7, 0.3f, 3, 0);
    AvTriggerAddCallback(11, Record, 0.1f, 1, 0);
    AvTriggerAddForAgent(12, 8, 0.2f, 2, 0);
    AvTriggerAddCallback(17, Record, 0.5f, 5, 0);
    AvTriggerUpdate(0.25);
    ASSERT_EQ(g_got.size(), 2u);
    EXPECT_EQ(g_got[0].data1, 1u);
    EXPECT_EQ(g_got[1].agent, 8u);
    EXPECT_EQ(g_got[1].type, 12u);
    // The clock is now at exactly 0.5, and the trigger due at 0.5 must come out: a due time equal
    // to the clock counts as reached.
    AvTriggerUpdate(0.25);
    ASSERT_EQ(g_got.size(), 4u);
    EXPECT_EQ(g_got[2].data1, 3u);
    EXPECT_EQ(g_got[3].data1, 5u);
    EXPECT_EQ(AvTriggerPending(), 0u);
}

TEST_F(AvTriggerTest, TriggerOfVanishedViewIsDestroyedWithoutCall) {
    // Agent 9 is not among the view agents 7 and 8, so ToView logs nothing, yet the trigger must
    // still leave the queue.
    AvTriggerAddForAgent(14, 9, 0.1f, 0, 0);
    AvTriggerUpdate(1.0);
    EXPECT_TRUE(g_got.empty());
    EXPECT_EQ(AvTriggerPending(), 0u);
}

// A callback that queues a trigger due at once: delivered in the same update.
void AddsImmediate(CTrigger* t) {
    Record(t);
    if (t->data1 == 1) AvTriggerAddCallback(2, Record, 0.0f, 2, 0);
}

TEST_F(AvTriggerTest, ZeroDelayAddedDuringUpdateIsDeliveredInThatUpdate) {
    AvTriggerAddCallback(1, AddsImmediate, 0.1f, 1, 0);
    AvTriggerUpdate(0.05);
    EXPECT_TRUE(g_got.empty());
    // The clock reaches 0.11, past the first trigger's 0.1; its callback then queues the second
    // with no delay.
    AvTriggerUpdate(0.06);
    ASSERT_EQ(g_got.size(), 2u);
    EXPECT_EQ(g_got[1].data1, 2u);
}

TEST_F(AvTriggerTest, CancelFromTheMiddleKeepsOrder) {
    std::vector<CTrigger*> ts;
    for (uint32_t i = 0; i < 40; ++i)  // due times in a scrambled order
        ts.push_back(AvTriggerAddCallback(0, Record, float((i * 17) % 40) * 0.01f + 0.01f, (i * 17) % 40, 0));
    // Since 17 and 40 share no factor, the 40 due times are all different. This cancels i = 5, 12,
    // 19, 26 and 33, whose data1 values are 5, 4, 3, 2 and 1.
    for (uint32_t i = 5; i < 40; i += 7) AvTriggerCancel(ts[i]);
    AvTriggerUpdate(10.0);
    ASSERT_EQ(g_got.size(), 40u - 5u);
    for (size_t i = 1; i < g_got.size(); ++i) EXPECT_LT(g_got[i - 1].data1, g_got[i].data1);
    for (uint32_t i = 5; i < 40; i += 7)
        for (auto& d : g_got) EXPECT_NE(d.data1, (i * 17) % 40);
}

CTrigger* g_other = nullptr;
void CancelsSelfAndOther(CTrigger* t) {
    Record(t);
    AvTriggerCancel(t);  // only unlinked: the update destroys it
    if (g_other) AvTriggerCancel(g_other);
    // Cleared so that a later call does not cancel the same trigger twice.
    g_other = nullptr;
}

TEST_F(AvTriggerTest, CancelInsideDeliveryAndOwnerListUnlink) {
    TList<CTrigger, &CTrigger::ownerLink> mine;
    CTrigger* a = AvTriggerAddCallback(1, CancelsSelfAndOther, 0.1f, 1, 0);
    g_other = AvTriggerAddCallback(2, Record, 0.2f, 2, 0);
    mine.PushBack(a);
    mine.PushBack(g_other);
    // One update passes both due times, 0.1 and 0.2, so the second trigger stays silent only
    // because the first one's callback cancelled it. The test never unlinks from its own list;
    // cancelling must do that.
    AvTriggerUpdate(1.0);
    ASSERT_EQ(g_got.size(), 1u);
    EXPECT_TRUE(mine.Empty());
    EXPECT_EQ(AvTriggerPending(), 0u);
}

TEST_F(AvTriggerTest, FireNowDeliversAtOnceAndShutdownDeliversNothing) {
    CTrigger* a = AvTriggerAddForAgent(3, 7, 5.0f, 4, 0);
    // Fired with the clock still at zero, five seconds before it is due.
    AvTriggerFireNow(a);
    ASSERT_EQ(g_got.size(), 1u);
    EXPECT_EQ(g_got[0].data1, 4u);
    for (int i = 0; i < 100; ++i) AvTriggerAddCallback(0, Record, 0.5f, 0, 0);
    AvTriggerShutdown();
    EXPECT_EQ(g_got.size(), 1u);
    EXPECT_EQ(AvTriggerPending(), 0u);
    EXPECT_EQ(AvTriggerClock(), 0.0);
}

TEST_F(AvTriggerTest, AttachedRecordsAreDestroyedWithTheTrigger) {
    static int alive = 0;
    struct Rec : IAgentView::CTriggerAttached {
        Rec() { ++alive; }
        ~Rec() override { --alive; }
    };
    CTrigger* a = AvTriggerAddCallback(0, Record, 0.1f, 0, 0);
    CTrigger* b = AvTriggerAddCallback(0, Record, 0.1f, 0, 0);
    // The test never deletes these records: the count of live ones shows that the trigger does,
    // both when cancelled (3 to 2) and after delivery (2 to 0).
    ListInsert(&a->attached, new Rec, LIST_BEFORE, nullptr);
    ListInsert(&a->attached, new Rec, LIST_BEFORE, nullptr);
    ListInsert(&b->attached, new Rec, LIST_BEFORE, nullptr);
    AvTriggerCancel(b);
    EXPECT_EQ(alive, 2);
    AvTriggerUpdate(1.0);
    EXPECT_EQ(alive, 0);
}

// After 40 hours on the clock a short delay must keep its length: a due time
// rounded to the clock's float neighbours would fall early (1/64 s steps).
TEST_F(AvTriggerTest, ShortDelayAfterFortyHoursKeepsItsLength) {
    const double forty = 40.0 * 3600.0;
    AvTriggerUpdate(forty);
    struct Case { float delay; double early, late; } cases[] = {
        {0.016f, 0.0157, 0.0163},
        {0.004f, 0.0010, 0.0041},
        {0.001f, 0.0009, 0.0011},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        g_got.clear();
        // The clock runs on from case to case, so the delay is measured from here.
        double start = AvTriggerClock();
        AvTriggerAddCallback(0, Record, c.delay, 0, 0);
        AvTriggerUpdate(c.early);
        EXPECT_TRUE(g_got.empty());
        // Adds only the difference, which brings the total since the start to c.late.
        AvTriggerUpdate(c.late - c.early);
        ASSERT_EQ(g_got.size(), 1u);
        EXPECT_GE(g_got[0].clock - start, double(c.delay));
    }
}

}  // namespace
