// The block compositor of the terrain bake. Texels are held as channel
// arrays in 5:6:5 precision; the blend divides by 255 as a multiply by 258
// and a shift by 16, and the encoder quantises with reciprocal tables, so no
// division runs per texel.
#include "Engine/Terrain/TrnDxt.h"

#include <cstring>

#include "Base/rtl/Assert.h"

namespace {

constexpr uint32_t kMaxRange = 440;
uint16_t g_scale[kMaxRange];
uint16_t g_bias[kMaxRange];
bool     g_tablesReady = false;

inline uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Load32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline uint64_t Load64(const uint8_t* p) { return uint64_t(Load32(p)) | uint64_t(Load32(p + 4)) << 32; }
inline void Store16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
inline void Store32(uint8_t* p, uint32_t v) { Store16(p, uint16_t(v)), Store16(p + 2, uint16_t(v >> 16)); }

struct Texels {
    uint8_t r[16], g[16], b[16];
};

// The four-colour palette of a DXT1 colour block, whatever the order of its
// two colours.
void Palette(const uint8_t* block, uint8_t pr[4], uint8_t pg[4], uint8_t pb[4]) {
    const uint16_t c0 = Load16(block), c1 = Load16(block + 2);
    pr[0] = uint8_t(c0 >> 11), pg[0] = uint8_t((c0 >> 5) & 63), pb[0] = uint8_t(c0 & 31);
    pr[1] = uint8_t(c1 >> 11), pg[1] = uint8_t((c1 >> 5) & 63), pb[1] = uint8_t(c1 & 31);
    pr[2] = uint8_t((2 * pr[0] + pr[1] + 1) / 3), pr[3] = uint8_t((pr[0] + 2 * pr[1] + 1) / 3);
    pg[2] = uint8_t((2 * pg[0] + pg[1] + 1) / 3), pg[3] = uint8_t((pg[0] + 2 * pg[1] + 1) / 3);
    pb[2] = uint8_t((2 * pb[0] + pb[1] + 1) / 3), pb[3] = uint8_t((pb[0] + 2 * pb[1] + 1) / 3);
}

void Decode(const uint8_t* block, Texels* t) {
    uint8_t pr[4], pg[4], pb[4];
    Palette(block, pr, pg, pb);
    const uint32_t indices = Load32(block + 4);
    for (int k = 0; k < 16; ++k) {
        const uint32_t code = (indices >> (2 * k)) & 3;
        t->r[k] = pr[code], t->g[k] = pg[code], t->b[k] = pb[code];
    }
}

inline uint8_t Mix(uint32_t layer, uint32_t current, uint32_t w) {
    return uint8_t(((layer * w + current * (255 - w)) * 258) >> 16);
}

}  // namespace

void TrnDxtInitTables() {
    if (g_tablesReady) return;
    g_scale[0] = 1;
    g_bias[0] = 32768;
    for (uint32_t r = 1; r < kMaxRange; ++r) {
        const uint32_t c = 196608 / r;
        g_scale[r] = uint16_t(c < 65535 ? c : 65535);
        g_bias[r] = uint16_t(32768 / g_scale[r]);
    }
    g_tablesReady = true;
}

uint16_t TrnDxtScaleOf(uint32_t range) {
    ASSERT(g_tablesReady && range < kMaxRange);
    return g_scale[range];
}
uint16_t TrnDxtBiasOf(uint32_t range) {
    ASSERT(g_tablesReady && range < kMaxRange);
    return g_bias[range];
}

void TrnDxtEncode(const uint8_t r[16], const uint8_t g[16], const uint8_t b[16], uint8_t* out) {
    ASSERT(g_tablesReady);
    uint16_t lum[16];
    // Key 16 L + t with t = 4 column + row: the lowest key is the dark texel,
    // the highest the bright one, ties going to the lower / higher t.
    uint32_t lowKey = ~0u, highKey = 0;
    int dark = 0, bright = 0;
    for (int k = 0; k < 16; ++k) {
        lum[k] = uint16_t(b[k] + 5 * g[k] + 3 * r[k]);
        const uint32_t key = 16u * lum[k] + uint32_t(4 * (k & 3) + (k >> 2));
        if (key < lowKey) lowKey = key, dark = k;
        if (key > highKey) highKey = key, bright = k;
    }
    uint32_t lmin = lum[dark], range = uint32_t(lum[bright]) - lmin;
    if (lum[bright] >= kMaxRange) lmin = 0, range = 0;
    const int16_t scale = int16_t(g_scale[range]);
    const uint16_t bias = g_bias[range];
    const uint16_t d = uint16_t(r[dark] << 11 | g[dark] << 5 | b[dark]);
    const uint16_t kc = uint16_t(r[bright] << 11 | g[bright] << 5 | b[bright]);
    const bool swapped = d < kc;
    static constexpr uint8_t kCodes[4] = {0, 2, 3, 1};
    const uint32_t flip = swapped ? 1 : 0;
    uint32_t indices = 0;
    for (int k = 0; k < 16; ++k) {
        const int16_t x = int16_t(uint16_t(lum[k] - lmin + bias));
        int32_t i = (int32_t(x) * int32_t(scale)) >> 16;
        if (i < 0) i = 0;
        ASSERT(i <= 3);
        indices |= uint32_t(kCodes[i] ^ flip) << (2 * k);
    }
    Store16(out, swapped ? kc : d);
    Store16(out + 2, swapped ? d : kc);
    Store32(out + 4, indices);
}

void TrnDxtComposite(const uint8_t* const* first, const uint8_t* const* end, uint8_t* out) {
    ASSERT(first < end);
    Texels cur;
    Decode(*first + 8, &cur);
    for (const uint8_t* const* layer = first + 1; layer < end; ++layer) {
        const uint64_t alpha = Load64(*layer);
        if (!alpha) continue;
        Texels top;
        Decode(*layer + 8, &top);
        for (int k = 0; k < 16; ++k) {
            const uint32_t w = 17 * uint32_t((alpha >> (4 * k)) & 15);
            cur.r[k] = Mix(top.r[k], cur.r[k], w);
            cur.g[k] = Mix(top.g[k], cur.g[k], w);
            cur.b[k] = Mix(top.b[k], cur.b[k], w);
        }
    }
    TrnDxtEncode(cur.r, cur.g, cur.b, out);
}

void TrnDxtBlendLayers(const uint8_t* base, const uint8_t* overlay1, const uint8_t* overlay2, uint8_t* out) {
    const uint64_t a1 = Load64(overlay1), a2 = Load64(overlay2);
    const uint8_t* layers[3] = {base, overlay1, overlay2};
    if (a2 == ~uint64_t(0)) {
        memcpy(out, overlay2 + 8, kTrnDxt1Bytes);
    } else if (a2) {
        TrnDxtComposite(a1 == ~uint64_t(0) ? layers + 1 : layers, layers + 3, out);
    } else if (a1 == ~uint64_t(0)) {
        memcpy(out, overlay1 + 8, kTrnDxt1Bytes);
    } else if (a1) {
        TrnDxtComposite(layers, layers + 2, out);
    } else {
        memcpy(out, base + 8, kTrnDxt1Bytes);
    }
}

void TrnDxtReduce(const uint8_t* topLeft, uint32_t blocksPerRow, uint8_t* out) {
    const uint8_t* sources[4] = {topLeft, topLeft + kTrnDxt1Bytes, topLeft + size_t(blocksPerRow) * kTrnDxt1Bytes,
                                 topLeft + size_t(blocksPerRow + 1) * kTrnDxt1Bytes};
    Texels res;
    for (int q = 0; q < 4; ++q) {
        Texels src;
        Decode(sources[q], &src);
        const int row0 = (q >> 1) * 2, col0 = (q & 1) * 2;
        for (int di = 0; di < 2; ++di)
            for (int dj = 0; dj < 2; ++dj) {
                const int s = 8 * di + 2 * dj;  // source texel (2 di, 2 dj)
                const int o = 4 * (row0 + di) + col0 + dj;
                res.r[o] = uint8_t((src.r[s] + src.r[s + 1] + src.r[s + 4] + src.r[s + 5]) >> 2);
                res.g[o] = uint8_t((src.g[s] + src.g[s + 1] + src.g[s + 4] + src.g[s + 5]) >> 2);
                res.b[o] = uint8_t((src.b[s] + src.b[s + 1] + src.b[s + 4] + src.b[s + 5]) >> 2);
            }
    }
    TrnDxtEncode(res.r, res.g, res.b, out);
}
