// Channel tables and 4-bit alpha tables against their formulas.
#include "Engine/Img/ImgAlpha.h"
#include "Engine/Img/ImgPrec.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row per widening or narrowing table. The id picks the formula; from and to only label a
// failing entry. The entry count must be 2 to the power of from, since each test loop walks
// exactly that many values.
struct Table {
    ImgPrecTableId id;
    const uint32_t* data;
    uint32_t entries;
    uint32_t from, to;
};

const Table kTables[] = {
    {IMG_PREC_4TO5, ImgPrec4To5, 16, 4, 5},    {IMG_PREC_4TO6, ImgPrec4To6, 16, 4, 6},
    {IMG_PREC_4TO8, ImgPrec4To8, 16, 4, 8},    {IMG_PREC_5TO6, ImgPrec5To6, 32, 5, 6},
    {IMG_PREC_5TO8, ImgPrec5To8, 32, 5, 8},    {IMG_PREC_6TO8, ImgPrec6To8, 64, 6, 8},
    {IMG_PREC_5TO4, ImgPrec5To4, 32, 5, 4},    {IMG_PREC_6TO4, ImgPrec6To4, 64, 6, 4},
    {IMG_PREC_6TO5, ImgPrec6To5, 64, 6, 5},    {IMG_PREC_8TO4, ImgPrec8To4, 256, 8, 4},
    {IMG_PREC_8TO5, ImgPrec8To5, 256, 8, 5},   {IMG_PREC_8TO6, ImgPrec8To6, 256, 8, 6},
};

// The formulas as written for each table, one by one.
uint32_t Formula(const Table& t, uint32_t v) {
    // Widening repeats the top bits of v in the new low bits, so full scale stays full scale: 15
    // from 4 to 5 bits is 30 + 1 = 31. Narrowing rounds, and the subtracted term keeps the top
    // value in range: 255 to 5 bits is (255 - 7 + 4) >> 3 = 31, where 259 >> 3 would give 32.
    switch (t.id) {
    case IMG_PREC_4TO5: return v * 2 + v / 8;
    case IMG_PREC_4TO6: return v * 4 + v / 4;
    case IMG_PREC_4TO8: return v * 17;
    case IMG_PREC_5TO6: return v * 2 + v / 16;
    case IMG_PREC_5TO8: return v * 8 + v / 4;
    case IMG_PREC_6TO8: return v * 4 + v / 16;
    case IMG_PREC_5TO4: return (v - v / 16 + 1) >> 1;
    case IMG_PREC_6TO4: return (v - v / 16 + 2) >> 2;
    case IMG_PREC_6TO5: return (v - v / 32 + 1) >> 1;
    case IMG_PREC_8TO4: return (v - v / 16 + 8) >> 4;
    case IMG_PREC_8TO5: return (v - v / 32 + 4) >> 3;
    case IMG_PREC_8TO6: return (v - v / 64 + 2) >> 2;
    // No table entry is this large, so an id without a formula fails the comparison.
    default: return ~0u;
    }
}

TEST(ImgPrec, EveryEntryFollowsItsFormula) {
    for (const Table& t : kTables)
        for (uint32_t v = 0; v < t.entries; ++v)
            EXPECT_EQ(t.data[v], Formula(t, v)) << t.from << "->" << t.to << " " << v;
}

TEST(ImgPrec, EightBitNarrowingsEqualTheFormatReduction) {
    // A second closed form must give the same entries. For 4 bits, 7 gives (8 * 15 + 128) >> 8 = 0
    // and 8 gives 263 >> 8 = 1.
    for (uint32_t c = 0; c < 256; ++c) {
        EXPECT_EQ(ImgPrec8To4[c], ((c + 1) * 15 + 128) >> 8) << c;
        EXPECT_EQ(ImgPrec8To5[c], ((c + 1) * 31 + 128) >> 8) << c;
        EXPECT_EQ(ImgPrec8To6[c], ((c + 1) * 63 + 128) >> 8) << c;
    }
}

TEST(ImgPrec, NamedEntries) {
    EXPECT_EQ(ImgPrec8To5[3], 0u);
    EXPECT_EQ(ImgPrec8To5[4], 1u);
    EXPECT_EQ(ImgPrec8To5[12], 2u);
    EXPECT_EQ(ImgPrec8To5[255], 31u);
    EXPECT_EQ(ImgPrec8To6[1], 0u);
    EXPECT_EQ(ImgPrec8To6[2], 1u);
    EXPECT_EQ(ImgPrec8To6[255], 63u);
    EXPECT_EQ(ImgPrec8To4[7], 0u);
    EXPECT_EQ(ImgPrec8To4[8], 1u);
    EXPECT_EQ(ImgPrec8To4[255], 15u);
    EXPECT_EQ(ImgPrec6To5[63], 31u);
    EXPECT_EQ(ImgPrec6To5[1], 1u);
    EXPECT_EQ(ImgPrec5To4[31], 15u);
    EXPECT_EQ(ImgPrec5To4[1], 1u);
    // The 4-bit thresholds.
    const uint32_t steps[] = {8, 25, 42, 59, 76, 93, 110, 127, 145, 162, 179, 196, 213, 230, 247};
    // Each step is the first input that reaches the next output, so both sides of every edge are
    // checked. Steps lie 17 apart, except 127 to 145.
    for (uint32_t i = 0; i < 15; ++i) {
        EXPECT_EQ(ImgPrec8To4[steps[i] - 1], i);
        EXPECT_EQ(ImgPrec8To4[steps[i]], i + 1);
    }
}

TEST(ImgAlpha, WeightsAndExplicitAlpha) {
    for (uint32_t j = 0; j < 256; ++j) {
        EXPECT_EQ(ImgAlphaWeight[0][j], 0u);
        EXPECT_EQ(ImgAlphaWeight[15][j], j);
        for (uint32_t k = 0; k < 16; ++k) {
            // Weights k and 15 - k must add up to j exactly, so mixing two equal values returns
            // that value. The rounding formula therefore holds only for the lower half: at j = 1
            // it would give 1 for both k = 7 and k = 8, a sum of 2.
            EXPECT_EQ(ImgAlphaWeight[k][j] + ImgAlphaWeight[15 - k][j], j);
            if (k < 8) {
                EXPECT_EQ(ImgAlphaWeight[k][j], (k * j + 8) / 15);
            }
        }
    }
    EXPECT_EQ(ImgAlphaWeight[7][255], 119u);
    EXPECT_EQ(ImgAlphaWeight[8][255], 136u);
    for (uint32_t k = 0; k < 16; ++k)
        EXPECT_EQ(ImgAlphaExplicit[k] >> 24, k * 17);
}

TEST(ImgPrecDeath, DamagedTablesAreRefused) {
    for (const Table& t : kTables)
        ImgPrecCheckTable(t.id, t.data, t.entries);  // the real tables pass
    std::vector<uint32_t> bad(ImgPrec8To5, ImgPrec8To5 + 256);
    // Entry 200 goes from 24 to 25; the message must name the table's widths and this index.
    bad[200] += 1;
    EXPECT_DEATH(ImgPrecCheckTable(IMG_PREC_8TO5, bad.data(), 256), "8 -> 5 bits: entry 200");
    std::vector<uint32_t> badWiden(ImgPrec6To8, ImgPrec6To8 + 64);
    badWiden[0] = 1;
    EXPECT_DEATH(ImgPrecCheckTable(IMG_PREC_6TO8, badWiden.data(), 64), "6 -> 8 bits: entry 0");

    static uint32_t weights[16][256];
    for (uint32_t k = 0; k < 16; ++k)
        for (uint32_t j = 0; j < 256; ++j)
            weights[k][j] = ImgAlphaWeight[k][j];
    // The unchanged copy has to pass first, so that the death below can only come from the flipped
    // bit.
    ImgAlphaCheckTables(weights, ImgAlphaExplicit);
    weights[9][100] ^= 1;
    EXPECT_DEATH(ImgAlphaCheckTables(weights, ImgAlphaExplicit), "weight 9 of 100");
}

}  // namespace
