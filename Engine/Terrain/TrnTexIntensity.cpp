/*
 * Turns terrain heights into one light byte per sample. The whole-field and the rectangle entry
 * share one sample function, so a patch recomputed later follows the same formula as the full
 * build. The first unpacks 32 x 32 blocks into rows, computes, and packs the results into blocks
 * again; the second works directly on the terrain's height and intensity grids. The sun lies in
 * the x-z plane, and its y part takes no part in the lighting.
 */
#include "Engine/Terrain/TrnTexIntensity.h"

#include <cmath>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Engine/Terrain/TrnCodecHeight.h"
#include "Engine/Terrain/Trn.h"

namespace {

constexpr const char* kSource = "TrnTexIntensity";
constexpr float kSpacing = 96.0f;

struct V3 {
    float x, y, z;
};

V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Scaling to unit length first gives each triangle the same say in the summed normal, however
// steep and therefore large it is.
void AddUnit(V3* sum, V3 v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len == 0) return;  // a triangle with a missing neighbour has no normal
    sum->x += v.x / len;
    sum->y += v.y / len;
    sum->z += v.z / len;
}

}  // namespace

uint8_t TrnTexIntensitySample(float c, float left, float right, float up, float down, const TrnSunDirection& sun) {
    // Neighbours relative to the centre, y growing upward (the row above).
    const V3 r{kSpacing, 0, right - c}, u{0, kSpacing, up - c}, l{-kSpacing, 0, left - c}, d{0, -kSpacing, down - c};
    V3 n{0, 0, 0};
    // The neighbours are taken counterclockwise, so each cross product has z = 96 x 96 and points
    // up.
    AddUnit(&n, Cross(r, u));
    AddUnit(&n, Cross(u, l));
    AddUnit(&n, Cross(l, d));
    AddUnit(&n, Cross(d, r));
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len == 0) return 0;
    n = {n.x / len, n.y / len, n.z / len};
    if (n.z < 0) n = {-n.x, -n.y, -n.z};
    float light = n.x * sun.x + n.z * sun.z;
    if (!(light > 0)) light = 0;  // NaN heights give no light
    if (light > 1) light = 1;
    const float o = 1 - light;
    // The fourth power lifts dim slopes: light 0.5 gives 1 - 0.0625 = 0.9375, stored as 239
    // instead of 128.
    return uint8_t(std::lround((1 - o * o * o * o) * 255.0f));
}

void TrnTexIntensityAll(uint32_t w, uint32_t h, const TrnSunDirection& sun, const float* heights, Array<uint8_t>* out) {
    ASSERT_AT(sun.y == 0 && heights && out && w % 32 == 0 && h % 32 == 0, kSource, __LINE__);
    std::vector<float> rows(size_t(w) * h);
    TrnCodecHeightFromTiles({w, h}, heights, rows.data());
    auto at = [&](uint32_t i, uint32_t j) { return rows[size_t(j) * w + i]; };
    std::vector<uint8_t> value(size_t(w) * h);
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) {
            const float c = at(i, j);
            value[size_t(j) * w + i] = TrnTexIntensitySample(c, i ? at(i - 1, j) : c, i + 1 < w ? at(i + 1, j) : c,
                                                             j ? at(i, j - 1) : c, j + 1 < h ? at(i, j + 1) : c, sun);
        }
    // Blocks follow each other without gaps, 1024 bytes each: with w = 64, byte 1024 of the new
    // part is value[32].
    uint8_t* dst = ArrayAppend(out, w * h);
    for (uint32_t tr = 0; tr < h / 32; ++tr)
        for (uint32_t tc = 0; tc < w / 32; ++tc)
            for (uint32_t r = 0; r < 32; ++r, dst += 32)
                for (uint32_t k = 0; k < 32; ++k) dst[k] = value[size_t(tr * 32 + r) * w + tc * 32 + k];
}

// A changed height also alters its four neighbours' light, so a change at (10, 10) needs the
// rectangle [9, 12) x [9, 12).
void TrnTexIntensityRect(Terrain* t, uint32_t i0, uint32_t j0, uint32_t i1, uint32_t j1) {
    ASSERT_AT(t, kSource, __LINE__);
    const TrnSunDirection sun{t->tex.sunCos, 0, t->tex.sunSin};
    i1 = i1 < t->width + 1 ? i1 : t->width + 1;
    j1 = j1 < t->height + 1 ? j1 : t->height + 1;
    auto h = [&](uint32_t i, uint32_t j) { return SampleBlockGridGet(&t->map.heights, i, j); };
    for (uint32_t j = j0; j < j1; ++j)
        for (uint32_t i = i0; i < i1; ++i) {
            const float c = h(i, j);
            *SampleBlockGridAt(&t->map.intensities, i, j) =
                TrnTexIntensitySample(c, i ? h(i - 1, j) : c, i < t->width ? h(i + 1, j) : c, j ? h(i, j - 1) : c,
                                      j < t->height ? h(i, j + 1) : c, sun);
        }
}
