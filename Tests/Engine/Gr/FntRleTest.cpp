// Glyph records, glyph tables, histograms, levels, band metrics and the pen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Engine/Gr/FntBuiltin.h"
#include "Engine/Gr/FntRle.h"

namespace {

// Nibbles packed low half first; a record padded to a byte.
std::vector<uint8_t> Pack(std::initializer_list<int> nibbles) {
    std::vector<uint8_t> out;
    bool high = false;
    for (int n : nibbles) {
        if (!high) out.push_back(uint8_t(n));
        else out.back() = uint8_t(out.back() | (n << 4));
        high = !high;
    }
    return out;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& rec, uint32_t* w, uint32_t* h, uint32_t* top) {
    FntRle r;
    EXPECT_TRUE(FntRleBegin(&r, rec.data(), rec.size()));
    *w = r.width;
    *h = r.height;
    *top = r.top;
    std::vector<uint8_t> px(size_t(r.width) * r.height);
    EXPECT_TRUE(FntRleRead(&r, px.data(), uint32_t(px.size())));
    return px;
}

TEST(FntRle, DecodesRunsOfEveryMode) {
    struct Case {
        const char* what;
        std::vector<uint8_t> rec;
        uint32_t top, w, h;
        std::vector<uint8_t> pixels;
    };
    const Case cases[] = {
        // top 1, 2 x 2, mode 0, one run of 4: fully transparent.
        {"mode 0, one clear run", Pack({1, 1, 1, 0, 3}), 1, 2, 2, {0, 0, 0, 0}},
        // mode 0: clear 1, solid 2, clear 1.
        {"mode 0 alternates", Pack({0, 3, 0, 0, 0, 1, 0}), 0, 4, 1, {0, 255, 255, 0}},
        // mode 15 starts solid.
        {"mode 15 starts solid", Pack({0, 2, 0, 15, 0, 1}), 0, 3, 1, {255, 0, 0}},
        // mode 1: index 3 (one pixel), index 15 with a run of 2, index 0 run 1.
        {"mode 1 levels", Pack({0, 3, 0, 1, 3, 15, 1, 0, 0}), 0, 4, 1, {141, 255, 255, 0}},
        // top 9 and width 10 as two-nibble small numbers: (9 & 7) | 8, 9 >> 3.
        {"two-nibble small numbers", Pack({9, 1, 9, 1, 0, 0, 9}), 9, 10, 1,
         std::vector<uint8_t>(10, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t w, h, top;
        EXPECT_EQ(Decode(c.rec, &w, &h, &top), c.pixels);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(FntRleRecordLength(c.rec.data(), c.rec.size(), 0), c.rec.size());
    }
}

TEST(FntRle, RunLengthsExtendWhileTheNibbleIs15) {
    // 16 x 1 clear: run nibbles 15, 0 = 16 pixels; 34 x 1 as 15, 15, 3.
    struct Case {
        std::vector<uint8_t> rec;
        uint32_t pixels;
    };
    const Case cases[] = {
        {Pack({0, 15, 1, 0, 0, 15, 0}), 16},
        {Pack({0, 9, 4, 0, 0, 15, 15, 3}), 34},
    };
    for (const Case& c : cases) {
        FntRle r;
        ASSERT_TRUE(FntRleBegin(&r, c.rec.data(), c.rec.size()));
        EXPECT_EQ(r.width * r.height, c.pixels);
        uint32_t cov, len;
        ASSERT_TRUE(FntRleNextRun(&r, &cov, &len));
        EXPECT_EQ(len, c.pixels);
        EXPECT_FALSE(FntRleNextRun(&r, &cov, &len));
        EXPECT_FALSE(r.damaged);
    }
}

TEST(FntRle, ARecordEndingOnALowNibbleOwnsTheWholeByte) {
    // Record 1: 5 nibbles (ends on a low half); record 2 starts on byte 3.
    std::vector<uint8_t> data = Pack({0, 0, 0, 0, 0});
    std::vector<uint8_t> second = Pack({0, 0, 0, 15, 0});
    data.insert(data.end(), second.begin(), second.end());
    EXPECT_EQ(FntRleRecordLength(data.data(), data.size(), 0), 3u);
    FntHash h;
    uint32_t count = 0;
    ASSERT_TRUE(FntRangeParse(data.data(), data.size(), 65, 70, 0, &h, &count));
    EXPECT_EQ(count, 2u);
    ASSERT_NE(FntHashLookup(&h, 66), nullptr);
    EXPECT_EQ(FntHashLookup(&h, 66)->offset, 3u);
    EXPECT_EQ(FntHashLookup(&h, 67), nullptr);
}

TEST(FntRle, DamagedRangesAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        uint32_t end;
    };
    const Case cases[] = {
        {"cut inside the header", Pack({0, 1}), 100},
        {"unknown mode", Pack({0, 0, 0, 2, 0}), 100},
        {"run past the last pixel", Pack({0, 0, 0, 0, 1}), 100},
        {"cut inside the runs", {0x10, 0x00}, 100},  // 2 x 1, mode 0, no run
        {"more records than codes", Pack({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 66},
        {"bytes after the last record", {0x00, 0x00, 0x00, 0x10}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FntHash h;
        uint32_t count = 99;
        EXPECT_FALSE(FntRangeParse(c.data.data(), c.data.size(), 65, c.end, 0, &h, &count));
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(FntHashLookup(&h, 65), nullptr);
        FntHist hist;
        if (std::string(c.what) != "more records than codes") {
            EXPECT_FALSE(FntHistBuild(&hist, c.data.data(), c.data.size()));
        }
    }
}

TEST(FntRle, TheBuiltInFontHoldsExactly94Glyphs) {
    FntHash h;
    uint32_t count = 0;
    ASSERT_TRUE(FntRangeParse(kFntBuiltinData, kFntBuiltinDataSize, FNT_BUILTIN_FIRST, 0x10000, 0, &h, &count));
    EXPECT_EQ(count, FNT_BUILTIN_COUNT);
    EXPECT_EQ(FntHashLookup(&h, 32), nullptr);
    EXPECT_NE(FntHashLookup(&h, 33), nullptr);
    EXPECT_NE(FntHashLookup(&h, 126), nullptr);
    EXPECT_EQ(FntHashLookup(&h, 127), nullptr);
    // Every glyph fits the 21-row line.
    uint32_t index = 0;
    for (FntGlyph* g = FntHashNext(&h, &index); g; g = FntHashNext(&h, &index)) {
        FntRle r;
        ASSERT_TRUE(FntRleBegin(&r, kFntBuiltinData + g->offset, kFntBuiltinDataSize - g->offset));
        EXPECT_LE(r.top + r.height, FNT_BUILTIN_HEIGHT) << g->code;
    }
}

TEST(FntHash, CollidingCodesAreBothFoundAndTheLastSitsHome) {
    FntHash h;
    FntHashInit(&h, 5);  // mask 7
    EXPECT_EQ(h.mask, 7u);
    FntGlyph g{};
    g.offset = 10;
    FntHashInsert(&h, 3, g);
    g.offset = 20;
    FntHashInsert(&h, 11, g);  // same slot as 3
    g.offset = 30;
    FntHashInsert(&h, 19, g);
    EXPECT_EQ(h.entries[3].code, 19u);
    EXPECT_EQ(FntHashLookup(&h, 3)->offset, 10u);
    EXPECT_EQ(FntHashLookup(&h, 11)->offset, 20u);
    EXPECT_EQ(FntHashLookup(&h, 19)->offset, 30u);
    EXPECT_EQ(FntHashLookup(&h, 27), nullptr);
    EXPECT_EQ(FntHashLookup(&h, 0), nullptr);
    uint32_t index = 0, seen = 0;
    while (FntHashNext(&h, &index)) ++seen;
    EXPECT_EQ(seen, 3u);
    struct Mask {
        uint32_t n, mask;
    };
    for (Mask m : {Mask{1, 0}, Mask{2, 1}, Mask{4, 3}, Mask{5, 7}, Mask{95, 127}, Mask{256, 255}})
        EXPECT_EQ(FntHashMaskFor(m.n), m.mask) << m.n;
}

TEST(FntHist, PeakAndPercentile) {
    FntHist h{};
    EXPECT_EQ(FntHistPercentile(&h, 7, 200, 50), 7u);  // empty span: its low end
    EXPECT_EQ(FntHistPeak(&h, 7, 200), 7u);
    h.counts[10] = 5;
    h.counts[20] = 5;
    h.counts[30] = 10;
    EXPECT_EQ(FntHistPeak(&h, 0, 25), 10u);  // first of equal counts
    EXPECT_EQ(FntHistPeak(&h, 0, 255), 30u);
    EXPECT_EQ(FntHistPercentile(&h, 0, 255, 20), 10u);  // limit 4 < 5
    EXPECT_EQ(FntHistPercentile(&h, 0, 255, 30), 20u);  // limit 6: 1 left after 10
    EXPECT_EQ(FntHistPercentile(&h, 0, 255, 50), 30u);  // limit 10: 20 takes the last 5, not more
    EXPECT_EQ(FntHistPercentile(&h, 0, 255, 100), 255u);  // nothing is above the whole
}

TEST(FntLevels, AutomaticLevelsWithAnUnloadedRangeGetColourFullOne) {
    FntHist loaded{};
    loaded.counts[0] = 100;
    loaded.counts[180] = 30;
    loaded.counts[255] = 50;
    const FntHist* both[2] = {&loaded, nullptr};
    FntLevels lv{0xFFFFFFFFu, 0, 255, 255, 255};
    uint32_t ink = FntLevelsCompute(&lv, both, 2);
    EXPECT_EQ(lv.colorFull, 1u);
    EXPECT_EQ(lv.alphaStart, 0u);
    const FntHist* one[1] = {&loaded};
    FntLevels lv2{0xFFFFFFFFu, 0, 255, 255, 255};
    ink = FntLevelsCompute(&lv2, one, 1);
    EXPECT_EQ(lv2.colorFull, 180u);  // peak of 1..254 from the median up
    EXPECT_EQ(lv2.alphaFull, 1u);    // 1..179 is empty: its low end
    EXPECT_EQ(lv2.colorBright, 255u);
    EXPECT_EQ(ink, 0u);
    // Fixed levels pass through; the ink threshold is their mean.
    FntLevels fixed{0x30, 10, 200, 255, 255};
    EXPECT_EQ(FntLevelsCompute(&fixed, one, 1), 105u);
    EXPECT_EQ(fixed.alphaFull, 200u);
}

TEST(FntMetrics, LettersGetInkBandsOthersAPlainBox) {
    // 3 x 4 glyph at top 0 of a line of 4 rows: rows are bands 0..3.
    // Row 0: x.., row 1: .x., row 2: ..x, row 3: ... (mode 15 runs).
    std::vector<uint8_t> rec = Pack({0, 2, 3, 15, 0, 2, 0, 2, 0, 2});
    ASSERT_EQ(FntRleRecordLength(rec.data(), rec.size(), 0), rec.size());
    FntGlyph g{};
    ASSERT_TRUE(FntGlyphMeasure(&g, rec.data(), rec.size(), 4, 128, true));
    EXPECT_EQ(g.hasBands, 1u);
    const uint32_t left[4] = {0, 1, 2, 0xFFFFFFFFu}, extent[4] = {1, 1, 1, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(g.bandLeft[k], left[k]) << k;
        EXPECT_EQ(g.bandExtent[k], extent[k]) << k;
    }
    ASSERT_TRUE(FntGlyphMeasure(&g, rec.data(), rec.size(), 4, 128, false));
    EXPECT_EQ(g.hasBands, 0u);
    EXPECT_EQ(g.bandLeft[2], 0u);
    EXPECT_EQ(g.bandExtent[2], 3u);
    for (uint32_t code : {65u, 90u, 97u, 122u, 192u, 383u}) EXPECT_TRUE(FntIsLetter(code)) << code;
    for (uint32_t code : {64u, 91u, 96u, 123u, 191u, 384u, 48u}) EXPECT_FALSE(FntIsLetter(code)) << code;
}

TEST(FntPen, PlacesBoxesEndToEndAndLettersByTheirShapes) {
    FntGlyph box{};
    for (int k = 0; k < 4; ++k) box.bandExtent[k] = 5;
    FntPen pen;
    FntPenStart(&pen, 0);
    // Plain boxes after a plain box: p = s + max(p, b0).
    EXPECT_EQ(FntPenPlace(&pen, &box, 1, 0), 1u);
    EXPECT_EQ(FntPenAdvance(&pen, &box, 5, 0), 6u);
    EXPECT_EQ(FntPenPlace(&pen, &box, 1, 0), 7u);
    EXPECT_EQ(FntPenAdvance(&pen, &box, 5, 0), 12u);
    // A blank starts at the furthest edge.
    EXPECT_EQ(FntPenBlank(&pen, 4), 12u);
    EXPECT_EQ(pen.p, 16u);
    // A letter whose band 0 ink starts at column 2 after the blank: candidate
    // b0 - 2 = 14 < p; p + s = 17; reach 2 + 3 = 5, R/3 = 1: b0 - 1 = 15 < 17.
    FntGlyph letter{};
    letter.hasBands = 1;
    letter.bandLeft[0] = 2;
    letter.bandExtent[0] = 3;
    for (int k = 1; k < 4; ++k) letter.bandLeft[k] = 0xFFFFFFFFu;
    EXPECT_EQ(FntPenPlace(&pen, &letter, 1, 1), 17u);
    // Advance: band 0 reaches 17 + 5 = 22; bands without ink keep b + a.
    EXPECT_EQ(FntPenAdvance(&pen, &letter, 5, 0), 22u);
    EXPECT_EQ(pen.b[0], 22u);
    EXPECT_EQ(pen.b[1], 17u);
}

}  // namespace
