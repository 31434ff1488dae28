#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <limits>
#include <random>
#include <vector>

#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrView.h"
#include "Tests/Engine/Gr/GrTestUtil.h"

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();

struct D3 {
    double x, y, z;
};
D3 Sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 Cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(D3 a) { return std::sqrt(Dot(a, a)); }

// Moller-Trumbore in double: the ray parameter of the hit and the smallest
// barycentric coordinate scaled by the triangle size (its distance from an
// edge; negative outside).
bool MollerTrumbore(D3 o, D3 d, D3 a, D3 b, D3 c, double* t, double* margin) {
    const D3 e1 = Sub(b, a), e2 = Sub(c, a);
    const D3 p = Cross(d, e2);
    const double det = Dot(e1, p);
    if (std::fabs(det) < 1e-12) return false;
    const double inv = 1.0 / det;
    const D3 s = Sub(o, a);
    const double u = Dot(s, p) * inv;
    const D3 q = Cross(s, e1);
    const double v = Dot(d, q) * inv;
    *t = Dot(e2, q) * inv;
    const double size = std::fmax(Len(e1), Len(e2));
    *margin = std::fmin(u, std::fmin(v, 1 - u - v)) * size;
    return true;
}

struct Mesh {
    std::vector<Vec3> v;
    std::vector<uint16_t> idx;
};

// Triangles spread in a box in front of the ray origins, both windings.
Mesh RandomMesh(std::mt19937& rng, int triangles) {
    std::uniform_real_distribution<float> px(-10, 10), pz(5, 60), off(-3, 3);
    Mesh m;
    for (int i = 0; i < triangles; ++i) {
        const Vec3 c = {px(rng), px(rng), pz(rng)};
        for (int k = 0; k < 3; ++k) {
            m.v.push_back({c.x + off(rng), c.y + off(rng), c.z + off(rng)});
            m.idx.push_back(uint16_t(m.v.size() - 1));
        }
    }
    return m;
}

D3 ToD(const GrTransMatrix& m, const Vec3& p) {
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = double(m.m[i][0]) * p.x + double(m.m[i][1]) * p.y + double(m.m[i][2]) * p.z + m.m[i][3];
    return {r[0], r[1], r[2]};
}

class GrIntersect : public ::testing::Test {
protected:
    void SetUp() override {
        GrTransResetAll();
    }
    void TearDown() override { GrTransResetAll(); }
};

// Nearest front-facing hit against the reference: equal depths where the
// decision is clear; near an edge (margin below eps) or a grazing triangle
// either answer is accepted.
TEST_F(GrIntersect, RayAgreesWithMollerTrumboreOverRandomMeshes) {
    const double eps = 1e-3;
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> dir(-0.3f, 0.3f), org(-6, 6);
    int hits = 0, ambiguous = 0, rays = 0;
    for (int meshNo = 0; meshNo < 20; ++meshNo) {
        const Mesh mesh = RandomMesh(rng, 300);
        GrGeoset* g = GrGeosetCreateObject(uint32_t(mesh.v.size()), 0x0001, mesh.v.data(), uint32_t(mesh.idx.size()),
                                           mesh.idx.data(), 0);
        ASSERT_NE(g, nullptr);
        const GrTransMatrix model = grtest::RandomMatrix(rng, meshNo % 2 ? grtest::KindRotation : grtest::KindUniform);
        // World ray: through the model's transform, so the ray space is not trivial.
        for (int r = 0; r < 100; ++r, ++rays) {
            Vec3 od = {org(rng), org(rng), -5.0f}, dd = {dir(rng), dir(rng), 1.0f};
            const float l = std::sqrt(Vec3LengthSq(dd));
            dd = {dd.x / l, dd.y / l, dd.z / l};
            const Vec3 o = GrMatrixTransformPoint(model, od);
            const Vec3 d0 = GrMatrixTransformVector(model, dd);
            const float ld = std::sqrt(Vec3LengthSq(d0));
            const Vec3 d = {d0.x / ld, d0.y / ld, d0.z / ld};
            float t = kInf;
            const int got = GrGeosetRayTest(g, &model, nullptr, o, d, &t);
            double sure = kInf, maybe = kInf;
            const D3 O = {o.x, o.y, o.z}, Dd = {d.x, d.y, d.z};
            for (size_t k = 0; k < mesh.idx.size(); k += 3) {
                const D3 a = ToD(model, mesh.v[mesh.idx[k]]), b = ToD(model, mesh.v[mesh.idx[k + 1]]),
                         c = ToD(model, mesh.v[mesh.idx[k + 2]]);
                const D3 n = Cross(Sub(c, b), Sub(a, b));
                const double facing = Dot(n, Dd) / Len(n);
                double tt, margin;
                if (!MollerTrumbore(O, Dd, a, b, c, &tt, &margin)) continue;
                if (facing > eps) continue;  // back face
                if (margin < -eps) continue;
                if (margin > eps && facing < -eps) sure = std::fmin(sure, tt);
                maybe = std::fmin(maybe, tt);
            }
            const double tol = 1e-4 * 100;
            if (sure != maybe) ++ambiguous;
            if (sure < kInf) ++hits;
            ASSERT_LE(t, sure + tol) << "ray " << r << " of mesh " << meshNo;
            ASSERT_GE(t, maybe - tol) << "ray " << r << " of mesh " << meshNo;
            EXPECT_EQ(got, t < kInf ? 1 : 0);
        }
        HandleObjectRelease(g);
    }
    EXPECT_GT(hits, rays / 4);
    EXPECT_LT(ambiguous, rays / 50);
}

// Cones and cylinders against dense samples of each triangle in double: the
// test never misses a sampled point inside the shape and never reports a
// depth nearer than any point of the slightly widened shape.
TEST_F(GrIntersect, ConeAndCylinderAgreeWithSampledTriangles) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> off(-4, 4);
    int hits = 0;
    for (int iter = 0; iter < 400; ++iter) {
        const bool cone = iter % 2 == 0;
        const float a = cone ? 0.05f + 0.1f * float(iter % 5) : 0.3f + 0.4f * float(iter % 4);
        Mesh m;
        for (int k = 0; k < 3; ++k) m.v.push_back({off(rng), off(rng), 10.0f + off(rng)});
        m.idx = {0, 1, 2};
        // Front-facing as seen from the origin looking along +z.
        const D3 A = {m.v[0].x, m.v[0].y, m.v[0].z}, B = {m.v[1].x, m.v[1].y, m.v[1].z},
                 C = {m.v[2].x, m.v[2].y, m.v[2].z};
        if (Cross(Sub(C, B), Sub(A, B)).z > 0) std::swap(m.idx[1], m.idx[2]);
        GrGeoset* g = GrGeosetCreateObject(3, 0x0001, m.v.data(), 3, m.idx.data(), 0);
        GrTransMatrix id;
        GrMatrixIdentity(&id);
        float t = kInf;
        if (cone) GrGeosetConeTest(g, &id, {0, 0, 0}, {0, 0, 1}, a, &t);
        else GrGeosetCylinderTest(g, &id, nullptr, {0, 0, 0}, {0, 0, 1}, a, &t);
        // Samples: a barycentric grid.
        const int N = 200;
        double inner = kInf, outer = kInf;
        const double grow = 0.02;
        for (int i = 0; i <= N; ++i) {
            for (int j = 0; i + j <= N; ++j) {
                const double u = double(i) / N, v = double(j) / N, w = 1 - u - v;
                const D3 p = {A.x * w + B.x * u + C.x * v, A.y * w + B.y * u + C.y * v, A.z * w + B.z * u + C.z * v};
                const double r = std::sqrt(p.x * p.x + p.y * p.y);
                const double lim = cone ? a * p.z : a;
                if (p.z > 0 && r <= lim * (1 - grow)) inner = std::fmin(inner, p.z);
                if (p.z > 0 && r <= lim * (1 + grow) + 0.05) outer = std::fmin(outer, p.z);
            }
        }
        if (inner < kInf) ++hits;
        auto where = [&] {
            char b[256];
            std::snprintf(b, sizeof b, "%s a %g: (%.9g %.9g %.9g) (%.9g %.9g %.9g) (%.9g %.9g %.9g) order %d",
                          cone ? "cone" : "cylinder", a, A.x, A.y, A.z, B.x, B.y, B.z, C.x, C.y, C.z, m.idx[1]);
            return std::string(b);
        };
        ASSERT_LE(t, inner + 1e-3) << iter << " " << where();
        ASSERT_GE(t, outer - 0.06) << iter << " " << where();
        HandleObjectRelease(g);
    }
    EXPECT_GT(hits, 40);
}

// A plane steeper than the cone that crosses the axis behind the origin: the
// nearest part of the triangle is the vertex of the forward hyperbola branch,
// inside the triangle and nearer than where the edges meet the cone (9.02).
TEST_F(GrIntersect, ConeFindsTheForwardBranchOfASteepPlane) {
    const Vec3 v[3] = {{2.53190231f, 0.893651485f, 6.62943077f},
                       {3.69638109f, 2.4107852f, 13.2739191f},
                       {2.1754241f, -3.42164254f, 7.35752821f}};
    const uint16_t idx[3] = {0, 1, 2};
    GrGeoset* g = GrGeosetCreateObject(3, 0x0001, v, 3, idx, 0);
    GrTransMatrix id;
    GrMatrixIdentity(&id);
    float t = kInf;
    EXPECT_EQ(GrGeosetConeTest(g, &id, {0, 0, 0}, {0, 0, 1}, 0.35f, &t), 1);
    EXPECT_GT(t, 6.9f);
    EXPECT_LT(t, 7.3f);
    HandleObjectRelease(g);
}

TEST_F(GrIntersect, EdgesFacingSidesAndDistances) {
    // Two front-facing triangles sharing the edge x = 0 at depth 10.
    const Vec3 v[4] = {{0, -5, 10}, {0, 5, 10}, {-5, 0, 10}, {5, 0, 10}};
    const uint16_t idx[6] = {0, 2, 1, 0, 1, 3};
    const uint16_t back[3] = {0, 1, 2};
    HGrGeoset h = GrGeosetCreate(4, 0x0001, v, 6, idx, 0);
    HGrGeoset hb = GrGeosetCreate(4, 0x0001, v, 3, back, 0);
    GrTransIdentity(GR_STACK_MODEL);
    for (float slope : {0.0f, 0.01f}) {
        float t = kInf;
        EXPECT_EQ(GrGeosetIntersectCone(h, {0, 0, 0}, {0, 0, 1}, slope, &t), 1);
        EXPECT_NEAR(t, 10.0f, 1e-4f);
        t = kInf;
        EXPECT_EQ(GrGeosetIntersectCone(hb, {0, 0, 0}, {0, 0, 1}, slope, &t), 0);  // back face
        EXPECT_EQ(t, kInf);
        t = 5.0f;  // a nearer distance is never raised
        EXPECT_EQ(GrGeosetIntersectCone(h, {0, 0, 0}, {0, 0, 1}, slope, &t), 0);
        EXPECT_EQ(t, 5.0f);
    }
    // Slope 0 is the ray test.
    float a = kInf, b = kInf;
    GrGeosetIntersectCone(h, {1, 1, 0}, {0, 0, 1}, 0.0f, &a);
    GrTransMatrix id;
    GrMatrixIdentity(&id);
    GrGeosetRayTest(GrGeosetFromHandle(h), nullptr, &id, {1, 1, 0}, {0, 0, 1}, &b);
    EXPECT_EQ(a, b);
    // Everything at x > 0 of the ray: refused as a whole.
    float t = kInf;
    EXPECT_EQ(GrGeosetIntersectCone(h, {-6, 0, 0}, {0, 0, 1}, 0.0f, &t), 0);
    // The model matrix of stack 2 places the geoset.
    GrTransTranslate(GR_STACK_MODEL, {0, 0, 5});
    t = kInf;
    EXPECT_EQ(GrGeosetIntersectCylinder(h, {0, 0, 0}, {0, 0, 1}, 0.0f, &t), 1);
    EXPECT_NEAR(t, 15.0f, 1e-4f);
    // Collection: every hit triangle's object-space corners. On the shared
    // edge the triangle lying wholly at x >= 0 of the ray is rejected by its
    // outcodes; the other one is hit.
    std::vector<Vec3> pts;
    GrGeosetCollectHits(h, {0, 0, -100}, {0, 0, 1}, 0.0f, &pts);
    EXPECT_EQ(pts.size(), 3u);
    pts.clear();
    GrGeosetCollectHits(h, {0, 0, -100}, {0, 0, 1}, 0.5f, &pts);  // a cylinder reaches both
    EXPECT_EQ(pts.size(), 6u);
    pts.clear();
    GrGeosetCollectHits(h, {2, 0.5f, -100}, {0, 0, 1}, 0.0f, &pts);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[2].x, 5.0f);
    pts.clear();
    GrGeosetCollectHits(h, {9, 0, -100}, {0, 0, 1}, 4.5f, &pts);  // cylinder reaches the right one
    EXPECT_EQ(pts.size(), 3u);
    HandleClose(h);
    HandleClose(hb);
}

TEST_F(GrIntersect, SlotsUseTheirOwnTransforms) {
    struct V {
        float p[3];
        uint32_t slot;
    } v[6] = {{{-1, -1, 0}, 0}, {{-1, 1, 0}, 0}, {{1, 0, 0}, 0}, {{-1, -1, 0}, 1}, {{-1, 1, 0}, 1}, {{1, 0, 0}, 1}};
    const uint16_t idx[6] = {0, 1, 2, 3, 4, 5};
    GrGeoset* g = GrGeosetCreateObjectEx(6, 0x0003, v, 6, idx, 0, 2, nullptr, 0, nullptr);
    ASSERT_NE(g, nullptr);
    GrTransMatrix pal[2];
    GrMatrixIdentity(&pal[0]);
    GrMatrixIdentity(&pal[1]);
    pal[0].m[2][3] = 30;
    pal[1].m[2][3] = 20;
    float t = kInf;
    EXPECT_EQ(GrGeosetConeTest(g, pal, {0, 0, 0}, {0, 0, 1}, 0.0f, &t), 1);
    EXPECT_NEAR(t, 20.0f, 1e-4f);
    pal[1].m[0][3] = 50;  // slot 1 moved off the ray
    t = kInf;
    GrGeosetConeTest(g, pal, {0, 0, 0}, {0, 0, 1}, 0.0f, &t);
    EXPECT_NEAR(t, 30.0f, 1e-4f);
    HandleObjectRelease(g);
}

// One triangle against a ray from the origin along +z: hits in front count,
// hits behind the origin never do, including for a triangle the axis crosses
// behind the origin while part of it lies in front, and edge-on triangles.
TEST_F(GrIntersect, RayHitsOnlyInFrontOfItsOrigin) {
    struct Case {
        const char* name;
        Vec3 v[3];
        float start;  // distance passed in
        bool hit;
        float t;
    };
    const Case cases[] = {
        {"facing, in front", {{-5, -5, 10}, {5, -5, 10}, {0, 5, 10}}, kInf, true, 10.0f},
        {"tilted, axis crosses in front", {{-10, -10, 8}, {-10, 10, 8}, {20, 0, 14}}, kInf, true, 10.0f},
        {"tilted, axis crosses behind", {{-10, -10, -4}, {-10, 10, -4}, {20, 0, 2}}, kInf, false, 0.0f},
        {"tilted through the origin", {{-10, -10, -2}, {-10, 10, -2}, {20, 0, 4}}, kInf, true, 0.0f},
        {"wholly behind", {{-5, -5, -10}, {5, -5, -10}, {0, 5, -10}}, kInf, false, 0.0f},
        {"beyond the distance passed", {{-5, -5, 10}, {5, -5, 10}, {0, 5, 10}}, 5.0f, false, 0.0f},
        {"parallel, off the plane", {{1, -5, 5}, {1, 5, 5}, {1, 0, 15}}, kInf, false, 0.0f},
        // Edge-on triangles lie in the plane x = -y, which holds the ray.
        {"edge-on, in front", {{-5, 5, 5}, {5, -5, 5}, {0, 0, 15}}, kInf, true, 5.0f},
        {"edge-on, origin inside", {{-5, 5, -5}, {5, -5, -5}, {0, 0, 15}}, kInf, true, 0.0f},
        {"edge-on, axis meets it behind", {{-5, 5, -10}, {5, -5, -10}, {10, -10, 10}}, kInf, false, 0.0f},
        {"edge-on, axis passes beside it", {{2, -2, 5}, {6, -6, 5}, {4, -4, 15}}, kInf, false, 0.0f},
        {"axis on an edge", {{0, -5, 10}, {0, 5, 10}, {-5, 0, 10}}, kInf, true, 10.0f},
        {"axis on a corner", {{0, 0, 10}, {-5, 1, 10}, {1, -5, 10}}, kInf, true, 10.0f},
        {"axis just outside an edge", {{0.01f, -5, 10}, {0.01f, 5, 10}, {5, 0, 10}}, kInf, false, 0.0f},
    };
    GrTransMatrix id;
    GrMatrixIdentity(&id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t idx[3] = {0, 1, 2};
        // Facing the origin: a back face is never hit, whatever its depth.
        if (Vec3Cross(Vec3Sub(c.v[2], c.v[1]), Vec3Sub(c.v[0], c.v[1])).z > 0) std::swap(idx[1], idx[2]);
        GrGeoset* g = GrGeosetCreateObject(3, 0x0001, c.v, 3, idx, 0);
        ASSERT_NE(g, nullptr);
        float t = c.start;
        EXPECT_EQ(GrGeosetRayTest(g, &id, nullptr, {0, 0, 0}, {0, 0, 1}, &t), c.hit ? 1 : 0);
        if (c.hit) EXPECT_NEAR(t, c.t, 1e-4f);
        else EXPECT_EQ(t, c.start);
        HandleObjectRelease(g);
    }
}

}  // namespace
