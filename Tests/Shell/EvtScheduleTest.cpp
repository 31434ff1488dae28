// A context scheduled while the worker holding the tick is on its way to
// sleep: the wake of that moment must not be lost to the other worker, which
// cannot tick. The session runs in a process of its own, because a process
// has one scheduler and one worker pool.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTask.h"
#include "Base/Exe/ExeTimer.h"
#include "Base/rtl/Prop.h"
#include "Shell/Evt.h"

extern char** environ;

namespace {

std::mutex g_lock;
std::condition_variable g_changed;
enum Step { kStart, kEmptyRound, kTaskRan, kGo, kContextRan };
Step g_step = kStart;

void Set(Step s) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_step = s;
    }
    g_changed.notify_all();
}

bool WaitFor(Step s, int seconds) {
    std::unique_lock<std::mutex> g(g_lock);
    return g_changed.wait_for(g, std::chrono::seconds(seconds), [s] { return g_step >= s; });
}

// Runs after the scheduler's tick in the round of the worker holding the
// tick: the scheduler has found nothing to run and told it to sleep without
// limit. The first time, it holds that worker here until the context is
// scheduled and the other worker has taken the wake.
uint32_t Observe(uint32_t, uint32_t) {
    static bool once = false;
    if (!once) {
        once = true;
        Set(kEmptyRound);
        WaitFor(kGo, 20);
    }
    return EXE_TICK_INFINITE;
}

// Runs on the other worker: proof that the work signal woke it.
class Probe : public ExeTask {
public:
    void Run(uintptr_t, ExePoolLock* poolLock, uint32_t) override {
        ExePoolLockLeave(poolLock);
        Set(kTaskRan);
    }
    void Complete(uintptr_t) override {}
};

void Init(const EvtDispatchInfo*, const void*) { Set(kContextRan); }

// The session, in a process of its own (started by the test below): the
// process's one scheduler and worker pool start fresh.
TEST(EvtSchedule, Child) {
    if (!getenv("VY_TEST_EVT_SCHEDULE")) GTEST_SKIP() << "runs inside EvtSchedule.AWakeDuringTheLastRoundBeforeSleepIsNotLost";
    alarm(60);
    ExeIoStart();
    PropBlock* idle = PropCreate(0);  // registers the scheduler's tick
    ExeTickProcAdd(Observe);          // runs after it in each round
    if (!WaitFor(kEmptyRound, 20)) _exit(10);
    if (!EvtCreateMainContext(Init, 0, nullptr, nullptr)) _exit(11);
    auto* probe = new Probe;
    ExeTaskQueue(probe, 0);  // signals work: the other worker wakes and runs it
    if (!WaitFor(kTaskRan, 20)) _exit(12);
    ExeTaskRelease(probe);
    Set(kGo);
    const bool ran = WaitFor(kContextRan, 20);
    (void)idle;
    _exit(ran ? 0 : 13);
}

// The client's start-up puts its main context into the schedule while the
// worker pool is idle. The wake that comes with it can reach the worker that
// does not hold the tick, while the one that does is about to sleep on a
// round that did not see the context yet: both then sleep, the context
// never runs, and the client neither starts nor answers SIGTERM.
TEST(EvtSchedule, AWakeDuringTheLastRoundBeforeSleepIsNotLost) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    char filter[] = "--gtest_filter=EvtSchedule.Child";
    char* argv[] = {self, filter, nullptr};
    std::vector<std::string> env = {"VY_TEST_EVT_SCHEDULE=1"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0) env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "13: the scheduled context never ran";
}

}  // namespace
