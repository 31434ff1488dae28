// CRC-32 against zlib's crc32 and the standard check value, on every path.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "Base/rtl/Crc.h"

namespace {

const char* PathName(CrcPath p) {
    switch (p) {
        case CRC_PATH_TABLE: return "table";
        case CRC_PATH_INTERLEAVED: return "interleaved";
        case CRC_PATH_CLMUL: return "clmul";
        default: return "?";
    }
}

// Runs each test on one path and puts the automatic choice back afterwards.
class Crc : public testing::TestWithParam<CrcPath> {
protected:
    void SetUp() override {
        saved_ = CrcCurrentPath();
        if (!CrcSelectPath(GetParam())) GTEST_SKIP() << "this CPU has no " << PathName(GetParam()) << " path";
        ASSERT_EQ(CrcCurrentPath(), GetParam());
    }
    void TearDown() override { CrcSelectPath(saved_); }
    CrcPath saved_ = CRC_PATH_TABLE;
};

TEST_P(Crc, CheckValueInOneAndTwoPieces) {
    const char* digits = "123456789";
    EXPECT_EQ(CrcCompute(0, digits, 9), 0xCBF43926u);
    for (uint32_t cut = 0; cut <= 9; ++cut) EXPECT_EQ(CrcCompute(CrcCompute(0, digits, cut), digits + cut, 9 - cut), 0xCBF43926u);
    EXPECT_EQ(CrcCompute(0, nullptr, 0), 0u);
    EXPECT_EQ(CrcCompute(0x12345678, nullptr, 0), 0x12345678u);
}

TEST_P(Crc, MatchesZlibOverRandomBuffersLengthsAndAlignments) {
    std::mt19937         rng(2024);
    std::vector<uint8_t> buf(1 << 16);
    for (auto& b : buf) b = uint8_t(rng());
    for (int round = 0; round < 3000; ++round) {
        uint32_t off = rng() % 64;
        // Every length up to 300 (around each path's thresholds and block
        // sizes), then spread ones.
        uint32_t len = round <= 300 ? uint32_t(round) : rng() % (uint32_t(buf.size()) - off);
        uint32_t seed = round % 3 == 0 ? 0 : uint32_t(crc32(0, buf.data() + 100, 50));
        uLong    want = crc32(seed, buf.data() + off, len);
        ASSERT_EQ(CrcCompute(seed, buf.data() + off, len), uint32_t(want)) << "offset " << off << " length " << len;
    }
    // Lengths around the interleaved path's threshold and its quarters'
    // rounding, from an odd address.
    for (uint32_t len = 1000; len < 1100; ++len)
        ASSERT_EQ(CrcCompute(7, buf.data() + 3, len), uint32_t(crc32(7, buf.data() + 3, len))) << "length " << len;
    // A whole megabyte, continued in uneven pieces.
    std::vector<uint8_t> big(1 << 20);
    for (auto& b : big) b = uint8_t(rng());
    uint32_t crc = 0, pos = 0;
    while (pos < big.size()) {
        uint32_t n = std::min<uint32_t>(1 + rng() % 9999, uint32_t(big.size()) - pos);
        crc = CrcCompute(crc, big.data() + pos, n);
        pos += n;
    }
    EXPECT_EQ(crc, uint32_t(crc32(0, big.data(), uInt(big.size()))));
    EXPECT_EQ(CrcCompute(0, big.data(), uint32_t(big.size())), crc);
}

// Long runs of one byte and of zeros are where a wrong folding constant or a
// wrong join of the streams shows even when random data happens to agree.
TEST_P(Crc, MatchesZlibOnUniformBuffers) {
    for (uint8_t fill : {0x00, 0xFF, 0x5A}) {
        std::vector<uint8_t> b(70000, fill);
        for (uint32_t len : {128u, 129u, 191u, 4096u, 65537u, 70000u})
            ASSERT_EQ(CrcCompute(0, b.data(), len), uint32_t(crc32(0, b.data(), len)))
                << "fill " << int(fill) << " length " << len;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Crc, testing::Values(CRC_PATH_TABLE, CRC_PATH_INTERLEAVED, CRC_PATH_CLMUL),
                         [](const testing::TestParamInfo<CrcPath>& i) { return std::string(PathName(i.param)); });

TEST(CrcPaths, BestPathIsSupportedAndUnknownPathsAreRefused) {
    EXPECT_TRUE(CrcSelectPath(CrcBestPath()));
    EXPECT_FALSE(CrcSelectPath(CRC_PATHS));
    EXPECT_EQ(CrcCurrentPath(), CrcBestPath());
}

}  // namespace
