#include "Base/Crypt/CptRc4.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <random>
#include <vector>

namespace {

std::vector<uint8_t> KeyStream(const std::vector<uint8_t>& key, size_t n) {
    CptRc4State st;
    CptRc4Init(&st, key.data(), uint32_t(key.size()));
    std::vector<uint8_t> zero(n), out(n);
    CptRc4Transform(&st, out.data(), zero.data(), uint32_t(n));
    return out;
}

}  // namespace

// Key-stream vectors of RFC 6229 (offsets 0 and 16).
TEST(CptRc4, Rfc6229Vectors) {
    auto ks40 = KeyStream({1, 2, 3, 4, 5}, 32);
    const uint8_t want40[32] = {0xb2, 0x39, 0x63, 0x05, 0xf0, 0x3d, 0xc0, 0x27, 0xcc, 0xc3, 0x52,
                                0x4a, 0x0a, 0x11, 0x18, 0xa8, 0x69, 0x82, 0x94, 0x4f, 0x18, 0xfc,
                                0x82, 0xd5, 0x89, 0xc4, 0x03, 0xa4, 0x7a, 0x0d, 0x09, 0x19};
    EXPECT_EQ(ks40, std::vector<uint8_t>(want40, want40 + 32));
    auto ks128 = KeyStream({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 16);
    const uint8_t want128[16] = {0x9a, 0xc7, 0xcc, 0x9a, 0x60, 0x9d, 0x1e, 0xf7,
                                 0xb2, 0x93, 0x28, 0x99, 0xcd, 0xe4, 0x1b, 0x97};
    EXPECT_EQ(ks128, std::vector<uint8_t>(want128, want128 + 16));
}

// Encrypts `msg` with OpenSSL's RC4; empty when the legacy provider is missing.
std::vector<uint8_t> OpenSslRc4(const std::vector<uint8_t>& key, const std::vector<uint8_t>& msg) {
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER* deflt = OSSL_PROVIDER_load(nullptr, "default");
    EVP_CIPHER* rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    std::vector<uint8_t> out;
    if (rc4) {
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        out.resize(msg.size() + 16);
        int n = 0;
        if (EVP_EncryptInit_ex2(ctx, rc4, nullptr, nullptr, nullptr) &&
            EVP_CIPHER_CTX_set_key_length(ctx, int(key.size())) &&
            EVP_EncryptInit_ex2(ctx, nullptr, key.data(), nullptr, nullptr))
            EVP_EncryptUpdate(ctx, out.data(), &n, msg.data(), int(msg.size()));
        out.resize(size_t(n));
        EVP_CIPHER_CTX_free(ctx);
        EVP_CIPHER_free(rc4);
    }
    OSSL_PROVIDER_unload(legacy);
    OSSL_PROVIDER_unload(deflt);
    return out;
}

// A 64 KiB stream (where the swap indices meet, i == j and j == i + 1, some
// hundreds of times) cut into pieces of every length from 0 to 19, so each
// step of the unrolled loop and of its tail ends a call, against OpenSSL in
// one piece; the output is also written over the input.
TEST(CptRc4, StreamGoesOnAcrossPiecesOfEveryLength) {
    std::mt19937 rng(31);
    for (size_t keyLength : {1u, 5u, 16u, 20u, 256u}) {
        std::vector<uint8_t> key(keyLength), msg(1 << 16);
        for (auto& b : key) b = uint8_t(rng());
        for (auto& b : msg) b = uint8_t(rng());
        const std::vector<uint8_t> want = OpenSslRc4(key, msg);
        if (want.empty()) GTEST_SKIP() << "OpenSSL's legacy provider has no RC4 here";

        CptRc4State st;
        CptRc4Init(&st, key.data(), uint32_t(key.size()));
        std::vector<uint8_t> got = msg;
        size_t at = 0;
        for (size_t k = 0; at < got.size(); ++k) {
            const size_t piece = std::min<size_t>(k % 7 == 6 ? 300 : k % 20, got.size() - at);
            CptRc4Transform(&st, got.data() + at, got.data() + at, uint32_t(piece));
            at += piece;
        }
        ASSERT_EQ(got, want) << "key length " << keyLength;
    }
}

// Random keys and messages against OpenSSL's RC4 from the legacy provider;
// the stream continues across calls of odd sizes.
TEST(CptRc4, MatchesOpenSsl) {
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER* deflt = OSSL_PROVIDER_load(nullptr, "default");
    EVP_CIPHER* rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    if (!rc4) GTEST_SKIP() << "OpenSSL's legacy provider has no RC4 here";
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<uint8_t> key(1 + rng() % 64), msg(rng() % 700);
        for (auto& b : key) b = uint8_t(rng());
        for (auto& b : msg) b = uint8_t(rng());

        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        ASSERT_TRUE(EVP_EncryptInit_ex2(ctx, rc4, nullptr, nullptr, nullptr));
        ASSERT_TRUE(EVP_CIPHER_CTX_set_key_length(ctx, int(key.size())));
        ASSERT_TRUE(EVP_EncryptInit_ex2(ctx, nullptr, key.data(), nullptr, nullptr));
        std::vector<uint8_t> want(msg.size() + 16);
        int n = 0;
        EVP_EncryptUpdate(ctx, want.data(), &n, msg.data(), int(msg.size()));
        want.resize(size_t(n));
        EVP_CIPHER_CTX_free(ctx);

        CptRc4State st;
        CptRc4Init(&st, key.data(), uint32_t(key.size()));
        std::vector<uint8_t> got(msg.size());
        size_t split = msg.empty() ? 0 : rng() % msg.size();
        CptRc4Transform(&st, got.data(), msg.data(), uint32_t(split));
        CptRc4Transform(&st, got.data() + split, msg.data() + split, uint32_t(msg.size() - split));
        ASSERT_EQ(got, want) << "round " << round;
    }
    EVP_CIPHER_free(rc4);
    OSSL_PROVIDER_unload(legacy);
    OSSL_PROVIDER_unload(deflt);
}
