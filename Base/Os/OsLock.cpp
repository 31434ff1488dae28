// Counted signals and rings of owned nodes.
#include "Base/Os/OsLock.h"
#include "Base/rtl/Assert.h"

#include <cerrno>
#include <ctime>

void OsSignalInit(OsSignal* signal) {
    signal->count = 0;
    pthread_mutex_init(&signal->mutex, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&signal->cond, &attr);
    pthread_cond_init(&signal->waitingChanged, &attr);
    pthread_condattr_destroy(&attr);
    signal->semaphore = 0;
    signal->event = 0;
    signal->waiting = 0;
}

void OsSignalFree(OsSignal* signal) {
    if (signal->count != 0)
        EdAssertFail("signal->count == 0", "OsLock", 0);
    pthread_cond_destroy(&signal->cond);
    pthread_cond_destroy(&signal->waitingChanged);
    pthread_mutex_destroy(&signal->mutex);
}

int OsSignalRelease(OsSignal* signal) {
    pthread_mutex_lock(&signal->mutex);
    int ok = signal->semaphore < OS_SIGNAL_MAX_COUNT;
    if (ok) {
        ++signal->semaphore;
        pthread_cond_broadcast(&signal->cond);
    }
    pthread_mutex_unlock(&signal->mutex);
    return ok;
}

void OsSignalSetEvent(OsSignal* signal) {
    pthread_mutex_lock(&signal->mutex);
    signal->event = 1;
    pthread_cond_broadcast(&signal->cond);
    pthread_mutex_unlock(&signal->mutex);
}

namespace {
timespec DeadlineAfter(uint32_t ms) {
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += long(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}
}  // namespace

uint32_t OsSignalWait(OsSignal* signal, uint32_t ms) {
    const timespec deadline = DeadlineAfter(ms);
    pthread_mutex_lock(&signal->mutex);
    uint32_t result = OS_SIGNAL_WAIT_TIMEOUT;
    for (;;) {
        if (signal->semaphore) {
            --signal->semaphore;
            result = OS_SIGNAL_WAIT_SEMAPHORE;
            break;
        }
        if (signal->event) {
            signal->event = 0;
            result = OS_SIGNAL_WAIT_EVENT;
            break;
        }
        ++signal->waiting;
        pthread_cond_broadcast(&signal->waitingChanged);
        int rc = ms == OS_WAIT_INFINITE ? pthread_cond_wait(&signal->cond, &signal->mutex)
                                        : pthread_cond_timedwait(&signal->cond, &signal->mutex, &deadline);
        --signal->waiting;
        pthread_cond_broadcast(&signal->waitingChanged);
        if (rc == ETIMEDOUT)
            break;
    }
    pthread_mutex_unlock(&signal->mutex);
    return result;
}

bool OsSignalWaitForWaiting(OsSignal* signal, uint32_t count, uint32_t ms) {
    const timespec deadline = DeadlineAfter(ms);
    pthread_mutex_lock(&signal->mutex);
    while (signal->waiting != count) {
        if (pthread_cond_timedwait(&signal->waitingChanged, &signal->mutex, &deadline) == ETIMEDOUT) break;
    }
    const bool reached = signal->waiting == count;
    pthread_mutex_unlock(&signal->mutex);
    return reached;
}

void RingInit(RingNode* node) {
    node->prev = node->next = node;
    node->owner = nullptr;
}

void RingInsertAfter(RingNode* at, RingNode* node) {
    node->prev = at;
    node->next = at->next;
    at->next->prev = node;
    at->next = node;
}

void RingSetOwner(RingNode* ring, void* owner) {
    RingNode* node = ring;
    do {
        node->owner = owner;
        node = node->next;
    } while (node != ring);
}

void RingDetachAll(RingNode* node) {
    RingNode* cur = node;
    while (cur->next != cur) {
        RingNode* next = cur->next;
        cur->prev = cur->next = cur;
        cur->owner = nullptr;
        cur = next;
    }
}
