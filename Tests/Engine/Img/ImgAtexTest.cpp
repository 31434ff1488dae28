// The "ATEX" / "ATTX" containers: run coding of transparent, one-alpha and
// one-colour blocks, the border mirror, damaged files, and the step-wise
// rebuilding of a downloaded texture's mip chain.
#include "ImgFileTestUtil.h"

#include "Base/rtl/Array.h"
#include "Engine/Img/ImgDxt.h"
#include "Engine/Img/ImgFile.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

struct Image {
    ImgFormat format;
    ImgSize size;
    uint32_t count;
    ImgLevels* levels;
    Image(ImgFormat f, ImgSize s, uint32_t n) : format(f), size(s), count(n) { levels = ImgMemAlloc(f, s, n, nullptr); }
    ~Image() { ImgMemFree(levels); }
    uint32_t* Words(uint32_t level) { return reinterpret_cast<uint32_t*>(levels[level]); }
    uint32_t Bytes(uint32_t level) const { return ImgCalcLevelBytes(format, size, level); }
    std::vector<uint8_t> Encode(uint32_t magic = kImgAtexMagic) const {
        Array<uint8_t> out;
        EXPECT_TRUE(ImgAtexEncode(levels, format, size, count, magic, &out));
        std::vector<uint8_t> r = ImgBytes(out);
        ArrayDestroy(&out);
        return r;
    }
};

// Blocks whose indices all differ, so that no stage codes them.
void FillNoise(Image& img, uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint32_t i = 0; i < img.count; ++i) {
        uint32_t* w = img.Words(i);
        for (uint32_t k = 0; k < img.Bytes(i) / 4; ++k) w[k] = rng();
        uint32_t per = img.format == IMG_FMT_DXT1 || img.format == IMG_FMT_DXTA ? 2 : 4;
        for (uint32_t b = 0; b < img.Bytes(i) / 4 / per; ++b) {
            uint32_t* blk = w + b * per;
            blk[per - 1] = (blk[per - 1] & ~0xFu) | 0x4;  // index word (or alpha indices) not constant
            if (img.format != IMG_FMT_DXT1 && img.format != IMG_FMT_DXTA) blk[0] = (blk[0] & ~0xFF0000u) | 0x050000;
            if (img.format == IMG_FMT_DXTA) blk[0] = (blk[0] & ~0xFF0000u) | 0x050000;
        }
    }
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& file, ImgFormat* f, ImgSize* s, uint32_t* n) {
    ImgDecoded d;
    EXPECT_TRUE(d.Decode(file));
    *f = d.format;
    *s = d.size;
    *n = d.count;
    std::vector<uint8_t> all;
    for (uint32_t i = 0; i < d.count; ++i)
        all.insert(all.end(), d.levels[i], d.levels[i] + ImgCalcLevelBytes(d.format, d.size, i));
    return all;
}

TEST(ImgAtex, TransparentBlockIsOneRun) {
    Image img(IMG_FMT_DXT1, {4, 4}, 1);
    img.Words(0)[0] = 0x12345678 | 0x80000000;  // colour 1 above colour 0
    img.Words(0)[1] = 0xFFFFFFFF;
    std::vector<uint8_t> f = img.Encode();
    ASSERT_EQ(f.size(), 24u);
    EXPECT_EQ(Le32(&f[12]), 12u);
    EXPECT_EQ(Le32(&f[16]), 1u);
    EXPECT_EQ(Le32(&f[20]), 0xC0000000u);
    ImgFormat fmt;
    ImgSize s;
    uint32_t n;
    std::vector<uint8_t> back = Decode(f, &fmt, &s, &n);
    ASSERT_EQ(back.size(), 8u);
    EXPECT_EQ(Le32(&back[0]), 0xFFFFFFFEu);
    EXPECT_EQ(Le32(&back[4]), 0xFFFFFFFFu);
}

TEST(ImgAtex, TwentyEqualBlocksAreRunsOf18And2) {
    Image img(IMG_FMT_DXT1, {80, 4}, 1);
    for (uint32_t b = 0; b < 20; ++b) {
        img.Words(0)[2 * b] = 0xFFFF0000;
        img.Words(0)[2 * b + 1] = 0xFFFFFFFF;
    }
    std::vector<uint8_t> f = img.Encode();
    EXPECT_EQ(Le32(&f[16]), 1u);
    // "01" 1, "00" 1111 1
    EXPECT_EQ(Le32(&f[20]), 0x67C00000u);
}

TEST(ImgAtex, UncodedLevelsAreRawAndRoundTripExactly) {
    for (ImgFormat f : {IMG_FMT_DXT1, IMG_FMT_DXT3, IMG_FMT_DXT5, IMG_FMT_DXTA, IMG_FMT_DXTL, IMG_FMT_DXTN}) {
        SCOPED_TRACE(f);
        Image img(f, {32, 16}, 6);
        FillNoise(img, f);
        std::vector<uint8_t> file = img.Encode();
        EXPECT_EQ(Le32(&file[16]), 0u);
        EXPECT_EQ(Le32(&file[12]), img.Bytes(0) + 8);
        ImgFormat fmt;
        ImgSize s;
        uint32_t n;
        std::vector<uint8_t> back = Decode(file, &fmt, &s, &n);
        EXPECT_EQ(fmt, f);
        EXPECT_EQ(n, 6u);
        std::vector<uint8_t> want;
        for (uint32_t i = 0; i < 6; ++i) want.insert(want.end(), img.levels[i], img.levels[i] + img.Bytes(i));
        EXPECT_EQ(back, want);
    }
}

TEST(ImgAtex, ConstantAlphaAndSolidColourStagesRoundTrip) {
    // DXT5: a third of the blocks alpha 255, a third alpha 0, the rest noise;
    // half of all colour halves one solid colour.
    Image img(IMG_FMT_DXT5, {64, 64}, 1);
    FillNoise(img, 7);
    uint32_t solid[2];
    ImgDxtSolidColorBlock(solid, 0xFF336699u, 0);
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t* w = img.Words(0) + 4 * b;
        if (b % 3 == 0) w[0] = 255 * 257, w[1] = 0;
        if (b % 3 == 1) w[0] = 0, w[1] = 0;
        if (b % 2 == 0) w[2] = solid[0], w[3] = solid[1];
    }
    std::vector<uint8_t> file = img.Encode();
    EXPECT_EQ(Le32(&file[16]), 0x04u | 0x08u);
    EXPECT_LT(file.size(), 12 + 8 + img.Bytes(0) / 2);
    ImgFormat fmt;
    ImgSize s;
    uint32_t n;
    std::vector<uint8_t> back = Decode(file, &fmt, &s, &n);
    // The solid colour settles on a colour its own block reproduces, so the
    // blocks come back exactly.
    EXPECT_EQ(back, std::vector<uint8_t>(img.levels[0], img.levels[0] + img.Bytes(0)));
}

TEST(ImgAtex, AttxMirrorsTheQuadrantBorders) {
    Image img(IMG_FMT_DXT3, {256, 256}, 1);
    FillNoise(img, 3);
    std::vector<uint8_t> atex = img.Encode(kImgAtexMagic);
    EXPECT_EQ(Le32(&atex[16]) & 0x10, 0u);
    std::vector<uint8_t> attx = img.Encode(kImgAttxMagic);
    EXPECT_EQ(Le32(&attx[16]) & 0x10, 0x10u);
    EXPECT_LT(attx.size(), atex.size());
    ImgDecoded d;
    ASSERT_TRUE(d.Decode(attx));
    // Pixels: the outer 8 columns of each quadrant edge mirror the 8 next to them.
    std::vector<uint8_t> rgba = d.Rgba();
    auto px = [&](uint32_t x, uint32_t y) { return Le32(&rgba[(size_t(y) * 256 + x) * 4]); };
    for (uint32_t y : {40u, 77u, 100u})
        for (uint32_t k = 0; k < 8; ++k) {
            EXPECT_EQ(px(k, y), px(15 - k, y));
            EXPECT_EQ(px(127 - k, y), px(112 + k, y));
            EXPECT_EQ(px(y, 128 + k), px(y, 143 - k));
        }
    // The interior is the writer's own blocks.
    EXPECT_EQ(px(50, 50), [&] {
        ImgDecoded plain;
        EXPECT_TRUE(plain.Decode(atex));
        std::vector<uint8_t> p = plain.Rgba();
        return Le32(&p[(size_t(50) * 256 + 50) * 4]);
    }());
}

TEST(ImgAtex, DamagedHeadsAreRefused) {
    Image img(IMG_FMT_DXT1, {8, 8}, 4);
    FillNoise(img, 1);
    std::vector<uint8_t> good = img.Encode();
    ImgFormat f;
    ImgSize s;
    uint32_t n;
    ASSERT_TRUE(ImgAtexTest(good.data(), uint32_t(good.size()), &f, &s, &n));
    EXPECT_EQ(n, 4u);
    auto refused = [&](std::vector<uint8_t> d) { return !ImgAtexTest(d.data(), uint32_t(d.size()), &f, &s, &n); };
    // A fifth level head with only 4 bytes left (a 16-pixel width makes room
    // for a fifth level).
    std::vector<uint8_t> wide = good;
    wide[8] = 16;
    wide.resize(good.size() + 4, 0);
    EXPECT_TRUE(refused(wide));
    std::vector<uint8_t> eight = good;
    eight[12] = 8, eight[13] = eight[14] = eight[15] = 0;
    EXPECT_TRUE(refused(eight));
    std::vector<uint8_t> flags = good;
    flags[16] = 32;
    EXPECT_TRUE(refused(flags));
    std::vector<uint8_t> zero = good;
    zero[8] = zero[9] = 0;
    EXPECT_TRUE(refused(zero));
    std::vector<uint8_t> code = good;
    code[7] = 'X';
    EXPECT_TRUE(refused(code));
    // Data that is both ATEX and a DDS header later on is read as ATEX.
    ImgDecoded d;
    EXPECT_TRUE(d.Decode(good));
    EXPECT_EQ(d.format, IMG_FMT_DXT1);
}

TEST(ImgAtex, ExpansionRebuildsTheChainOneStepPerCall) {
    Image img(IMG_FMT_DXT5, {256, 256}, 1);
    FillNoise(img, 9);
    std::vector<uint8_t> file = img.Encode();
    Array<uint8_t> out;
    ImgAtexExpandState* state = nullptr;
    uint32_t ones = 0, r;
    while ((r = ImgAtexExpandStep(uint32_t(file.size()), file.data(), &out, &state)) == 1 && state) ++ones;
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(ones, 1u + 1 + 8 + 8);
    ImgDecoded full;
    ASSERT_TRUE(full.Decode(ImgBytes(out)));
    EXPECT_EQ(full.count, 9u);
    EXPECT_EQ(memcmp(full.levels[0], img.levels[0], img.Bytes(0)), 0);
    ArrayDestroy(&out);

    // A texture that already carries several levels keeps them and gets the
    // rest; data no reader takes is refused with the state cleared.
    Image two(IMG_FMT_DXT1, {16, 16}, 2);
    FillNoise(two, 4);
    std::vector<uint8_t> f2 = two.Encode();
    EXPECT_EQ(ImgAtexExpandStep(uint32_t(f2.size()), f2.data(), &out, nullptr), 1u);
    ImgDecoded five;
    ASSERT_TRUE(five.Decode(ImgBytes(out)));
    EXPECT_EQ(five.count, 5u);
    EXPECT_EQ(memcmp(five.levels[1], two.levels[1], two.Bytes(1)), 0);
    std::vector<uint8_t> junk(40, 0x55);
    EXPECT_EQ(ImgAtexExpandStep(uint32_t(junk.size()), junk.data(), &out, &state), 0u);
    EXPECT_EQ(state, nullptr);
    ArrayDestroy(&out);
}

}  // namespace
