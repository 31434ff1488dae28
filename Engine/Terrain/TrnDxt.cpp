// The block compositor of the terrain bake. Texels are held as channel
// arrays in 5:6:5 precision; the blend divides by 255 as a multiply by 258
// and a shift by 16, and the encoder quantises with reciprocal tables, so no
// division runs per texel.
#include "Engine/Terrain/TrnDxt.h"

#include <cstring>
#include <emmintrin.h>

#include "Base/rtl/Assert.h"

namespace {

// The largest luminance of 5:6:5 channels is 31 + 5 * 63 + 3 * 31 = 439, so 440 entries cover
// every range.
constexpr uint32_t kMaxRange = 440;
// Both tables are indexed by a block's luminance range. TrnDxtInitTables must have run before
// anything is encoded.
uint16_t g_scale[kMaxRange];
uint16_t g_bias[kMaxRange];
bool     g_tablesReady = false;

// The loads and stores go byte by byte, so blocks are little-endian and need no alignment.
inline uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Load32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline uint64_t Load64(const uint8_t* p) { return uint64_t(Load32(p)) | uint64_t(Load32(p + 4)) << 32; }
inline void Store16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
inline void Store32(uint8_t* p, uint32_t v) { Store16(p, uint16_t(v)), Store16(p + 2, uint16_t(v >> 16)); }

// Texel k is 4 row + column. Red and blue run from 0 to 31 and green from 0 to 63; the lane
// arithmetic depends on these limits.
struct Texels {
    uint16_t r[16], g[16], b[16];
};

// The four-colour palette of a DXT1 colour block, whatever the order of its
// two colours.
void Palette(const uint8_t* block, uint16_t pr[4], uint16_t pg[4], uint16_t pb[4]) {
    const uint16_t c0 = Load16(block), c1 = Load16(block + 2);
    pr[0] = uint16_t(c0 >> 11), pg[0] = uint16_t((c0 >> 5) & 63), pb[0] = uint16_t(c0 & 31);
    pr[1] = uint16_t(c1 >> 11), pg[1] = uint16_t((c1 >> 5) & 63), pb[1] = uint16_t(c1 & 31);
    // Adding 1 before the division rounds to the nearest: from 31 and 0 the two middle values are
    // 63 / 3 = 21 and 32 / 3 = 10.
    pr[2] = uint16_t((2 * pr[0] + pr[1] + 1) / 3), pr[3] = uint16_t((pr[0] + 2 * pr[1] + 1) / 3);
    pg[2] = uint16_t((2 * pg[0] + pg[1] + 1) / 3), pg[3] = uint16_t((pg[0] + 2 * pg[1] + 1) / 3);
    pb[2] = uint16_t((2 * pb[0] + pb[1] + 1) / 3), pb[3] = uint16_t((pb[0] + 2 * pb[1] + 1) / 3);
}

void Decode(const uint8_t* block, Texels* t) {
    uint16_t pr[4], pg[4], pb[4];
    Palette(block, pr, pg, pb);
    // Two bits a texel, texel 0 in the lowest.
    const uint32_t indices = Load32(block + 4);
    for (int k = 0; k < 16; ++k) {
        const uint32_t code = (indices >> (2 * k)) & 3;
        t->r[k] = pr[code], t->g[k] = pg[code], t->b[k] = pb[code];
    }
}

// One layer over the current texels: w = 17 alpha, and each channel becomes
// floor((layer w + current (255 - w)) 258 / 65536).
void Blend(const Texels& top, uint64_t alpha, Texels* cur) {
    uint32_t w[16];
    for (int k = 0; k < 16; ++k) w[k] = 17 * uint32_t((alpha >> (4 * k)) & 15);
    for (int k = 0; k < 16; ++k) {
        // The weights sum to 255. With alpha 8, w is 136 and iw 119, so 31 over 0 gives 4216 * 258
        // >> 16 = 16. Alpha 15 yields the layer exactly, and alpha 0 leaves the current value.
        const uint32_t iw = 255 - w[k];
        cur->r[k] = uint16_t(((top.r[k] * w[k] + cur->r[k] * iw) * 258) >> 16);
        cur->g[k] = uint16_t(((top.g[k] * w[k] + cur->g[k] * iw) * 258) >> 16);
        cur->b[k] = uint16_t(((top.b[k] * w[k] + cur->b[k] * iw) * 258) >> 16);
    }
}

void EncodeTexels(const Texels& t, uint8_t* out);

}  // namespace

// Fills the reciprocals once; later calls return at once. The ready flag is a plain bool, so the
// first call must finish before other threads use the tables.
void TrnDxtInitTables() {
    if (g_tablesReady) return;
    g_scale[0] = 1;
    g_bias[0] = 32768;
    for (uint32_t r = 1; r < kMaxRange; ++r) {
        // 196608 is 3 * 65536, so a luminance offset times the scale, shifted by 16, lands on 0 to
        // 3. Ranges 1 to 3 would exceed 16 bits and are capped at 65535.
        const uint32_t c = 196608 / r;
        g_scale[r] = uint16_t(c < 65535 ? c : 65535);
        // About half an index step, added before the multiply to round to the nearest. Range 30
        // has scale 6553 and bias 5: offset 15 gives 20 * 6553 >> 16 = 1, and offset 16 gives 2.
        g_bias[r] = uint16_t(32768 / g_scale[r]);
    }
    g_tablesReady = true;
}

// Returned unsigned, whereas the encoders read the same entry as a signed 16-bit number.
uint16_t TrnDxtScaleOf(uint32_t range) {
    ASSERT(g_tablesReady && range < kMaxRange);
    return g_scale[range];
}
uint16_t TrnDxtBiasOf(uint32_t range) {
    ASSERT(g_tablesReady && range < kMaxRange);
    return g_bias[range];
}

namespace {

// Picks the darkest and brightest texels as the two block colours, then places each texel on the
// line between them by its luminance. EncodeLanes does the same in vectors, so a change here must
// be made there too.
void EncodeTexels(const Texels& t, uint8_t* out) {
    // Key 16 L + t with t = 4 column + row: the lowest key is the dark texel,
    // the highest the bright one, ties going to the lower / higher t.
    static constexpr uint8_t kTie[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    uint16_t lum[16];
    uint32_t lowKey = ~0u, highKey = 0;
    for (int k = 0; k < 16; ++k) {
        lum[k] = uint16_t(t.b[k] + 5 * t.g[k] + 3 * t.r[k]);
        // The tie number fills the low four bits and differs for each texel, so no two keys are
        // equal and the choice is unambiguous.
        const uint32_t key = 16u * lum[k] + kTie[k];
        lowKey = key < lowKey ? key : lowKey;
        highKey = key > highKey ? key : highKey;
    }
    // texel number t back to the texel k = 4 row + column
    const int dark = int(4 * (lowKey & 3) + ((lowKey >> 2) & 3));
    // The low two bits of t are the row and the next two the column: t = 6 is column 1, row 2,
    // thus texel 9.
    const int bright = int(4 * (highKey & 3) + ((highKey >> 2) & 3));
    uint32_t lmin = lum[dark], range = uint32_t(lum[bright]) - lmin;
    // Reached only with channels beyond 5:6:5. It keeps the table index in bounds, and range 0
    // then gives every texel index 0.
    if (lum[bright] >= kMaxRange) lmin = 0, range = 0;
    const int32_t  scale = int16_t(g_scale[range]);
    const uint16_t bias = g_bias[range];
    const uint16_t d = uint16_t(t.r[dark] << 11 | t.g[dark] << 5 | t.b[dark]);
    const uint16_t kc = uint16_t(t.r[bright] << 11 | t.g[bright] << 5 | t.b[bright]);
    // A DXT1 decoder uses four colours only if the first is the larger number, so the larger is
    // stored first. Swapping the colours exchanges codes 0 with 1 and 2 with 3, which is the
    // exclusive or with flip. When the two are equal the range is 0 and only code 0 is written.
    const bool     swapped = d < kc;
    const uint32_t flip = swapped ? 1 : 0;
    uint32_t indices = 0;
    for (int k = 0; k < 16; ++k) {
        const int32_t x = int16_t(uint16_t(lum[k] - lmin + bias));
        int32_t i = (x * scale) >> 16;
        // Negative results come from range 0, whose bias wraps to -32768, and from ranges 1 to 6,
        // whose scales of 32768 and more are negative when signed. All texels of such a block take
        // the dark colour.
        i = i < 0 ? 0 : i;
        // linear 0, 1, 2, 3 to codes 0, 2, 3, 1
        const uint32_t code = i == 0 ? 0u : i == 3 ? 1u : uint32_t(i) + 1;
        indices |= (code ^ flip) << (2 * k);
    }
    Store16(out, swapped ? kc : d);
    Store16(out + 2, swapped ? d : kc);
    Store32(out + 4, indices);
}

}  // namespace

// The channels must already be in 5:6:5 precision, red and blue up to 31 and green up to 63. They
// are not rescaled or masked.
void TrnDxtEncode(const uint8_t r[16], const uint8_t g[16], const uint8_t b[16], uint8_t* out) {
    ASSERT(g_tablesReady);
    Texels t;
    for (int k = 0; k < 16; ++k) t.r[k] = r[k], t.g[k] = g[k], t.b[k] = b[k];
    EncodeTexels(t, out);
}

namespace {

// The same operations in 16-bit lanes, eight texels at a time (SSE2, which
// every x86-64 processor has): texels 0-7 in the first vector of a channel,
// 8-15 in the second.
struct Lanes {
    __m128i r[2], g[2], b[2];
};

// The 2-bit codes of eight texels from 16 index bits, one per lane.
inline __m128i Codes(uint32_t bits16) {
    const __m128i v = _mm_set1_epi16(int16_t(bits16));
    // texel k's code moved to the top two bits by a multiply by 2^(14 - 2k)
    const __m128i shifts = _mm_setr_epi16(1 << 14, 1 << 12, 1 << 10, 1 << 8, 1 << 6, 1 << 4, 1 << 2, 1);
    // The multiply pushes the codes of later texels out of the 16-bit lane, and the shift drops
    // those of earlier ones. Texel 3 has its code in bits 6-7; times 2^8 it sits in bits 14-15.
    return _mm_srli_epi16(_mm_mullo_epi16(v, shifts), 14);
}

// Each lane starts with entry 0 and is replaced where its code is 1, 2 or 3. The masks exclude
// each other, so their order does not matter.
inline __m128i Select(__m128i code, const uint16_t p[4]) {
    const __m128i m1 = _mm_cmpeq_epi16(code, _mm_set1_epi16(1)), m2 = _mm_cmpeq_epi16(code, _mm_set1_epi16(2)),
                  m3 = _mm_cmpeq_epi16(code, _mm_set1_epi16(3));
    __m128i v = _mm_set1_epi16(int16_t(p[0]));
    v = _mm_or_si128(_mm_andnot_si128(m1, v), _mm_and_si128(m1, _mm_set1_epi16(int16_t(p[1]))));
    v = _mm_or_si128(_mm_andnot_si128(m2, v), _mm_and_si128(m2, _mm_set1_epi16(int16_t(p[2]))));
    v = _mm_or_si128(_mm_andnot_si128(m3, v), _mm_and_si128(m3, _mm_set1_epi16(int16_t(p[3]))));
    return v;
}

void DecodeLanes(const uint8_t* block, Lanes* t) {
    uint16_t pr[4], pg[4], pb[4];
    Palette(block, pr, pg, pb);
    const uint32_t indices = Load32(block + 4);
    for (int h = 0; h < 2; ++h) {
        const __m128i code = Codes(indices >> (16 * h) & 0xFFFF);
        t->r[h] = Select(code, pr), t->g[h] = Select(code, pg), t->b[h] = Select(code, pb);
    }
}

// w = 17 alpha per lane from 32 alpha bits (eight 4-bit alphas).
inline __m128i Weights(uint32_t bits32) {
    const __m128i lo = _mm_set1_epi16(int16_t(bits32 & 0xFFFF)), hi = _mm_set1_epi16(int16_t(bits32 >> 16));
    const __m128i shifts = _mm_setr_epi16(1 << 12, 1 << 8, 1 << 4, 1, 1 << 12, 1 << 8, 1 << 4, 1);
    // Lanes 0-3 get the low 16 bits and lanes 4-7 the high 16, so the same four multipliers serve
    // both halves.
    const __m128i both = _mm_unpacklo_epi64(lo, hi);
    const __m128i a = _mm_srli_epi16(_mm_mullo_epi16(both, shifts), 12);
    return _mm_mullo_epi16(a, _mm_set1_epi16(17));
}

inline __m128i Mix(__m128i top, __m128i cur, __m128i w, __m128i iw) {
    // The sum cannot overflow a lane: the weights add up to 255, so it is at most 63 * 255 =
    // 16065.
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(top, w), _mm_mullo_epi16(cur, iw));
    // The high half of the unsigned product is the scalar path's shift by 16.
    return _mm_mulhi_epu16(sum, _mm_set1_epi16(258));
}

void BlendLanes(const Lanes& top, uint64_t alpha, Lanes* cur) {
    for (int h = 0; h < 2; ++h) {
        // The cast keeps 32 bits, the alphas of the eight texels in this half.
        const __m128i w = Weights(uint32_t(alpha >> (32 * h)));
        const __m128i iw = _mm_sub_epi16(_mm_set1_epi16(255), w);
        cur->r[h] = Mix(top.r[h], cur->r[h], w, iw);
        cur->g[h] = Mix(top.g[h], cur->g[h], w, iw);
        cur->b[h] = Mix(top.b[h], cur->b[h], w, iw);
    }
}

// Folds the vector three times, by 64, 32 and 16 bits, until lane 0 holds the minimum. The
// comparison is signed, which suits the keys: the largest is 16 * 439 + 15 = 7039.
inline int16_t HMin(__m128i v) {
    v = _mm_min_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_min_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    v = _mm_min_epi16(v, _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return int16_t(_mm_cvtsi128_si32(v));
}
inline int16_t HMax(__m128i v) {
    v = _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    v = _mm_max_epi16(v, _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return int16_t(_mm_cvtsi128_si32(v));
}

// Goes through memory because the lane number is known only at run time.
uint16_t LaneAt(const __m128i v[2], int k) {
    alignas(16) uint16_t w[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(w), v[k >> 3]);
    return w[k & 7];
}

void EncodeLanes(const Lanes& t, uint8_t* out) {
    __m128i lum[2], key[2];
    // tie numbers t = 4 column + row of texels 0-7 and 8-15
    const __m128i ties[2] = {_mm_setr_epi16(0, 4, 8, 12, 1, 5, 9, 13), _mm_setr_epi16(2, 6, 10, 14, 3, 7, 11, 15)};
    for (int h = 0; h < 2; ++h) {
        lum[h] = _mm_add_epi16(_mm_add_epi16(t.b[h], _mm_mullo_epi16(t.g[h], _mm_set1_epi16(5))),
                               _mm_mullo_epi16(t.r[h], _mm_set1_epi16(3)));
        key[h] = _mm_add_epi16(_mm_slli_epi16(lum[h], 4), ties[h]);
    }
    const uint32_t lowKey = uint32_t(HMin(_mm_min_epi16(key[0], key[1])));
    const uint32_t highKey = uint32_t(HMax(_mm_max_epi16(key[0], key[1])));
    const int dark = int(4 * (lowKey & 3) + ((lowKey >> 2) & 3));
    const int bright = int(4 * (highKey & 3) + ((highKey >> 2) & 3));
    // The tie number takes the low four bits of a key, so shifting by 4 gives the luminance back
    // without looking up the texel.
    uint32_t lmin = lowKey >> 4, range = (highKey >> 4) - lmin;
    if ((highKey >> 4) >= kMaxRange) lmin = 0, range = 0;
    const uint16_t d = uint16_t(LaneAt(t.r, dark) << 11 | LaneAt(t.g, dark) << 5 | LaneAt(t.b, dark));
    const uint16_t kc = uint16_t(LaneAt(t.r, bright) << 11 | LaneAt(t.g, bright) << 5 | LaneAt(t.b, bright));
    const bool swapped = d < kc;
    // Bias and minimum are joined into one constant. The 16-bit wraparound gives the same lanes as
    // subtracting the minimum first.
    const __m128i offset = _mm_set1_epi16(int16_t(uint16_t(g_bias[range] - lmin)));
    const __m128i scale = _mm_set1_epi16(int16_t(g_scale[range]));
    const __m128i one = _mm_set1_epi16(1), flip = _mm_set1_epi16(swapped ? 1 : 0);
    // codes of texel k weighted by 4^(k mod 8), summed in pairs
    const __m128i place = _mm_setr_epi16(1, 4, 16, 64, 256, 1024, 4096, 16384);
    uint32_t indices = 0;
    for (int h = 0; h < 2; ++h) {
        // The signed high half equals the scalar product shifted right by 16, negative results
        // included.
        __m128i i = _mm_mulhi_epi16(_mm_add_epi16(lum[h], offset), scale);
        i = _mm_max_epi16(i, _mm_setzero_si128());
        // linear 0, 1, 2, 3 to codes 0, 2, 3, 1: bit 0 = i >> 1, bit 1 = (i ^ i >> 1) & 1
        const __m128i hi = _mm_srli_epi16(i, 1);
        __m128i code = _mm_or_si128(hi, _mm_slli_epi16(_mm_and_si128(_mm_xor_si128(i, hi), one), 1));
        code = _mm_xor_si128(code, flip);
        // The products are summed in 32-bit lanes, as 3 * 16384 would not fit a signed 16-bit one.
        // Codes 1 and 2 in texels 0 and 1 give 1 + 2 * 4 = 9.
        __m128i sum = _mm_madd_epi16(code, place);
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
        // Eight codes sum to at most 65535, so the two halves do not overlap.
        indices |= uint32_t(_mm_cvtsi128_si32(sum)) << (16 * h);
    }
    Store16(out, swapped ? kc : d);
    Store16(out + 2, swapped ? d : kc);
    Store32(out + 4, indices);
}

}  // namespace

// Layers run from bottom to top, each with 8 bytes of 4-bit alphas and then a DXT1 colour block.
// The bottom layer's alphas are ignored. Texels stay decoded between layers, so the result is
// quantised only once.
void TrnDxtComposite(const uint8_t* const* first, const uint8_t* const* end, uint8_t* out) {
    ASSERT(first < end && g_tablesReady);
    Lanes cur;
    DecodeLanes(*first + 8, &cur);
    for (const uint8_t* const* layer = first + 1; layer < end; ++layer) {
        const uint64_t alpha = Load64(*layer);
        // Blending with zero weights would return the current texels unchanged, so skipping the
        // layer changes only the cost.
        if (!alpha) continue;
        Lanes top;
        DecodeLanes(*layer + 8, &top);
        BlendLanes(top, alpha, &cur);
    }
    EncodeLanes(cur, out);
}

// The scalar counterpart of TrnDxtComposite, with the same layer order and skip rule. For the two
// to agree, their rounding and tie rules must be changed together.
void TrnDxtCompositeReference(const uint8_t* const* first, const uint8_t* const* end, uint8_t* out) {
    ASSERT(first < end && g_tablesReady);
    Texels cur;
    Decode(*first + 8, &cur);
    for (const uint8_t* const* layer = first + 1; layer < end; ++layer) {
        const uint64_t alpha = Load64(*layer);
        if (!alpha) continue;
        Texels top;
        Decode(*layer + 8, &top);
        Blend(top, alpha, &cur);
    }
    EncodeTexels(cur, out);
}

// overlay2 lies over overlay1, which lies over base. A fully opaque layer hides those below it; if
// nothing lies over it, its colour block is copied, which avoids the loss of encoding again.
void TrnDxtBlendLayers(const uint8_t* base, const uint8_t* overlay1, const uint8_t* overlay2, uint8_t* out) {
    const uint64_t a1 = Load64(overlay1), a2 = Load64(overlay2);
    const uint8_t* layers[3] = {base, overlay1, overlay2};
    if (a2 == ~uint64_t(0)) {
        memcpy(out, overlay2 + 8, kTrnDxt1Bytes);
    } else if (a2) {
        // An opaque overlay1 hides the base, so compositing starts from overlay1.
        TrnDxtComposite(a1 == ~uint64_t(0) ? layers + 1 : layers, layers + 3, out);
    } else if (a1 == ~uint64_t(0)) {
        memcpy(out, overlay1 + 8, kTrnDxt1Bytes);
    } else if (a1) {
        TrnDxtComposite(layers, layers + 2, out);
    } else {
        memcpy(out, base + 8, kTrnDxt1Bytes);
    }
}

// Halves a 2 x 2 group of blocks into one. blocksPerRow is the width of the source image in blocks
// and leads to the lower pair.
void TrnDxtReduce(const uint8_t* topLeft, uint32_t blocksPerRow, uint8_t* out) {
    const uint8_t* sources[4] = {topLeft, topLeft + kTrnDxt1Bytes, topLeft + size_t(blocksPerRow) * kTrnDxt1Bytes,
                                 topLeft + size_t(blocksPerRow + 1) * kTrnDxt1Bytes};
    Texels res;
    for (int q = 0; q < 4; ++q) {
        Texels src;
        Decode(sources[q], &src);
        // Each source block fills one quadrant: block 2, the lower left, starts at row 2, column
        // 0.
        const int row0 = (q >> 1) * 2, col0 = (q & 1) * 2;
        for (int di = 0; di < 2; ++di)
            for (int dj = 0; dj < 2; ++dj) {
                // In the lower right block, di = dj = 1 averages texels 10, 11, 14 and 15 into
                // output texel 15.
                const int s = 8 * di + 2 * dj;  // source texel (2 di, 2 dj)
                const int o = 4 * (row0 + di) + col0 + dj;
                // The shift rounds down: 31, 31, 31 and 30 sum to 123 and give 30.
                res.r[o] = uint16_t((src.r[s] + src.r[s + 1] + src.r[s + 4] + src.r[s + 5]) >> 2);
                res.g[o] = uint16_t((src.g[s] + src.g[s + 1] + src.g[s + 4] + src.g[s + 5]) >> 2);
                res.b[o] = uint16_t((src.b[s] + src.b[s + 1] + src.b[s + 4] + src.b[s + 5]) >> 2);
            }
    }
    ASSERT(g_tablesReady);
    // Nothing is written until all four sources are decoded, so out may overlap them.
    EncodeTexels(res, out);
}
