// The DXT block codec: its rules on small blocks, and against libsquish,
// nvcompress and ImageMagick on real pictures.
#include "Engine/Img/ImgConverter.h"
#include "Engine/Img/ImgDxt.h"
#include "Engine/Img/ImgUnpack.h"
#include "ImgDxtTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using namespace dxttest;

uint32_t Ch(uint32_t p, int shift) {
    return (p >> shift) & 0xFF;
}

// Two decodings of the same blocks agree within one step per channel where
// the rounding of interpolated colours differs; the alpha of transparent
// three-colour pixels is exact, and their colour is not compared (decoders
// differ on it: black here in libsquish, the midpoint in ours).
void ExpectSamePicture(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& theirs, bool dxt1,
                       const std::string& what) {
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    int bad = 0;
    for (size_t i = 0; i < ours.size() && bad < 5; ++i) {
        const uint32_t a = ours[i], b = theirs[i];
        bool ok;
        if (dxt1) {
            ok = (a >> 24) == (b >> 24);
            if ((a >> 24) != 0)
                for (int sh = 0; sh < 24; sh += 8)
                    ok = ok && std::abs(int(Ch(a, sh)) - int(Ch(b, sh))) <= 1;
        } else {
            ok = true;
            for (int sh = 0; sh < 32; sh += 8)
                ok = ok && std::abs(int(Ch(a, sh)) - int(Ch(b, sh))) <= 1;
        }
        if (!ok) {
            ++bad;
            ADD_FAILURE() << what << ": pixel " << i << " ours " << std::hex << a << " theirs " << b;
        }
    }
}

struct Codec {
    ImgFormat format;
    int squishFlags;
    const char* fourcc;
};
const Codec kCodecs[] = {
    {IMG_FMT_DXT1, squish::kDxt1, "DXT1"},
    {IMG_FMT_DXT3, squish::kDxt3, "DXT3"},
    {IMG_FMT_DXT5, squish::kDxt5, "DXT5"},
};

// Blocks made by outside encoders: libsquish's range and cluster fits over
// every fixture picture, and nvcompress's files.
TEST(ImgDxtCodec, DecodesOutsideBlocksAsLibsquishAndImageMagickDo) {
    struct Case {
        std::string what;
        const Codec* codec;
        std::vector<uint8_t> blocks;
    };
    std::vector<Case> cases;
    for (const Codec& c : kCodecs)
        for (const char* name : kPictures)
            for (int fit : {squish::kColourRangeFit, squish::kColourClusterFit})
                cases.push_back({std::string(name) + " squish " + c.fourcc + (fit == squish::kColourRangeFit ? " range" : " cluster"),
                                 &c, SquishEncode(Picture(name), c.squishFlags | fit)});
    const struct {
        const char* file;
        int codec;
    } nv[] = {{"rose-nv-bc1.dds", 0},  {"logo-nv-bc1.dds", 0},   {"granite-nv-bc1.dds", 0}, {"icon-nv-bc1a.dds", 0},
              {"rosea-nv-bc2.dds", 1}, {"rosea-nv-bc3.dds", 2}, {"icon-nv-bc3.dds", 2}};
    for (const auto& f : nv) {
        std::vector<uint8_t> file = ReadFile(f.file);
        ASSERT_GE(file.size(), 128u) << f.file;
        cases.push_back({f.file, &kCodecs[f.codec], std::vector<uint8_t>(file.begin() + 128, file.end())});
    }
    bool threeColourSeen = false;
    for (const Case& c : cases) {
        const bool dxt1 = c.codec->format == IMG_FMT_DXT1;
        ASSERT_EQ(c.blocks.size(), kBlocks * (dxt1 ? 8u : 16u)) << c.what;
        const std::vector<uint32_t> ours = OurDecode(c.blocks, c.codec->format);
        for (uint32_t p : ours)
            threeColourSeen = threeColourSeen || (dxt1 && (p >> 24) == 0);
        // The span converter that decodes whole levels gives the same pixels.
        std::vector<uint32_t> level(kSide * kSide);
        const ImgSize size{kSide, kSide};
        ImgConverterFind(IMG_FMT_ARGB8888, c.codec->format, 0)
            ->ImgSpanConvert(level.data(), nullptr, nullptr, int32_t(kSide * 4), c.blocks.data(), nullptr,
                             int32_t(kSide / 4 * (dxt1 ? 8 : 16)), &size);
        EXPECT_EQ(level, ours) << c.what << ": span decoder";
        ExpectSamePicture(ours, SquishDecode(c.blocks, c.codec->squishFlags), dxt1, c.what + " vs libsquish");
        const std::vector<uint32_t> magick = MagickDecode(MakeDds(c.blocks, c.codec->fourcc));
        ExpectSamePicture(ours, magick, dxt1, c.what + " vs ImageMagick");
    }
    // The icon's transparent corners are three-colour blocks.
    EXPECT_TRUE(threeColourSeen);
}

// Our encoder's blocks decode to the same picture in libsquish and
// ImageMagick as in our decoder; its error is reported beside libsquish's.
TEST(ImgDxtCodec, EncodesBlocksOutsideDecodersReadAlikeAndKeepsLibsquishQuality) {
    for (const Codec& c : kCodecs) {
        const bool dxt1 = c.format == IMG_FMT_DXT1;
        double ours = 0, range = 0, cluster = 0;
        for (const char* name : kPictures) {
            const std::vector<uint32_t> pic = Picture(name);
            const std::vector<uint8_t> blocks = OurEncode(pic, c.format);
            const std::vector<uint32_t> decoded = OurDecode(blocks, c.format);
            ExpectSamePicture(decoded, SquishDecode(blocks, c.squishFlags), dxt1,
                              std::string(name) + " " + c.fourcc + " by libsquish");
            ExpectSamePicture(decoded, MagickDecode(MakeDds(blocks, c.fourcc)), dxt1,
                              std::string(name) + " " + c.fourcc + " by ImageMagick");
            // "DXT1" keeps one bit of alpha: colour of the opaque pixels only.
            const double p = Psnr(pic, decoded, !dxt1);
            const double r = Psnr(pic, SquishDecode(SquishEncode(pic, c.squishFlags | squish::kColourRangeFit),
                                                    c.squishFlags), !dxt1);
            const double k = Psnr(pic, SquishDecode(SquishEncode(pic, c.squishFlags | squish::kColourClusterFit),
                                                    c.squishFlags), !dxt1);
            std::printf("PSNR %-8s %s: ours %.2f dB, libsquish range fit %.2f dB, cluster fit %.2f dB\n", name, c.fourcc,
                        p, r, k);
            ours += p, range += r, cluster += k;
        }
        const double n = std::size(kPictures);
        std::printf("PSNR mean %s: ours %.2f dB, range fit %.2f dB, cluster fit %.2f dB\n", c.fourcc, ours / n,
                    range / n, cluster / n);
        // A start or refinement fault costs several dB at once.
        EXPECT_GT(ours / n, range / n - 1.5) << c.fourcc;
    }
}

uint64_t Half(const uint32_t w[2]) {
    return uint64_t(w[0]) | uint64_t(w[1]) << 32;
}

TEST(ImgDxtCodec, ColourEncoderStartAndTransparencyRules) {
    struct Case {
        const char* what;
        uint32_t pixel;     // all 16 pixels
        uint32_t words[2];  // expected "DXT1" block
    };
    const Case cases[] = {
        // Both roundings agree: blue of the high end (31) forces the low end down.
        {"white", 0xFFFFFFFF, {0xFFFEFFFF, 0}},
        // Blue of the high end below 31: the high end goes up.
        {"black", 0xFF000000, {0x00000001, 0x55555555}},
        // Nothing opaque: c - 1 and c, all indices 3; c = 0 gives 0 and 1.
        {"transparent red", 0x7FFF0000, {0xF800F7FF, 0xFFFFFFFF}},
        {"transparent black", 0x00000000, {0x00010000, 0xFFFFFFFF}},
    };
    for (const Case& c : cases) {
        uint32_t px[16], out[4], n = 0;
        for (uint32_t& p : px)
            p = c.pixel;
        ImgDxtEncodeBlock(out, &n, px, IMG_DXT_TYPE_DXT1, IMG_DXT_KIND_PLAIN);
        ASSERT_EQ(n, 2u) << c.what;
        EXPECT_EQ(out[0], c.words[0]) << c.what << std::hex << " got " << out[0];
        // Black: the four-colour palette {1, 0, ...} has black at index 1.
        EXPECT_EQ(out[1], c.words[1]) << c.what << std::hex << " got " << out[1];
    }
    // Some transparent pixels: three-colour order, exactly those pixels index 3.
    const std::vector<uint32_t> pic = Picture("rose");
    uint32_t px[16], out[4], n = 0;
    BlockOf(pic, kSide, 5, 5, px);
    for (int i : {0, 5, 10, 15})
        px[i] &= 0x7FFFFFFF;
    ImgDxtEncodeBlock(out, &n, px, IMG_DXT_TYPE_DXT1, IMG_DXT_KIND_PLAIN);
    EXPECT_LT(out[0] & 0xFFFF, out[0] >> 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((out[1] >> (2 * i) & 3) == 3, i % 5 == 0) << i;
}

TEST(ImgDxtCodec, InterpolatedAlphaModes) {
    struct Case {
        const char* what;
        uint8_t alpha[16];
        uint8_t a0, a1;
        uint8_t index[16];
    };
    const Case cases[] = {
        {"all 128: six values, a1 = a0 + 1", {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128},
         128, 129, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"0 and 255 kept exact", {0, 255, 100, 200, 100, 200, 100, 200, 150, 150, 0, 255, 120, 180, 110, 190},
         100, 200, {6, 7, 0, 1, 0, 1, 0, 1, 4, 4, 6, 7, 2, 5, 2, 1}},
        {"ramp: eight values", {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255},
         255, 0, {1, 1, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        uint32_t px[16];
        for (int i = 0; i < 16; ++i)
            px[i] = uint32_t(c.alpha[i]) << 24 | 0x123456;
        uint8_t half[8];
        ImgDxtEncodeInterpAlpha(half, px);
        EXPECT_EQ(half[0], c.a0) << c.what;
        EXPECT_EQ(half[1], c.a1) << c.what;
        uint64_t idx = 0;
        std::memcpy(&idx, half + 2, 6);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ((idx >> (3 * i)) & 7, c.index[i]) << c.what << " pixel " << i;
        // Whatever the mode, the decoded alpha stays within half a step of the input.
        uint32_t back[16] = {};
        ImgDxtExpandInterpAlpha(back, half);
        for (int i = 0; i < 16; ++i)
            EXPECT_LE(std::abs(int(back[i] >> 24) - int(c.alpha[i])), 19) << c.what << " pixel " << i;
    }
}

TEST(ImgDxtCodec, PremultipliedAndScaledKinds) {
    // "DXT2": alpha 128 is stored as 8 (decoded 136), red 200 premultiplied by
    // 136 is 107, a 565 level, which the decoder divides back to 201.
    uint32_t px[16], out[4], n = 0;
    for (uint32_t& p : px)
        p = 0x80C80000;
    ImgDxtEncodeBlock(out, &n, px, IMG_DXT_TYPE_EXPLICIT, IMG_DXT_KIND_PREMULTIPLIED);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(out[0], 0x88888888u);
    EXPECT_EQ(out[1], 0x88888888u);
    uint32_t dec[16];
    ImgDxtDecodeBlock(dec, out, IMG_DXT_TYPE_EXPLICIT, IMG_DXT_KIND_PLAIN);
    EXPECT_EQ(dec[3], 0x886B0000u);  // stored colour
    ImgDxtDecodeBlock(dec, out, IMG_DXT_TYPE_EXPLICIT, IMG_DXT_KIND_PREMULTIPLIED);
    EXPECT_EQ(dec[3], 0x88C90000u);

    // "DXTL": (100, 50, 0) is scale 100 of (255, 128, 0).
    for (uint32_t& p : px)
        p = 0xFF643200;
    ImgDxtEncodeBlock(out, &n, px, IMG_DXT_TYPE_INTERP, IMG_DXT_KIND_SCALE);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(out[0], 0x6564u);  // a0 = 100, a1 = 101, all indices 0
    EXPECT_EQ(out[1], 0u);
    ImgDxtDecodeBlock(dec, out, IMG_DXT_TYPE_INTERP, IMG_DXT_KIND_ALPHA);
    EXPECT_EQ(dec[0], 0x64000000u);  // alpha only: black
    ImgDxtDecodeBlock(dec, out, IMG_DXT_TYPE_INTERP, IMG_DXT_KIND_PLAIN);
    EXPECT_EQ(dec[0] & 0xFFFFFF, 0xFF8000u);  // (255, 128, 0): the 1/3 point of two 6-bit levels
    ImgDxtDecodeBlock(dec, out, IMG_DXT_TYPE_INTERP, IMG_DXT_KIND_SCALE);
    EXPECT_EQ(dec[0], 0xFF643200u);

    // "DXTA" gives the alpha half alone.
    for (int i = 0; i < 16; ++i)
        px[i] = uint32_t(i * 17) << 24;
    ImgDxtEncodeBlock(out, &n, px, IMG_DXT_TYPE_INTERP, IMG_DXT_KIND_ALPHA);
    EXPECT_EQ(n, 2u);
}

TEST(ImgDxtCodec, DecodesThreeColourBlocks) {
    // c0 = black < c1 = white: index 2 is the midpoint 128, index 3 the
    // midpoint with alpha 0 in "DXT1"; opaque in "DXT3".
    const uint32_t block[4] = {0, 0, 0xFFFF0000u, 0xE4u};  // explicit alpha 0 | colour half
    uint32_t px[16];
    ImgDxtDecodeBlock(px, block + 2, IMG_DXT_TYPE_DXT1, IMG_DXT_KIND_PLAIN);
    EXPECT_EQ(px[0], 0xFF000000u);
    EXPECT_EQ(px[1], 0xFFFFFFFFu);
    EXPECT_EQ(px[2], 0xFF808080u);
    EXPECT_EQ(px[3], 0x00808080u);
    const uint32_t dxt3[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFF0000u, 0xE4u};
    ImgDxtDecodeBlock(px, dxt3, IMG_DXT_TYPE_EXPLICIT, IMG_DXT_KIND_PLAIN);
    EXPECT_EQ(px[3], 0xFF808080u);
    // Four-colour white over black: 170 and 85.
    const uint32_t four[2] = {0x0000FFFFu, 0xE4u};
    ImgDxtDecodeBlock(px, four, IMG_DXT_TYPE_DXT1, IMG_DXT_KIND_PLAIN);
    EXPECT_EQ(px[2], 0xFFAAAAAAu);
    EXPECT_EQ(px[3], 0xFF555555u);
}

TEST(ImgDxtCodec, SolidBlocks) {
    uint32_t half[2];
    ImgDxtSolidColorBlock(half, 0xFFFFFFFF, 1);
    EXPECT_EQ(half[0], 0xFFFFFFFFu);
    EXPECT_EQ(half[1], 0xAAAAAAAAu);
    // The twelfths rule: a channel between two 565 levels picks the pair and
    // the index that lands on it; three-colour midpoints only for "DXT1".
    struct Solid {
        uint32_t colour, dxt1;
        uint32_t words[2];
    };
    const Solid solids[] = {
        {0xFF646464, 0, {0x630C632C, 0xAAAAAAAA}},  // green 100: 9/12 past 97, index 2 of (101, 97)
        {0xFF646464, 1, {0x630C632C, 0xAAAAAAAA}},  // average position 3: no midpoint
        {0xFF676163, 1, {0x6B0C630C, 0xAAAAAAAA}},  // red 103: halfway, three-colour midpoint
        {0xFF676163, 0, {0x630C6B0C, 0xFFFFFFFF}},  // the same in four colours: index 3 (102)
        {0xFFFFFFFF, 0, {0xFFFEFFFF, 0}},           // equal colours: the first lowered below 0xFFFF
        {0xFF000000, 0, {0x00000001, 0x55555555}},  // equal colours: the second raised
    };
    for (const Solid& c : solids) {
        ImgDxtSolidColorBlock(half, c.colour, c.dxt1);
        EXPECT_EQ(half[0], c.words[0]) << std::hex << c.colour << " dxt1 " << c.dxt1 << " got " << half[0];
        EXPECT_EQ(half[1], c.words[1]) << std::hex << c.colour << " dxt1 " << c.dxt1 << " got " << half[1];
    }
    ImgDxtSolidAlphaBlock(half, 77);
    EXPECT_EQ(Half(half), 0x4D4Du);

    // Every grey and a spread of colours: the 16 pixels decode to one colour
    // within two steps of the asked one; without `dxt1` always four-colour.
    std::mt19937 rng(7);
    for (int k = 0; k < 2000; ++k) {
        const uint32_t colour = k < 256 ? uint32_t(k) * 0x010101u : rng() & 0xFFFFFF;
        for (uint32_t dxt1 : {0u, 1u}) {
            ImgDxtSolidColorBlock(half, colour, dxt1);
            if (!dxt1) {
                ASSERT_GT(half[0] & 0xFFFF, half[0] >> 16) << std::hex << colour;
            }
            uint32_t px[16];
            ImgDxtDecodeBlock(px, half, IMG_DXT_TYPE_DXT1, IMG_DXT_KIND_PLAIN);
            for (int i = 0; i < 16; ++i) {
                ASSERT_EQ(px[i], px[0]);
                ASSERT_EQ(px[i] >> 24, 255u) << std::hex << colour;
                for (int sh = 0; sh < 24; sh += 8)
                    ASSERT_LE(std::abs(int(Ch(px[i], sh)) - int(Ch(colour, sh))), 2)
                        << std::hex << colour << " dxt1 " << dxt1 << " got " << px[i];
            }
        }
    }
}

TEST(ImgDxtCodec, AlphaExpandersAndSampler) {
    // Explicit: nibble x 17.
    const uint32_t explicitHalf[2] = {0x0000001F, 0};
    uint32_t px[16];
    for (uint32_t& p : px)
        p = 0x00ABCDEF;
    ImgDxtExpandExplicitAlpha(px, explicitHalf);
    EXPECT_EQ(px[0], 0xFFABCDEFu);
    EXPECT_EQ(px[1], 0x11ABCDEFu);
    EXPECT_EQ(px[2], 0x00ABCDEFu);

    // One "DXT5" block per case, index i at pixel 0: the expander adds 2
    // before dividing by 5, the sampler 3.
    struct Case {
        uint8_t a0, a1, index;
        uint32_t expanded, sampled;
    };
    const Case cases[] = {
        {255, 0, 2, 219, 219}, {0, 255, 6, 0, 0}, {0, 255, 7, 255, 255}, {0, 255, 2, 51, 51}, {0, 2, 2, 0, 1},
        {200, 100, 0, 200, 200}, {200, 100, 1, 100, 100},
    };
    for (const Case& c : cases) {
        uint8_t block[16] = {c.a0, c.a1, c.index};
        ImgDxtExpandInterpAlpha(px, block);
        EXPECT_EQ(px[0] >> 24, c.expanded) << int(c.a0) << " " << int(c.a1) << " " << int(c.index);
        EXPECT_EQ(ImgSampleAlpha(block, IMG_FMT_DXT5, ImgSize{4, 4}, ImgSamplePoint{0, 0}), c.sampled);
    }
    // Texel positions: a 9 x 6 level has 3 x 2 blocks; (1, 1) is texel (8, 5),
    // pixel 4 x 1 + 0 of block 5.
    std::vector<uint8_t> level(6 * 16, 0);
    for (int b = 0; b < 6; ++b)
        level[16 * b] = uint8_t(10 * b);  // a0 per block, every index 0
    level[16 * 5 + 1] = 255;
    level[16 * 5 + 2 + 1] = 0x10;  // pixel 4: bits 12-14 = 1
    EXPECT_EQ(ImgSampleAlpha(level.data(), IMG_FMT_DXT5, ImgSize{9, 6}, ImgSamplePoint{0, 0}), 0u);
    EXPECT_EQ(ImgSampleAlpha(level.data(), IMG_FMT_DXT5, ImgSize{9, 6}, ImgSamplePoint{1, 1}), 255u);
    EXPECT_EQ(ImgSampleAlpha(level.data(), IMG_FMT_DXT5, ImgSize{9, 6}, ImgSamplePoint{0.5f, 0.2f}), 10u);
}

// Unpacking a "DXT5" level stretches every block that holds a non-zero
// alpha, also when its first alpha is 0 (six-value mode: a1 and the
// interpolated values are not 0); only all-zero blocks stay as stored.
TEST(ImgDxtCodec, UnpackingStretchesBlocksWhoseFirstAlphaIsZero) {
    uint8_t level[3 * 16] = {};
    level[1] = 100;  // block 0: a0 = 0, a1 = 100, every index 1 -> alpha 100
    const uint64_t ones = 0x249249249249ull;
    std::memcpy(level + 2, &ones, 6);
    std::memset(level + 16 + 2, 0xFF, 6);  // block 1: a0 = a1 = 0, every index 7 -> 255
    // block 2: all zero, alpha 0 everywhere
    uint8_t before[3 * 16];
    std::memcpy(before, level, sizeof level);
    ImgLevels levels[1] = {level};
    ImgUnpackLevels(levels, IMG_FMT_DXT5, ImgSize{12, 4}, 1, 1);
    uint32_t px[16] = {};
    ImgDxtExpandInterpAlpha(px, level);
    for (uint32_t p : px)
        EXPECT_EQ(p >> 24, 200u);
    ImgUnpackLevels(levels, IMG_FMT_DXT5, ImgSize{12, 4}, 1, 0);
    ImgDxtExpandInterpAlpha(px, level + 16);
    for (uint32_t p : px)
        EXPECT_EQ(p >> 24, 254u);
    EXPECT_EQ(0, std::memcmp(level + 32, before + 32, 16));
}

TEST(ImgDxtCodecDeath, RefusesBadCalls) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    uint32_t px[16] = {}, half[2];
    uint8_t block[16] = {};
    EXPECT_DEATH(ImgDxtDecodeBlock(px, block, IMG_DXT_TYPE_COLOR, IMG_DXT_KIND_PLAIN), "Assertion: type >= IMG_DXT_TYPE_DXT1 && type <= IMG_DXT_TYPE_INTERP");
    EXPECT_DEATH(ImgDxtSolidAlphaBlock(half, 256), "Assertion: alpha < 256");
    EXPECT_DEATH(ImgSampleAlpha(block, IMG_FMT_DXT1, ImgSize{4, 4}, ImgSamplePoint{0, 0}), "Assertion: level && format == IMG_FMT_DXT5 && size\\.width && size\\.height");
    EXPECT_DEATH(ImgSampleAlpha(block, IMG_FMT_DXT5, ImgSize{4, 4}, ImgSamplePoint{1.5f, 0}), "Assertion: point\\.u >= 0\\.0f && point\\.u <= 1\\.0f && point\\.v >= 0\\.0f && point\\.v <= 1\\.0f");
}

}  // namespace
