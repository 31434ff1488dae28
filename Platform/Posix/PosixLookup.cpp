#include "Platform/Posix/PosixLookup.h"

#include "Platform/Posix/PlatThread.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <time.h>
#include <vector>

struct PlatLookup {
    // An override answers from here at its due time.
    bool                  overridden = false;
    uint64_t              dueMs = 0;
    std::vector<uint32_t> answer;
    // A real resolution.
    char     name[128];
    addrinfo hints;
    gaicb    request;
    bool     started = false;
};

namespace {

struct Override {
    std::string           name;
    std::vector<uint32_t> addrs;
    uint32_t              delayMs;
};

std::mutex& Lock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<Override>& Overrides() {
    static auto* list = new std::vector<Override>;
    return *list;
}

// Resolutions given up while still running; freed once they end.
std::vector<PlatLookup*>& Abandoned() {
    static auto* list = new std::vector<PlatLookup*>;
    return *list;
}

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
    if (l->started && l->request.ar_result) freeaddrinfo(l->request.ar_result);
    delete l;
}

// Frees abandoned resolutions that have ended; lock held.
void SweepAbandoned() {
    auto& list = Abandoned();
    for (size_t i = 0; i < list.size();) {
        if (gai_error(&list[i]->request) != EAI_INPROGRESS) {
            Destroy(list[i]);
            list[i] = list.back();
            list.pop_back();
        } else {
            ++i;
        }
    }
}

}  // namespace

void PlatLookupSetOverride(const char* name, const uint32_t* addrs, uint32_t count, uint32_t delayMs) {
    std::lock_guard<std::mutex> g(Lock());
    auto& list = Overrides();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (strcasecmp(it->name.c_str(), name) == 0) {
            list.erase(it);
            break;
        }
    }
    list.push_back({name, std::vector<uint32_t>(addrs, addrs + count), delayMs});
}

void PlatLookupClearOverrides() {
    std::lock_guard<std::mutex> g(Lock());
    Overrides().clear();
}

PlatLookup* PlatLookupStart(const char* name) {
    auto* l = new PlatLookup;
    std::lock_guard<std::mutex> g(Lock());
    SweepAbandoned();
    for (const Override& o : Overrides()) {
        if (strcasecmp(o.name.c_str(), name) != 0) continue;
        l->overridden = true;
        l->dueMs = NowMs() + o.delayMs;
        l->answer = o.addrs;
        return l;
    }
    std::strncpy(l->name, name, sizeof l->name - 1);
    l->name[sizeof l->name - 1] = 0;
    std::memset(&l->hints, 0, sizeof l->hints);
    l->hints.ai_family = AF_INET;
    l->hints.ai_socktype = SOCK_STREAM;
    std::memset(&l->request, 0, sizeof l->request);
    l->request.ar_name = l->name;
    l->request.ar_request = &l->hints;
    gaicb* list[1] = {&l->request};
    sigevent none;
    std::memset(&none, 0, sizeof none);
    none.sigev_notify = SIGEV_NONE;
    int rc = getaddrinfo_a(GAI_NOWAIT, list, 1, &none);
    if (rc != 0) {
        // Not queued: answer at once with the error.
        l->overridden = true;
        l->dueMs = 0;
        return l;
    }
    l->started = true;
    return l;
}

bool PlatLookupPoll(PlatLookup* l, uint32_t* error, uint32_t* addrs, uint32_t max, uint32_t* count) {
    *count = 0;
    if (l->overridden) {
        if (static_cast<int64_t>(NowMs() - l->dueMs) < 0) return false;
        for (uint32_t a : l->answer) {
            if (*count == max) break;
            addrs[(*count)++] = a;
        }
        *error = *count ? 0u : static_cast<uint32_t>(PLAT_WSAHOST_NOT_FOUND);
        return true;
    }
    int rc = gai_error(&l->request);
    if (rc == EAI_INPROGRESS) return false;
    if (rc != 0) {
        *error = GaiError(rc);
        return true;
    }
    for (addrinfo* ai = l->request.ar_result; ai && *count < max; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
        uint32_t a = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        for (uint32_t i = 0; i < *count; ++i) seen |= addrs[i] == a;
        if (!seen) addrs[(*count)++] = a;
    }
    *error = *count ? 0u : static_cast<uint32_t>(PLAT_WSANO_DATA);
    return true;
}

void PlatLookupWait(PlatLookup* const* lookups, uint32_t n, uint32_t maxMs) {
    uint64_t now = NowMs();
    uint64_t wait = maxMs;
    std::vector<const gaicb*> running;
    for (uint32_t i = 0; i < n; ++i) {
        PlatLookup* l = lookups[i];
        if (l->overridden) {
            uint64_t left = static_cast<int64_t>(l->dueMs - now) > 0 ? l->dueMs - now : 0;
            if (left < wait) wait = left;
        } else {
            running.push_back(&l->request);
        }
    }
    if (wait == 0) return;
    if (running.empty()) {
        PlatSleep(static_cast<uint32_t>(wait));
        return;
    }
    timespec ts{static_cast<time_t>(wait / 1000), static_cast<long>(wait % 1000) * 1000000L};
    gai_suspend(running.data(), static_cast<int>(running.size()), &ts);
}

void PlatLookupFree(PlatLookup* l) {
    if (!l) return;
    if (!l->started) {
        delete l;
        return;
    }
    std::lock_guard<std::mutex> g(Lock());
    if (gai_error(&l->request) == EAI_INPROGRESS && gai_cancel(&l->request) != EAI_CANCELED &&
        gai_error(&l->request) == EAI_INPROGRESS) {
        Abandoned().push_back(l);  // the resolver still owns it
        return;
    }
    Destroy(l);
}
