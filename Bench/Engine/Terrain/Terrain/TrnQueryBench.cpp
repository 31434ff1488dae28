// 100,000 segments against the full-detail terrain of 128 x 128 cells: our
// segment query against the outside ray tracer's rtcIntersect1 on the same
// mesh, the same segments.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Engine/Terrain/TrnQueryInt.h"
#include "Tests/Engine/Terrain/TrnEmbreeScene.h"
#include "Tests/Engine/Terrain/TrnQueryFixture.h"

namespace {

constexpr int kSegments = 100000;

// The terrain must be declared before embree, because members are initialised in declaration order
// and embree is built from it.
struct Fixture {
    trnquery::TerrainPtr terrain = trnquery::MakeTerrain(128, 128, -4000, 3000, trnquery::RollingHeight);
    trnquery::EmbreeScene embree{terrain};
    std::vector<float> segments;  // 6 floats each

    Fixture() {
        // A fixed seed keeps the segments the same from run to run, so timings can be compared.
        std::mt19937 rng(58105);
        const TrnRect& r = terrain->rect;
        std::uniform_real_distribution<float> ux(r.x0, r.x1), uy(r.y0, r.y1), unit(0, 1);
        segments.reserve(6 * kSegments);
        for (int k = 0; k < kSegments; ++k) {
            // From above the hills down to the ground some chunks away.
            const float x = ux(rng), y = uy(rng);
            // Heights grow downwards: the start is at -500 to -700 and the end at -200 to 300. The
            // end lies up to 3000 units from the start along x and y, so it may fall outside the
            // terrain's rect.
            const float s[6] = {x, y, -500.0f - 200.0f * unit(rng), x + 6000.0f * (unit(rng) - 0.5f),
                                y + 6000.0f * (unit(rng) - 0.5f), -200.0f + 500.0f * unit(rng)};
            segments.insert(segments.end(), s, s + 6);
        }
    }
    static Fixture& Get() {
        // Built on first use and shared, so both benchmarks walk the same segments and neither
        // times the setup.
        static Fixture f;
        return f;
    }
};

void TerrainSegments(benchmark::State& state) {
    Fixture& f = Fixture::Get();
    uint32_t hits = 0;
    for (auto _ : state) {
        for (int k = 0; k < kSegments; ++k) {
            const float* s = &f.segments[6 * size_t(k)];
            float fraction = 0;
            // Only the hit count is kept, so that the queries have a used result; the fraction is
            // dropped.
            hits += TrnIntersectSegment(f.terrain, Vec3{s[0], s[1], s[2]}, Vec3{s[3], s[4], s[5]}, &fraction);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kSegments);
}
// The ratio pairs in TerrainBench.cpp name this benchmark and EmbreeSegments, so a rename must be
// made there too.
BENCHMARK(TerrainSegments)->Unit(benchmark::kMillisecond);

void EmbreeSegments(benchmark::State& state) {
    Fixture& f = Fixture::Get();
    uint32_t hits = 0;
    for (auto _ : state) {
        for (int k = 0; k < kSegments; ++k) {
            const float* s = &f.segments[6 * size_t(k)];
            float fraction = 0;
            hits += f.embree.Intersect(s, s + 3, &fraction);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(EmbreeSegments)->Unit(benchmark::kMillisecond);

}  // namespace
