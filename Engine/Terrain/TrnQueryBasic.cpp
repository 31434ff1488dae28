/*
 * Translates world positions into the terrain's sample and chunk grids. World y grows upward while
 * rows count down from the top edge, so each row is derived from rect.y1 - y and each column from
 * x - rect.x0. The conversions share Round, which sends a point to its nearest sample. The lit
 * test works in chunk units instead, using the whole part to pick the chunk and the fraction to
 * place the texel inside it.
 */
#include "Engine/Terrain/TrnQueryBasic.h"

#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Terrain/TrnTexLight.h"
#include "Engine/Terrain/Trn.h"

namespace {

constexpr const char* kSource = "TrnQueryBasic";

// Halves round up, so a point half a sample before the grid maps to its
// first sample.
int32_t Round(float v) { return int32_t(std::floor(v + 0.5f)); }

}  // namespace

Vec2 TrnGetSpacing(uint32_t kind) {
    ASSERT_AT(kind < 2, kSource, __LINE__);
    return kind == 0 ? Vec2{kTrnChunkUnits, kTrnChunkUnits} : Vec2{kTrnSampleSpacing, kTrnSampleSpacing};
}

bool TrnPointToSample(const Terrain* t, const Vec2& p, TrnSample* out) {
    ASSERT_AT(t && out, kSource, __LINE__);
    const float dx = p.x - t->rect.x0, dy = t->rect.y1 - p.y;
    const float half = kTrnSampleSpacing / 2;
    // The condition is a negated conjunction, so a NaN coordinate is refused too. The accepted
    // span yields i from 0 to width inclusive: dx = -48 rounds to 0.
    if (!(dx >= -half && dy >= -half && dx < kTrnSampleSpacing * float(t->width) + half &&
          dy < kTrnSampleSpacing * float(t->height) + half))
        return false;
    out->i = Round(dx / kTrnSampleSpacing);
    out->j = Round(dy / kTrnSampleSpacing);
    return true;
}

MapIterRect TrnGetSampleRect(const Terrain* t) {
    ASSERT_AT(t, kSource, __LINE__);
    // A terrain of width cells has width + 1 samples per row, and the end is exclusive.
    return {0, 0, t->width + 1, t->height + 1};
}

bool TrnRectToSamples(const Terrain* t, const TrnRect& r, uint32_t a, TrnSample* centre, TrnSample* size,
                      MapIterRect* out) {
    ASSERT_AT(t && out, kSource, __LINE__);
    ASSERT_AT(r.x0 <= r.x1 && r.y0 <= r.y1, kSource, __LINE__);
    ASSERT_AT(a != 0 && (a & (a - 1)) == 0, kSource, __LINE__);
    const float s = kTrnSampleSpacing;
    const float hx = (r.x1 - r.x0) / 2, hy = (r.y1 - r.y0) / 2;
    // The centre snaps to world multiples of 96, not to offsets from the terrain's corner. With x
    // from 100 to 300 the centre 200 becomes 192, and the rectangle moves to 92..292.
    const float gx = float(Round((r.x0 + hx) / s)) * s, gy = float(Round((r.y0 + hy) / s)) * s;
    // The size is taken before clipping and alignment; 92..292 gives 3 - 1 + 1 = 3 samples.
    if (size) *size = {Round((gx + hx) / s) - Round((gx - hx) / s) + 1, Round((gy + hy) / s) - Round((gy - hy) / s) + 1};
    const float left = std::fmax(gx - hx, t->rect.x0), right = std::fmin(gx + hx, t->rect.x1);
    const float bottom = std::fmax(gy - hy, t->rect.y0), top = std::fmin(gy + hy, t->rect.y1);
    int32_t i0 = Round((left - t->rect.x0) / s), i1 = Round((right - t->rect.x0) / s) + 1;
    int32_t j0 = Round((t->rect.y1 - top) / s), j1 = Round((t->rect.y1 - bottom) / s) + 1;
    if (a > 1) {
        const int32_t m = int32_t(a);
        // For a power of two, & -m rounds down and adding m - 1 first rounds up: with m = 4, 1..5
        // becomes 0..8. The ends are then held to the cell count, one less than the sample count
        // that an alignment of 1 can reach.
        i0 &= -m;
        j0 &= -m;
        i1 = (i1 + m - 1) & -m;
        j1 = (j1 + m - 1) & -m;
        if (i1 > int32_t(t->width)) i1 = int32_t(t->width);
        if (j1 > int32_t(t->height)) j1 = int32_t(t->height);
    }
    // The centre is not clipped, so it can lie outside the terrain.
    if (centre) *centre = {Round((gx - t->rect.x0) / s), Round((t->rect.y1 - gy) / s)};
    const bool any = i0 < i1 && j0 < j1;
    // A rectangle wholly off the terrain clips to nothing.
    *out = any ? MapIterRect{uint32_t(i0), uint32_t(j0), uint32_t(i1), uint32_t(j1)} : MapIterRect{0, 0, 0, 0};
    return any;
}

bool TrnIsPointLit(const Terrain* t, const Vec2& p) {
    ASSERT_AT(t, kSource, __LINE__);
    if (!(p.x >= t->rect.x0 && p.x < t->rect.x1 && p.y >= t->rect.y0 && p.y < t->rect.y1)) return false;
    const float u = (p.x - t->rect.x0) / kTrnChunkUnits, v = (t->rect.y1 - p.y) / kTrnChunkUnits;
    const uint32_t column = uint32_t(u), row = uint32_t(v);
    if (column >= t->columns || row >= t->rows) return false;
    int32_t level = 0;
    const TrnSample sample{int32_t(column * 32), int32_t(row * 32)};
    Handle map = TrnTexLightGetMap(t, sample, &level);
    if (!map) return false;
    // Level 0 reads mip 2, level 1 reads mip 1, and higher levels read mip 0.
    const uint32_t mip = level > 1 ? 0u : uint32_t(2 - level);
    const bool lit = GrTextureReadTexel(map, u - float(column), v - float(row), mip) == 255;
    HandleClose(map);
    return lit;
}

uint32_t TrnChunkIndex(const TerrainChunkTable* table, uint32_t column, uint32_t row) {
    ASSERT_AT(table && column < table->columns && row < table->rows, kSource, __LINE__);
    return column + row * table->columns;
}
