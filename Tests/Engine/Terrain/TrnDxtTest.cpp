// The block compositor of the terrain bake: the encoder's quantisation over
// every luminance range, the short cuts of the layered blend, the 2 x 2
// reduction, and random layer stacks checked against libsquish's decoder and
// its range-fit encoder on a float model of the blend.
#include "Engine/Terrain/TrnDxt.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

struct Rgb {
    int r, g, b;
};

uint16_t Pack(Rgb c) { return uint16_t(c.r << 11 | c.g << 5 | c.b); }

void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { Put16(p, uint16_t(v)), Put16(p + 2, uint16_t(v >> 16)); }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(Get16(p)) | uint32_t(Get16(p + 2)) << 16; }

// A DXT3 block of one colour with the same alpha in every texel.
void SolidDxt3(uint8_t* block, Rgb c, int alpha) {
    uint64_t a = 0;
    for (int k = 0; k < 16; ++k) a |= uint64_t(alpha) << (4 * k);
    for (int i = 0; i < 8; ++i) block[i] = uint8_t(a >> (8 * i));
    Put16(block + 8, Pack(c));
    Put16(block + 10, Pack(c));
    Put32(block + 12, 0);
}
void SolidDxt1(uint8_t* block, Rgb c) {
    Put16(block, Pack(c));
    Put16(block + 2, Pack(c));
    Put32(block + 4, 0);
}

// Texel k's channels of a DXT1 colour block in 5:6:5 (four-colour palette).
Rgb TexelOf(const uint8_t* block, int k) {
    const uint16_t c[2] = {Get16(block), Get16(block + 2)};
    int r[4], g[4], b[4];
    for (int i = 0; i < 2; ++i) r[i] = c[i] >> 11, g[i] = (c[i] >> 5) & 63, b[i] = c[i] & 31;
    r[2] = (2 * r[0] + r[1] + 1) / 3, r[3] = (r[0] + 2 * r[1] + 1) / 3;
    g[2] = (2 * g[0] + g[1] + 1) / 3, g[3] = (g[0] + 2 * g[1] + 1) / 3;
    b[2] = (2 * b[0] + b[1] + 1) / 3, b[3] = (b[0] + 2 * b[1] + 1) / 3;
    const int code = (Get32(block + 4) >> (2 * k)) & 3;
    return {r[code], g[code], b[code]};
}

class TrnDxt : public ::testing::Test {
protected:
    void SetUp() override { TrnDxtInitTables(); }
};

TEST_F(TrnDxt, QuantisationRunsDarkToBrightOverEveryRange) {
    // Every luminance range and offset an encoded block can meet: indices
    // stay in 0..3, grow with the offset, are all 0 for ranges up to 6 and
    // otherwise at most one below 3 d / r rounded.
    int lowered = 0, total = 0;
    for (int r = 0; r < 440; ++r) {
        const int16_t scale = int16_t(TrnDxtScaleOf(uint32_t(r)));
        int previous = 0;
        for (int d = 0; d <= r; ++d) {
            int i = (int(int16_t(uint16_t(d + TrnDxtBiasOf(uint32_t(r))))) * scale) >> 16;
            if (i < 0) i = 0;
            ASSERT_LE(i, 3) << "range " << r << " offset " << d;
            ASSERT_GE(i, previous) << "range " << r << " offset " << d;
            previous = i;
            if (r <= 6) {
                ASSERT_EQ(i, 0) << "range " << r;
                continue;
            }
            const int rounded = int(std::floor(3.0 * d / r + 0.5));
            ASSERT_TRUE(i == rounded || i == rounded - 1) << "range " << r << " offset " << d;
            lowered += i != rounded;
            ++total;
        }
        if (r > 6) {
            EXPECT_EQ(previous, 3) << "range " << r;
        }
    }
    // about one offset in a hundred comes out one lower
    EXPECT_LT(lowered * 50, total);
}

TEST_F(TrnDxt, EncoderEndPointsAndCodes) {
    struct Case {
        const char* name;
        Rgb         texels[16];
    };
    const Rgb red{31, 0, 0}, white{31, 63, 31}, grey{10, 20, 10}, greyish{10, 21, 10};
    Case cases[] = {
        {"uniform", {}},
        {"range of 5 stays on the dark colour", {}},
        {"dark and bright with ties", {}},
    };
    for (Rgb& t : cases[0].texels) t = red;
    for (int k = 0; k < 16; ++k) cases[1].texels[k] = k & 1 ? greyish : grey;
    for (int k = 0; k < 16; ++k) cases[2].texels[k] = k < 8 ? grey : white;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t r[16], g[16], b[16], out[8];
        for (int k = 0; k < 16; ++k) r[k] = uint8_t(c.texels[k].r), g[k] = uint8_t(c.texels[k].g), b[k] = uint8_t(c.texels[k].b);
        TrnDxtEncode(r, g, b, out);
        // colour 0 is never below colour 1, so no decoder takes the
        // three-colour mode with a transparent entry
        EXPECT_GE(Get16(out), Get16(out + 2));
        for (int k = 0; k < 16; ++k) {
            const Rgb got = TexelOf(out, k);
            const Rgb want = &c == &cases[1] ? grey : c.texels[k];
            EXPECT_EQ(Pack(got), Pack(want)) << "texel " << k;
        }
    }
    // uniform: both colours that colour and every code 0
    uint8_t r[16], g[16], b[16], out[8];
    memset(r, 31, 16), memset(g, 0, 16), memset(b, 0, 16);
    TrnDxtEncode(r, g, b, out);
    EXPECT_EQ(Get16(out), Pack(red));
    EXPECT_EQ(Get16(out + 2), Pack(red));
    EXPECT_EQ(Get32(out + 4), 0u);
}

TEST_F(TrnDxt, LayeredBlendShortCuts) {
    uint8_t base[16], ov1[16], ov2[16], out[8];
    // A base with a real two-colour block, so that a re-encode would show.
    SolidDxt3(base, {3, 40, 7}, 0);
    Put16(base + 8, Pack({20, 10, 30}));
    Put16(base + 10, Pack({3, 40, 7}));
    Put32(base + 12, 0x1B1B6C6Cu);
    struct Case {
        const char* name;
        int         alpha1, alpha2;
        const uint8_t* expect;  // colour block that must come out unchanged
    };
    const Case cases[] = {
        {"both overlays transparent give the base", 0, 0, base + 8},
        {"opaque overlay 2 wins over an opaque overlay 1", 15, 15, ov2 + 8},
        {"opaque overlay 2 wins over a partial overlay 1", 7, 15, ov2 + 8},
        {"opaque overlay 1 under a transparent overlay 2", 15, 0, ov1 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SolidDxt3(ov1, {1, 2, 3}, c.alpha1);
        Put16(ov1 + 10, Pack({9, 9, 9}));
        Put32(ov1 + 12, 0xE4E4E4E4u);
        SolidDxt3(ov2, {30, 60, 1}, c.alpha2);
        Put16(ov2 + 10, Pack({5, 5, 5}));
        Put32(ov2 + 12, 0x4E4E4E4Eu);
        TrnDxtBlendLayers(base, ov1, ov2, out);
        EXPECT_EQ(0, memcmp(out, c.expect, 8));
    }
}

TEST_F(TrnDxt, BlendWeights) {
    // Each channel becomes floor((layer w + current (255 - w)) 258 / 65536)
    // with w = 17 alpha, layers applied in order.
    struct Case {
        const char* name;
        Rgb         base;
        int         alpha1;
        Rgb         over1;
        int         alpha2;
        Rgb         over2;
        Rgb         expect;
    };
    const Case cases[] = {
        {"alpha 8 blends 136/255 of the overlay", {0, 0, 0}, 8, {31, 63, 31}, 0, {}, {16, 33, 16}},
        {"alpha 15 keeps the overlay", {0, 0, 0}, 15, {31, 63, 31}, 1, {0, 0, 0}, {29, 59, 29}},
        {"overlay 1 opaque: overlay 2 over it alone", {31, 63, 31}, 15, {0, 0, 0}, 8, {31, 0, 0}, {16, 0, 0}},
        {"two partial overlays in order", {31, 0, 0}, 5, {0, 63, 0}, 10, {0, 0, 31}, {6, 7, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t base[16], ov1[16], ov2[16], out[8];
        SolidDxt3(base, c.base, 15);
        SolidDxt3(ov1, c.over1, c.alpha1);
        SolidDxt3(ov2, c.over2, c.alpha2);
        TrnDxtBlendLayers(base, ov1, ov2, out);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(Pack(TexelOf(out, k)), Pack(c.expect)) << "texel " << k;
    }
}

TEST_F(TrnDxt, ReduceGivesEachSourceAQuadrant) {
    // Four uniform blocks p, q, s, u in a 3-block-wide row layout, chosen on
    // one palette line (black, its thirds, and (30, 60, 30)) so that the
    // reduced block can hold all four exactly.
    const Rgb p{0, 0, 0}, q{10, 20, 10}, s{20, 40, 20}, u{30, 60, 30};
    uint8_t blocks[6][8];
    for (auto& b : blocks) SolidDxt1(b, {7, 7, 7});
    SolidDxt1(blocks[0], q), SolidDxt1(blocks[1], p), SolidDxt1(blocks[3], u), SolidDxt1(blocks[4], s);
    uint8_t out[8];
    TrnDxtReduce(blocks[0], 3, out);
    const Rgb want[4] = {q, p, u, s};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(Pack(TexelOf(out, k)), Pack(want[(k / 8) * 2 + (k % 4) / 2])) << "texel " << k;
    // The averages: a source of two colours in a checkerboard reduces to
    // their mean in every output texel of that quadrant.
    uint8_t checker[4][8];
    for (auto& b : checker) {
        Put16(b, Pack({31, 63, 31}));
        Put16(b + 2, Pack({0, 0, 0}));
        Put32(b + 4, 0x11441144u);  // codes 0/1 alternating by row and column
    }
    TrnDxtReduce(checker[0], 2, out);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(Pack(TexelOf(out, k)), Pack({15, 31, 15})) << "texel " << k;
}

TEST_F(TrnDxt, VectorPathIsTheTexelByTexelOne) {
    // The composition in 16-bit lanes against the one-texel-at-a-time path,
    // on random blocks of every kind: any alpha, any colours, any indices.
    std::mt19937 rng(124);
    for (int n = 0; n < 20000; ++n) {
        uint8_t layers[3][16];
        for (auto& l : layers)
            for (uint8_t& b : l) b = uint8_t(rng());
        if (n % 7 == 0) memset(layers[1], 0, 8);
        if (n % 5 == 0) memset(layers[2], 0, 8);
        const uint8_t* stack[3] = {layers[0], layers[1], layers[2]};
        for (int count = 1; count <= 3; ++count) {
            uint8_t fast[8], slow[8];
            TrnDxtComposite(stack, stack + count, fast);
            TrnDxtCompositeReference(stack, stack + count, slow);
            ASSERT_EQ(0, memcmp(fast, slow, 8)) << "stack " << n << " of " << count;
        }
    }
}

// Squared error of 16 decoded RGBA texels against a float model (0..255).
double Error(const uint8_t rgba[64], const float model[16][3]) {
    double e = 0;
    for (int k = 0; k < 16; ++k)
        for (int ch = 0; ch < 3; ++ch) {
            const double d = rgba[4 * k + ch] - model[k][ch];
            e += d * d;
        }
    return e;
}

TEST_F(TrnDxt, RandomStacksAgainstLibsquish) {
    // Layers of ground-like textures: colour blocks near a random hue with a
    // random spread and random alpha. The float model decodes the layers
    // with libsquish and blends them exactly; our block decoded by libsquish
    // must stay as close to it as libsquish's own range fit of the model.
    std::mt19937 rng(67);
    double ours = 0, peer = 0;
    const int kBlocks = 4000;
    for (int n = 0; n < kBlocks; ++n) {
        uint8_t layers[3][16];
        const int hue[3] = {int(rng() % 32), int(rng() % 64), int(rng() % 32)};
        for (int l = 0; l < 3; ++l) {
            uint64_t a = 0;
            const int kind = int(rng() % 4);
            for (int k = 0; k < 16; ++k) {
                const int alpha = kind == 0 ? 0 : kind == 1 ? 15 : int(rng() % 16);
                a |= uint64_t(alpha) << (4 * k);
            }
            if (l == 0) a = ~uint64_t(0);
            for (int i = 0; i < 8; ++i) layers[l][i] = uint8_t(a >> (8 * i));
            const int spread = 1 + int(rng() % 8);
            auto near = [&](int v, int top) { return std::clamp(v + int(rng() % (2 * spread + 1)) - spread, 0, top); };
            Put16(layers[l] + 8, Pack({near(hue[0], 31), near(hue[1], 63), near(hue[2], 31)}));
            Put16(layers[l] + 10, Pack({near(hue[0] / 2, 31), near(hue[1] / 2, 63), near(hue[2] / 2, 31)}));
            Put32(layers[l] + 12, uint32_t(rng()));
        }
        uint8_t out[8];
        TrnDxtBlendLayers(layers[0], layers[1], layers[2], out);

        // model: libsquish decodes each layer; blend in float
        float model[16][3];
        uint8_t dec[3][64];
        for (int l = 0; l < 3; ++l) squish::Decompress(dec[l], layers[l], squish::kDxt3);
        for (int k = 0; k < 16; ++k)
            for (int ch = 0; ch < 3; ++ch) {
                float v = dec[0][4 * k + ch];
                for (int l = 1; l < 3; ++l) {
                    const float w = dec[l][4 * k + 3] / 255.0f;
                    v = dec[l][4 * k + ch] * w + v * (1 - w);
                }
                model[k][ch] = v;
            }
        uint8_t mine[64];
        squish::Decompress(mine, out, squish::kDxt1);
        ours += Error(mine, model);

        uint8_t rgba[64], theirs[8], back[64];
        for (int k = 0; k < 16; ++k) {
            for (int ch = 0; ch < 3; ++ch) rgba[4 * k + ch] = uint8_t(std::lround(model[k][ch]));
            rgba[4 * k + 3] = 255;
        }
        squish::Compress(rgba, theirs, squish::kDxt1 | squish::kColourRangeFit);
        squish::Decompress(back, theirs, squish::kDxt1);
        peer += Error(back, model);
    }
    const double oursRms = std::sqrt(ours / (kBlocks * 48.0)), peerRms = std::sqrt(peer / (kBlocks * 48.0));
    RecordProperty("ours_rms", std::to_string(oursRms));
    RecordProperty("squish_rms", std::to_string(peerRms));
    EXPECT_LT(oursRms, peerRms * 1.5 + 1.0) << "ours " << oursRms << " squish range fit " << peerRms;
}

}  // namespace
