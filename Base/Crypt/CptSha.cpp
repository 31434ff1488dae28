// SHA-1 (FIPS 180-1) and SHA-256 (FIPS 180-2).
#include "Base/Crypt/CptSha.h"
#include "Base/rtl/Assert.h"

#include <atomic>
#include <cpuid.h>
#include <cstddef>
#include <cstring>
#include <immintrin.h>

namespace {

// Hashes byte streams with SHA-1 or SHA-256 in 64-byte blocks. Init sets the starting words,
// Update passes data to Feed, and Final closes the message through Pad. Feed and Pad are shared by
// both algorithms: they receive a callable that wraps a block function, either portable or built
// on the SHA extensions. The pointers to the chosen block functions are process-wide atomics,
// filled on first use or set by CptShaUsePath. Both forms of a block function leave the same words
// in h, so a path change between two Updates does not alter the digest.
const char kSource[] = "CptSha";

constexpr uint32_t kSha1Init[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

// n must be 1 to 31: at 0 or 32 one of the shifts would span the full word width, which is
// undefined in C++.
inline uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
inline uint32_t Rotr(uint32_t v, int n) { return (v >> n) | (v << (32 - n)); }
// Works bytewise, so p needs no alignment and host byte order does not matter: 61 62 63 80 (hex)
// gives 0x61626380.
inline uint32_t LoadBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void StoreBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

// ---- Portable block functions ----------------------------------------------
// The rounds are written out, so every round's function and constant are fixed
// at compile time and the 16-word message window stays in registers.

#define VY_SHA_W(t) w[(t) & 15]
// Message word t: loaded for t < 16, from the window after that.
#define VY_SHA1_X(t)                                                                                      \
    ((t) < 16 ? VY_SHA_W(t)                                                                               \
              : (VY_SHA_W(t) = Rotl(VY_SHA_W((t) - 3) ^ VY_SHA_W((t) - 8) ^ VY_SHA_W((t) - 14) ^ VY_SHA_W(t), 1)))
// Picks c where the bit of b is 1 and d where it is 0, in one operation fewer than the (b & c) |
// (~b & d) spelling in CptSha1Premix.
#define VY_SHA1_CH(b, c, d)  ((d) ^ ((b) & ((c) ^ (d))))
#define VY_SHA1_PAR(b, c, d) ((b) ^ (c) ^ (d))
#define VY_SHA1_MAJ(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))
// Changes just e and b; the callers rotate the argument names instead of moving five values. F
// must see b before it is rotated, so the two statements cannot trade places.
#define VY_SHA1_ROUND(F, k, a, b, c, d, e, t)                   \
    do {                                                        \
        e += Rotl(a, 5) + F(b, c, d) + (k) + VY_SHA1_X(t);      \
        b = Rotl(b, 30);                                        \
    } while (0)
// The first round leaves the new a in e, so the second round passes e in that role. After five
// rounds the names are back where they began.
#define VY_SHA1_FIVE(F, k, t)                        \
    VY_SHA1_ROUND(F, k, a, b, c, d, e, (t));         \
    VY_SHA1_ROUND(F, k, e, a, b, c, d, (t) + 1);     \
    VY_SHA1_ROUND(F, k, d, e, a, b, c, (t) + 2);     \
    VY_SHA1_ROUND(F, k, c, d, e, a, b, (t) + 3);     \
    VY_SHA1_ROUND(F, k, b, c, d, e, a, (t) + 4)
#define VY_SHA1_TWENTY(F, k, t) \
    VY_SHA1_FIVE(F, k, t); VY_SHA1_FIVE(F, k, (t) + 5); VY_SHA1_FIVE(F, k, (t) + 10); VY_SHA1_FIVE(F, k, (t) + 15)

void Sha1BlocksPortable(uint32_t h[5], const uint8_t* p, size_t blocks) {
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (; blocks; --blocks, p += 64) {
        // Sixteen slots serve all 80 rounds, because word t replaces word t - 16, which no later
        // round needs. Round 16 reads slots 13, 8, 2 and 0, then writes slot 0.
        uint32_t w[16];
        for (int t = 0; t < 16; ++t) w[t] = LoadBe32(p + 4 * t);
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e;
        VY_SHA1_TWENTY(VY_SHA1_CH, 0x5A827999u, 0);
        VY_SHA1_TWENTY(VY_SHA1_PAR, 0x6ED9EBA1u, 20);
        VY_SHA1_TWENTY(VY_SHA1_MAJ, 0x8F1BBCDCu, 40);
        VY_SHA1_TWENTY(VY_SHA1_PAR, 0xCA62C1D6u, 60);
        a += a0; b += b0; c += c0; d += d0; e += e0;
    }
    h[0] = a; h[1] = b; h[2] = c; h[3] = d; h[4] = e;
}

// Must stay in round order without gaps: the SHA extension code loads four neighbours at a time
// from 4 * k.
constexpr uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The last term here and in S1 is a plain shift, not a rotation, unlike the three-rotation sums in
// the round macro.
#define VY_SHA256_S0(x) (Rotr(x, 7) ^ Rotr(x, 18) ^ ((x) >> 3))
#define VY_SHA256_S1(x) (Rotr(x, 17) ^ Rotr(x, 19) ^ ((x) >> 10))
// The += supplies the word t - 16 term, which the slot still holds. A round may therefore expand
// this just once; a second expansion would add the terms again.
#define VY_SHA256_X(t)                                                                               \
    ((t) < 16 ? VY_SHA_W(t)                                                                          \
              : (VY_SHA_W(t) += VY_SHA256_S1(VY_SHA_W((t) - 2)) + VY_SHA_W((t) - 7) +                 \
                                VY_SHA256_S0(VY_SHA_W((t) - 15))))
// Both sums are taken before d and h change, since t1 needs the old h. Afterwards d serves as the
// next e and h as the next a.
#define VY_SHA256_ROUND(a, b, c, d, e, f, g, h, t)                                                   \
    do {                                                                                             \
        const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((g) ^ ((e) & ((f) ^ (g)))) + \
                            kSha256K[t] + VY_SHA256_X(t);                                            \
        const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + (((a) & (b)) | ((c) & ((a) | (b)))); \
        d += t1;                                                                                     \
        h = t1 + t2;                                                                                 \
    } while (0)
// The eighth variable is hh because h names the state array in the function that expands this.
// Eight rounds bring the names back to their places.
#define VY_SHA256_EIGHT(t)                                       \
    VY_SHA256_ROUND(a, b, c, d, e, f, g, hh, (t));               \
    VY_SHA256_ROUND(hh, a, b, c, d, e, f, g, (t) + 1);           \
    VY_SHA256_ROUND(g, hh, a, b, c, d, e, f, (t) + 2);           \
    VY_SHA256_ROUND(f, g, hh, a, b, c, d, e, (t) + 3);           \
    VY_SHA256_ROUND(e, f, g, hh, a, b, c, d, (t) + 4);           \
    VY_SHA256_ROUND(d, e, f, g, hh, a, b, c, (t) + 5);           \
    VY_SHA256_ROUND(c, d, e, f, g, hh, a, b, (t) + 6);           \
    VY_SHA256_ROUND(b, c, d, e, f, g, hh, a, (t) + 7)

void Sha256BlocksPortable(uint32_t h[8], const uint8_t* p, size_t blocks) {
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (; blocks; --blocks, p += 64) {
        uint32_t w[16];
        for (int t = 0; t < 16; ++t) w[t] = LoadBe32(p + 4 * t);
        VY_SHA256_EIGHT(0);  VY_SHA256_EIGHT(8);  VY_SHA256_EIGHT(16); VY_SHA256_EIGHT(24);
        VY_SHA256_EIGHT(32); VY_SHA256_EIGHT(40); VY_SHA256_EIGHT(48); VY_SHA256_EIGHT(56);
        // Each assignment adds the block's result into h and also reloads the working variable, so
        // the next block starts from the sum.
        a = h[0] += a; b = h[1] += b; c = h[2] += c; d = h[3] += d;
        e = h[4] += e; f = h[5] += f; g = h[6] += g; hh = h[7] += hh;
    }
}

// ---- SHA extensions ----------------------------------------------------------
// Four rounds per sha1rnds4 / two per sha256rnds2; the message schedule runs in
// the sha1msg / sha256msg instructions.

#define VY_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// SHA-1 quad g (rounds 4g..4g+3): the rounds, then message quad g + 1 and the
// E term for it. m[k & 3] holds message quad k.
#define VY_SHA1X_QUAD(g, f)                                                                        \
    do {                                                                                           \
        prev = abcd;                                                                               \
        abcd = _mm_sha1rnds4_epu32(abcd, e, f);                                                    \
        if ((g) < 19) {                                                                            \
            if ((g) >= 3)                                                                          \
                m[((g) + 1) & 3] = _mm_sha1msg2_epu32(                                             \
                    _mm_xor_si128(_mm_sha1msg1_epu32(m[((g) + 1) & 3], m[((g) + 2) & 3]), m[((g) + 3) & 3]), \
                    m[(g) & 3]);                                                                   \
            e = _mm_sha1nexte_epu32(prev, m[((g) + 1) & 3]);                                       \
        }                                                                                          \
    } while (0)

// Raises an illegal instruction fault on a CPU without these extensions, so PathsFor hands it out
// only after CpuHasShaExt agrees.
VY_SHA_TARGET void Sha1BlocksShaExt(uint32_t h[5], const uint8_t* p, size_t blocks) {
    // Reversing all 16 bytes converts each big-endian word and also puts the earliest word in the
    // top lane, where the SHA-1 instructions expect it.
    const __m128i swap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0x1B);
    // E sits alone in the top lane; the zeros below let m[0] be added without disturbing its other
    // three words.
    __m128i e0 = _mm_set_epi32(int(h[4]), 0, 0, 0);
    for (; blocks; --blocks, p += 64) {
        const __m128i abcd0 = abcd, eSave = e0;
        __m128i m[4], e, prev;
        for (int k = 0; k < 4; ++k)
            m[k] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)), swap);
        // The first quad adds E as it is. Later quads go through sha1nexte, which derives E by
        // rotating the A of four rounds earlier; e0 has already had that rotation.
        e = _mm_add_epi32(e0, m[0]);
        VY_SHA1X_QUAD(0, 0);  VY_SHA1X_QUAD(1, 0);  VY_SHA1X_QUAD(2, 0);  VY_SHA1X_QUAD(3, 0);
        VY_SHA1X_QUAD(4, 0);  VY_SHA1X_QUAD(5, 1);  VY_SHA1X_QUAD(6, 1);  VY_SHA1X_QUAD(7, 1);
        VY_SHA1X_QUAD(8, 1);  VY_SHA1X_QUAD(9, 1);  VY_SHA1X_QUAD(10, 2); VY_SHA1X_QUAD(11, 2);
        VY_SHA1X_QUAD(12, 2); VY_SHA1X_QUAD(13, 2); VY_SHA1X_QUAD(14, 2); VY_SHA1X_QUAD(15, 3);
        VY_SHA1X_QUAD(16, 3); VY_SHA1X_QUAD(17, 3); VY_SHA1X_QUAD(18, 3); VY_SHA1X_QUAD(19, 3);
        // prev is the state before the last four rounds, so its rotated A is the final E. Passing
        // eSave adds the block's starting E in the same instruction and keeps the lower lanes
        // zero.
        e0 = _mm_sha1nexte_epu32(prev, eSave);
        abcd = _mm_add_epi32(abcd, abcd0);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_shuffle_epi32(abcd, 0x1B));
    h[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

VY_SHA_TARGET void Sha256BlocksShaExt(uint32_t h[8], const uint8_t* p, size_t blocks) {
    // Swaps bytes within each word but keeps the word order, unlike the SHA-1 mask: the SHA-256
    // instructions want the earliest word in the lowest lane.
    const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // The instructions keep the state as ABEF and CDGH.
    __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);
    // The names give the lanes as loaded, top first. After the shuffles they read C D A B and E F
    // G H; the align then joins A B with E F, and the blend joins C D with G H.
    __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);
    for (; blocks; --blocks, p += 64) {
        const __m128i abef0 = abef, cdgh0 = cdgh;
        __m128i m[4];
#pragma GCC unroll 16
        for (int k = 0; k < 16; ++k) {
            __m128i& q = m[k & 3];
            if (k < 4) {
                q = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)), swap);
            } else {
                // Collects the words t - 7 for the four being made. At k = 4 those are words 16 to
                // 19, and this yields words 9 to 12.
                const __m128i w7 = _mm_alignr_epi8(m[(k - 1) & 3], m[(k - 2) & 3], 4);
                // q still holds the quad from four passes back. msg1 adds the S0 terms; msg2 adds
                // the S1 terms, two of which depend on words it has just produced.
                q = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(q, m[(k - 3) & 3]), w7), m[(k - 1) & 3]);
            }
            __m128i wk = _mm_add_epi32(q, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256K + 4 * k)));
            // Each call runs two rounds and returns the new ABEF, while the old ABEF becomes the
            // new CDGH. The names are thus swapped after this call and right again after the next,
            // which takes the upper two words of wk.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
        }
        abef = _mm_add_epi32(abef, abef0);
        cdgh = _mm_add_epi32(cdgh, cdgh0);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// ---- Path choice ---------------------------------------------------------------

using BlocksFn = void (*)(uint32_t*, const uint8_t*, size_t);

struct Paths {
    BlocksFn sha1;
    BlocksFn sha256;
};

// The block functions also use SSE4.1 and SSSE3 instructions, hence the leaf 1 test. A CPU that
// lacks either leaf counts as having no extensions.
bool CpuHasShaExt() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1) || !(c & bit_SSSE3)) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA);
}

// Automatic resolves to a concrete path and recurses once. *out is written only when the result is
// true; a value outside the enum gives false.
bool PathsFor(CptShaPath path, Paths* out) {
    switch (path) {
    case CptShaPath::Automatic:
        return PathsFor(CpuHasShaExt() ? CptShaPath::ShaExtensions : CptShaPath::Portable, out);
    case CptShaPath::Portable:
        *out = {Sha1BlocksPortable, Sha256BlocksPortable};
        return true;
    case CptShaPath::ShaExtensions:
        if (!CpuHasShaExt()) return false;
        *out = {Sha1BlocksShaExt, Sha256BlocksShaExt};
        return true;
    }
    return false;
}

// Null means not chosen yet, and no store ever puts null back. Relaxed order is enough because the
// pointer publishes no other data.
std::atomic<BlocksFn> g_sha1{nullptr};
std::atomic<BlocksFn> g_sha256{nullptr};

void ChooseAutomatic() {
    Paths p{};
    PathsFor(CptShaPath::Automatic, &p);
    BlocksFn none = nullptr;
    // Stores only over null, so a path that CptShaUsePath sets in the meantime is kept.
    g_sha1.compare_exchange_strong(none, p.sha1, std::memory_order_relaxed);
    // A failed exchange writes the value it found into none, so it must be cleared before the
    // second one.
    none = nullptr;
    g_sha256.compare_exchange_strong(none, p.sha256, std::memory_order_relaxed);
}

BlocksFn Sha1Blocks() {
    BlocksFn f = g_sha1.load(std::memory_order_relaxed);
    if (!f) {
        ChooseAutomatic();
        // Loaded again instead of taking the automatic choice, as another thread may have
        // installed a different path first.
        f = g_sha1.load(std::memory_order_relaxed);
    }
    return f;
}

BlocksFn Sha256Blocks() {
    BlocksFn f = g_sha256.load(std::memory_order_relaxed);
    if (!f) {
        ChooseAutomatic();
        f = g_sha256.load(std::memory_order_relaxed);
    }
    return f;
}

// Feeds bytes into a 64-byte block buffer, running `compress` on every run of full blocks.
template <typename Compress>
void Feed(uint64_t* bitLength, uint8_t* block, const uint8_t* p, uint32_t length, Compress compress) {
    // The bit count doubles as the fill level, so it must be read before it grows: after 100 bytes
    // it is 800, which means 36 bytes are waiting in block.
    uint32_t used = uint32_t((*bitLength >> 3) & 63);
    *bitLength += uint64_t(length) << 3;
    // With 60 bytes waiting and 200 arriving, 4 complete the block, 192 are hashed as three blocks
    // straight from the caller's memory, and the last 4 go to the front of block.
    if (used) {
        uint32_t take = 64 - used < length ? 64 - used : length;
        std::memcpy(block + used, p, take);
        p += take; length -= take; used += take;
        if (used < 64) return;
        compress(block, 1);
    }
    if (length >= 64) {
        compress(p, length / 64);
        p += length & ~63u;
        length &= 63;
    }
    if (length) std::memcpy(block, p, length);
}

// Standard padding: 0x80, zeros, then the 64-bit big-endian bit length.
template <typename Compress>
void Pad(uint64_t bitLength, uint8_t* block, Compress compress) {
    uint32_t used = uint32_t((bitLength >> 3) & 63);
    // There is room for this byte because Feed compresses a block as soon as it fills, so used is
    // at most 63 here.
    block[used++] = 0x80;
    // The length needs bytes 56 to 63. A 55-byte tail makes used 56 and fits in one block; a
    // 56-byte tail makes it 57 and takes a second.
    if (used > 56) {
        std::memset(block + used, 0, 64 - used);
        compress(block, 1);
        used = 0;
    }
    std::memset(block + used, 0, 56 - used);
    for (int i = 0; i < 8; ++i) block[56 + i] = uint8_t(bitLength >> (56 - 8 * i));
    compress(block, 1);
}

}  // namespace

// The running digest lives outside the state, so the caller must pass the same array to Init,
// Update and Final.
void CptSha1Init(CptShaState* state, uint32_t digest[5]) {
    if (!state) EdAssertFail("state", kSource, 237);
    if (!digest) EdAssertFail("digest", kSource, 238);
    state->bitLength = 0;
    std::memcpy(digest, kSha1Init, sizeof kSha1Init);
}

void CptSha1Update(CptShaState* state, uint32_t digest[5], const void* data, uint32_t length) {
    if (!state || !digest) EdAssertFail("state && digest", kSource, 255);
    if (!data && length) EdAssertFail("data || !length", kSource, 256);
    if (!length) return;
    // The lambda holds the block function loaded at the start, so a path change during this call
    // takes effect from a later one.
    Feed(&state->bitLength, state->block, static_cast<const uint8_t*>(data), length,
         [digest, f = Sha1Blocks()](const uint8_t* b, size_t n) { f(digest, b, n); });
}

// Leaves the words in host order. The padding goes through the state's block and bitLength is not
// reset, so another message needs Init first.
void CptSha1Final(CptShaState* state, uint32_t digest[5]) {
    if (!state) EdAssertFail("state", kSource, 299);
    if (!digest) EdAssertFail("digest", kSource, 300);
    Pad(state->bitLength, state->block, [digest, f = Sha1Blocks()](const uint8_t* b, size_t n) { f(digest, b, n); });
}

void CptSha256Init(CptSha256State* state) {
    static constexpr uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    state->bitLength = 0;
    std::memcpy(state->h, kInit, sizeof kInit);
}

void CptSha256Update(CptSha256State* state, const void* data, uint32_t length) {
    if (!data && length) EdAssertFail("data || !length", kSource, 256);
    if (!length) return;
    Feed(&state->bitLength, state->block, static_cast<const uint8_t*>(data), length,
         [state, f = Sha256Blocks()](const uint8_t* b, size_t n) { f(state->h, b, n); });
}

void CptSha256Final(CptSha256State* state, uint8_t digest[32]) {
    Pad(state->bitLength, state->block, [state, f = Sha256Blocks()](const uint8_t* b, size_t n) { f(state->h, b, n); });
    // Unlike SHA-1, the result is written out as big-endian bytes, whatever the host order.
    for (int i = 0; i < 8; ++i) StoreBe32(digest + 4 * i, state->h[i]);
}

void CptSha1Premix(uint32_t words[5]) {
    uint32_t a = kSha1Init[0], b = kSha1Init[1], c = kSha1Init[2], d = kSha1Init[3], e = kSha1Init[4];
    for (int t = 0; t < 5; ++t) {
        uint32_t temp = Rotl(a, 5) + ((b & c) | (~b & d)) + e + 0x5A827999 + words[t];
        e = d; d = c; c = Rotl(b, 30); b = a; a = temp;
    }
    // After five steps the starting values have all been shifted out: a and b are the results of
    // steps 5 and 4, while c, d and e are those of steps 3, 2 and 1 rotated by 30.
    words[0] += a; words[1] += b; words[2] += c; words[3] += d; words[4] += e;
}

bool CptShaUsePath(CptShaPath path) {
    Paths p{};
    if (!PathsFor(path, &p)) return false;
    // Reached only once the path is known to run here. The two stores are separate, so another
    // thread can briefly see the new SHA-1 function beside the old SHA-256 one; neither depends on
    // the other.
    g_sha1.store(p.sha1, std::memory_order_relaxed);
    g_sha256.store(p.sha256, std::memory_order_relaxed);
    return true;
}
