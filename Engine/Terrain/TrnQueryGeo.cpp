#include "Engine/Terrain/TrnQueryGeo.h"

#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnQueryBasic.h"

namespace {

constexpr const char* kSource = "TrnQueryGeo";
constexpr float kS = kTrnSampleSpacing;
constexpr float kS2 = kTrnSampleSpacing * kTrnSampleSpacing;  // 9216

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

Vec3 FastUnit(const Vec3& v) {
    const float k = MathFastInvSqrtOf(Vec3LengthSq(v));
    return Vec3{v.x * k, v.y * k, v.z * k};
}

}  // namespace

void TrnQueryNormal(const Terrain* t, const Vec2& p, Vec3* normal) {
    ASSERT_AT(t && t->kind == 0 && normal, kSource, __LINE__);
    const float x = Clamp(p.x, t->rect.x0, t->rect.x1), y = Clamp(p.y, t->rect.y0, t->rect.y1);
    const uint32_t column = uint32_t(Clamp(std::floor((x - t->rect.x0) / kTrnChunkUnits), 0, float(t->columns - 1)));
    const uint32_t row = uint32_t(Clamp(std::floor((t->rect.y1 - y) / kTrnChunkUnits), 0, float(t->rows - 1)));
    const float left = t->rect.x0 + kTrnChunkUnits * float(column), top = t->rect.y1 - kTrnChunkUnits * float(row);
    const uint32_t col = uint32_t(Clamp(std::floor((x - left) / kS), 0, 31));
    const uint32_t r = uint32_t(Clamp(std::floor((top - y) / kS), 0, 31));
    const float fx = x - (left + kS * float(col)), fy = (top - kS * float(r)) - y;
    const uint32_t i = 32 * column + col, j = 32 * row + r;
    const SampleBlockGrid<float>* h = &t->map.heights;
    const float h00 = TrnHeightAt(h, i, j), h10 = TrnHeightAt(h, i + 1, j);
    const float h01 = TrnHeightAt(h, i, j + 1), h11 = TrnHeightAt(h, i + 1, j + 1);
    // The cell's two triangles meet on the diagonal from its top-right to
    // its bottom-left corner.
    const Vec3 v = fx + fy > kS ? Vec3{(h11 - h01) * kS, (h10 - h11) * kS, -kS2}
                                : Vec3{(h10 - h00) * kS, (h00 - h01) * kS, -kS2};
    *normal = FastUnit(v);
}

void TrnQueryNormalAvg(const Terrain* t, const Vec2& p, float radius, Vec3* normal) {
    ASSERT_AT(t && t->kind == 0 && normal, kSource, __LINE__);
    ASSERT_AT(radius >= 0.0f, kSource, __LINE__);
    if (radius < kS) {
        TrnQueryNormal(t, p, normal);
        return;
    }
    const float left = std::fmax(p.x - radius, t->rect.x0), right = std::fmin(p.x + radius, t->rect.x1);
    const float bottom = std::fmax(p.y - radius, t->rect.y0), top = std::fmin(p.y + radius, t->rect.y1);
    ASSERT_AT(left <= right && bottom <= top, kSource, __LINE__);
    uint32_t i0 = uint32_t(std::floor((left - t->rect.x0) / kS)), i1 = uint32_t(std::ceil((right - t->rect.x0) / kS));
    uint32_t j0 = uint32_t(std::floor((t->rect.y1 - top) / kS)), j1 = uint32_t(std::ceil((t->rect.y1 - bottom) / kS));
    // Every sample used has its four neighbours.
    if (i0 == 0) i0 = 1;
    if (j0 == 0) j0 = 1;
    if (i1 >= t->width) i1 = t->width;
    if (j1 >= t->height) j1 = t->height;
    if (i0 >= i1 || j0 >= j1) {
        TrnQueryNormal(t, p, normal);
        return;
    }
    const SampleBlockGrid<float>* h = &t->map.heights;
    const float r2 = radius * radius;
    Vec3 total{0, 0, 0};
    for (uint32_t j = j0; j < j1; ++j) {
        const float dy = (t->rect.y1 - kS * float(j)) - p.y;
        for (uint32_t i = i0; i < i1; ++i) {
            const float dx = (t->rect.x0 + kS * float(i)) - p.x;
            const float w = 1.0f - (dx * dx + dy * dy) / r2;
            if (w < 0.0f) continue;
            const float c = TrnHeightAt(h, i, j);
            const float l = TrnHeightAt(h, i - 1, j) - c, rr = TrnHeightAt(h, i + 1, j) - c;
            const float u = TrnHeightAt(h, i, j - 1) - c, d = TrnHeightAt(h, i, j + 1) - c;
            Vec3 s{-l * kS - l * kS + rr * kS + rr * kS, u * kS - d * kS - d * kS + u * kS, -4 * kS2};
            Vec3 n;
            Vec3Normalize(&n, s);
            total.x += n.x * w;
            total.y += n.y * w;
            total.z += n.z * w;
        }
    }
    if (total.x == 0.0f && total.y == 0.0f && total.z == 0.0f) {
        TrnQueryNormal(t, p, normal);
        return;
    }
    Vec3Normalize(normal, total);
}

uint16_t* TrnQueryGeoIndices(uint32_t n) {
    ASSERT_AT(n >= 1 && n <= 16383, kSource, __LINE__);
    const uint32_t count = (n + 1) & ~1u;
    auto* out = static_cast<uint16_t*>(MemAlloc(count * sizeof(uint16_t), 0, kSource, __LINE__));
    for (uint32_t k = 0; k < n; ++k) out[k] = uint16_t(k);
    if (count > n) out[n] = 0;  // padding past the list
    return out;
}
