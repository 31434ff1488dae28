// Polygon areas against GEOS: the inside test and the fade band's edge
// distance of the environment's weights, at random points around random
// star-shaped (often concave) polygons.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>

#include <geos_c.h>

#include "Base/rtl/Mem.h"
#include "Tests/Engine/Env/EnvTestUtil.h"

using namespace envtest;

namespace {

// Drops the library's text. Failures still show in return values, such as the null polygon and
// zero distance result that the test asserts on.
void GeosMessage(const char*, void*) {}

struct Geos {
    Geos() {
        ctx = GEOS_init_r();
        GEOSContext_setNoticeMessageHandler_r(ctx, GeosMessage, nullptr);
        GEOSContext_setErrorMessageHandler_r(ctx, GeosMessage, nullptr);
    }
    ~Geos() { GEOS_finish_r(ctx); }
    // The caller owns the returned polygon. The sequence passes to the ring and the ring to the
    // polygon, so one destroy frees all three.
    GEOSGeometry* Polygon(const Array<Vec2>& corners) const {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, corners.count + 1, 2);
        // A ring must end on its starting point, so the index wraps: three corners give four
        // coordinates, 0, 1, 2, 0.
        for (uint32_t i = 0; i <= corners.count; ++i) {
            const Vec2& c = corners.data[i % corners.count];
            GEOSCoordSeq_setXY_r(ctx, seq, i, c.x, c.y);
        }
        return GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0);
    }
    GEOSGeometry* Point(double x, double y) const { return GEOSGeom_createPointFromXY_r(ctx, x, y); }
    GEOSContextHandle_t ctx;
};

uint32_t gSeed = 99;
// Keeps the top 24 bits of the state, which a float holds exactly, so the result is at least 0 and
// below 1. The fixed seed repeats the same shapes on each run.
float Random() {
    gSeed = gSeed * 1664525u + 1013904223u;
    return float(gSeed >> 8) / 16777216.0f;
}

}  // namespace

TEST(EnvGeos, PolygonInsideAndEdgeDistancesAgreeWithGeos) {
    Geos geos;
    uint32_t checked = 0, inside = 0;
    for (int shape = 0; shape < 40; ++shape) {
        EnvArea area{};
        const uint32_t n = 3 + shape % 10;
        const float cx = 2000 * (Random() - 0.5f), cy = 2000 * (Random() - 0.5f);
        for (uint32_t i = 0; i < n; ++i) {
            // Each corner stays in the first 0.8 of its own sector, so angles rise with i and the
            // outline does not cross itself.
            const float a = 6.2831853f * (float(i) + 0.8f * Random()) / float(n);
            const float r = 200 + 800 * Random();
            ArrayAdd(&area.polygon, Vec2{std::round(cx + r * std::cos(a)), std::round(cy + r * std::sin(a))});
        }
        const float band = 50 + 150 * Random();
        area.set.innerRadiusSq = band * band;
        GEOSGeometry* poly = geos.Polygon(area.polygon);
        ASSERT_NE(poly, nullptr);
        ASSERT_TRUE(GEOSisValid_r(geos.ctx, poly)) << "shape " << shape;
        // Distance to the filled polygon would be 0 for inside points, so the ring is measured. It
        // belongs to poly and is not destroyed separately.
        const GEOSGeometry* ring = GEOSGetExteriorRing_r(geos.ctx, poly);
        for (int k = 0; k < 300; ++k) {
            // Offsets reach 1200 units while corners lie about 1000 out at most, so outside points
            // occur too.
            const float x = cx + 2400 * (Random() - 0.5f), y = cy + 2400 * (Random() - 0.5f);
            GEOSGeometry* pt = geos.Point(x, y);
            double edge = 0;
            ASSERT_TRUE(GEOSDistance_r(geos.ctx, pt, ring, &edge));
            const bool geosInside = GEOSContains_r(geos.ctx, poly, pt) == 1;
            GEOSGeom_destroy_r(geos.ctx, pt);
            if (edge < 1) continue;  // the inside test counts points within a unit of an edge's line as on it
            float w = -1;
            const bool ours = EnvAreaWeight(&area, x, y, &w);
            ASSERT_EQ(ours, geosInside) << "shape " << shape << " at " << x << ", " << y;
            ++checked;
            if (!ours) continue;
            ++inside;
            // The weight grows with the squared distance: in a band of 100, an edge 50 away gives
            // 0.25, and 100 or more gives 1.
            const double want = std::min(1.0, edge * edge / (double(band) * band));
            EXPECT_NEAR(w, want, 1e-4 + 1e-5 * want) << "shape " << shape << " at " << x << ", " << y;
        }
        GEOSGeom_destroy_r(geos.ctx, poly);
    }
    // Of 12000 points, fewer than 2000 may be skipped near edges.
    EXPECT_GT(checked, 10000u);
    EXPECT_GT(inside, 1000u);
}
