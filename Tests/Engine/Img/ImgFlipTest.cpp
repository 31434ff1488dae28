// Image flipping: uncompressed pixels of every size, block formats moved and
// mirrored inside without decoding, levels within one block, and levels that
// go through "ARGB 8888".
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgFlip.h"
#include "Engine/Img/ImgMem.h"
#include "Tests/Engine/Img/ImgFileTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Image : ImgDecoded {
    Image(ImgFormat f, ImgSize s, uint32_t n) {
        Alloc(f, s, n);
        // Fill every level with distinct bytes.
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t bytes = LevelBytes(i);
            for (uint32_t b = 0; b < bytes; ++b) levels[i][b] = uint8_t(b * 37 + i * 11 + 5);
        }
    }
    std::vector<uint8_t> Bytes(uint32_t i) const { return std::vector<uint8_t>(levels[i], levels[i] + LevelBytes(i)); }
    void Flip(uint32_t h, uint32_t v) { ImgFlipLevels(levels, format, ImgFlipRequest{size.width, size.height, count, h, v}); }
};

// The pixel at (x, y) of the mirrored image, read from the original.
uint32_t MirrorOf(const std::vector<uint32_t>& px, ImgSize s, uint32_t x, uint32_t y, uint32_t h, uint32_t v) {
    return px[size_t(v ? s.height - 1 - y : y) * s.width + (h ? s.width - 1 - x : x)];
}

// Every path mirrors the decoded pixels exactly where it moves bits (block
// and in-block paths), and flipping twice restores the bytes.
TEST(ImgFlip, DecodedPixelsAreMirroredAndTwiceRestores) {
    struct Case {
        ImgFormat format;
        ImgSize size;
        uint32_t levels;
    } cases[] = {
        {IMG_FMT_ARGB8888, {5, 3}, 3}, {IMG_FMT_RGB888, {7, 3}, 3}, {IMG_FMT_RGB565, {4, 5}, 3},
        {IMG_FMT_L8, {3, 1}, 2},       {IMG_FMT_DXT1, {16, 8}, 5},  {IMG_FMT_DXT3, {8, 8}, 4},
        {IMG_FMT_DXT5, {16, 8}, 5},    {IMG_FMT_DXTA, {8, 4}, 4},   {IMG_FMT_DXTL, {4, 4}, 3},
    };
    for (const Case& c : cases)
        for (uint32_t mode = 1; mode <= 3; ++mode) {
            uint32_t h = mode & 1, v = mode >> 1;
            SCOPED_TRACE(testing::Message() << "format " << c.format << " h" << h << " v" << v);
            Image img(c.format, c.size, c.levels);
            std::vector<std::vector<uint8_t>> before;
            std::vector<std::vector<uint32_t>> pixels;
            for (uint32_t i = 0; i < c.levels; ++i) before.push_back(img.Bytes(i)), pixels.push_back(img.Argb(i));
            img.Flip(h, v);
            for (uint32_t i = 0; i < c.levels; ++i) {
                ImgSize s = ImgCalcLevelSize(c.size, i);
                std::vector<uint32_t> got = img.Argb(i);
                for (uint32_t y = 0; y < s.height; ++y)
                    for (uint32_t x = 0; x < s.width; ++x)
                        ASSERT_EQ(got[size_t(y) * s.width + x], MirrorOf(pixels[i], s, x, y, h, v))
                            << "level " << i << " at " << x << "," << y;
            }
            img.Flip(h, v);
            for (uint32_t i = 0; i < c.levels; ++i) EXPECT_EQ(img.Bytes(i), before[i]) << "level " << i;
        }
}

TEST(ImgFlip, BlockBitsMoveWithoutDecoding) {
    // A "DXT1" 4 x 4 level mirrored left to right: the endpoints stay and each
    // index byte has its four 2-bit fields reversed.
    Image one(IMG_FMT_DXT1, {4, 4}, 1);
    const uint8_t block[8] = {0x34, 0x12, 0x78, 0x56, 0x1B, 0xE4, 0x00, 0xC6};
    std::memcpy(one.levels[0], block, 8);
    one.Flip(1, 0);
    EXPECT_EQ(one.Bytes(0), (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0xE4, 0x1B, 0x00, 0x93}));
    // Vertically: the four index bytes in reverse order.
    std::memcpy(one.levels[0], block, 8);
    one.Flip(0, 1);
    EXPECT_EQ(one.Bytes(0), (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0xC6, 0x00, 0xE4, 0x1B}));

    // A "DXT5" chain from 16 x 8 mirrored vertically: 16 x 8 and 8 x 4 by
    // blocks, 4 x 2 inside its block (alpha bytes stay, indices move), 2 x 1
    // and 1 x 1 untouched since their height is 1.
    Image chain(IMG_FMT_DXT5, {16, 8}, 5);
    std::vector<uint8_t> l3 = chain.Bytes(3), l4 = chain.Bytes(4), l2 = chain.Bytes(2);
    chain.Flip(0, 1);
    EXPECT_EQ(chain.Bytes(3), l3);
    EXPECT_EQ(chain.Bytes(4), l4);
    std::vector<uint8_t> got2 = chain.Bytes(2);
    EXPECT_EQ(got2[0], l2[0]);
    EXPECT_EQ(got2[1], l2[1]);
    EXPECT_EQ(std::memcmp(got2.data() + 8, l2.data() + 8, 4), 0);  // colour endpoints
    EXPECT_NE(got2, l2);
    // Rows 2 and 3 of a 4 x 2 level lie outside it: their fields stay.
    uint64_t before = 0, after = 0;
    std::memcpy(&before, l2.data() + 2, 6);
    std::memcpy(&after, got2.data() + 2, 6);
    EXPECT_EQ(after >> 24, before >> 24);
    EXPECT_EQ(got2[14], l2[14]);
    EXPECT_EQ(got2[15], l2[15]);
}

TEST(ImgFlip, NoFlagsOnePixelOddHeightsAndTheArgbPath) {
    // Both flags 0: untouched. 1 x 1: unchanged by every flip.
    Image img(IMG_FMT_RGB888, {3, 3}, 1);
    std::vector<uint8_t> before = img.Bytes(0);
    img.Flip(0, 0);
    EXPECT_EQ(img.Bytes(0), before);
    Image dot(IMG_FMT_ARGB8888, {1, 1}, 1);
    std::vector<uint8_t> d = dot.Bytes(0);
    for (uint32_t mode = 1; mode <= 3; ++mode) {
        dot.Flip(mode & 1, mode >> 1);
        EXPECT_EQ(dot.Bytes(0), d);
    }
    // An odd height of 3 turned by 180 degrees in "RGB 888": the middle row
    // comes out mirrored.
    img.Flip(1, 1);
    std::vector<uint8_t> turned = img.Bytes(0);
    for (uint32_t x = 0; x < 3; ++x)
        for (uint32_t b = 0; b < 3; ++b) EXPECT_EQ(turned[3 * 3 + x * 3 + b], before[3 * 3 + (2 - x) * 3 + b]);
    // "DXT3" 12 x 6 mirrored vertically goes through "ARGB 8888" (6 is not a
    // multiple of 4 and the level is larger than a block): the colours are
    // encoded again, and the mirrored rows form new blocks, so compare within
    // the encoder's error on a smooth picture (a row left in place would be
    // off by up to 100).
    Image dxt(IMG_FMT_DXT3, {12, 6}, 2);
    std::vector<uint32_t> smooth(12 * 6);
    for (uint32_t i = 0; i < smooth.size(); ++i) smooth[i] = (i % 16) << 28 | (40 + i * 3) << 16 | (200 - i * 2) << 8 | 90;
    ImgLevels from[1] = {reinterpret_cast<uint8_t*>(smooth.data())};
    ImgBltLevels(dxt.levels, nullptr, IMG_FMT_DXT3, nullptr, from, nullptr, IMG_FMT_ARGB8888, nullptr, {12, 6}, 1, 0,
                 nullptr);
    std::vector<uint32_t> px = dxt.Argb(0);
    dxt.Flip(0, 1);
    std::vector<uint32_t> got = dxt.Argb(0);
    int worst = 0;
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 12; ++x) {
            uint32_t a = got[y * 12 + x], b = MirrorOf(px, {12, 6}, x, y, 0, 1);
            EXPECT_EQ(a >> 24, b >> 24);  // explicit alpha survives exactly
            for (int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        }
    EXPECT_LE(worst, 24);
    // "DXTN" has no flipper.
    Image n(IMG_FMT_DXTN, {4, 4}, 1);
    EXPECT_DEATH(n.Flip(1, 0), "Assertion: code < 4");
}

}  // namespace
