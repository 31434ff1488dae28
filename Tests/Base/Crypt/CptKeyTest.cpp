#include "Base/Crypt/CptApi.h"
#include "Base/Crypt/CptRc4.h"
#include "Base/Crypt/CptSha.h"
#include "Base/rtl/Array.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

TEST(CptKey, StreamContinuesAcrossCalls) {
    const uint8_t keyBytes[] = {1, 2, 3, 4, 5};
    const uint8_t msg[9] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
    Handle split = CptKeyCreate(CPT_KIND_RC4, 5, keyBytes);
    Handle whole = CptKeyCreate(CPT_KIND_RC4, 5, keyBytes);
    Array<uint8_t> a, b, all;
    CptKeyCrypt(split, &a, 5, msg);
    CptKeyCrypt(split, &b, 4, msg + 5);
    CptKeyCrypt(whole, &all, 9, msg);
    ASSERT_EQ(a.count, 5u);
    ASSERT_EQ(b.count, 4u);
    ASSERT_EQ(all.count, 9u);
    EXPECT_EQ(std::memcmp(all.data, a.data, 5), 0);
    EXPECT_EQ(std::memcmp(all.data + 5, b.data, 4), 0);
    // RC4 with key 0102030405 starts b2 39 63 05 f0 (RFC 6229).
    EXPECT_EQ(all.data[0], 'a' ^ 0xb2);
    HandleClose(split);
    HandleClose(whole);
}

TEST(CptKey, DerivationFoldsThenPremixes) {
    // Independent fold: an 8-byte key repeats as 0-7, 0-7, 0-3; a 25-byte key
    // XORs bytes 20-24 into 0-4. The premix is then the first five SHA-1 steps.
    auto expected = [](const std::vector<uint8_t>& key) {
        uint8_t f[20];
        for (int n = 0; n < 20; ++n) f[n] = key[n % key.size()];
        for (size_t n = 20; n < key.size(); ++n) f[n % 20] ^= key[n];
        uint32_t w[5];
        std::memcpy(w, f, 20);
        CptSha1Premix(w);
        return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(w), reinterpret_cast<uint8_t*>(w) + 20);
    };
    std::vector<uint8_t> k8 = {1, 2, 3, 4, 5, 6, 7, 8}, k25(25);
    for (int i = 0; i < 25; ++i) k25[i] = uint8_t(i * 9 + 1);
    for (const auto& key : {k8, k25}) {
        Array<uint8_t> out;
        CptKeyDerive(CPT_KIND_RC4, uint32_t(key.size()), key.data(), &out);
        ASSERT_EQ(out.count, 20u);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), expected(key));
        Array<uint8_t> again;
        CptKeyDerive(CPT_KIND_RC4, uint32_t(key.size()), key.data(), &again);
        EXPECT_EQ(std::memcmp(out.data, again.data, 20), 0);
    }
    // The premix of all-zero words, worked by hand from the SHA-1 round: the
    // first step gives T = rotl5(H0) + Ch(H1, H2, H3) + H4 + K0.
    uint32_t w[5] = {};
    CptSha1Premix(w);
    const uint32_t h0 = 0x67452301, h1 = 0xEFCDAB89, h2 = 0x98BADCFE, h3 = 0x10325476, h4 = 0xC3D2E1F0;
    const uint32_t t0 = ((h0 << 5) | (h0 >> 27)) + ((h1 & h2) | (~h1 & h3)) + h4 + 0x5A827999;
    // After five steps the variable that was a after step 0 sits in e.
    EXPECT_EQ(w[4], ((t0 << 30) | (t0 >> 2)));
}

TEST(CptKeyDeathTest, WrongKindsAndHandlesAreFatal) {
    const uint8_t k = 1;
    EXPECT_EXIT(CptKeyCreate(CPT_KIND_SHA1, 1, &k), ::testing::ExitedWithCode(1), "Assertion: kind == 2");
    EXPECT_EXIT(CptHashBuffer(7, nullptr, &k, 1), ::testing::ExitedWithCode(1), "Assertion: unknown hash kind");
    Array<uint8_t> out;
    EXPECT_EXIT(CptKeyDerive(CPT_KIND_SHA256, 1, &k, &out), ::testing::ExitedWithCode(1), "Assertion: kind == 2");
}
