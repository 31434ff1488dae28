// Decomposing a plane of 100,000 walls: our builder's insertion phase (the
// trapezoidal map and its lookup tree, segment tree included) against the
// CGAL arrangement of the same walls with its trapezoid point location
// built, and the whole plane build (pruning and writing too) for scale.
#include <CGAL/Arr_segment_traits_2.h>
#include <CGAL/Arr_trapezoid_ric_point_location.h>
#include <CGAL/Arrangement_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>

#include <cmath>
#include <random>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Engine/Path/PathBuild.h"
#include "Engine/Path/PathBuildInternal.h"
#include "Engine/Services/MapStage.h"

namespace {

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Traits = CGAL::Arr_segment_traits_2<Kernel>;
using Arrangement = CGAL::Arrangement_2<Traits>;
using Locator = CGAL::Arr_trapezoid_ric_point_location<Arrangement>;

PathBuildSegment Seg(double ax, double ay, double bx, double by) {
    if (ay < by || (ay == by && ax < bx)) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    return PathBuildSegment{ax, ay, bx, by, bx - ax, by - ay, 0, -1};
}

// A walled field of 158 x 158 cells of 100 units, each holding a rotated
// quadrilateral outline, plus the field's own four walls and the last
// cell's quad: 100,000 walls, none crossing, in the row order a terrain's
// walls come in.
struct Walls {
    std::vector<PathBuildSegment> segments;
    std::vector<PathSeedRecord>   seeds;
};

const Walls& Field() {
    static const Walls walls = [] {
        Walls w;
        constexpr int kCells = 158;
        const double size = 100.0 * kCells;
        const double box[4][2] = {{0, 0}, {size, 0}, {size, size}, {0, size}};
        for (int i = 0; i < 4; ++i) w.segments.push_back(Seg(box[i][0], box[i][1], box[(i + 1) % 4][0], box[(i + 1) % 4][1]));
        std::mt19937 rng(11126);
        std::uniform_real_distribution<double> jitter(-8, 8), angle(0, 6.283185307179586), radius(15, 33);
        for (int r = 0; r < kCells && w.segments.size() < 100000; ++r)
            for (int c = 0; c < kCells && w.segments.size() < 100000; ++c) {
                const double cx = 100.0 * c + 50 + jitter(rng), cy = 100.0 * r + 50 + jitter(rng);
                const double a = angle(rng);
                double pts[4][2];
                for (int k = 0; k < 4; ++k) {
                    const double rad = radius(rng);
                    pts[k][0] = cx + rad * std::cos(a + k * 1.5707963267948966);
                    // y on multiples of 0.02: two corners share a y or lie
                    // further apart than the build's tolerance.
                    pts[k][1] = std::round((cy + rad * std::sin(a + k * 1.5707963267948966)) / 0.02) * 0.02;
                }
                for (int k = 0; k < 4; ++k)
                    w.segments.push_back(Seg(pts[k][0], pts[k][1], pts[(k + 1) % 4][0], pts[(k + 1) % 4][1]));
            }
        w.seeds.push_back({1, 1, 0});
        return w;
    }();
    return walls;
}

void BM_PathDecompose(benchmark::State& state) {
    const Walls& w = Field();
    for (auto _ : state) {
        PathBuilder* b = PathBuilderInit(0, nullptr);
        PathBuildInsertAll(b, uint32_t(w.segments.size()), w.segments.data(), nullptr);
        benchmark::DoNotOptimize(b->trapCount);
        if (b->failed) state.SkipWithError("the decomposition failed");
        state.counters["trapezoids"] = b->trapCount;
        PathBuilderDestroy(b);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.segments.size()));
}
BENCHMARK(BM_PathDecompose)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_CgalArrangement(benchmark::State& state) {
    const Walls& w = Field();
    std::vector<Traits::Curve_2> curves;
    for (const PathBuildSegment& s : w.segments)
        curves.emplace_back(Kernel::Point_2(s.ux, s.uy), Kernel::Point_2(s.lx, s.ly));
    for (auto _ : state) {
        Arrangement arr;
        CGAL::insert(arr, curves.begin(), curves.end());
        Locator locator(arr);
        benchmark::DoNotOptimize(arr.number_of_faces());
        state.counters["faces"] = double(arr.number_of_faces());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.segments.size()));
}
BENCHMARK(BM_CgalArrangement)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_PathBuildPlane(benchmark::State& state) {
    const Walls& w = Field();
    for (auto _ : state) {
        Array<uint8_t> out(131072);
        const bool ok = PathBuildPlane(MAP_STAGE_BLOATED, 0, uint32_t(w.segments.size()), w.segments.data(), 0,
                                       nullptr, uint32_t(w.seeds.size()), w.seeds.data(), nullptr, nullptr, &out);
        if (!ok) state.SkipWithError("the plane did not build");
        state.counters["bytes"] = out.count;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.segments.size()));
}
BENCHMARK(BM_PathBuildPlane)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"decomposition of 100,000 walls vs CGAL arrangement + trapezoid point location",
                            "BM_PathDecompose/iterations:1/repeats:5", "BM_CgalArrangement/iterations:1/repeats:5"}});
}
