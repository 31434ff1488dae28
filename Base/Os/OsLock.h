// The lock type of the whole program, the counted signal of the I/O task
// queue, and the rings of owned nodes.
//
// Locks may be entered again by the thread that holds them (like the system's
// critical sections), but callers must not rely on it.
#pragma once
#include <cstdint>
#include <pthread.h>

struct OsLock {
    pthread_mutex_t mutex;
};
// Static initialiser for an OsLock that must work before any constructor runs.
#define OS_LOCK_STATIC_INIT { PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP }

inline OsLock* OsLockInit(OsLock* lock) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&lock->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    return lock;
}
inline void OsLockDelete(OsLock* lock) { pthread_mutex_destroy(&lock->mutex); }
inline void OsLockEnter(OsLock* lock) { pthread_mutex_lock(&lock->mutex); }
inline void OsLockLeave(OsLock* lock) { pthread_mutex_unlock(&lock->mutex); }

// Scoped holder for C++ callers.
class OsLockHold {
public:
    explicit OsLockHold(OsLock* lock) : m_lock(lock) { OsLockEnter(lock); }
    ~OsLockHold() { OsLockLeave(m_lock); }
    OsLockHold(const OsLockHold&) = delete;
    OsLockHold& operator=(const OsLockHold&) = delete;
private:
    OsLock* m_lock;
};

// Counted signal: a semaphore (count 0 to 1024) and an auto-reset event.
struct OsSignal {
    int32_t         count;      // users' count; must be 0 when the signal is freed
    pthread_mutex_t mutex;
    pthread_cond_t  cond;
    uint32_t        semaphore;  // 0 .. OS_SIGNAL_MAX_COUNT
    uint32_t        event;      // 1 while the event is set
    uint32_t        waiting;    // threads blocked in OsSignalWait (under mutex)
    pthread_cond_t  waitingChanged;  // broadcast whenever `waiting` changes
};
enum : uint32_t {
    OS_SIGNAL_MAX_COUNT = 1024,
    OS_WAIT_INFINITE = 0xFFFFFFFF,
    OS_SIGNAL_WAIT_SEMAPHORE = 0,  // OsSignalWait results
    OS_SIGNAL_WAIT_EVENT = 1,
    OS_SIGNAL_WAIT_TIMEOUT = 0x102,
};
void OsSignalInit(OsSignal* signal);
void OsSignalFree(OsSignal* signal);
// Raises the semaphore by one; 0 when it is already at its maximum.
int  OsSignalRelease(OsSignal* signal);
void OsSignalSetEvent(OsSignal* signal);
// Waits until the semaphore can be taken (result 0) or the event is set
// (result 1, the event clears itself), or the time runs out (0x102).
uint32_t OsSignalWait(OsSignal* signal, uint32_t ms);
// Blocks until exactly `count` threads wait in OsSignalWait, at most ms
// milliseconds; true when they do. A test waits for this, not for time.
bool     OsSignalWaitForWaiting(OsSignal* signal, uint32_t count, uint32_t ms);

// Ring of owned nodes: a lone node is a ring of its own.
struct RingNode {
    RingNode* prev;
    RingNode* next;
    void*     owner;
};
void RingInit(RingNode* node);  // a lone node without owner
void RingInsertAfter(RingNode* at, RingNode* node);
void RingSetOwner(RingNode* ring, void* owner);
void RingDetachAll(RingNode* node);
