// Rays, cones and cylinders against the triangles of a geoset, in ray space:
// the ray starts at the origin and runs along +z, so that most rejections
// are sign tests on the transformed vertices.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrView.h"

namespace {
enum Shape { ShapeRay, ShapeCone, ShapeCylinder };
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Scratch {
    std::vector<Vec3> points;
    std::vector<uint8_t> codes;
};
Scratch& S() {
    static Scratch s;
    return s;
}

// z of (e - s) x (o - s) with o the axis point (0, 0): not positive when the
// axis lies on the inner side of the edge s -> e.
inline float EdgeZ(const Vec3& s, const Vec3& e, float ox, float oy) {
    return (e.x - s.x) * (oy - s.y) - (e.y - s.y) * (ox - s.x);
}
inline bool Inside(const Vec3& a, const Vec3& b, const Vec3& c, float x, float y) {
    return !(EdgeZ(a, b, x, y) > 0.0f) && !(EdgeZ(b, c, x, y) > 0.0f) && !(EdgeZ(c, a, x, y) > 0.0f);
}

// Depth range [*lo, *hi] where the axis runs through an edge-on triangle (its
// projection is a segment through the axis point). Positions along the
// segment are measured on the longest projected edge.
void EdgeOnAxisRange(const Vec3* p, float* lo, float* hi) {
    float wx = 0.0f, wy = 0.0f, best = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const Vec3 &s = p[i], &e = p[(i + 1) % 3];
        const float dx = e.x - s.x, dy = e.y - s.y, l = dx * dx + dy * dy;
        if (l > best) best = l, wx = dx, wy = dy;
    }
    float u[3];
    for (int i = 0; i < 3; ++i) u[i] = p[i].x * wx + p[i].y * wy;
    *lo = kInf;
    *hi = -kInf;
    auto take = [&](float z) {
        *lo = std::fmin(*lo, z);
        *hi = std::fmax(*hi, z);
    };
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        if (u[i] == 0.0f) take(p[i].z);
        if ((u[i] < 0.0f && u[j] > 0.0f) || (u[i] > 0.0f && u[j] < 0.0f))
            take(p[i].z + (p[j].z - p[i].z) * (u[i] / (u[i] - u[j])));
    }
}

// Only hits at or in front of the origin count: a triangle the axis crosses
// behind the origin (or that the origin sits past) is not hit by the ray.
void RayTriangle(const Vec3& a, const Vec3& b, const Vec3& c, float* t) {
    if (!Inside(a, b, c, 0.0f, 0.0f)) return;
    const float lo = std::fmin(a.z, std::fmin(b.z, c.z)), hi = std::fmax(a.z, std::fmax(b.z, c.z));
    if (hi < 0.0f) return;
    Vec3 n = Vec3Cross(Vec3Sub(c, b), Vec3Sub(a, b));
    n = Vec3DivideCopy(n, std::sqrt(Vec3LengthSq(n)));
    float h;
    if (n.z != 0.0f) {
        h = Vec3Dot(n, a) / n.z;
        // Rounding can put a nearly edge-on hit a hair outside the triangle's
        // depth range; it is kept inside instead of stopping the program.
        if (!(h >= lo)) h = lo;
        if (h > hi) h = hi;
        if (h < 0.0f) return;
    } else {
        // Edge-on: the ray runs in the triangle's plane and enters where the
        // axis meets the triangle, or at the origin when it starts inside.
        const Vec3 p[3] = {a, b, c};
        float near, far;
        EdgeOnAxisRange(p, &near, &far);
        if (!(far >= 0.0f)) return;
        h = std::fmax(near, 0.0f);
    }
    if (h < *t) *t = h;
}

// Roots of P u^2 + Q u + R = 0 on the edge s + u d, and the edge's depth by
// the rule shared by cones and cylinders.
void EdgeRoots(const Vec3& s, const Vec3& d, float P, float Q, float R, float* t) {
    const float disc = Q * Q - 4.0f * P * R;
    if (disc < 0.0f) return;
    const float sq = std::sqrt(disc);
    // u1 takes the minus sign. With P > 0 it is the entry into the cone; with
    // P < 0 (an edge steeper than the cone, crossing both nappes) it is the
    // entry into the forward nappe when the edge rises and u2 the exit from it
    // when the edge falls, so the same selection below holds for both.
    float u1, u2;
    if (P != 0.0f) {
        u1 = (-Q - sq) / (2.0f * P);
        u2 = (-Q + sq) / (2.0f * P);
    } else {
        u1 = u2 = Q > 0.0f ? 2.0f * R / (-sq - Q) : 2.0f * R / (sq - Q);
    }
    const bool v1 = u1 >= 0.0f && u1 <= 1.0f, v2 = u2 >= 0.0f && u2 <= 1.0f;
    float depth;
    if (v1 && v2) depth = s.z + d.z * (d.z > 0.0f ? u1 : u2);
    else if (v1) depth = d.z >= 0.0f ? s.z + d.z * u1 : s.z + d.z;
    else if (v2) depth = d.z >= 0.0f ? s.z : s.z + d.z * u2;
    else return;
    if (depth < *t) *t = depth;
}

void ConeEdge(const Vec3& s, const Vec3& d, float a2, float* t) {
    const float P = d.x * d.x + d.y * d.y - a2 * d.z * d.z;
    const float Q = 2.0f * (s.x * d.x + s.y * d.y - a2 * s.z * d.z);
    const float R = s.x * s.x + s.y * s.y - a2 * s.z * s.z;
    EdgeRoots(s, d, P, Q, R, t);
}

void CylinderEdge(const Vec3& s, const Vec3& d, float a, float* t) {
    const float P = d.x * d.x + d.y * d.y;
    const float R = s.x * s.x + s.y * s.y - a * a;
    if (P == 0.0f) {
        // Parallel to the axis: counts when within the radius, at its nearer end.
        if (R <= 0.0f) {
            const float depth = s.z + std::fmin(d.z, 0.0f);
            if (depth < *t) *t = depth;
        }
        return;
    }
    EdgeRoots(s, d, P, 2.0f * (s.x * d.x + s.y * d.y), R, t);
}

void SweptTriangle(Shape shape, const Vec3& A, const Vec3& B, const Vec3& C, float a, float* t) {
    const float e = std::fmin(A.z, std::fmin(B.z, C.z));
    if (e >= *t) return;
    float tri = *t;
    auto within = [&](const Vec3& p) {
        const float r2 = p.x * p.x + p.y * p.y;
        return shape == ShapeCone ? r2 <= (a * p.z) * (a * p.z) : r2 <= a * a;
    };
    if (within(A) && within(B) && within(C)) {
        tri = e;
    } else {
        Plane pl;
        PlaneFromPoints(&pl, A, B, C);
        bool edges = true;
        if (pl.c != 0.0f) {
            Vec3 p;
            const float fxy = std::sqrt(pl.a * pl.a + pl.b * pl.b);
            if (pl.a != 0.0f || pl.b != 0.0f) {
                if (shape == ShapeCone) {
                    const float z0 = -pl.d / pl.c;
                    const float g = fxy / pl.c;
                    const float r = a * z0 / (1.0f - a * g);
                    p = {-pl.a * r / fxy, -pl.b * r / fxy, z0 + g * r};
                    if (!(p.z > 0.0f)) {
                        // A plane steeper than the cone that crosses the axis
                        // behind the origin: the point above lies on the
                        // backward nappe. The nearest point of the forward
                        // nappe is the vertex of the other branch, on the far
                        // side of the axis.
                        const float q = a * z0 / (1.0f + a * g);
                        const Vec3 o = {pl.a * q / fxy, pl.b * q / fxy, z0 - g * q};
                        if (q >= 0.0f && o.z > 0.0f) p = o;
                    }
                } else {
                    const float x = -a * pl.a / fxy, y = -a * pl.b / fxy;
                    p = {x, y, -(x * pl.a + y * pl.b + pl.d) / pl.c};
                }
            } else {
                p = {0.0f, 0.0f, -pl.d * pl.c};
            }
            if (p.z >= tri) return;
            if (Inside(A, B, C, p.x, p.y)) {
                tri = p.z;
                edges = false;
            }
        }
        if (edges) {
            const Vec3 ab = Vec3Sub(B, A), bc = Vec3Sub(C, B), ca = Vec3Sub(A, C);
            if (shape == ShapeCone) {
                const float a2 = a * a;
                ConeEdge(A, ab, a2, &tri);
                ConeEdge(B, bc, a2, &tri);
                ConeEdge(C, ca, a2, &tri);
            } else {
                CylinderEdge(A, ab, a, &tri);
                CylinderEdge(B, bc, a, &tri);
                CylinderEdge(C, ca, a, &tri);
            }
        }
    }
    if (tri < *t) {
        // No point of the triangle is nearer than its nearest vertex; a
        // rounding slip beyond the tolerance is held at that vertex.
        if (tri < e - 0.1f) tri = e;
        *t = tri;
    }
}

uint8_t Outcode(Shape shape, const Vec3& p, float a, float D) {
    uint8_t c = 0;
    if (shape == ShapeCone) {
        if (p.z > 0.0f) {
            const float az = a * p.z;
            if (p.x < -az) c |= 1;
            if (p.x > az) c |= 2;
            if (p.y < -az) c |= 4;
            if (p.y > az) c |= 8;
            if (p.z > D) c |= 32;
        } else {
            c = uint8_t(16 | (p.x >= 0.0f ? 2 : 1) | (p.y >= 0.0f ? 8 : 4));
        }
        return c;
    }
    if (shape == ShapeRay) {
        c = uint8_t((p.x >= 0.0f ? 2 : 1) | (p.y >= 0.0f ? 8 : 4));
    } else {
        if (p.x < -a) c |= 1;
        if (p.x > a) c |= 2;
        if (p.y < -a) c |= 4;
        if (p.y > a) c |= 8;
    }
    if (p.z < 0.0f) c |= 16;
    if (p.z > D) c |= 32;
    return c;
}

// The shared walk. With `hits` every candidate triangle is tested on its own
// and the hit ones collected; otherwise the distance is lowered in place.
int Run(const GrGeoset* g, const GrTransMatrix* palette, const GrTransMatrix* override_, const Vec3& o,
        const Vec3& d, Shape shape, float a, float* distance, std::vector<Vec3>* hits) {
    if (a == 0.0f) shape = ShapeRay;
    const Vec3 up = std::fabs(d.y) > std::fabs(d.x) ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    GrTransMatrix basis;
    GrMatrixViewBasis(&basis, o, d, up);
    Scratch& sc = S();
    const uint32_t n = g->vertexCount;
    sc.points.resize(n);
    sc.codes.resize(n);
    const uint8_t* v = g->vertexData->bytes;
    const uint32_t stride = g->stride;
    const float D = hits ? kInf : *distance;
    uint8_t all = 0x3F;
    uint32_t first = 0;
    for (uint32_t s = 0; s < g->slotCount && first < n; ++s) {
        uint32_t run = g->slotVertexCounts[s];
        if (run > n - first) run = n - first;
        GrTransMatrix m;
        GrMatrixMultiply(&m, basis, override_ ? *override_ : palette[s]);
        if (stride == sizeof(Vec3)) {
            GrMatrixTransformPoints(m, run, reinterpret_cast<const Vec3*>(v) + first, &sc.points[first]);
        } else {
            for (uint32_t i = first; i < first + run; ++i) {
                Vec3 p;
                std::memcpy(&p, v + size_t(i) * stride, sizeof p);
                sc.points[i] = GrMatrixTransformPoint(m, p);
            }
        }
        for (uint32_t i = first; i < first + run; ++i) {
            sc.codes[i] = Outcode(shape, sc.points[i], a, D);
            all &= sc.codes[i];
        }
        first += run;
    }
    for (uint32_t i = first; i < n; ++i) sc.codes[i] = 0x3F;  // vertices of no slot are never hit
    if (all) return 0;
    const float start = hits ? kInf : *distance;
    float t = start;
    const uint16_t* idx = g->indices;
    for (uint32_t k = 0; k + 3 <= g->indexCount; k += 3) {
        const uint16_t i0 = idx[k], i1 = idx[k + 1], i2 = idx[k + 2];
        if (sc.codes[i0] & sc.codes[i1] & sc.codes[i2] & 0x3F) continue;
        const Vec3 &A = sc.points[i0], &B = sc.points[i1], &C = sc.points[i2];
        const Vec3 nrm = Vec3Cross(Vec3Sub(C, B), Vec3Sub(A, B));
        if (nrm.z > 0.0f) continue;
        float tt = hits ? kInf : t;
        if (shape == ShapeRay) RayTriangle(A, B, C, &tt);
        else SweptTriangle(shape, A, B, C, a, &tt);
        if (hits) {
            if (tt < kInf) {
                for (uint16_t i : {i0, i1, i2}) {
                    Vec3 p;
                    std::memcpy(&p, v + size_t(i) * stride, sizeof p);
                    hits->push_back(p);
                }
            }
        } else {
            t = tt;
        }
    }
    if (hits || !(t < start)) return 0;
    *distance = t;
    return 1;
}
}  // namespace

int GrGeosetConeTest(const GrGeoset* g, const GrTransMatrix* palette, const Vec3& o, const Vec3& d, float a,
                     float* distance) {
    return Run(g, palette, nullptr, o, d, ShapeCone, a, distance, nullptr);
}

int GrGeosetRayTest(const GrGeoset* g, const GrTransMatrix* palette, const GrTransMatrix* override_, const Vec3& o,
                    const Vec3& d, float* distance) {
    return Run(g, palette, override_, o, d, ShapeRay, 0.0f, distance, nullptr);
}

int GrGeosetCylinderTest(const GrGeoset* g, const GrTransMatrix* palette, const GrTransMatrix* override_,
                         const Vec3& o, const Vec3& d, float a, float* distance) {
    return Run(g, palette, override_, o, d, ShapeCylinder, a, distance, nullptr);
}

int GrGeosetIntersectCone(HGrGeoset h, const Vec3& o, const Vec3& d, float a, float* distance) {
    return Run(GrGeosetFromHandle(h), nullptr, GrTransGetTop(GR_STACK_MODEL), o, d, ShapeCone, a, distance, nullptr);
}

int GrGeosetIntersectCylinder(HGrGeoset h, const Vec3& o, const Vec3& d, float a, float* distance) {
    return Run(GrGeosetFromHandle(h), nullptr, GrTransGetTop(GR_STACK_MODEL), o, d, ShapeCylinder, a, distance,
               nullptr);
}

void GrGeosetCollectHits(HGrGeoset h, const Vec3& o, const Vec3& d, float a, std::vector<Vec3>* points) {
    float unused = kInf;
    Run(GrGeosetFromHandle(h), nullptr, GrTransGetTop(GR_STACK_MODEL), o, d, ShapeCylinder, a, &unused, points);
}
