// Login credential helpers. Every digest is SHA-1 with the digest words in
// host order, as the login protocol exchanges them.
#include "Client/Net/GcCred.h"
#include "Base/Crypt/CptApi.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Str.h"

#include <cstring>
#include <sys/random.h>

namespace {

uint32_t s_pool[5];

inline uint32_t Rotl1(uint32_t v) { return (v << 1) | (v >> 31); }

// Bytes from the kernel's generator. The pool's own stirring (clock and I/O
// counters) is predictable, and its output becomes key material.
void MixKernelEntropy(uint32_t pool[5]) {
    uint32_t extra[5] = {};
    size_t got = 0;
    while (got < sizeof extra) {
        ssize_t n = getrandom(reinterpret_cast<uint8_t*>(extra) + got, sizeof extra - got, 0);
        if (n <= 0) break;
        got += size_t(n);
    }
    for (int i = 0; i < 5; ++i) pool[i] ^= extra[i];
}

}  // namespace

void GcRandomPoolMix(uint32_t length, void* buffer) {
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

void GcPasswordDigest(const char16_t* email, const char16_t* password, uint8_t out[20]) {
    char16_t buf[100 + 63];
    uint32_t p = 0;
    for (; p < 100 && password[p]; ++p) buf[p] = password[p];
    uint32_t e = 0;
    for (; e < 63 && email[e]; ++e) {
        char16_t c = email[e];
        buf[p + e] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    }
    CptHashBuffer(CPT_KIND_SHA1, out, buf, 2 * (p + e));
    std::memset(buf, 0, sizeof buf);
}

void GcLoginProof(uint32_t nonce, uint32_t serverValue, const uint8_t digest[20], uint8_t out[20]) {
    uint8_t block[28];
    std::memcpy(block, &nonce, 4);
    std::memcpy(block + 4, &serverValue, 4);
    std::memcpy(block + 8, digest, 20);
    CptHashBuffer(CPT_KIND_SHA1, out, block, sizeof block);
}

int GcPasswordLengthOk(const char16_t* password) {
    return StrLen(password) > 6 ? 1 : 0;
}

void GcApplyContentGrant(GcMask64* first, GcMask64* second, uint32_t accountType) {
    if (!(first->high & (1u << 30))) return;
    if (accountType == 10 || accountType == 12) {
        first->low |= 0x2D;
    } else {
        first->low |= 0x3F;
        second->low |= 1u << 17;
        second->high |= 1u;
    }
}
