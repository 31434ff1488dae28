#include "Engine/Terrain/TrnCodecHeight.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// MSB-first bit writer for hand-made streams.
struct BitWriter {
    Bytes bytes;
    uint32_t bits = 0;
    void Put(uint32_t value, uint32_t n) {
        for (uint32_t k = n; k-- > 0;) {
            if (bits % 8 == 0) bytes.push_back(0);
            bytes.back() |= uint8_t(((value >> k) & 1) << (7 - bits % 8));
            ++bits;
        }
    }
    void Align() { bits = (bits + 7) / 8 * 8; }
};

TEST(TrnBitStore, ReadsMostSignificantBitFirstAcrossRefills) {
    const Bytes in = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0F};
    TrnBitStore r;
    TrnBitStoreInit(&r, in.data(), in.data() + in.size());
    EXPECT_EQ(r.validBits, 32u);
    EXPECT_EQ(TrnBitStorePeek(&r, 12), 0x123u);
    EXPECT_EQ(TrnBitStoreRead(&r, 4), 0x1u);
    EXPECT_EQ(TrnBitStoreRead(&r, 24), 0x234567u);
    EXPECT_EQ(TrnBitStoreRead(&r, 16), 0x89ABu);   // crosses the first refill
    EXPECT_EQ(TrnBitStoreRead(&r, 20), 0xCDEF0u);  // and the word end
    EXPECT_EQ(TrnBitStoreBytesUsed(&r), 8u);
    EXPECT_EQ(TrnBitStoreRead(&r, 7), 0x07u);      // the tail byte: 0000111
    EXPECT_EQ(TrnBitStoreBytesUsed(&r), 9u);       // 71 bits round up
    EXPECT_FALSE(TrnBitStoreExhausted(&r));
    EXPECT_EQ(TrnBitStoreRead(&r, 1), 1u);
    EXPECT_TRUE(TrnBitStoreExhausted(&r));
    EXPECT_EQ(TrnBitStoreRead(&r, 31), 0u);         // zeros past the end
    EXPECT_TRUE(TrnBitStoreExhausted(&r));
}

TEST(TrnBitStore, ShortInputsAndAlignment) {
    for (uint32_t n = 0; n <= 3; ++n) {
        const Bytes in = {0xA5, 0x5A, 0xFF};
        TrnBitStore r;
        TrnBitStoreInit(&r, in.data(), in.data() + n);
        EXPECT_EQ(r.validBits, 8 * n);
        EXPECT_EQ(r.next, in.data() + n);
        EXPECT_EQ(TrnBitStoreExhausted(&r), n == 0);
        if (n) {
            EXPECT_EQ(TrnBitStorePeek(&r, 8), 0xA5u);
        }
        uint32_t total = 0;
        while (!TrnBitStoreExhausted(&r)) total += TrnBitStoreRead(&r, 1);
        EXPECT_EQ(total, std::vector<uint32_t>({0, 4, 8, 16})[n]);
    }
    // Align moves to a whole byte counted from the start, also across a refill.
    const Bytes in(12, 0xFF);
    TrnBitStore r;
    TrnBitStoreInit(&r, in.data(), in.data() + in.size());
    TrnBitStoreSkip(&r, 29);
    TrnBitStoreSkip(&r, 6);  // 35 bits
    TrnBitStoreAlign(&r);
    EXPECT_EQ(TrnBitStoreBytesUsed(&r), 5u);
    EXPECT_EQ((r.validBits + uint32_t(r.reserveBits)) % 8, 0u);
    TrnBitStoreAlign(&r);
    EXPECT_EQ(TrnBitStoreBytesUsed(&r), 5u);
    EXPECT_DEATH(TrnBitStoreRead(&r, 32), "TrnBitStore");
    EXPECT_DEATH(TrnBitStoreRead(&r, 0), "TrnBitStore");
}

TEST(TrnHuffman, CanonicalCodesDecodeShortAndLongPaths) {
    // Lengths: one code of 1, one of 3, and 2 of 12, 1 of 18.
    BitWriter w;
    w.Put(1, 8);  // count width 2
    const uint32_t counts[18] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1};
    for (uint32_t c : counts) w.Put(c, 2);
    for (uint32_t s : {700u, 3u, 1023u, 9u, 512u}) w.Put(s, 10);
    // Codes: 700 = 0, 3 = 100, 1023 = 101000000000, 9 = 101000000001,
    // 512 = 101000000010000000.
    w.Put(0b0, 1);
    w.Put(0b100, 3);
    w.Put(0b101000000001, 12);
    w.Put(0b101000000000, 12);
    w.Put(0b101000000010000000, 18);
    w.Put(0b111111111111111111, 18);  // no code: symbol 0 after 18 bits
    w.Put(0b0, 1);
    w.Put(0, 32);
    TrnBitStore r;
    TrnBitStoreInit(&r, w.bytes.data(), w.bytes.data() + w.bytes.size());
    TrnHuffman t;
    TrnHuffmanInit(&t, 1024, 18);
    ASSERT_EQ(TrnHuffmanRead(&t, &r, 8), 1u);
    EXPECT_EQ(t.symbolCount, 5u);
    TrnHuffmanDecoder d;
    TrnHuffmanBuildDecoder(&d, &t);
    EXPECT_EQ(d.lastCode[2], -1);
    EXPECT_EQ(d.firstCode[12], 0b101000000000u);
    std::vector<uint32_t> got;
    for (int k = 0; k < 7; ++k) got.push_back(TrnHuffmanDecode(&d, &r));
    EXPECT_EQ(got, (std::vector<uint32_t>{700, 3, 9, 1023, 512, 0, 700}));
    TrnHuffmanDecoderDestroy(&d);
    TrnHuffmanDestroy(&t);
}

TEST(TrnCodecHeight, TransformOfLoneCoefficients) {
    struct Case {
        int k, value;
        float rows[4][4];
    };
    const Case cases[] = {
        {0, 5, {{5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}}},
        {1, 1, {{-1, -1, 1, 1}, {-1, -1, 1, 1}, {-1, -1, 1, 1}, {-1, -1, 1, 1}}},
        {4, 1, {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
        {2, 1, {{-1, 1, 0, 0}, {-1, 1, 0, 0}, {-1, 1, 0, 0}, {-1, 1, 0, 0}}},
        {15, 3, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 3, -3}, {0, 0, -3, 3}}},
    };
    for (const Case& c : cases) {
        int32_t coeff[16] = {};
        coeff[c.k] = c.value;
        std::vector<float> out(4 * 32, 99.0f);
        TrnCodecHeightInverse(coeff, out.data());
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(out[r * 32 + k], c.rows[r][k]) << "c[" << c.k << "] " << r << "," << k;
        EXPECT_EQ(out[4], 99.0f);  // only 4 columns of each row
    }
}

// A one-tile stream: DC offset 100 with DC width 1, a table of one code of
// length 1 for symbol 512; every block a DC bit 0 and 15 zero bits.
TEST(TrnCodecHeight, TheSmallestStreamAndTheCursorOnAByte) {
    BitWriter w;
    w.Put(100, 16);
    w.Put(0, 4);
    w.Put(0x8000 - 2 + 2, 16);  // escape offset -32768 (unused)
    w.Put(2, 4);
    w.Align();
    w.Put(0, 8);  // count width 1
    for (int l = 1; l <= 18; ++l) w.Put(l == 1, 1);
    w.Put(512, 10);
    for (int b = 0; b < 64; ++b) w.Put(0, 16);
    Bytes stream = w.bytes;
    const size_t length = stream.size();
    stream.push_back(0x77);
    Array<uint8_t> out;
    out.count = 0;
    *ArrayAppend(&out, 1) = 0xEE;  // the decode appends after what is there
    const uint8_t* cursor = stream.data();
    ASSERT_EQ(TrnCodecHeightDecode({32, 32}, &cursor, stream.data() + stream.size(), &out), 1u);
    EXPECT_EQ(cursor, stream.data() + length);
    ASSERT_EQ(out.count, 1u + 4096);
    EXPECT_EQ(out[0], 0xEE);
    for (uint32_t k = 0; k < 1024; ++k) {
        float v;
        std::memcpy(&v, out.data + 1 + 4 * k, 4);
        ASSERT_EQ(v, 100.0f) << k;
    }
}

// Leaves the stack below the caller full of a non-zero pattern, where the
// next call's locals will lie.
[[gnu::noinline]] void DirtyTheStack() {
    volatile uint8_t area[32768];
    for (size_t k = 0; k < sizeof area; ++k) area[k] = 0x7F;
}

// A stream that runs out in the second tile's third block: the first tile and
// the two whole blocks keep their samples, every other sample of the region
// is 0, whatever was on the stack, and the cursor has not moved.
TEST(TrnCodecHeight, AFailedDecodeKeepsWhatItDecodedAndZeroesTheRest) {
    BitWriter w;
    for (int tile = 0; tile < 2; ++tile) {
        w.Put(7, 16);  // DC offset 7
        w.Put(0, 4);   // DC width 1
        w.Put(0, 16);
        w.Put(0, 4);
        w.Align();
        w.Put(0, 8);
        for (int l = 1; l <= 18; ++l) w.Put(l == 1, 1);
        w.Put(512, 10);  // one code of length 1: coefficient 0
        for (int b = 0; b < (tile ? 2 : 64); ++b) w.Put(0, 16);
        if (!tile) w.Align();
    }
    Array<uint8_t> out;
    const uint8_t* cursor = w.bytes.data();
    DirtyTheStack();
    ASSERT_EQ(TrnCodecHeightDecode({64, 32}, &cursor, w.bytes.data() + w.bytes.size(), &out), 0u);
    EXPECT_EQ(cursor, w.bytes.data());
    ASSERT_EQ(out.count, 2u * 4096);
    uint32_t wrong = 0;
    for (uint32_t k = 0; k < 2048; ++k) {
        float v;
        std::memcpy(&v, out.data + 4 * k, 4);
        // Tile 1's blocks (0, 0) and (0, 1) cover its rows 0..3, columns 0..7.
        const uint32_t inTile = k % 1024;
        const bool decoded = k < 1024 || (inTile / 32 < 4 && inTile % 32 < 8);
        wrong += v != (decoded ? 7.0f : 0.0f);
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(TrnCodecHeight, EscapesAndSignedOffsets) {
    BitWriter w;
    w.Put(0x8000, 16);  // DC offset -32768
    w.Put(1, 4);        // DC width 2
    w.Put(0xFFFE, 16);  // escape offset -2
    w.Put(2, 4);        // escape width 3
    w.Align();
    w.Put(0, 8);
    for (int l = 1; l <= 18; ++l) w.Put(l == 1, 1);  // one code of length 1
    w.Put(1023, 10);                                 // the escape
    for (int b = 0; b < 64; ++b) {
        w.Put(3, 2);  // DC -32765
        w.Put(0, 1);
        w.Put(7, 3);  // c[1] = 7 - 2 = 5
        for (int k = 2; k < 16; ++k) w.Put(0, 1), w.Put(2, 3);  // 0
    }
    Array<uint8_t> out;
    const uint8_t* cursor = w.bytes.data();
    ASSERT_EQ(TrnCodecHeightDecode({32, 32}, &cursor, w.bytes.data() + w.bytes.size(), &out), 1u);
    float v[4];
    std::memcpy(v, out.data, 16);
    // -32765 everywhere, c[1] = 5 adds (-5, -5, 5, 5) to each row.
    EXPECT_EQ(v[0], -32770.0f);
    EXPECT_EQ(v[1], -32770.0f);
    EXPECT_EQ(v[2], -32760.0f);
    EXPECT_EQ(v[3], -32760.0f);
}

TEST(TrnCodecHeight, TileOrderConversionsRoundTrip) {
    const TrnCodecHeightSize size{64, 32};
    std::vector<float> rows(64 * 32), tiles(64 * 32), back(64 * 32);
    for (uint32_t k = 0; k < rows.size(); ++k) rows[k] = float(k);
    TrnCodecHeightToTiles(size, rows.data(), tiles.data());
    EXPECT_EQ(tiles[1024], 32.0f);          // tile 1 starts at column 32
    EXPECT_EQ(tiles[1024 + 33], 64 + 33.0f);
    TrnCodecHeightFromTiles(size, tiles.data(), back.data());
    EXPECT_EQ(back, rows);
    EXPECT_DEATH(TrnCodecHeightGetInfo({48, 32}), "TrnCodecHeight");
}

// Streams written by the independent encoder in Tools/Data/MkMapFixtures, good
// and crafted bad ones.
TEST(TrnCodecHeight, AgreesWithTheIndependentEncoder) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Terrain/data/height-vectors.bin", std::ios::binary);
    ASSERT_TRUE(in.good());
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    auto u32 = [&] {
        uint32_t v;
        std::memcpy(&v, &file[at], 4);
        at += 4;
        return v;
    };
    const uint32_t count = u32();
    uint32_t good = 0, bad = 0;
    for (uint32_t n = 0; n < count; ++n) {
        const uint32_t nameLength = u32();
        const std::string name(file.begin() + at, file.begin() + at + nameLength);
        at += nameLength;
        const uint32_t w = u32(), h = u32(), result = u32(), length = u32();
        // The stream alone in a buffer of its own, so a read past it is seen.
        const Bytes stream(file.begin() + at, file.begin() + at + length);
        at += length;
        const uint32_t used = u32();
        Array<uint8_t> out;
        const uint8_t* cursor = stream.data();
        EXPECT_EQ(TrnCodecHeightDecode({w, h}, &cursor, stream.data() + stream.size(), &out), result) << name;
        EXPECT_EQ(out.count, w * h * 4) << name;
        if (!result) {
            EXPECT_EQ(cursor, stream.data()) << name;
            ++bad;
            continue;
        }
        ++good;
        EXPECT_EQ(uint32_t(cursor - stream.data()), used) << name;
        std::vector<float> expect(w * h), got(w * h), tiles(w * h);
        std::memcpy(expect.data(), &file[at], w * h * 4);
        at += w * h * 4;
        std::memcpy(tiles.data(), out.data, w * h * 4);
        TrnCodecHeightFromTiles({w, h}, tiles.data(), got.data());
        uint32_t wrong = 0;
        for (uint32_t k = 0; k < w * h; ++k) wrong += std::memcmp(&got[k], &expect[k], 4) != 0;
        EXPECT_EQ(wrong, 0u) << name;
    }
    EXPECT_EQ(at, file.size());
    EXPECT_GE(good, 4u);
    EXPECT_GE(bad, 8u);
}

}  // namespace
