// The whole expansion of the procedural fixture map (MapBloat of
// Tests/Engine/Map/data/procedural-stripped.map: the terrain's 2 x 3 chunks,
// the zones, collision and props, and the Path chunk rebuilt from them by the
// terrain flood). No peer: the figure is the time of one expansion.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Map/MapData.h"
#include "Engine/Services/MsProgress.h"

namespace {

void BM_MapBloatProcedural(benchmark::State& state) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Map/data/procedural-stripped.map", std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.empty()) {
        state.SkipWithError("procedural-stripped.map missing");
        return;
    }
    for (auto _ : state) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        Array<uint8_t> out(1 << 16);
        if (!MapBloat(u"maps/procedural.map", image.data(), uint32_t(image.size()), 0, MAP_STAGE_BLOATED, &progress,
                      &out)) {
            state.SkipWithError("the expansion failed");
            return;
        }
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_MapBloatProcedural)->Unit(benchmark::kSecond)->MinTime(1.0);

}  // namespace
