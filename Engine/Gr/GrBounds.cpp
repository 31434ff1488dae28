/*
 * Builds bounds, each a centre with a radius and half extents, from boxes, points or spheres, and
 * tests them against boxes, rays, cones and view planes. The builders find the box first and
 * derive the radius from it or from the points. The tests use the cheap sphere where it can decide
 * and turn to the box only for what remains. Nothing is kept between calls.
 */
#include "Engine/Gr/GrBounds.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Base/rtl/Assert.h"

namespace {
float Comp(const Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
void Set(Vec3* v, int i, float f) { (i == 0 ? v->x : (i == 1 ? v->y : v->z)) = f; }
// Fails only when the radius is more than 1 below all three half extents: radius 3 with half (5,
// 5, 5) fails, with half (5, 5, 4) it passes. Comparisons with NaN are false, so NaN passes here
// and needs Finite.
bool RadiusSane(const GrBounds& b) {
    return !(b.radius + 1.0f < b.half.x && b.radius + 1.0f < b.half.y && b.radius + 1.0f < b.half.z);
}
// Signed distance from the plane, positive on the outside. Comparing it with radii needs a normal
// of length 1.
float P(const GrPlane4& p, const Vec3& c) { return p.nx * c.x + p.ny * c.y + p.nz * c.z + p.d; }
// The table-driven square root gives a tiny non-zero value for 0; a single
// point or a touching sphere must keep an exact 0.
float FastSqrt(float x) { return x > 0.0f ? MathFastSqrtOf(x) : 0.0f; }
bool Finite(const GrBounds& b) {
    return std::isfinite(b.centre.x) && std::isfinite(b.centre.y) && std::isfinite(b.centre.z) &&
           std::isfinite(b.radius) && std::isfinite(b.half.x) && std::isfinite(b.half.y) && std::isfinite(b.half.z);
}
}  // namespace

void GrBoundClear(GrBounds* b) { *b = {{0, 0, 0}, 0, {0, 0, 0}}; }

void GrBoundFromBox(GrBounds* b, const Vec3& lo, const Vec3& hi) {
    b->centre = Vec3MulScalar(Vec3Add(lo, hi), 0.5f);
    b->half = Vec3MulScalar(Vec3Sub(hi, lo), 0.5f);
    b->radius = FastSqrt(Vec3LengthSq(b->half));
    ASSERT(RadiusSane(*b));
}

// The radius reaches the farthest point, not the box corner, so it can be smaller than the half
// diagonal: points at 1 and -1 on the x and y axes give radius 1 instead of about 1.41.
void GrBoundFromPoints(GrBounds* b, uint32_t count, const Vec3* first, uint32_t stride) {
    if (count == 0) {
        GrBoundClear(b);
        return;
    }
    const uint8_t* base = reinterpret_cast<const uint8_t*>(first);
    auto at = [&](uint32_t i) {
        Vec3 p;
        // Copied bytewise, so neither the start nor the stride has to be aligned for floats.
        std::memcpy(&p, base + size_t(i) * stride, sizeof p);
        return p;
    };
    Vec3 lo = at(0), hi = lo;
    for (uint32_t i = 1; i < count; ++i) {
        const Vec3 p = at(i);
        for (int k = 0; k < 3; ++k) {
            const float v = Comp(p, k);
            if (v < Comp(lo, k)) Set(&lo, k, v);
            else if (v > Comp(hi, k)) Set(&hi, k, v);
        }
    }
    b->centre = Vec3MulScalar(Vec3Add(lo, hi), 0.5f);
    b->half = Vec3Sub(hi, b->centre);
    float best = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float d = Vec3LengthSq(Vec3Sub(at(i), b->centre));
        if (d > best) best = d;
    }
    b->radius = FastSqrt(best);
    ASSERT(RadiusSane(*b));
}

void GrBoundFromSpheres(GrBounds* b, uint32_t count, const GrSphere* s) {
    ASSERT(count >= 1);
    Vec3 lo = {s[0].x - s[0].r, s[0].y - s[0].r, s[0].z - s[0].r};
    Vec3 hi = {s[0].x + s[0].r, s[0].y + s[0].r, s[0].z + s[0].r};
    for (uint32_t i = 1; i < count; ++i) {
        const Vec3 c = {s[i].x, s[i].y, s[i].z};
        for (int k = 0; k < 3; ++k) {
            const float l = Comp(c, k) - s[i].r, h = Comp(c, k) + s[i].r;
            if (l < Comp(lo, k)) Set(&lo, k, l);
            if (h > Comp(hi, k)) Set(&hi, k, h);
        }
    }
    b->centre = Vec3MulScalar(Vec3Add(lo, hi), 0.5f);
    b->half = Vec3Sub(hi, b->centre);
    b->radius = FastSqrt(Vec3LengthSq(b->half));
    // Huge or broken spheres end as empty bounds at the origin instead of passing infinities or
    // NaN on to the caller.
    if (!RadiusSane(*b) || !Finite(*b)) GrBoundClear(b);
}

// Boxes that only touch do not overlap: 0 to 2 against 2 to 5 gives 2 < 2, so 0. For the same
// reason a box without thickness on one axis overlaps nothing.
int GrBoundOverlapsBox(const GrBounds& b, const Vec3& lo, const Vec3& hi) {
    for (int k = 0; k < 3; ++k) {
        const float c = Comp(b.centre, k), h = Comp(b.half, k);
        const float a = std::fmax(c - h, Comp(lo, k)), z = std::fmin(c + h, Comp(hi, k));
        if (!(a < z)) return 0;
    }
    return 1;
}

namespace {
// Distance along the ray to the centre's foot (0 behind the origin) and the
// squared distance of the centre from the ray.
void RayFoot(const GrSphere& s, const Vec3& o, const Vec3& d, float* t, float* q) {
    Vec3 v = {s.x - o.x, s.y - o.y, s.z - o.z};
    float tt = Vec3Dot(v, d);
    if (tt > 0.0f) v = Vec3Sub(v, Vec3MulScalar(d, tt));
    else tt = 0.0f;
    *t = tt;
    *q = Vec3LengthSq(v);
}
}  // namespace

// The cone is t * a wide at distance t, so slope 0.5, distance 10 and radius 1 accept centres up
// to 6 from the axis. Behind the origin t is 0 and only a sphere containing the origin passes. The
// direction must have length 1.
int GrBoundSphereInCone(const GrSphere& s, const Vec3& o, const Vec3& d, float a) {
    float t, q;
    RayFoot(s, o, d, &t, &q);
    return t * a + s.r >= FastSqrt(q) ? 1 : 0;
}

// Distance to the point of entry, infinity for a miss, 0 when the origin is inside. With the foot
// at 10, squared distance 9 and radius 5 the result is 10 - 4 = 6.
float GrBoundSphereRayDistance(const GrSphere& s, const Vec3& o, const Vec3& d) {
    float t, q;
    RayFoot(s, o, d, &t, &q);
    const float r2 = s.r * s.r;
    if (q > r2) return std::numeric_limits<float>::infinity();
    const float e = t - FastSqrt(r2 - q);
    return e > 0.0f ? e : 0.0f;
}

// Planes 0 to 3 are the sides, with k and k + 2 as a pair, and plane 4 bounds the depth range. The
// depth is written only for a visible result; at radius 0 it runs from 1 at plane 4 down to 1/1024
// at depthLength.
int GrBoundIsVisible(const GrBounds& b, const GrPlane4* pl, float depthLength, uint32_t clipCount,
                     const GrPlane4* clip, float* depth) {
    const Vec3& c = b.centre;
    const float r = b.radius;
    const Vec3& h = b.half;
    const float m = std::fmin(h.x, std::fmin(h.y, h.z));
    ASSERT(m <= r);
    bool mark[5] = {};
    const float F = P(pl[4], c);
    if (F > r || F < -depthLength - r) return 0;
    // The box contains a ball of radius m, so it surely reaches the plane while the centre is no
    // more than m outside. Beyond that the sphere may touch where the box does not, and the plane
    // is marked for the corner test.
    if (F > m) mark[4] = true;
    // A side pair: the second plane only when the sphere is wholly inside the first.
    for (int k = 0; k < 2; ++k) {
        const float L = P(pl[k], c);
        if (L > r) return 0;
        if (L >= -r) {
            if (L > m) mark[k] = true;
        } else {
            const float R = P(pl[k + 2], c);
            if (R > r) return 0;
            if (R > m) mark[k + 2] = true;
        }
    }
    for (int k = 0; k < 5; ++k) {
        if (!mark[k]) continue;
        const GrPlane4& p = pl[k];
        const Vec3 corner = {c.x + (p.nx > 0.0f ? -h.x : h.x), c.y + (p.ny > 0.0f ? -h.y : h.y),
                             c.z + (p.nz > 0.0f ? -h.z : h.z)};
        // This corner lies deepest on the inner side; if even it is outside, so is the whole box.
        if (P(p, corner) > 0.0f) return 0;
    }
    // Each five clip planes enclose one hidden volume, and a sphere wholly within all five is not
    // visible. A remainder of fewer than five planes is ignored.
    for (uint32_t set = 0; set + 5 <= clipCount; set += 5) {
        bool inside = true;
        for (uint32_t k = 0; k < 5 && inside; ++k) inside = P(clip[set + k], c) <= -r;
        if (inside) return 0;
    }
    *depth = (F + depthLength - r) * 0.9990234375f / depthLength + 0.0009765625f;
    return 1;
}
