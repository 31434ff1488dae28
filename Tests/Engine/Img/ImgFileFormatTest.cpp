// The byte layouts the readers and writers produce and accept, and the
// damaged files every reader refuses.
#include "ImgFileTestUtil.h"

#include "Base/rtl/Array.h"
#include "Engine/Img/ImgFile.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Byte 3 is widened before its shift because 0xFF << 24 does not fit a signed int. The bytes 78 56
// 34 12 (hex) give 0x12345678.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
// Stores the low byte first and drops everything above bit 15, which Put32 relies on for its low
// half. Neither helper grows the vector, so it must already reach past the last byte written.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) { v[at] = uint8_t(x); v[at + 1] = uint8_t(x >> 8); }
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) { Put16(v, at, x); Put16(v, at + 2, x >> 16); }

// One level of pixels in library storage.
struct Level {
    // Owned here and released in the destructor, so pass a Level by reference: a copy would free
    // the same storage twice.
    ImgLevels* levels;
    // Stays null unless ImgMemAlloc hands out a palette for the format.
    uint32_t* palette = nullptr;
    // The given bytes fill level 0 only and are copied without a size check, so they must not
    // exceed that level. Any further levels get the constant 3, so that a writer of several levels
    // reads defined bytes.
    Level(ImgFormat f, ImgSize s, std::vector<uint8_t> bytes, uint32_t count = 1) {
        levels = ImgMemAlloc(f, s, count, &palette);
        for (uint32_t i = 1; i < count; ++i) memset(levels[i], 3, ImgCalcLevelBytes(f, s, i));
        memcpy(levels[0], bytes.data(), bytes.size());
        // Entry i is opaque with i in its blue byte, so entry 9 is 0xFF000009 and no two entries
        // are alike.
        if (palette)
            for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | i;
    }
    ~Level() { ImgMemFree(levels); }
};

// Runs one writer and copies its output before the array is destroyed. A refusal comes back as an
// empty vector, which callers test with empty() or through a size check.
std::vector<uint8_t> Write(ImgWriter w, const Level& l, ImgFormat f, ImgSize s, uint32_t count = 1) {
    Array<uint8_t> out;
    std::vector<uint8_t> r;
    if (w(l.levels, l.palette, f, s, count, &out)) r = ImgBytes(out);
    ArrayDestroy(&out);
    return r;
}

// Runs only a reader's header test, without decoding. Outputs the caller leaves out go to locals,
// so the reader gets a valid pointer for all three.
bool Accepts(ImgReaderTest t, const std::vector<uint8_t>& d, ImgFormat* f = nullptr, ImgSize* s = nullptr,
          uint32_t* n = nullptr) {
    ImgFormat ff;
    ImgSize ss;
    uint32_t nn;
    return t(d.data(), uint32_t(d.size()), f ? f : &ff, s ? s : &ss, n ? n : &nn) != 0;
}

// ---- TGA

std::vector<uint8_t> TgaHeader(uint32_t type, uint32_t depth, uint32_t w, uint32_t h, uint32_t desc) {
    // Zeros mean no identification text and no colour map, so pixel data follows directly at byte
    // 18 unless a test fills those fields.
    std::vector<uint8_t> v(18, 0);
    v[2] = uint8_t(type);
    Put16(v, 12, w);
    Put16(v, 14, h);
    v[16] = uint8_t(depth);
    // The low four bits count the alpha bits, 0x10 means right to left and 0x20 means top to
    // bottom.
    v[17] = uint8_t(desc);
    return v;
}

TEST(ImgTga, WriterChoosesRunLengthOnlyWhenSmaller) {
    Level equal(IMG_FMT_ARGB8888, {2, 2}, std::vector<uint8_t>(16, 0x42));
    std::vector<uint8_t> f = Write(ImgTgaWrite, equal, IMG_FMT_ARGB8888, {2, 2});
    // Four equal pixels need one packet byte and one 4-byte pixel, 5 bytes against 16 plain ones.
    // The last 26 bytes are the file footer.
    ASSERT_EQ(f.size(), 18u + 5 + 26);
    EXPECT_EQ(f[2], 10);
    // The top bit marks a run and the low bits hold the count minus one: 0x80 + 3 stands for four
    // pixels.
    EXPECT_EQ(f[18], 0x83);
    // The 18 bytes compared are the 17 characters and the zero that ends them, which belongs to
    // the footer too.
    EXPECT_EQ(memcmp(f.data() + f.size() - 18, "TRUEVISION-XFILE.", 18), 0);
    // A run packet for a single pixel would take 1 + 4 bytes against 4 plain ones, so the type
    // falls back to 2, uncompressed true colour.
    Level one(IMG_FMT_ARGB8888, {1, 1}, {1, 2, 3, 4});
    f = Write(ImgTgaWrite, one, IMG_FMT_ARGB8888, {1, 1});
    ASSERT_EQ(f.size(), 18u + 4 + 26);
    EXPECT_EQ(f[2], 2);
}

TEST(ImgTga, HeaderRules) {
    struct Case {
        uint32_t depth, alpha;
        bool ok;
        ImgFormat format;
    } cases[] = {{16, 1, true, IMG_FMT_ARGB1555}, {16, 0, true, IMG_FMT_RGB555}, {16, 2, false, 0},
                 {24, 0, true, IMG_FMT_RGB888},   {32, 8, true, IMG_FMT_ARGB8888}, {24, 2, false, 0}};
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure message: 1601 is depth 16 with 1 alpha
        // bit.
        SCOPED_TRACE(c.depth * 100 + c.alpha);
        std::vector<uint8_t> d = TgaHeader(2, c.depth, 2, 1, c.alpha);
        // Exactly two pixels with no byte to spare: 22 bytes in all for depth 16, 24 for depth 24.
        // A spare byte would make the one-byte-short check below meaningless.
        d.resize(18 + 2 * ((c.depth + 7) / 8));
        ImgFormat f;
        EXPECT_EQ(Accepts(ImgTgaTest, d, &f), c.ok);
        if (c.ok) {
            EXPECT_EQ(f, c.format);
            d.pop_back();  // one byte short of the pixels
            EXPECT_FALSE(Accepts(ImgTgaTest, d));
        }
    }
}

TEST(ImgTga, ColourMapFromItsFirstIndexAndTopRightOrigin) {
    std::vector<uint8_t> d = TgaHeader(1, 8, 2, 2, 0x30);  // top to bottom, right to left
    d[1] = 1;
    // The stored map begins at palette index 10 and has 246 entries, so it ends exactly at index
    // 255.
    Put16(d, 3, 10);
    Put16(d, 5, 246);
    d[7] = 24;
    // Stored entry k is grey level k and lands at palette index 10 + k, so index 11 must read
    // 0xFF010101.
    for (uint32_t k = 0; k < 246; ++k) d.insert(d.end(), {uint8_t(k), uint8_t(k), uint8_t(k)});
    d.insert(d.end(), {10, 11, 12, 13});
    ImgDecoded img;
    ASSERT_TRUE(img.Decode(d, true));
    EXPECT_EQ(img.format, IMG_FMT_P8);
    // Indices below the first stored one have no file data and come out opaque black.
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(img.palette[i], 0xFF000000u);
    EXPECT_EQ(img.palette[11], 0xFF010101u);
    // The first stored pixel lands at the top right.
    EXPECT_EQ(img.levels[0][1], 10);
    EXPECT_EQ(img.levels[0][0], 11);
    // The second stored row starts at the right as well, so its first index, 12, is at x = 1, y =
    // 1, which is byte 3 of the level.
    EXPECT_EQ(img.levels[0][3], 12);
}

TEST(ImgTga, RunLengthDataEndingEarlyIsReadToItsEnd) {
    std::vector<uint8_t> d = TgaHeader(11, 8, 4, 1, 0x20);
    // 0x81 is a run of 1 + 1 pixels, which leaves two of the four without data.
    d.insert(d.end(), {0x81, 7});  // two pixels of 7, then nothing
    ImgDecoded img;
    ASSERT_TRUE(img.Decode(d));
    EXPECT_EQ(img.levels[0][0], 7);
    EXPECT_EQ(img.levels[0][1], 7);
    // A pixel past the end of the data reads as 0, and the decode still succeeds. PSD rows that
    // stop short are refused instead.
    EXPECT_EQ(img.levels[0][2], 0);
}

// ---- BMP

TEST(ImgBmp, WriterLayouts) {
    Level rgb(IMG_FMT_RGB888, {3, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    std::vector<uint8_t> f = Write(ImgBmpWrite, rgb, IMG_FMT_RGB888, {3, 1});
    // The pixels start at byte 56 and the 9-byte row is padded to a multiple of four, so 56 + 12 =
    // 68.
    ASSERT_EQ(f.size(), 68u);
    EXPECT_EQ(Le32(&f[10]), 56u);
    EXPECT_EQ(Le32(&f[2]), 68u);

    Level flat(IMG_FMT_P8, {8, 1}, std::vector<uint8_t>(8, 9));
    f = Write(ImgBmpWriteRle, flat, IMG_FMT_P8, {8, 1});
    ASSERT_EQ(f.size(), 1082u);
    EXPECT_EQ(Le32(&f[30]), 1u);
    // Codes follow 14 + 40 header bytes and 256 palette entries of 4 bytes, at 1078. "8 9" is a
    // run of eight 9s and "0 1" ends the bitmap.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 1078, f.end()), (std::vector<uint8_t>{8, 9, 0, 1}));

    // Coding gains nothing here: 2 9 0 0 2 9 0 1 is eight bytes, and two plain rows padded to four
    // bytes are eight as well. The compression field at byte 30 therefore stays 0.
    Level square(IMG_FMT_P8, {2, 2}, std::vector<uint8_t>(4, 9));
    f = Write(ImgBmpWriteRle, square, IMG_FMT_P8, {2, 2});
    ASSERT_EQ(f.size(), 1088u);
    EXPECT_EQ(Le32(&f[30]), 0u);

    Level three(IMG_FMT_P8, {3, 1}, {1, 2, 3});
    std::vector<uint8_t> wide(40, 5);  // long enough for coding to pay
    wide[0] = 1, wide[1] = 2, wide[2] = 3;
    Level row(IMG_FMT_P8, {40, 1}, wide);
    f = Write(ImgBmpWriteRle, row, IMG_FMT_P8, {40, 1});
    // Guards the slice below, which reads up to byte 1084.
    ASSERT_GT(f.size(), 1078u + 6);
    // Three unequal pixels go out as a literal: 0, the count 3, the indices, then a zero that pads
    // the literal to an even length.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 1078, f.begin() + 1084), (std::vector<uint8_t>{0, 3, 1, 2, 3, 0}));
}

// Builds an 8-bit run-length BMP around the given codes, with an all-zero palette. Codes start at
// byte 1078, as in the writer's output.
std::vector<uint8_t> Rle8(uint32_t w, uint32_t h, std::vector<uint8_t> codes) {
    std::vector<uint8_t> d(1078, 0);
    d[0] = 'B', d[1] = 'M';
    Put32(d, 10, 1078);
    Put32(d, 14, 40);
    Put32(d, 18, w);
    Put32(d, 22, h);
    Put16(d, 26, 1);
    Put16(d, 28, 8);
    Put32(d, 30, 1);
    d.insert(d.end(), codes.begin(), codes.end());
    // Filled in last because it must count the codes; a size field larger than the data is refused
    // by the reader.
    Put32(d, 2, uint32_t(d.size()));
    return d;
}

TEST(ImgBmp, RunLengthRowsOverflowDropAndEmptyLinesFill) {
    // Bottom row: 5 pixels into a width of 3 (the rest dropped up to the end of
    // line); then an empty line; then the top row starts at column 0.
    ImgDecoded img;
    // The codes are: five 7s, end of line, end of line, one 4, end of bitmap.
    ASSERT_TRUE(img.Decode(Rle8(3, 3, {5, 7, 0, 0, 0, 0, 1, 4, 0, 1}), true));
    const uint8_t* p = img.levels[0];
    // The file stores rows bottom up and the decoded level is top down, so the first coded row is
    // at offset 6.
    EXPECT_EQ(std::vector<uint8_t>(p + 6, p + 9), (std::vector<uint8_t>{7, 7, 7}));
    // Pixels that no code reaches read as 255, both in a whole empty line and in the tail of the
    // top row.
    EXPECT_EQ(std::vector<uint8_t>(p + 3, p + 6), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(p, p + 3), (std::vector<uint8_t>{4, 255, 255}));
}

TEST(ImgBmp, HeaderRules) {
    Level rgb(IMG_FMT_RGB888, {3, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    std::vector<uint8_t> f = Write(ImgBmpWrite, rgb, IMG_FMT_RGB888, {3, 1});
    EXPECT_TRUE(Accepts(ImgBmpTest, f));
    Put32(f, 2, uint32_t(f.size() + 1));
    EXPECT_FALSE(Accepts(ImgBmpTest, f));

    // 32-bit pixels: without masks "RGB 888"; masks with alpha in a 56-byte
    // header "ARGB 8888"; the same colour masks in a 40-byte header "XRGB 8888".
    auto file32 = [](uint32_t header, uint32_t compression) {
        std::vector<uint8_t> d(14 + header + 4, 0);
        d[0] = 'B', d[1] = 'M';
        // With a 40-byte header the three masks follow the header and push the pixel to 14 + 40 +
        // 12 = 66. A 56-byte header contains its masks, so the pixel is at 70.
        Put32(d, 10, 14 + header + (header == 40 && compression == 3 ? 12 : 0));
        Put32(d, 14, header);
        Put32(d, 18, 1);
        Put32(d, 22, 1);
        Put16(d, 26, 1);
        Put16(d, 28, 32);
        Put32(d, 30, compression);
        if (compression == 3) {
            if (header == 40) d.resize(d.size() + 12);
            // Both layouts have the red mask at byte 54, right after the first 40 header bytes, so
            // the same offsets serve either header.
            Put32(d, 54, 0xFF0000);
            Put32(d, 58, 0xFF00);
            Put32(d, 62, 0xFF);
            if (header >= 56) Put32(d, 66, 0xFF000000);
        }
        Put32(d, 2, uint32_t(d.size()));
        return d;
    };
    ImgFormat fmt;
    ASSERT_TRUE(Accepts(ImgBmpTest, file32(40, 0), &fmt));
    EXPECT_EQ(fmt, IMG_FMT_RGB888);
    ASSERT_TRUE(Accepts(ImgBmpTest, file32(56, 3), &fmt));
    EXPECT_EQ(fmt, IMG_FMT_ARGB8888);
    ASSERT_TRUE(Accepts(ImgBmpTest, file32(40, 3), &fmt));
    EXPECT_EQ(fmt, IMG_FMT_XRGB8888);
    // Rows that do not fit are refused even when the image size field is 0.
    std::vector<uint8_t> tall = file32(40, 0);
    // Two rows of one 32-bit pixel need 8 bytes, but the file holds 4.
    Put32(tall, 22, 2);
    EXPECT_FALSE(Accepts(ImgBmpTest, tall));
}

// ---- PCX and DCX

TEST(ImgPcx, WriterRuns) {
    Level seventy(IMG_FMT_L8, {70, 1}, std::vector<uint8_t>(70, 9));
    std::vector<uint8_t> f = Write(ImgPcxWrite, seventy, IMG_FMT_L8, {70, 1});
    ASSERT_EQ(f.size(), 128u + 4 + 769);
    // A run byte is 0xC0 plus a count of at most 63, so 70 pixels split into 63 (0xFF) and 7
    // (0xC7). The 769 bytes after them are the palette marker and 256 RGB entries.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 128, f.begin() + 132), (std::vector<uint8_t>{0xFF, 9, 0xC7, 9}));
    // A value of 0xC0 or more would be taken for a run byte, so 200 is written as a run of one:
    // 128 + 2 + 769 = 899 bytes. The value 5 needs no run byte and saves one.
    Level high(IMG_FMT_P8, {1, 1}, {200});
    f = Write(ImgPcxWrite, high, IMG_FMT_P8, {1, 1});
    ASSERT_EQ(f.size(), 899u);
    EXPECT_EQ(f[128], 0xC1);
    EXPECT_EQ(f[129], 200);
    Level low(IMG_FMT_P8, {1, 1}, {5});
    EXPECT_EQ(Write(ImgPcxWrite, low, IMG_FMT_P8, {1, 1}).size(), 898u);
    // A one-plane palette file whose marker is not 12 is refused.
    f[f.size() - 769] = 11;
    EXPECT_FALSE(Accepts(ImgPcxTest, f));
}

TEST(ImgDcx, PagesAreTheMipLevels) {
    // Three levels are 4x2, 2x1 and 1x1, and all their bytes are 3.
    Level img(IMG_FMT_RGB888, {4, 2}, std::vector<uint8_t>(24, 3), 3);
    std::vector<uint8_t> f = Write(ImgDcxWrite, img, IMG_FMT_RGB888, {4, 2}, 3);
    ImgFormat fmt;
    ImgSize s;
    uint32_t n;
    ASSERT_TRUE(Accepts(ImgDcxTest, f, &fmt, &s, &n));
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(s.width, 4u);
    // Offsets out of order are refused.
    std::vector<uint8_t> swapped = f;
    // The table of page offsets starts at byte 4 with one 32-bit entry per page, so these are the
    // offsets of pages 0 and 1.
    uint32_t a = Le32(&f[4]), b = Le32(&f[8]);
    Put32(swapped, 4, b);
    Put32(swapped, 8, a);
    EXPECT_FALSE(Accepts(ImgDcxTest, swapped));
    // A second page that is not the halved size is refused.
    Level big(IMG_FMT_RGB888, {2, 2}, std::vector<uint8_t>(12, 3));
    std::vector<uint8_t> page = Write(ImgPcxWrite, big, IMG_FMT_RGB888, {2, 2});
    // Keeps the header, the table and the first page. The 2x2 page is appended where the second
    // page began, though half of 4x2 is 2x1.
    std::vector<uint8_t> bad(f.begin(), f.begin() + Le32(&f[8]));
    Put32(bad, 8, uint32_t(bad.size()));
    // A zero entry ends the page list after two pages, so the old third offset plays no part in
    // the refusal.
    Put32(bad, 12, 0);
    bad.insert(bad.end(), page.begin(), page.end());
    EXPECT_FALSE(Accepts(ImgDcxTest, bad));
}

// ---- PSD

TEST(ImgPsd, WriterLayoutsAndReadBack) {
    Level argb(IMG_FMT_ARGB8888, {2, 1}, {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<uint8_t> f = Write(ImgPsdWrite, argb, IMG_FMT_ARGB8888, {2, 1});
    // 26 header bytes, three empty sections of 4, 2 for the compression and 8 of pixels make 48.
    ASSERT_EQ(f.size(), 48u);
    // Storage holds B, G, R, A per pixel while the file holds whole planes in the order R, G, B,
    // A: red 3 7, green 2 6, blue 1 5, alpha 4 8.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 40, f.end()), (std::vector<uint8_t>{3, 7, 2, 6, 1, 5, 4, 8}));
    ImgDecoded back;
    ASSERT_TRUE(back.Decode(f));
    EXPECT_EQ(back.format, IMG_FMT_ARGB8888);
    EXPECT_EQ(memcmp(back.levels[0], argb.levels[0], 8), 0);
    Level pal(IMG_FMT_P8, {1, 1}, {7});
    f = Write(ImgPsdWrite, pal, IMG_FMT_P8, {1, 1});
    // The palette adds 768 bytes to the first section: 26 + 4 + 768 + 4 + 4 + 2 + 1 = 809.
    EXPECT_EQ(f.size(), 809u);
}

// Fields are big-endian and only their low byte is set, so sides and channel counts must stay
// below 256. The data is appended as given and may be too short on purpose.
std::vector<uint8_t> Psd(uint32_t channels, uint32_t mode, uint32_t w, uint32_t h, uint32_t compression,
                         std::vector<uint8_t> data) {
    std::vector<uint8_t> d = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, uint8_t(channels),
                              0, 0, 0, uint8_t(h), 0, 0, 0, uint8_t(w), 0, 8, 0, uint8_t(mode)};
    d.resize(d.size() + 12, 0);  // three empty sections
    d.insert(d.end(), {0, uint8_t(compression)});
    d.insert(d.end(), data.begin(), data.end());
    return d;
}

TEST(ImgPsd, PackedRowsAndRefusals) {
    // Row counts 2 and 3: 0xFE repeats 3 times; 0x80 then a literal of one.
    ImgDecoded img;
    // The 16-bit row counts are 2 and 5. 0xFE is -2 as a signed byte and repeats 9 three times;
    // 0x80 is skipped, and 0x02 copies the next three bytes.
    ASSERT_TRUE(img.Decode(Psd(1, 1, 3, 2, 1, {0, 2, 0, 5, 0xFE, 9, 0x80, 0x02, 1, 2, 3})));
    EXPECT_EQ(std::vector<uint8_t>(img.levels[0], img.levels[0] + 6), (std::vector<uint8_t>{9, 9, 9, 1, 2, 3}));
    // A row whose runs unpack more than its width, and one that stops short.
    ImgDecoded over, under;
    // 0xFE yields three pixels for a width of 2, while 0xFF in the next case yields two for a
    // width of 3. Both rows use up exactly the bytes they declare, so only the unpacked length is
    // wrong.
    EXPECT_FALSE(over.Decode(Psd(1, 1, 2, 1, 1, {0, 2, 0xFE, 9})));
    EXPECT_FALSE(under.Decode(Psd(1, 1, 3, 1, 1, {0, 2, 0xFF, 9})));
    // Five channels read as "ARGB 8888"; unsupported variants are refused.
    ImgFormat fmt;
    EXPECT_TRUE(Accepts(ImgPsdTest, Psd(5, 3, 1, 1, 0, {1, 2, 3, 4, 5}), &fmt));
    EXPECT_EQ(fmt, IMG_FMT_ARGB8888);
    EXPECT_FALSE(Accepts(ImgPsdTest, Psd(2, 2, 1, 1, 0, {1, 2})));
    EXPECT_FALSE(Accepts(ImgPsdTest, Psd(2, 3, 1, 1, 0, {1, 2})));
    EXPECT_FALSE(Accepts(ImgPsdTest, Psd(2, 1, 1, 1, 0, {1, 2})));
    // Three planes of 2x2 need 12 bytes.
    EXPECT_FALSE(Accepts(ImgPsdTest, Psd(3, 3, 2, 2, 0, {1, 2, 3})));  // planes cut short
    EXPECT_FALSE(Accepts(ImgPsdTest, Psd(1, 1, 1, 1, 2, {1})));       // compression 2
    std::vector<uint8_t> deep = Psd(1, 1, 1, 1, 0, {1});
    // Low byte of the bit depth, which Psd sets to 8.
    deep[23] = 16;
    EXPECT_FALSE(Accepts(ImgPsdTest, deep));
}

// ---- DDS

std::vector<uint8_t> DdsDxt1(uint32_t w, uint32_t h, uint32_t mips, uint32_t bytes) {
    // The 4-byte signature and the 124-byte header come first. The data size is separate from the
    // mip count, so a test can claim more levels than it supplies.
    std::vector<uint8_t> d(128 + bytes, 0);
    memcpy(d.data(), "DDS ", 4);
    Put32(d, 4, 124);
    Put32(d, 8, 0x1007 | 0x20000);
    Put32(d, 12, h);
    Put32(d, 16, w);
    Put32(d, 28, mips);
    Put32(d, 76, 32);
    Put32(d, 80, 4);
    memcpy(&d[84], "DXT1", 4);
    return d;
}

TEST(ImgDds, LevelsThatFit) {
    uint32_t n;
    // DXT1 takes 8 bytes per 4x4 block: four blocks for 8x8, then one block each for 4x4, 2x2 and
    // 1x1.
    EXPECT_TRUE(Accepts(ImgDdsTestPlain, DdsDxt1(8, 8, 4, 32 + 8 + 8 + 8), nullptr, nullptr, &n));
    EXPECT_EQ(n, 4u);
    // The last level is missing, so the file is accepted with the three that are complete.
    EXPECT_TRUE(Accepts(ImgDdsTestPlain, DdsDxt1(8, 8, 4, 32 + 8 + 8), nullptr, nullptr, &n));
    EXPECT_EQ(n, 3u);
    // Data is ample here, but 16x16 halves to 1x1 after five levels, which caps the claimed
    // twelve.
    EXPECT_TRUE(Accepts(ImgDdsTestPlain, DdsDxt1(16, 16, 12, 12 * 128), nullptr, nullptr, &n));
    EXPECT_EQ(n, 5u);
    std::vector<uint8_t> zero = DdsDxt1(8, 8, 4, 64);
    Put32(zero, 84, 0);
    EXPECT_FALSE(Accepts(ImgDdsTestPlain, zero));
    std::vector<uint8_t> cube = DdsDxt1(4, 4, 1, 6 * 8);
    // Marks a cube map with five of its six face bits set; the data would be enough for all six
    // faces.
    Put32(cube, 112, 0x200 | (0xFC00 & ~0x400u));
    EXPECT_FALSE(Accepts(ImgDdsTestPlain, cube));
}

// A cube of small 24-bit faces: each face takes a byte count that is not a
// multiple of the pointer size, yet every face's slot array stays aligned
// (the sanitizers check the stores) and each face gets its own bytes.
TEST(ImgDds, CubeOfSmallUncompressedFaces) {
    std::vector<uint8_t> d(128 + 6 * 12, 0);
    memcpy(d.data(), "DDS ", 4);
    Put32(d, 4, 124);
    Put32(d, 8, 0x100F);
    Put32(d, 12, 2);
    Put32(d, 16, 2);
    // Row length in bytes: two 3-byte pixels without padding to four, hence 12 bytes per face.
    Put32(d, 20, 6);
    Put32(d, 76, 32);
    Put32(d, 80, 0x40);
    Put32(d, 88, 24);
    Put32(d, 92, 0xFF0000);
    Put32(d, 96, 0xFF00);
    Put32(d, 100, 0xFF);
    Put32(d, 108, 0x1008);
    Put32(d, 112, 0x200 | 0xFC00);
    // Numbers the data bytes from 0 to 71 so that no two faces match; face 2 must come back as 24
    // to 35.
    for (size_t i = 128; i < d.size(); ++i) d[i] = uint8_t(i - 128);
    ImgFormat format;
    ImgSize size;
    uint32_t levels, kind;
    ASSERT_TRUE(ImgDdsTest(d.data(), uint32_t(d.size()), &format, &size, &levels, &kind));
    EXPECT_EQ(kind, 2u);
    EXPECT_EQ(format, IMG_FMT_RGB888);
    EXPECT_EQ(levels, 1u);
    ImgLevels** cube = ImgMemAllocCube(format, size, levels);
    ASSERT_TRUE(ImgDdsDecodeCube(d.data(), uint32_t(d.size()), format, size, levels, cube));
    EXPECT_EQ(ImgMemIsValidCube(cube, format, size, levels), 1u);
    for (uint32_t f = 0; f < 6; ++f) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(cube[f]) % alignof(ImgLevels), 0u) << f;
        EXPECT_EQ(std::vector<uint8_t>(cube[f][0], cube[f][0] + 12),
                  std::vector<uint8_t>(d.begin() + 128 + 12 * f, d.begin() + 128 + 12 * f + 12))
            << f;
    }
    // One call releases the storage of all six faces.
    ImgMemFree(cube);
}

TEST(ImgDds, WriterHeadersReadBack) {
    struct Case {
        ImgFormat format;
        uint32_t pf;
    } cases[] = {{IMG_FMT_ARGB8888, 0x41}, {IMG_FMT_L8, 0x20000}, {IMG_FMT_A8, 0x2}, {IMG_FMT_RGB565, 0x40},
                 {IMG_FMT_VU88, 0x80000}, {IMG_FMT_AL88, 0x20001}, {IMG_FMT_R32F, 0x4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Level 0 is sized by the library for each format, so the fill covers it exactly.
        Level img(c.format, {4, 4}, std::vector<uint8_t>(ImgCalcLevelBytes(c.format, {4, 4}, 0), 0x5A), 3);
        std::vector<uint8_t> f = Write(ImgDdsWrite, img, c.format, {4, 4}, 3);
        uint32_t bytes = 0;
        for (uint32_t i = 0; i < 3; ++i) bytes += ImgCalcLevelBytes(c.format, {4, 4}, i);
        // The header is followed by the levels without gaps: for "ARGB 8888" 64 + 16 + 4 bytes,
        // 212 in all.
        ASSERT_EQ(f.size(), 128u + bytes);
        EXPECT_EQ(Le32(&f[80]), c.pf);
        if (c.format == IMG_FMT_ARGB8888) {
            EXPECT_EQ(Le32(&f[92]), 0xFF0000u);
            EXPECT_EQ(Le32(&f[104]), 0xFF000000u);
            // The capability bits for a texture, a mip chain and a surface with more than one
            // part.
            EXPECT_EQ(Le32(&f[108]), 0x401008u);
        }
        ImgFormat fmt;
        uint32_t n;
        ASSERT_TRUE(Accepts(ImgDdsTestPlain, f, &fmt, nullptr, &n));
        EXPECT_EQ(fmt, c.format);
        EXPECT_EQ(n, 3u);
    }
}

// ---- Codec interface

TEST(ImgFileCodec, RawWriterAndWriterChoice) {
    Level img(IMG_FMT_RGB565, {3, 2}, std::vector<uint8_t>(12, 1), 2);
    EXPECT_EQ(Write(ImgRawWrite, img, IMG_FMT_RGB565, {3, 2}).size(), 12u);
    // Raw output is bare pixels, 3 * 2 * 2 = 12 bytes, with nowhere to record a level count; a
    // request for two levels is refused.
    EXPECT_TRUE(Write(ImgRawWrite, img, IMG_FMT_RGB565, {3, 2}, 2).empty());
    // Lookup ignores case but matches the whole extension, so "jpeg" finds nothing.
    EXPECT_EQ(ImgFileFindWriter(u"JPG"), ImgFileFindWriter(u"jpg"));
    EXPECT_NE(ImgFileFindWriter(u"jpg"), nullptr);
    EXPECT_EQ(ImgFileFindWriter(u"jpeg"), nullptr);
    EXPECT_EQ(ImgFileFindWriter(u"Tga"), ImgTgaWrite);
    uint32_t count;
    const ImgReader* r = ImgFileGetReaders(&count);
    ASSERT_EQ(count, 7u);
    EXPECT_EQ(r[0].test, ImgAtexTest);
    // TGA is last in the table. Its header begins with no signature, so its test has less to
    // recognise a file by.
    EXPECT_EQ(r[6].test, ImgTgaTest);
}

// Every reader refuses empty and oversized images and cut-down files
// without reading past them (the sanitizers watch the reads).
TEST(ImgFileCodec, DamagedFilesAreRefused) {
    std::vector<std::vector<uint8_t>> files;
    Level rgb(IMG_FMT_RGB888, {4, 4}, std::vector<uint8_t>(48, 7));
    // The order matters: the field table below refers to these files by index, with 0 TGA, 1 BMP,
    // 3 PSD and 4 DDS.
    for (ImgWriter w : {ImgTgaWrite, ImgBmpWrite, ImgPcxWrite, ImgPsdWrite, ImgDdsWrite})
        files.push_back(Write(w, rgb, IMG_FMT_RGB888, {4, 4}));
    files.push_back(Write(ImgDcxWrite, rgb, IMG_FMT_RGB888, {4, 4}));
    for (const std::vector<uint8_t>& f : files) {
        ASSERT_FALSE(f.empty());
        ImgDecoded whole;
        ASSERT_TRUE(whole.Decode(f));
        // The step grows with the position: lengths 0 to 8 are all tried, then 10, 12 and so on.
        // Headers are thus cut densely without trying every length of a long file.
        for (size_t cut = 0; cut < f.size(); cut += 1 + cut / 8) {
            // A separate copy of exactly the cut length, so that a read past the cut leaves its
            // allocation and the sanitizers see it.
            std::vector<uint8_t> part(f.begin(), f.begin() + cut);
            ImgDecoded img;
            // The result is not checked because some cuts are valid input, such as run-length TGA
            // data that ends early.
            img.Decode(part);  // refused or read within its bytes
        }
    }
    // Zero and huge sides in the size fields.
    struct Field {
        size_t file, at;
        bool wide;
    } fields[] = {{0, 12, false}, {1, 18, true}, {3, 18, true}, {4, 16, true}};
    for (const Field& fd : fields)
        for (uint32_t v : {0u, 0x7FFFu, 0x10000u, 0x7FFFFFFFu}) {
            // A 16-bit field cannot hold these values; Put16 would turn 0x10000 into 0 and test
            // the wrong number.
            if (!fd.wide && v > 0xFFFF) continue;
            std::vector<uint8_t> f = files[fd.file];
            if (fd.file == 3) {  // big-endian
                f[fd.at] = uint8_t(v >> 24), f[fd.at + 1] = uint8_t(v >> 16), f[fd.at + 2] = uint8_t(v >> 8),
                f[fd.at + 3] = uint8_t(v);
            } else if (fd.wide) {
                Put32(f, fd.at, v);
            } else {
                Put16(f, fd.at, v);
            }
            ImgDecoded img;
            EXPECT_FALSE(img.Decode(f)) << fd.file << " " << v;
        }
}

}  // namespace
