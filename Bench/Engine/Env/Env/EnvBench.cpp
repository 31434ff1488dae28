// EnvUpdate over 1,000 areas (half circles, half star-shaped polygons with a
// fade band) at 10,000 camera positions, against the same weighting done
// with GEOS: an STR tree of the areas' bounding boxes finds the candidates,
// prepared geometries answer the inside test (GEOSPreparedContains) and the
// edge distance of the band comes from GEOSDistance to the polygon's ring;
// the weighted sums of a fog, a light and a wind value, the default fill
// and the division by the total follow as in the client.
#include <geos_c.h>

#include <cmath>
#include <new>
#include <vector>

#include "Base/rtl/Mem.h"
#include "Bench/BenchRatio.h"
#include "Engine/Env/EnvApi.h"
#include "Engine/Gr/GrLight.h"

namespace {

// Both benchmarks take their input from Shapes and Positions, which fill once from the one
// generator behind Random. Each benchmark asks for the shapes before the positions, so the data is
// the same whichever runs first or alone. On one side MakeEnvironment turns the shapes into
// environment areas. On the other the shapes become boxes in a tree, and Visit adds up the weights
// of the boxes hit. Building and teardown stay outside the timed loops.
constexpr uint32_t kAreas = 1000;
constexpr uint32_t kPositions = 10000;
// Centres lie within 45,000 of the origin and radii stay below 4,000, so an area reaches at most
// 49,000 and fits inside these extents.
const float kExtents[4] = {-49152, -49152, 49152, 49152};

uint32_t gSeed = 7;
// Keeps the upper 24 bits of the state, which a float holds exactly, so the result is at least 0
// and below 1. The multiplication wraps by unsigned arithmetic.
float Random() {
    gSeed = gSeed * 1664525u + 1013904223u;
    return float(gSeed >> 8) / 16777216.0f;
}

// Empty corners mark a circle. A polygon leaves outer unused here; MakeEnvironment computes its
// bounding circle instead.
struct Shape {
    float cx, cy, inner, outer;  // radii: squares; for polygons inner is the band squared
    std::vector<Vec2> corners;
    float fog, ambient, wind;
};

const std::vector<Shape>& Shapes() {
    static std::vector<Shape> shapes = [] {
        std::vector<Shape> s(kAreas);
        for (uint32_t i = 0; i < kAreas; ++i) {
            Shape& a = s[i];
            a.cx = 90000 * (Random() - 0.5f), a.cy = 90000 * (Random() - 0.5f);
            const float r = 1000 + 3000 * Random();
            a.fog = 1000 + 20000 * Random(), a.ambient = Random(), a.wind = 100 * Random();
            if (i % 2) {
                // A circle has full weight up to half its radius: r = 2000 gives inner 1,000,000
                // and outer 4,000,000.
                a.inner = (0.5f * r) * (0.5f * r), a.outer = r * r;
                continue;
            }
            // Only even i get here, so a polygon has 5, 7, 9 or 11 corners.
            const uint32_t n = 5 + i % 8;
            for (uint32_t k = 0; k < n; ++k) {
                // The random part is below 0.8 of a step, so the angles keep rising and the edges
                // can't cross. The widest gap is under 1.8 steps, 129.6 degrees with 5 corners,
                // which keeps the centre inside.
                const float t = 6.2831853f * (float(k) + 0.8f * Random()) / float(n);
                const float d = r * (0.4f + 0.6f * Random());
                a.corners.push_back(Vec2{a.cx + d * std::cos(t), a.cy + d * std::sin(t)});
            }
            a.inner = 0.1f * r * 0.1f * r;
        }
        return s;
    }();
    return shapes;
}

const std::vector<Vec2>& Positions() {
    static std::vector<Vec2> p = [] {
        std::vector<Vec2> v(kPositions);
        for (Vec2& q : v) q = Vec2{90000 * (Random() - 0.5f), 90000 * (Random() - 0.5f)};
        return v;
    }();
    return p;
}

// Builds the same areas for the client's code. The caller ends the result with EnvDestroy.
Environment* MakeEnvironment() {
    Environment* env = EnvAllocate();
    EnvSetBuiltInDefault(&env->defaultArea.set);
    for (const Shape& s : Shapes()) {
        auto* a = new (MemAlloc(sizeof(EnvArea), 0, "EnvBench", __LINE__)) EnvArea{};
        // Starting from the default set gives the fields not written below a defined value;
        // present then limits the area to the three groups that Visit also sums.
        a->set = env->defaultArea.set;
        a->set.present = ENV_GROUP_FOG | ENV_GROUP_LIGHT | ENV_GROUP_WIND;
        a->set.fogStart = s.fog, a->set.ambientIntensity = s.ambient, a->set.windStrength = s.wind;
        a->set.innerRadiusSq = s.inner;
        for (const Vec2& c : s.corners) ArrayAdd(&a->polygon, c);
        if (s.corners.empty()) {
            a->set.centreX = s.cx, a->set.centreY = s.cy, a->set.outerRadiusSq = s.outer;
        } else {
            Vec2 centre;
            // Needs the complete polygon, so it follows the loop that adds the corners.
            // innerRadiusSq remains the squared band width.
            PartitionBoundingCircle(a->polygon.data, a->polygon.count, &centre, &a->set.outerRadiusSq);
            a->set.centreX = centre.x, a->set.centreY = centre.y;
        }
        ArrayAdd(&env->areas, a);
    }
    EnvBind(env, kExtents, nullptr, nullptr);
    return env;
}

void BM_EnvUpdate(benchmark::State& state) {
    GrLightResetAll();
    Environment* env = MakeEnvironment();
    const std::vector<Vec2>& positions = Positions();
    float sum = 0;
    for (auto _ : state) {
        for (const Vec2& p : positions) {
            EnvUpdate(env, nullptr, 0.016f, Vec3{p.x, p.y, 0}, Vec3{0, 1, 0});
            // Reading a result of each update, with DoNotOptimize after the loop, keeps the work
            // observable.
            sum += env->currentSet.fogStart;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPositions);
    EnvDestroy(env);
    GrLightResetAll();
}
BENCHMARK(BM_EnvUpdate)->Unit(benchmark::kMillisecond);

// polygon and prepared are owned and stay null for circles. ring belongs to polygon and must not
// be destroyed on its own.
struct GeosArea {
    const Shape*              shape;
    GEOSGeometry*             polygon = nullptr;
    const GEOSPreparedGeometry* prepared = nullptr;
    const GEOSGeometry*       ring = nullptr;
};

struct Query {
    GEOSContextHandle_t ctx;
    GEOSGeometry*       point;
    double              x, y;
    float               total, fog, ambient, wind;
};

// Called by the tree for each box that the point touches. A box hit is only a candidate, so the
// exact test comes first here.
void Visit(void* item, void* data) {
    auto* a = static_cast<GeosArea*>(item);
    auto* q = static_cast<Query*>(data);
    const Shape& s = *a->shape;
    float w;
    if (!a->polygon) {
        const float dx = float(q->x) - s.cx, dy = float(q->y) - s.cy, d2 = dx * dx + dy * dy;
        if (d2 > s.outer) return;
        // The weight falls linearly in the squared distance: with inner 1,000,000 and outer
        // 4,000,000, d2 = 2,500,000 gives 0.5.
        w = d2 < s.inner ? 1 : (s.outer - d2) / (s.outer - s.inner);
    } else {
        // GEOS answers 1 for inside, 0 for outside and 2 for an error, so comparing with 1 also
        // skips errors.
        if (GEOSPreparedContains_r(q->ctx, a->prepared, q->point) != 1) return;
        double d = 0;
        GEOSDistance_r(q->ctx, q->point, a->ring, &d);
        // With r = 2000 the band is 200 wide and inner is 40,000: a point 100 from the edge weighs
        // 10,000 / 40,000 = 0.25, and one beyond the band is capped at 1.
        w = std::fmin(1.0f, float(d * d) / s.inner);
    }
    q->total += w, q->fog += w * s.fog, q->ambient += w * s.ambient, q->wind += w * s.wind;
}

void BM_GeosPrepared(benchmark::State& state) {
    GEOSContextHandle_t ctx = GEOS_init_r();
    // Sized once and never grown, because the tree keeps pointers to these elements.
    std::vector<GeosArea> areas(kAreas);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(ctx, 10);
    std::vector<GEOSGeometry*> boxes;  // the tree refers to their envelopes
    for (uint32_t i = 0; i < kAreas; ++i) {
        const Shape& s = Shapes()[i];
        GeosArea& a = areas[i];
        a.shape = &s;
        double x0, y0, x1, y1;
        if (s.corners.empty()) {
            const double r = std::sqrt(double(s.outer));
            x0 = s.cx - r, y0 = s.cy - r, x1 = s.cx + r, y1 = s.cy + r;
        } else {
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, uint32_t(s.corners.size() + 1), 2);
            // GEOS wants a closed ring, so the last step wraps to corner 0: 5 corners give 6
            // coordinates.
            for (size_t k = 0; k <= s.corners.size(); ++k) {
                const Vec2& c = s.corners[k % s.corners.size()];
                GEOSCoordSeq_setXY_r(ctx, seq, uint32_t(k), c.x, c.y);
            }
            // The ring takes over the sequence and the polygon the ring, so destroying the polygon
            // frees all three.
            a.polygon = GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0);
            a.prepared = GEOSPrepare_r(ctx, a.polygon);
            a.ring = GEOSGetExteriorRing_r(ctx, a.polygon);
            GEOSGeom_getXMin_r(ctx, a.polygon, &x0), GEOSGeom_getYMin_r(ctx, a.polygon, &y0);
            GEOSGeom_getXMax_r(ctx, a.polygon, &x1), GEOSGeom_getYMax_r(ctx, a.polygon, &y1);
        }
        boxes.push_back(GEOSGeom_createRectangle_r(ctx, x0, y0, x1, y1));
        GEOSSTRtree_insert_r(ctx, tree, boxes.back(), &a);
    }
    const std::vector<Vec2>& positions = Positions();
    float sum = 0;
    for (auto _ : state) {
        for (const Vec2& p : positions) {
            Query q{ctx, GEOSGeom_createPointFromXY_r(ctx, p.x, p.y), p.x, p.y, 0, 0, 0, 0};
            // The tree is fixed by its first query; every insert has to come before this.
            GEOSSTRtree_query_r(ctx, tree, q.point, Visit, &q);
            GEOSGeom_destroy_r(ctx, q.point);
            // The default area fills what is missing up to 1: weight 0.25 with fog 9000 gives 2250
            // + 0.75 * 5000 = 6000. It also keeps the divisor from being 0 where no area matches.
            // A total above 1 is simply averaged.
            if (q.total < 1) {
                const float fill = 1 - q.total;
                q.fog += fill * 5000, q.ambient += fill * 0.7f, q.wind += 0;
                q.total += fill;
            }
            sum += q.fog / q.total + q.ambient / q.total + q.wind / q.total;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPositions);
    // The tree goes before the boxes it refers to, each prepared geometry before its polygon, and
    // the context last because the other calls need it.
    GEOSSTRtree_destroy_r(ctx, tree);
    for (GEOSGeometry* b : boxes) GEOSGeom_destroy_r(ctx, b);
    for (GeosArea& a : areas) {
        if (a.prepared) GEOSPreparedGeom_destroy_r(ctx, a.prepared);
        if (a.polygon) GEOSGeom_destroy_r(ctx, a.polygon);
    }
    GEOS_finish_r(ctx);
}
BENCHMARK(BM_GeosPrepared)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"EnvUpdate 1000 areas x 10000 points", "BM_EnvUpdate", "BM_GeosPrepared"}});
}
