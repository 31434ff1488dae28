// RSAES-OAEP encryption of the portal credentials (PKCS #1, RFC 3447).
#include "Base/Crypt/HvnEncrypt.h"
#include "Base/Crypt/BigNum.h"
#include "Base/Crypt/CptApi.h"
#include "Base/Crypt/GcRandom.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"

#include <cstring>

namespace {

const char kSource[] = "HvnEncrypt";
constexpr uint32_t k = kHvnBlockSize;
constexpr uint32_t kHashLen = 20;

// The default public modulus, least significant byte first.
const uint8_t kDefaultModulus[k] = {
    0xbb, 0xab, 0x69, 0xad, 0xb2, 0x29, 0x0c, 0x9f, 0x3f, 0x24, 0x74, 0xe9, 0xa6, 0x78, 0x85, 0xf8,
    0xea, 0x85, 0x34, 0x3f, 0x97, 0x87, 0x8f, 0x1c, 0xd2, 0xa9, 0x91, 0x66, 0x69, 0xf2, 0xf8, 0xaa,
    0xc0, 0xd4, 0xd8, 0xc8, 0xa9, 0x21, 0x52, 0xc3, 0x01, 0xf7, 0x66, 0x84, 0x43, 0x85, 0x8c, 0xd5,
    0x2b, 0xd5, 0xfb, 0x53, 0x17, 0x7b, 0x77, 0xbf, 0xb8, 0x0c, 0xd6, 0x83, 0xb3, 0x24, 0x99, 0x06,
    0x50, 0xbb, 0xea, 0xd6, 0xc5, 0x6c, 0x20, 0x52, 0x81, 0x3a, 0xd0, 0xdd, 0xf1, 0xec, 0xaf, 0x14,
    0x77, 0xed, 0x19, 0x1e, 0xc1, 0x5a, 0x34, 0x7e, 0x6c, 0xb6, 0xd6, 0xf7, 0x20, 0xf4, 0x31, 0x1a,
    0xb1, 0xf4, 0x09, 0xb3, 0xf6, 0x8c, 0x63, 0x85, 0x6b, 0x26, 0x71, 0xc4, 0xf8, 0xf5, 0x20, 0x97,
    0x1b, 0x09, 0xeb, 0x37, 0x72, 0xcc, 0xc4, 0x6a, 0x4c, 0x24, 0x4a, 0x88, 0x3d, 0x9a, 0x74, 0x66,
    0xa0, 0x6b, 0x21, 0x9e, 0x2f, 0xea, 0xea, 0xa8, 0xb7, 0x53, 0x57, 0xb4, 0x90, 0x51, 0xba, 0xa0,
    0x31, 0xa9, 0x9d, 0x4b, 0xbd, 0xcd, 0xac, 0x61, 0x16, 0xd2, 0x80, 0x3a, 0x27, 0xf0, 0xd8, 0x4b,
    0x12, 0x33, 0xee, 0xec, 0x1e, 0xed, 0xd0, 0xff, 0x00, 0x23, 0xe8, 0xeb, 0x1b, 0x78, 0xd3, 0xfa,
    0x5f, 0x63, 0xc3, 0x9c, 0xae, 0xd9, 0xd4, 0xfa, 0x79, 0x0c, 0x27, 0xe9, 0x62, 0xc8, 0x6a, 0xb9,
    0x67, 0x1e, 0x5b, 0x24, 0xe3, 0x9f, 0x17, 0x3f, 0x7b, 0x3b, 0xec, 0x56, 0x05, 0x51, 0x57, 0x2b,
    0x4f, 0x26, 0xc5, 0x8b, 0xea, 0xc2, 0x07, 0x9c, 0x88, 0xa6, 0xec, 0x57, 0xd0, 0x1d, 0x07, 0xf3,
    0x84, 0x62, 0x1d, 0x2d, 0x8b, 0x35, 0x10, 0x7f, 0x3d, 0x42, 0x08, 0x23, 0x7a, 0xba, 0x2c, 0xd1,
    0xb2, 0x9a, 0xcf, 0x22, 0xec, 0xfe, 0xc9, 0xb3, 0x2d, 0xab, 0xe8, 0x6d, 0x99, 0x77, 0x42, 0x92,
};
const uint8_t kExponent[3] = {0x01, 0x00, 0x01};

const uint8_t* s_modulus = kDefaultModulus;
uint8_t s_modulusOverride[k];

// SHA-1 as the standard byte string (the digest words are kept in host order).
void Sha1Bytes(uint8_t out[kHashLen], uint32_t count, const void* const* parts, const uint32_t* lengths) {
    uint32_t words[5];
    CptHashBuffers(0, words, count, parts, lengths);
    for (int w = 0; w < 5; ++w)
        for (int b = 0; b < 4; ++b) out[4 * w + b] = uint8_t(words[w] >> (24 - 8 * b));
}

// XORs MGF1(seed, length) into `target`.
void Mgf1Xor(uint8_t* target, uint32_t length, const uint8_t* seed, uint32_t seedLength) {
    for (uint32_t counter = 0, done = 0; done < length; ++counter) {
        const uint8_t c[4] = {uint8_t(counter >> 24), uint8_t(counter >> 16), uint8_t(counter >> 8), uint8_t(counter)};
        const void* parts[2] = {seed, c};
        const uint32_t lengths[2] = {seedLength, 4};
        uint8_t digest[kHashLen];
        Sha1Bytes(digest, 2, parts, lengths);
        for (uint32_t i = 0; i < kHashLen && done < length; ++i) target[done++] ^= digest[i];
    }
}

}  // namespace

void HvnSetPublicKey(const uint8_t* modulusLe) {
    if (!modulusLe) {
        s_modulus = kDefaultModulus;
        return;
    }
    std::memcpy(s_modulusOverride, modulusLe, k);
    s_modulus = s_modulusOverride;
}

uint32_t HvnEncryptLogin(uint32_t capacity, uint8_t* output, const char16_t* first, const char16_t* second) {
    if (capacity < k) EdAssertFail("capacity >= 256", kSource, 289);

    // 1-2. The joined text and its UTF-8 bytes.
    const uint32_t units = StrLen(first) + StrLen(second) + 2;
    auto* text = static_cast<char16_t*>(MemAlloc(units * 2, 0, __FILE__, __LINE__));
    StrPrintf(text, units, u"%s:%s", first, second);
    const uint32_t utf8Cap = units * 3;
    auto* message = static_cast<char*>(MemAlloc(utf8Cap, 0, __FILE__, __LINE__));
    const uint32_t mLen = StrToUtf8(message, utf8Cap, text);
    explicit_bzero(text, units * 2);
    MemFree(text);
    if (mLen > k - 2 * kHashLen - 2) EdAssertFail("message fits the block", kSource, 224);

    // 3. EM = 0x00 || seed || DB, DB = lHash || zeros || 0x01 || M.
    uint8_t em[k] = {};
    uint8_t* seed = em + 1;
    uint8_t* db = em + 1 + kHashLen;
    const uint32_t dbLen = k - kHashLen - 1;
    Sha1Bytes(db, 0, nullptr, nullptr);
    db[dbLen - mLen - 1] = 0x01;
    std::memcpy(db + dbLen - mLen, message, mLen);
    explicit_bzero(message, utf8Cap);
    MemFree(message);
    GcRandomPoolMix(kHashLen, seed);

    // 4. Mask the data block with the seed, then the seed with the masked block.
    Mgf1Xor(db, dbLen, seed, kHashLen);
    Mgf1Xor(seed, kHashLen, db, dbLen);

    // 5. c = m^e mod n, with m read big-endian (big numbers take bytes least significant first).
    uint8_t emLe[k];
    for (uint32_t i = 0; i < k; ++i) emLe[i] = em[k - 1 - i];
    BigNum m, e, n, c;
    BigNumInitBytes(&m, k, emLe);
    BigNumInitBytes(&e, sizeof kExponent, kExponent);
    BigNumInitBytes(&n, k, s_modulus);
    BigNumInit(&c);
    BigNumModExp(&c, &m, &e, &n);

    // 6. Exactly k bytes, most significant first, zero-padded in front.
    uint32_t size;
    const uint8_t* cLe = BigNumGetBytes(&c, &size);
    std::memset(output, 0, k);
    for (uint32_t i = 0; i < size && i < k; ++i) output[k - 1 - i] = cLe[i];

    // The plaintext does not outlive the call (explicit_bzero is never
    // dropped as a dead store).
    explicit_bzero(em, sizeof em);
    explicit_bzero(emLe, sizeof emLe);
    explicit_bzero(m.words, m.capacity * 4);
    BigNumFree(&m);
    BigNumFree(&e);
    BigNumFree(&n);
    BigNumFree(&c);
    return k;
}
