// Event contexts on the real worker threads. Each session runs in a child
// process of its own, because a process has one scheduler whose quit flag is
// never cleared, and ends through the last-context exit like the client.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTimer.h"
#include "Base/Os/OsInput.h"
#include "Base/rtl/Path.h"
#include "Shell/Evt.h"
#include "Shell/EvtInternal.h"
#include "Shell/EvtRec.h"

namespace {

std::vector<std::string> g_log;
std::string g_logPath;

void Log(const std::string& line) { g_log.push_back(line); }

std::string TempPath(const char* name) {
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name + "." + std::to_string(getpid());
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Runs body in a child process; returns its exit status, or 128 + signal.
int RunChild(const std::function<int()>& body, std::vector<std::string>* log) {
    g_logPath = TempPath("evtctx-log");
    unlink(g_logPath.c_str());
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(60);  // a hung session fails instead of blocking the suite
        int rc = body();
        std::ofstream out(g_logPath);
        for (const std::string& l : g_log) out << l << "\n";
        out.close();
        exit(rc);  // the process exit path: worker pool, timer and look-up threads stop
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (log) {
        log->clear();
        std::ifstream in(g_logPath);
        for (std::string l; std::getline(in, l);) log->push_back(l);
    }
    unlink(g_logPath.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunMainContext(EvtHandler init, uint32_t size = 0, const void* data = nullptr,
                   const char16_t* record = nullptr) {
    if (!EvtCreateMainContext(init, size, data, record)) return 90;
    ExeWaitForExit();
    return 0;
}

uint32_t Hash(const void* data, uint32_t size) {
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < size; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 16777619u;
    return h;
}

TEST(EvtContext, RequestQuitWithoutAContextRaisesTheExitSignal) {
    int rc = RunChild([] {
        ExeIoStart();  // the worker pool that owns the exit signal
        EvtRequestQuit();
        ExeWaitForExit();
        return 7;
    }, nullptr);
    EXPECT_EQ(7, rc);
}

// ---------------------------------------------------------------- pacing

constexpr int kPacedFrames = 600;
std::vector<double> g_frameTimes;
std::string g_firstThread;
bool g_sameThread = true;

double MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void PacedFrame(const EvtDispatchInfo*, const void*) {
    g_frameTimes.push_back(MonotonicMs());
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    if (g_firstThread.empty()) g_firstThread = name;
    else if (g_firstThread != name) g_sameThread = false;
    if ((int)g_frameTimes.size() == kPacedFrames + 1) EvtQuitContext();
}

void PacedInit(const EvtDispatchInfo*, const void*) {
    EvtSetFrameRate(60);
    EvtAddHandler(EVT_FRAME, PacedFrame, 0);
}

TEST(EvtContext, MainContextIsPacedTo60FpsOnOneWorker) {
    std::vector<std::string> log;
    int rc = RunChild([] {
        int r = RunMainContext(PacedInit);
        std::vector<double> d;
        for (size_t i = 1; i < g_frameTimes.size(); ++i) d.push_back(g_frameTimes[i] - g_frameTimes[i - 1]);
        std::sort(d.begin(), d.end());
        std::ostringstream s;
        size_t doubled = std::count_if(d.begin(), d.end(), [](double ms) { return ms < 8.0; });
        s << d.size() << " " << d[d.size() / 10] << " " << doubled << " "
          << (g_frameTimes.back() - g_frameTimes.front()) << " " << g_firstThread << " " << g_sameThread;
        Log(s.str());
        return r;
    }, &log);
    ASSERT_EQ(0, rc);
    ASSERT_EQ(1u, log.size());
    std::istringstream in(log[0]);
    size_t frames, doubled;
    double tenth, total;
    std::string thread;
    int same;
    in >> frames >> tenth >> doubled >> total >> thread >> same;
    EXPECT_EQ((size_t)kPacedFrames, frames);
    // The period is 16666 us. A frame starts one period after the start of
    // the one before, or later when the machine is busy: a late frame makes
    // the total longer and never the next frame early, so the bounds below
    // hold under load. A gap seems short only by the delay of the handler
    // behind its frame start.
    // Never faster than the period, over the whole run:
    EXPECT_GT(total, kPacedFrames * 16.5) << log[0];
    // No frames run back to back (beyond the odd preempted handler):
    EXPECT_LT(doubled, (size_t)kPacedFrames / 20) << log[0];
    // Not slower either: at least a tenth of the gaps are the period itself
    // (a pacer that overshoots each frame by a millisecond fails here).
    EXPECT_NEAR(16.667, tenth, 0.5) << log[0];
    EXPECT_LT(total, kPacedFrames * 16.667 * 3.0) << log[0];
    EXPECT_EQ(0u, thread.rfind("W9xWorker", 0)) << thread;
    EXPECT_EQ(1, same);
}

// Between two paced frames the worker sleeps to the next frame's start: it
// wakes about once a frame and spends a small part of the time on the CPU. A
// pacer that polls in short sleeps or yields towards the frame start wakes
// many times a frame; one that spins out its last part burns the CPU.
constexpr int kCostSkipped = 10;  // the start-up's frames are left out
constexpr int kCostFrames = 120;
int g_costFrames;
rusage g_costUsage0;
double g_costWall0;
double UsageMs(const rusage& u) {
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}
void CostFrame(const EvtDispatchInfo*, const void*) {
    if (g_costFrames == kCostSkipped) {
        getrusage(RUSAGE_THREAD, &g_costUsage0);
        g_costWall0 = MonotonicMs();
    }
    if (g_costFrames++ == kCostSkipped + kCostFrames) {
        rusage u;
        getrusage(RUSAGE_THREAD, &u);
        std::ostringstream s;
        s << (MonotonicMs() - g_costWall0) << " " << (UsageMs(u) - UsageMs(g_costUsage0)) << " "
          << (u.ru_nvcsw - g_costUsage0.ru_nvcsw);
        Log(s.str());
        EvtQuitContext();
    }
}
void CostInit(const EvtDispatchInfo*, const void*) {
    EvtSetFrameRate(60);
    EvtAddHandler(EVT_FRAME, CostFrame, 0);
}

TEST(EvtContext, BetweenPacedFramesTheWorkerSleepsToTheNextFrame) {
    std::vector<std::string> log;
    ASSERT_EQ(0, RunChild([] { return RunMainContext(CostInit); }, &log));
    ASSERT_EQ(1u, log.size());
    std::istringstream in(log[0]);
    double wall, cpu;
    long waits;
    in >> wall >> cpu >> waits;
    EXPECT_GT(wall, kCostFrames * 16.5) << log[0];
    // One wait a frame, and a few more for the odd lock the worker meets.
    EXPECT_LT(waits, kCostFrames * 3) << "wall ms, CPU ms, waits: " << log[0];
    EXPECT_LT(cpu, wall * 0.02) << "wall ms, CPU ms, waits: " << log[0];
}

// ---------------------------------------------------------------- signals

int g_frames;
int g_signal;
void SignalFrameAny(const EvtDispatchInfo*, const void*) {
    if (++g_frames == 3) kill(getpid(), g_signal);
}
void OnQuitLog(const EvtDispatchInfo*, const void*) { Log("quit after " + std::to_string(g_frames)); }
void SignalInit(const EvtDispatchInfo*, const void*) {
    EvtSetFrameRate(60);
    EvtAddHandler(EVT_FRAME, SignalFrameAny, 0);
    EvtAddHandler(EVT_QUIT, OnQuitLog, 0);
}

TEST(EvtContext, SigintAndSigtermQuitThroughTheLastContextExit) {
    for (int sig : {SIGINT, SIGTERM}) {
        std::vector<std::string> log;
        int rc = RunChild([sig] {
            g_signal = sig;
            return RunMainContext(SignalInit);
        }, &log);
        EXPECT_EQ(0, rc) << "signal " << sig;
        ASSERT_EQ(1u, log.size()) << "signal " << sig;
        EXPECT_EQ(0u, log[0].rfind("quit after ", 0));
    }
}

// ---------------------------------------------------------------- timers and posts

void TimerLog(const EvtTimerInfo* info);
void TimerRemover(const EvtTimerInfo* info) {
    Log("remover " + std::to_string(info->user));
    EvtRemoveTimer(TimerLog, 3);
    EvtRemoveTimer(TimerLog, 99);  // none: nothing happens
}
void TimerLog(const EvtTimerInfo* info) {
    char text[64];
    snprintf(text, sizeof text, "timer %u %s", info->user, info->elapsed >= 0.049f ? "late-ok" : "early");
    Log(info->user == 1 ? "timer 1" : text);
    if (info->user == 2) EvtQuitContext();
}
int g_timerFrames;
void TimerFrame(const EvtDispatchInfo*, const void*) {
    if (++g_timerFrames == 1) Log("frame 1");
}
void AppMsg(const EvtDispatchInfo* info, const void* payload) {
    EvtAppMsgHeader h;
    memcpy(&h, payload, sizeof h);
    Log("msg " + std::to_string(h.code) + " " + std::to_string(h.key) + " " +
        std::string(static_cast<const char*>(payload) + 12, h.size) + " input " +
        std::to_string(info->flags & EVT_DISPATCH_INPUT ? 1 : 0));
}
void TimerInit(const EvtDispatchInfo*, const void* payload) {
    EvtTimeSync sync;
    memcpy(&sync, payload, sizeof sync);
    Log("init " + std::string(static_cast<const char*>(payload) + 16, sync.initSize));
    EvtSetFrameRate(60);
    EvtAddHandler(EVT_FRAME, TimerFrame, 1);  // the frame's due timers run before its handlers
    EvtAddHandler(EVT_APP_MSG, AppMsg, 0);
    EvtAddTimer(TimerLog, 1, 0.0004f);   // 0 ms: fires at the next frame
    EvtAddTimer(TimerRemover, 7, 0.01f);
    EvtAddTimer(TimerLog, 3, 0.03f);     // removed before it is due
    EvtAddTimer(TimerLog, 2, 0.05f);
    EvtContext* self = EvtGetContext();
    EXPECT_EQ(1u, EvtPostEvent(self, 4, 21, "hi", 2));
}

TEST(EvtContext, GameTimersFireOnFramesAndPostsEndAtQuit) {
    std::vector<std::string> log;
    int rc = RunChild([] { return RunMainContext(TimerInit, 5, "setup"); }, &log);
    ASSERT_EQ(0, rc);
    // The 0 ms timer fires in the first frame, before the frame's handlers;
    // how many timers share that frame depends on the machine's speed.
    auto frame = std::find(log.begin(), log.end(), "frame 1");
    auto first = std::find(log.begin(), log.end(), "timer 1");
    EXPECT_LT(first, frame);
    if (frame != log.end()) log.erase(frame);
    std::vector<std::string> expect = {"init setup", "msg 21 4 hi input 1", "timer 1", "remover 7",
                                       "timer 2 late-ok"};
    EXPECT_EQ(expect, log);
}

EvtContext* g_main;
void QuitThenPost(const EvtDispatchInfo*, const void*) {
    EvtSetOsContextEndHook([] { Log("end hook"); });
    g_main = EvtGetContext();
    Log("post before " + std::to_string(EvtPostEvent(g_main, 1, 1, "a", 1)));
    EvtQuitContext();
    Log("post after " + std::to_string(EvtPostEvent(g_main, 1, 1, "a", 1)));
    const void* big = nullptr;
    uint32_t huge = 70000;
    Log("huge " + std::to_string(EvtPostAppMessage(g_main, 1, 1, 1, &big, &huge)));
}

TEST(EvtContext, PostsAfterQuitAreRefused) {
    std::vector<std::string> log;
    int rc = RunChild([] { return RunMainContext(QuitThenPost); }, &log);
    ASSERT_EQ(0, rc);
    EXPECT_EQ(std::vector<std::string>({"post before 1", "post after 0", "huge 0", "end hook"}), log);
}

void AddsBadHandler(const EvtDispatchInfo*, const void*) {
    EvtAddHandler(EVT_HANDLER_TYPE_MAX, AddsBadHandler, 0);
    Log("registered");
}
void CreatesSecondContext(const EvtDispatchInfo*, const void*) {
    EvtCreateMainContext(CreatesSecondContext, 0, nullptr, nullptr);
    Log("created");
}

TEST(EvtContext, CallerErrorsInsideAContextAreFatal) {
    for (EvtHandler init : {AddsBadHandler, CreatesSecondContext}) {
        std::vector<std::string> log;
        int rc = RunChild([init] {
            close(2);  // the crash report's console copy is not wanted here
            return RunMainContext(init);
        }, &log);
        EXPECT_EQ(1, rc);
        EXPECT_TRUE(log.empty());
    }
}

// ---------------------------------------------------------------- waking a sleeping worker

// A context that is not the OS context asks, when it has nothing to do, to
// run again after its maximum step (600 s); the worker holding the tick token
// then sleeps that long. A message posted to it must still arrive at once.
std::mutex g_wakeLock;
std::condition_variable g_wakeCond;
bool g_wakeInit = false;
uint32_t g_wakeDelivered = 0;  // codes 1, 2, 3 in order
std::atomic<uint32_t> g_wakeRoundSaw{0};

void WakeMsg(const EvtDispatchInfo*, const void* payload) {
    EvtAppMsgHeader h;
    memcpy(&h, payload, sizeof h);
    if (h.code == 3) EvtQuitContext();
    std::lock_guard<std::mutex> g(g_wakeLock);
    g_wakeDelivered = h.code;
    g_wakeCond.notify_all();
}
void WakeInit(const EvtDispatchInfo*, const void*) {
    EvtAddHandler(EVT_APP_MSG, WakeMsg, 0);
    std::lock_guard<std::mutex> g(g_wakeLock);
    g_wakeInit = true;
    g_wakeCond.notify_all();
}
// Registered after the scheduler, so it runs after it in each round: once it
// has seen a message delivered, the round that delivered it has put the
// context back with its long due time.
uint32_t WakeRoundTick(uint32_t, uint32_t) {
    std::lock_guard<std::mutex> g(g_wakeLock);
    g_wakeRoundSaw = g_wakeDelivered;
    g_wakeCond.notify_all();
    return EXE_TICK_INFINITE;
}

template <class F>
bool WaitWake(F ready) {
    std::unique_lock<std::mutex> g(g_wakeLock);
    return g_wakeCond.wait_for(g, std::chrono::seconds(10), ready);
}

TEST(EvtContext, APostedMessageReachesAContextWhoseWorkerSleeps) {
    int rc = RunChild([] {
        // A failure leaves the context alive, which the exit path refuses:
        // the child ends at once with the step that failed.
        auto fail = [](int step) {
            fflush(nullptr);
            _exit(step);
        };
        EvtCreateArgs args = {0, WakeInit, 0, nullptr, nullptr, nullptr};
        EvtContext* c = EvtCreateContext(0, args);
        if (!EvtScheduleContext(c)) fail(90);
        if (!WaitWake([] { return g_wakeInit; })) fail(91);  // scheduled, never run
        ExeTickProcAdd(WakeRoundTick);
        for (uint32_t code = 1; code <= 3; ++code) {
            // Posted only after the last round is over, so nothing but the
            // post can make the worker look again.
            if (!WaitWake([code] { return g_wakeRoundSaw == code - 1; })) fail(int(100 + code));
            if (EvtPostEvent(c, 1, code, "w", 1) != 1) fail(int(110 + code));
            if (!WaitWake([code] { return g_wakeDelivered == code; })) fail(int(120 + code));
        }
        ExeWaitForExit();  // the context quit on message 3, the last one
        ExeTickProcRemove(WakeRoundTick);
        return 0;
    }, nullptr);
    EXPECT_EQ(0, rc) << "91: the first run never came; 12n: message n waited";
}

// ---------------------------------------------------------------- posts between frames

// At one frame a second the OS context's next frame comes a whole second
// after its first run. What is posted to it before then is handled at once,
// in runs of its own without a frame's events: a message from another thread
// (the first while the run that started the context may still be going on,
// the third once the worker is back in its wait), and one a handler posts to
// its own context. The last one ends the context, still before any frame.
std::mutex g_betweenLock;
std::condition_variable g_betweenCond;
uint32_t g_betweenStep = 0;  // 1: init done; n + 1: message n handled
int g_betweenTimes = 0, g_betweenFrames = 0;

void SetBetweenStep(uint32_t step) {
    std::lock_guard<std::mutex> g(g_betweenLock);
    g_betweenStep = step;
    g_betweenCond.notify_all();
}
void BetweenTime(const EvtDispatchInfo*, const void*) { ++g_betweenTimes; }
void BetweenFrame(const EvtDispatchInfo*, const void*) { ++g_betweenFrames; }
void BetweenMsg(const EvtDispatchInfo* info, const void* payload) {
    EvtAppMsgHeader h;
    memcpy(&h, payload, sizeof h);
    Log("msg " + std::to_string(h.code) + " times " + std::to_string(g_betweenTimes) + " frames " +
        std::to_string(g_betweenFrames) + " input " + std::to_string(info->flags & EVT_DISPATCH_INPUT ? 1 : 0));
    if (h.code == 1) EvtPostEvent(EvtGetContext(), 1, 2, nullptr, 0);
    if (h.code == 3) EvtQuitContext();
    SetBetweenStep(h.code + 1);
}
void BetweenQuit(const EvtDispatchInfo*, const void*) {
    Log("quit times " + std::to_string(g_betweenTimes) + " frames " + std::to_string(g_betweenFrames));
}
void BetweenInit(const EvtDispatchInfo*, const void*) {
    EvtSetFrameRate(1);
    EvtAddHandler(EVT_TIME, BetweenTime, 0);
    EvtAddHandler(EVT_FRAME, BetweenFrame, 0);
    EvtAddHandler(EVT_APP_MSG, BetweenMsg, 0);
    EvtAddHandler(EVT_QUIT, BetweenQuit, 0);
    g_main = EvtGetContext();
    SetBetweenStep(1);
}

TEST(EvtContext, PostsReachTheOsContextBetweenItsFrames) {
    std::vector<std::string> log;
    int rc = RunChild([] {
        if (!EvtCreateMainContext(BetweenInit, 0, nullptr, nullptr)) return 90;
        auto waitStep = [](uint32_t step) {
            std::unique_lock<std::mutex> g(g_betweenLock);
            return g_betweenCond.wait_for(g, std::chrono::seconds(30), [step] { return g_betweenStep >= step; });
        };
        if (!waitStep(1)) return 91;
        EvtPostEvent(g_main, 1, 1, nullptr, 0);
        if (!waitStep(3)) return 92;
        EvtPostEvent(g_main, 1, 3, nullptr, 0);
        ExeWaitForExit();
        return 0;
    }, &log);
    ASSERT_EQ(0, rc);
    EXPECT_EQ(std::vector<std::string>({"msg 1 times 0 frames 0 input 1", "msg 2 times 0 frames 0 input 1",
                                        "msg 3 times 0 frames 0 input 1", "quit times 0 frames 0"}),
              log);
}

// ---------------------------------------------------------------- unpaced and relative mouse

double g_unpacedStart;
int g_unpacedFrames;
void UnpacedFrame(const EvtDispatchInfo*, const void*) {
    if (g_unpacedFrames++ == 0) g_unpacedStart = MonotonicMs();
    if (MonotonicMs() - g_unpacedStart >= 200) {
        Log(std::to_string(g_unpacedFrames));
        EvtQuitContext();
    }
}
void UnpacedInit(const EvtDispatchInfo*, const void*) {
    EvtSetFrameRate(0);
    EvtAddHandler(EVT_FRAME, UnpacedFrame, 0);
}

TEST(EvtContext, WithoutAFrameRateTheOsContextRunsEveryTick) {
    std::vector<std::string> log;
    ASSERT_EQ(0, RunChild([] { return RunMainContext(UnpacedInit); }, &log));
    ASSERT_EQ(1u, log.size());
    EXPECT_GT(std::stoi(log[0]), 60) << "frames in 200 ms";  // 12 at 60 fps
}

// Frames that draw nothing: without a frame rate the OS context then waits
// for the display's refresh as a present would, asleep, and the first frame
// that draws again runs unpaced as before.
constexpr int kStillFrames = 30;
int g_stillFrames;
double g_stillStart, g_stillEnd, g_stillCpuStart, g_stillCpuEnd, g_unstillStart;
int g_unstillFrames;
double ThreadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}
void StillFrame(const EvtDispatchInfo*, const void*) {
    if (g_stillFrames <= kStillFrames) {
        if (g_stillFrames == 0) g_stillStart = MonotonicMs(), g_stillCpuStart = ThreadCpuMs();
        if (g_stillFrames == kStillFrames) {
            g_stillEnd = MonotonicMs();
            g_stillCpuEnd = ThreadCpuMs();
            g_unstillStart = g_stillEnd;
        }
        EvtSetStillFrame(g_stillFrames++ < kStillFrames);
        return;
    }
    ++g_unstillFrames;
    if (MonotonicMs() - g_unstillStart >= 200) {
        std::ostringstream s;
        s << (g_stillEnd - g_stillStart) << " " << (g_stillCpuEnd - g_stillCpuStart) << " " << g_unstillFrames;
        Log(s.str());
        EvtQuitContext();
    }
}
void StillInit(const EvtDispatchInfo*, const void*) {
    EvtSetFrameRate(0);
    EvtSetDisplayRate(60);
    EvtAddHandler(EVT_FRAME, StillFrame, 0);
}

TEST(EvtContext, FramesThatDrawNothingWaitForTheDisplayAsleep) {
    std::vector<std::string> log;
    ASSERT_EQ(0, RunChild([] { return RunMainContext(StillInit); }, &log));
    ASSERT_EQ(1u, log.size());
    std::istringstream in(log[0]);
    double wall, cpu;
    int unstill;
    in >> wall >> cpu >> unstill;
    // Never faster than the display (a late frame only makes it longer).
    EXPECT_GT(wall, kStillFrames * 16.5) << log[0];
    // Waited asleep: the worker spent a small part of the time on the CPU
    // (a yield or spin loop takes all of it).
    EXPECT_LT(cpu, wall * 0.25) << log[0];
    // Drawing again, the context runs every tick as before.
    EXPECT_GT(unstill, 60) << log[0];
}

// A window system whose cursor can be captured.
const OsInputPlatform kCapturable = {
    nullptr, nullptr, nullptr, nullptr,
    [](uint32_t, int32_t*) -> uint32_t { return 1; },
    [](uint32_t, int32_t* p) -> uint32_t { p[0] += 10; p[1] += 10; return 1; },
    [](int32_t* r) -> uint32_t { r[0] = r[1] = 0; r[2] = r[3] = 200; return 1; },
    [](int32_t* p) -> uint32_t { p[0] = p[1] = 5; return 1; },
    [](int32_t, int32_t) {}, [](uint32_t show) { Log(show ? "cursor shown" : "cursor hidden"); },
    nullptr, nullptr, nullptr,
};
void MouseEvent(const EvtDispatchInfo* info, const void* payload) {
    uint32_t w[6];
    memcpy(w, payload, std::min<uint32_t>(info->size, sizeof w));
    std::ostringstream s;
    s << info->type;
    if (info->type == EVT_MOUSE_CAPTURE) s << " " << w[0];
    if (info->size == 24) {
        float x, y;
        memcpy(&x, &w[2], 4);
        memcpy(&y, &w[3], 4);
        s << " b" << w[0] << " " << x << "," << y << " held " << w[4];
    }
    Log(s.str());
    if (info->type == EVT_MOUSE_DOWN) {
        EvtBeginRelativeMouse(0);
        OsInputPostMessage(1, WM_MOUSEMOVE, 0, 150u << 16 | 120u);  // client (120,150) = screen (130,160)
        OsInputPostMessage(1, WM_MOUSEWHEEL, 120u << 16, 0);        // no wheel in relative mode
        OsInputPostMessage(1, WM_LBUTTONUP, 0, 0);
    }
    if (info->type == EVT_MOUSE_UP) EvtQuitContext();
}
void MouseInit(const EvtDispatchInfo*, const void*) {
    OsInputSetPlatform(&kCapturable);
    for (uint32_t t : {EVT_MOUSE_CAPTURE, EVT_MOUSE_DELTA, EVT_MOUSE_DOWN, EVT_MOUSE_MOVE,
                       EVT_MOUSE_UP, EVT_MOUSE_WHEEL})
        EvtAddHandler(t, MouseEvent, 0);
    OsInputPostMessage(1, WM_SIZE, 0, 100u << 16 | 200u);
    OsInputPostMessage(1, WM_LBUTTONDOWN, 0, 49u << 16 | 50u);
}

TEST(EvtContext, RelativeMouseModeFromAButtonPress) {
    std::vector<std::string> log;
    ASSERT_EQ(0, RunChild([] { return RunMainContext(MouseInit); }, &log));
    // Press at (50, 49) of 200 x 100: x 0.25, y 1 - 50/100. Relative movement:
    // 30 right and 60 down from the clip centre (100, 100). The pump converts
    // the whole run's input (the release lets the cursor go) before the
    // events are delivered.
    EXPECT_EQ(std::vector<std::string>({"29 b0 0.25,0.5 held 1", "cursor hidden", "cursor shown",
                                        "5 0", "28 b5 0.15,-0.6 held 1", "5 1",
                                        "32 b0 0.25,0.5 held 0"}),
              log);
}

// ---------------------------------------------------------------- record and playback

struct StartupLike {
    uint8_t bytes[EVT_STARTUP_BLOCK_SIZE];
};
const char16_t kPassword[] = u"hunter2";
int g_recFrames;

void LogEvent(const EvtDispatchInfo* info, const void* payload) {
    std::ostringstream s;
    s << info->type << " " << info->size << " " << Hash(payload, info->size);
    if (info->type != EVT_QUIT) s << " in" << (info->flags & EVT_DISPATCH_INPUT ? 1 : 0);
    Log(s.str());
}
void RecFrame(const EvtDispatchInfo* info, const void* payload) {
    LogEvent(info, payload);
    ++g_recFrames;
    uint64_t base = 0x1000 + g_recFrames;
    memcpy(info->extra, &base, 8);  // compared again during the replay
    if (!EvtIsPlayback() && g_recFrames == 12) EvtQuitContext();
}
void RecTimer(const EvtTimerInfo* info) {
    char text[48];
    snprintf(text, sizeof text, "timer %u %.3f", info->user, info->elapsed);
    Log(text);
}
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The init callback of both the recording and the replay.
void SessionInit(const EvtDispatchInfo* info, const void* payload) {
    EvtTimeSync sync;
    memcpy(&sync, payload, sizeof sync);
    const uint8_t* block = static_cast<const uint8_t*>(payload) + 16;
    bool hasPassword = info->size == 16 + EVT_STARTUP_BLOCK_SIZE &&
                       memcmp(block + EVT_STARTUP_PASSWORD_AT, kPassword, sizeof kPassword) == 0;
    Log(std::string("init ") + (EvtIsPlayback() ? "playback" : "live") + " password " +
        (hasPassword ? "yes" : "no") + " in" + std::to_string(info->flags & EVT_DISPATCH_INPUT ? 1 : 0));
    for (uint32_t t = 0; t < EVT_HANDLER_TYPE_MAX; ++t)
        if (t != EVT_TIME_SYNC && t != EVT_FRAME) EvtAddHandler(t, LogEvent, 0);
    EvtAddHandler(EVT_FRAME, RecFrame, 0);
    EvtSetFrameRate(60);
    EvtAddTimer(RecTimer, 5, 0.05f);
    if (EvtIsPlayback()) {
        EvtRequestQuit();  // ignored inside a playback context
        return;
    }
    OsInputPostMessage(1, WM_SIZE, 0, 600u << 16 | 800u);
    OsInputPostMessage(1, WM_KEYDOWN, 0x41, 1 | 0x1E << 16);
    OsInputPostMessage(1, WM_CHAR, 'a', 1 | 0x1E << 16);
    OsInputPostMessage(1, WM_KEYUP, 0x41, 1 | 0x1E << 16);
    OsInputPostMessage(1, WM_MOUSEMOVE, 0, 300u << 16 | 400u);
    OsInputPostMessage(1, WM_LBUTTONDOWN, 0, 300u << 16 | 400u);
    OsInputPostMessage(1, WM_LBUTTONUP, 0, 310u << 16 | 420u);
    EvtContext* self = EvtGetContext();
    EvtPostEvent(self, 1, 9, "hello", 5);
    EvtPostEvent(self, 0, 10, "keyless", 7);  // a playback drops such posts; the record has it
}

TEST(EvtContext, RecordingAndPlaybackDispatchTheSameEvents) {
    std::string rec = TempPath("evtctx.rtve");
    unlink(rec.c_str());
    StartupLike block;
    memset(&block, 0x5A, sizeof block);
    memcpy(block.bytes + EVT_STARTUP_PASSWORD_AT, kPassword, sizeof kPassword);

    std::vector<std::string> live, replay;
    int rc = RunChild([&] {
        umask(0);
        return RunMainContext(SessionInit, sizeof block, &block, Wide(rec).c_str());
    }, &live);
    ASSERT_EQ(0, rc);
    struct stat st;
    ASSERT_EQ(0, stat(rec.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    std::vector<uint8_t> file = ReadFile(rec);
    std::vector<uint8_t> pw(reinterpret_cast<const uint8_t*>(kPassword),
                            reinterpret_cast<const uint8_t*>(kPassword) + sizeof kPassword - 2);
    EXPECT_EQ(file.end(), std::search(file.begin(), file.end(), pw.begin(), pw.end()));

    rc = RunChild([&] {
        if (!EvtStartPlayback(SessionInit, Wide(rec).c_str())) return 91;
        ExeWaitForExit();
        return 0;
    }, &replay);
    ASSERT_EQ(0, rc);
    unlink(rec.c_str());

    ASSERT_GE(live.size(), 30u);
    EXPECT_EQ("init live password yes in1", live[0]);
    ASSERT_FALSE(replay.empty());
    EXPECT_EQ("init playback password no in1", replay[0]);
    // Everything after the init matches, the replayed input marks included.
    std::vector<std::string> a(live.begin() + 1, live.end()), b(replay.begin() + 1, replay.end());
    EXPECT_EQ(a, b);
    // The run saw the synthetic input and the posted messages.
    auto has = [&](const std::string& prefix) {
        return std::any_of(a.begin(), a.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("25 12 "));  // key down
    EXPECT_TRUE(has("3 12 "));   // character
    EXPECT_TRUE(has("29 24 "));  // button down
    EXPECT_TRUE(has("37 8 "));   // window size
    EXPECT_TRUE(has("35 17 "));  // "hello"
    EXPECT_TRUE(has("35 19 "));  // "keyless"
    EXPECT_TRUE(has("timer 5 "));
    EXPECT_FALSE(has("7 16 "));  // no time base changed
    EXPECT_EQ("6 0 2166136261", a.back());
}

// A recorded wait flag holds the replay until the same flag is posted in the
// replaying process.
std::atomic<int> g_flagPosted{0};
std::atomic<int> g_flagFrames{0};
void FlagFrame(const EvtDispatchInfo*, const void*) {
    ++g_flagFrames;
    if (!EvtIsPlayback()) {
        if (g_flagFrames == 2) EvtPostFlag(EvtGetContext(), 5);
        if (g_flagFrames == 5) EvtQuitContext();
        return;
    }
    Log("frame " + std::to_string(g_flagFrames) + " posted " + std::to_string(g_flagPosted.load()));
}
void FlagInit(const EvtDispatchInfo*, const void*) {
    EvtSetFrameRate(60);
    EvtAddHandler(EVT_FRAME, FlagFrame, 0);
}

TEST(EvtContext, ReplayWaitsForARecordedFlag) {
    std::string rec = TempPath("evtctx-flag.rtve");
    ASSERT_EQ(0, RunChild([&] { return RunMainContext(FlagInit, 0, nullptr, Wide(rec).c_str()); }, nullptr));
    std::vector<std::string> log;
    int rc = RunChild([&] {
        EvtContext* c = EvtStartPlayback(FlagInit, Wide(rec).c_str());
        if (!c) return 91;
        // The replay tells when it stands at the flag; only then is the flag
        // posted, from that notice. Two frames must be done by then.
        static std::atomic<int> waited{0};
        EvtSetFlagWaitObserver([](EvtContext* context, uint32_t flag) {
            if (flag != 5 || g_flagFrames != 2) waited = 92;
            g_flagPosted = 1;
            EvtPostFlag(context, flag);
        });
        ExeWaitForExit();
        EvtSetFlagWaitObserver(nullptr);
        return waited.load();
    }, &log);
    unlink(rec.c_str());
    ASSERT_EQ(0, rc);
    EXPECT_EQ(std::vector<std::string>({"frame 1 posted 0", "frame 2 posted 0", "frame 3 posted 1",
                                        "frame 4 posted 1", "frame 5 posted 1"}),
              log);
}

TEST(EvtContext, BrokenPlaybackFilesAreRefusedAndTheProgramEndsNormally) {
    std::string path = TempPath("evtctx-bad.rtve");
    const uint32_t build = GetBuildId();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool exists;
        bool initRuns;
    };
    auto header = [](uint32_t magic, uint32_t id) {
        std::vector<uint8_t> h(8);
        memcpy(h.data(), &magic, 4);
        memcpy(h.data() + 4, &id, 4);
        return h;
    };
    // A complete time sync with 4 bytes of init data, then a cut key record.
    std::vector<uint8_t> sync = header(EVT_REC_MAGIC, build);
    sync.push_back(0x84);
    sync.push_back(20);
    sync.push_back(0);
    EvtTimeSync ts = {0x01D0000000000000ull, 1000, 4};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&ts);
    sync.insert(sync.end(), p, p + 16);
    sync.insert(sync.end(), {'d', 'a', 't', 'a'});
    std::vector<uint8_t> cut = sync;
    cut.insert(cut.end(), {25, 1, 0});
    std::vector<uint8_t> twice = sync;
    twice.insert(twice.end(), sync.begin() + 8, sync.end());
    std::vector<uint8_t> badType = sync;
    badType.insert(badType.end(), {60, 1, 2, 3});
    Case cases[] = {
        {"missing", {}, false, false},
        {"empty", {}, true, false},
        {"header only", header(EVT_REC_MAGIC, build), true, false},
        {"wrong magic", header(0x11223344, build), true, false},
        {"other build", header(EVT_REC_MAGIC, build + 1), true, false},
        {"cut record", cut, true, true},
        {"second clock setting", twice, true, true},
        {"invalid type", badType, true, true},
    };
    for (const Case& c : cases) {
        unlink(path.c_str());
        if (c.exists) {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), (std::streamsize)c.bytes.size());
        }
        std::vector<std::string> log;
        int rc = RunChild([&] {
            EvtHandler init = [](const EvtDispatchInfo* info, const void* payload) {
                Log("init " + std::string(static_cast<const char*>(payload) + 16, info->size - 16));
            };
            if (!EvtStartPlayback(init, Wide(path).c_str())) return 91;
            ExeWaitForExit();
            return 0;
        }, &log);
        EXPECT_EQ(0, rc) << c.what;
        if (c.initRuns) EXPECT_EQ(std::vector<std::string>({"init data"}), log) << c.what;
        else EXPECT_TRUE(log.empty()) << c.what;
    }
    unlink(path.c_str());
}

}  // namespace

