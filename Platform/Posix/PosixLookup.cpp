#include "Platform/Posix/PosixLookup.h"

#include "Platform/Posix/PosixThread.h"

#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <vector>

namespace {

struct Override {
    std::string           name;
    std::vector<uint32_t> addrs;
    uint32_t              delayMs;
};

std::mutex& OverrideLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<Override>& Overrides() {
    static auto* list = new std::vector<Override>;
    return *list;
}

uint32_t GaiError(int rc) {
    switch (rc) {
    case EAI_AGAIN:  return PLAT_WSATRY_AGAIN;
    case EAI_NODATA: return PLAT_WSANO_DATA;
    case EAI_MEMORY: return PLAT_WSAENOBUFS;
    default:         return PLAT_WSAHOST_NOT_FOUND;
    }
}

}  // namespace

void PlatLookupSetOverride(const char* name, const uint32_t* addrs, uint32_t count, uint32_t delayMs) {
    std::lock_guard<std::mutex> g(OverrideLock());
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
    std::lock_guard<std::mutex> g(OverrideLock());
    Overrides().clear();
}

uint32_t PlatResolveHost(const char* name, uint32_t* addrs, uint32_t max, uint32_t* count) {
    *count = 0;
    {
        std::unique_lock<std::mutex> g(OverrideLock());
        for (const Override& o : Overrides()) {
            if (strcasecmp(o.name.c_str(), name) != 0) continue;
            std::vector<uint32_t> found = o.addrs;
            uint32_t delay = o.delayMs;
            g.unlock();
            if (delay) PlatSleep(delay);
            for (uint32_t a : found) {
                if (*count == max) break;
                addrs[(*count)++] = a;
            }
            return *count ? 0u : static_cast<uint32_t>(PLAT_WSAHOST_NOT_FOUND);
        }
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(name, nullptr, &hints, &list);
    if (rc != 0) return GaiError(rc);
    for (addrinfo* ai = list; ai && *count < max; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
        uint32_t a = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        for (uint32_t i = 0; i < *count; ++i) seen |= addrs[i] == a;
        if (!seen) addrs[(*count)++] = a;
    }
    freeaddrinfo(list);
    return *count ? 0u : static_cast<uint32_t>(PLAT_WSANO_DATA);
}
