// CRC-32 in three ways that give the same values.
//
// The CRC register is linear over GF(2): the register after a message A B is
// the register after A moved through |B| zero bytes, xor the register B alone
// gives from zero. Moving through n zero bytes multiplies the register, read
// as a polynomial, by x^(8n) modulo the generator. Both faster paths rest on
// that:
//  - the interleaved path runs four table-driven streams over four quarters
//    of the buffer side by side (the lookups of one stream do not wait for
//    another's) and joins the four registers with two such products;
//  - the folding path keeps four 128-bit lanes of pending message and folds
//    each 64 bytes on with carry-less multiplications by x^k mod P, so each
//    lane stays congruent to what it stands for; the last lane is finished by
//    the table.
// Registers here are the complemented state, bit-reflected as the table
// works: bit i stands for x^(31 - i).
#include "Base/rtl/Crc.h"

#include <atomic>
#include <cstring>
#include <immintrin.h>

#include "Base/rtl/Assert.h"

namespace {

constexpr uint32_t kPoly = 0xEDB88320u;

// t0 is the byte-wise table; t_k[b] is the register of byte b followed by k
// zero bytes, so one pass folds eight bytes at once.
struct CrcTables {
    uint32_t t[8][256];
    constexpr CrcTables() : t{} {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t c = b;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? kPoly ^ (c >> 1) : c >> 1;
            t[0][b] = c;
        }
        for (uint32_t b = 0; b < 256; ++b)
            for (int k = 1; k < 8; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    }
};
constexpr CrcTables kCrc;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Eight bytes (as a little-endian word) into register c.
inline uint32_t Step8(uint32_t c, uint64_t word) {
    const uint32_t lo = uint32_t(word) ^ c, hi = uint32_t(word >> 32);
    return kCrc.t[7][lo & 0xFF] ^ kCrc.t[6][(lo >> 8) & 0xFF] ^ kCrc.t[5][(lo >> 16) & 0xFF] ^ kCrc.t[4][lo >> 24] ^
           kCrc.t[3][hi & 0xFF] ^ kCrc.t[2][(hi >> 8) & 0xFF] ^ kCrc.t[1][(hi >> 16) & 0xFF] ^ kCrc.t[0][hi >> 24];
}

uint32_t TableRun(uint32_t c, const uint8_t* p, size_t length) {
    for (; length >= 8; p += 8, length -= 8) c = Step8(c, Load64(p));
    while (length--) c = kCrc.t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

// a x b mod P, both reflected.
constexpr uint32_t MulMod(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t m = 0x80000000u; m; m >>= 1) {
        if (a & m) product ^= b;
        b = (b & 1) ? (b >> 1) ^ kPoly : b >> 1;
    }
    return product;
}

// x^n mod P, reflected; one step per power (for the constants only).
constexpr uint32_t XPow(uint32_t n) {
    uint32_t r = 0x80000000u;  // x^0
    while (n--) r = (r & 1) ? (r >> 1) ^ kPoly : r >> 1;
    return r;
}

// x^(2^k) mod P for k = 0 .. 63.
struct Squares {
    uint32_t x[64];
    constexpr Squares() : x{} {
        x[0] = XPow(1);
        for (int k = 1; k < 64; ++k) x[k] = MulMod(x[k - 1], x[k - 1]);
    }
};
constexpr Squares kSquares;

// x^(8n) mod P: the register moved through n zero bytes is c x this.
uint32_t ZeroBytesFactor(uint64_t n) {
    uint32_t r = 0x80000000u;
    for (int k = 3; n; n >>= 1, ++k)
        if (n & 1) r = MulMod(r, kSquares.x[k]);
    return r;
}

uint32_t RunInterleaved(uint32_t c, const uint8_t* p, size_t length) {
    // Below this the join costs more than the streams save.
    if (length < 1024) return TableRun(c, p, length);
    const size_t quarter = (length / 4) & ~size_t(7);
    const uint8_t *p1 = p + quarter, *p2 = p1 + quarter, *p3 = p2 + quarter;
    uint32_t c1 = 0, c2 = 0, c3 = 0;
    for (size_t i = 0; i < quarter; i += 8) {
        c  = Step8(c, Load64(p + i));
        c1 = Step8(c1, Load64(p1 + i));
        c2 = Step8(c2, Load64(p2 + i));
        c3 = Step8(c3, Load64(p3 + i));
    }
    const uint32_t shift = ZeroBytesFactor(quarter);
    c = MulMod(c, shift) ^ c1;
    c = MulMod(c, shift) ^ c2;
    c = MulMod(c, shift) ^ c3;
    return TableRun(c, p3 + quarter, length - 4 * quarter);
}

// Folding constants for a lane carried `bits` further on. The carry-less
// product of two bit-reflected 64-bit operands comes out one place short of
// the lane's order, which the exponents allow for: the lane's first eight
// bytes (its high-order half) take x^(bits + 63), the last eight x^(bits - 1),
// each placed in the top half of a 64-bit operand.
struct FoldKeys {
    uint64_t first, second;
};
constexpr FoldKeys Keys(uint32_t bits) { return {uint64_t(XPow(bits + 63)) << 32, uint64_t(XPow(bits - 1)) << 32}; }
constexpr FoldKeys kFold512 = Keys(512), kFold128 = Keys(128);

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i lane, __m128i keys, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, keys, 0x00), _mm_clmulepi64_si128(lane, keys, 0x11)),
                         next);
}

__attribute__((target("pclmul,sse4.1"))) uint32_t RunClmul(uint32_t c, const uint8_t* p, size_t length) {
    if (length < 128) return TableRun(c, p, length);
    auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(c)));
    __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
    p += 64;
    length -= 64;
    const __m128i k512 = _mm_set_epi64x(int64_t(kFold512.second), int64_t(kFold512.first));
    for (; length >= 64; p += 64, length -= 64) {
        x0 = Fold(x0, k512, load(p));
        x1 = Fold(x1, k512, load(p + 16));
        x2 = Fold(x2, k512, load(p + 32));
        x3 = Fold(x3, k512, load(p + 48));
    }
    const __m128i k128 = _mm_set_epi64x(int64_t(kFold128.second), int64_t(kFold128.first));
    x1 = Fold(x0, k128, x1);
    x2 = Fold(x1, k128, x2);
    x3 = Fold(x2, k128, x3);
    for (; length >= 16; p += 16, length -= 16) x3 = Fold(x3, k128, load(p));
    // The lane now stands for all the message before p, with the start
    // register already folded in: its 16 bytes run from a zero register.
    uint8_t rest[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), x3);
    return TableRun(TableRun(0, rest, 16), p, length);
}

using Runner = uint32_t (*)(uint32_t, const uint8_t*, size_t);
constexpr Runner kRunners[CRC_PATHS] = {TableRun, RunInterleaved, RunClmul};

bool Supported(CrcPath path) {
    if (path == CRC_PATH_CLMUL) return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return path < CRC_PATHS;
}

std::atomic<int> g_path{-1};

}  // namespace

CrcPath CrcBestPath() { return Supported(CRC_PATH_CLMUL) ? CRC_PATH_CLMUL : CRC_PATH_INTERLEAVED; }

bool CrcSelectPath(CrcPath path) {
    if (!Supported(path)) return false;
    g_path.store(int(path), std::memory_order_relaxed);
    return true;
}

CrcPath CrcCurrentPath() {
    int path = g_path.load(std::memory_order_relaxed);
    if (path < 0) {
        path = int(CrcBestPath());
        g_path.store(path, std::memory_order_relaxed);
    }
    return CrcPath(path);
}

uint32_t CrcCompute(uint32_t previous, const void* data, uint32_t length) {
    if (!data && length) EdAssertFail("data", "Crc", 133);
    return ~kRunners[CrcCurrentPath()](~previous, static_cast<const uint8_t*>(data), length);
}
