/*
 * Checks the run-length coding of one-bit shadow rows in both directions: fixed bitmaps against
 * fixed bytes, then stored vectors. A row is coded as run lengths that alternate between clear and
 * set bits, most significant bit first, beginning with clear, so a row that begins set has a
 * leading 0. The Encode helper turns a bitmap into a byte vector of exactly the written length,
 * which the tests compare or pass to the decoder. Width counts bits, while stride is the distance
 * in bytes between row starts.
 */
#include "Engine/Terrain/TrnCodecShadow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A row whose first n bits are set and the rest of its last byte clear.
Bytes SetBits(uint32_t n) {
    // The unused low bits stay clear because the decoder writes them as 0. For n = 255 the last
    // byte is 0xFF << 1, or 0xFE; a multiple of 8 must skip the shift, which would empty a full
    // byte.
    Bytes row((n + 7) / 8, 0xFF);
    if (n % 8) row.back() = uint8_t(0xFF << (8 - n % 8));
    return row;
}

// Expects a result of 1 even when the capacity cuts the output short, so success does not mean
// that the whole bitmap was coded.
Bytes Encode(const Bytes& bitmap, uint32_t width, uint32_t stride, uint32_t rows, uint32_t capacity = 1u << 16) {
    Bytes out(capacity);
    uint32_t written = 0xDEAD;
    EXPECT_EQ(TrnCodecShadowEncode(bitmap.data(), width, stride, rows, out.data(), capacity, &written), 1u);
    out.resize(written);
    return out;
}

TEST(TrnCodecShadow, RowsCodeToTheirRuns) {
    struct Case {
        const char* what;
        Bytes bitmap;
        uint32_t width;
        Bytes coded;
    };
    // A byte of 255 adds 254 bits and keeps the run's colour; a smaller byte ends the run. Hence
    // 272 = 254 + 18 is {255, 18}, while exactly 254 fits in one byte.
    const Case cases[] = {
        {"272 clear bits", Bytes(34, 0), 272, {255, 18}},
        {"four set then four clear", {0xF0}, 8, {0, 4, 4}},
        {"four clear then four set", {0x0F}, 8, {4, 4}},
        {"one set bit", {0x80}, 1, {0, 1}},
        {"254 clear bits are one byte", Bytes(32, 0), 254, {254}},
        {"255 set bits", SetBits(255), 255, {0, 255, 1}},
        {"508 clear bits", Bytes(64, 0), 508, {255, 254}},
        {"alternating", {0xAA}, 8, {0, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.bitmap, c.width, uint32_t(c.bitmap.size()), 1), c.coded) << c.what;
        // The mixed filler shows that decoding writes clear bits as well as set ones.
        Bytes back(c.bitmap.size(), 0x5A);
        EXPECT_EQ(TrnCodecShadowDecode(c.coded.data(), uint32_t(c.coded.size()), back.data(), c.width,
                                       uint32_t(back.size()), 1),
                  1u)
            << c.what;
        EXPECT_EQ(back, c.bitmap) << c.what;
    }
}

TEST(TrnCodecShadow, DecodeSucceedsOnlyAtExactlyTheWidth) {
    struct Case {
        const char* what;
        Bytes coded;
        uint32_t width, rows;
        uint32_t result;
        Bytes bitmap;  // the output bytes after the call (row stride = ceil(width / 8))
    };
    // Runs are clipped at the width: {4, 5} fills 0x0F but fails, since 9 exceeds 8. With {4} the
    // missing half of the row ends up clear, while empty input leaves the 0xA5 filler.
    const Case cases[] = {
        {"all clear", {255, 18}, 272, 1, 1, Bytes(34, 0)},
        {"all set", {0, 255, 18}, 272, 1, 1, Bytes(34, 0xFF)},
        {"ten set bits", {0, 10}, 10, 1, 1, {0xFF, 0xC0}},
        {"a run past the width", {4, 5}, 8, 1, 0, {0x0F}},
        {"data end before the width", {4}, 8, 1, 0, {0x00}},
        {"the rest is left unread", {4, 4, 4}, 8, 1, 1, {0x0F}},
        {"the next row starts where the last ended", {4, 4, 0, 8}, 8, 2, 1, {0x0F, 0xFF}},
        {"a zero run only flips", {2, 0, 2, 4}, 8, 1, 1, {0x0F}},
        {"a failing second row keeps the first", {8, 3}, 8, 2, 0, {0x00, 0x00}},
        {"nothing coded leaves the row", {}, 8, 1, 0, {0xA5}},
    };
    for (const Case& c : cases) {
        const uint32_t stride = (c.width + 7) / 8;
        Bytes out(stride * c.rows, 0xA5);
        EXPECT_EQ(TrnCodecShadowDecode(c.coded.data(), uint32_t(c.coded.size()), out.data(), c.width, stride, c.rows),
                  c.result)
            << c.what;
        // After a failure only the first row is compared; the contents of later rows are left
        // open.
        if (c.result) EXPECT_EQ(out, c.bitmap) << c.what;
        else EXPECT_EQ(Bytes(out.begin(), out.begin() + stride), Bytes(c.bitmap.begin(), c.bitmap.begin() + stride))
            << c.what;
    }
}

TEST(TrnCodecShadow, BytesBetweenRowsAreNeitherReadNorWritten) {
    // Two rows of 4 bits, 3 bytes apart; the padding holds set bits that must
    // not reach the coded form and must survive the decode.
    const Bytes bitmap = {0xF7, 0xFF, 0xFF, 0x3F, 0xFF, 0xFF};
    // Only the top four bits of each row count: 1111 gives 0, 4 and 0011 gives 2, 2.
    const Bytes coded = Encode(bitmap, 4, 3, 2);
    EXPECT_EQ(coded, (Bytes{0, 4, 2, 2}));
    Bytes out = {0x00, 0x11, 0x22, 0x00, 0x33, 0x44};
    ASSERT_EQ(TrnCodecShadowDecode(coded.data(), uint32_t(coded.size()), out.data(), 4, 3, 2), 1u);
    EXPECT_EQ(out, (Bytes{0xF0, 0x11, 0x22, 0x30, 0x33, 0x44}));
}

TEST(TrnCodecShadow, ATruncatedEncodingFailsToDecode) {
    const Bytes bitmap(34 * 4, 0x0F);
    const Bytes whole = Encode(bitmap, 272, 34, 4);
    // Each row is 68 runs of 4, one byte each, so dropping the final byte leaves the last row at
    // 268 of 272 bits.
    const Bytes cut = Encode(bitmap, 272, 34, 4, uint32_t(whole.size() - 1));
    EXPECT_EQ(cut, Bytes(whole.begin(), whole.end() - 1));
    Bytes out(bitmap.size());
    EXPECT_EQ(TrnCodecShadowDecode(cut.data(), uint32_t(cut.size()), out.data(), 272, 34, 4), 0u);
}

// Vectors written by the independent model in Tools/Data/MkMapFixtures.
TEST(TrnCodecShadow, AgreesWithTheRunLengthModel) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Terrain/data/shadow-vectors.bin", std::ios::binary);
    ASSERT_TRUE(in.good());
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, &file[at], 4);
        return v;
    };
    const uint32_t count = u32(0);
    // Keeps an almost empty vector file from passing with little tested.
    ASSERT_GE(count, 10u);
    size_t at = 4;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t width = u32(at), rows = u32(at + 4), stride = u32(at + 8), length = u32(at + 12);
        at += 16;
        const Bytes bitmap(file.begin() + at, file.begin() + at + rows * stride);
        at += rows * stride;
        const Bytes coded(file.begin() + at, file.begin() + at + length);
        at += length;
        EXPECT_EQ(Encode(bitmap, width, stride, rows), coded) << "vector " << k << " width " << width;
        // Bytes between rows keep this zero fill, so a vector with a wider stride must have zero
        // padding to compare equal.
        Bytes out(bitmap.size(), 0);
        EXPECT_EQ(TrnCodecShadowDecode(coded.data(), length, out.data(), width, stride, rows), 1u) << "vector " << k;
        EXPECT_EQ(out, bitmap) << "vector " << k;
    }
    // Leftover bytes would mean the record sizes were misread.
    EXPECT_EQ(at, file.size());
}

}  // namespace
