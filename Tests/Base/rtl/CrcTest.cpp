// CRC-32 against zlib's crc32 and the standard check value.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "Base/rtl/Crc.h"

TEST(Crc, CheckValueInOneAndTwoPieces) {
    const char* digits = "123456789";
    EXPECT_EQ(CrcCompute(0, digits, 9), 0xCBF43926u);
    for (uint32_t cut = 0; cut <= 9; ++cut) EXPECT_EQ(CrcCompute(CrcCompute(0, digits, cut), digits + cut, 9 - cut), 0xCBF43926u);
    EXPECT_EQ(CrcCompute(0, nullptr, 0), 0u);
    EXPECT_EQ(CrcCompute(0x12345678, nullptr, 0), 0x12345678u);
}

TEST(Crc, MatchesZlibOverRandomBuffersLengthsAndAlignments) {
    std::mt19937         rng(2024);
    std::vector<uint8_t> buf(1 << 16);
    for (auto& b : buf) b = uint8_t(rng());
    for (int round = 0; round < 2000; ++round) {
        uint32_t off = rng() % 64;
        uint32_t len = round < 100 ? uint32_t(round) : rng() % (uint32_t(buf.size()) - off);
        uint32_t seed = round % 3 == 0 ? 0 : uint32_t(crc32(0, buf.data() + 100, 50));
        uLong    want = crc32(seed, buf.data() + off, len);
        ASSERT_EQ(CrcCompute(seed, buf.data() + off, len), uint32_t(want)) << "offset " << off << " length " << len;
    }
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
}
