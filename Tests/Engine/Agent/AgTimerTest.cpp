#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Agent/AgTimer.h"

namespace {

std::vector<uint32_t>* g_fired = nullptr;

struct Node : AgTimerNode {
    explicit Node(uint32_t key) : AgTimerNode(key) {}
    AgTimer* timer = nullptr;
    int      again = 0;  // reschedule to the same instant this many times
    void Fire(uint32_t due) override {
        if (g_fired) g_fired->push_back(OrderKey());
        if (again != 0) {
            if (again > 0) --again;
            AgTimerSchedule(timer, this, due);
        } else {
            AgTimerCancel(this);
        }
    }
};

struct Fired {
    std::vector<uint32_t> keys;
    Fired() { g_fired = &keys; }
    ~Fired() { g_fired = nullptr; }
};

TEST(AgTimer, FiresByDueTimeThenKeyAndReportsTheNextDue) {
    struct Case { uint32_t key, due; };
    // Keys compare signed: 0x80000000 is the smallest.
    const Case cases[] = {{7, 300}, {3, 300}, {0x80000000u, 300}, {1, 100}, {9, 250}, {2, 1000}};
    AgTimer t;
    std::vector<std::unique_ptr<Node>> nodes;
    for (const Case& c : cases) {
        nodes.push_back(std::make_unique<Node>(c.key));
        EXPECT_EQ(AgTimerSchedule(&t, nodes.back().get(), c.due), (int32_t)c.due);
    }
    Fired f;
    EXPECT_EQ(AgTimerAdvance(&t, 99), 1);  // nothing before 100
    EXPECT_TRUE(f.keys.empty());
    EXPECT_EQ(AgTimerAdvance(&t, 201), 700);  // span ends exactly at 300: those fire
    EXPECT_EQ(t.clock, 300u);
    EXPECT_EQ(f.keys, (std::vector<uint32_t>{1, 9, 0x80000000u, 3, 7}));
    // A node moved within its queue keeps one place.
    AgTimerSchedule(&t, nodes[5].get(), 300);
    EXPECT_EQ(AgTimerCount(&t), 1u);
    EXPECT_EQ(AgTimerAdvance(&t, 0), -1);  // advance 0 fires what is due now
    EXPECT_EQ(f.keys.back(), 2u);
    EXPECT_EQ(AgTimerAdvance(&t, 5), -1);
    EXPECT_EQ(t.clock, 305u);
}

TEST(AgTimer, OrderHoldsAcrossTheClockWrapAndRebaseShiftsDueTimes) {
    AgTimer t;
    t.clock = 0xFFFFFF00u;
    Node a(1), b(2);
    AgTimerSchedule(&t, &a, 0x00000010u);  // after the wrap
    AgTimerSchedule(&t, &b, 0xFFFFFFF0u);
    Fired f;
    EXPECT_EQ(AgTimerAdvance(&t, 0xF0), 0x20);
    EXPECT_EQ(f.keys, (std::vector<uint32_t>{2}));

    AgTimer r;
    r.clock = 5000;
    Node c(3);
    AgTimerSchedule(&r, &c, 5300);
    AgTimerRebase(&r, 2000);
    EXPECT_EQ(c.Due(), 2300u);
    EXPECT_EQ(r.clock, 2000u);
    EXPECT_EQ(r.rebased, 1u);
    // The queue orders by the shifted times: a node scheduled after the
    // rebase for 2500 fires after the one now due at 2300.
    Node d(4);
    AgTimerSchedule(&r, &d, 2500);
    f.keys.clear();
    AgTimerAdvance(&r, 600);
    EXPECT_EQ(f.keys, (std::vector<uint32_t>{3, 4}));
}

TEST(AgTimer, DestroyingANodeTakesItOffItsQueue) {
    AgTimer t;
    {
        Node a(1);
        AgTimerSchedule(&t, &a, 10);
        EXPECT_EQ(AgTimerCount(&t), 1u);
    }
    EXPECT_EQ(AgTimerCount(&t), 0u);
    EXPECT_EQ(AgTimerAdvance(&t, 20), -1);
}

std::vector<std::string>* g_log = nullptr;
void Capture(int32_t level, const char16_t* text) {
    if (!g_log || level != 2) return;
    std::string s;
    for (const char16_t* p = text; *p; ++p) s += (char)*p;
    g_log->push_back(s);
}

// Thousands of agents can end their moves at one server instant: every one
// fires in the same advance, in further rounds past 4095 firings.
TEST(AgTimer, FiveThousandNodesAtOneInstantAllFire) {
    AgTimer t;
    std::vector<std::unique_ptr<Node>> nodes;
    for (uint32_t i = 0; i < 5000; ++i) {
        nodes.push_back(std::make_unique<Node>(i + 1));
        AgTimerSchedule(&t, nodes.back().get(), 700);
    }
    std::vector<std::string> log;
    g_log = &log;
    LogAddSink(Capture);
    Fired f;
    EXPECT_EQ(AgTimerAdvance(&t, 1000), -1);
    LogRemoveSink(Capture);
    g_log = nullptr;
    ASSERT_EQ(f.keys.size(), 5000u);
    for (uint32_t i = 0; i < 5000; ++i) ASSERT_EQ(f.keys[i], i + 1);
    EXPECT_EQ(t.clock, 1000u);
    EXPECT_EQ(t.overload, 0u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("more than 4095 firings at 700 ms"), std::string::npos);
}

TEST(AgTimer, ANodeReschedulingItselfToOneInstantFiresAgainUntilTheOverloadMark) {
    AgTimer t;
    Node n(1);
    n.timer = &t;
    n.again = 3072;  // firings 1..3073 at one instant; the 3073rd does not reschedule
    AgTimerSchedule(&t, &n, 50);
    Fired f;
    EXPECT_EQ(AgTimerAdvance(&t, 60), -1);
    EXPECT_EQ(f.keys.size(), 3073u);
    EXPECT_EQ(t.clock, 60u);
}

TEST(AgTimerDeathTest, BrokenInvariantsAreFatal) {
    EXPECT_DEATH({ AgTimer t; t.clock = 100; Node n(1); AgTimerSchedule(&t, &n, 99); }, "");
    EXPECT_DEATH({ AgTimer t; AgTimerAdvance(&t, -1); }, "");
    // The 3073rd firing at one instant may not reschedule to it (the 3072nd may, above).
    EXPECT_DEATH({ AgTimer t; Node n(1); n.timer = &t; n.again = 3073;
                   AgTimerSchedule(&t, &n, 5); AgTimerAdvance(&t, 5); }, "");
    struct Nester : AgTimerNode {
        AgTimer* t = nullptr;
        Nester() : AgTimerNode(1) {}
        void Fire(uint32_t) override { AgTimerAdvance(t, 1); }
    };
    EXPECT_DEATH({ AgTimer t; Nester n; n.t = &t; AgTimerSchedule(&t, &n, 1); AgTimerAdvance(&t, 1); }, "");
}

}  // namespace
