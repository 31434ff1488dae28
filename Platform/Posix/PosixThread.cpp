// POSIX binding of the worker pool ("W9xWorker") behind hook slots 0 to 5
// and 15. It runs the execution layer's tick procedure and task queue, so it
// is built into Base_Exe; the thread and event primitives it uses are in
// PlatThread.cpp.
#include "Platform/Posix/PosixThread.h"

#include "Base/Exe/ExeHook.h"
#include "Base/Exe/ExeTask.h"
#include "Base/Exe/ExeThread.h"
#include "Base/Exe/ExeTimer.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Mem.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

static std::chrono::steady_clock::time_point DeadlineAfter(uint32_t ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// Worker pool --------------------------------------------------------------

struct ExePoolLock {
    std::mutex m;
};

void ExePoolLockLeave(ExePoolLock* poolLock) { poolLock->m.unlock(); }

namespace {

struct TaskWaiter {
    PlatEvent*  event;
    TaskWaiter* next;
    TaskWaiter* prev;
};

struct QueuedTask {
    ExeTask*    task;
    uintptr_t   argument;
    uint32_t    serial;
    TaskWaiter* waiters;  // doubly linked, appended at the tail
    TaskWaiter* waitersTail;
    QueuedTask* next;
    QueuedTask* prev;
};

struct TaskList {
    QueuedTask* head = nullptr;
    QueuedTask* tail = nullptr;

    bool Empty() const { return head == nullptr; }
    void Append(QueuedTask* q) {
        q->next = nullptr;
        q->prev = tail;
        if (tail) tail->next = q;
        else head = q;
        tail = q;
    }
    void Remove(QueuedTask* q) {
        if (q->prev) q->prev->next = q->next;
        else head = q->next;
        if (q->next) q->next->prev = q->prev;
        else tail = q->prev;
        q->next = q->prev = nullptr;
    }
    QueuedTask* Find(uint32_t serial) const {
        for (QueuedTask* q = head; q; q = q->next)
            if (q->serial == serial) return q;
        return nullptr;
    }
};

struct Pool {
    ExePoolLock     lock;  // lists, stopping flag, serials, waiter lists, task counts
    TaskList        pending;
    TaskList        running;
    uint32_t        stopping = 0;
    uint32_t        serial = 0;
    ExeThreadHandle threads[2] = {0, 0};
    // Stop (manual reset) and work (auto reset) share one wait so that a
    // worker can sleep on both at once.
    std::mutex              waitLock;
    std::condition_variable waitCond;
    bool                    stopSignal = false;
    bool                    workSignal = false;
    // The tick procedures must run again (PosixPoolWakeTick). Set under
    // waitLock; the worker that takes the token clears it before it runs
    // them, and the worker that has just given the token back does not sleep
    // while it is set, so a wake during a tick round is never lost.
    std::atomic<bool>       tickWake{false};
    bool                    eventsOpen = false;
    PlatEvent*              exitEvent = nullptr;  // manual reset
    // An exit requested and not yet seen by the main thread's wait. A later
    // start must not reset the event then, or the request is lost and the
    // main thread waits for ever.
    std::mutex              exitLock;
    bool                    exitPending = false;
    std::atomic<int32_t>    tickToken{-1};
    std::atomic<uint32_t>   waitsEntered{0};
};

Pool& ThePool() {
    static Pool* pool = new Pool;  // lives to the very end of the process
    return *pool;
}

void SignalWork() {
    Pool& p = ThePool();
    {
        std::lock_guard<std::mutex> g(p.waitLock);
        p.workSignal = true;
    }
    p.waitCond.notify_one();
}

// Waits for the stop or the work signal up to ms; true when stopped. A
// worker that has just released the tick token also wakes for a tick wake.
bool WaitStopOrWork(uint32_t ms, bool releasedToken) {
    Pool& p = ThePool();
    std::unique_lock<std::mutex> g(p.waitLock);
    if (ms != 0) {
        p.waitsEntered.fetch_add(1, std::memory_order_relaxed);
        auto ready = [&p, releasedToken] {
            return p.stopSignal || p.workSignal || (releasedToken && p.tickWake.load());
        };
        if (ms == EXE_INFINITE) p.waitCond.wait(g, ready);
        else p.waitCond.wait_until(g, DeadlineAfter(ms), ready);
        if (!p.stopSignal && p.workSignal) p.workSignal = false;
    }
    return p.stopSignal;
}

uint32_t NextSerial(Pool& p) {
    if (++p.serial == 0) p.serial = 1;
    return p.serial;
}

// Drops one reference; the caller holds the pool lock. Returns the task to
// delete (outside the lock) or null.
ExeTask* DropRef(ExeTask* task) {
    ASSERT(task->refCount != 0);
    return --task->refCount == 0 ? task : nullptr;
}

// Runs at most one queued task; true when one ran.
bool RunOneTask(Pool& p) {
    p.lock.m.lock();
    QueuedTask* q = p.pending.head;
    if (!q) {
        p.lock.m.unlock();
        return false;
    }
    p.pending.Remove(q);
    p.running.Append(q);
    q->task->Run(q->argument, &p.lock, q->serial);  // releases the pool lock
    q->task->Complete(q->argument);
    p.lock.m.lock();
    p.running.Remove(q);
    while (TaskWaiter* w = q->waiters) {
        q->waiters = w->next;
        w->next = w->prev = nullptr;
        PlatEventSet(w->event);
    }
    ExeTask* dead = DropRef(q->task);
    p.lock.m.unlock();
    delete dead;
    MemFree(q);
    return true;
}

uint32_t WorkerMain(ThreadRecord* record) {
    Pool& p = ThePool();
    const uint32_t worker = static_cast<uint32_t>(record->param) + 1;
    ExeClock clock;
    ExeClockInit(&clock);
    // A worker is one from the start, also before it first holds the tick
    // token, so that a wait for a timer is refused on it from the start.
    ExeWorkerFlagSet(1);
    bool holdsToken = false;
    for (;;) {
        uint32_t sleepMs = EXE_TICK_INFINITE;
        if (!holdsToken) {
            if (p.tickToken.fetch_add(1) + 1 == 0) holdsToken = true;
            else p.tickToken.fetch_sub(1);
        }
        bool runTasks = true;
        bool released = false;
        if (holdsToken) {
            p.tickWake.store(false);
            sleepMs = ExeTickProcRun(ExeClockRead(&clock), worker);
            if (sleepMs != 0) {
                p.tickToken.fetch_sub(1);
                holdsToken = false;
                released = true;
            } else {
                runTasks = false;
            }
        }
        if (runTasks && RunOneTask(p)) sleepMs = 0;
        if (WaitStopOrWork(sleepMs, released)) break;
    }
    if (holdsToken) p.tickToken.fetch_sub(1);
    return 0;
}

}  // namespace

ExeTask::ExeTask() { ExeTaskInit(this); }

ExeTask::~ExeTask() { ASSERT(refCount == 0); }

void ExeTaskInit(ExeTask* task) { task->refCount = 1; }

uint32_t ExeTaskQueue(ExeTask* task, uintptr_t argument) {
    Pool& p = ThePool();
    auto* q = static_cast<QueuedTask*>(MemAlloc(sizeof(QueuedTask), MEM_FLAG_ZERO, __FILE__, __LINE__));
    q->task = task;
    q->argument = argument;
    uint32_t serial;
    {
        std::lock_guard<std::mutex> g(p.lock.m);
        ASSERT(!p.stopping);
        ++task->refCount;
        serial = q->serial = NextSerial(p);
        p.pending.Append(q);
    }
    SignalWork();
    return serial;
}

void ExeTaskRelease(ExeTask* task) {
    Pool& p = ThePool();
    ExeTask* dead;
    {
        std::lock_guard<std::mutex> g(p.lock.m);
        dead = DropRef(task);
    }
    delete dead;
}

void PosixRequestExit() {
    Pool& p = ThePool();
    std::lock_guard<std::mutex> g(p.exitLock);
    if (!p.exitEvent) return;
    p.exitPending = true;
    PlatEventSet(p.exitEvent);
}

void PosixWaitExit() {
    Pool& p = ThePool();
    SignalWork();
    ASSERT(p.exitEvent);
    PlatEventWait(p.exitEvent, EXE_INFINITE);
    std::lock_guard<std::mutex> g(p.exitLock);
    p.exitPending = false;
}

uint32_t PosixExitWaiters() {
    Pool& p = ThePool();
    std::lock_guard<std::mutex> g(p.exitLock);
    return p.exitEvent ? PlatEventWaiterCount(p.exitEvent) : 0;
}

void PosixPoolStart() {
    Pool& p = ThePool();
    {
        std::lock_guard<std::mutex> g(p.lock.m);
        p.stopping = 0;
    }
    {
        std::lock_guard<std::mutex> g(p.waitLock);
        p.stopSignal = false;
        p.eventsOpen = true;
    }
    {
        std::lock_guard<std::mutex> g(p.exitLock);
        if (!p.exitEvent) p.exitEvent = PlatEventCreate(true, false);
        else if (!p.exitPending) PlatEventReset(p.exitEvent);
    }
    ASSERT(p.exitEvent);
    for (uintptr_t i = 0; i < 2; ++i) {
        if (!p.threads[i]) p.threads[i] = ExeThreadCreate(WorkerMain, i, u"W9xWorker");
    }
    SignalWork();  // a worker sleeping without limit looks at the tick list again
}

void PosixSocketStop();

void PosixPoolStop(uint32_t timeoutMs) {
    Pool& p = ThePool();
    p.lock.m.lock();
    while (!p.pending.Empty() || !p.running.Empty()) {
        p.lock.m.unlock();
        PlatSleep(10);
        p.lock.m.lock();
    }
    p.stopping = 1;
    p.lock.m.unlock();
    {
        std::lock_guard<std::mutex> g(p.waitLock);
        p.stopSignal = true;
    }
    p.waitCond.notify_all();
    for (int i = 1; i >= 0; --i) {
        if (!p.threads[i]) continue;
        ExeThreadWait(p.threads[i], timeoutMs);
        ExeThreadClose(p.threads[i]);
        p.threads[i] = 0;
    }
    PosixSocketStop();
    {
        std::lock_guard<std::mutex> g(p.waitLock);
        p.workSignal = false;
        p.eventsOpen = false;
    }
    {
        std::lock_guard<std::mutex> g(p.exitLock);
        if (p.exitEvent) PlatEventDestroy(p.exitEvent);
        p.exitEvent = nullptr;
        p.exitPending = false;
    }
}

void PosixSleep(uint32_t ms) { PlatSleep(ms); }

uint32_t PosixPoolWaitsEntered() { return ThePool().waitsEntered.load(std::memory_order_relaxed); }

void PosixPoolWakeTick() {
    Pool& p = ThePool();
    {
        std::lock_guard<std::mutex> g(p.waitLock);
        p.tickWake.store(true);
        p.workSignal = true;  // a sleeping worker wakes and takes the free token
    }
    p.waitCond.notify_one();
}

void PosixNotImplemented() { EdAssertFail("Not implemented", __FILE__, __LINE__); }

uint32_t PosixTaskWait(uint32_t serial, uint32_t timeoutMs) {
    Pool& p = ThePool();
    p.lock.m.lock();
    QueuedTask* q = p.pending.Find(serial);
    if (!q) q = p.running.Find(serial);
    if (!q) {
        p.lock.m.unlock();
        return 1;
    }
    if (timeoutMs == 0) {
        p.lock.m.unlock();
        return 0;
    }
    TaskWaiter w{PlatEventCreate(false, false), nullptr, q->waitersTail};
    ASSERT(w.event);
    if (q->waitersTail) q->waitersTail->next = &w;
    else q->waiters = &w;
    q->waitersTail = &w;
    p.lock.m.unlock();
    if (PlatEventWait(w.event, timeoutMs)) {
        PlatEventDestroy(w.event);
        return 1;
    }
    p.lock.m.lock();
    // A record still listed still holds the waiter; one that finished
    // meanwhile has already taken it off (and may be gone).
    QueuedTask* live = p.pending.Find(serial);
    if (!live) live = p.running.Find(serial);
    if (live == q) {
        if (w.prev) w.prev->next = w.next;
        else q->waiters = w.next;
        if (w.next) w.next->prev = w.prev;
        else q->waitersTail = w.prev;
    }
    p.lock.m.unlock();
    PlatEventDestroy(w.event);
    return 0;
}
