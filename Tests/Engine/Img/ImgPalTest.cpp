// Palette lookup tables.
#include "Engine/Img/ImgPal.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Lookup {
    ImgPaletteIndex* table;
    explicit Lookup(const uint32_t* palette) : table(ImgPalBuildLookup(palette)) {}
    ~Lookup() { ImgPalFreeLookup(table); }
    uint32_t operator[](uint32_t k) const { return table->entry[k]; }
};

uint32_t Expand565(uint32_t code) {
    uint32_t r = code >> 11, g = (code >> 5) & 0x3F, b = code & 0x1F;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {16, 8, 0}) {
        int x = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        d += x * x;
    }
    return d;
}

TEST(ImgPal, BlackAndWhite) {
    uint32_t palette[256] = {};
    palette[0] = 0xFF000000;
    palette[1] = 0xFFFFFFFF;
    Lookup t(palette);
    EXPECT_EQ(t[0], 0u);
    EXPECT_EQ(t[0xFFFF], 1u);
    EXPECT_EQ(t[ImgPaletteIndex::kTransparent], 2u);  // first entry of the lowest alpha (0)
}

TEST(ImgPal, IdenticalEntriesTieToTheLowerIndexAndTransparentEntriesAreNeverChosen) {
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0x40000000u | (i * 0x010101u);  // translucent greys: never chosen
    palette[3] = palette[7] = 0xFF336699;
    palette[9] = 0xFFE0E0E0;
    palette[200] = 0x10FFFFFF;  // lowest alpha
    Lookup t(palette);
    for (uint32_t k = 0; k < 65536; ++k)
        ASSERT_TRUE(t[k] == 3 || t[k] == 7 || t[k] == 9) << k;
    // Codes in the cells of the duplicated colour meet entry 7 first and keep 3.
    for (uint32_t r = 0x33 - 8; r <= 0x33 + 8; r += 4)
        for (uint32_t g = 0x66 - 8; g <= 0x66 + 8; g += 4)
            for (uint32_t b = 0x99 - 8; b <= 0x99 + 8; b += 4)
                EXPECT_EQ(t[((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)], 3u);
    EXPECT_EQ(t[ImgPaletteIndex::kTransparent], 200u);
}

TEST(ImgPal, OneColourEverywhere) {
    // Codes whose cell holds the colour meet the entries from 255 down to 0
    // and keep the last (0); empty cells take the later entry on a tie (255).
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF808080;
    Lookup t(palette);
    EXPECT_EQ(t[(16u << 11) | (32u << 5) | 16u], 0u);
    EXPECT_EQ(t[0], 255u);
    EXPECT_EQ(t[0xFFFF], 255u);
    EXPECT_EQ(t[ImgPaletteIndex::kTransparent], 0u);
}

TEST(ImgPal, NoOpaqueEntryGivesTheTransparentIndexEverywhere) {
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = (((i + 56) % 100 + 20) << 24) | i;
    Lookup t(palette);
    for (uint32_t k = 0; k < ImgPaletteIndex::kEntries; ++k)
        ASSERT_EQ(t[k], 44u) << k;  // alpha 20 first at index 44
}

TEST(ImgPal, FindsTheNearestColourWheneverOneIsWithinHalfACell) {
    // A grid of 6 x 7 x 6 colours (spacing 51, 42, 51) plus noise: whenever
    // the true nearest entry lies within 8 in every channel it shares the
    // code's cell, so the table must reach its distance exactly.
    uint32_t palette[256];
    uint32_t x = 99;
    for (uint32_t i = 0; i < 256; ++i) {
        x = x * 1103515245u + 12345u;
        if (i < 252)
            palette[i] = 0xFF000000u | ((i / 42) * 51 << 16) | ((i / 6 % 7) * 42 << 8) | (i % 6) * 51;
        else
            palette[i] = 0x80000000u | (x & 0xFFFFFF);
    }
    Lookup t(palette);
    uint32_t checked = 0;
    for (uint32_t k = 0; k < 65536; ++k) {
        const uint32_t c = Expand565(k);
        int best = 1 << 30;
        uint32_t bestEntry = 0;
        for (uint32_t i = 0; i < 256; ++i) {
            int d = Distance(palette[i], c);
            if (d < best)
                best = d, bestEntry = i;
        }
        const uint32_t chosen = t[k];
        ASSERT_GE(palette[chosen] >> 24, 128u);
        bool close = true;
        for (int shift : {16, 8, 0})
            close &= std::abs(int((palette[bestEntry] >> shift) & 0xFF) - int((c >> shift) & 0xFF)) <= 8;
        if (close) {
            ++checked;
            ASSERT_EQ(Distance(palette[chosen], c), best) << k;
        }
    }
    EXPECT_GT(checked, 1000u);
}

TEST(ImgPal, HasAlpha) {
    uint32_t palette[256];
    for (uint32_t& p : palette)
        p = 0xFF123456;
    EXPECT_EQ(ImgPaletteHasAlpha(palette), 0u);
    palette[255] = 0xFE123456;
    EXPECT_EQ(ImgPaletteHasAlpha(palette), 1u);
}

TEST(ImgPalDeath, FreeingNothingIsACallerError) {
    EXPECT_DEATH(ImgPalFreeLookup(nullptr), "table");
}

}  // namespace
