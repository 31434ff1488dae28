// SHA-1 (FIPS 180-1) and SHA-256 (FIPS 180-2).
#include "Base/Crypt/CptSha.h"
#include "Base/rtl/Assert.h"

#include <cstring>

namespace {

const char kSource[] = "CptSha";

constexpr uint32_t kSha1Init[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

inline uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
inline uint32_t Rotr(uint32_t v, int n) { return (v >> n) | (v << (32 - n)); }
inline uint32_t LoadBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void StoreBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

void Sha1Block(uint32_t h[5], const uint8_t* block) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) w[t] = LoadBe32(block + 4 * t);
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20)      { f = (b & c) | (~b & d);           k = 0x5A827999; }
        else if (t < 40) { f = b ^ c ^ d;                    k = 0x6ED9EBA1; }
        else if (t < 60) { f = (b & c) | (b & d) | (c & d);  k = 0x8F1BBCDC; }
        else             { f = b ^ c ^ d;                    k = 0xCA62C1D6; }
        uint32_t temp = Rotl(a, 5) + f + e + k + w[t];
        e = d; d = c; c = Rotl(b, 30); b = a; a = temp;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e;
}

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

void Sha256Block(uint32_t h[8], const uint8_t* block) {
    uint32_t w[64];
    for (int t = 0; t < 16; ++t) w[t] = LoadBe32(block + 4 * t);
    for (int t = 16; t < 64; ++t) {
        uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int t = 0; t < 64; ++t) {
        uint32_t S1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
        uint32_t ch = (e & f) ^ (~e & g);
        uint32_t t1 = hh + S1 + ch + kSha256K[t] + w[t];
        uint32_t S0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
        uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        uint32_t t2 = S0 + maj;
        hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
}

// Feeds bytes into a 64-byte block buffer, running `compress` on every full block.
template <typename Compress>
void Feed(uint64_t* bitLength, uint8_t* block, const uint8_t* p, uint32_t length, Compress compress) {
    uint32_t used = uint32_t((*bitLength >> 3) & 63);
    *bitLength += uint64_t(length) << 3;
    if (used) {
        uint32_t take = 64 - used < length ? 64 - used : length;
        std::memcpy(block + used, p, take);
        p += take; length -= take; used += take;
        if (used < 64) return;
        compress(block);
    }
    for (; length >= 64; p += 64, length -= 64) compress(p);
    if (length) std::memcpy(block, p, length);
}

// Standard padding: 0x80, zeros, then the 64-bit big-endian bit length.
template <typename Compress>
void Pad(uint64_t bitLength, uint8_t* block, Compress compress) {
    uint32_t used = uint32_t((bitLength >> 3) & 63);
    block[used++] = 0x80;
    if (used > 56) {
        std::memset(block + used, 0, 64 - used);
        compress(block);
        used = 0;
    }
    std::memset(block + used, 0, 56 - used);
    for (int i = 0; i < 8; ++i) block[56 + i] = uint8_t(bitLength >> (56 - 8 * i));
    compress(block);
}

}  // namespace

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
    Feed(&state->bitLength, state->block, static_cast<const uint8_t*>(data), length,
         [digest](const uint8_t* b) { Sha1Block(digest, b); });
}

void CptSha1Final(CptShaState* state, uint32_t digest[5]) {
    if (!state) EdAssertFail("state", kSource, 299);
    if (!digest) EdAssertFail("digest", kSource, 300);
    Pad(state->bitLength, state->block, [digest](const uint8_t* b) { Sha1Block(digest, b); });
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
         [state](const uint8_t* b) { Sha256Block(state->h, b); });
}

void CptSha256Final(CptSha256State* state, uint8_t digest[32]) {
    Pad(state->bitLength, state->block, [state](const uint8_t* b) { Sha256Block(state->h, b); });
    for (int i = 0; i < 8; ++i) StoreBe32(digest + 4 * i, state->h[i]);
}

void CptSha1Premix(uint32_t words[5]) {
    uint32_t a = kSha1Init[0], b = kSha1Init[1], c = kSha1Init[2], d = kSha1Init[3], e = kSha1Init[4];
    for (int t = 0; t < 5; ++t) {
        uint32_t temp = Rotl(a, 5) + ((b & c) | (~b & d)) + e + 0x5A827999 + words[t];
        e = d; d = c; c = Rotl(b, 30); b = a; a = temp;
    }
    words[0] += a; words[1] += b; words[2] += c; words[3] += d; words[4] += e;
}
