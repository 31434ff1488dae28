/*
 * Tests the timer layer at two levels: the heap that orders nodes by due tick, driven directly,
 * and the timers whose callbacks run on the timer thread. The callbacks report through file-level
 * atomics, which the tests reset before creating a timer and then poll with WaitFor. To show that
 * a call did not happen, a test lets a marker timer fire first instead of sleeping. The death
 * tests at the end run the misuse in a child process and match its assertion text.
 */
#include "Base/Exe/ExeTime.h"
#include "Base/Exe/ExeTimer.h"
#include "Base/Exe/ExeTimerHeap.h"
#include "ExeTestSupport.h"

#include <gtest/gtest.h>
#include <atomic>

// Firing order follows distance on the 32-bit circle, not numeric size: 0xFFFFFFF0 fires before 5,
// because 5 lies 21 ticks after it.
TEST(ExeTimerHeap, OrdersDueTicksAcrossTheWrapAndKeepsInsertionOrderForEqualTicks) {
    // Due ticks on both sides of the unsigned and of the signed wrap.
    struct Case {
        const char* what;
        std::vector<uint32_t> due;      // insertion order
        std::vector<size_t>   expected;  // indices in firing order
    } cases[] = {
        {"unsigned wrap", {0x00000005u, 0xFFFFFFFBu, 0x00000001u, 0xFFFFFFF0u}, {3, 1, 2, 0}},
        {"signed wrap", {0x80000002u, 0x7FFFFFFEu, 0x80000000u}, {1, 2, 0}},
        {"equal ticks", {7, 7, 7}, {0, 1, 2}},
        {"equal ticks behind an earlier one", {100, 50, 100}, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        TimerHeap heap;
        // Sized once up front: the heap is given pointers into this vector, so it must not
        // reallocate while nodes are queued.
        std::vector<TimerNode> nodes(c.due.size());
        for (size_t i = 0; i < c.due.size(); ++i) {
            nodes[i].due = c.due[i];
            heap.Insert(&nodes[i]);
        }
        std::vector<size_t> order;
        while (TimerNode* top = heap.Top()) {
            // The node's position in the vector is its insertion index, which tells equal ticks
            // apart.
            order.push_back(static_cast<size_t>(top - nodes.data()));
            heap.Remove(top);
            EXPECT_EQ(top->queue, nullptr);
        }
        EXPECT_EQ(order, c.expected) << c.what;
    }
}

TEST(ExeTimerHeap, RemovingFromTheMiddleKeepsTheHeapOrder) {
    TimerHeap heap;
    std::vector<TimerNode> nodes(40);
    for (size_t i = 0; i < nodes.size(); ++i) {
        // 37 and 40 share no factor, so the 40 nodes get 40 different ticks in scrambled order, 16
        // apart. Multiples 0 to 15 stay below the wrap; 16 gives 0xFFFFFF00 + 256 = 0.
        nodes[i].due = 0xFFFFFF00u + static_cast<uint32_t>((i * 37) % 40) * 16;  // crosses the wrap
        heap.Insert(&nodes[i]);
    }
    // Takes out 14 of the 40 nodes wherever they sit in the heap, so the drain below checks the
    // order of the 26 left.
    for (size_t i = 0; i < nodes.size(); i += 3) heap.Remove(&nodes[i]);
    uint32_t prev = 0;
    bool first = true;
    while (TimerNode* top = heap.Top()) {
        if (!first) {
            EXPECT_FALSE(TimerEarlier(top->due, prev));
        }
        prev = top->due;
        first = false;
        heap.Remove(top);
    }
}

namespace {

std::atomic<int> s_calls;
std::atomic<PropBlock*> s_seenContext;
std::atomic<int32_t> s_answer;

int32_t CountingTimer(uintptr_t user) {
    ++s_calls;
    s_seenContext = ExeGetContext();
    (void)user;
    return s_answer.load();
}

std::atomic<int> s_markerCalls;
int32_t MarkerTimer(uintptr_t) {
    ++s_markerCalls;
    return -1;
}

// Timers fire in the order of their due ticks on the one timer thread: once
// a marker due delayMs from now has fired, every call due before it has
// happened too. Returns false when the marker did not fire in time.
bool PassTime(int32_t delayMs) {
    // Reset before the create, since a marker with a short delay may fire at once.
    s_markerCalls = 0;
    ExeTimer* marker = nullptr;
    ExeTimerCreate(&marker, MarkerTimer, delayMs, 0, nullptr);
    bool fired = WaitFor([] { return s_markerCalls == 1; });
    // The wait keeps a late marker call from reaching into the next use of the counter.
    ExeTimerDelete(marker, EXE_TIMER_WAIT);
    return fired;
}

}  // namespace

TEST(ExeTimer, CallbackRunsInItsContextAndMinusOneLeavesItUnscheduled) {
    s_calls = 0;
    s_answer = -1;
    // An invented address is enough: the test only compares the pointer and never reads through
    // it.
    auto* block = reinterpret_cast<PropBlock*>(uintptr_t{0x1230});
    ExeTimer* t = nullptr;
    ExeTimerCreate(&t, CountingTimer, 0, 7, block);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(WaitFor([] { return s_calls == 1; }));
    EXPECT_EQ(s_seenContext.load(), block);
    ASSERT_TRUE(PassTime(60));
    EXPECT_EQ(s_calls, 1);  // not called again until re-armed
    ExeTimerSchedule(t, 0, 0);
    ASSERT_TRUE(WaitFor([] { return s_calls == 2; }));
    ExeTimerDelete(t, EXE_TIMER_WAIT);
}

TEST(ExeTimer, NegativeDelayBecomesTwoMinutesAndIsLoggedOnce) {
    LogCapture log;
    s_calls = 0;
    s_answer = -5;
    ExeTimer* t = nullptr;
    ExeTimerCreate(&t, CountingTimer, 0, 0, nullptr);
    ASSERT_TRUE(WaitFor([] { return s_calls == 1; }));
    ExeTimerSchedule(t, -5, 0);  // the same timer again: no second line
    // Overrides the two-minute delay so that the callback runs again and returns -5 a second time,
    // which must not add a log line either.
    ExeTimerSchedule(t, 0, 0);
    ASSERT_TRUE(WaitFor([] { return s_calls == 2; }));
    ASSERT_TRUE(PassTime(30));
    EXPECT_EQ(s_calls, 2);  // re-armed two minutes on, not now
    EXPECT_EQ(log.Count("ExeTimer: negative sleep from"), 1);
    ExeTimerDelete(t, EXE_TIMER_WAIT);
}

TEST(ExeTimer, ScheduleMovesToNowAndOnlyEarlierKeepsTheEarlierTick) {
    s_calls = 0;
    s_answer = -1;
    ExeTimer* t = nullptr;
    ExeTimerCreate(&t, CountingTimer, 3600000, 0, nullptr);  // due in an hour
    ASSERT_TRUE(PassTime(20));
    EXPECT_EQ(s_calls, 0);
    ExeTimerSchedule(t, 0, 0);
    ASSERT_TRUE(WaitFor([] { return s_calls == 1; }, 1000));

    // The callback returned -1 and left the timer idle, so this call arms it afresh.
    ExeTimerSchedule(t, 80, 0);
    ExeTimerSchedule(t, 3600000, EXE_TIMER_ONLY_EARLIER);  // keeps 80 ms
    ExeTimerSchedule(t, -1, EXE_TIMER_ONLY_EARLIER);       // stays scheduled
    // The 2 s limit is far below the hour, so the wait fails if the later tick replaced the 80 ms
    // one.
    ASSERT_TRUE(WaitFor([] { return s_calls == 2; }, 2000));

    ExeTimerSchedule(t, 40, 0);
    ExeTimerSchedule(t, -1, 0);  // cancelled
    // 120 ms reaches well past the cancelled 40 ms tick, so a call that survived the cancel would
    // be counted.
    ASSERT_TRUE(PassTime(120));
    EXPECT_EQ(s_calls, 2);
    ExeTimerDelete(t, EXE_TIMER_WAIT);
}

namespace {

std::atomic<bool> s_inSlow, s_slowDone;

int32_t SlowTimer(uintptr_t) {
    // Set before the sleep, so the test issues its delete while the callback is still running.
    s_inSlow = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    s_slowDone = true;
    return 1;
}

}  // namespace

TEST(ExeTimer, DeleteWithWaitReturnsOnlyAfterTheRunningCallback) {
    ExeTimer* t = nullptr;
    ExeTimerCreate(&t, SlowTimer, 0, 0, nullptr);
    ASSERT_TRUE(WaitFor([] { return s_inSlow.load(); }));
    ExeTimerDelete(t, EXE_TIMER_WAIT);
    // Without the wait the delete could return during the 150 ms sleep, with this flag still
    // false.
    EXPECT_TRUE(s_slowDone);
}

namespace {

ExeTimer* s_self;
std::atomic<bool> s_selfDeleted;

int32_t DeletesItself(uintptr_t) {
    // This runs on the timer thread, inside the very callback the wait is for; waiting for it to
    // return would never end. The flag below is reached only if the delete returns.
    ExeTimerDelete(s_self, EXE_TIMER_WAIT);  // as every caller does: with the wait
    s_selfDeleted = true;
    return 10;
}

}  // namespace

TEST(ExeTimer, ACallbackMayDeleteItsOwnTimer) {
    ExeTimerCreate(&s_self, DeletesItself, 0, 0, nullptr);
    ASSERT_TRUE(WaitFor([] { return s_selfDeleted.load(); }, 2000));
}

// A delay of -1 keeps the timer unscheduled, so no callback interferes and the second delete alone
// trips the assertion.
TEST(ExeTimerDeath, DeletingTwiceIsFatal) {
    EXE_DEATH_TEST_RERUNS();
    EXPECT_EXIT(
        {
            ExeTimer* t = nullptr;
            ExeTimerCreate(&t, CountingTimer, -1, 0, nullptr);
            ExeTimerDelete(t, 0);
            ExeTimerDelete(t, 0);
        },
        testing::ExitedWithCode(1), "Assertion: !timer->retired");
}

// The timer is due in an hour, so it is still in the heap when the shutdown checks that the heap
// is empty.
TEST(ExeTimerDeath, TimerLeftAtShutdownIsFatal) {
    EXE_DEATH_TEST_RERUNS();
    EXPECT_EXIT(
        {
            ExeTimer* t = nullptr;
            ExeTimerCreate(&t, CountingTimer, 3600000, 0, nullptr);
            ExeTimerShutdown(0xFFFFFFFFu);
        },
        testing::ExitedWithCode(1), "Assertion: s\\.heap\\.Top\\(\\) == nullptr");
}
