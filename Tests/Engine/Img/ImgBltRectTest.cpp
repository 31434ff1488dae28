// Rectangle blitter: which target levels are converted from the matching
// source level and which are regenerated from the target level above. Every
// source level has its own flat colour, so a converted area shows the source
// level's colour and a regenerated one the colour of the level above.
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgBltRect.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgMem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kBack = 0xFF000000;  // target background
constexpr uint32_t kLevelColour[6] = {0xFFC80000, 0xFF00C800, 0xFF0000C8, 0xFFC8C800, 0xFF00C8C8, 0xFFC800C8};

struct Image {
    ImgFormat format;
    ImgSize size;
    uint32_t count;
    ImgLevels* levels;
    Image(ImgFormat f, ImgSize s, uint32_t n, bool perLevelColour)
        : format(f), size(s), count(n), levels(ImgMemAlloc(f, s, n, nullptr)) {
        for (uint32_t i = 0; i < n; ++i) {
            ImgSize ls = ImgCalcLevelSize(s, i);
            std::vector<uint32_t> px(size_t(ls.width) * ls.height, perLevelColour ? kLevelColour[i] : kBack);
            ImgLevels src[1] = {reinterpret_cast<uint8_t*>(px.data())};
            ImgLevels dst[1] = {levels[i]};
            ImgBltLevels(dst, nullptr, f, nullptr, src, nullptr, IMG_FMT_ARGB8888, nullptr, ls, 1, 0, nullptr);
        }
    }
    ~Image() { ImgMemFree(levels); }
    uint32_t At(uint32_t level, uint32_t x, uint32_t y) const {
        ImgSize ls = ImgCalcLevelSize(size, level);
        std::vector<uint32_t> px(size_t(ls.width) * ls.height);
        ImgLevels dst[1] = {reinterpret_cast<uint8_t*>(px.data())};
        ImgLevels src[1] = {levels[level]};
        ImgBltLevels(dst, nullptr, IMG_FMT_ARGB8888, nullptr, src, nullptr, format, nullptr, ls, 1, 0, nullptr);
        return px[size_t(y) * ls.width + x];
    }
};

uint32_t Blt(Image& target, ImgPoint at, const Image& source, ImgRect rect, uint32_t levels, uint32_t flags = 0) {
    uint32_t kind = 0;
    ImgBltRect(target.levels, nullptr, target.format, at, target.size, nullptr, source.levels, nullptr,
               source.format, rect, source.size, nullptr, levels, flags, &kind);
    return kind;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// The mean of two colours, channel by channel (the 2 x 2 box of a
// regenerated pixel that straddles two flat areas).
uint32_t Mean(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + 1) / 2) << shift;
    return out;
}

TEST(ImgBltRect, AlignedRectangleConvertsEveryLevel) {
    Image target(IMG_FMT_ARGB8888, {64, 64}, 4, false);
    Image source(IMG_FMT_ARGB8888, {16, 16}, 5, true);
    EXPECT_EQ(Blt(target, {0, 0}, source, {0, 0, 16, 16}, 4), 1u);
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t side = 16 >> i;
        EXPECT_EQ(target.At(i, 0, 0), kLevelColour[i]) << i;
        EXPECT_EQ(target.At(i, side - 1, side - 1), kLevelColour[i]) << i;
        EXPECT_EQ(target.At(i, side, side - 1), kBack) << i;
    }
}

TEST(ImgBltRect, HalvedStartBetweenPixelsRegeneratesFromAbove) {
    // 10 x 6 landing at (3, 5): level 0 converted; levels 1 to 3 regenerate
    // (1, 2, 7, 6), (0, 1, 4, 3) and (0, 0, 2, 2) from the level above.
    Image target(IMG_FMT_ARGB8888, {16, 16}, 4, false);
    Image source(IMG_FMT_ARGB8888, {16, 16}, 5, true);
    Blt(target, {3, 5}, source, {0, 0, 10, 6}, 4);
    EXPECT_EQ(target.At(0, 3, 5), kLevelColour[0]);
    EXPECT_EQ(target.At(0, 12, 10), kLevelColour[0]);
    EXPECT_EQ(target.At(0, 13, 10), kBack);
    EXPECT_EQ(target.At(0, 12, 11), kBack);
    // Level 1: pixel (1, 2) covers level-0 pixels (2..3, 4..5), of which
    // (3, 5) alone is inside: colour by the opaque mean, not the source level.
    EXPECT_NE(target.At(1, 1, 2), kLevelColour[1]);
    EXPECT_EQ(target.At(1, 2, 3), kLevelColour[0]);  // wholly inside
    EXPECT_EQ(target.At(1, 2, 2), Mean(kLevelColour[0], kBack));  // the top row of it is outside
    EXPECT_EQ(target.At(1, 0, 2), kBack);  // left of the rectangle: untouched
    EXPECT_EQ(target.At(1, 7, 2), kBack);
    // Level 2 pixel (1, 1) from level-1 reds 100, 100, 200, 200.
    EXPECT_EQ(target.At(2, 1, 1), 0xFF960000u);
    EXPECT_EQ(target.At(2, 1, 0), kBack);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) EXPECT_NE(target.At(3, x, y), kLevelColour[3]);
}

TEST(ImgBltRect, IntoBlockTargets) {
    // "ARGB 8888" 16 x 16 into "DXT1" at (4, 4) of 64 x 64 over 4 levels:
    // level 1 converts the single block (1, 1) from source pixel (2, 2) and
    // regenerates the strips around it; levels 2 and 3 are regenerated.
    {
        Image target(IMG_FMT_DXT1, {64, 64}, 4, false);
        Image source(IMG_FMT_ARGB8888, {16, 16}, 5, true);
        EXPECT_EQ(Blt(target, {4, 4}, source, {0, 0, 16, 16}, 4), 1u);
        EXPECT_TRUE(Near(target.At(0, 4, 4), kLevelColour[0], 8));
        EXPECT_TRUE(Near(target.At(0, 19, 19), kLevelColour[0], 8));
        EXPECT_TRUE(Near(target.At(0, 20, 20), kBack, 8));
        EXPECT_TRUE(Near(target.At(1, 4, 4), kLevelColour[1], 8));
        EXPECT_TRUE(Near(target.At(1, 7, 7), kLevelColour[1], 8));
        EXPECT_TRUE(Near(target.At(1, 2, 2), kLevelColour[0], 8));   // strip, from level 0
        EXPECT_TRUE(Near(target.At(1, 9, 9), kLevelColour[0], 8));
        EXPECT_TRUE(Near(target.At(1, 1, 1), kBack, 8));
        EXPECT_FALSE(Near(target.At(2, 2, 2), kLevelColour[2], 40));  // regenerated
    }
    // The same at (8, 8): levels 0 and 1 converted, 2 and 3 regenerated.
    {
        Image target(IMG_FMT_DXT1, {64, 64}, 4, false);
        Image source(IMG_FMT_ARGB8888, {16, 16}, 5, true);
        Blt(target, {8, 8}, source, {0, 0, 16, 16}, 4);
        EXPECT_TRUE(Near(target.At(1, 4, 4), kLevelColour[1], 8));
        EXPECT_TRUE(Near(target.At(1, 11, 11), kLevelColour[1], 8));
        EXPECT_TRUE(Near(target.At(2, 2, 2), kLevelColour[1], 8));
        EXPECT_TRUE(Near(target.At(3, 1, 1), kLevelColour[1], 8));
    }
    // "RGB 555" from "DXT1" goes through "ARGB 8888" (kind 2).
    {
        Image target(IMG_FMT_RGB555, {16, 16}, 1, false);
        Image source(IMG_FMT_DXT1, {16, 16}, 1, true);
        EXPECT_EQ(Blt(target, {4, 4}, source, {0, 0, 8, 8}, 1), 2u);
        EXPECT_TRUE(Near(target.At(0, 4, 4), kLevelColour[0], 8));
        EXPECT_TRUE(Near(target.At(0, 3, 4), kBack, 8));
    }
    // A 32 x 32 "DXT1" image into (0, 0) of a 64 x 64 "DXT1" target over 6
    // levels converts levels 0 to 3 block for block and regenerates 4 and 5.
    {
        Image target(IMG_FMT_DXT1, {64, 64}, 6, false);
        Image source(IMG_FMT_DXT1, {32, 32}, 6, true);
        Blt(target, {0, 0}, source, {0, 0, 32, 32}, 6);
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(target.levels[i], source.levels[i], 8), 0) << i;
        EXPECT_TRUE(Near(target.At(4, 0, 0), kLevelColour[3], 8));
        EXPECT_TRUE(Near(target.At(4, 3, 3), kBack, 8));
        EXPECT_FALSE(Near(target.At(5, 0, 0), kLevelColour[5], 40));
    }
}

TEST(ImgBltRect, RefusedCalls) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Image target(IMG_FMT_ARGB8888, {16, 16}, 1, false);
    Image alpha(IMG_FMT_A8, {16, 16}, 1, false);
    Image source(IMG_FMT_ARGB8888, {16, 16}, 1, true);
    // A point at the right edge clips the rectangle to nothing.
    EXPECT_DEATH(Blt(target, {16, 0}, source, {0, 0, 4, 4}, 1), "Assertion: level != 0");
    EXPECT_DEATH(Blt(target, {0, 0}, source, {0, 0, 4, 4}, 1, 2 | 4), "Assertion: \\(flags & 6\\) != 6");
    EXPECT_DEATH(Blt(alpha, {0, 0}, source, {0, 0, 4, 4}, 1, 4), "Assertion: tflags & IMG_FMT_FLAG_COLOR");
    EXPECT_DEATH(Blt(target, {0, 0}, source, {0, 0, 4, 4}, 0), "Assertion: levelCount != 0");
}

}  // namespace
