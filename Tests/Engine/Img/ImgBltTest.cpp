// The level blitter.
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgConverter.h"
#include "Engine/Img/ImgMem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(ImgBlt, DefaultPitches) {
    uint32_t p[4];
    ImgBltLevelPitches(IMG_FMT_DXT1, 8, 4, p);
    EXPECT_EQ(p[0], 16u);
    EXPECT_EQ(p[1], 8u);
    EXPECT_EQ(p[2], 8u);
    EXPECT_EQ(p[3], 8u);
    ImgBltLevelPitches(IMG_FMT_RGB888, 5, 3, p);
    EXPECT_EQ(p[0], 15u);
    EXPECT_EQ(p[1], 6u);
    EXPECT_EQ(p[2], 3u);
    ImgBltLevelPitches(IMG_FMT_DXT5, 12, 2, p);
    EXPECT_EQ(p[0], 48u);
    EXPECT_EQ(p[1], 32u);  // 6 rounded up to 8: two blocks
}

// Separate level buffers with a guard byte behind each level.
struct Levels {
    std::vector<std::vector<uint8_t>> data;
    std::vector<uint8_t*> ptr;
    Levels(ImgFormat f, ImgSize size, uint32_t count, uint8_t fill) {
        for (uint32_t i = 0; i < count; ++i) {
            data.emplace_back(ImgCalcLevelBytes(f, size, i) + 1, fill);
            data.back().back() = 0x5A;
        }
        for (auto& d : data)
            ptr.push_back(d.data());
    }
    ImgLevels* levels() { return ptr.data(); }
    bool Guarded() const {
        for (auto& d : data)
            if (d.back() != 0x5A)
                return false;
        return true;
    }
};

TEST(ImgBlt, LevelsHalveAndNeverDropBelowOnePixel) {
    // 4 x 1 over 4 levels: 4 x 1, 2 x 1, 1 x 1, 1 x 1.
    Levels src(IMG_FMT_L8, {4, 1}, 4, 0x80), dst(IMG_FMT_ARGB8888, {4, 1}, 4, 0);
    uint32_t kind = 0;
    ImgBltLevels(dst.levels(), nullptr, IMG_FMT_ARGB8888, nullptr, src.levels(), nullptr, IMG_FMT_L8, nullptr, {4, 1}, 4,
                 0, &kind);
    EXPECT_EQ(kind, uint32_t(IMG_BLT_DIRECT));
    const size_t pixels[] = {4, 2, 1, 1};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(dst.data[i].size(), pixels[i] * 4 + 1);
        for (size_t p = 0; p < pixels[i]; ++p) {
            uint32_t v;
            std::memcpy(&v, &dst.data[i][p * 4], 4);
            EXPECT_EQ(v, 0xFF808080u);
        }
    }
    EXPECT_TRUE(dst.Guarded());
}

TEST(ImgBlt, TwoStagesThroughArgbEqualTheManualTwoSteps) {
    const ImgSize size{16, 8};
    ImgLevels* src = ImgMemAlloc(IMG_FMT_L8, size, 0, nullptr);
    const uint32_t count = ImgCalcLevelCount(size);
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t j = 0; j < ImgCalcLevelBytes(IMG_FMT_L8, size, i); ++j)
            src[i][j] = uint8_t(j * 29 + i);
    ImgLevels* direct = ImgMemAlloc(IMG_FMT_RGB565, size, 0, nullptr);
    ImgLevels* staged = ImgMemAlloc(IMG_FMT_RGB555, size, 0, nullptr);
    ImgLevels* argb = ImgMemAlloc(IMG_FMT_ARGB8888, size, 0, nullptr);
    ImgLevels* manual = ImgMemAlloc(IMG_FMT_RGB555, size, 0, nullptr);
    uint32_t kind = 0;
    ImgBltLevels(direct, nullptr, IMG_FMT_RGB565, nullptr, src, nullptr, IMG_FMT_L8, nullptr, size, count, 0, &kind);
    EXPECT_EQ(kind, uint32_t(IMG_BLT_DIRECT));
    ImgBltLevels(staged, nullptr, IMG_FMT_RGB555, nullptr, src, nullptr, IMG_FMT_L8, nullptr, size, count, 0, &kind);
    EXPECT_EQ(kind, uint32_t(IMG_BLT_TWO_STAGES));
    ImgBltLevels(argb, nullptr, IMG_FMT_ARGB8888, nullptr, src, nullptr, IMG_FMT_L8, nullptr, size, count, 0, &kind);
    ImgBltLevels(manual, nullptr, IMG_FMT_RGB555, nullptr, argb, nullptr, IMG_FMT_ARGB8888, nullptr, size, count, 0,
                 &kind);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t bytes = ImgCalcLevelBytes(IMG_FMT_RGB555, size, i);
        EXPECT_EQ(0, std::memcmp(staged[i], manual[i], bytes)) << i;
        // "L 8" into 565 and 555 agree in red and blue.
        for (uint32_t p = 0; p < bytes / 2; ++p) {
            uint16_t a, b;
            std::memcpy(&a, direct[i] + 2 * p, 2);
            std::memcpy(&b, staged[i] + 2 * p, 2);
            ASSERT_EQ(a & 0x1F, b & 0x1F);
            ASSERT_EQ(a >> 11, (b >> 10) & 0x1F);
        }
    }
    for (ImgLevels* b : {src, direct, staged, argb, manual})
        ImgMemFree(b);
}

TEST(ImgBlt, PaletteImages) {
    uint32_t palA[256], palB[256];
    // Colours at least 36 apart, so "RGB 565" codes keep them apart.
    for (uint32_t i = 0; i < 256; ++i)
        palA[i] = 0xFF000000u | ((i & 7) * 36 << 16) | ((i >> 3 & 7) * 36 << 8) | (i >> 6) * 85;
    for (uint32_t i = 0; i < 256; ++i)
        palB[i] = palA[255 - i];  // the same colours in reverse order
    const ImgSize size{16, 16};
    Levels src(IMG_FMT_P8, size, 1, 0), dst(IMG_FMT_P8, size, 1, 0);
    for (uint32_t j = 0; j < 256; ++j)
        src.data[0][j] = uint8_t(j);
    uint32_t kind = 0;
    // The same palette: the indices are copied.
    ImgBltLevels(dst.levels(), palA, IMG_FMT_P8, nullptr, src.levels(), palA, IMG_FMT_P8, nullptr, size, 1, 0, &kind);
    EXPECT_EQ(kind, uint32_t(IMG_BLT_DIRECT));
    EXPECT_EQ(dst.data[0], src.data[0]);
    // Another palette: decoded with the source palette, matched in the target's.
    ImgBltLevels(dst.levels(), palB, IMG_FMT_P8, nullptr, src.levels(), palA, IMG_FMT_P8, nullptr, size, 1, 0, &kind);
    EXPECT_EQ(kind, uint32_t(IMG_BLT_TWO_STAGES));
    for (uint32_t j = 0; j < 256; ++j)
        EXPECT_EQ(dst.data[0][j], 255 - j) << j;

    // Blending onto another palette is one direct step that still matches
    // colours through the target palette's index: opaque source entries
    // become the target index of their colour, a transparent one leaves the
    // target pixel's colour.
    palA[7] &= 0x00FFFFFF;
    for (uint32_t j = 0; j < 256; ++j)
        dst.data[0][j] = uint8_t(j ^ 0x55);
    ImgBltLevels(dst.levels(), palB, IMG_FMT_P8, nullptr, src.levels(), palA, IMG_FMT_P8, nullptr, size, 1,
                 ImgBltBlend, &kind);
    EXPECT_EQ(kind, uint32_t(IMG_BLT_DIRECT));
    for (uint32_t j = 0; j < 256; ++j)
        EXPECT_EQ(dst.data[0][j], j == 7 ? (j ^ 0x55) : 255 - j) << j;
    EXPECT_TRUE(dst.Guarded());

    // Palettes given with formats without one are ignored.
    Levels a(IMG_FMT_RGB565, size, 1, 1), b(IMG_FMT_RGB565, size, 1, 2);
    ImgBltLevels(b.levels(), palA, IMG_FMT_RGB565, nullptr, a.levels(), palB, IMG_FMT_RGB565, nullptr, size, 1, 0,
                 &kind);
    EXPECT_EQ(kind, uint32_t(IMG_BLT_DIRECT));
    EXPECT_EQ(a.data, b.data);
}

TEST(ImgBlt, ExplicitPitchesAndNoLevels) {
    // Rows padded to 12 bytes for a 2-pixel-wide "ARGB 8888" image.
    const ImgSize size{2, 2};
    uint8_t src[2 * 12], dst[2 * 6 + 1];
    for (int i = 0; i < 24; ++i)
        src[i] = uint8_t(i + 1);
    dst[12] = 0x5A;
    uint8_t* srcLevels[] = {src};
    uint8_t* dstLevels[] = {dst};
    const uint32_t srcPitch[] = {12}, dstPitch[] = {6};
    ImgBltLevels(dstLevels, nullptr, IMG_FMT_RGB888, dstPitch, srcLevels, nullptr, IMG_FMT_ARGB8888, srcPitch, size, 1,
                 0, nullptr);
    const uint8_t want[] = {1, 2, 3, 5, 6, 7, 13, 14, 15, 17, 18, 19};
    EXPECT_EQ(0, std::memcmp(dst, want, 12));
    EXPECT_EQ(dst[12], 0x5A);
    // No levels: nothing is converted, the kind is still reported.
    uint32_t kind = 0;
    ImgBltLevels(nullptr, nullptr, IMG_FMT_RGB555, nullptr, nullptr, nullptr, IMG_FMT_L8, nullptr, size, 0, 0, &kind);
    EXPECT_EQ(kind, uint32_t(IMG_BLT_TWO_STAGES));
}

TEST(ImgBlt, EmptyLevelZeroStillConvertsTheLevelsBelow) {
    // A level 0 of zero width or height has 1-pixel-wide levels below it;
    // the two-stage blit needs a buffer for those even though level 0 has
    // no pixels. Each level must equal a one-level blit of its own size.
    struct Case {
        ImgSize size;
        ImgSize below[2];  // sizes of levels 1 and 2
    };
    const Case cases[] = {{{0, 4}, {{1, 2}, {1, 1}}}, {{4, 0}, {{2, 1}, {1, 1}}}};
    for (const Case& c : cases) {
        uint8_t src[3][4] = {{}, {0x10, 0x80}, {0xF0}};
        uint8_t dst[3][9] = {}, want[2][9] = {};
        std::memset(dst, 0x5A, sizeof dst);
        uint8_t* srcLevels[] = {src[0], src[1], src[2]};
        uint8_t* dstLevels[] = {dst[0], dst[1], dst[2]};
        uint32_t kind = 0;
        ImgBltLevels(dstLevels, nullptr, IMG_FMT_RGB555, nullptr, srcLevels, nullptr, IMG_FMT_L8, nullptr, c.size, 3,
                     0, &kind);
        EXPECT_EQ(kind, uint32_t(IMG_BLT_TWO_STAGES));
        EXPECT_EQ(dst[0][0], 0x5A);  // level 0 has no pixels to write
        for (int i = 0; i < 2; ++i) {
            uint8_t* s[] = {src[i + 1]};
            uint8_t* w[] = {want[i]};
            ImgBltLevels(w, nullptr, IMG_FMT_RGB555, nullptr, s, nullptr, IMG_FMT_L8, nullptr, c.below[i], 1, 0,
                         nullptr);
            const uint32_t bytes = c.below[i].width * c.below[i].height * 2;
            EXPECT_EQ(0, std::memcmp(dst[i + 1], want[i], bytes)) << c.size.width << " level " << i + 1;
            EXPECT_EQ(dst[i + 1][bytes], 0x5A);
            EXPECT_NE(want[i][0] | want[i][1], 0);  // something was converted
        }
    }
}

TEST(ImgBltDeath, Refusals) {
    uint8_t px[64] = {};
    uint8_t* lv[13] = {px, px, px, px, px, px, px, px, px, px, px, px, px};
    uint32_t pal[256] = {};
    EXPECT_DEATH(ImgBltLevels(lv, nullptr, IMG_FMT_R32F, nullptr, lv, nullptr, IMG_FMT_ARGB8888, nullptr, {1, 1}, 0,
                              0, nullptr),
                 "No image converter");
    EXPECT_DEATH(ImgBltLevels(lv, nullptr, IMG_FMT_P8, nullptr, lv, pal, IMG_FMT_P8, nullptr, {1, 1}, 1, 0, nullptr),
                 "targetPalette");
    EXPECT_DEATH(ImgBltLevels(lv, pal, IMG_FMT_P8, nullptr, lv, nullptr, IMG_FMT_P8, nullptr, {1, 1}, 1, 0, nullptr),
                 "sourcePalette");
    EXPECT_DEATH(ImgBltLevels(lv, nullptr, IMG_FMT_L8, nullptr, lv, nullptr, IMG_FMT_L8, nullptr, {1, 1}, 13, 0,
                              nullptr),
                 "levelCount");
    uint8_t* holes[2] = {px, nullptr};
    EXPECT_DEATH(ImgBltLevels(lv, nullptr, IMG_FMT_L8, nullptr, holes, nullptr, IMG_FMT_L8, nullptr, {2, 2}, 2, 0,
                              nullptr),
                 "sourceLevels");
}

}  // namespace
