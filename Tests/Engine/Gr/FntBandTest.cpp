// Band layout, pages, blits, text quads, colour tables and converters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Gr/FntBand.h"
#include "Engine/Gr/FntConvert.h"
#include "Engine/Gr/FntRle.h"

namespace {

const FntClip kNoClip = {-1e6f, -1e6f, 1e6f, 1e6f};

TEST(FntBand, PagesOfWideAndNarrowTexts) {
    struct Case {
        const char* what;
        uint32_t w, h;
        uint32_t W, H, bands, pages, lastW, lastH;
    };
    const Case cases[] = {
        // 300 columns make 2 bands; both share a 256-wide page of 2H rows,
        // raised to at least 32 by the aspect rule.
        {"300 wide, H 16", 300, 15, 256, 16, 2, 1, 256, 32},
        {"300 wide, H 128", 300, 127, 256, 128, 2, 1, 256, 256},
        {"300 wide, H 4", 300, 3, 256, 4, 2, 1, 256, 32},
        // The default font's 198-pixel line: one band, page 256 x 32.
        {"198 x 21", 198, 21, 256, 32, 1, 1, 256, 32},
        {"tiny", 1, 1, 4, 4, 1, 1, 4, 4},
        // 1000 columns, H 256: 4 bands, one per page; the last 256 x 256.
        {"1000 x 200", 1000, 200, 256, 256, 4, 4, 256, 256},
        // 600 columns, H 64: 3 bands on one page of 4 rows of bands.
        {"600 x 40", 600, 40, 256, 64, 3, 1, 256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FntBandLayout l;
        ASSERT_TRUE(FntBandLayoutInit(&l, {0, 0}, kNoClip, float(c.h), c.w, c.h));
        EXPECT_EQ(l.W, c.W);
        EXPECT_EQ(l.H, c.H);
        EXPECT_EQ(l.bandCount, c.bands);
        EXPECT_EQ(l.pageCount, c.pages);
        EXPECT_EQ(l.lastPage.width, c.lastW);
        EXPECT_EQ(l.lastPage.height, c.lastH);
        FntRect r;
        uint32_t n = 0;
        while (FntBandRect(&l, n, &r)) ++n;
        EXPECT_EQ(n, c.bands);
    }
}

TEST(FntBand, BandsShareOneColumnAndTheLastEndsPastTheRightEdge) {
    FntBandLayout l;
    ASSERT_TRUE(FntBandLayoutInit(&l, {0, 0}, kNoClip, 20.0f, 600, 20));
    FntRect r[3];
    for (uint32_t k = 0; k < 3; ++k) ASSERT_TRUE(FntBandRect(&l, k, &r[k]));
    EXPECT_EQ(r[0].left, -1);
    EXPECT_EQ(r[0].right, 255);
    EXPECT_EQ(r[1].left, 254);
    EXPECT_EQ(r[2].left, 509);
    EXPECT_EQ(r[2].right, 509 + 128);  // 601 - 509 = 92 rounded up
    EXPECT_FALSE(FntBandRect(&l, 3, &r[0]));
    uint32_t yo;
    EXPECT_EQ(FntBandPage(&l, 2, &yo), 0u);
    EXPECT_EQ(yo, 64u);
}

TEST(FntBand, ClippingCutsTheVisibleRectangle) {
    // 100 x 20 pixels drawn 50 units wide and 10 high at (10, 10): 2 pixels a unit.
    struct Case {
        const char* what;
        FntClip clip;
        bool visible;
        FntRect r;
    };
    const Case cases[] = {
        {"unclipped", kNoClip, true, {0, 0, 100, 20}},
        {"left cut", {20, -1e6f, 1e6f, 1e6f}, true, {20, 0, 100, 20}},
        {"right cut", {-1e6f, -1e6f, 40.5f, 1e6f}, true, {0, 0, 61, 20}},
        {"bottom cut", {-1e6f, 12, 1e6f, 1e6f}, true, {0, 0, 100, 16}},
        {"top cut", {-1e6f, -1e6f, 1e6f, 17}, true, {0, 6, 100, 20}},
        {"outside", {100, 100, 200, 200}, false, {0, 0, 0, 0}},
        {"left of it", {-1e6f, -1e6f, 5, 1e6f}, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FntBandLayout l;
        EXPECT_EQ(FntBandLayoutInit(&l, {10, 10}, c.clip, 10.0f, 100, 20), c.visible);
        if (!c.visible) continue;
        EXPECT_EQ(l.visible.left, c.r.left);
        EXPECT_EQ(l.visible.top, c.r.top);
        EXPECT_EQ(l.visible.right, c.r.right);
        EXPECT_EQ(l.visible.bottom, c.r.bottom);
    }
    FntBandLayout l;
    EXPECT_FALSE(FntBandLayoutInit(&l, {0, 0}, kNoClip, 0.0f, 10, 10));
    EXPECT_FALSE(FntBandLayoutInit(&l, {0, 0}, kNoClip, 10.0f, 0, 10));
}

TEST(FntBand, BlitTakesTheMaximumInsideTheBand) {
    FntBandLayout l;
    ASSERT_TRUE(FntBandLayoutInit(&l, {0, 0}, kNoClip, 4.0f, 6, 4));  // W 8, H 8
    FntBandClear(&l);
    // 3 x 2 glyph at top 1, solid (mode 15, one run of 6).
    const uint8_t rec[] = {0x21, 0xF1, 0x05};
    l.level[0][1 * 8 + 0] = 255;
    l.level[0][1 * 8 + 6] = 7;
    ASSERT_TRUE(FntBandBlit(&l, -1, 0, 4, 7, rec, sizeof(rec), 0));  // column 0 of the glyph falls off the left
    const uint8_t row1[8] = {255, 255, 0, 0, 0, 0, 7, 0};
    EXPECT_EQ(memcmp(l.level[0] + 8, row1, 8), 0);
    EXPECT_EQ(l.level[0][2 * 8 + 1], 255);
    EXPECT_EQ(l.level[0][2 * 8 + 2], 0);
    EXPECT_EQ(l.level[0][0 * 8 + 0], 0);
    ASSERT_TRUE(FntBandBlit(&l, 5, 0, 4, 7, rec, sizeof(rec), 0));  // cut at the band's right limit 7
    EXPECT_EQ(l.level[0][1 * 8 + 5], 255);
    EXPECT_EQ(l.level[0][1 * 8 + 6], 255);
    EXPECT_EQ(l.level[0][1 * 8 + 7], 0);
}

// Glyph pictures are reused between blits: a record rewritten in place (a
// range freed and another loaded at the same address) must show its own
// picture, and a cut-off record none.
TEST(FntBand, ARecordRewrittenInPlaceShowsItsOwnPicture) {
    FntBandLayout l;
    ASSERT_TRUE(FntBandLayoutInit(&l, {0, 0}, kNoClip, 4.0f, 6, 4));  // W 8, H 8
    uint8_t rec[] = {0x21, 0xF1, 0x05};  // 3 x 2 solid at top 1
    FntBandClear(&l);
    ASSERT_TRUE(FntBandBlit(&l, 0, 0, 4, 7, rec, sizeof(rec), 0));
    EXPECT_EQ(l.level[0][0 * 8 + 0], 0);
    EXPECT_EQ(l.level[0][2 * 8 + 0], 255);
    rec[0] = 0x20;  // the same glyph at top 0
    FntBandClear(&l);
    ASSERT_TRUE(FntBandBlit(&l, 0, 0, 4, 7, rec, sizeof(rec), 0));
    EXPECT_EQ(l.level[0][0 * 8 + 0], 255);
    EXPECT_EQ(l.level[0][2 * 8 + 0], 0);
    FntBandClear(&l);
    EXPECT_FALSE(FntBandBlit(&l, 0, 0, 4, 7, rec, 2, 0));  // the run is cut off
    EXPECT_EQ(l.level[0][0 * 8 + 0], 0);
}

TEST(FntGeo, OneQuadPerBandWithIndicesRestartingPerPage) {
    FntBandLayout l;
    // 1000 x 200 at size 100: 4 bands, a page each.
    ASSERT_TRUE(FntBandLayoutInit(&l, {0, 0}, kNoClip, 100.0f, 1000, 200));
    std::vector<FntVertex> v;
    std::vector<uint16_t> idx;
    std::vector<uint32_t> starts;
    FntGeoBuild({0, 0, 0.5f}, kNoClip, 100.0f, &l, &v, &idx, &starts);
    ASSERT_EQ(v.size(), 16u);
    ASSERT_EQ(idx.size(), 24u);
    EXPECT_EQ(starts, (std::vector<uint32_t>{0, 4, 8, 12}));
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    for (int q = 0; q < 4; ++q)
        for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[q * 6 + i], quad[i]);
    // s = 0.5 units a pixel; band 0 is 256 wide: x_r = 0.5 x 255.
    EXPECT_FLOAT_EQ(v[1].x, 127.5f);
    EXPECT_FLOAT_EQ(v[0].y, 100.0f);
    EXPECT_FLOAT_EQ(v[2].y, 0.0f);
    EXPECT_FLOAT_EQ(v[1].u, 1.0f);
    EXPECT_FLOAT_EQ(v[2].v, 200.0f / 256.0f);
    EXPECT_FLOAT_EQ(v[4].x, 127.5f);  // the next band starts where this one ends
    EXPECT_FLOAT_EQ(v[0].z, 0.5f);
}

FntColorKey Key(uint32_t color, uint8_t a0, uint8_t a1, uint8_t c0, uint8_t c1) {
    return FntColorKey{IMG_FMT_ARGB8888, color, a0, a1, c0, c1};
}

TEST(FntColor, RampsAndShadowLayers) {
    FntColorTableSweep(1);
    // Colour (r 200, g 100, b 0, alpha 255), alpha from 50 to 150, colour full
    // at 200, bright at 250.
    const FntColor* t = FntColorGet(Key(0xFFC86400u, 50, 150, 200, 250));
    auto A = [&](int n) { return t->layers[0][n] >> 24; };
    auto R = [&](int n) { return (t->layers[0][n] >> 16) & 0xFF; };
    EXPECT_EQ(A(50), 0u);
    EXPECT_EQ(A(100), 127u);  // 50 x 255 / 100
    EXPECT_EQ(A(150), 255u);
    // Dark colour: x min(a1, c0) / c0 = 150 / 200.
    EXPECT_EQ(R(100), 150u);
    EXPECT_EQ(R(175), 150u + 50u * 25 / 50);  // dark towards the colour
    EXPECT_EQ(R(200), 200u);
    // Bright red: (5 x 200 + 100) / 3 = 366 -> 255; green (500 + 200) / 3 = 233.
    EXPECT_EQ(R(255), 255u);
    EXPECT_EQ((t->layers[0][255] >> 8) & 0xFF, 233u);
    EXPECT_EQ(memcmp(t->layers[0], t->layers[1], sizeof(t->layers[0])), 0);
    // Layer 16 (shadow alpha A(240) = 255) over clear coverage: opaque black.
    EXPECT_EQ(t->layers[16][0], 0xFF000000u);
    // Same key shares the table; a sweep ages it and frees it after 6000.
    EXPECT_EQ(FntColorGet(Key(0xFFC86400u, 50, 150, 200, 250)), t);
    EXPECT_EQ(FntColorCachedCount(), 1u);
    for (int i = 0; i < 6000; ++i) FntColorTableSweep(0);
    EXPECT_EQ(FntColorCachedCount(), 1u);
    FntColorTableSweep(0);
    EXPECT_EQ(FntColorCachedCount(), 0u);
    FntColorGet(Key(0xFFFFFFFFu, 0, 255, 255, 255));
    FntColorTableSweep(1);
    EXPECT_EQ(FntColorCachedCount(), 0u);
}

// A table whose entry says its layer and index: layer << 8 | n.
FntColor* ProbeTable() {
    static FntColor t;
    for (uint32_t l = 0; l < 17; ++l)
        for (uint32_t n = 0; n < 256; ++n) t.layers[l][n] = l << 8 | n;
    return &t;
}

std::vector<uint16_t> Convert(const std::vector<uint8_t>& cov, uint32_t w, uint32_t h, uint32_t effects) {
    std::vector<uint16_t> out(size_t(w) * h, 0xFFFF);
    uint8_t* target[1] = {reinterpret_cast<uint8_t*>(out.data())};
    const uint8_t* src[1] = {cov.data()};
    FontConvert(target, 0, 0, w, src, w, h, 1, effects, ProbeTable(), 2);
    return out;
}

TEST(FntConvert, EffectsPickLayersAndEntries) {
    // 3 x 2 coverage.
    const std::vector<uint8_t> cov = {200, 0, 50, 0, 100, 0};
    struct Case {
        const char* what;
        uint32_t effects;
        std::vector<uint16_t> out;
    };
    const Case cases[] = {
        {"plain", 0, {200, 0, 50, 0, 100, 0}},
        {"0x2 is masked out", 0x2, {200, 0, 50, 0, 100, 0}},
        {"heavier: max with the left neighbour", 0x1, {200, 200, 50, 0, 100, 100}},
        {"inverse", 0x4, {55, 255, 205, 255, 155, 255}},
        // 3 x 3 sums: (0,0) 300 -> layer 10; (1,0) 350 -> 11; (2,0) 150 -> 5;
        // (0,1) 300; (1,1) 350; (2,1) 150.
        {"glow 3 x 3", 0x8, {10 << 8 | 200, 11 << 8, 5 << 8 | 50, 10 << 8, 11 << 8 | 100, 5 << 8}},
        // Upper-left neighbour: (1,1) has 200 -> layer 13; (2,1) has 0.
        {"shadow up-left", 0x10, {200, 0, 50, 0, 13 << 8 | 100, 0}},
        // Lower-right: (0,0) has 100 -> layer 7; (1,0) has 0.
        {"shadow down-right", 0x20, {7 << 8 | 200, 0, 50, 0, 100, 0}},
        // 5 x 5 covers everything: sum 350, 350 / 12 = 29 -> layer 350 / 192 + 1 = 2.
        {"glow 5 x 5", 0x40, {2 << 8 | 200, 2 << 8, 2 << 8 | 50, 2 << 8, 2 << 8 | 100, 2 << 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Convert(cov, 3, 2, c.effects), c.out);
    }
}

TEST(FntConvert, UnregisteredEffectsFallBackToPlainAfterLogging) {
    static std::vector<std::u16string> logged;
    logged.clear();
    LogSink sink = [](int32_t, const char16_t* text) { logged.push_back(text); };
    LogAddSink(sink);
    EXPECT_FALSE(FntConverterExists(1, 0x1));
    EXPECT_TRUE(FntConverterExists(4, 0x10));
    std::vector<uint8_t> out(4, 9);
    uint8_t* target[1] = {out.data()};
    const uint8_t cov[4] = {1, 2, 3, 4};
    const uint8_t* src[1] = {cov};
    FontConvert(target, 0, 0, 2, src, 2, 2, 1, 0x1, ProbeTable(), 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4}));
    FontConvert(target, 0, 0, 2, src, 2, 2, 1, 0x11, ProbeTable(), 1);
    LogRemoveSink(sink);
    ASSERT_GE(logged.size(), 2u);
    EXPECT_NE(logged[0].find(u"FontConvert(): No converter available for effects 0x1"), std::u16string::npos);
    EXPECT_NE(logged[1].find(u"0x11"), std::u16string::npos);
}

TEST(FntConvert, LevelsAreHalvedIntoTheTargetAtThePoint) {
    // Coverage 4 x 4 with two levels (4 x 4, 2 x 2) into a 8-wide target at (4, 2).
    std::vector<uint8_t> l0(16, 10), l1(4, 20);
    std::vector<uint16_t> t0(8 * 8, 0), t1(4 * 4, 0);
    uint8_t* target[2] = {reinterpret_cast<uint8_t*>(t0.data()), reinterpret_cast<uint8_t*>(t1.data())};
    const uint8_t* src[2] = {l0.data(), l1.data()};
    FontConvert(target, 4, 2, 8, src, 4, 4, 2, 0, ProbeTable(), 2);
    EXPECT_EQ(t0[2 * 8 + 4], 10);
    EXPECT_EQ(t0[5 * 8 + 7], 10);
    EXPECT_EQ(t0[2 * 8 + 3], 0);
    EXPECT_EQ(t1[1 * 4 + 2], 20);
    EXPECT_EQ(t1[2 * 4 + 3], 20);
    EXPECT_EQ(t1[1 * 4 + 1], 0);
}

// A mode-1 record of a w x h glyph at `top` holding the given coverage: each
// pixel is a level index (one pixel) or, for coverage 0, a run of up to 15.
std::vector<uint8_t> LevelRecord(uint32_t top, uint32_t w, uint32_t h, const std::vector<uint8_t>& levels) {
    std::vector<uint8_t> nibbles;
    auto small = [&](uint32_t n) {
        if (n < 8) {
            nibbles.push_back(uint8_t(n));
        } else {
            nibbles.push_back(uint8_t(8 | (n & 7)));
            nibbles.push_back(uint8_t(n >> 3));
        }
    };
    small(top);
    small(w - 1);
    small(h - 1);
    nibbles.push_back(FNT_MODE_LEVELS);
    for (size_t i = 0; i < levels.size();) {
        if (levels[i] == 0) {
            size_t n = 1;
            while (i + n < levels.size() && levels[i + n] == 0 && n < 15) ++n;
            nibbles.push_back(0);
            nibbles.push_back(uint8_t(n - 1));
            i += n;
        } else {
            nibbles.push_back(levels[i]);  // an index 1..14
            ++i;
        }
    }
    std::vector<uint8_t> out((nibbles.size() + 1) / 2, 0);
    for (size_t i = 0; i < nibbles.size(); ++i) out[i / 2] |= uint8_t(nibbles[i] << (4 * (i % 2)));
    return out;
}

// The blit against a pixel-by-pixel maximum of the decoded glyph, for glyphs
// narrower and wider than the blit's 16-column step, cut on either side and
// at the band's right limit, over a buffer that already holds coverage. The
// whole buffer (every level and what lies past the band's width) must match.
TEST(FntBand, BlitEqualsThePixelByPixelMaximum) {
    struct Case {
        uint32_t w, h, top;
        int32_t origin, bandTop, bandBottom;
        uint32_t bandWidth;
    };
    const Case cases[] = {
        {1, 5, 2, 0, 0, 21, 64},     {7, 9, 0, 3, 0, 21, 64},     {15, 12, 4, 40, 0, 21, 64},
        {16, 16, 1, 48, 0, 21, 64},  {17, 10, 3, 47, 0, 21, 64},  {33, 20, 0, 10, 0, 21, 64},
        {40, 21, 0, -20, 0, 21, 64}, {40, 21, 0, -1, 0, 21, 64},  {23, 8, 5, 50, 0, 21, 61},
        {31, 14, 2, 30, 0, 21, 40},  {18, 30, 0, 5, 6, 21, 64},   {9, 6, 15, 60, 0, 17, 63},
    };
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.origin << ", band width "
                                        << c.bandWidth);
        FntBandLayout l;
        ASSERT_TRUE(FntBandLayoutInit(&l, {0, 0}, kNoClip, 21.0f, 62, 21));  // W 64, H 32
        ASSERT_EQ(l.W, 64u);
        std::vector<uint8_t> levels(size_t(c.w) * c.h);
        for (uint8_t& v : levels) v = next() % 3 == 0 ? 0 : uint8_t(1 + next() % 14);
        const std::vector<uint8_t> rec = LevelRecord(c.top, c.w, c.h, levels);
        for (uint8_t& b : l.block) b = uint8_t(next() % 5 == 0 ? next() : 0);
        std::vector<uint8_t> want = l.block;
        for (uint32_t y = 0; y < c.h; ++y) {
            const int32_t row = int32_t(c.top + y) - c.bandTop;
            if (row < 0 || row >= std::min<int32_t>(c.bandBottom - c.bandTop, int32_t(l.H))) continue;
            for (uint32_t x = 0; x < c.w; ++x) {
                const int32_t col = c.origin + int32_t(x);
                if (col < 0 || col >= int32_t(c.bandWidth)) continue;
                uint8_t& d = want[size_t(row) * l.W + size_t(col)];
                d = std::max(d, kFntLevelTable[levels[size_t(y) * c.w + x]]);
            }
        }
        // The record sits inside other bytes, as it does in a range.
        std::vector<uint8_t> data(3 + rec.size() + 2, 0x77);
        memcpy(data.data() + 3, rec.data(), rec.size());
        data[3 + rec.size()] = 0x12;
        data[4 + rec.size()] = 0x34;
        ASSERT_TRUE(FntBandBlit(&l, c.origin, c.bandTop, c.bandBottom, c.bandWidth, data.data(), data.size(), 3));
        EXPECT_EQ(l.block, want);
    }
}

// The plain converter against a lookup per pixel, for widths around its
// eight-pixel step, empty stretches and inked ones, into a wider target at
// an offset: the pixels outside the rectangle stay as they were, and an empty
// pixel takes the table's entry 0 (not 0).
TEST(FntConvert, PlainEqualsALookupPerPixel) {
    static FntColor t;
    for (uint32_t n = 0; n < 256; ++n) t.layers[0][n] = 0xABCD0000u | ((n * 2654435761u) >> 20 & 0xFFFF) | 0x8000;
    uint32_t seed = 99;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (uint32_t w : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 64u, 255u}) {
        SCOPED_TRACE(w);
        const uint32_t h = 5, pitch = w + 11, px = 3, py = 2;
        std::vector<uint8_t> cov(size_t(w) * h, 0);
        for (size_t i = 0; i < cov.size(); ++i)
            if ((i / 8) % 3 == 1 || next() % 7 == 0) cov[i] = uint8_t(next());
        std::vector<uint16_t> out(size_t(pitch) * (h + 4), 0x1111);
        std::vector<uint16_t> want = out;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                want[size_t(y + py) * pitch + x + px] = uint16_t(t.layers[0][cov[size_t(y) * w + x]]);
        uint8_t* target[1] = {reinterpret_cast<uint8_t*>(out.data())};
        const uint8_t* src[1] = {cov.data()};
        FontConvert(target, px, py, pitch, src, w, h, 1, 0, &t, 2);
        EXPECT_EQ(out, want);
    }
}

}  // namespace

namespace {

// The cell writer against a lookup per pixel: w coloured pixels then zeros up
// to `fill` on every row, coverage 0 throughout without a source, rows that
// start at every alignment (the aligned middle streams, the ends do not), and
// nothing written outside the rows' [0, fill) pixels.
TEST(FntConvert, CellRowsEqualALookupThenZeros) {
    static FntColor t;
    for (uint32_t n = 0; n < 256; ++n) t.layers[0][n] = 0x5A5A0000u | ((n * 2654435761u) >> 16 & 0xFFFF) | 1;
    struct Case {
        uint32_t w, fill, offset;  // offset: pixels from a 16-byte boundary
        bool source;
    };
    const Case cases[] = {
        {256, 256, 0, true}, {128, 256, 0, true}, {0, 256, 0, false}, {37, 64, 3, true},  {8, 9, 7, true},
        {1, 1, 1, true},     {16, 40, 5, false},  {0, 13, 2, true},   {200, 203, 6, true}, {7, 7, 0, true},
    };
    uint32_t seed = 5;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " of " << c.fill << " at +" << c.offset << (c.source ? "" : " blank"));
        const uint32_t rows = 4, srcPitch = c.w + 3, pitch = c.fill + c.offset + 9;
        std::vector<uint8_t> cov(size_t(srcPitch) * rows);
        for (uint8_t& b : cov) b = next() % 3 == 0 ? 0 : uint8_t(next());
        alignas(16) static uint16_t out[16 * 1024];
        ASSERT_LE(size_t(pitch) * (rows + 2), sizeof(out) / 2);
        std::fill(std::begin(out), std::end(out), uint16_t(0xEEEE));
        std::vector<uint16_t> want(out, out + size_t(pitch) * (rows + 2));
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < c.fill; ++x)
                want[size_t(y + 1) * pitch + c.offset + x] =
                    x < c.w ? uint16_t(t.layers[0][c.source ? cov[size_t(y) * srcPitch + x] : 0]) : 0;
        FntConvertPlainRows(reinterpret_cast<uint8_t*>(out + pitch + c.offset), size_t(pitch) * 2,
                            c.source ? cov.data() : nullptr, srcPitch, c.w, rows, c.fill, &t);
        FntStoreFence();
        EXPECT_EQ(std::vector<uint16_t>(out, out + want.size()), want);
    }
}

}  // namespace
