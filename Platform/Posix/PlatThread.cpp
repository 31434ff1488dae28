// POSIX threads, events, sleeping and the thread-local last error.
#include "Platform/Posix/PlatThread.h"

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

// Each thread has its own value, starting at zero. The calls here that succeed leave it as it was,
// so it means something only right after a failure.
uint32_t PlatGetLastError() { return s_lastError; }
void PlatSetLastError(uint32_t error) { s_lastError = error; }

// Errors without a Windows counterpart keep their errno value in the
// customer range, so that a log line still names them.
static uint32_t UnmappedErrno(int err) { return 0x20000000u | static_cast<uint32_t>(err); }

// Several errno values share one code, so the mapping cannot be reversed. One that is not listed,
// such as EIO (5), comes back as 0x20000005.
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

// Separate from PlatFileError because the same errno needs another code for a socket: EINVAL gives
// PLAT_WSAEINVAL here and PLAT_ERROR_INVALID_PARAMETER there. The caller must know which kind of
// descriptor failed.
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

// Call this directly after the failing call, since any library call in between may overwrite
// errno.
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
    // Guards done, which ThreadMain sets and PlatThreadJoin waits for through ended.
    std::mutex              lock;
    std::condition_variable ended;
    bool                    done = false;
    // Tells ThreadUnref whether the pthread has already been reclaimed by a join or still has to
    // be detached.
    bool                    joined = false;
    std::atomic<int>        refs{2};  // the thread itself and the handle
    // Linux limits a thread name to 16 bytes including the terminator.
    char                    name[16];
};

static void ThreadUnref(PlatThread* t) {
    // fetch_sub returns the count before the subtraction, so 1 marks the last holder. That may be
    // the running thread itself, when the handle was closed first. A thread that nobody joined is
    // detached so that the system frees its resources when it ends.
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
        // Setting done under the lock keeps a joiner from missing the change between its test and
        // its sleep.
        std::lock_guard<std::mutex> g(t->lock);
        t->done = true;
    }
    // The thread still holds its own reference here, so the record outlives the notification even
    // if the handle has been closed. After ThreadUnref t must not be touched.
    t->ended.notify_all();
    ThreadUnref(t);
    return nullptr;
}

PlatThread* PlatThreadStart(void (*entry)(void*), void* arg, const char* name) {
    auto* t = new PlatThread;
    t->entry = entry;
    t->arg = arg;
    size_t i = 0;
    // Copies at most 15 characters and leaves room for the terminator. A null name gives an empty
    // one.
    for (; name && name[i] && i < sizeof t->name - 1; ++i) t->name[i] = name[i];
    t->name[i] = 0;
    int rc = pthread_create(&t->thread, nullptr, ThreadMain, t);
    if (rc != 0) {
        // pthread_create returns its error instead of setting errno. The record is deleted
        // directly because no thread exists to give up the second reference, and there is nothing
        // to detach.
        s_lastError = PlatFileError(rc);
        delete t;
        return nullptr;
    }
    return t;
}

// The steady clock does not follow changes of the system time. A fixed deadline also keeps early
// wake-ups from prolonging the total wait.
static std::chrono::steady_clock::time_point DeadlineAfter(uint32_t ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// Waits for done first because pthread_join itself takes no timeout. After a timeout nothing has
// been reclaimed and the call may be repeated; a timeout of 0 only asks whether the thread has
// ended.
bool PlatThreadJoin(PlatThread* t, uint32_t timeoutMs) {
    if (t->joined) return true;
    if (pthread_equal(t->thread, pthread_self())) return false;  // a thread never ends while it waits for itself
    {
        std::unique_lock<std::mutex> g(t->lock);
        if (timeoutMs == PLAT_WAIT_INFINITE) {
            t->ended.wait(g, [t] { return t->done; });
        } else if (!t->ended.wait_until(g, DeadlineAfter(timeoutMs), [t] { return t->done; })) {
            return false;
        }
    }
    // By now the entry function has returned and only the last steps of ThreadMain remain, so this
    // wait is short. A pthread may be joined only once, which is why joined is recorded and tested
    // at the top.
    pthread_join(t->thread, nullptr);
    t->joined = true;
    return true;
}

// Gives up the handle without stopping or awaiting the thread, which runs on with its own
// reference. The caller must not use t afterwards.
void PlatThreadClose(PlatThread* t) {
    if (t) ThreadUnref(t);
}

uint64_t PlatThreadNative(PlatThread* t) { return static_cast<uint64_t>(t->thread); }

// This is the kernel's thread number, a different value from the pthread handle that
// PlatThreadNative returns.
int32_t PlatThreadId() { return static_cast<int32_t>(syscall(SYS_gettid)); }

// Events -----------------------------------------------------------------

struct PlatEvent {
    std::mutex              lock;
    std::condition_variable cond;
    // A manual-reset event stays set until PlatEventReset and lets every waiter through; otherwise
    // one successful wait clears it.
    bool                    manualReset;
    bool                    state;
    uint32_t                waiters = 0;  // threads blocked in PlatEventWait
    std::condition_variable waitersChanged;  // notified whenever `waiters` changes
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

// No thread may still be waiting on the event or using it in another way.
void PlatEventDestroy(PlatEvent* e) { delete e; }

// The notification is sent with the lock held: a waiter that sees the state
// may destroy the event as soon as it has the lock again, so the setter must
// be done with the condition by then.
void PlatEventSet(PlatEvent* e) {
    std::lock_guard<std::mutex> g(e->lock);
    e->state = true;
    // Without manual reset one waiter is enough, since it clears the state again. The state is a
    // flag and not a count: two sets before any wait let a single wait through.
    if (e->manualReset) e->cond.notify_all();
    else e->cond.notify_one();
}

void PlatEventReset(PlatEvent* e) {
    std::lock_guard<std::mutex> g(e->lock);
    // A waiter that was notified but has not yet got the lock back finds the state false and goes
    // on waiting.
    e->state = false;
}

bool PlatEventWait(PlatEvent* e, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> g(e->lock);
    auto ready = [e] { return e->state; };
    // An event already set, or a timeout of 0, skips the wait and goes straight to the test below.
    if (!e->state && timeoutMs != 0) {
        // The count changes under the lock, and the wait releases that lock only as it blocks.
        // Whoever reads the new count therefore knows that this thread can receive a notification.
        ++e->waiters;
        e->waitersChanged.notify_all();
        bool signalled = true;
        if (timeoutMs == PLAT_WAIT_INFINITE) e->cond.wait(g, ready);
        else signalled = e->cond.wait_until(g, DeadlineAfter(timeoutMs), ready);
        --e->waiters;
        e->waitersChanged.notify_all();
        if (!signalled) return false;
    }
    if (!e->state) return false;
    // Cleared under the same lock that saw it set, so two threads cannot both take one signal.
    if (!e->manualReset) e->state = false;
    return true;
}

uint32_t PlatEventWaiterCount(PlatEvent* e) {
    std::lock_guard<std::mutex> g(e->lock);
    return e->waiters;
}

bool PlatEventWaitForWaiters(PlatEvent* e, uint32_t count, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> g(e->lock);
    // Waits for exactly count and not for at least that many; a count of 0 waits until nobody is
    // blocked.
    return e->waitersChanged.wait_until(g, DeadlineAfter(timeoutMs), [&] { return e->waiters == count; });
}

void PlatSleep(uint32_t ms) {
    // Split because the nanosecond part must stay below one second: 1500 ms becomes 1 s and
    // 500000000 ns.
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep stores the remaining time in ts, so the next
    // round sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}
