/*
 * Resolves host names to IPv4 addresses without blocking the caller. A look-up either copies the
 * answer of a matching override and waits for its due time, or runs getaddrinfo on a detached
 * thread. The caller starts it, polls until it reports an end, may sleep between polls, and
 * finally frees it. One process-wide mutex guards the override table and the fields the thread
 * fills in, and one condition variable wakes the waiters. Freeing a look-up whose thread still
 * runs passes ownership to that thread.
 */
#include "Platform/Posix/PosixLookup.h"

#include "Platform/Posix/PlatThread.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <time.h>
#include <vector>

struct PlatLookup {
    // An override answers from here at its due time.
    bool                  overridden = false;
    // On the NowMs clock; 0 counts as already due.
    uint64_t              dueMs = 0;
    // A copy, so replacing or clearing overrides later does not change a look-up already started.
    std::vector<uint32_t> answer;
    // A real resolution runs getaddrinfo on a detached thread of its own.
    // Guarded by Lock(): done, rc, result, abandoned.
    char      name[128];
    // Tells PlatLookupFree whether a resolver thread may still hold this pointer.
    bool      started = false;
    bool      done = false;
    bool      abandoned = false;  // the caller let go; the thread frees it
    int       rc = 0;
    addrinfo* result = nullptr;
};

namespace {

struct Override {
    std::string           name;
    std::vector<uint32_t> addrs;
    uint32_t              delayMs;
    uint32_t              started = 0;  // look-ups answered from it so far
};

// Guards the override table and the shared fields of every lookup.
std::mutex& Lock() {
    // Never freed, so a detached resolver that is still running during process exit does not meet
    // a destroyed mutex.
    static auto* lock = new std::mutex;
    return *lock;
}

// Signalled (with Lock() held) whenever a resolution ends or an overridden
// look-up starts.
std::condition_variable& Ended() {
    static auto* ended = new std::condition_variable;
    return *ended;
}

std::vector<Override>& Overrides() {
    static auto* list = new std::vector<Override>;
    return *list;
}

// Monotonic, so setting the wall clock does not move a due time.
uint64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint32_t GaiError(int rc) {
    switch (rc) {
    case EAI_AGAIN:  return PLAT_WSATRY_AGAIN;
    case EAI_NODATA: return PLAT_WSANO_DATA;
    case EAI_MEMORY: return PLAT_WSAENOBUFS;
    default:         return PLAT_WSAHOST_NOT_FOUND;
    }
}

void Destroy(PlatLookup* l) {
    if (l->result) freeaddrinfo(l->result);
    delete l;
}

// getaddrinfo runs outside the lock, so a slow name server holds up no other look-up; name is
// readable unlocked because it was filled in before the thread began.
void Resolve(PlatLookup* l) {
    pthread_setname_np(pthread_self(), "ExeResolve");
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    int rc = getaddrinfo(l->name, nullptr, &hints, &result);
    std::lock_guard<std::mutex> g(Lock());
    l->rc = rc;
    l->result = rc == 0 ? result : nullptr;
    l->done = true;
    // Whichever of this thread and PlatLookupFree takes the lock second frees the look-up, so it
    // is freed exactly once.
    if (l->abandoned) Destroy(l);
    else Ended().notify_all();
}

}  // namespace

// Replaces an entry whose name matches regardless of case, which also restarts its started count
// at 0. A count of 0 makes look-ups end with host not found.
void PlatLookupSetOverride(const char* name, const uint32_t* addrs, uint32_t count, uint32_t delayMs) {
    std::lock_guard<std::mutex> g(Lock());
    auto& list = Overrides();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (strcasecmp(it->name.c_str(), name) == 0) {
            list.erase(it);
            break;
        }
    }
    list.push_back({name, std::vector<uint32_t>(addrs, addrs + count), delayMs, 0});
}

// False on timeout, and also while no override has that name.
bool PlatLookupWaitStarted(const char* name, uint32_t n, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> g(Lock());
    return Ended().wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
        for (const Override& o : Overrides())
            if (strcasecmp(o.name.c_str(), name) == 0) return o.started >= n;
        return false;
    });
}

void PlatLookupClearOverrides() {
    std::lock_guard<std::mutex> g(Lock());
    Overrides().clear();
}

PlatLookup* PlatLookupStart(const char* name) {
    auto* l = new PlatLookup;
    {
        std::lock_guard<std::mutex> g(Lock());
        for (Override& o : Overrides()) {
            if (strcasecmp(o.name.c_str(), name) != 0) continue;
            l->overridden = true;
            l->dueMs = NowMs() + o.delayMs;
            l->answer = o.addrs;
            ++o.started;
            Ended().notify_all();
            return l;
        }
    }
    std::strncpy(l->name, name, sizeof l->name - 1);
    l->name[sizeof l->name - 1] = 0;
    l->started = true;
    try {
        std::thread(Resolve, l).detach();
    } catch (const std::system_error&) {
        // No thread: answer at once with the error.
        l->started = false;
        // Posing as an override that is due with an empty answer makes the first poll report host
        // not found.
        l->overridden = true;
        l->dueMs = 0;
    }
    return l;
}

bool PlatLookupPoll(PlatLookup* l, uint32_t* error, uint32_t* addrs, uint32_t max, uint32_t* count) {
    *count = 0;
    if (l->overridden) {
        // The signed difference stays right across wraparound: now 990 and due 1000 give -10, not
        // yet due.
        if (static_cast<int64_t>(NowMs() - l->dueMs) < 0) return false;
        for (uint32_t a : l->answer) {
            if (*count == max) break;
            addrs[(*count)++] = a;
        }
        *error = *count ? 0u : static_cast<uint32_t>(PLAT_WSAHOST_NOT_FOUND);
        return true;
    }
    // Only real look-ups need the lock; the override fields no longer change once PlatLookupStart
    // has returned.
    std::lock_guard<std::mutex> g(Lock());
    if (!l->done) return false;
    if (l->rc != 0) {
        *error = GaiError(l->rc);
        return true;
    }
    for (addrinfo* ai = l->result; ai && *count < max; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
        uint32_t a = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        for (uint32_t i = 0; i < *count; ++i) seen |= addrs[i] == a;
        if (!seen) addrs[(*count)++] = a;
    }
    *error = *count ? 0u : static_cast<uint32_t>(PLAT_WSANO_DATA);
    return true;
}

// Sleeps until the next poll may be worthwhile: with overrides due in 30 and 80 ms and maxMs 50,
// it waits at most 30. A real look-up that is already done ends the wait at once, so finished ones
// should leave the list.
void PlatLookupWait(PlatLookup* const* lookups, uint32_t n, uint32_t maxMs) {
    uint64_t now = NowMs();
    uint64_t wait = maxMs;
    bool running = false;
    for (uint32_t i = 0; i < n; ++i) {
        PlatLookup* l = lookups[i];
        if (l->overridden) {
            uint64_t left = static_cast<int64_t>(l->dueMs - now) > 0 ? l->dueMs - now : 0;
            if (left < wait) wait = left;
        } else {
            running = true;
        }
    }
    if (wait == 0) return;
    if (!running) {
        PlatSleep(static_cast<uint32_t>(wait));
        return;
    }
    auto anyDone = [&] {
        for (uint32_t i = 0; i < n; ++i)
            if (!lookups[i]->overridden && lookups[i]->done) return true;
        return false;
    };
    std::unique_lock<std::mutex> g(Lock());
    Ended().wait_for(g, std::chrono::milliseconds(wait), anyDone);
}

void PlatLookupFree(PlatLookup* l) {
    if (!l) return;
    if (!l->started) {
        delete l;
        return;
    }
    // Testing done and setting abandoned under one lock keeps the thread from finishing in
    // between, which would leave nobody to free the look-up.
    std::lock_guard<std::mutex> g(Lock());
    if (!l->done) {
        l->abandoned = true;  // the resolver thread frees it when it ends
        return;
    }
    Destroy(l);
}
