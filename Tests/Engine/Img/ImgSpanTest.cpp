// Span routines: copies and the conversions between uncompressed formats,
// by their rules and against pixman.
#include "Engine/Img/ImgConverter.h"
#include "Engine/Img/ImgFmt.h"
#include "ImgTestUtil.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Whole bytes only: the division gives 1 to 4 for the uncompressed formats used here, but 0 for a
// format of fewer than 8 bits per pixel such as DXT1. Tests that include block formats therefore
// compute their row sizes from the bit count instead.
uint32_t BytesPerPixel(ImgFormat f) { return ImgFmtGetBitsPerPixel(f) / 8; }

// Converts `count` pixels in one row with the converter registered for the key.
Bytes Convert(ImgFormat target, ImgFormat source, const Bytes& src, uint32_t count, const uint32_t* srcPalette = nullptr,
              const ImgPaletteIndex* index = nullptr) {
    // A missing converter is reported with EXPECT and an empty result because the ASSERT macros
    // need a function returning void. Callers that index the result still need a registered
    // converter for the key.
    const ImgConverter* c = ImgConverterFind(target, source, 0);
    EXPECT_NE(c, nullptr) << target << " from " << source;
    if (!c)
        return {};
    // One guard byte of 0xCD follows the pixels. The pitch passed below counts it too, which does
    // no harm because a single row never steps to a second one.
    Bytes out(count * BytesPerPixel(target) + 1, 0xCD);
    ImgSize size{count, 1};
    c->ImgSpanConvert(out.data(), nullptr, index, int32_t(out.size()), src.data(), srcPalette, int32_t(src.size()),
                      &size);
    // The guard has to be intact before it is removed. Once popped, the result holds exactly count
    // pixels, so callers can compare whole buffers with ==.
    EXPECT_EQ(out.back(), 0xCD) << "wrote past the area";
    out.pop_back();
    return out;
}

// Packs the low bytesPerPixel bytes of each word without gaps. This relies on a little-endian
// machine: 0xF81F at 2 bytes becomes 1F F8, and at 3 bytes the top byte of an ARGB value is
// dropped.
Bytes Words(const std::vector<uint32_t>& words, uint32_t bytesPerPixel) {
    Bytes b(words.size() * bytesPerPixel);
    for (size_t i = 0; i < words.size(); ++i)
        std::memcpy(&b[i * bytesPerPixel], &words[i], bytesPerPixel);
    return b;
}

// Inverse of Words for pixel i, counted in pixels and not in bytes. The zero start matters: with 1
// to 3 bytes copied, the upper bytes would otherwise be indeterminate and comparisons with a full
// word would fail at random.
uint32_t Word(const Bytes& b, size_t i, uint32_t bytesPerPixel) {
    uint32_t v = 0;
    std::memcpy(&v, &b[i * bytesPerPixel], bytesPerPixel);
    return v;
}

// Every value of a narrow format, or a spread of ARGB colours.
std::vector<uint32_t> AllValues(uint32_t bits) {
    // Gives 256 values for 8 bits and 65536 for 16, each equal to its own index. The shift needs
    // bits below 32, so 32-bit formats take SomeColours instead.
    std::vector<uint32_t> v(1u << bits);
    for (uint32_t i = 0; i < v.size(); ++i)
        v[i] = i;
    return v;
}

// Returns 20256 colours, 256 greys followed by 20000 pseudo-random words, the same list on each
// call. Tests depend on that when they build the source and the expected values separately.
std::vector<uint32_t> SomeColours() {
    std::vector<uint32_t> v;
    for (uint32_t c = 0; c < 256; ++c)
        v.push_back(c * 0x01010101u);  // every grey with its own alpha
    // A fixed seed and unsigned arithmetic that wraps at 32 bits make a failing colour come back
    // on the next run.
    uint32_t x = 0x12345678;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1664525u + 1013904223u;
        v.push_back(x);
    }
    return v;
}

// Test pixels of a format: every value of the 8- and 16-bit formats, a
// spread of colours for the wider ones; a multiple of 256 in number.
std::vector<uint32_t> Samples(ImgFormat f) {
    // The narrow formats give 256 or 65536 values, already multiples of 256. The wide ones give
    // 20256, which the resize cuts to 20224, or 79 rows of 256. PixmanConvert needs this since it
    // lays the pixels out 256 to a row.
    std::vector<uint32_t> v = BytesPerPixel(f) <= 2 ? AllValues(BytesPerPixel(f) * 8) : SomeColours();
    v.resize(v.size() / 256 * 256);
    return v;
}

TEST(ImgSpanCopy, BlockCopiesCoverWholeBlocksOnly) {
    // 3 x 5 pixels in a block format: 1 x 2 blocks, 8 or 16 bytes per row of blocks.
    for (ImgFormat f : {IMG_FMT_DXT1, IMG_FMT_DXT5}) {
        // The size of one 4 x 4 block in bytes, and so the number of bytes expected in each row of
        // blocks for an image 3 pixels wide.
        const uint32_t block = f == IMG_FMT_DXT1 ? 8 : 16;
        // The pitch has room for three blocks and the buffer for three block rows, while the 3 x 5
        // image fills one block in two rows. For DXT1 that means bytes 0 to 7 and 24 to 31 of 72
        // change, and the rest must keep 0xEE.
        const int32_t pitch = int32_t(block * 3);
        Bytes src(pitch * 3), dst(pitch * 3, 0xEE);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = uint8_t(i * 7 + 1);
        // The size is in pixels even for block formats, while the pitch is the byte distance
        // between rows of blocks. The copy has to round 3 up to one block and 5 up to two.
        ImgSize size{3, 5};
        ImgConverterFind(f, f, 0)->ImgSpanConvert(dst.data(), nullptr, nullptr, pitch, src.data(), nullptr, pitch,
                                                  &size);
        for (int32_t i = 0; i < int32_t(dst.size()); ++i) {
            // Dividing by the pitch gives the block row and the remainder gives the byte within
            // it, so this is the exact rectangle the copy may touch.
            bool inside = i / pitch < 2 && i % pitch < int32_t(block);
            EXPECT_EQ(dst[i], inside ? src[i] : 0xEE) << f << " byte " << i;
        }
    }
}

TEST(ImgSpanCopy, PaddedAndContiguousRowsGiveTheSamePixels) {
    // Runs through the block formats as well, so the same checks cover copies by pixel rows and by
    // block rows.
    for (ImgFormat f = 0; f < IMG_FMT_COUNT; ++f) {
        SCOPED_TRACE(f);
        // Neither 7 nor 9 is a multiple of 4, so block formats have partly used blocks at the
        // right and bottom edges, and those must be copied whole.
        const ImgSize size{7, 9};
        const bool blocks = ImgFmtGetFlags(f) & IMG_FMT_FLAG_BLOCKS;
        // A block row is 4 pixel rows: (width rounded up to 4) x 4 x bits / 8 bytes.
        const uint32_t row = (blocks ? ((size.width + 3) & ~3u) * 4 : size.width) * ImgFmtGetBitsPerPixel(f) / 8;
        // Height 9 gives (9 + 3) / 4 = 3 block rows. With 4 bits per pixel the row above is 8 x 4
        // x 4 / 8 = 16 bytes, two blocks of 8.
        const uint32_t rows = blocks ? (size.height + 3) / 4 : size.height;
        Bytes src(row * rows);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = uint8_t(i * 13 + 5);
        const ImgConverter* c = ImgConverterFind(f, f, 0);
        ASSERT_NE(c, nullptr);
        // Here both pitches equal the row size, so the image is one unbroken run of bytes. The
        // second copy below has gaps in the target and must go row by row to give the same pixels.
        Bytes packed(row * rows, 0);
        c->ImgSpanConvert(packed.data(), nullptr, nullptr, int32_t(row), src.data(), nullptr, int32_t(row), &size);
        EXPECT_EQ(packed, src);
        // Five bytes of padding also put later target rows at addresses that are not multiples of
        // 4.
        const uint32_t pad = row + 5;
        Bytes padded(pad * rows, 0x77);
        c->ImgSpanConvert(padded.data(), nullptr, nullptr, int32_t(pad), src.data(), nullptr, int32_t(row), &size);
        for (uint32_t y = 0; y < rows; ++y) {
            EXPECT_EQ(0, std::memcmp(&padded[y * pad], &src[y * row], row));
            // The first padding byte of each row catches a copy that runs on past the row, for
            // instance one that treats the padded target as contiguous.
            EXPECT_EQ(padded[y * pad + row], 0x77);
        }
    }
}

// Widening of every value of each narrow source format equals the single
// value conversion of the format table.
TEST(ImgSpanWiden, EveryValueMatchesTheFormatRule) {
    for (ImgFormat f : {IMG_FMT_ARGB4444, IMG_FMT_ARGB1555, IMG_FMT_RGB565, IMG_FMT_RGB555, IMG_FMT_AL88,
                        IMG_FMT_AL44, IMG_FMT_AL8, IMG_FMT_L8, IMG_FMT_A8}) {
        SCOPED_TRACE(f);
        const uint32_t bpp = BytesPerPixel(f);
        // All values go through as one long row, 65536 pixels for the 16-bit formats, so pixel i
        // of the output belongs to value i.
        const std::vector<uint32_t> values = AllValues(bpp * 8);
        const Bytes out = Convert(IMG_FMT_ARGB8888, f, Words(values, bpp), uint32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) {
            // The expected value comes from the conversion of a single colour, so the span loops
            // are checked against a separate routine. For "RGB 555", 0x8000 has to widen exactly
            // as 0x0000 does, to opaque black.
            uint32_t want = ImgFmtConvertColor(IMG_FMT_ARGB8888, f, values[i]);
            if (f == IMG_FMT_RGB555)
                want = ImgFmtConvertColor(IMG_FMT_ARGB8888, f, values[i] & 0x7FFF);  // bit 15 ignored
            ASSERT_EQ(Word(out, i, 4), want) << std::hex << values[i];
        }
    }
}

TEST(ImgSpanNarrow, ChannelFormatsMatchTheFormatRule) {
    const std::vector<uint32_t> colours = SomeColours();
    const Bytes src = Words(colours, 4);
    for (ImgFormat f : {IMG_FMT_XRGB8888, IMG_FMT_ARGB4444, IMG_FMT_ARGB1555, IMG_FMT_RGB888, IMG_FMT_RGB565,
                        IMG_FMT_RGB555, IMG_FMT_A8}) {
        SCOPED_TRACE(f);
        const Bytes out = Convert(f, IMG_FMT_ARGB8888, src, uint32_t(colours.size()));
        for (size_t i = 0; i < colours.size(); ++i) {
            // "XRGB 8888" takes the word unchanged: the alpha of the source stays in the byte that
            // has no meaning there, and is not forced to 255. The other formats follow the single
            // colour conversion.
            uint32_t want = f == IMG_FMT_XRGB8888 ? colours[i] : ImgFmtConvertColor(f, IMG_FMT_ARGB8888, colours[i]);
            ASSERT_EQ(Word(out, i, BytesPerPixel(f)), want) << std::hex << colours[i];
        }
    }
    // The luminance formats take the weighted luminance.
    const Bytes l8 = Convert(IMG_FMT_L8, IMG_FMT_ARGB8888, src, uint32_t(colours.size()));
    const Bytes al8 = Convert(IMG_FMT_AL8, IMG_FMT_ARGB8888, src, uint32_t(colours.size()));
    const Bytes al88 = Convert(IMG_FMT_AL88, IMG_FMT_ARGB8888, src, uint32_t(colours.size()));
    const Bytes al44 = Convert(IMG_FMT_AL44, IMG_FMT_ARGB8888, src, uint32_t(colours.size()));
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t c = colours[i];
        ASSERT_EQ(l8[i], ImgBltLuminance(c));
        // "AL 8" has one byte for both alpha and luminance. Narrowing stores the luminance, so the
        // source alpha is lost and the result equals that of "L 8".
        ASSERT_EQ(al8[i], ImgBltLuminance(c));
        ASSERT_EQ(Word(al88, i, 2), ImgBltPackAl88(c));
        ASSERT_EQ(al44[i], ImgBltPackAl44(c));
    }
}

TEST(ImgSpan, NamedCases) {
    struct Case {
        ImgFormat target, source;
        uint32_t in, out;
    };
    // In "VU 88" the high byte is V (green) and the low byte is U (red), both signed. 0x7F00 gives
    // G = 127 + 128 = 255 and R = 0 + 128 = 128, with blue and alpha filled with 255: 0xFF80FFFF.
    // The 0x7F and 0x80 alphas stand on either side of the threshold for the single alpha bit of
    // "ARGB 1555".
    const Case cases[] = {
        {IMG_FMT_ARGB8888, IMG_FMT_RGB565, 0xF81F, 0xFFFF00FF},
        {IMG_FMT_ARGB8888, IMG_FMT_ARGB4444, 0x8F00, 0x88FF0000},
        {IMG_FMT_RGB565, IMG_FMT_ARGB8888, 0xFF808080, (16u << 11) | (32u << 5) | 16u},
        {IMG_FMT_L8, IMG_FMT_ARGB8888, 0xFF808080, 128},
        {IMG_FMT_ARGB4444, IMG_FMT_ARGB8888, 0x12345678, 0x1357},
        {IMG_FMT_ARGB1555, IMG_FMT_ARGB8888, 0x7F000000, 0},
        {IMG_FMT_ARGB1555, IMG_FMT_ARGB8888, 0x80000000, 0x8000},
        {IMG_FMT_ARGB8888, IMG_FMT_ARGB1555, 0x8000, 0xFF000000},
        {IMG_FMT_ARGB8888, IMG_FMT_VU88, 0x7F00, 0xFF80FFFF},
        {IMG_FMT_VU88, IMG_FMT_ARGB8888, 0xFF80FF00, 0x7F00},
        {IMG_FMT_ARGB8888, IMG_FMT_VU88, 0x80FF, 0xFF7F00FF},
        {IMG_FMT_ARGB4444, IMG_FMT_A8, 128, 0x8FFF},
        {IMG_FMT_ARGB8888, IMG_FMT_XRGB8888, 0x12345678, 0xFF345678},
        {IMG_FMT_XRGB8888, IMG_FMT_ARGB8888, 0x12345678, 0x12345678},
        {IMG_FMT_ARGB8888, IMG_FMT_AL8, 0x5A, 0x5A5A5A5A},
        {IMG_FMT_ARGB8888, IMG_FMT_A8, 0x40, 0x40FFFFFF},
        {IMG_FMT_ARGB8888, IMG_FMT_AL88, 0x40C0, 0x40C0C0C0},
        {IMG_FMT_RGB555, IMG_FMT_ARGB8888, 0xFFFFFFFF, 0x7FFF},
        {IMG_FMT_ARGB8888, IMG_FMT_RGB555, 0x8000, 0xFF000000},
        {IMG_FMT_RGB565, IMG_FMT_L8, 0x80, (16u << 11) | (32u << 5) | 16u},
    };
    for (const Case& c : cases) {
        // One pixel per call, so a failure names a single colour. The input is cut to the source's
        // own pixel size and the output is widened with zeros for the comparison.
        const Bytes out = Convert(c.target, c.source, Words({c.in}, BytesPerPixel(c.source)), 1);
        EXPECT_EQ(Word(out, 0, BytesPerPixel(c.target)), c.out)
            << c.target << " from " << c.source << " of " << std::hex << c.in;
    }
}

TEST(ImgSpan, R32fRoundsDownAndClampsOutOfRangeValues) {
    // Scaling is by 255 with the fraction dropped: 0.5 gives 127.5 and so 127, and 0.999 gives
    // 254.745 and so 254. 5e9 does not fit a 32-bit integer even before scaling, which tests that
    // large values still reach the clamp. NaN must become 0 and infinity 255.
    const float values[] = {0.0f, 0.5f, 1.0f, 0.999f, 1.0f / 255.0f, -0.25f, 3.0f, 5e9f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    // Same order as the values above. Each entry is the grey level that appears in R, G and B,
    // under an alpha of 255.
    const uint32_t want[] = {0, 127, 255, 254, 1, 0, 255, 255, 0, 255};
    Bytes src(sizeof values);
    std::memcpy(src.data(), values, sizeof values);
    const Bytes out = Convert(IMG_FMT_ARGB8888, IMG_FMT_R32F, src, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Word(out, i, 4), 0xFF000000u | want[i] * 0x010101u) << values[i];
}

// The luminance and signed formats against values worked out by hand from
// their rules: L = (14443 R + 46649 G + 4701 B) >> 16, 4-bit reduction
// ((x + 1) x 15 + 128) >> 8, and U = R - 128, V = G - 128 as signed bytes.
TEST(ImgSpanNarrow, LuminanceAndSignedFormatsMatchHandWorkedValues) {
    struct Case {
        uint32_t argb, al88, al44, al8, vu88;
    };
    // For 0x80FF0000, L = 14443 x 255 >> 16 = 56 = 0x38. Its 4-bit form is (57 x 15 + 128) >> 8 =
    // 3 and that of alpha 0x80 is (129 x 15 + 128) >> 8 = 8, hence 0x83. U = 255 - 128 = 0x7F and
    // V = 0 - 128 = 0x80, hence 0x807F. The weights add up to 65793, so white gives exactly
    // 0xFFFFFF >> 16 = 255 without overflowing a byte.
    const Case cases[] = {
        {0xFFFFFFFF, 0xFFFF, 0xFF, 0xFF, 0x7F7F}, {0x00000000, 0x0000, 0x00, 0x00, 0x8080},
        {0x80FF0000, 0x8038, 0x83, 0x38, 0x807F}, {0x7F00FF00, 0x7FB5, 0x8B, 0xB5, 0x7F80},
        {0x400000FF, 0x4012, 0x41, 0x12, 0x8080}, {0xC0123456, 0xC02F, 0xB3, 0x2F, 0xB492},
        {0x01808080, 0x0180, 0x08, 0x80, 0x0000}, {0xFE7F8081, 0xFE80, 0xF8, 0x80, 0x00FF},
        {0x08F0E0D0, 0x08E3, 0x1D, 0xE3, 0x6070}, {0x88776655, 0x8868, 0x86, 0x68, 0xE6F7},
    };
    // Five rounds of the table: 50 pixels, so both the 16-pixel blocks and
    // the single-pixel tail run.
    std::vector<uint32_t> colours;
    // Ten colours do not divide evenly into 16, so each one falls at a different position within a
    // block in each round: the first lands at 0, 10, 4, 14 and 8. The 50 pixels make three blocks
    // of 16 and a tail of 2.
    for (int round = 0; round < 5; ++round)
        for (const Case& c : cases)
            colours.push_back(c.argb);
    const Bytes src = Words(colours, 4);
    const uint32_t n = uint32_t(colours.size());
    const Bytes al88 = Convert(IMG_FMT_AL88, IMG_FMT_ARGB8888, src, n);
    const Bytes al44 = Convert(IMG_FMT_AL44, IMG_FMT_ARGB8888, src, n);
    const Bytes al8 = Convert(IMG_FMT_AL8, IMG_FMT_ARGB8888, src, n);
    const Bytes vu88 = Convert(IMG_FMT_VU88, IMG_FMT_ARGB8888, src, n);
    for (uint32_t i = 0; i < n; ++i) {
        // The colours repeat in table order, so the remainder by the table length finds the
        // expected row again.
        const Case& c = cases[i % std::size(cases)];
        SCOPED_TRACE(testing::Message() << std::hex << c.argb << " at " << std::dec << i);
        EXPECT_EQ(Word(al88, i, 2), c.al88);
        EXPECT_EQ(al44[i], c.al44);
        EXPECT_EQ(al8[i], c.al8);
        EXPECT_EQ(Word(vu88, i, 2), c.vu88);
    }
}

TEST(ImgSpan, PalettesInAndOut) {
    uint32_t palette[256];
    // Multiplying by an odd constant spreads the index over the word, and the XOR varies the alpha
    // byte, so a wrong index or a lost alpha shows up as a wrong colour.
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = (i * 0x9E3779B9u) ^ (i << 24);
    Bytes indices(256);
    // The indices run backwards, so pixel 0 must read entry 255. An output that merely copied the
    // palette in order would fail.
    for (uint32_t i = 0; i < 256; ++i)
        indices[i] = uint8_t(255 - i);
    const Bytes argb = Convert(IMG_FMT_ARGB8888, IMG_FMT_P8, indices, 256, palette);
    const Bytes rgb = Convert(IMG_FMT_RGB888, IMG_FMT_P8, indices, 256, palette);
    // The direct palette conversion to "RGB 888" must equal looking up the full colour first and
    // then dropping its alpha.
    const Bytes twoStep = Convert(IMG_FMT_RGB888, IMG_FMT_ARGB8888, argb, 256);
    for (uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(Word(argb, i, 4), palette[255 - i]);  // alpha included
    EXPECT_EQ(rgb, twoStep);

    // Into "P 8": the 565 code's entry for opaque pixels, entry 65536 otherwise.
    static ImgPaletteIndex index;
    // Each 565 code gets a byte that depends on its high bits too, so neighbouring codes and codes
    // 256 apart give different results.
    for (uint32_t k = 0; k < ImgPaletteIndex::kEntries; ++k)
        index.entry[k] = uint8_t(k * 31 + (k >> 8));
    // Set after the loop so that the loop cannot overwrite it. 0xAB is also the value of some
    // ordinary entries, so it marks the expected result rather than a unique one.
    index.entry[ImgPaletteIndex::kTransparent] = 0xAB;
    const std::vector<uint32_t> colours = SomeColours();
    const Bytes p8 = Convert(IMG_FMT_P8, IMG_FMT_ARGB8888, Words(colours, 4), uint32_t(colours.size()), nullptr, &index);
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t c = colours[i];
        const uint32_t code = ImgFmtConvertColor(IMG_FMT_RGB565, IMG_FMT_ARGB8888, c);
        // Alpha 128 is the lowest value that counts as opaque. Below it the colour is ignored and
        // the transparent entry is taken, whatever the 565 code.
        ASSERT_EQ(p8[i], (c >> 24) >= 128 ? index.entry[code] : 0xAB) << std::hex << c;
    }
    // The threshold case worked out: alpha is exactly 0x80, and pure red has the 565 code 31 << 11
    // = 63488.
    EXPECT_EQ(Convert(IMG_FMT_P8, IMG_FMT_ARGB8888, Words({0x80FF0000}, 4), 1, nullptr, &index)[0], index.entry[63488]);
}

TEST(ImgSpan, DirectShortcutsEqualTheTwoStepConversion) {
    const Bytes all = Words(AllValues(8), 1);
    // These two keys have converters that skip "ARGB 8888". All 256 source bytes must give the
    // same pixels as going through it, so a change of rounding in one route must be made in the
    // other.
    for (auto [target, source] : {std::pair{IMG_FMT_ARGB4444, IMG_FMT_A8}, std::pair{IMG_FMT_RGB565, IMG_FMT_L8}}) {
        const Bytes direct = Convert(target, source, all, 256);
        const Bytes viaArgb = Convert(target, IMG_FMT_ARGB8888, Convert(IMG_FMT_ARGB8888, source, all, 256), 256);
        EXPECT_EQ(direct, viaArgb) << target << " from " << source;
    }
}

TEST(ImgSpan, RoundTripsThroughArgb) {
    // Every format but "R 32F" and "AL 8" comes back unchanged from "ARGB 8888".
    for (ImgFormat f : {IMG_FMT_XRGB8888, IMG_FMT_ARGB4444, IMG_FMT_ARGB1555, IMG_FMT_RGB888, IMG_FMT_RGB565,
                        IMG_FMT_RGB555, IMG_FMT_AL88, IMG_FMT_AL44, IMG_FMT_L8, IMG_FMT_A8, IMG_FMT_VU88}) {
        SCOPED_TRACE(f);
        const uint32_t bpp = BytesPerPixel(f);
        std::vector<uint32_t> values = Samples(f);
        for (uint32_t& v : values) {
            // Widening ignores bit 15 and narrowing writes it as 0, so a source value with that
            // bit set could not come back unchanged.
            if (f == IMG_FMT_RGB555) v &= 0x7FFF;
            if (f == IMG_FMT_RGB888) v &= 0xFFFFFF;
            if (f == IMG_FMT_XRGB8888) v |= 0xFF000000;  // the byte without meaning reads back as 255
        }
        const Bytes src = Words(values, bpp);
        // The inner call widens and the outer one narrows. Equality needs the narrowing to undo
        // the widening for each field value, which the luminance formats satisfy because a grey v
        // has the luminance 65793 x v >> 16 = v for v up to 255.
        const Bytes back = Convert(f, IMG_FMT_ARGB8888, Convert(IMG_FMT_ARGB8888, f, src, uint32_t(values.size())),
                                   uint32_t(values.size()));
        EXPECT_EQ(back, src);
    }
    // "AL 8" keeps the byte only where alpha equals the luminance, as for greys.
    const Bytes all = Words(AllValues(8), 1);
    // A byte v widens to alpha, red, green and blue all equal to v. The luminance of that grey is
    // v again, so the whole range survives.
    EXPECT_EQ(Convert(IMG_FMT_AL8, IMG_FMT_ARGB8888, Convert(IMG_FMT_ARGB8888, IMG_FMT_AL8, all, 256), 256), all);
}

TEST(ImgSpan, OddPitchesAndUnalignedRows) {
    // "RGB 888" rows of 5 pixels (15 bytes) leave every other row unaligned.
    const ImgSize size{5, 4};
    // The rows start at bytes 0, 15, 30 and 45, with no padding between them.
    Bytes src(15 * 4);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i * 11);
    // The extra byte lets the pixels start one past the beginning of the buffer, so the 32-bit
    // pixels lie at odd addresses.
    Bytes argb(4 * 5 * 4 + 1);
    ImgConverterFind(IMG_FMT_ARGB8888, IMG_FMT_RGB888, 0)
        ->ImgSpanConvert(argb.data() + 1, nullptr, nullptr, 20, src.data(), nullptr, 15, &size);
    Bytes back(15 * 4);
    ImgConverterFind(IMG_FMT_RGB888, IMG_FMT_ARGB8888, 0)
        ->ImgSpanConvert(back.data(), nullptr, nullptr, 15, argb.data() + 1, nullptr, 20, &size);
    // "RGB 888" has no alpha, so the 255 filled in by widening is dropped again and the bytes must
    // match exactly.
    EXPECT_EQ(back, src);
    Bytes rgb565(2 * 5 * 4 + 1);
    ImgConverterFind(IMG_FMT_RGB565, IMG_FMT_ARGB8888, 0)
        ->ImgSpanConvert(rgb565.data() + 1, nullptr, nullptr, 10, argb.data() + 1, nullptr, 20, &size);
    // Both pitches equal the packed row size, 20 and 10 bytes, so one index from 0 to 19 walks all
    // four rows.
    for (uint32_t i = 0; i < 20; ++i) {
        uint32_t c, v = 0;
        // The pixels lie at odd addresses, so they are read with memcpy and not through a cast
        // pointer. Only two bytes of v are filled below, which is why it starts at 0.
        std::memcpy(&c, argb.data() + 1 + 4 * i, 4);
        std::memcpy(&v, rgb565.data() + 1 + 2 * i, 2);
        EXPECT_EQ(v, ImgFmtConvertColor(IMG_FMT_RGB565, IMG_FMT_ARGB8888, c));
    }
}

// Rows of every width from 1 to 40, so that the 16- and 8-pixel blocks and
// the single-pixel tail all meet, at odd pitches from unaligned starts: each
// pixel equals the same converter's result for that pixel alone, and nothing
// outside the rows is written.
TEST(ImgSpan, EveryRowWidthGivesThePixelByPixelResult) {
    // Static because the table has more than 65536 entries, which is a lot for a stack frame.
    static ImgPaletteIndex index;
    for (uint32_t k = 0; k < ImgPaletteIndex::kEntries; ++k)
        index.entry[k] = uint8_t(k * 131 + (k >> 9));
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = i * 0x9E3779B9u;
    std::vector<std::pair<ImgFormat, ImgFormat>> keys;  // target, source
    // Stopping before DXT1 relies on the enum listing the uncompressed formats first. A block
    // format in this range would break the arithmetic below, which assumes whole bytes per pixel
    // and rows of single pixels.
    for (ImgFormat f = 1; f < IMG_FMT_DXT1; ++f) {
        keys.push_back({IMG_FMT_ARGB8888, f});
        // "R 32F" is tested as a source only. A key without a converter would stop the test at the
        // null check below.
        if (f != IMG_FMT_R32F)
            keys.push_back({f, IMG_FMT_ARGB8888});
    }
    // These last three keys go directly from one narrow format to another, so the loop above does
    // not reach them.
    keys.push_back({IMG_FMT_RGB888, IMG_FMT_P8});
    keys.push_back({IMG_FMT_RGB565, IMG_FMT_L8});
    keys.push_back({IMG_FMT_ARGB4444, IMG_FMT_A8});
    constexpr uint8_t kUntouched = 0xEE;
    // The generator state carries on over all keys and widths, so each run of a row sees different
    // bytes, yet the whole sequence repeats from one run of the test to the next.
    uint32_t x = 17;
    for (auto [target, source] : keys) {
        SCOPED_TRACE(testing::Message() << target << " from " << source);
        const ImgConverter* c = ImgConverterFind(target, source, 0);
        ASSERT_NE(c, nullptr);
        const uint32_t tb = BytesPerPixel(target), sb = BytesPerPixel(source);
        for (uint32_t w = 1; w <= 40; ++w) {
            // The target pitch leaves one guard byte after each row, and the source pitch three
            // spare bytes. Five pixels from "ARGB 8888" to "RGB 565" give sp = 23 and tp = 11,
            // with a target buffer of 1 + 33 bytes.
            const uint32_t rows = 3, sp = w * sb + 3, tp = w * tb + 1;
            Bytes src(1 + sp * rows);
            for (size_t i = 0; i < src.size(); ++i) {
                x = x * 1664525u + 1013904223u;
                // The top byte is taken because the low bits of such a generator repeat with a
                // short period.
                src[i] = uint8_t(x >> 24);
            }
            if (source == IMG_FMT_R32F)  // values around 0..1, with some outside
                for (uint32_t y = 0; y < rows; ++y)
                    for (uint32_t i = 0; i < w; ++i) {
                        // Reads the random byte already in place and then overwrites all four
                        // bytes of the pixel with the float. Bytes 0 to 255 map to -0.1 up to
                        // 1.175, so both clamps are reached, while random bit patterns would
                        // mostly lie far outside 0 to 1.
                        const float v = float(src[1 + y * sp + 4 * i]) / 200.0f - 0.1f;
                        std::memcpy(&src[1 + y * sp + 4 * i], &v, 4);
                    }
            Bytes dst(1 + tp * rows, kUntouched);
            const ImgSize size{w, rows};
            // The palettes and the index table are passed for every key, so one call serves
            // direct, palette source and palette target converters alike.
            c->ImgSpanConvert(dst.data() + 1, palette, &index, int32_t(tp), src.data() + 1, palette, int32_t(sp),
                              &size);
            ASSERT_EQ(dst[0], kUntouched);
            for (uint32_t y = 0; y < rows; ++y) {
                ASSERT_EQ(dst[1 + y * tp + w * tb], kUntouched) << "width " << w << " row " << y;
                for (uint32_t i = 0; i < w; ++i) {
                    // Four bytes hold the widest pixel here. The reference is the same converter
                    // at width 1, so this test shows that block and tail code agree with each
                    // other; the colour rules themselves are checked by the other tests.
                    uint8_t one[4] = {};
                    const ImgSize px{1, 1};
                    c->ImgSpanConvert(one, palette, &index, int32_t(tb), &src[1 + y * sp + i * sb], palette,
                                      int32_t(sb), &px);
                    ASSERT_EQ(0, std::memcmp(&dst[1 + y * tp + i * tb], one, tb))
                        << "width " << w << " row " << y << " pixel " << i;
                }
            }
        }
    }
}

// ---- Against pixman ----

struct PixmanPair {
    // The two formats of a pair must have the same bit layout, since the same source bytes are
    // handed to both libraries and the results are compared word for word.
    ImgFormat ours;
    pixman_format_code_t theirs;
};

const PixmanPair kPixman[] = {
    {IMG_FMT_XRGB8888, PIXMAN_x8r8g8b8}, {IMG_FMT_ARGB4444, PIXMAN_a4r4g4b4}, {IMG_FMT_ARGB1555, PIXMAN_a1r5g5b5},
    {IMG_FMT_RGB888, PIXMAN_r8g8b8},     {IMG_FMT_RGB565, PIXMAN_r5g6b5},     {IMG_FMT_RGB555, PIXMAN_x1r5g5b5},
    {IMG_FMT_A8, PIXMAN_a8},
};

// Converts a 256-pixel-wide image with pixman's SRC composite.
Bytes PixmanConvert(pixman_format_code_t to, pixman_format_code_t from, const Bytes& src, uint32_t pixels) {
    // A remainder of pixels beyond a full row of 256 would be dropped without notice, so callers
    // pass a multiple of 256.
    const int width = 256, height = int(pixels / 256);
    const int fromBpp = PIXMAN_FORMAT_BPP(from) / 8, toBpp = PIXMAN_FORMAT_BPP(to) / 8;
    // pixman works on 32-bit words and needs a stride that is a multiple of 4 bytes. Storing the
    // pixels in uint32_t vectors gives the alignment, and a width of 256 gives a valid stride at
    // 1, 2, 3 or 4 bytes per pixel.
    std::vector<uint32_t> s((size_t(width) * fromBpp * height + 3) / 4), d((size_t(width) * toBpp * height + 3) / 4);
    std::memcpy(s.data(), src.data(), size_t(width) * fromBpp * height);
    // The images use the memory of s and d directly and do not own it, so both vectors must
    // outlive them. Releasing the images afterwards leaves the result in d.
    pixman_image_t* si = pixman_image_create_bits(from, width, height, s.data(), width * fromBpp);
    pixman_image_t* di = pixman_image_create_bits(to, width, height, d.data(), width * toBpp);
    // SRC replaces the target pixels, alpha included, without blending, which makes the composite
    // a plain format conversion. There is no mask image.
    pixman_image_composite32(PIXMAN_OP_SRC, si, nullptr, di, 0, 0, 0, 0, 0, 0, width, height);
    pixman_image_unref(si);
    pixman_image_unref(di);
    Bytes out(size_t(width) * toBpp * height);
    std::memcpy(out.data(), d.data(), out.size());
    return out;
}

TEST(ImgSpanPixman, WideningIsBitExact) {
    for (const PixmanPair& p : kPixman) {
        SCOPED_TRACE(p.ours);
        const uint32_t bpp = BytesPerPixel(p.ours);
        // For "XRGB 8888" the top byte of these samples varies, so the comparison also shows that
        // both libraries ignore it and return 255.
        const std::vector<uint32_t> values = Samples(p.ours);
        const Bytes src = Words(values, bpp);
        const Bytes ours = Convert(IMG_FMT_ARGB8888, p.ours, src, uint32_t(values.size()));
        const Bytes theirs = PixmanConvert(PIXMAN_a8r8g8b8, p.theirs, src, uint32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) {
            // Apart from "A 8", the whole word is compared, so the filled-in alpha of formats
            // without one must match as well.
            uint32_t o = Word(ours, i, 4), t = Word(theirs, i, 4);
            // pixman widens "A 8" to black with that alpha; this library to white.
            if (p.ours == IMG_FMT_A8) {
                EXPECT_EQ(o & 0xFFFFFF, 0xFFFFFFu);
                o >>= 24, t >>= 24;
            }
            ASSERT_EQ(o, t) << std::hex << values[i];
        }
    }
}

TEST(ImgSpanPixman, NarrowingIsExactOnFieldValuesAndWithinOneStepElsewhere) {
    for (const PixmanPair& p : kPixman) {
        SCOPED_TRACE(p.ours);
        const uint32_t bpp = BytesPerPixel(p.ours);
        // (1) colours whose channels are widened field values: both must give
        // the field values back exactly.
        const std::vector<uint32_t> exact = Samples(p.ours);
        // Widening the samples produces colours that sit exactly on field values, where truncating
        // and rounding cannot differ.
        const Bytes wide = Convert(IMG_FMT_ARGB8888, p.ours, Words(exact, bpp), uint32_t(exact.size()));
        EXPECT_EQ(Convert(p.ours, IMG_FMT_ARGB8888, wide, uint32_t(exact.size())),
                  PixmanConvert(p.theirs, PIXMAN_a8r8g8b8, wide, uint32_t(exact.size())));

        // (2) any colour: pixman truncates, this library rounds (to the nearer
        // field value, or nearly); per channel the two fields differ by at most one.
        std::vector<uint32_t> colours = SomeColours();
        colours.resize(colours.size() / 256 * 256);
        const Bytes src = Words(colours, 4);
        const Bytes ours = Convert(p.ours, IMG_FMT_ARGB8888, src, uint32_t(colours.size()));
        const Bytes theirs = PixmanConvert(p.theirs, PIXMAN_a8r8g8b8, src, uint32_t(colours.size()));
        const ImgChannelMasks m = ImgFmtGetMasks(p.ours);
        uint32_t same = 0;
        for (size_t i = 0; i < colours.size(); ++i) {
            // Both words are read at the target's pixel size, so the count of equal pixels below
            // compares all stored bits, including any that belong to no channel.
            const uint32_t o = Word(ours, i, bpp), t = Word(theirs, i, bpp);
            same += o == t;
            for (uint32_t mask : {m.blue, m.green, m.red, m.alpha}) {
                // A format lacks some channels and has a zero mask for them. They must be skipped
                // because __builtin_ctz is undefined for 0.
                if (!mask)
                    continue;
                const uint32_t shift = uint32_t(__builtin_ctz(mask));
                // Fields are compared after shifting down, since one step of red in "RGB 565" is
                // 2048 in the whole word. For a 4-bit field the value 12 truncates to 0, while the
                // nearest step, 12 x 15 / 255 = 0.7, is 1.
                const uint32_t of = (o & mask) >> shift, tf = (t & mask) >> shift;
                // The fields are turned into signed numbers first, because an unsigned difference
                // would wrap when pixman's field is the larger.
                ASSERT_LE(uint32_t(std::abs(int(of) - int(tf))), 1u) << std::hex << colours[i] << " mask " << mask;
            }
        }
        if (bpp == 4 || p.ours == IMG_FMT_RGB888 || p.ours == IMG_FMT_A8) {
            EXPECT_EQ(same, colours.size());  // no narrowing at all
        }
    }
}

// pixman's indexed 8-bit format reads each byte through a 256-colour table,
// as "P 8" does through its palette.
TEST(ImgSpanPixman, PaletteImagesDecodeLikeIndexedC8) {
    static pixman_indexed_t indexed;  // 64 KB of reverse table: not on the stack
    uint32_t palette[256];
    uint32_t x = 0x2468ACE1;
    for (uint32_t i = 0; i < 256; ++i) {
        x = x * 1664525u + 1013904223u;
        // The transparent entries keep their colour bits, so the test also shows that neither side
        // clears or scales the colour by an alpha of 0.
        palette[i] = i < 4 ? x & 0x00FFFFFF : x;  // a few fully transparent entries
        indexed.rgba[i] = palette[i];
    }
    // Tells pixman that the table holds colours and not greys. Only the forward table is filled:
    // the indexed image is read and never written here, so the reverse table stays zero.
    indexed.color = 1;
    const uint32_t width = 256, height = 16;
    Bytes indices(width * height);
    // As 7 is odd, each row of 256 pixels contains every index once, and i / 256 shifts the
    // pattern by one from row to row.
    for (uint32_t i = 0; i < indices.size(); ++i)
        indices[i] = uint8_t(i * 7 + i / 256);
    // The source holds four 8-bit pixels to a word and the target one pixel to a word.
    std::vector<uint32_t> s(indices.size() / 4), d(indices.size());
    std::memcpy(s.data(), indices.data(), indices.size());
    pixman_image_t* si = pixman_image_create_bits(PIXMAN_c8, width, height, s.data(), width);
    // Must come before the composite, which looks up each pixel in this table. The image keeps a
    // pointer to it, so the table has to live as long as the image.
    pixman_image_set_indexed(si, &indexed);
    pixman_image_t* di = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, d.data(), width * 4);
    pixman_image_composite32(PIXMAN_OP_SRC, si, nullptr, di, 0, 0, 0, 0, 0, 0, width, height);
    pixman_image_unref(si);
    pixman_image_unref(di);
    const Bytes ours = Convert(IMG_FMT_ARGB8888, IMG_FMT_P8, indices, uint32_t(indices.size()), palette);
    for (size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(Word(ours, i, 4), d[i]) << i << " index " << int(indices[i]);
}

// ---- Against ImageMagick ----

TEST(ImgSpanImageMagick, LuminanceAndByteOrders) {
    ImgTestDir dir;
    std::vector<uint32_t> colours = SomeColours();
    // Raw pixel files have no header, so the number of colours must match the 256x64 given on the
    // command lines.
    colours.resize(256 * 64);
    const Bytes bgra = Words(colours, 4);
    dir.Write("in.bgra", bgra);

    // "RGB 888" is B, G, R in memory: ImageMagick's bgr form of the same pixels.
    ASSERT_TRUE(dir.Run("convert -size 256x64 -depth 8 bgra:in.bgra -depth 8 bgr:out.bgr"));
    // Compares bytes and not words, which checks the order of the channels in memory as well as
    // their values.
    EXPECT_EQ(Convert(IMG_FMT_RGB888, IMG_FMT_ARGB8888, bgra, uint32_t(colours.size())), dir.Read("out.bgr"));

    // Luminance: ImageMagick's Rec. 709 luma has weights 0.2127, 0.7152,
    // 0.0722; this library's are 0.2195, 0.7090, 0.0715, so results may differ
    // by up to 2.
    ASSERT_TRUE(dir.Run("convert -size 256x64 -depth 8 bgra:in.bgra -alpha off -grayscale Rec709Luma -depth 8 gray:out.gray"));
    const Bytes im = dir.Read("out.gray");
    const Bytes l8 = Convert(IMG_FMT_L8, IMG_FMT_ARGB8888, bgra, uint32_t(colours.size()));
    // The sizes are compared first because the loop below indexes both buffers by the length of
    // one.
    ASSERT_EQ(im.size(), l8.size());
    uint32_t worst = 0;
    for (size_t i = 0; i < l8.size(); ++i)
        worst = std::max<uint32_t>(worst, uint32_t(std::abs(int(l8[i]) - int(im[i]))));
    // Pure green shows the difference in weights: 0.7090 x 255 gives 181 here, while 0.7152 x 255
    // is about 182.
    EXPECT_LE(worst, 2u);

    // Grey into "ARGB 8888": opaque, R = G = B = the byte, as ImageMagick's bgra of a gray image.
    const Bytes ramp = Words(AllValues(8), 1);
    dir.Write("ramp.gray", ramp);
    ASSERT_TRUE(dir.Run("convert -size 256x1 -depth 8 gray:ramp.gray -depth 8 bgra:ramp.bgra"));
    // Gray input has no alpha, so both sides have to fill in 255.
    EXPECT_EQ(Convert(IMG_FMT_ARGB8888, IMG_FMT_L8, ramp, 256), dir.Read("ramp.bgra"));
}

// "R 32F" against ImageMagick's reading of floating-point grey into 8 bits.
// Both scale by 255 and drop the fraction, so they agree exactly on values
// k / 255 and (k + 0.25) / 255; on other values ImageMagick first rounds to
// its 16-bit quantum and may come out one above (never below).
TEST(ImgSpanImageMagick, FloatGreyReadsLikeR32f) {
    // The order matters to the check below: 256 exact steps, then 256 values a quarter of a step
    // above them, then random values up to 10240 in all. At k = 255 the second group slightly
    // exceeds 1 and must clamp to 255.
    std::vector<float> values;
    for (int k = 0; k < 256; ++k)
        values.push_back(float(k) / 255.0f);
    for (int k = 0; k < 256; ++k)
        values.push_back((float(k) + 0.25f) / 255.0f);
    uint32_t x = 99;
    // The count must equal the 256x40 of the command line, because the raw file does not state its
    // size.
    while (values.size() < 256 * 40) {
        x = x * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly, so the quotient is at least 0 and
        // below 1 without rounding.
        values.push_back(float(x >> 8) / float(1u << 24));
    }
    Bytes src(values.size() * 4);
    std::memcpy(src.data(), values.data(), src.size());
    ImgTestDir dir;
    dir.Write("in.f32", src);
    ASSERT_TRUE(dir.Run("convert -size 256x40 -depth 32 -define quantum:format=floating-point -endian LSB "
                        "gray:in.f32 -define quantum:format=unsigned -depth 8 gray:out.gray"));
    const Bytes im = dir.Read("out.gray");
    ASSERT_EQ(im.size(), values.size());
    const Bytes ours = Convert(IMG_FMT_ARGB8888, IMG_FMT_R32F, src, uint32_t(values.size()));
    uint32_t above = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const uint32_t o = Word(ours, i, 4);
        // Checks that the pixel is an opaque grey first. After that the low byte alone stands for
        // the result.
        ASSERT_EQ(o, 0xFF000000u | (o & 0xFF) * 0x010101u) << values[i];
        const int diff = int(im[i]) - int(o & 0xFF);
        // The first 512 entries are the two groups of chosen values, which have to agree exactly.
        // The random ones after them may differ by one, in one direction.
        if (i < 512)
            ASSERT_EQ(diff, 0) << values[i];
        else
            ASSERT_TRUE(diff == 0 || diff == 1) << values[i] << " ImageMagick " << int(im[i]);
        above += diff != 0;
    }
    // A 16-bit quantum has 257 steps to one 8-bit level, so rounding lifts a value over the edge
    // only within half a step of it, about once in 514. That makes about 19 of the 9728 random
    // values, well below the limit of 102.
    EXPECT_LT(above, values.size() / 100);  // the 16-bit step is rare
}

}  // namespace

// ---- Every instruction-set path ----

// The narrowing into "RGB 565" on each path the CPU has, at every row width
// around the block sizes of the loops (32, 16, 8 pixels and the rest), from
// unaligned rows: each pixel by the format rule, nothing written past a row.
TEST(ImgSpanPaths, Rgb565NarrowingMatchesTheRuleOnEveryPath) {
    const std::vector<uint32_t> colours = SomeColours();
    // The path is a setting shared by all conversions, so the one in force is remembered here and
    // put back at the end for the tests that follow.
    const ImgSpanPath saved = ImgSpanCurrentPath();
    // Looked up once, before any path is chosen. The test relies on the selection taking effect
    // for calls through this same pointer.
    const ImgConverter* c = ImgConverterFind(IMG_FMT_RGB565, IMG_FMT_ARGB8888, 0);
    ASSERT_NE(c, nullptr);
    for (ImgSpanPath path : {IMG_SPAN_PATH_BASE, IMG_SPAN_PATH_AVX2}) {
        // Selecting a path fails when the CPU lacks it. The path is then skipped, except for the
        // baseline, where a refusal is an error.
        if (!ImgSpanSelectPath(path)) {
            EXPECT_NE(path, IMG_SPAN_PATH_BASE) << "the baseline path is always there";
            continue;
        }
        SCOPED_TRACE(testing::Message() << "path " << path);
        // Starts again for each path, so all paths convert the same pixels. The widths need 3 x
        // 5050 = 15150 colours in total, fewer than the 20256 available, so no colour position is
        // used twice within a path.
        size_t next = 0;
        for (uint32_t w = 1; w <= 100; ++w) {
            // Both pitches are even and the pixels start at offset 1, so each row begins at an odd
            // offset. The target has two guard bytes after each row.
            const uint32_t rows = 3, sp = 4 * w + 4, tp = 2 * w + 2;
            Bytes src(1 + sp * rows), dst(1 + tp * rows, 0xEE);
            std::vector<uint32_t> used;
            for (uint32_t y = 0; y < rows; ++y)
                for (uint32_t i = 0; i < w; ++i) {
                    const uint32_t v = colours[next++ % colours.size()];
                    std::memcpy(&src[1 + y * sp + 4 * i], &v, 4);
                    // Keeps the colours row by row without padding, so that pixel i of row y is
                    // found again at y * w + i.
                    used.push_back(v);
                }
            const ImgSize size{w, rows};
            c->ImgSpanConvert(dst.data() + 1, nullptr, nullptr, int32_t(tp), src.data() + 1, nullptr, int32_t(sp),
                              &size);
            ASSERT_EQ(dst[0], 0xEE);
            for (uint32_t y = 0; y < rows; ++y) {
                ASSERT_EQ(dst[1 + y * tp + 2 * w], 0xEE) << "width " << w << " row " << y;
                // The second guard byte. In the last row it is the final byte of the buffer.
                ASSERT_EQ(dst[2 + y * tp + 2 * w], 0xEE) << "width " << w << " row " << y;
                for (uint32_t i = 0; i < w; ++i) {
                    uint16_t got;
                    std::memcpy(&got, &dst[1 + y * tp + 2 * i], 2);
                    const uint32_t v = used[y * w + i];
                    // The expected value comes from the rule for a single colour and not from
                    // another path, so an error shared by all paths would still be found.
                    ASSERT_EQ(got, ImgFmtConvertColor(IMG_FMT_RGB565, IMG_FMT_ARGB8888, v))
                        << std::hex << v << std::dec << " width " << w << " row " << y << " pixel " << i;
                }
            }
        }
    }
    // Selecting the saved path must succeed, since it was in force when the test began.
    EXPECT_TRUE(ImgSpanSelectPath(saved));
    // IMG_SPAN_PATHS lies outside the selectable paths and must be refused.
    EXPECT_FALSE(ImgSpanSelectPath(IMG_SPAN_PATHS));
}
