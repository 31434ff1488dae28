// Level arithmetic and image storage blocks.
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgMem.h"
#include "Base/rtl/Mem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint32_t kSlot = sizeof(ImgLevels);

uint32_t Offset(const ImgLevels* block, uint32_t level) {
    return uint32_t(block[level] - reinterpret_cast<const uint8_t*>(block));
}

TEST(ImgCalc, LevelCounts) {
    const uint32_t cases[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 3}, {6, 4}, {7, 4}, {8, 4},
                                 {256, 9}, {300, 9}, {384, 10}, {383, 9}, {2048, 12}};
    for (auto& c : cases) {
        EXPECT_EQ(ImgCalcLevelCount({c[0], 1}), c[1]) << c[0];
        EXPECT_EQ(ImgCalcLevelCount({1, c[0]}), c[1]) << c[0];
    }
    EXPECT_EQ(ImgCalcLevelCount({6, 300}), 9u);
}

TEST(ImgCalc, LevelBytes) {
    EXPECT_EQ(ImgCalcLevelBytes(IMG_FMT_DXT1, {1, 1}, 0), 8u);
    EXPECT_EQ(ImgCalcLevelBytes(IMG_FMT_DXT5, {2, 2}, 0), 16u);
    EXPECT_EQ(ImgCalcLevelBytes(IMG_FMT_RGB888, {5, 3}, 0), 45u);
    EXPECT_EQ(ImgCalcLevelBytes(IMG_FMT_ARGB8888, {16, 4}, 2), 4u * 1 * 4);
    EXPECT_EQ(ImgCalcLevelBytes(IMG_FMT_DXT1, {64, 64}, 5), 8u);  // 2 x 2 is one block
    EXPECT_EQ(ImgCalcLevelBytes(IMG_FMT_DXTN, {12, 4}, 0), 48u);
    EXPECT_EQ(ImgLevelSize(IMG_FMT_L8, {7, 9}, 1), 12u);
    // The product is formed in 64 bits.
    EXPECT_EQ(ImgCalcLevelBytesEx(32, {1, 1}, {65536, 16384}, 0), 0u);  // 2^32 bytes, kept as 32 bits
    EXPECT_EQ(ImgCalcLevelBytesEx(8, {4, 4}, {65535, 16384}, 0), 65536u * 16384u);
}

TEST(ImgCalcDeath, BadArguments) {
    EXPECT_DEATH(ImgCalcLevelCount({0, 4}), "size");
    EXPECT_DEATH(ImgCalcLevelBytesEx(8, {3, 4}, {4, 4}, 0), "blockSize");
    EXPECT_DEATH(ImgCalcLevelBytes(23, {4, 4}, 0), "format");
}

TEST(ImgMem, AllocLayouts) {
    {
        ImgLevels* b = ImgMemAlloc(IMG_FMT_ARGB8888, {4, 4}, 0, nullptr);
        const uint32_t header = 12 * kSlot;
        EXPECT_EQ(Offset(b, 2), header);
        EXPECT_EQ(Offset(b, 1), header + 4);
        EXPECT_EQ(Offset(b, 0), header + 4 + 16);
        EXPECT_GE(MemSize(b), header + 84);
        for (uint32_t i = 3; i < 12; ++i)
            EXPECT_EQ(b[i], nullptr);
        EXPECT_EQ(ImgMemIsValid(b, IMG_FMT_ARGB8888, {4, 4}, 0, 0), MemSize(b) - (header + 84) <= 4096 ? 1u : 0u);
        ImgMemFree(b);
    }
    {
        uint32_t* palette = nullptr;
        ImgLevels* b = ImgMemAlloc(IMG_FMT_P8, {2, 1}, 0, &palette);
        const uint32_t header = 12 * kSlot;
        EXPECT_EQ(reinterpret_cast<uint8_t*>(palette) - reinterpret_cast<uint8_t*>(b), header);
        EXPECT_EQ(Offset(b, 1), header + 1024);
        EXPECT_EQ(Offset(b, 0), header + 1024 + 4);  // level 1 (1 byte) rounded up to 4
        EXPECT_EQ(b[2], nullptr);
        ImgMemFree(b);
    }
    {
        uint32_t* palette = reinterpret_cast<uint32_t*>(1);
        ImgLevels* b = ImgMemAlloc(IMG_FMT_DXT1, {1, 1}, 0, &palette);
        EXPECT_EQ(palette, nullptr);  // no palette room for other formats
        EXPECT_EQ(Offset(b, 0), 12 * kSlot);
        EXPECT_EQ(b[1], nullptr);
        EXPECT_GE(MemSize(b), 12 * kSlot + 8);
        ImgMemFree(b);
    }
    // Slots: max(count + 5, 12).
    for (auto [count, slots] : {std::pair{7u, 12u}, std::pair{8u, 13u}}) {
        ImgLevels* b = ImgMemAlloc(IMG_FMT_L8, {256, 256}, count, nullptr);
        EXPECT_EQ(Offset(b, count - 1), slots * kSlot) << count;
        ImgMemFree(b);
    }
    ImgLevels* b = ImgMemAlloc(IMG_FMT_RGB565, {8, 8}, 10, nullptr);
    EXPECT_NE(b[3], nullptr);
    EXPECT_EQ(b[4], nullptr);  // 4 levels: the full chain, not 10
    ImgMemFree(b);
    ImgMemFree(nullptr);
}

TEST(ImgMem, CubeLayoutAndCheck) {
    ImgLevels** cube = ImgMemAllocCube(IMG_FMT_DXT5, {8, 8}, 0);
    const uint32_t face = 12 * kSlot + 3 * 16 + 64;  // levels 1 x 1, 2 x 2, 4 x 4 (one block each), 8 x 8
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(reinterpret_cast<uint8_t*>(cube[i]) - reinterpret_cast<uint8_t*>(cube), 6 * kSlot + i * face);
        EXPECT_EQ(Offset(cube[i], 3), 12 * kSlot);
        EXPECT_EQ(Offset(cube[i], 0), 12 * kSlot + 48);
        EXPECT_EQ(cube[i][4], nullptr);
    }
    EXPECT_EQ(ImgMemIsValidCube(cube, IMG_FMT_DXT5, {8, 8}, 0), 1u);
    EXPECT_EQ(ImgMemIsValidCube(cube, IMG_FMT_DXT5, {8, 8}, 3), 0u);
    EXPECT_EQ(ImgMemIsValidCube(cube, IMG_FMT_DXT1, {8, 8}, 0), 0u);
    ImgLevels saved = cube[5][1];
    cube[5][1] = cube[5][2];
    EXPECT_EQ(ImgMemIsValidCube(cube, IMG_FMT_DXT5, {8, 8}, 0), 0u);
    cube[5][1] = saved;
    std::swap(cube[1], cube[2]);
    EXPECT_EQ(ImgMemIsValidCube(cube, IMG_FMT_DXT5, {8, 8}, 0), 0u);
    std::swap(cube[1], cube[2]);
    EXPECT_EQ(ImgMemIsValidCube(nullptr, IMG_FMT_DXT5, {8, 8}, 0), 0u);
    ImgMemFree(cube);
}

// A block of the right layout with at least `slack` bytes more than needed.
ImgLevels* BlockWithSlack(ImgFormat format, const ImgSize& size, uint32_t slack, uint32_t* total) {
    ImgLevels* model = ImgMemAlloc(format, size, 0, nullptr);
    uint32_t count = 0;
    while (model[count])
        ++count;
    *total = Offset(model, 0) + ImgCalcLevelBytes(format, size, 0);
    *total = (*total + 3) & ~3u;
    auto* block = static_cast<ImgLevels*>(MemAlloc(*total + slack, MEM_FLAG_ZERO, __FILE__, __LINE__));
    for (uint32_t i = 0; i < count; ++i)
        block[i] = reinterpret_cast<uint8_t*>(block) + Offset(model, i);
    ImgMemFree(model);
    return block;
}

TEST(ImgMem, IsValidAllowsUpTo4096BytesOfSlack) {
    for (uint32_t slack : {0u, 1000u, 4090u, 4096u, 4097u, 4200u}) {
        uint32_t total = 0;
        ImgLevels* b = BlockWithSlack(IMG_FMT_ARGB8888, {4, 4}, slack, &total);
        const uint32_t extra = MemSize(b) - total;
        EXPECT_EQ(ImgMemIsValid(b, IMG_FMT_ARGB8888, {4, 4}, 0, 0), extra <= 4096 ? 1u : 0u) << slack;
        ImgMemFree(b);
    }
}

TEST(ImgMem, IsValidRefusesOtherLayouts) {
    uint32_t* palette = nullptr;
    ImgLevels* p8 = ImgMemAlloc(IMG_FMT_P8, {16, 16}, 0, &palette);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | i;
    EXPECT_EQ(ImgMemIsValid(p8, IMG_FMT_P8, {16, 16}, 0, 1), 1u);
    EXPECT_EQ(ImgMemIsValid(p8, IMG_FMT_P8, {16, 16}, 4, 1), 0u);
    // Read as an "L 8" block, the palette would be part of the slot array.
    EXPECT_EQ(ImgMemIsValid(p8, IMG_FMT_L8, {16, 16}, 0, 0), 0u);
    ImgMemFree(p8);

    ImgLevels* b = ImgMemAlloc(IMG_FMT_RGB565, {16, 8}, 0, nullptr);
    EXPECT_EQ(ImgMemIsValid(b, IMG_FMT_RGB565, {16, 8}, 0, 0), 1u);
    EXPECT_EQ(ImgMemIsValid(b, IMG_FMT_RGB565, {16, 8}, 5, 0), 1u);  // 5 is the full chain
    EXPECT_EQ(ImgMemIsValid(b, IMG_FMT_ARGB4444, {16, 8}, 0, 0), 1u);  // same sizes
    EXPECT_EQ(ImgMemIsValid(b, IMG_FMT_RGB565, {16, 16}, 0, 0), 0u);
    EXPECT_EQ(ImgMemIsValid(b, IMG_FMT_L8, {16, 8}, 0, 0), 0u);
    b[7] = b[0];  // a stray pointer behind the levels
    EXPECT_EQ(ImgMemIsValid(b, IMG_FMT_RGB565, {16, 8}, 0, 0), 0u);
    b[7] = nullptr;
    std::swap(b[1], b[2]);
    EXPECT_EQ(ImgMemIsValid(b, IMG_FMT_RGB565, {16, 8}, 0, 0), 0u);
    std::swap(b[1], b[2]);
    // A smallest level pointing far outside the block is refused without
    // reading beyond it.
    ImgLevels saved = b[4];
    b[4] = b[0] + 100000;
    EXPECT_EQ(ImgMemIsValid(b, IMG_FMT_RGB565, {16, 8}, 0, 0), 0u);
    b[4] = saved;
    EXPECT_EQ(ImgMemIsValid(nullptr, IMG_FMT_RGB565, {16, 8}, 0, 0), 0u);
    ImgMemFree(b);
}

void Fill(ImgLevels* b, ImgFormat format, const ImgSize& size, uint32_t count, uint8_t seed) {
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t j = 0; j < ImgCalcLevelBytes(format, size, i); ++j)
            b[i][j] = uint8_t(seed + i * 37 + j);
}

TEST(ImgMem, SetLevelCountDropsTheLargestLevelInPlace) {
    ImgLevels* b = ImgMemAlloc(IMG_FMT_ARGB8888, {4, 4}, 0, nullptr);
    Fill(b, IMG_FMT_ARGB8888, {4, 4}, 3, 9);
    uint8_t* level1 = b[1];
    uint8_t expect[16];
    std::memcpy(expect, level1, 16);
    ImgLevels* r = ImgMemSetLevelCount(b, IMG_FMT_ARGB8888, {2, 2}, 2);
    EXPECT_EQ(r, b);
    EXPECT_EQ(r[0], level1);
    EXPECT_EQ(r[2], nullptr);
    EXPECT_EQ(0, std::memcmp(r[0], expect, 16));
    EXPECT_EQ(ImgMemSetLevelCount(r, IMG_FMT_ARGB8888, {2, 2}, 0), r);  // already the full chain
    ImgMemFree(r);
}

TEST(ImgMem, SetLevelCountGrowsAndKeepsTheSmallLevels) {
    // 64 x 1 has 7 levels in 12 slots; 2048 x 1 needs 12 levels and 13
    // slots, so the storage is laid out anew.
    ImgLevels* b = ImgMemAlloc(IMG_FMT_L8, {64, 1}, 0, nullptr);
    Fill(b, IMG_FMT_L8, {64, 1}, 7, 3);
    ImgLevels* copy = ImgMemAlloc(IMG_FMT_L8, {64, 1}, 0, nullptr);
    Fill(copy, IMG_FMT_L8, {64, 1}, 7, 3);
    ImgLevels* r = ImgMemSetLevelCount(b, IMG_FMT_L8, {2048, 1}, 0);
    EXPECT_EQ(ImgMemIsValid(r, IMG_FMT_L8, {2048, 1}, 0, 0), 1u);
    for (uint32_t i = 5; i < 12; ++i)
        EXPECT_EQ(0, std::memcmp(r[i], copy[i - 5], ImgCalcLevelBytes(IMG_FMT_L8, {2048, 1}, i))) << i;
    // And back down: the large levels go, the small ones stay.
    ImgLevels* s = ImgMemSetLevelCount(r, IMG_FMT_L8, {64, 1}, 0);
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(0, std::memcmp(s[i], copy[i], ImgCalcLevelBytes(IMG_FMT_L8, {64, 1}, i))) << i;
    EXPECT_EQ(s[7], nullptr);
    ImgMemFree(s);
    ImgMemFree(copy);
}

TEST(ImgMem, SetLevelCountShrinkingFreesTheDroppedLevels) {
    // Dropping level 0 of a large image leaves far more than the allowed
    // slack behind; the result must be a block of the smaller image's size
    // that passes the layout check, with the kept levels' bytes.
    const ImgSize big{1024, 1024}, half{512, 512};
    ImgLevels* b = ImgMemAlloc(IMG_FMT_ARGB8888, big, 0, nullptr);
    const uint32_t count = ImgCalcLevelCount(big);
    Fill(b, IMG_FMT_ARGB8888, big, count, 5);
    ImgLevels* r = ImgMemSetLevelCount(b, IMG_FMT_ARGB8888, half, 0);
    EXPECT_EQ(ImgMemIsValid(r, IMG_FMT_ARGB8888, half, 0, 0), 1u);
    const uint32_t need = Offset(r, 0) + ImgCalcLevelBytes(IMG_FMT_ARGB8888, half, 0);
    EXPECT_LE(MemSize(r), need + 4096u);
    // Level i of the result is level i + 1 of the original (as Fill wrote it).
    for (uint32_t i = 0; i + 1 < count; ++i) {
        uint32_t wrong = 0;
        for (uint32_t j = 0; j < ImgCalcLevelBytes(IMG_FMT_ARGB8888, half, i); ++j)
            wrong += r[i][j] != uint8_t(5 + (i + 1) * 37 + j);
        EXPECT_EQ(wrong, 0u) << i;
    }
    EXPECT_EQ(r[count - 1], nullptr);
    ImgMemFree(r);
}

TEST(ImgMem, SetLevelCountNeverReadsPastTheOldLevels) {
    // A size whose levels are larger than the block's own: each kept level
    // is copied only as far as the old level reaches (under AddressSanitizer
    // a longer copy reads outside the old block). The old block is 16 x 1
    // "L 8" (5 levels: 16, 8, 4, 2, 1 bytes).
    struct Case {
        ImgSize size;
        uint32_t count;
        uint32_t shift;  // levels added (grows) or removed at the large end
        bool grows;
    };
    const Case cases[] = {
        {{32, 16}, 0, 1, true},   // 6 levels; level 1 (16 x 8) takes the 16-byte old level 0
        {{16, 16}, 3, 2, false},  // 3 levels; level 0 (16 x 16) takes the 4-byte old level 2
    };
    for (const Case& c : cases) {
        ImgLevels* b = ImgMemAlloc(IMG_FMT_L8, {16, 1}, 0, nullptr);
        Fill(b, IMG_FMT_L8, {16, 1}, 5, 1);
        uint8_t old[5][16];
        for (uint32_t i = 0; i < 5; ++i)
            std::memcpy(old[i], b[i], ImgCalcLevelBytes(IMG_FMT_L8, {16, 1}, i));
        ImgLevels* r = ImgMemSetLevelCount(b, IMG_FMT_L8, c.size, c.count);
        const uint32_t count = c.count ? c.count : ImgCalcLevelCount(c.size);
        EXPECT_EQ(ImgMemIsValid(r, IMG_FMT_L8, c.size, count, 0), 1u) << c.size.width;
        for (uint32_t i = c.grows ? c.shift : 0; i < count; ++i) {
            const uint32_t j = c.grows ? i - c.shift : i + c.shift;
            const uint32_t bytes = ImgCalcLevelBytes(IMG_FMT_L8, {16, 1}, j);
            EXPECT_EQ(0, std::memcmp(r[i], old[j], bytes)) << c.size.width << " level " << i;
        }
        ImgMemFree(r);
    }
}

TEST(ImgMemDeath, Misuse) {
    EXPECT_DEATH(ImgMemAllocCube(IMG_FMT_P8, {4, 4}, 0), "HasPaletteFlag");
    EXPECT_DEATH(ImgMemAlloc(IMG_FMT_NONE, {4, 4}, 0, nullptr), "format");
    EXPECT_DEATH(ImgMemAlloc(IMG_FMT_L8, {0, 4}, 0, nullptr), "size");
    ImgLevels* b = ImgMemAlloc(IMG_FMT_L8, {4, 4}, 0, nullptr);
    EXPECT_DEATH(ImgMemSetLevelCount(b, IMG_FMT_P8, {4, 4}, 1), "HasPaletteFlag");
    b[0] = nullptr;
    EXPECT_DEATH(ImgMemSetLevelCount(b, IMG_FMT_L8, {4, 4}, 1), "levels\\[0\\]");
    ImgMemFree(b);
}

}  // namespace
