/*
 * Both shading paths read the mask in the same two steps: GmMapExploredCode packs a cell's 3 x 3
 * neighbourhood into nine bits, and GmMapCornerCoverage averages them, so adjoining cells get the
 * same value at a corner they share. GmMapTileBuildGeoset puts that coverage into a vertex grid,
 * GmMapEncodeCoverageBlocks into 4-bit texel alpha. GmMapCurrentMask supplies the mask and swaps
 * one of the wrong size for an empty one, while GmMapOverviewBlockImage picks the texels to encode
 * again. Nothing is kept between calls.
 */
#include "Ui/Map/GmMapShade.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Gr/GrGeoset.h"

namespace {
// Bit (column) of mask row `row`, 0 outside the mask or past its words.
inline uint32_t Bit(const GmMapMask& m, int64_t column, int64_t row) {
    // Signed 64-bit coordinates let the neighbour at -1 of an edge cell be seen as negative
    // instead of wrapping to a huge index.
    if (column < 0 || row < 0 || column >= int64_t(m.width) || row >= int64_t(m.height)) return 0;
    // With a width of 64 a row is 2 words, so cell (37, 3) is word 3 * 2 + 1 = 7, bit 37 & 31 = 5.
    const size_t at = size_t(row) * (m.width / 32) + size_t(column >> 5);
    return at < m.wordCount ? (m.words[at] >> (column & 31)) & 1u : 0u;
}

// Rounds up: 5 gives 8, 8 stays 8, 0 gives 1. v must not exceed 2^31, the largest power p can
// hold.
uint32_t PowerOfTwoAtLeast(uint32_t v) {
    uint32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}
}  // namespace

uint32_t GmMapExploredCode(const GmMapMask& mask, uint32_t column, uint32_t row) {
    if (!mask.wordCount) return 0;
    // The cell itself lands on bit 4 and its left neighbour on bit 3; with just these two explored
    // the code is 16 + 8 = 24.
    uint32_t code = 0;
    for (int64_t dr = -1; dr <= 1; ++dr)
        for (int64_t dc = -1; dc <= 1; ++dc)
            code |= Bit(mask, int64_t(column) + dc, int64_t(row) + dr) << (3 * (dr + 1) + (dc + 1));
    return code;
}

// The centre cell, bit 4, counts in all four corners. Code 24 (centre and left) gives tl = bl = 2
// / 4 = 0.5 and tr = br = 0.25.
GmMapCorners GmMapCornerCoverage(uint32_t code) {
    auto b = [code](uint32_t k) { return float((code >> k) & 1u); };
    return {(b(0) + b(1) + b(3) + b(4)) / 4, (b(1) + b(2) + b(4) + b(5)) / 4, (b(3) + b(4) + b(6) + b(7)) / 4,
            (b(4) + b(5) + b(7) + b(8)) / 4};
}

// Quads share no vertices, so the caller's buffers need room for GM_MAP_TILE_VERTICES (1024) and
// GM_MAP_TILE_INDICES (1536); the highest index, 1023, fits 16 bits.
void GmMapTileBuildVertices(float x0, float y0, const GmMapMask& mask, uint32_t cx, uint32_t cy,
                            GmMapShadeVertex* vertices, uint16_t* indices) {
    constexpr float kStep = float(GM_MAP_CELL_UNITS), kTex = 1.0f / float(GM_MAP_TILE_CELLS);
    uint32_t        n = 0, k = 0;
    for (uint32_t i = 0; i < GM_MAP_TILE_CELLS; ++i) {
        for (uint32_t o = 0; o < GM_MAP_TILE_CELLS; ++o) {
            const GmMapCorners c = GmMapCornerCoverage(GmMapExploredCode(mask, cx + o, cy + i));
            // Map y grows downwards but plane y upwards, hence the minus: y0 = 512 and row 1 give
            // top = -544 and a lower edge of -576.
            const float        left = x0 + kStep * float(o), top = -(y0 + kStep * float(i));
            const float        u0 = float(o) * kTex, u1 = float(o + 1) * kTex;
            const float        v0 = float(i) * kTex, v1 = float(i + 1) * kTex;
            const uint16_t     first = uint16_t(n);
            vertices[n++] = {left, top, 0, u0, v0, c.tl, c.tl};
            vertices[n++] = {left + kStep, top, 0, u1, v0, c.tr, c.tr};
            vertices[n++] = {left, top - kStep, 0, u0, v1, c.bl, c.bl};
            vertices[n++] = {left + kStep, top - kStep, 0, u1, v1, c.br, c.br};
            // Two triangles, tl-br-bl and tl-tr-br, wound the same way round.
            for (uint16_t rel : {0, 3, 2, 0, 1, 3}) indices[k++] = uint16_t(first + rel);
        }
    }
}

HGrGeoset GmMapTileBuildGeoset(float x0, float y0, const GmMapMask& mask, uint32_t cx, uint32_t cy) {
    std::vector<GmMapShadeVertex> vertices(GM_MAP_TILE_VERTICES);
    std::vector<uint16_t>         indices(GM_MAP_TILE_INDICES);
    GmMapTileBuildVertices(x0, y0, mask, cx, cy, vertices.data(), indices.data());
    return GrGeosetCreate(GM_MAP_TILE_VERTICES, GM_MAP_SHADE_FVF, vertices.data(), GM_MAP_TILE_INDICES,
                          indices.data(), 0);
}

bool GmMapMaskFits(const GmMapMask& mask, uint32_t detailColumns, uint32_t detailRows, uint32_t overviewTexels,
                   uint32_t overviewColumns) {
    if (!mask.wordCount) return true;  // nothing explored yet
    const uint64_t width = uint64_t(detailColumns) * GM_MAP_TILE_CELLS;
    const uint64_t height = uint64_t(detailRows) * GM_MAP_TILE_CELLS;
    // A cell is one 4 x 4 block, hence the factor 4. A 4 x 3 detail grid needs 64 x 48 cells, an
    // overview 256 texels wide and at least 48 * 2 = 96 words. Bit relies on rows of whole words.
    const bool     fits = mask.width == width && mask.height == height && mask.width % 32 == 0 &&
                      uint64_t(overviewTexels) * overviewColumns == uint64_t(mask.width) * 4 &&
                      mask.wordCount >= uint64_t(mask.height) * (mask.width / 32);
    if (!fits)
        LOG_REPORTA(LOG_LEVEL_ERROR,
                    "World map: explored mask of %u x %u cells (%zu words) does not fit a continent of %u x %u "
                    "tiles; shown unexplored",
                    mask.width, mask.height, mask.wordCount, detailColumns, detailRows);
    return fits;
}

GmMapMask GmMapCurrentMask(uint32_t detailColumns, uint32_t detailRows, uint32_t overviewTexels,
                           uint32_t overviewColumns) {
    GmMapMask                    mask;
    const std::vector<uint32_t>& bits = CharCliGetExploredMapBits();
    CharCliGetExploredMapInfo(&mask.width, &mask.height);
    // Borrowed, not copied: the view holds only while that vector lives and keeps its storage.
    mask.words = bits.data();
    mask.wordCount = bits.size();
    if (!GmMapMaskFits(mask, detailColumns, detailRows, overviewTexels, overviewColumns)) return {};
    return mask;
}

bool GmMapOverviewBlockImage(uint32_t i, uint32_t j, uint32_t overviewTexels, uint32_t totalWidth,
                             uint32_t totalHeight, const GmMapTexelRect& change, GmMapBlockImage* out) {
    const uint32_t s = overviewTexels;
    // Blocks cannot be written in part, so the start moves down to a block edge. With S = 256, j =
    // 1 and a change from 301 to 330, left is 300 and the 30 texels round up to d = 32.
    uint32_t       left = std::max(j * s, change.left & ~3u), top = std::max(i * s, change.top & ~3u);
    const uint32_t right = std::min(change.right, j * s + s), bottom = std::min(change.bottom, i * s + s);
    if (!(left < right && top < bottom)) return false;
    ASSERT(left % 4 == 0 && top % 4 == 0);
    const uint32_t d = std::clamp(PowerOfTwoAtLeast(right - left), 4u, s);
    const uint32_t e = std::clamp(PowerOfTwoAtLeast(bottom - top), 4u, s);
    // Rounding up may overshoot the overview's far edge; the image then slides back. With a total
    // of 512, left = 500 and d = 16, left becomes 496.
    if (left + d > totalWidth) left = totalWidth - d;
    if (top + e > totalHeight) top = totalHeight - e;
    *out = {left, top, d, e};
    return true;
}

void GmMapEncodeCoverageBlocks(const GmMapMask& mask, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
                               uint8_t* blocks) {
    static constexpr float kSteps[4] = {0, 0.25f, 0.5f, 0.75f};
    for (uint32_t by = 0; by < height / 4; ++by) {
        for (uint32_t bx = 0; bx < width / 4; ++bx) {
            uint8_t*       alpha = blocks + (size_t(by) * (width / 4) + bx) * GM_MAP_DXT3_BLOCK_BYTES;
            const uint32_t code = GmMapExploredCode(mask, left / 4 + bx, top / 4 + by);
            if (!code) {
                std::fill(alpha, alpha + 8, uint8_t(0));
                continue;
            }
            const GmMapCorners c = GmMapCornerCoverage(code);
            uint64_t           bits = 0;
            for (uint32_t ty = 0; ty < 4; ++ty) {
                const float l = c.tl + (c.bl - c.tl) * kSteps[ty], r = c.tr + (c.br - c.tr) * kSteps[ty];
                for (uint32_t tx = 0; tx < 4; ++tx) {
                    const float    value = l + (r - l) * kSteps[tx];
                    // Truncates, so 0.25 is stored as 3, 0.5 as 7 and 1 as 15.
                    const uint64_t nibble = uint64_t(15.0f * value) & 15u;
                    bits |= nibble << (4 * (4 * ty + tx));
                }
            }
            // Lowest byte first: texel tx = 1, ty = 2 sits at bit 36, the high half of byte 4.
            for (uint32_t b = 0; b < 8; ++b) alpha[b] = uint8_t(bits >> (8 * b));
        }
    }
}
