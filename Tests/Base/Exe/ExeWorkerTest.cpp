#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTask.h"
#include "Base/Exe/ExeTimer.h"
#include "ExeTestSupport.h"
#include "Platform/Posix/PosixThread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A task with its own lock, taken before the pool lock is released, like the
// disk file: requests on one object keep their queue order.
class OrderTask : public ExeTask {
public:
    std::mutex own;
    std::mutex logLock;
    std::vector<uintptr_t> ran;
    std::atomic<int> completed{0};
    std::atomic<int> deleted{0};
    std::atomic<bool>* gone = nullptr;
    int delayMs = 0;
    // When set, each run waits until the gate opens.
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool gated = false;
    void Open() {
        std::lock_guard<std::mutex> g(gateLock);
        gated = false;
        gateChanged.notify_all();
    }

    ~OrderTask() override {
        if (gone) *gone = true;
    }
    void Run(uintptr_t argument, ExePoolLock* poolLock, uint32_t) override {
        own.lock();
        ExePoolLockLeave(poolLock);
        if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        {
            std::unique_lock<std::mutex> g(gateLock);
            gateChanged.wait(g, [this] { return !gated; });
        }
        {
            std::lock_guard<std::mutex> g(logLock);
            ran.push_back(argument);
        }
        own.unlock();
    }
    void Complete(uintptr_t) override { ++completed; }
};

// Ends the process from a worker, as a library does on an error of its own.
class ExitTask : public ExeTask {
public:
    void Run(uintptr_t, ExePoolLock* poolLock, uint32_t) override {
        ExePoolLockLeave(poolLock);
        std::exit(7);
    }
    void Complete(uintptr_t) override {}
};

}  // namespace

// The exit handlers never wait for the pool on a thread of its own: the
// worker's task is the caller, so the wait would never end. The alarm turns
// such a hang into a wrong ending.
TEST(ExeWorker, ExitCalledOnAWorkerEndsTheProcessWithItsStatus) {
    EXE_DEATH_TEST_RERUNS();
    EXPECT_EXIT(
        {
            alarm(30);
            ExeIoStart();
            ExeTaskQueue(new ExitTask, 0);
            for (;;) pause();
        },
        testing::ExitedWithCode(7), "");
}

TEST(ExeWorker, TasksOfOneObjectRunInQueueOrderOnBothWorkers) {
    ExeIoStart();
    auto* task = new OrderTask;
    task->delayMs = 1;
    uint32_t last = 0;
    for (uintptr_t i = 0; i < 50; ++i) last = ExeTaskQueue(task, i);
    EXPECT_EQ(ExeTaskWait(nullptr, last, 5000), 1u);
    ASSERT_TRUE(WaitFor([&] { return task->completed == 50; }));
    for (uintptr_t i = 0; i < 50; ++i) EXPECT_EQ(task->ran[i], i);
    // A worker calls Complete before it drops its own reference, so the
    // last run's worker may still hold one here: whichever of the two
    // references goes last deletes the task.
    static std::atomic<bool> gone;
    gone = false;
    task->gone = &gone;
    ExeTaskRelease(task);
    EXPECT_TRUE(WaitFor([&] { return gone.load(); }));
}

TEST(ExeWorker, TaskWaitAnswersAtOnceForZeroTimeoutAndUnknownSerials) {
    ExeIoStart();
    // Two objects, so that neither run waits for the other's lock; neither
    // can finish until its gate opens.
    auto* a = new OrderTask;
    auto* b = new OrderTask;
    a->gated = b->gated = true;
    uint32_t first = ExeTaskQueue(a, 1);
    uint32_t second = ExeTaskQueue(b, 2);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(ExeTaskWait(nullptr, second, 0), 0u);     // queued or running: not finished
    EXPECT_EQ(ExeTaskWait(nullptr, second, 20), 0u);    // times out, waiter taken off
    EXPECT_EQ(ExeTaskWait(nullptr, 0x7FFFFFF0u, 0), 1u);  // never issued
    a->Open();
    b->Open();
    EXPECT_EQ(ExeTaskWait(nullptr, second, 5000), 1u);
    EXPECT_EQ(ExeTaskWait(nullptr, first, 5000), 1u);
    EXPECT_EQ(ExeTaskWait(nullptr, first, 0), 1u);      // finished
    ASSERT_TRUE(WaitFor([&] { return a->completed == 1 && b->completed == 1; }));
    ExeTaskRelease(a);
    ExeTaskRelease(b);
}

namespace {

std::atomic<int> s_fastCalls, s_slowCalls, s_badWorker;

uint32_t FastTick(uint32_t, uint32_t worker) {
    if (worker != 1 && worker != 2) ++s_badWorker;
    ++s_fastCalls;
    return 0;
}

std::mutex s_slowLock;
std::vector<std::chrono::steady_clock::time_point> s_slowTimes[3];  // by worker

uint32_t SlowTick(uint32_t, uint32_t worker) {
    if (worker != 1 && worker != 2) ++s_badWorker;
    {
        std::lock_guard<std::mutex> g(s_slowLock);
        s_slowTimes[worker < 3 ? worker : 0].push_back(std::chrono::steady_clock::now());
    }
    ++s_slowCalls;
    return 20;
}

uint32_t NoLimitTick(uint32_t, uint32_t) { return EXE_TICK_INFINITE; }

std::atomic<bool> s_markerCalled;

uint32_t MarkerTick(uint32_t, uint32_t) {
    s_markerCalled = true;
    return EXE_TICK_INFINITE;
}

// A removed procedure may still be called once, by a round that copied the
// list before the remove. Waits until a round that copied it after the
// removes has run (rounds follow one another on the token): from then on
// nothing calls the removed procedures, and the next test (or repeat) can
// reset what they record.
void WaitUntilNoRoundCallsTheRemoved() {
    s_markerCalled = false;
    ExeTickProcAdd(MarkerTick);
    EXPECT_TRUE(WaitFor([] { return s_markerCalled.load(); }));
    ExeTickProcRemove(MarkerTick);
}

}  // namespace

TEST(ExeWorker, TickProceduresSetTheWorkersSleep) {
    // 20 ms asked for: a worker that ran the procedures sleeps that long
    // before it runs them again (a loaded machine only makes the gaps
    // longer). The procedure asking for no limit does not shorten it.
    s_fastCalls = s_slowCalls = s_badWorker = 0;
    {
        std::lock_guard<std::mutex> g(s_slowLock);
        for (auto& times : s_slowTimes) times.clear();
    }
    ExeTickProcAdd(SlowTick);
    ExeTickProcAdd(NoLimitTick);
    ASSERT_TRUE(WaitFor([] { return s_slowCalls >= 20; }));
    int slow = s_slowCalls;
    {
        // The adds signal work, which may cut a worker's first sleeps short:
        // the median of each worker's gaps is what shows its sleep.
        // (One tsan run saw worker 1's gaps cut to 2 ms while worker 2's
        // held: the gaps of both are taken together, and printed on a
        // failure so that the cause can be found.)
        std::lock_guard<std::mutex> g(s_slowLock);
        std::vector<std::chrono::steady_clock::duration> d;
        std::string shown;
        for (int w = 1; w <= 2; ++w) {
            shown += " worker " + std::to_string(w) + ":";
            for (size_t i = 1; i < s_slowTimes[w].size(); ++i) {
                d.push_back(s_slowTimes[w][i] - s_slowTimes[w][i - 1]);
                shown += " " + std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(d.back()).count());
            }
        }
        ASSERT_GE(d.size(), 8u) << shown;
        std::sort(d.begin(), d.end());
        EXPECT_GE(d[d.size() / 2], std::chrono::milliseconds(15)) << "gaps in us:" << shown;
    }
    // One procedure asking for 0 makes the token holder run all of them at once.
    ExeTickProcAdd(FastTick);
    ASSERT_TRUE(WaitFor([] { return s_fastCalls > 2000; }));
    EXPECT_GT(s_slowCalls - slow, 1000);
    ExeTickProcRemove(FastTick);
    ExeTickProcRemove(SlowTick);
    ExeTickProcRemove(NoLimitTick);
    WaitUntilNoRoundCallsTheRemoved();
    EXPECT_EQ(s_badWorker, 0);
}

namespace {

std::atomic<int> s_adderCalls, s_addedCalls;

uint32_t AddedTick(uint32_t, uint32_t) {
    ++s_addedCalls;
    return EXE_TICK_INFINITE;
}

// Adds a procedure while the token holder runs its copy of the list, then
// leaves the list: the holder's run asks for no limit. The run ends only
// once the worker the add woke has looked for the token and gone back to
// waiting, so the holder is the last to decide how long to sleep.
uint32_t AdderTick(uint32_t, uint32_t) {
    if (++s_adderCalls == 1) {
        const uint32_t waits = PosixPoolWaitsEntered();
        ExeTickProcAdd(AddedTick);
        ExeTickProcRemove(AdderTick);
        WaitFor([waits] { return PosixPoolWaitsEntered() != waits; }, 2000);
    }
    return EXE_TICK_INFINITE;
}

}  // namespace

TEST(ExeWorker, AProcedureAddedWhileTheHolderRunsTheListIsStillCalled) {
    // The add wakes the idle worker, which cannot take the token the holder
    // still has; the holder must not then sleep without limit.
    s_adderCalls = s_addedCalls = 0;
    for (int round = 0; round < 20; ++round) {
        const int before = s_addedCalls;
        ExeTickProcAdd(AdderTick);
        ASSERT_TRUE(WaitFor([&] { return s_addedCalls > before; }, 2000)) << "round " << round;
        ExeTickProcRemove(AddedTick);
        s_adderCalls = 0;
    }
}

namespace {

std::atomic<int> s_runs, s_victimLastRun, s_victimCalls, s_removedAtRun;

uint32_t VictimTick(uint32_t, uint32_t) {
    ++s_victimCalls;
    s_victimLastRun = s_runs.load();
    return 5;
}

uint32_t RemoverTick(uint32_t, uint32_t) {
    int run = ++s_runs;
    if (s_victimCalls == 2 && !s_removedAtRun) {
        ExeTickProcRemove(VictimTick);
        s_removedAtRun = run;
    }
    return 5;
}

}  // namespace

TEST(ExeWorker, ProcedureRemovedDuringARunIsStillCalledInThatRunOnly) {
    s_runs = s_victimLastRun = s_victimCalls = s_removedAtRun = 0;
    ExeTickProcAdd(RemoverTick);
    ExeTickProcAdd(VictimTick);  // later in the list than the remover
    ASSERT_TRUE(WaitFor([] { return s_runs >= 8; }));
    ExeTickProcRemove(RemoverTick);
    WaitUntilNoRoundCallsTheRemoved();
    // The victim comes after the remover in the copy of the run that removed it.
    EXPECT_GT(s_removedAtRun, 0);
    EXPECT_EQ(s_victimLastRun, s_removedAtRun);
    EXPECT_EQ(s_victimCalls, 3);
}

namespace {

std::atomic<int> s_longRuns{0}, s_wakeAsked{0}, s_wakeSeen{0};

// Asks for ten minutes of sleep every time; notes the last wake it saw.
uint32_t LongSleepTick(uint32_t, uint32_t) {
    s_wakeSeen = s_wakeAsked.load();
    ++s_longRuns;
    return 600000;
}

}  // namespace

TEST(ExeWorker, AWakeRunsTheTickProceduresBeforeTheSleepTheyAskedIsOver) {
    s_longRuns = s_wakeAsked = s_wakeSeen = 0;
    ExeTickProcAdd(LongSleepTick);
    ASSERT_TRUE(WaitFor([] { return s_longRuns >= 1; }));
    // Each wake needs a round of its own: the signals of the add can cut
    // one sleep short, not three.
    for (int wake = 1; wake <= 3; ++wake) {
        s_wakeAsked = wake;
        ExeTickWake();
        ASSERT_TRUE(WaitFor([wake] { return s_wakeSeen == wake; }, 10000)) << "wake " << wake;
    }
    ExeTickProcRemove(LongSleepTick);
}

TEST(ExeWorker, MainThreadWaitReturnsOnTheExitSignal) {
    ExeIoStart();
    std::thread requester([] { ExeRequestExit(); });  // before or during the wait
    ExeWaitForExit();
    requester.join();
    // A later start resets the signal.
    ExeIoStart();
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        ExeWaitForExit();
        returned = true;
    });
    // The waiter blocks: it found the signal reset.
    const bool blocked = WaitFor([] { return PosixExitWaiters() == 1; });
    EXPECT_TRUE(blocked);
    EXPECT_FALSE(returned);
    ExeRequestExit();
    waiter.join();
    EXPECT_TRUE(returned);
}

// Every socket connect and tick procedure starts the pool again. A start
// between an exit request and the main thread's wait must keep the request,
// or the main thread never leaves its wait.
TEST(ExeWorker, AStartAfterAnExitRequestKeepsTheRequest) {
    ExeIoStart();
    ExeRequestExit();
    ExeIoStart();
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        ExeWaitForExit();
        returned = true;
    });
    const bool left = WaitFor([&] { return returned.load(); });
    if (!left) ExeRequestExit();  // let the waiter go, to report the failure
    waiter.join();
    EXPECT_TRUE(left);
}

TEST(ExeWorkerDeath, QueueingAfterTheStopIsFatal) {
    EXE_DEATH_TEST_RERUNS();
    EXPECT_EXIT(
        {
            ExeIoStart();
            auto* task = new OrderTask;
            ExeIoShutdown();
            ExeTaskQueue(task, 0);
        },
        testing::ExitedWithCode(1), "Assertion: !p\\.stopping");
}

TEST(ExeWorker, PoolStopReturnsOnlyAfterEveryQueuedTaskRan) {
    ExeIoStart();
    auto* task = new OrderTask;
    task->delayMs = 20;
    for (uintptr_t i = 0; i < 10; ++i) ExeTaskQueue(task, i);
    ExeIoShutdown();
    EXPECT_EQ(task->completed, 10);
    ExeTaskRelease(task);
}

namespace {

int32_t NeverDue(uintptr_t) { return -1; }

// Deletes a timer with the wait from a worker outside its tick procedures.
class DeletesTimer : public ExeTask {
public:
    ExeTimer* timer;
    void Run(uintptr_t, ExePoolLock* poolLock, uint32_t) override {
        ExePoolLockLeave(poolLock);
        ExeTimerDelete(timer, EXE_TIMER_WAIT);
    }
    void Complete(uintptr_t) override {}
};

}  // namespace

TEST(ExeWorkerDeath, WaitingForATimerOnAWorkerOutsideTheTickProceduresIsFatal) {
    EXE_DEATH_TEST_RERUNS();
    EXPECT_EXIT(
        {
            ExeIoStart();
            auto* task = new DeletesTimer;
            ExeTimerCreate(&task->timer, NeverDue, -1, 0, nullptr);
            // The task ends the process; should it return instead, the
            // statement ends and the death test fails.
            ExeTaskWait(nullptr, ExeTaskQueue(task, 0), EXE_INFINITE);
        },
        testing::ExitedWithCode(1), "AssertCanWait");
}
