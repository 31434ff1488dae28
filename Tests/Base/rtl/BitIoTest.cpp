/*
 * Checks that fields of 0 to 32 bits written by a bit writer come back unchanged from a bit reader
 * over the same bytes. The writer appends to an array it is given at init, and a flush pushes out
 * the bits still held before reading starts. The reader keeps a sticky error flag, set once a read
 * needs more bits than remain.
 */
#include "Base/rtl/BitIo.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

TEST(BitIo, PacksLeastSignificantBitFirst) {
    Array<uint8_t> out;
    BitWriter w;
    BitWriterInit(&w, &out);
    BitWriterWrite(&w, 3, 5);
    // The first field takes the low bits: 5 is 101 and 1 is 00001, giving 00001101, or 0x0D. The
    // byte is complete, so it reaches the array without a flush.
    BitWriterWrite(&w, 5, 1);
    ASSERT_EQ(out.count, 1u);
    EXPECT_EQ(out[0], 0x0D);

    BitReader r;
    BitReaderInitArray(&r, &out);
    EXPECT_EQ(BitReaderRead(&r, 3), 5u);
    EXPECT_EQ(BitReaderRead(&r, 5), 1u);
    EXPECT_TRUE(BitReaderAtEnd(&r));
    EXPECT_EQ(r.error, 0u);
}

TEST(BitIo, RandomFieldsRoundTrip) {
    std::mt19937 rng(3);
    std::vector<std::pair<uint32_t, uint32_t>> fields;
    Array<uint8_t> out;
    BitWriter w;
    BitWriterInit(&w, &out);
    BitWriterWrite(&w, 7, 0x55);
    BitWriterWrite(&w, 32, 0xDEADBEEF);  // 32 bits with 7 already held
    for (int i = 0; i < 2000; ++i) {
        uint32_t n = rng() % 33;
        // Masking keeps the value within n bits, which the writer asserts. Width 32 is split off
        // because shifting a 32-bit 1 by 32 is undefined.
        uint32_t v = n == 32 ? uint32_t(rng()) : n ? uint32_t(rng()) & ((1u << n) - 1) : 0;
        fields.push_back({n, v});
        BitWriterWrite(&w, n, v);
    }
    BitWriterFlush(&w);
    BitWriterFlush(&w);  // nothing held: appends nothing
    BitReader r;
    BitReaderInitArray(&r, &out);
    EXPECT_EQ(BitReaderRead(&r, 7), 0x55u);
    EXPECT_EQ(BitReaderRead(&r, 32), 0xDEADBEEFu);
    for (auto [n, v] : fields) ASSERT_EQ(BitReaderRead(&r, n), v);
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(BitReaderBytesUsed(&r), out.count);
}

TEST(BitIo, ReadingPastTheEndZeroFillsAndFlags) {
    const uint8_t byte = 0xE3;  // 1110 0011
    BitReader r;
    BitReaderInit(&r, &byte, 1);
    EXPECT_EQ(BitReaderRead(&r, 0), 0u);
    EXPECT_EQ(BitReaderBytesUsed(&r), 0u);
    EXPECT_EQ(BitReaderRead(&r, 5), 0x03u);
    EXPECT_EQ(BitReaderBytesUsed(&r), 1u);  // the byte counts once any bit was needed
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(BitReaderRead(&r, 5), 0x07u);  // the top 3 bits, zero above
    EXPECT_EQ(r.error, 1u);
    EXPECT_TRUE(BitReaderAtEnd(&r));
    EXPECT_EQ(BitReaderRead(&r, 8), 0u);
    EXPECT_EQ(BitReaderRead(&r, 0), 0u);

    BitReader empty;
    BitIoConstruct(&empty);
    EXPECT_TRUE(BitReaderAtEnd(&empty));
    EXPECT_EQ(BitReaderRead(&empty, 0), 0u);
    EXPECT_EQ(empty.error, 0u);  // zero bits never flag
    EXPECT_EQ(BitReaderRead(&empty, 1), 0u);
    EXPECT_EQ(empty.error, 1u);
}

TEST(BitIoDeathTest, WriterMisuseIsFatal) {
    Array<uint8_t> out;
    BitWriter w;
    BitWriterInit(&w, &out);
    EXPECT_EXIT(BitWriterWrite(&w, 3, 8), ::testing::ExitedWithCode(1), "Assertion: n == 32 \\|\\| \\(uint64_t\\(value\\) >> n\\) == 0");
    // The death test above ran in a child process, so this writer is unchanged. Clearing detaches
    // the output, so even a value that fits now fails.
    BitWriterClear(&w);
    EXPECT_EXIT(BitWriterWrite(&w, 3, 1), ::testing::ExitedWithCode(1), "Assertion: writer->output");
    BitReader r;
    BitIoConstruct(&r);
    EXPECT_EXIT(BitReaderRead(&r, 33), ::testing::ExitedWithCode(1), "Assertion: n <= 32");
}
