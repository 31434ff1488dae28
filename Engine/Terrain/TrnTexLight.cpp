// The light maps of terrain chunks: the shadow step, the light rows and the
// DXT5 encode of the light image with its mip chain.
#include "Engine/Terrain/TrnTexLight.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnCodecShadow.h"
#include "Engine/Terrain/TrnQueryBasic.h"

namespace {

constexpr const char* kSource = "TrnTexLight";
// Charged per step, by level. Level 0 splits its rows over two steps and so costs 2000 in all,
// level 1 pays 1000 once.
constexpr uint32_t kRowsCost[4] = {1000, 1000, 210, 125};
constexpr uint32_t kEncodeCost[4] = {1000, 601, 151, 38};
// Bitmap texels kept before the chunk's first one on both axes, so the 3 x 3 filter can reach
// outside the chunk: at level 1, texel 0 starts reading at 8 - 2 = 6.
constexpr uint32_t kBorder = 8;

// R = 458752 / d for the differences d = 1 to 255 (0 for d = 0): the
// reciprocal that maps a texel to about round(7 (v - min) / (max - min)).
struct Reciprocals {
    uint32_t r[256];
    Reciprocals() {
        r[0] = 0;
        // 458752 is 7 x 65536, a 16.16 fixed-point 7. Rounding the quotient down keeps the scaled
        // index at 7 or less: d = 100 gives 4587, and (100 x 4587 + 32768) >> 16 = 7.
        for (uint32_t d = 1; d < 256; ++d) r[d] = 458752 / d;
    }
};
const Reciprocals kReciprocals;

// The leftmost texel is the highest bit of its byte: x = 10 reads byte 1, shifted right by 5.
inline uint32_t Bit(const uint8_t* shadow, uint32_t x, uint32_t y) {
    return (shadow[y * kTrnShadowStride + (x >> 3)] >> (7 - (x & 7))) & 1;
}

// Set bits of the s x s block of bitmap texels at (x, y).
inline uint32_t Count(const uint8_t* shadow, uint32_t x, uint32_t y, uint32_t s) {
    uint32_t n = 0;
    for (uint32_t dy = 0; dy < s; ++dy)
        for (uint32_t dx = 0; dx < s; ++dx) n += Bit(shadow, x + dx, y + dy);
    return n;
}

// Shadow coverage E of light texel (x, y) of the chunk at `level`, and its
// maximum M.
void Coverage(const uint8_t* shadow, uint32_t level, uint32_t x, uint32_t y, uint32_t* e, uint32_t* m) {
    // Levels 0 and 1 smooth the shadow edge with a 1-2-1 filter over 3 x 3 blocks. The weights sum
    // to 16, so the maximum is 16 for one-bit blocks and 64 for blocks of 2 x 2 bits.
    static constexpr uint32_t kWeight[3] = {1, 2, 1};
    if (level <= 1) {
        const uint32_t s = 1u << level;  // bits a texel side
        uint32_t sum = 0;
        for (uint32_t dy = 0; dy < 3; ++dy)
            for (uint32_t dx = 0; dx < 3; ++dx)
                sum += kWeight[dy] * kWeight[dx] *
                       Count(shadow, kBorder + (x + dx) * s - s, kBorder + (y + dy) * s - s, s);
        *e = sum;
        *m = level == 0 ? 16 : 64;
        return;
    }
    // From level 2 on a texel covers at least 4 x 4 bits, and the plain count already gives soft
    // steps without reading neighbours.
    const uint32_t s = 1u << level;
    *e = Count(shadow, kBorder + x * s, kBorder + y * s, s);
    *m = s * s;
}

}  // namespace

// Resetting the struct lets the steps allocate their buffers afresh on next use. An image still
// held here is freed too.
void TrnTexLightWorkFree(TrnTexLightWork* work) {
    MemFree(work->shadow);
    MemFree(work->texels);
    if (work->image) GrImageFreeBits(work->image);
    *work = TrnTexLightWork{};
}

// Fills whole cell rows, each cell n x n texels, so calls for separate row ranges write separate
// parts of `texels` and can be spread over several updates.
void TrnTexLightRows(uint32_t level, uint32_t row0, uint32_t rows, const uint8_t* intensity, const uint8_t* cellMask,
                     const uint8_t* shadow, uint8_t* texels) {
    ASSERT_AT(level <= 3 && row0 + rows <= 32, kSource, __LINE__);
    const uint32_t n = 8u >> level, stride = 256u >> level;
    for (uint32_t b = row0; b < row0 + rows; ++b)
        for (uint32_t a = 0; a < 32; ++a) {
            uint8_t* cell = texels + size_t(b) * n * stride + a * n;
            // A masked cell gets zero light, which the encoder stores as full darkness, whatever
            // its intensities and shadow are.
            if ((cellMask[b * 4 + a / 8] >> (7 - a % 8)) & 1) {
                for (uint32_t m = 0; m < n; ++m) memset(cell + m * stride, 0, n);
                continue;
            }
            // 33 x 33 corner samples bound the 32 x 32 cells, so adjoining cells share corners and
            // meet without a step.
            const int32_t tl = intensity[b * 33 + a], tr = intensity[b * 33 + a + 1];
            const int32_t bl = intensity[(b + 1) * 33 + a], br = intensity[(b + 1) * 33 + a + 1];
            const int32_t nn = int32_t(n);
            for (int32_t m = 0; m < nn; ++m)
                for (int32_t k = 0; k < nn; ++k) {
                    // two triangles split along the diagonal from top-right to bottom-left
                    const int32_t sum = k + m <= nn ? nn * tl + k * (tr - tl) + m * (bl - tl)
                                                    : nn * br + (nn - k) * (bl - br) + (nn - m) * (tr - br);
                    // Both triangle formulas agree on the diagonal: n = 8, k = m = 4 gives 4 tr +
                    // 4 bl either way. The corner weights are never negative, so adding n / 2
                    // rounds correctly.
                    uint32_t v = uint32_t((sum + nn / 2) / nn);
                    uint32_t e = 0, mx = 1;
                    Coverage(shadow, level, a * n + uint32_t(k), b * n + uint32_t(m), &e, &mx);
                    // Coverage scales the light down: e = 4 of 16 turns 200 into 12 x 200 / 16 =
                    // 150.
                    v = (mx - e) * v / mx;
                    cell[size_t(m) * stride + uint32_t(k)] = uint8_t(v);
                }
        }
}

// Encodes one DXT5 block and leaves its 2 x 2 averages in the same buffer for the next level. The
// texels are copied to `v` first because block (0, 0) writes its averages over its own input.
void TrnTexEncodeLightBlock(uint8_t* texels, uint32_t stride, uint32_t bx, uint32_t by, uint32_t colourWord,
                            uint8_t out[16]) {
    uint8_t v[16];
    for (uint32_t r = 0; r < 4; ++r) memcpy(v + 4 * r, texels + size_t(4 * by + r) * stride + 4 * bx, 4);
    uint8_t lo = 255, hi = 0;
    for (uint8_t x : v) lo = x < lo ? x : lo, hi = x > hi ? x : hi;
    // the stored alpha is the darkness 255 - texel
    out[0] = uint8_t(255 - lo);
    out[1] = uint8_t(255 - hi);
    // Maps the step from darkest to brightest texel to DXT5 alpha codes, where 0 and 1 are the
    // endpoints and 2 to 7 run between them. In a flat block the reciprocal is 0, so every texel
    // takes code 0.
    static constexpr uint64_t kCodes[8] = {0, 2, 3, 4, 5, 6, 7, 1};
    const uint32_t r = kReciprocals.r[hi - lo];
    uint64_t bits = 0;
    for (uint32_t k = 0; k < 16; ++k) bits |= kCodes[((v[k] - lo) * r + 32768) >> 16] << (3 * k);
    for (uint32_t i = 0; i < 6; ++i) out[2 + i] = uint8_t(bits >> (8 * i));
    for (uint32_t i = 0; i < 4; ++i) out[8 + i] = uint8_t(colourWord >> (8 * i));
    // Zero colour indices make all texels use the first endpoint, the low 16 bits of `colourWord`;
    // only alpha varies.
    memset(out + 12, 0, 4);
    // the 2 x 2 averages make the next level's texels
    uint8_t* row = texels + size_t(2 * by) * stride + 2 * bx;
    for (uint32_t r2 = 0; r2 < 2; ++r2)
        for (uint32_t c2 = 0; c2 < 2; ++c2) {
            const uint32_t s = v[8 * r2 + 2 * c2] + v[8 * r2 + 2 * c2 + 1] + v[8 * r2 + 2 * c2 + 4] +
                               v[8 * r2 + 2 * c2 + 5];
            row[size_t(r2) * stride + c2] = uint8_t(s >> 2);
        }
}

// Consumes `texels`: each level overwrites the top-left part with the next one while the stride
// stays that of level 0 of the image. Blocks must go row by row from the left, so averages land
// only on texels already read: block (3, 0) writes columns 6 and 7, inside block (1, 0).
void TrnTexLightEncode(uint8_t* texels, uint32_t level, uint32_t colourWord, ImgLevels* image) {
    ASSERT_AT(level <= 3, kSource, __LINE__);
    const uint32_t side = 256u >> level, stride = side;
    const uint32_t levels = GrImageCalcLevelCount(ImgSize{side, side});
    for (uint32_t l = 0; l < levels; ++l) {
        const uint32_t s = side >> l, blocks = s < 4 ? 1 : s / 4;
        for (uint32_t by = 0; by < blocks; ++by)
            for (uint32_t bx = 0; bx < blocks; ++bx)
                TrnTexEncodeLightBlock(texels, stride, bx, by, colourWord, image[l] + size_t(by * blocks + bx) * 16);
    }
}

// Must succeed before the chunk's light steps, which read the bitmap left in the shared work area.
// When the charge is refused nothing has changed, and the step can simply be repeated.
bool TrnTexShadowStep(Terrain* t, TerrainChunk* c, uint32_t* progress) {
    if (!TrnUpdateCharge(t, 300)) return false;
    ASSERT_AT(c, kSource, __LINE__);
    TrnTexLightWork& w = t->tex.light;
    if (!w.shadow) w.shadow = static_cast<uint8_t*>(MemAlloc(kTrnShadowBytes, 0, __FILE__, __LINE__));
    if (!TrnGetChunkShadow(&t->map.shadows, c->column, c->row, w.shadow)) {
        // A cleared bitmap means no shadow, so the chunk still gets its light map from the
        // intensities alone.
        memset(w.shadow, 0, kTrnShadowBytes);
        LogMsgA(LOG_LEVEL_ERROR, "Shadow decompression failure");
    }
    *progress = 0;
    return true;
}

// Returns 0 when the charge is refused, 1 after a rows step and 2 when the finished image is in
// the work area. The image must be taken out before the next encode, which asserts that the slot
// is empty.
uint32_t TrnTexLightStep(Terrain* t, TerrainChunk* c, uint32_t* progress) {
    ASSERT_AT(c, kSource, __LINE__);
    // Worked out again on each call, so it has to stay the same from the first rows step to the
    // encode: the texel stride depends on it.
    const uint32_t level = (c->flags & kTrnChunkHighDetail) ? 0 : uint32_t(c->textureLevel);
    ASSERT_AT(level <= 3, kSource, __LINE__);
    TrnTexLightWork& w = t->tex.light;
    if (*progress < kTrnLightRowsDone) {
        if (!TrnUpdateCharge(t, kRowsCost[level])) return 0;
        ASSERT_AT(w.shadow, kSource, __LINE__);
        if (!w.texels) w.texels = static_cast<uint8_t*>(MemAlloc(kTrnLightTexelBytes, 0, __FILE__, __LINE__));
        uint8_t intensity[33 * 33];
        // Row and column 32 are the first samples of the next chunks, which keeps the light
        // continuous across chunk borders.
        for (uint32_t j = 0; j < 33; ++j)
            for (uint32_t i = 0; i < 33; ++i)
                intensity[j * 33 + i] = SampleBlockGridGet(&t->map.intensities, 32 * c->column + i, 32 * c->row + j);
        const TrnShadowRecord* record = ArrayAt(&t->map.shadows.records, c->row * t->map.shadows.columns + c->column);
        const uint8_t*         mask = record->cellMask;
        // Level 0 takes progress 0 (rows 0 to 15), then 1 (rows 16 to 31); other levels finish in
        // one step.
        const uint32_t rows = level == 0 ? 16 : 32, row0 = rows * *progress;
        TrnTexLightRows(level, row0, rows, intensity, mask, w.shadow, w.texels);
        *progress = row0 + rows >= 32 ? kTrnLightRowsDone : *progress + 1;
        return 1;
    }
    if (!TrnUpdateCharge(t, kEncodeCost[level])) return 0;
    ASSERT_AT(!w.image && w.texels, kSource, __LINE__);
    const ImgSize side{256u >> level, 256u >> level};
    w.image = GrImageAllocBits(IMG_FMT_DXT5, side, GrImageCalcLevelCount(side), nullptr);
    w.level = level;
    TrnTexLightEncode(w.texels, level, t->tex.shadowColor, w.image);
    *progress = 0;
    return 2;
}

// The caller owns the returned duplicate and must close it. Without a chunk or light map the
// result is null and the level 0.
Handle TrnTexLightGetMap(const Terrain* t, const TrnSample& sample, int32_t* level) {
    ASSERT_AT(t && sample.i >= 0 && sample.j >= 0 && uint32_t(sample.i) < t->width && uint32_t(sample.j) < t->height,
              kSource, __LINE__);
    if (level) *level = 0;
    const TerrainChunk* c = TrnUpdateChunk(t, uint32_t(sample.i) / 32, uint32_t(sample.j) / 32);
    if (!c || !c->lightMap) return nullptr;
    if (level) *level = c->textureLevel;
    return HandleDuplicate(c->lightMap);
}
