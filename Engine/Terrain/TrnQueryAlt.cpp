#include "Engine/Terrain/TrnQueryAlt.h"

#include <cmath>
#include <limits>

#include "Base/rtl/AssertAt.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnQueryBasic.h"

namespace {

constexpr const char* kSource = "TrnQueryAlt";

float Cross2(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// Whether (x, y) lies in the triangle's projection, edges included.
bool InTriangle(const Vec3& a, const Vec3& b, const Vec3& c, float x, float y) {
    const float d0 = Cross2(b.x - a.x, b.y - a.y, x - a.x, y - a.y);
    const float d1 = Cross2(c.x - b.x, c.y - b.y, x - b.x, y - b.y);
    const float d2 = Cross2(a.x - c.x, a.y - c.y, x - c.x, y - c.y);
    return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

// The edge a -> b against the circle: the z values of its ends when both lie
// inside, else the z at each crossing of the circle. True when anything
// counted.
bool DiscEdge(const Vec3& a, const Vec3& b, float r2, float* lowest) {
    const bool aIn = a.x * a.x + a.y * a.y < r2, bIn = b.x * b.x + b.y * b.y < r2;
    if (aIn && bIn) {
        *lowest = std::fmin(*lowest, std::fmin(a.z, b.z));
        return true;
    }
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float qa = dx * dx + dy * dy, qb = 2 * (a.x * dx + a.y * dy), qc = a.x * a.x + a.y * a.y - r2;
    if (qa == 0.0f) return false;
    const float disc = qb * qb - 4 * qa * qc;
    if (disc < 0.0f) return false;
    // The two roots without cancellation.
    const float q = -0.5f * (qb + std::copysign(std::sqrt(disc), qb));
    float roots[2];
    uint32_t n = 0;
    roots[n++] = q / qa;
    if (q != 0.0f) roots[n++] = qc / q;
    bool touched = false;
    for (uint32_t k = 0; k < n; ++k) {
        const float t = roots[k];
        if (!(t >= 0.0f && t <= 1.0f)) continue;
        *lowest = std::fmin(*lowest, a.z + t * (b.z - a.z));
        touched = true;
    }
    return touched;
}

}  // namespace

Vec3 TrnDiscPlaneLowest(const Vec3& n, float d, float r) {
    const float len = std::sqrt(n.x * n.x + n.y * n.y);
    const float ux = n.x / len, uy = n.y / len;
    const float zPlus = -(d + r * len) / n.z, zMinus = -(d - r * len) / n.z;
    // At (x, y) = s r u the plane's z is -(d + s r |n_xy|) / n_z.
    return zPlus < zMinus ? Vec3{r * ux, r * uy, zPlus} : Vec3{-r * ux, -r * uy, zMinus};
}

bool TrnDiscTriangle(const Vec3& a, const Vec3& b, const Vec3& c, float r, uint32_t flags, float* lowest,
                     Vec3* normalSum) {
    const float r2 = r * r;
    float z = std::numeric_limits<float>::infinity();
    bool touched = DiscEdge(a, b, r2, &z);
    touched |= DiscEdge(b, c, r2, &z);
    touched |= DiscEdge(c, a, r2, &z);
    const Vec3* v[3] = {&a, &b, &c};
    bool anyInside = false;
    for (const Vec3* p : v)
        if (p->x * p->x + p->y * p->y < r2) {
            // A vertex inside the circle is part of the surface in the disc,
            // also when both its edges leave the circle.
            anyInside = true;
            z = std::fmin(z, p->z);
        }
    bool contributed = touched || anyInside;
    if (!contributed) contributed = InTriangle(a, b, c, 0.0f, 0.0f);
    if (!contributed) return false;
    const Vec3 n = Vec3Cross(Vec3Sub(c, b), Vec3Sub(a, b));
    if (flags & kTrnDiscLowest) {
        if (n.x != 0.0f || n.y != 0.0f) {
            if (n.z != 0.0f) {
                const float d = -Vec3Dot(n, a);
                const Vec3 p = TrnDiscPlaneLowest(n, d, r);
                if (InTriangle(a, b, c, p.x, p.y)) z = std::fmin(z, p.z);
            }
        } else {
            z = std::fmin(z, a.z);
        }
        *lowest = std::fmin(*lowest, z);
    }
    if (flags & kTrnDiscNormal) {
        normalSum->x += n.x;
        normalSum->y += n.y;
        normalSum->z += n.z;
    }
    return true;
}

bool TrnDiscRects(const Terrain* t, const TrnDisc& disc, MapIterRect* cells, MapIterRect* chunks) {
    ASSERT_AT(disc.radius != 0.0f, kSource, __LINE__);
    const float left = std::fmax(disc.x - disc.radius, t->rect.x0), right = std::fmin(disc.x + disc.radius, t->rect.x1);
    const float bottom = std::fmax(disc.y - disc.radius, t->rect.y0), top = std::fmin(disc.y + disc.radius, t->rect.y1);
    if (!(left <= right && bottom <= top)) return false;
    const float s = kTrnSampleSpacing;
    uint32_t i0 = uint32_t(std::floor((left - t->rect.x0) / s)), j0 = uint32_t(std::floor((t->rect.y1 - top) / s));
    uint32_t i1 = uint32_t(std::ceil((right - t->rect.x0) / s)), j1 = uint32_t(std::ceil((t->rect.y1 - bottom) / s));
    // The cells hold samples up to W and H.
    if (i1 > t->width) i1 = t->width;
    if (j1 > t->height) j1 = t->height;
    if (i0 > i1) i0 = i1;
    if (j0 > j1) j0 = j1;
    *cells = {i0, j0, i1, j1};
    *chunks = {i0 / 32, j0 / 32, (i1 + 31) / 32, (j1 + 31) / 32};
    return true;
}

bool TrnQueryAltitude(const Terrain* t, const TrnDisc& in, float* altitude, Vec3* normal) {
    ASSERT_AT(t && t->kind == 0, kSource, __LINE__);
    ASSERT_AT(in.radius >= 0.0f, kSource, __LINE__);
    TrnDisc disc = in;
    if (!(disc.radius >= 1.0f)) disc.radius = 1.0f;
    float lowest = std::numeric_limits<float>::infinity();
    Vec3  sum{0, 0, 0};
    bool  any = false;
    MapIterRect cells, chunks;
    if (TrnDiscRects(t, disc, &cells, &chunks)) {
        // The smallest z is always found: the sea plane caps the normal too.
        const uint32_t flags = kTrnDiscLowest | (normal ? kTrnDiscNormal : 0);
        const SampleBlockGrid<float>* h = &t->map.heights;
        const float s = kTrnSampleSpacing;
        for (uint32_t j = cells.y0; j < cells.y1; ++j) {
            const float yt = t->rect.y1 - s * float(j) - disc.y, yb = yt - s;
            for (uint32_t i = cells.x0; i < cells.x1; ++i) {
                const float xl = t->rect.x0 + s * float(i) - disc.x, xr = xl + s;
                const Vec3 tl{xl, yt, TrnHeightAt(h, i, j)}, tr{xr, yt, TrnHeightAt(h, i + 1, j)};
                const Vec3 bl{xl, yb, TrnHeightAt(h, i, j + 1)}, br{xr, yb, TrnHeightAt(h, i + 1, j + 1)};
                any |= TrnDiscTriangle(tl, tr, bl, disc.radius, flags, &lowest, &sum);
                any |= TrnDiscTriangle(tr, br, bl, disc.radius, flags, &lowest, &sum);
            }
        }
    }
    if (!any) {
        if (altitude) *altitude = 0.0f;
        if (normal) *normal = Vec3{0, 0, 0};
        return false;
    }
    if (normal) Vec3Normalize(normal, sum);
    if ((t->flags & kTrnFlagZeroPlane) && lowest > 0.0f) {
        lowest = 0.0f;
        if (normal) *normal = Vec3{0, 0, -1};
    }
    if (altitude) *altitude = lowest;
    return true;
}
