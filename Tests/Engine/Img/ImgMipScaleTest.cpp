// Mip-level generation and cubic scaling: the reduction and weighting rules
// on small images, and both against ImageMagick's resize with the matching
// filter (run here; setup-deps installs it).
#include "ImgTestUtil.h"

#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgMem.h"
#include "Engine/Img/ImgMip.h"
#include "Engine/Img/ImgScale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// A smooth opaque or translucent test picture (no edge the cubic filters
// would overshoot on).
std::vector<uint32_t> Picture(uint32_t w, uint32_t h, bool alpha) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t r = 40 + (x * 170) / w, g = 30 + (y * 190) / h, b = 60 + ((x + y) * 120) / (w + h);
            uint32_t a = alpha ? (x * 7 + y * 13) % 4 == 0 ? 0 : 60 + ((x * 37 + y * 11) % 196) : 255;
            px[size_t(y) * w + x] = Argb(a, r, g, b);
        }
    return px;
}

// ImageMagick's "bgra:" bytes are our "ARGB 8888" words in memory order.
std::vector<uint8_t> Bytes(const std::vector<uint32_t>& px) {
    std::vector<uint8_t> out(px.size() * 4);
    std::memcpy(out.data(), px.data(), out.size());
    return out;
}
std::vector<uint32_t> Words(const std::vector<uint8_t>& b) {
    std::vector<uint32_t> out(b.size() / 4);
    std::memcpy(out.data(), b.data(), out.size() * 4);
    return out;
}

// Runs `convert -size WxH bgra:in.bgra <args> bgra:out.bgra` on the pixels.
bool Magick(const std::vector<uint32_t>& in, ImgSize size, const std::string& args, std::vector<uint32_t>* out) {
    ImgTestDir dir;
    dir.Write("in.bgra", Bytes(in));
    std::string cmd = "/usr/bin/convert -size " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                      " -depth 8 bgra:in.bgra " + args + " -depth 8 bgra:out.bgra";
    if (!dir.Run(cmd)) return false;
    *out = Words(dir.Read("out.bgra"));
    return true;
}

int ChannelDiff(uint32_t a, uint32_t b, int shift) {
    return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
}

// ---- ImgMipGenerate

// One destination pixel from a 2 x 2 group, or a pair, of one format.
uint32_t ReduceGroup(ImgFormat format, std::vector<uint32_t> group) {
    uint32_t bytes = ImgFmtGetBitsPerPixel(format) / 8;
    ImgSize size = group.size() == 4 ? ImgSize{2, 2} : ImgSize{2, 1};
    ImgLevels* levels = ImgMemAlloc(format, size, 2, nullptr);
    for (size_t i = 0; i < group.size(); ++i) std::memcpy(levels[0] + i * bytes, &group[i], bytes);
    ImgMipGenerate(levels, format, size, nullptr, 1, 2);
    uint32_t out = 0;
    std::memcpy(&out, levels[1], bytes);
    ImgMemFree(levels);
    return out;
}

TEST(ImgMip, ReducerRules) {
    struct Case {
        const char* what;
        ImgFormat format;
        std::vector<uint32_t> group;
        uint32_t want;
    } cases[] = {
        {"opaque: rounded mean", IMG_FMT_ARGB8888,
         {Argb(255, 1, 0, 0), Argb(255, 2, 0, 0), Argb(255, 2, 0, 0), Argb(255, 2, 0, 0)}, Argb(255, 2, 0, 0)},
        {"alpha differs: colour by coverage, alpha truncated", IMG_FMT_ARGB8888,
         {Argb(255, 200, 0, 0), Argb(255, 100, 0, 0), Argb(0, 50, 0, 0), Argb(0, 0, 0, 0)}, Argb(127, 150, 0, 0)},
        {"equal alphas keep the alpha", IMG_FMT_ARGB8888,
         {Argb(9, 10, 20, 30), Argb(9, 11, 21, 31), Argb(9, 12, 22, 32), Argb(9, 13, 23, 33)},
         Argb(9, 12, 22, 32)},
        {"XRGB shares the reducer: top byte weighs", IMG_FMT_XRGB8888,
         {Argb(255, 200, 0, 0), Argb(255, 100, 0, 0), Argb(0, 50, 0, 0), Argb(0, 0, 0, 0)}, Argb(127, 150, 0, 0)},
        // "ARGB 1555": one opaque pixel among four gives its colour, transparent.
        {"1555 one opaque", IMG_FMT_ARGB1555, {0x8000 | 10 << 10, 3 << 10, 5 << 10, 7 << 10}, 10 << 10},
        {"1555 two opaque: truncated mean", IMG_FMT_ARGB1555,
         {0x8000 | 10 << 10, 0x8000 | 13 << 10, 5 << 10, 7 << 10}, 0x8000 | 11 << 10},
        {"1555 pair, one opaque: copied whole", IMG_FMT_ARGB1555, {3 << 5, 0x8000 | 9 << 5}, 0x8000 | 9 << 5},
        {"565 pair: green (3 + 1) >> 1", IMG_FMT_RGB565, {1 << 5, 2 << 5}, 2 << 5},
        {"4444 coverage at 4 bits", IMG_FMT_ARGB4444, {0xF800, 0xF400, 0x0200, 0x0000}, 0x7600},
        {"AL 88 coverage", IMG_FMT_AL88, {0xFF64, 0xFF32, 0x0010, 0x0000}, 0x7F4B},
        {"L 8 plain mean", IMG_FMT_L8, {1, 2, 2, 2}, 2},
        {"RGB 888 plain mean", IMG_FMT_RGB888, {0x010203, 0x030405, 0x050607, 0x070809}, 0x040506},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReduceGroup(c.format, c.group), c.want);
    }
}

TEST(ImgMip, ChainsOfNarrowLevelsAndPitches) {
    // 8 x 2 gives 4 x 1, 2 x 1, 1 x 1: both sides, then the width alone.
    ImgLevels* levels = ImgMemAlloc(IMG_FMT_L8, {8, 2}, 0, nullptr);
    ASSERT_EQ(ImgCalcLevelCount({8, 2}), 4u);
    const uint8_t top[16] = {0, 10, 20, 30, 40, 50, 60, 70, 2, 12, 22, 32, 42, 52, 62, 72};
    std::memcpy(levels[0], top, 16);
    ImgMipGenerate(levels, IMG_FMT_L8, {8, 2}, nullptr, 1, 4);
    EXPECT_EQ(std::vector<uint8_t>(levels[1], levels[1] + 4), (std::vector<uint8_t>{6, 26, 46, 66}));
    EXPECT_EQ(std::vector<uint8_t>(levels[2], levels[2] + 2), (std::vector<uint8_t>{16, 56}));
    EXPECT_EQ(levels[3][0], 36);
    ImgMemFree(levels);
    // 1 x 4: the height alone.
    levels = ImgMemAlloc(IMG_FMT_L8, {1, 4}, 0, nullptr);
    const uint8_t column[4] = {0, 100, 200, 201};
    std::memcpy(levels[0], column, 4);
    ImgMipGenerate(levels, IMG_FMT_L8, {1, 4}, nullptr, 1, 3);
    EXPECT_EQ(levels[1][0], 50);
    EXPECT_EQ(levels[1][1], 201);  // (200 + 201 + 1) >> 1
    EXPECT_EQ(levels[2][0], 126);
    ImgMemFree(levels);
    // Padded rows: the pitch array is followed for source and destination.
    uint8_t src[4 * 8] = {}, dst[2 * 8] = {};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src[y * 8 + x] = uint8_t(y * 40 + x * 4);
    memset(dst, 0xEE, sizeof dst);
    ImgLevels pitched[2] = {src, dst};
    const uint32_t pitches[2] = {8, 8};
    ImgMipGenerate(pitched, IMG_FMT_L8, {4, 4}, pitches, 1, 2);
    EXPECT_EQ(dst[0], 22);
    EXPECT_EQ(dst[1], 30);
    EXPECT_EQ(dst[8], 102);
    EXPECT_EQ(dst[2], 0xEE);  // the padding is left alone
    // First level equal to end does nothing; refusals are fatal.
    ImgMipGenerate(pitched, IMG_FMT_L8, {4, 4}, pitches, 1, 1);
    EXPECT_EQ(dst[0], 22);
    EXPECT_DEATH(ImgMipGenerate(pitched, IMG_FMT_P8, {4, 4}, nullptr, 1, 2), "Assertion: !\\(ImgFmtGetFlags\\(format\\) & IMG_FMT_FLAG_PALETTE\\)");
    EXPECT_DEATH(ImgMipGenerate(pitched, IMG_FMT_L8, {4, 4}, nullptr, 0, 2), "Assertion: first >= 1");
    EXPECT_DEATH(ImgMipGenerate(pitched, IMG_FMT_R32F, {4, 4}, nullptr, 1, 2), "Assertion: r");
    EXPECT_DEATH(ImgMipGenerate(pitched, IMG_FMT_L8, {3, 4}, nullptr, 1, 2), "Assertion: src\\.width == 1 \\|\\| !\\(src\\.width & 1\\)");
}

// Block levels: each reduced DXT level decodes like the 2 x 2 mean of the
// decoded level above, within the block encoder's error. The picture's
// colours lie on one line through colour space, which four-colour blocks
// represent within a sixth of a block's colour range (at most 24 here); a
// misplaced or wrongly averaged block is off by far more.
TEST(ImgMip, BlockLevelsFollowTheMeanOfTheLevelAbove) {
    for (ImgFormat format : {IMG_FMT_DXT1, IMG_FMT_DXT3, IMG_FMT_DXT5}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        for (ImgSize size : {ImgSize{16, 16}, ImgSize{4, 16}, ImgSize{4, 4}}) {
            std::vector<uint32_t> pic(size_t(size.width) * size.height);
            for (uint32_t y = 0; y < size.height; ++y)
                for (uint32_t x = 0; x < size.width; ++x) {
                    uint32_t t = x * 5 + y * 3 + ((x * y) % 3) * 4;
                    pic[size_t(y) * size.width + x] = Argb(255, 40 + t, 30 + t * 3 / 2, 200 - t);
                }
            uint32_t count = ImgCalcLevelCount(size);
            ImgLevels* levels = ImgMemAlloc(format, size, 0, nullptr);
            ImgLevels src[1] = {reinterpret_cast<uint8_t*>(pic.data())};
            ImgBltLevels(levels, nullptr, format, nullptr, src, nullptr, IMG_FMT_ARGB8888, nullptr, size, 1, 0,
                         nullptr);
            ImgMipGenerate(levels, format, size, nullptr, 1, count);
            for (uint32_t i = 1; i < count; ++i) {
                ImgSize ps = ImgCalcLevelSize(size, i - 1), cs = ImgCalcLevelSize(size, i);
                std::vector<uint32_t> parent(size_t(ps.width) * ps.height), child(size_t(cs.width) * cs.height);
                ImgLevels p[1] = {reinterpret_cast<uint8_t*>(parent.data())};
                ImgLevels c[1] = {reinterpret_cast<uint8_t*>(child.data())};
                ImgLevels pl[1] = {levels[i - 1]}, cl[1] = {levels[i]};
                ImgBltLevels(p, nullptr, IMG_FMT_ARGB8888, nullptr, pl, nullptr, format, nullptr, ps, 1, 0, nullptr);
                ImgBltLevels(c, nullptr, IMG_FMT_ARGB8888, nullptr, cl, nullptr, format, nullptr, cs, 1, 0, nullptr);
                int worst = 0;
                for (uint32_t y = 0; y < cs.height; ++y)
                    for (uint32_t x = 0; x < cs.width; ++x) {
                        EXPECT_EQ(child[size_t(y) * cs.width + x] >> 24, 255u);
                        for (int shift : {0, 8, 16}) {
                            uint32_t sum = 0, n = 0;
                            for (uint32_t j = 0; j < (ps.height > 1 ? 2u : 1u); ++j)
                                for (uint32_t k = 0; k < (ps.width > 1 ? 2u : 1u); ++k, ++n)
                                    sum += (parent[size_t(2 * y + j) * ps.width + 2 * x + k] >> shift) & 0xFF;
                            int want = int((sum + n / 2) / n);
                            int got = int((child[size_t(y) * cs.width + x] >> shift) & 0xFF);
                            worst = std::max(worst, std::abs(got - want));
                        }
                    }
                EXPECT_LE(worst, 24) << "level " << i << " of " << size.width << "x" << size.height;
            }
            ImgMemFree(levels);
        }
    }
}

// The "ARGB 8888" reducer against ImageMagick's box resize to half size,
// level by level; ImageMagick rounds where the reducer truncates, so the
// tolerance is 1. Colour is compared only where the result has coverage.
TEST(ImgMip, ArgbChainMatchesImageMagickBoxResize) {
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "translucent" : "opaque");
        ImgSize size{32, 16};
        std::vector<uint32_t> pic = Picture(size.width, size.height, alpha);
        ImgLevels* levels = ImgMemAlloc(IMG_FMT_ARGB8888, size, 0, nullptr);
        std::memcpy(levels[0], pic.data(), pic.size() * 4);
        uint32_t count = ImgCalcLevelCount(size);
        ImgMipGenerate(levels, IMG_FMT_ARGB8888, size, nullptr, 1, count);
        for (uint32_t i = 1; i < count; ++i) {
            ImgSize ps = ImgCalcLevelSize(size, i - 1), cs = ImgCalcLevelSize(size, i);
            const uint32_t* parent = reinterpret_cast<const uint32_t*>(levels[i - 1]);
            std::vector<uint32_t> want;
            ASSERT_TRUE(Magick(std::vector<uint32_t>(parent, parent + size_t(ps.width) * ps.height), ps,
                               "-filter Box -resize " + std::to_string(cs.width) + "x" +
                                   std::to_string(cs.height) + "!",
                               &want));
            ASSERT_EQ(want.size(), size_t(cs.width) * cs.height);
            const uint32_t* got = reinterpret_cast<const uint32_t*>(levels[i]);
            for (size_t p = 0; p < want.size(); ++p) {
                EXPECT_LE(ChannelDiff(got[p], want[p], 24), 1) << "level " << i << " pixel " << p;
                if (got[p] >> 24) {
                    for (int shift : {0, 8, 16})
                        EXPECT_LE(ChannelDiff(got[p], want[p], shift), 1) << "level " << i << " pixel " << p;
                }
            }
        }
        ImgMemFree(levels);
    }
}

// ---- ImgScaleImage

std::vector<uint32_t> Scale(const std::vector<uint32_t>& src, ImgSize from, ImgSize to, float s) {
    std::vector<uint32_t> out(size_t(to.width) * to.height, 0xDEADBEEF);
    ImgScaleImage(out.data(), to, src.data(), from, s);
    return out;
}

TEST(ImgScale, KernelRulesOnSmallImages) {
    // Sharpness 0, 4 x 4 to 2 x 2, opaque: the rounded mean of each 2 x 2 block.
    std::vector<uint32_t> src(16);
    for (uint32_t i = 0; i < 16; ++i) src[i] = Argb(255, i * 10, i, 200 - i * 7);
    std::vector<uint32_t> half = Scale(src, {4, 4}, {2, 2}, 0.0f);
    // Texels 0, 1, 4, 5: reds 0 10 40 50, greens 0 1 4 5 (2.5 rounds to even),
    // blues 200 193 172 165 (182.5); then texels 10, 11, 14, 15.
    EXPECT_EQ(half[0], Argb(255, 25, 2, 182));
    EXPECT_EQ(half[3], Argb(255, 125, 12, 112));
    // Four centre texels alpha 255, 255, 0, 0: alpha 127.5 rounds to even,
    // colour from the opaque texels only.
    std::vector<uint32_t> mixed = {Argb(255, 100, 0, 0), Argb(255, 200, 0, 0), Argb(0, 0, 50, 0),
                                   Argb(0, 0, 50, 0)};
    EXPECT_EQ(Scale(mixed, {2, 2}, {1, 1}, 0.0f)[0], Argb(128, 150, 0, 0));
    // Sharpness 1, halving alternating 0 / 255: every value stays within 0..255
    // (negative lobes clamp) and the alpha stays opaque.
    std::vector<uint32_t> stripes(8 * 8);
    for (uint32_t i = 0; i < stripes.size(); ++i) stripes[i] = i % 2 ? Argb(255, 255, 255, 255) : Argb(255, 0, 0, 0);
    for (uint32_t p : Scale(stripes, {8, 8}, {4, 4}, 1.0f)) EXPECT_EQ(p >> 24, 255u);
    // Same size, any sharpness: a copy.
    std::vector<uint32_t> pic = Picture(5, 3, true);
    for (float s : {0.0f, 0.5f, 1.0f}) EXPECT_EQ(Scale(pic, {5, 3}, {5, 3}, s), pic);
    // 1 x 2 to 1 x 1: t = 0.5 on rows 1, 0, 1, 0, so with sharpness 1 the
    // weights -1/8, 5/8, 5/8, -1/8 give the mean of the two rows.
    std::vector<uint32_t> two = {Argb(255, 0, 0, 0), Argb(255, 200, 100, 50)};
    EXPECT_EQ(Scale(two, {1, 2}, {1, 1}, 1.0f)[0], Argb(255, 100, 50, 25));
}

TEST(ImgScale, EdgesWrapToTheOppositeSide) {
    // 3 x 3 to 5 x 5: the first row samples at v = -0.2 and uses rows -2..1,
    // that is 1, 2, 0, 1. A picture whose only bright row is row 2 lights the
    // first destination row through the wrap.
    std::vector<uint32_t> src(9, Argb(255, 0, 0, 0));
    for (uint32_t x = 0; x < 3; ++x) src[6 + x] = Argb(255, 250, 250, 250);
    std::vector<uint32_t> out = Scale(src, {3, 3}, {5, 5}, 0.5f);
    uint32_t firstRow = (out[0] >> 16) & 0xFF;
    EXPECT_GT(firstRow, 10u);
    // Every column of one row is equal (the image is constant across).
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 1; x < 5; ++x) EXPECT_EQ(out[y * 5 + x], out[y * 5]);
    // Halving wraps too: the sharpened corner texels come from the far side.
    std::vector<uint32_t> col(16, Argb(255, 104, 104, 104));
    for (uint32_t y = 0; y < 4; ++y) col[y * 4 + 3] = Argb(255, 0, 0, 0);
    std::vector<uint32_t> h = Scale(col, {4, 4}, {2, 2}, 1.0f);
    // Weights -1/8, 5/8, 5/8, -1/8: destination column 0 takes source
    // columns 3, 0, 1, 2 (the dark one at a negative weight), column 1 takes
    // 1, 2, 3, 0 (the dark one at a positive weight).
    EXPECT_EQ((h[0] >> 16) & 0xFF, 117u);
    EXPECT_EQ((h[1] >> 16) & 0xFF, 39u);
}

// The cubic filter against ImageMagick's cubic resize of the same B = 0,
// C = sharpness family, enlarging (where ImageMagick does not stretch the
// kernel). ImageMagick does not wrap at the edges, so only destination
// pixels whose four taps lie inside the source are compared; there both
// agree within 1.
TEST(ImgScale, CubicMatchesImageMagickInside) {
    struct Case {
        float sharpness;
        const char* filter;
    } cases[] = {
        {0.0f, "-filter Hermite"},
        {0.5f, "-filter Catrom"},
        {1.0f, "-filter Cubic -define filter:b=0 -define filter:c=1"},
    };
    ImgSize from{16, 12}, to{37, 29};
    std::vector<uint32_t> pic = Picture(from.width, from.height, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        std::vector<uint32_t> ours = Scale(pic, from, to, c.sharpness);
        std::vector<uint32_t> want;
        ASSERT_TRUE(Magick(pic, from, std::string(c.filter) + " -resize 37x29!", &want));
        ASSERT_EQ(want.size(), ours.size());
        uint32_t compared = 0;
        for (uint32_t y = 0; y < to.height; ++y) {
            float v = (float(y) + 0.5f) * float(from.height) / float(to.height) - 0.5f;
            if (v < 1.0f || v > float(from.height) - 3.0f) continue;
            for (uint32_t x = 0; x < to.width; ++x) {
                float u = (float(x) + 0.5f) * float(from.width) / float(to.width) - 0.5f;
                if (u < 1.0f || u > float(from.width) - 3.0f) continue;
                ++compared;
                for (int shift : {0, 8, 16, 24})
                    EXPECT_LE(ChannelDiff(ours[y * to.width + x], want[y * to.width + x], shift), 1)
                        << x << "," << y;
            }
        }
        EXPECT_GT(compared, 300u);
    }
}

// Exact halving with sharpness 0 is ImageMagick's box resize to half size.
TEST(ImgScale, HalvingMatchesImageMagickBox) {
    ImgSize from{32, 16}, to{16, 8};
    std::vector<uint32_t> pic = Picture(from.width, from.height, false);
    std::vector<uint32_t> ours = Scale(pic, from, to, 0.0f);
    std::vector<uint32_t> want;
    ASSERT_TRUE(Magick(pic, from, "-filter Box -resize 16x8!", &want));
    ASSERT_EQ(want.size(), ours.size());
    for (size_t p = 0; p < want.size(); ++p)
        for (int shift : {0, 8, 16, 24}) EXPECT_LE(ChannelDiff(ours[p], want[p], shift), 1) << p;
}

}  // namespace
