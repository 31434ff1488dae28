// The zone tree's point-in-polygon and disc-inside tests on 100-vertex
// concave zones against GEOS prepared geometries (GEOSPreparedContains on
// points, GEOSPreparedCovers on buffered points), on the same queries; and
// the population of one level-0 window around the view on a fixture zone.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <random>
#include <vector>

#include "Engine/Zones/ZnInternal.h"

namespace {

const float kRect[4] = {-3072.0f, -3072.0f, 6144.0f, 3072.0f};

// The vertices sit at equal 3.6 degree steps around the origin with random radii, so the outline
// is jagged and concave but never crosses itself.
std::vector<Vec2> Star(uint32_t seed, float lo = 300.0f, float hi = 1000.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> radius(lo, hi);
    std::vector<Vec2> v(100);
    for (uint32_t i = 0; i < 100; ++i) {
        // The negative angle makes the order clockwise with y up: vertex 25 lies at (0, -r).
        const double a = -2.0 * M_PI * i / 100;
        const float r = radius(rng);
        v[i] = Vec2{float(r * std::cos(a)), float(r * std::sin(a))};
    }
    return v;
}

// One polygon and one set of points feed both libraries. All GEOS geometries are made here, so no
// benchmark times their creation.
struct Fixture {
    ZnZoneSet set;
    ZnDefTable defs;
    IZones::Zone* zone;
    std::vector<Vec2> poly = Star(77);
    std::vector<Vec2> points;
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* geom;
    const GEOSPreparedGeometry* prepared;
    std::vector<GEOSGeometry*> geosPoints, geosDiscs;
    Fixture() {
        ZnZoneSetInit(&set, kRect, false);
        ZnDefTableInit(&defs, 1);
        zone = ZnZoneCreate(&set, &defs, 0, 100, poly.data(), 0, 0.0f, kZnComputeMask, nullptr);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> c(-1000.0f, 1000.0f);
        // The square reaches as far as the polygon's largest radius, 1000, so the points fall both
        // inside and outside it.
        for (int i = 0; i < 4096; ++i) points.push_back(Vec2{c(rng), c(rng)});
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, 101, 2);
        // GEOS needs a closed ring, so the 101st coordinate repeats the first: 100 % 100 = 0.
        for (uint32_t i = 0; i <= 100; ++i) GEOSCoordSeq_setXY_r(h, s, i, poly[i % 100].x, poly[i % 100].y);
        // The ring takes ownership of the coordinate sequence and the polygon that of the ring, so
        // neither may be freed separately.
        geom = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
        // The prepared geometry refers to geom, which must outlive it.
        prepared = GEOSPrepare_r(h, geom);
        for (const Vec2& p : points) {
            GEOSGeometry* g = GEOSGeom_createPointFromXY_r(h, p.x, p.y);
            geosPoints.push_back(g);
            // Radius 8 matches the disc test below. Eight segments per quarter circle give a
            // 32-sided polygon inscribed in the disc, so answers can differ for discs that barely
            // touch an edge.
            geosDiscs.push_back(GEOSBuffer_r(h, g, 8.0, 8));
        }
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void BM_ZnPointInside(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state)
        for (const Vec2& p : f.points) benchmark::DoNotOptimize(ZnBspPointInside(&f.set, f.zone, p));
    // One iteration runs all 4096 points, so the rate is in queries per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.points.size()));
}
void BM_GeosPreparedContains(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state)
        for (GEOSGeometry* g : f.geosPoints) benchmark::DoNotOptimize(GEOSPreparedContains_r(f.h, f.prepared, g));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.points.size()));
}
void BM_ZnDiscInside(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state)
        for (const Vec2& p : f.points) benchmark::DoNotOptimize(ZnBspCircleInside(&f.set, f.zone, p, 8.0f));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.points.size()));
}
void BM_GeosPreparedCoversDisc(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state)
        for (GEOSGeometry* g : f.geosDiscs) benchmark::DoNotOptimize(GEOSPreparedCovers_r(f.h, f.prepared, g));
    // geosDiscs has one entry for each point, so the point count is also the number of discs
    // tested.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.points.size()));
}

// One level-0 window (48 x 48 cells at quality 1) around the view over the
// 100-vertex zone covering it with a level-0 entry, no terrain:
// milliseconds per window.
void BM_ZnPopulateLevel0Window(benchmark::State& state) {
    // This benchmark sets up its own zones and leaves the shared fixture alone.
    ZnZones* zn = ZnCreate(kRect, 0);
    uint32_t band = 1, noise = 0, count = 1, flag = 0;
    float rs = 4.0f, rl = 4.0f, dens = 1.0f, scale = 0.2f, weight = 1.0f;
    const char16_t* names[1] = {u"tuft.mdl"};
    // The definition has one entry, so each array the input expects is the address of a single
    // variable.
    const ZnDefInput in{1, &band, &rs, &rl, &dens, &scale, &noise, &count, &weight, &flag, names};
    ZnDefAdd(&zn->defs, 1, nullptr, in);
    // The largest radius, 3000, keeps the polygon within the 3072 limits of kRect around the
    // origin.
    const std::vector<Vec2> poly = Star(77, 2400.0f, 3000.0f);  // covers the whole window
    IZones::Zone* z = ZnZoneCreate(&zn->set, &zn->defs, 1, 100, poly.data(), 9, 0.0f, kZnComputeMask, nullptr);
    ZnZoneAddToPartition(&zn->set, z);
    // This must run before the window's bounds are read. The loop doesn't update again, so the
    // window stays put.
    ZnUpdate(zn, Vec3{0, 0, -200}, Vec3{0, 100, 0});
    ZnGridLevel& lv = zn->grid.levels[0];
    for (auto _ : state) {
        // Clearing first makes each pass fill an empty window again; the time reported includes
        // the clearing.
        ZnGridClearRect(zn, 0, lv.winX0, lv.winY0, lv.winX1, lv.winY1);
        ZnGridPopulateRect(zn, 0, lv.winX0, lv.winY0, lv.winX1, lv.winY1);
    }
    uint32_t placed = 0;
    // The window's upper bounds are exclusive. A cell's count is in its word's top three bits:
    // 0x60000000 >> 29 = 3.
    for (int32_t y = lv.winY0; y < lv.winY1; ++y)
        for (int32_t x = lv.winX0; x < lv.winX1; ++x) placed += ZnGridCellWord(&zn->grid, 0, x, y) >> 29;
    state.counters["cells"] = double((lv.winX1 - lv.winX0) * (lv.winY1 - lv.winY0));
    state.counters["instances"] = double(placed);
    // lv refers into zn, so the counters are read before it is destroyed.
    ZnDestroy(zn);
}

}  // namespace

BENCHMARK(BM_ZnPointInside);
BENCHMARK(BM_GeosPreparedContains);
BENCHMARK(BM_ZnDiscInside);
BENCHMARK(BM_GeosPreparedCoversDisc);
BENCHMARK(BM_ZnPopulateLevel0Window)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
