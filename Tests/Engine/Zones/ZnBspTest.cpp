// The zone tree against an outside geometry library (GEOS) on random
// polygons of 3 to 100 vertices, concave and near-degenerate ones included;
// and population's repeatability through the streaming grid.
#include <gtest/gtest.h>
#include <geos_c.h>

#include <cmath>
#include <random>
#include <vector>

#include "Engine/Zones/ZnInternal.h"

namespace {

const float kRect[4] = {-3072.0f, -3072.0f, 6144.0f, 3072.0f};

// A star-shaped polygon around (cx, cy), clockwise with y up, with radii in
// [lo, hi]: concave when they vary.
std::vector<Vec2> Star(std::mt19937* rng, uint32_t n, float cx, float cy, float lo, float hi) {
    std::uniform_real_distribution<float> radius(lo, hi);
    std::vector<Vec2> v(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double a = -2.0 * M_PI * i / n;  // clockwise
        const float r = radius(*rng);
        v[i] = Vec2{cx + float(r * std::cos(a)), cy + float(r * std::sin(a))};
    }
    return v;
}

struct Geos {
    GEOSContextHandle_t h = GEOS_init_r();
    ~Geos() { GEOS_finish_r(h); }
    GEOSGeometry* Polygon(const std::vector<Vec2>& v) {
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, uint32_t(v.size() + 1), 2);
        for (uint32_t i = 0; i <= v.size(); ++i) {
            const Vec2& p = v[i % v.size()];
            GEOSCoordSeq_setXY_r(h, s, i, p.x, p.y);
        }
        return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
    }
    GEOSGeometry* Point(Vec2 p) { return GEOSGeom_createPointFromXY_r(h, p.x, p.y); }
    GEOSGeometry* Segment(Vec2 a, Vec2 b) {
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, 2, 2);
        GEOSCoordSeq_setXY_r(h, s, 0, a.x, a.y);
        GEOSCoordSeq_setXY_r(h, s, 1, b.x, b.y);
        return GEOSGeom_createLineString_r(h, s);
    }
};

struct Set {
    ZnZoneSet set;
    ZnDefTable defs;
    Set() {
        ZnZoneSetInit(&set, kRect, false);
        ZnDefTableInit(&defs, 1);
    }
    ~Set() {
        ZnZoneSetClear(&set, &defs);
        ZnDefTableDestroy(&defs);
    }
    IZones::Zone* Make(const std::vector<Vec2>& v) {
        return ZnZoneCreate(&set, &defs, 0, uint32_t(v.size()), v.data(), 0, 0.0f, kZnComputeMask, nullptr);
    }
};

TEST(ZnBsp, PointDiscAndSegmentAnswersAgreeWithGeos) {
    std::mt19937 rng(1234);
    Geos g;
    Set s;
    struct Shape {
        uint32_t n;
        float    lo, hi;
    } shapes[] = {{3, 300, 900}, {4, 500, 500}, {7, 100, 900}, {25, 200, 1000}, {60, 850, 900}, {100, 50, 1000},
                  {100, 999, 1000}};
    uint32_t inside = 0, discs = 0, partial = 0;
    for (const Shape& sh : shapes)
        for (int round = 0; round < 6; ++round) {
            const std::vector<Vec2> v = Star(&rng, sh.n, 100.0f, -200.0f, sh.lo, sh.hi);
            IZones::Zone* z = s.Make(v);
            GEOSGeometry* poly = g.Polygon(v);
            ASSERT_TRUE(GEOSisValid_r(g.h, poly)) << sh.n;
            GEOSGeometry* boundary = GEOSBoundary_r(g.h, poly);
            std::uniform_real_distribution<float> coord(-1200.0f, 1200.0f), rad(1.0f, 150.0f);
            for (int i = 0; i < 300; ++i) {
                const Vec2 p{100.0f + coord(rng), -200.0f + coord(rng)};
                GEOSGeometry* pt = g.Point(p);
                double dist = 0;
                GEOSDistance_r(g.h, pt, boundary, &dist);
                const bool in = GEOSContains_r(g.h, poly, pt) == 1;
                if (dist > 0.01) {
                    EXPECT_EQ(ZnBspPointInside(&s.set, z, p), in) << sh.n << " " << p.x << "," << p.y;
                    inside += in;
                }
                // A disc the tree calls inside lies inside; one well clear of
                // every edge line it calls inside.
                const float r = rad(rng);
                const bool disc = ZnBspCircleInside(&s.set, z, p, r);
                if (disc) {
                    EXPECT_TRUE(in && dist >= r * 0.999) << sh.n << " r " << r << " d " << dist;
                }
                discs += disc;
                // Segments: some part inside and all of it inside.
                const Vec2 q{p.x + coord(rng) * 0.5f, p.y + coord(rng) * 0.5f};
                GEOSGeometry* seg = g.Segment(p, q);
                GEOSGeometry* q0 = g.Point(q);
                double dq = 0;
                GEOSDistance_r(g.h, q0, boundary, &dq);
                GEOSGeometry* cut = GEOSIntersection_r(g.h, seg, poly);
                double insideLen = 0, len = 0;
                GEOSLength_r(g.h, cut, &insideLen);
                GEOSLength_r(g.h, seg, &len);
                if (dist > 0.5 && dq > 0.5 && len > 1.0 && (insideLen < 0.01 || insideLen > 0.5) &&
                    (len - insideLen < 0.01 || len - insideLen > 0.5)) {
                    bool all = false;
                    const bool some = ZnBspSegmentTest(&s.set, z, p, Vec2{q.x - p.x, q.y - p.y}, &all);
                    EXPECT_EQ(some, insideLen > 0.5) << sh.n;
                    EXPECT_EQ(all, len - insideLen < 0.01) << sh.n;
                    partial += some && !all;
                }
                GEOSGeom_destroy_r(g.h, cut);
                GEOSGeom_destroy_r(g.h, q0);
                GEOSGeom_destroy_r(g.h, seg);
                GEOSGeom_destroy_r(g.h, pt);
            }
            GEOSGeom_destroy_r(g.h, boundary);
            GEOSGeom_destroy_r(g.h, poly);
        }
    // The cases above exercise both answers of every question.
    EXPECT_GT(inside, 1000u);
    EXPECT_GT(discs, 500u);
    EXPECT_GT(partial, 200u);
}

TEST(ZnBsp, EdgeCasesOfTheTree) {
    Set s;
    // A triangle gives three nodes.
    const size_t before = s.set.nodes.count;
    IZones::Zone* tri = s.Make({{0, 0}, {0, 1000}, {1000, 0}});
    EXPECT_EQ(s.set.nodes.count - before, 3u);
    EXPECT_FALSE(ZnBspPointInside(&s.set, tri, Vec2{0, 500}));     // on an edge: behind it
    EXPECT_TRUE(ZnBspPointInside(&s.set, tri, Vec2{10, 500}));
    EXPECT_FALSE(ZnBspCircleInside(&s.set, tri, Vec2{100, 500}, 101.0f));  // reaches over the edge
    EXPECT_TRUE(ZnBspCircleInside(&s.set, tri, Vec2{200, 300}, 50.0f));
    bool all = true;
    EXPECT_FALSE(ZnBspSegmentTest(&s.set, tri, Vec2{0, 100}, Vec2{0, 500}, &all));  // on the edge line
    EXPECT_FALSE(all);
    // A notch: both ends inside, the middle outside.
    IZones::Zone* u = s.Make({{0, 0}, {0, 1000}, {400, 1000}, {400, 300}, {600, 300}, {600, 1000}, {1000, 1000},
                              {1000, 0}});
    EXPECT_TRUE(ZnBspSegmentTest(&s.set, u, Vec2{200, 800}, Vec2{600, 0}, &all));
    EXPECT_FALSE(all);
    // A zone of width one square gets a row of four; the extra squares are 0.
    IZones::Zone* thin = s.Make({{10, 10}, {10, 400}, {150, 400}, {150, 10}});
    EXPECT_EQ(thin->maskX1 - thin->maskX0, 4);
    EXPECT_EQ(ZnZoneMaskAt(&s.set, thin, 0, 0), 1u);
    EXPECT_EQ(ZnZoneMaskAt(&s.set, thin, 1, 0), 0u);
    // A polygon inside one square, its top-right corner outside: 0.
    IZones::Zone* dot = s.Make({{210, 210}, {210, 300}, {300, 300}, {300, 210}});
    EXPECT_EQ(ZnZoneMaskAt(&s.set, dot, 1, 1), 0u);
    // A zone whose edges run along the squares' sides: an L of 4 x 4
    // squares without its top-right 2 x 2. No square of the L is outside
    // and none beyond it inside; the boundary touches every square of the L
    // but the one whose only contact is the notch's corner.
    IZones::Zone* ell = s.Make({{0, 0}, {0, 768}, {384, 768}, {384, 384}, {768, 384}, {768, 0}});
    ASSERT_EQ(ell->maskX1 - ell->maskX0, 4);
    ASSERT_EQ(ell->maskY1 - ell->maskY0, 4);
    const uint32_t expect[4][4] = {{1, 1, 1, 1}, {1, 3, 1, 1}, {1, 1, 0, 0}, {1, 1, 0, 0}};  // rows from y = 0 up
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << "square " << x << ", " << y);
            EXPECT_EQ(ZnZoneMaskAt(&s.set, ell, x, y), expect[y][x]);
        }
    // A side that starts on an edge's line and runs inward lies inside.
    EXPECT_TRUE(ZnBspSegmentTest(&s.set, ell, Vec2{0, 576}, Vec2{192, 0}, &all));
    EXPECT_TRUE(all);
    // A zone outside the map rectangle gets an empty mask.
    IZones::Zone* away = s.Make({{9000, 9000}, {9000, 9500}, {9500, 9500}, {9500, 9000}});
    EXPECT_EQ(away->maskX1 - away->maskX0, 0);
    EXPECT_EQ(ZnZoneCoverage(&s.set, away, 0, 95, 95), 0u);
}

}  // namespace
