// POSIX binding of threads, events and the worker pool ("W9xWorker").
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
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

// Last error -----------------------------------------------------------------

static thread_local uint32_t s_lastError;

uint32_t PlatGetLastError() { return s_lastError; }
void PlatSetLastError(uint32_t error) { s_lastError = error; }

// Errors without a Windows counterpart keep their errno value in the
// customer range, so that a log line still names them.
static uint32_t UnmappedErrno(int err) { return 0x20000000u | static_cast<uint32_t>(err); }

uint32_t PlatFileError(int err) {
    switch (err) {
    case 0:            return PLAT_ERROR_SUCCESS;
    case ENOENT:       return PLAT_ERROR_FILE_NOT_FOUND;
    case ENOTDIR:      return PLAT_ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:  // a link where none may be (O_NOFOLLOW)
    case EROFS:        return PLAT_ERROR_ACCESS_DENIED;
    case EEXIST:       return PLAT_ERROR_FILE_EXISTS;
    case EWOULDBLOCK:  return PLAT_ERROR_SHARING_VIOLATION;
    case EBUSY:
    case ETXTBSY:      return PLAT_ERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT:       return PLAT_ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:       return PLAT_ERROR_TOO_MANY_FILES;
    case EBADF:        return PLAT_ERROR_INVALID_HANDLE;
    case ENOMEM:       return PLAT_ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:       return PLAT_ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return PLAT_ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:    return PLAT_ERROR_DIR_NOT_EMPTY;
    case ENETUNREACH:  return PLAT_ERROR_NETWORK_UNREACHABLE;
    case EHOSTUNREACH: return PLAT_ERROR_HOST_UNREACHABLE;
    default:           return UnmappedErrno(err);
    }
}

uint32_t PlatSocketError(int err) {
    switch (err) {
    case 0:             return PLAT_ERROR_SUCCESS;
    case EINTR:         return PLAT_WSAEINTR;
    case EBADF:         return PLAT_WSAEBADF;
    case EACCES:        return PLAT_WSAEACCES;
    case EFAULT:        return PLAT_WSAEFAULT;
    case EINVAL:        return PLAT_WSAEINVAL;
    case EMFILE:
    case ENFILE:        return PLAT_WSAEMFILE;
    case EWOULDBLOCK:   return PLAT_WSAEWOULDBLOCK;
    case EINPROGRESS:   return PLAT_WSAEWOULDBLOCK;  // a connect under way
    case EALREADY:      return PLAT_WSAEALREADY;
    case ENOTSOCK:      return PLAT_WSAENOTSOCK;
    case EMSGSIZE:      return PLAT_WSAEMSGSIZE;
    case EAFNOSUPPORT:  return PLAT_WSAEAFNOSUPPORT;
    case EADDRINUSE:    return PLAT_WSAEADDRINUSE;
    case EADDRNOTAVAIL: return PLAT_WSAEADDRNOTAVAIL;
    case ENETDOWN:      return PLAT_WSAENETDOWN;
    case ENETUNREACH:   return PLAT_WSAENETUNREACH;
    case ENETRESET:     return PLAT_WSAENETRESET;
    case ECONNABORTED:  return PLAT_WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE:         return PLAT_WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:        return PLAT_WSAENOBUFS;
    case EISCONN:       return PLAT_WSAEISCONN;
    case ENOTCONN:      return PLAT_WSAENOTCONN;
    case ESHUTDOWN:     return PLAT_WSAESHUTDOWN;
    case ETIMEDOUT:     return PLAT_WSAETIMEDOUT;
    case ECONNREFUSED:  return PLAT_WSAECONNREFUSED;
    case EHOSTUNREACH:  return PLAT_WSAEHOSTUNREACH;
    default:            return UnmappedErrno(err);
    }
}

uint32_t PlatSetLastErrorFromErrno() {
    uint32_t error = PlatFileError(errno);
    s_lastError = error;
    return error;
}

// Threads ----------------------------------------------------------------

struct PlatThread {
    pthread_t               thread;
    void                  (*entry)(void*);
    void*                   arg;
    std::mutex              lock;
    std::condition_variable ended;
    bool                    done = false;
    bool                    joined = false;
    std::atomic<int>        refs{2};  // the thread itself and the handle
    char                    name[16];
};

static void ThreadUnref(PlatThread* t) {
    if (t->refs.fetch_sub(1) == 1) {
        if (!t->joined) pthread_detach(t->thread);
        delete t;
    }
}

static void* ThreadMain(void* p) {
    auto* t = static_cast<PlatThread*>(p);
    pthread_setname_np(pthread_self(), t->name);
    t->entry(t->arg);
    {
        std::lock_guard<std::mutex> g(t->lock);
        t->done = true;
    }
    t->ended.notify_all();
    ThreadUnref(t);
    return nullptr;
}

PlatThread* PlatThreadStart(void (*entry)(void*), void* arg, const char* name) {
    auto* t = new PlatThread;
    t->entry = entry;
    t->arg = arg;
    size_t i = 0;
    for (; name && name[i] && i < sizeof t->name - 1; ++i) t->name[i] = name[i];
    t->name[i] = 0;
    int rc = pthread_create(&t->thread, nullptr, ThreadMain, t);
    if (rc != 0) {
        s_lastError = PlatFileError(rc);
        delete t;
        return nullptr;
    }
    return t;
}

static std::chrono::steady_clock::time_point DeadlineAfter(uint32_t ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

bool PlatThreadJoin(PlatThread* t, uint32_t timeoutMs) {
    if (t->joined) return true;
    if (pthread_equal(t->thread, pthread_self())) return false;  // a thread never ends while it waits for itself
    {
        std::unique_lock<std::mutex> g(t->lock);
        if (timeoutMs == EXE_INFINITE) {
            t->ended.wait(g, [t] { return t->done; });
        } else if (!t->ended.wait_until(g, DeadlineAfter(timeoutMs), [t] { return t->done; })) {
            return false;
        }
    }
    pthread_join(t->thread, nullptr);
    t->joined = true;
    return true;
}

void PlatThreadClose(PlatThread* t) {
    if (t) ThreadUnref(t);
}

uint64_t PlatThreadNative(PlatThread* t) { return static_cast<uint64_t>(t->thread); }

int32_t PlatThreadId() { return static_cast<int32_t>(syscall(SYS_gettid)); }

// Events -----------------------------------------------------------------

struct PlatEvent {
    std::mutex              lock;
    std::condition_variable cond;
    bool                    manualReset;
    bool                    state;
};

PlatEvent* PlatEventCreate(bool manualReset, bool initialState) {
    auto* e = new PlatEvent;
    if (!e) {
        s_lastError = PLAT_ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    e->manualReset = manualReset;
    e->state = initialState;
    return e;
}

void PlatEventDestroy(PlatEvent* e) { delete e; }

// The notification is sent with the lock held: a waiter that sees the state
// may destroy the event as soon as it has the lock again, so the setter must
// be done with the condition by then.
void PlatEventSet(PlatEvent* e) {
    std::lock_guard<std::mutex> g(e->lock);
    e->state = true;
    if (e->manualReset) e->cond.notify_all();
    else e->cond.notify_one();
}

void PlatEventReset(PlatEvent* e) {
    std::lock_guard<std::mutex> g(e->lock);
    e->state = false;
}

bool PlatEventWait(PlatEvent* e, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> g(e->lock);
    auto ready = [e] { return e->state; };
    if (timeoutMs == EXE_INFINITE) e->cond.wait(g, ready);
    else if (!e->cond.wait_until(g, DeadlineAfter(timeoutMs), ready)) return false;
    if (!e->manualReset) e->state = false;
    return true;
}

void PlatSleep(uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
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
    bool                    eventsOpen = false;
    PlatEvent*              exitEvent = nullptr;  // manual reset
    std::atomic<int32_t>    tickToken{-1};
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

// Waits for the stop or the work signal up to ms; true when stopped.
bool WaitStopOrWork(uint32_t ms) {
    Pool& p = ThePool();
    std::unique_lock<std::mutex> g(p.waitLock);
    if (ms != 0) {
        auto ready = [&p] { return p.stopSignal || p.workSignal; };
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
        if (holdsToken) {
            sleepMs = ExeTickProcRun(ExeClockRead(&clock), worker);
            if (sleepMs != 0) {
                p.tickToken.fetch_sub(1);
                holdsToken = false;
            } else {
                runTasks = false;
            }
        }
        if (runTasks && RunOneTask(p)) sleepMs = 0;
        if (WaitStopOrWork(sleepMs)) break;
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
    if (p.exitEvent) PlatEventSet(p.exitEvent);
}

void PosixWaitExit() {
    Pool& p = ThePool();
    SignalWork();
    ASSERT(p.exitEvent);
    PlatEventWait(p.exitEvent, EXE_INFINITE);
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
    if (p.exitEvent) PlatEventReset(p.exitEvent);
    else p.exitEvent = PlatEventCreate(true, false);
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
    if (p.exitEvent) {
        PlatEventDestroy(p.exitEvent);
        p.exitEvent = nullptr;
    }
}

void PosixSleep(uint32_t ms) { PlatSleep(ms); }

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
