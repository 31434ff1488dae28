// Pixel format table, masks, lookups and single-value conversion.
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgPrec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One expected row per format, filled by position in kTable, so the field order here must match
// the initialisers. Swapping two of the integer fields would still compile and quietly change what
// is expected.
struct FormatRow {
    uint32_t value;
    const char16_t* name;
    // alphaBits is the format's own alpha figure and need not equal bits.alpha: "XRGB 8888" and
    // "AL 8" have 8 against 0, and "DXT1" has 1 against 0. block is the edge of a square block in
    // pixels, 4 for the DXT formats and 1 for the rest.
    uint32_t flags, bpp, alphaBits, block;
    ImgChannelBits bits;
};

// The format table as the system defines it.
const FormatRow kTable[] = {
    {0, u"ARGB 8888", 0xB2, 32, 8, 1, {8, 8, 8, 8}},  {1, u"XRGB 8888", 0x12, 32, 8, 1, {8, 8, 8, 0}},
    {2, u"ARGB 4444", 0xB2, 16, 4, 1, {4, 4, 4, 4}},  {3, u"ARGB 1555", 0x72, 16, 1, 1, {5, 5, 5, 1}},
    {4, u"RGB 888", 0x12, 24, 0, 1, {8, 8, 8, 0}},    {5, u"RGB 565", 0x12, 16, 0, 1, {5, 6, 5, 0}},
    {6, u"RGB 555", 0x12, 16, 0, 1, {5, 5, 5, 0}},    {7, u"R 32F", 0x100, 32, 0, 1, {0, 0, 32, 0}},
    {8, u"AL 88", 0x1A4, 16, 8, 1, {0, 0, 8, 8}},     {9, u"AL 44", 0x1A4, 8, 4, 1, {0, 0, 4, 4}},
    {10, u"AL 8", 0x1A4, 8, 8, 1, {0, 0, 8, 0}},      {11, u"L 8", 0x104, 8, 0, 1, {0, 0, 8, 0}},
    {12, u"A 8", 0xA2, 8, 8, 1, {0, 0, 0, 8}},        {13, u"P 8", 0x78, 8, 1, 1, {0, 0, 0, 0}},
    {14, u"VU 88", 0x400, 16, 0, 1, {0, 0, 0, 0}},    {15, u"DXT1", 0x71, 4, 1, 4, {0, 0, 0, 0}},
    {16, u"DXT2", 0xB1, 8, 4, 4, {0, 0, 0, 0}},       {17, u"DXT3", 0xB1, 8, 4, 4, {0, 0, 0, 0}},
    {18, u"DXT4", 0xB1, 8, 4, 4, {0, 0, 0, 0}},       {19, u"DXT5", 0xB1, 8, 4, 4, {0, 0, 0, 0}},
    {20, u"DXTA", 0xA1, 4, 4, 4, {0, 0, 0, 0}},       {21, u"DXTL", 0x11, 8, 0, 4, {0, 0, 0, 0}},
    {22, u"DXTN", 0x201, 8, 0, 4, {0, 0, 0, 0}},
};

TEST(ImgFmt, TableMatchesEveryFormat) {
    // Only formats with a row in kTable are checked, so a new format needs a row there to be
    // covered.
    for (const FormatRow& r : kTable) {
        SCOPED_TRACE(r.value);
        // Building strings on both sides compares the text; two bare pointers would compare
        // addresses.
        EXPECT_EQ(std::u16string(ImgFmtGetName(r.value)), std::u16string(r.name));
        EXPECT_EQ(ImgFmtGetFlags(r.value), r.flags);
        EXPECT_EQ(ImgFmtGetBitsPerPixel(r.value), r.bpp);
        // Both getters must report the same bits per pixel, hence the same expected field twice.
        EXPECT_EQ(ImgFmtGetBits(r.value), r.bpp);
        EXPECT_EQ(ImgFmtGetAlphaBits(r.value), r.alphaBits);
        EXPECT_EQ(ImgFmtGetBlockSize(r.value).width, r.block);
        EXPECT_EQ(ImgFmtGetBlockSize(r.value).height, r.block);
        const ImgChannelBits b = ImgFmtGetChannelBits(r.value);
        EXPECT_EQ(b.blue, r.bits.blue);
        EXPECT_EQ(b.green, r.bits.green);
        EXPECT_EQ(b.red, r.bits.red);
        EXPECT_EQ(b.alpha, r.bits.alpha);
        // A block is bits per pixel x 16 / 8 bytes: 8 for DXT1 and DXTA.
        if (r.block == 4) {
            EXPECT_EQ(r.bpp * 16 / 8, (r.value == IMG_FMT_DXT1 || r.value == IMG_FMT_DXTA) ? 8u : 16u);
        }
    }
}

TEST(ImgFmt, MasksOfEveryFormat) {
    struct Row {
        ImgFormat f;
        ImgChannelMasks m;
    };
    // Masks are listed blue, green, red, alpha, and luminance takes the red place. "AL 8" has 0xFF
    // for both red and alpha because one byte serves as both. Masks do not follow from the channel
    // widths: "R 32F" has 32 red bits but no masks, while "VU 88" has masks but no channel bits.
    const Row rows[] = {
        {IMG_FMT_ARGB8888, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}}, {IMG_FMT_XRGB8888, {0xFF, 0xFF00, 0xFF0000, 0}},
        {IMG_FMT_RGB888, {0xFF, 0xFF00, 0xFF0000, 0}},           {IMG_FMT_ARGB4444, {0xF, 0xF0, 0xF00, 0xF000}},
        {IMG_FMT_ARGB1555, {0x1F, 0x3E0, 0x7C00, 0x8000}},       {IMG_FMT_RGB565, {0x1F, 0x7E0, 0xF800, 0}},
        {IMG_FMT_RGB555, {0x1F, 0x3E0, 0x7C00, 0}},              {IMG_FMT_AL88, {0, 0, 0xFF, 0xFF00}},
        {IMG_FMT_AL44, {0, 0, 0xF, 0xF0}},                       {IMG_FMT_AL8, {0, 0, 0xFF, 0xFF}},
        {IMG_FMT_L8, {0, 0, 0xFF, 0}},                           {IMG_FMT_A8, {0, 0, 0, 0xFF}},
        {IMG_FMT_VU88, {0, 0xFF00, 0xFF, 0}},                    {IMG_FMT_R32F, {0, 0, 0, 0}},
        {IMG_FMT_P8, {0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.f);
        ImgChannelMasks m = ImgFmtGetMasks(r.f);
        EXPECT_EQ(m.blue, r.m.blue);
        EXPECT_EQ(m.green, r.m.green);
        EXPECT_EQ(m.red, r.m.red);
        EXPECT_EQ(m.alpha, r.m.alpha);
    }
    // The block formats have consecutive numbers, 15 to 22, which lets a plain loop reach them.
    // The OR of the four masks is 0 only if each one is 0.
    for (ImgFormat f = IMG_FMT_DXT1; f <= IMG_FMT_DXTN; ++f) {
        ImgChannelMasks m = ImgFmtGetMasks(f);
        EXPECT_EQ(m.blue | m.green | m.red | m.alpha, 0u) << f;
    }
}

TEST(ImgFmt, FindByMasksTakesTheLowestNumberOfTheRightLayout) {
    // "XRGB 8888" (1) and "RGB 888" (4) share these masks, and the lower number wins.
    EXPECT_EQ(ImgFmtFindByMasks({0xFF, 0xFF00, 0xFF0000, 0}, 0), IMG_FMT_XRGB8888);
    EXPECT_EQ(ImgFmtFindByMasks({0, 0, 0xFF, 0xFF}, 1), IMG_FMT_AL8);
    // The second argument selects the luminance layout, so masks that match "AL 8" find nothing
    // when it is 0.
    EXPECT_EQ(ImgFmtFindByMasks({0, 0, 0xFF, 0xFF}, 0), IMG_FMT_NONE);
    EXPECT_EQ(ImgFmtFindByMasks({0x1F, 0x7E0, 0xF800, 0}, 0), IMG_FMT_RGB565);
    EXPECT_EQ(ImgFmtFindByMasks({0, 0, 0xFF, 0}, 1), IMG_FMT_L8);
    EXPECT_EQ(ImgFmtFindByMasks({0, 0, 0, 0xFF}, 0), IMG_FMT_A8);
    // "VU 88" has neither layout flag, so its masks find nothing.
    EXPECT_EQ(ImgFmtFindByMasks({0, 0xFF00, 0xFF, 0}, 0), IMG_FMT_NONE);
    // Every plain format is found by its own masks unless a lower one shares them.
    for (ImgFormat f = 0; f < IMG_FMT_COUNT; ++f) {
        uint32_t flags = ImgFmtGetFlags(f);
        if (!(flags & (IMG_FMT_FLAG_CHANNELS | IMG_FMT_FLAG_LUMINANCE)))
            continue;
        // The flag bit itself is passed rather than 1, so the lookup has to treat any non-zero
        // value as a request for luminance.
        ImgFormat found = ImgFmtFindByMasks(ImgFmtGetMasks(f), flags & IMG_FMT_FLAG_LUMINANCE);
        EXPECT_LE(found, f);
        // "RGB 888" is the one format that must not find itself, since its masks lead to "XRGB
        // 8888". A new format that repeats a lower one's masks would need an exception here too.
        EXPECT_EQ(found == f, f != IMG_FMT_RGB888) << f;
    }
}

TEST(ImgFmt, ExpansionAndReductionFollowTheirFormulas) {
    // Expected values computed here from the formulas, independently of the tables.
    for (uint32_t v = 0; v < 16; ++v)
        EXPECT_EQ(ImgExpandChannel(v, 4), v * 17);
    // The top bits are repeated in the freed low bits so that the largest field reaches 255: 16
    // gives 128 | 4 = 132, and 31 gives 248 | 7 = 255.
    for (uint32_t v = 0; v < 32; ++v)
        EXPECT_EQ(ImgExpandChannel(v, 5), (v << 3) | (v >> 2)) << v;
    for (uint32_t v = 0; v < 64; ++v)
        EXPECT_EQ(ImgExpandChannel(v, 6), (v << 2) | (v >> 4)) << v;
    EXPECT_EQ(ImgExpandChannel(0, 1), 0u);
    EXPECT_EQ(ImgExpandChannel(1, 1), 255u);
    for (uint32_t c = 0; c < 256; ++c) {
        // One bit is a plain threshold, apart from the formula below, which would already give 1
        // for 127: (128 * 1 + 128) >> 8 = 1.
        EXPECT_EQ(ImgReduceChannel(c, 1), c >= 128 ? 1u : 0u);
        for (uint32_t w : {4u, 5u, 6u}) {
            uint32_t m = (1u << w) - 1;
            // Worked at 4 bits: 7 gives (8 * 15 + 128) >> 8 = 248 >> 8 = 0, and 8 gives 263 >> 8 =
            // 1.
            EXPECT_EQ(ImgReduceChannel(c, w), ((c + 1) * m + 128) >> 8) << c << " " << w;
        }
        // Eight bits must pass through unchanged; the formula would turn 0 into (255 + 128) >> 8 =
        // 1.
        EXPECT_EQ(ImgReduceChannel(c, 8), c);
    }
    // A few expansions written out: the 5- and 6-bit ends and middles.
    const uint32_t e5[][2] = {{0, 0}, {1, 8}, {2, 16}, {15, 123}, {16, 132}, {30, 247}, {31, 255}};
    for (auto& e : e5)
        EXPECT_EQ(ImgExpandChannel(e[0], 5), e[1]);
    const uint32_t e6[][2] = {{0, 0}, {1, 4}, {31, 125}, {32, 130}, {62, 251}, {63, 255}};
    for (auto& e : e6)
        EXPECT_EQ(ImgExpandChannel(e[0], 6), e[1]);
    // Steps of the reductions: {channel, width, field}.
    const uint32_t steps[][3] = {{7, 4, 0},  {8, 4, 1},  {24, 4, 1}, {25, 4, 2}, {247, 4, 15}, {3, 5, 0},
                                 {4, 5, 1},  {12, 5, 2}, {28, 5, 4}, {1, 6, 0},  {2, 6, 1},    {14, 6, 4}};
    for (auto& st : steps)
        EXPECT_EQ(ImgReduceChannel(st[0], st[1]), st[2]) << st[0] << " to " << st[1];
    // Widening then narrowing gives back the value.
    for (uint32_t w : {4u, 5u, 6u})
        for (uint32_t v = 0; v < (1u << w); ++v)
            EXPECT_EQ(ImgReduceChannel(ImgExpandChannel(v, w), w), v);
}

TEST(ImgFmt, ConvertColorCases) {
    struct Case {
        // The target comes before the source, in the same order as the call's arguments.
        ImgFormat target, source;
        uint32_t value, expected;
    };
    // A source without alpha becomes opaque, so "L 8" to "A 8" gives 255 whatever the value. "A 8"
    // widens to white with that alpha. "AL 8" is read as both alpha and luminance but written from
    // luminance alone, so 0x40FFFFFF gives 255. "AL 44" 0x3C splits into alpha 3 and luminance 12,
    // each times 17, giving 0x33CCCCCC. Targets without alpha drop it: "XRGB 8888" leaves its top
    // byte 0.
    const Case cases[] = {
        {IMG_FMT_RGB565, IMG_FMT_ARGB8888, 0xFFFFFFFF, 0xFFFF},
        {IMG_FMT_ARGB4444, IMG_FMT_ARGB8888, 0x80808080, 0x8888},
        {IMG_FMT_ARGB1555, IMG_FMT_ARGB8888, 0x7FFFFFFF, 0x7FFF},
        {IMG_FMT_ARGB1555, IMG_FMT_ARGB8888, 0x80000000, 0x8000},
        {IMG_FMT_ARGB8888, IMG_FMT_RGB565, 0, 0xFF000000},
        {IMG_FMT_ARGB8888, IMG_FMT_RGB565, 0xF81F, 0xFFFF00FF},
        {IMG_FMT_L8, IMG_FMT_ARGB8888, 0xFF102030, 32},
        {IMG_FMT_ARGB8888, IMG_FMT_L8, 128, 0xFF808080},
        {IMG_FMT_ARGB8888, IMG_FMT_AL8, 128, 0x80808080},
        {IMG_FMT_AL8, IMG_FMT_ARGB8888, 0x40FFFFFF, 255},
        {IMG_FMT_ARGB8888, IMG_FMT_A8, 64, 0x40FFFFFF},
        {IMG_FMT_AL88, IMG_FMT_ARGB8888, 0x40102030, 0x4020},
        {IMG_FMT_AL44, IMG_FMT_ARGB8888, 0xFF102030, 0xF2},
        {IMG_FMT_ARGB8888, IMG_FMT_AL44, 0x3C, 0x33CCCCCC},
        {IMG_FMT_RGB888, IMG_FMT_XRGB8888, 0x12345678, 0x345678},
        {IMG_FMT_XRGB8888, IMG_FMT_ARGB8888, 0x12345678, 0x345678},
        {IMG_FMT_ARGB8888, IMG_FMT_XRGB8888, 0x00345678, 0xFF345678},
        {IMG_FMT_RGB555, IMG_FMT_RGB565, 0xFFFF, 0x7FFF},
        {IMG_FMT_A8, IMG_FMT_L8, 7, 255},
        {IMG_FMT_L8, IMG_FMT_AL88, 0x1234, 0x34},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImgFmtConvertColor(c.target, c.source, c.value), c.expected)
            << c.target << " from " << c.source << " of " << std::hex << c.value;
    // 0x80 narrows to (129 * 31 + 128) >> 8 = 16 in five bits and (129 * 63 + 128) >> 8 = 32 in
    // six.
    EXPECT_EQ(ImgFmtConvertPixel(IMG_FMT_RGB565, IMG_FMT_ARGB8888, 0xFF808080), (16u << 11) | (32u << 5) | 16u);
}

TEST(ImgFmt, LuminanceAndPacking) {
    EXPECT_EQ(ImgBltLuminance(0xFFFF0000), 56u);
    EXPECT_EQ(ImgBltLuminance(0xFF00FF00), 181u);
    EXPECT_EQ(ImgBltLuminance(0xFF0000FF), 18u);
    // The three pure colours above add up to 56 + 181 + 18 = 255, the value of white.
    EXPECT_EQ(ImgBltLuminance(0xFFFFFFFF), 255u);
    // A grey keeps its own value, and an alpha of 0 does not darken it.
    EXPECT_EQ(ImgBltLuminance(0x00808080), 128u);
    // Alpha goes in the high half: 0x80 narrows to 8 and white to 15, giving 0x8F.
    EXPECT_EQ(ImgBltPackAl44(0x80FFFFFF), 0x8Fu);
    EXPECT_EQ(ImgBltPackAl88(0x80FFFFFF), 0x80FFu);
}

TEST(ImgFmtDeath, MisuseIsFatal) {
    // 23 is the first number past the last format, "DXTN" (22). The second argument is a pattern
    // searched for in the dying process's error output, so rewording the assertion can fail these
    // tests.
    EXPECT_DEATH(ImgFmtGetFlags(23), "format");
    EXPECT_DEATH(ImgFmtGetName(100), "format");
    EXPECT_DEATH(ImgFmtConvertColor(IMG_FMT_R32F, IMG_FMT_ARGB8888, 0), "IsPlain");
    // Together with the line above, this shows that both target and source are checked: there the
    // target is not plain, here the source.
    EXPECT_DEATH(ImgFmtConvertColor(IMG_FMT_ARGB8888, IMG_FMT_DXT1, 0), "IsPlain");
}

}  // namespace
