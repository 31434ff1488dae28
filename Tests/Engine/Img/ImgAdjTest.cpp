// Colour adjustment (matrices and the per-format adjusters) and alpha
// unpacking of "ARGB 8888" levels.
#include "Engine/Img/ImgAdj.h"
#include "Engine/Img/ImgUnpack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

ImgColorMatrix Identity() {
    ImgColorMatrix m;
    ImgColorMatrixIdentity(&m);
    return m;
}

// Adjusts one level of `pixels` values of `bytes` bytes each.
std::vector<uint32_t> Adjust(ImgFormat format, uint32_t bytes, std::vector<uint32_t> pixels,
                             const ImgColorMatrix& m) {
    std::vector<uint8_t> level(pixels.size() * bytes);
    for (size_t i = 0; i < pixels.size(); ++i) std::memcpy(&level[i * bytes], &pixels[i], bytes);
    ImgLevels levels[1] = {level.data()};
    ImgAdjLevels(levels, format, ImgSize{uint32_t(pixels.size()), 1}, 1, &m);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = 0;
        std::memcpy(&pixels[i], &level[i * bytes], bytes);
    }
    return pixels;
}

TEST(ImgAdj, BrightnessAndContrastPerFormat) {
    ImgColorMatrix same = Identity(), brighter = Identity(), flat = Identity();
    ImgColorMatrixBrightnessContrast(&same, 0.0f, 1.0f);
    ImgColorMatrixBrightnessContrast(&brighter, 0.5f, 1.0f);
    ImgColorMatrixBrightnessContrast(&flat, 0.0f, 0.0f);
    struct Case {
        const char* what;
        ImgFormat format;
        uint32_t bytes;
        const ImgColorMatrix* m;
        std::vector<uint32_t> in, want;
    } cases[] = {
        {"identity", IMG_FMT_ARGB8888, 4, &same, {0x80102030, 0x00FFFFFF}, {0x80102030, 0x00FFFFFF}},
        {"+128 saturating, alpha kept", IMG_FMT_ARGB8888, 4, &brighter, {0x80102030, 0x1190FF00},
         {0x8090A0B0, 0x11FFFF80}},
        {"contrast 0: 128", IMG_FMT_XRGB8888, 4, &flat, {0xFF00FF10}, {0xFF808080}},
        {"RGB 888", IMG_FMT_RGB888, 3, &brighter, {0x102030}, {0x90A0B0}},
        {"1555 keeps its alpha bit", IMG_FMT_ARGB1555, 2, &flat, {0x8000, 0x7FFF}, {0x8000 | 0x4210, 0x4210}},
        {"565 reduced with rounding", IMG_FMT_RGB565, 2, &flat, {0xFFFF}, {0x8410}},
        {"4444 keeps its alpha nibble", IMG_FMT_ARGB4444, 2, &flat, {0xA123}, {0xA888}},
        {"AL 44 keeps its alpha nibble", IMG_FMT_AL44, 1, &flat, {0x5F}, {0x58}},
        {"AL 88 keeps its alpha byte", IMG_FMT_AL88, 2, &brighter, {0x7710}, {0x7790}},
        // "AL 8": the one byte is luminance and alpha alike.
        {"AL 8 takes the luminance", IMG_FMT_AL8, 1, &brighter, {0x10}, {0x90}},
        {"L 8", IMG_FMT_L8, 1, &flat, {0x00, 0xFF}, {0x80, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Adjust(c.format, c.bytes, c.in, *c.m), c.want);
    }
}

TEST(ImgAdj, MatrixComposition) {
    // Hue 0, saturation 1, value 1: the identity within single precision.
    ImgColorMatrix hsv = Identity();
    ImgColorMatrixHsv(&hsv, 0.0f, 1.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(hsv.m[i][j], i == j ? 1.0f : 0.0f, 2e-6f);
    // A grey pixel stays grey under any hue with saturation 1; value scales it.
    for (float hue : {0.5f, 2.0f, 4.0f}) {
        ImgColorMatrix m = Identity();
        ImgColorMatrixHsv(&m, hue, 1.0f, 1.0f);
        uint32_t out = Adjust(IMG_FMT_ARGB8888, 4, {0xFF646464}, m)[0];
        for (int shift : {0, 8, 16}) EXPECT_NEAR(int((out >> shift) & 0xFF), 100, 1) << hue;
    }
    ImgColorMatrix half = Identity();
    ImgColorMatrixHsv(&half, 1.0f, 1.0f, 0.5f);
    uint32_t out = Adjust(IMG_FMT_ARGB8888, 4, {0xFFC8C8C8}, half)[0];
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int((out >> shift) & 0xFF), 100, 1);
    // Saturation 0 turns a colour into the grey of its channel mean.
    ImgColorMatrix grey = Identity();
    ImgColorMatrixHsv(&grey, 0.0f, 0.0f, 1.0f);
    out = Adjust(IMG_FMT_ARGB8888, 4, {0xFF3090F0}, grey)[0];
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int((out >> shift) & 0xFF), 0x90, 1);
    // Composition applies the later adjustment after the earlier: scale red by
    // 2, then brightness +0.25 (64), against the other order.
    ImgColorMatrix a = Identity(), b = Identity();
    ImgColorMatrixScale(&a, 1.0f, 1.0f, 2.0f);
    ImgColorMatrixBrightnessContrast3(&a, 0.0f, 0.0f, 0.25f, 1.0f);
    ImgColorMatrixBrightnessContrast3(&b, 0.0f, 0.0f, 0.25f, 1.0f);
    ImgColorMatrixScale(&b, 1.0f, 1.0f, 2.0f);
    EXPECT_EQ(Adjust(IMG_FMT_ARGB8888, 4, {0xFF100000}, a)[0], 0xFF600000u);  // 2 x 16 + 64
    EXPECT_EQ(Adjust(IMG_FMT_ARGB8888, 4, {0xFF100000}, b)[0], 0xFFA00000u);  // 2 x (16 + 64)
}

// DXT endpoints: transformed, reordered for the block's mode, indices moved
// so that every pixel keeps the transformed colour it had.
TEST(ImgAdj, BlockEndpointsKeepTheirMode) {
    // Swap red and blue.
    ImgColorMatrix swap{{{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}}};
    // "DXT1" three-colour block: colour 0 blue (0x001F) <= colour 1 red
    // (0xF800); after the swap colour 0 would be red, so the endpoints trade
    // places, indices 0 and 1 trade, and index 3 stays transparent.
    uint32_t dxt1[2] = {0x001F | 0xF800u << 16, 0xE4E4E4E4};  // indices 0 1 2 3 per row
    ImgLevels l1[1] = {reinterpret_cast<uint8_t*>(dxt1)};
    ImgAdjLevels(l1, IMG_FMT_DXT1, {4, 4}, 1, &swap);
    EXPECT_EQ(dxt1[0], 0x001Fu | 0xF800u << 16);
    EXPECT_EQ(dxt1[1], 0xE1E1E1E1u);  // 1 0 2 3
    // "DXT5" four-colour block: colour 0 red > colour 1 blue; after the swap
    // it would be smaller, so the endpoints trade and every index pair flips.
    uint32_t dxt5[4] = {0x12345678, 0x9ABC, 0xF800 | 0x001Fu << 16, 0x1B1B1B1B};
    ImgLevels l5[1] = {reinterpret_cast<uint8_t*>(dxt5)};
    ImgAdjLevels(l5, IMG_FMT_DXT5, {4, 4}, 1, &swap);
    EXPECT_EQ(dxt5[0], 0x12345678u);  // the alpha half is untouched
    EXPECT_EQ(dxt5[1], 0x9ABCu);
    EXPECT_EQ(dxt5[2], 0xF800u | 0x001Fu << 16);
    EXPECT_EQ(dxt5[3], 0x1B1B1B1Bu ^ 0x55555555u);
    // Endpoints made equal: index word 0.
    ImgColorMatrix flat = Identity();
    ImgColorMatrixBrightnessContrast(&flat, 0.0f, 0.0f);
    ImgAdjLevels(l5, IMG_FMT_DXT5, {4, 4}, 1, &flat);
    EXPECT_EQ(dxt5[2] & 0xFFFF, dxt5[2] >> 16);
    EXPECT_EQ(dxt5[3], 0u);
}

TEST(ImgAdj, RefusedFormats) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ImgColorMatrix m = Identity();
    uint8_t level[64] = {};
    ImgLevels l[1] = {level};
    for (ImgFormat f : {IMG_FMT_A8, IMG_FMT_P8, IMG_FMT_R32F, IMG_FMT_DXTN, IMG_FMT_DXTA})
        EXPECT_DEATH(ImgAdjLevels(l, f, {4, 4}, 1, &m), "Assertion: (!\\(flags & IMG_FMT_FLAG_PALETTE\\)|adj|flags & \\(IMG_FMT_FLAG_COLOR \\| IMG_FMT_FLAG_INTENSITY\\))") << "format " << f;
    EXPECT_DEATH(ImgAdjLevels(l, IMG_FMT_L8, {4, 4}, 0, &m), "Assertion: levelCount != 0 && matrix");
}

TEST(ImgUnpack, ArgbHalvesStretch) {
    const uint32_t alphas[5] = {0, 64, 127, 128, 255};
    const uint32_t lower[5] = {0, 128, 254, 255, 255}, upper[5] = {0, 0, 0, 0, 254};
    for (uint32_t mode : {0u, 1u}) {
        // Two levels: 5 x 1 and its 2 x 1 successor.
        std::vector<uint32_t> level0(5), level1(2);
        for (int i = 0; i < 5; ++i) level0[i] = alphas[i] << 24 | 0x123456;
        level1 = {64u << 24 | 0xABCDEF, 255u << 24};
        ImgLevels levels[2] = {reinterpret_cast<uint8_t*>(level0.data()), reinterpret_cast<uint8_t*>(level1.data())};
        ImgUnpackLevels(levels, IMG_FMT_ARGB8888, {5, 1}, 2, mode);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(level0[i] >> 24, mode ? lower[i] : upper[i]) << mode << " " << alphas[i];
            EXPECT_EQ(level0[i] & 0xFFFFFF, 0x123456u);
        }
        EXPECT_EQ(level1[0], (mode ? 128u : 0u) << 24 | 0xABCDEF);
        EXPECT_EQ(level1[1] >> 24, mode ? 255u : 254u);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    uint8_t block[16] = {};
    ImgLevels l[1] = {block};
    EXPECT_DEATH(ImgUnpackLevels(l, IMG_FMT_DXT3, {4, 4}, 1, 1), "Assertion: u");
}

}  // namespace
