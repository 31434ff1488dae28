#include "Base/Crypt/CptSha.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Sha1Bytes(const void* data, uint32_t length, uint32_t split) {
    CptShaState st;
    uint32_t h[5];
    CptSha1Init(&st, h);
    const auto* p = static_cast<const uint8_t*>(data);
    CptSha1Update(&st, h, p, split);
    CptSha1Update(&st, h, p + split, length - split);
    CptSha1Final(&st, h);
    std::vector<uint8_t> out;
    for (uint32_t w : h)
        for (int k = 3; k >= 0; --k) out.push_back(uint8_t(w >> (8 * k)));
    return out;
}

std::vector<uint8_t> Sha256Bytes(const void* data, uint32_t length, uint32_t split) {
    CptSha256State st;
    CptSha256Init(&st);
    const auto* p = static_cast<const uint8_t*>(data);
    CptSha256Update(&st, p, split);
    CptSha256Update(&st, p + split, length - split);
    std::vector<uint8_t> out(32);
    CptSha256Final(&st, out.data());
    return out;
}

std::vector<uint8_t> OpenSslDigest(const EVP_MD* md, const void* data, size_t length) {
    std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned n = 0;
    EVP_Digest(data, length, out.data(), &n, md, nullptr);
    out.resize(n);
    return out;
}

std::string Hex(const std::vector<uint8_t>& v) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t b : v) { s += d[b >> 4]; s += d[b & 15]; }
    return s;
}

// Runs each test once on every code path of the block functions; a path this
// CPU cannot run is skipped, and the automatic choice comes back afterwards.
class CptShaPaths : public testing::TestWithParam<CptShaPath> {
protected:
    void SetUp() override {
        if (!CptShaUsePath(GetParam())) GTEST_SKIP() << "this CPU cannot run the path";
    }
    void TearDown() override { CptShaUsePath(CptShaPath::Automatic); }
};

}  // namespace

// The example vectors of FIPS 180.
TEST_P(CptShaPaths, StandardVectors) {
    struct Case { std::string text; const char* sha1; const char* sha256; } cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(Sha1Bytes(c.text.data(), uint32_t(c.text.size()), 0)), c.sha1);
        EXPECT_EQ(Hex(Sha256Bytes(c.text.data(), uint32_t(c.text.size()), 0)), c.sha256);
    }
}

// Every length from 0 to 300, fed in two pieces split at a random point,
// against OpenSSL.
TEST_P(CptShaPaths, MatchesOpenSslForEveryLengthUpTo300) {
    std::mt19937 rng(1234);
    for (uint32_t len = 0; len <= 300; ++len) {
        std::vector<uint8_t> data(len);
        for (auto& b : data) b = uint8_t(rng());
        uint32_t split = len ? rng() % (len + 1) : 0;
        ASSERT_EQ(Sha1Bytes(data.data(), len, split), OpenSslDigest(EVP_sha1(), data.data(), len)) << len;
        ASSERT_EQ(Sha256Bytes(data.data(), len, split), OpenSslDigest(EVP_sha256(), data.data(), len)) << len;
    }
}

// Long messages from unaligned addresses, fed in pieces of random sizes (so
// runs of whole blocks start inside the caller's buffer and in the state's),
// against OpenSSL.
TEST_P(CptShaPaths, LongUnalignedPiecesMatchOpenSsl) {
    std::mt19937 rng(5150);
    std::vector<uint8_t> data((1 << 20) + 67);
    for (auto& b : data) b = uint8_t(rng());
    for (uint32_t offset : {0u, 1u, 3u}) {
        const uint8_t* p = data.data() + offset;
        const uint32_t length = uint32_t(data.size()) - offset - uint32_t(rng() % 64);
        CptShaState st1;
        CptSha256State st256;
        uint32_t h[5];
        CptSha1Init(&st1, h);
        CptSha256Init(&st256);
        for (uint32_t at = 0; at < length;) {
            const uint32_t piece = std::min<uint32_t>(length - at, rng() % 3 ? rng() % 200 : rng() % 70000);
            CptSha1Update(&st1, h, p + at, piece);
            CptSha256Update(&st256, p + at, piece);
            at += piece;
        }
        CptSha1Final(&st1, h);
        std::vector<uint8_t> got1, got256(32);
        for (uint32_t w : h)
            for (int k = 3; k >= 0; --k) got1.push_back(uint8_t(w >> (8 * k)));
        CptSha256Final(&st256, got256.data());
        EXPECT_EQ(got1, OpenSslDigest(EVP_sha1(), p, length)) << "offset " << offset;
        EXPECT_EQ(got256, OpenSslDigest(EVP_sha256(), p, length)) << "offset " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(CptSha, CptShaPaths, testing::Values(CptShaPath::Portable, CptShaPath::ShaExtensions),
                         [](const testing::TestParamInfo<CptShaPath>& info) {
                             return info.param == CptShaPath::Portable ? "Portable" : "ShaExtensions";
                         });

TEST(CptSha, Sha1DigestWordsAreNumbersInHostOrder) {
    CptShaState st;
    uint32_t h[5];
    CptSha1Init(&st, h);
    CptSha1Update(&st, h, "abc", 3);
    CptSha1Final(&st, h);
    EXPECT_EQ(h[0], 0xa9993e36u);
    EXPECT_EQ(h[4], 0x9cd0d89du);
}
