// Tick procedures and timers. Timers live in a heap keyed by due tick,
// compared by signed difference so that the order survives the clock's wrap,
// and fire on the "ExeTimer" thread.
#include "Base/Exe/ExeTimer.h"
#include "Base/Exe/ExeTimerHeap.h"

#include "Base/Exe/ExeHook.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeThread.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Mem.h"
#include "Platform/Posix/PlatThread.h"

#include <atomic>
#include <mutex>
#include <vector>

// Tick procedures ------------------------------------------------------------

namespace {

std::mutex& TickLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::vector<ExeTickProc>& TickList() {
    static auto* list = new std::vector<ExeTickProc>;
    return *list;
}

thread_local uint32_t s_workerFlag;
thread_local bool     s_onTimerThread;

}  // namespace

uint32_t ExeWorkerFlagGet() { return s_workerFlag; }
void ExeWorkerFlagSet(uint32_t value) { s_workerFlag = value; }

void ExeTickProcAdd(ExeTickProc proc) {
    ASSERT(proc);
    {
        std::lock_guard<std::mutex> g(TickLock());
        auto& list = TickList();
        if (list.size() == list.capacity()) list.reserve(list.size() + 64);
        list.push_back(proc);
    }
    // Starting after the append wakes a worker that already sleeps without
    // limit, so the new procedure runs now rather than at the next task.
    ExeIoStart();
    // That wake may reach a worker that cannot take the tick token while the
    // holder runs a copy of the list made before the append; the holder then
    // sleeps without limit unless told the list changed.
    ExeTickWake();
}

void ExeTickProcRemove(ExeTickProc proc) {
    std::lock_guard<std::mutex> g(TickLock());
    auto& list = TickList();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == proc) {
            list[i] = list.back();
            list.pop_back();
            return;
        }
    }
}

uint32_t ExeTickProcRun(uint32_t nowMs, uint32_t worker) {
    ExeSetContext(nullptr);
    ExeTickProc copy[64];
    std::vector<ExeTickProc> spill;
    ExeTickProc* procs = copy;
    size_t count;
    {
        std::lock_guard<std::mutex> g(TickLock());
        auto& list = TickList();
        count = list.size();
        if (count > 64) {
            spill = list;
            procs = spill.data();
        } else {
            for (size_t i = 0; i < count; ++i) copy[i] = list[i];
        }
    }
    s_workerFlag = 0;
    uint32_t result = EXE_TICK_INFINITE;
    for (size_t i = 0; i < count; ++i) {
        uint32_t r = procs[i](nowMs, worker);
        if (r < result) result = r;
    }
    s_workerFlag = 1;
    ExeSetContext(nullptr);
    return result;
}

void ExeTickWake() { ExeHooks()->tickWake(); }

static size_t TickProcCount() {
    std::lock_guard<std::mutex> g(TickLock());
    return TickList().size();
}

// Timers ---------------------------------------------------------------------

struct ExeTimer : TimerNode {
    ~ExeTimer() override;
    ExeTimerProc callback;
    void       (*finish)(uintptr_t) = nullptr;
    uintptr_t    userData;
    PropBlock*   context;
    ExeTimer*    retireNext = nullptr;
    bool         retired = false;
    uint32_t     negativeLogged = 0;
};

namespace {

struct TimerState {
    std::mutex               lock;  // heap, retire list and every timer field
    TimerHeap                heap;
    ExeTimer*                retireHead = nullptr;
    ExeTimer*                retireTail = nullptr;
    PlatEvent*               event = nullptr;
    ExeThreadHandle          thread = 0;
    std::atomic<uint32_t>    running{0};
    std::atomic<ExeTimerProc> runningCallback{nullptr};
};

TimerState& Timers() {
    static auto* state = new TimerState;
    return *state;
}

// A negative delay is not an error: it becomes two minutes, logged once.
int32_t FixNegativeDelay(ExeTimer* t, int32_t delay) {
    if (delay >= 0) return delay;
    if (!t->negativeLogged) {
        LogMsgA(LOG_LEVEL_ERROR, "ExeTimer: negative sleep from %p", reinterpret_cast<void*>(t->callback));
        t->negativeLogged = 1;
    }
    return 120000;
}

// Re-arms t at due; with onlyEarlier a scheduled timer keeps an earlier due.
// Under the timer lock. Returns true when t is now at the top.
bool Arm(TimerState& s, ExeTimer* t, uint32_t due, bool onlyEarlier) {
    if (!t->queue) {
        t->due = due;
        s.heap.Insert(t);
    } else if (t->due != due && !(onlyEarlier && TimerEarlier(t->due, due))) {
        s.heap.Remove(t);
        t->due = due;
        s.heap.Insert(t);
    }
    return s.heap.Top() == t;
}

// Calls one callback with the lock released; the caller holds the lock.
int32_t CallTimer(TimerState& s, std::unique_lock<std::mutex>& g, ExeTimerProc proc,
                  uintptr_t userData, PropBlock* context) {
    s.runningCallback = proc;
    g.unlock();
    ExeSetContext(context);
    int32_t r = proc(userData);
    ExeSetContext(nullptr);
    s.runningCallback = nullptr;
    g.lock();
    return r;
}

void RetireStep(TimerState& s, std::unique_lock<std::mutex>& g) {
    while (ExeTimer* t = s.retireHead) {
        if (t->finish) {
            void (*finish)(uintptr_t) = t->finish;
            t->finish = nullptr;
            g.unlock();
            ExeSetContext(t->context);
            finish(t->userData);
            ExeSetContext(nullptr);
            g.lock();
        }
        s.retireHead = t->retireNext;
        if (!s.retireHead) s.retireTail = nullptr;
        if (t->queue) s.heap.Remove(t);
        delete t;
    }
}

uint32_t TimerThreadMain(ThreadRecord*) {
    TimerState& s = Timers();
    s_onTimerThread = true;
    while (s.running) {
        std::unique_lock<std::mutex> g(s.lock);
        uint32_t now = ExeTimeGetMs();
        uint32_t wait;
        for (;;) {
            RetireStep(s, g);
            ExeTimer* top = static_cast<ExeTimer*>(s.heap.Top());
            if (!top) {
                wait = EXE_INFINITE;
                break;
            }
            int32_t diff = static_cast<int32_t>(top->due - now);
            if (diff > 0) {
                wait = static_cast<uint32_t>(diff);
                break;
            }
            s.heap.Remove(top);
            int32_t r = CallTimer(s, g, top->callback, top->userData, top->context);
            now = ExeTimeGetMs();
            if (r != -1 && !top->retired) {
                r = FixNegativeDelay(top, r);
                Arm(s, top, now + static_cast<uint32_t>(r), true);
            }
        }
        g.unlock();
        if (!s.running) break;
        PlatEventWait(s.event, wait);
    }
    return 0;
}

}  // namespace

ExeTimer::~ExeTimer() {
    if (queue) Timers().heap.Remove(this);
}

void ExeTimerCreate(ExeTimer** out, ExeTimerProc callback, int32_t delayMs, uintptr_t userData,
                    PropBlock* context) {
    ASSERT(out && callback);
    auto* t = new ExeTimer;
    t->callback = callback;
    t->userData = userData;
    t->context = context;
    uint32_t due = ExeTimeGetMs() + static_cast<uint32_t>(delayMs);
    *out = t;
    TimerState& s = Timers();
    bool top = false;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.running) {
            s.running = 1;
            if (!s.event) s.event = PlatEventCreate(false, false);
            if (!s.event) ExeFatal("CreateEvent %u", PlatGetLastError());
            s.thread = ExeThreadCreate(TimerThreadMain, 0, u"ExeTimer");
        }
        if (delayMs != -1) {
            t->due = due;
            s.heap.Insert(t);
            top = s.heap.Top() == t;
        }
    }
    if (top) PlatEventSet(s.event);
}

void ExeTimerSchedule(ExeTimer* timer, int32_t delayMs, uint32_t flags) {
    ASSERT(timer);
    TimerState& s = Timers();
    bool top = false;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (delayMs == -1) {
            if (!(flags & EXE_TIMER_ONLY_EARLIER) && timer->queue) s.heap.Remove(timer);
            return;
        }
        delayMs = FixNegativeDelay(timer, delayMs);
        top = Arm(s, timer, ExeTimeGetMs() + static_cast<uint32_t>(delayMs),
                  (flags & EXE_TIMER_ONLY_EARLIER) != 0);
    }
    if (top) PlatEventSet(s.event);
}

void ExeTimerDelete(ExeTimer* timer, uint32_t flags) {
    ASSERT(timer);
    TimerState& s = Timers();
    ExeTimerProc callback;
    {
        std::lock_guard<std::mutex> g(s.lock);
        ASSERT(!timer->retired);  // a timer is deleted once
        timer->retired = true;
        timer->finish = nullptr;
        timer->retireNext = nullptr;
        if (s.retireTail) s.retireTail->retireNext = timer;
        else s.retireHead = timer;
        s.retireTail = timer;
        callback = timer->callback;
    }
    if (flags & EXE_TIMER_WAIT) {
        if (ExeWorkerFlagGet() != 0) EdAssertFail("AssertCanWait", __FILE__, __LINE__);
        // A callback that deletes its own timer must not wait for itself.
        if (!s_onTimerThread)
            while (s.runningCallback.load() == callback) PlatSleep(1);
    }
}

void ExeTimerShutdown(uint32_t timeoutMs) {
    TimerState& s = Timers();
    s.running = 0;
    if (s.thread) {
        PlatEventSet(s.event);
        ExeThreadWait(s.thread, timeoutMs);
        ExeThreadClose(s.thread);
        s.thread = 0;
    }
    if (s.event) {
        PlatEventDestroy(s.event);
        s.event = nullptr;
    }
    std::unique_lock<std::mutex> g(s.lock);
    RetireStep(s, g);
    ASSERT(s.heap.Top() == nullptr);
    g.unlock();
    ASSERT(TickProcCount() == 0);
}
