// The shared random pool: key material for the login layer and the portal
// credential encryption. Safe to call from any thread.
#include "Base/Crypt/GcRandom.h"
#include "Base/Crypt/CptApi.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Assert.h"

#include <cstring>
#include <mutex>
#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

// One pool for the process; callers on any thread take the lock.
std::mutex s_lock;
uint32_t s_pool[5];  // guarded by s_lock

inline uint32_t Rotl1(uint32_t v) { return (v << 1) | (v >> 31); }

// Bytes from the kernel's generator. The pool's own stirring (clock and I/O
// counters) is predictable, and its output becomes key material.
void MixKernelEntropy(uint32_t pool[5]) {
    uint32_t extra[5] = {};
    auto* bytes = reinterpret_cast<uint8_t*>(extra);
    size_t got = 0;
    while (got < sizeof extra) {
        ssize_t n = getrandom(bytes + got, sizeof extra - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    if (got < sizeof extra) {
        // Without the system call (an old kernel, a filter), the device.
        int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        while (fd >= 0 && got < sizeof extra) {
            ssize_t n = read(fd, bytes + got, sizeof extra - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        if (fd >= 0) close(fd);
    }
    // The clocks and counters alone must never decide a key.
    if (got < sizeof extra) FATAL("GcRandom: the system's random source gave %zu of %zu bytes", got, sizeof extra);
    for (int i = 0; i < 5; ++i) pool[i] ^= extra[i];
    std::memset(extra, 0, sizeof extra);
}

}  // namespace

void GcRandomPoolMix(uint32_t length, void* buffer) {
    std::lock_guard<std::mutex> hold(s_lock);
    auto* bytes = static_cast<uint8_t*>(buffer);
    auto* pool = reinterpret_cast<uint8_t*>(s_pool);
    const uint32_t n = length > 20 ? length : 20;
    if (length)
        for (uint32_t k = 0; k < n; ++k) pool[k % 20] ^= bytes[k % length];

    s_pool[0] ^= ExeTimeGetMs();
    s_pool[1] ^= Rotl1(s_pool[0]);
    s_pool[2] ^= uint32_t(ExeTimeGetFileTime());
    s_pool[3] ^= Rotl1(s_pool[0]);
    s_pool[0] ^= ExeIoGetCounter(5);
    s_pool[1] ^= Rotl1(s_pool[0]);
    s_pool[2] ^= ExeIoGetCounter(4);
    s_pool[3] ^= Rotl1(s_pool[0]);
    MixKernelEntropy(s_pool);

    uint32_t d[5];
    CptHashBuffer(CPT_KIND_SHA1, d, s_pool, 20);
    const auto* db = reinterpret_cast<const uint8_t*>(d);
    if (length)
        for (uint32_t k = 0; k < n; ++k) bytes[k % length] ^= db[k % 20];
    for (int i = 0; i < 5; ++i) s_pool[i] ^= d[i];
}

void GcRandomWord(void* fourBytes) {
    GcRandomPoolMix(4, fourBytes);
}

