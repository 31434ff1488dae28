// Frame list benchmark beside its peers in the same run, at 2,500, 10,000
// and 40,000 items: adding the items to a list with a sort procedure (each
// item moved into place as it comes), against std::stable_sort of the same
// keys. Keys in random order and already ascending; also adding all items
// first and sorting them at once by setting the sort procedure afterwards,
// and the bare creation of the items without any sorting (the floor the
// frames themselves set). A second peer creates the same frames and then
// stable-sorts their ids with the same procedure: the same frames and the
// same comparisons through them, in the simplest way. Lists per second; the
// ratios and the fitted orders of growth are printed at the end by the
// folder's main (LayoutBench.cpp) (goal: within 3 times the peer, a ratio
// of at least 0.33, and no faster growth than the peer's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Bench/Engine/Controls/Controls/BenchRoot.h"

namespace {

std::vector<uint32_t> g_keys;  // by child id - 1

std::vector<uint32_t> Keys(uint32_t n, bool ascending) {
    std::vector<uint32_t> k(n);
    uint32_t seed = 2024;
    for (uint32_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        k[i] = ascending ? i : seed >> 8;
    }
    return k;
}

uint32_t Greater(FrameId a, FrameId b) { return g_keys[FrameGetChildId(a) - 1] > g_keys[FrameGetChildId(b) - 1]; }

uint32_t Item(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }

FrameId Root() { return BenchControlsRoot(); }

enum class Sorting { kOnInsert, kAfterwards, kNone, kStableSortIds };

FrameId AddAll(uint32_t n, Sorting sorting) {
    const FrameId list = CtlFrameList(Root(), 0, 1);
    if (sorting == Sorting::kOnInsert) CtlFrameListSetSortProc(list, Greater);
    for (uint32_t id = 1; id <= n; ++id) CtlFrameListAddItem(list, 0, id, Item, 0);
    if (sorting == Sorting::kAfterwards) CtlFrameListSetSortProc(list, Greater);
    if (sorting == Sorting::kStableSortIds) {
        std::vector<FrameId> ids(n);
        FrameGetChildren(list, ids.data(), n);
        std::stable_sort(ids.begin(), ids.end(), [](FrameId a, FrameId b) { return Greater(b, a) != 0; });
        benchmark::DoNotOptimize(ids.data());
    }
    benchmark::DoNotOptimize(list);
    return list;
}

void Ours(benchmark::State& state, bool ascending, Sorting sorting) {
    const uint32_t n = uint32_t(state.range(0));
    g_keys = Keys(n, ascending);
    for (auto _ : state) {
        const FrameId list = AddAll(n, sorting);
        // Destroying the frames is not what is measured.
        state.PauseTiming();
        FrameDestroy(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetComplexityN(state.range(0));
}

void Peer(benchmark::State& state, bool ascending) {
    const std::vector<uint32_t> keys = Keys(uint32_t(state.range(0)), ascending);
    std::vector<uint32_t> v;
    for (auto _ : state) {
        v = keys;
        std::stable_sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetComplexityN(state.range(0));
}

void BM_FrameListAddSortedRandom(benchmark::State& s) { Ours(s, false, Sorting::kOnInsert); }
void BM_FrameListAddSortedAscending(benchmark::State& s) { Ours(s, true, Sorting::kOnInsert); }
void BM_FrameListAddThenSortRandom(benchmark::State& s) { Ours(s, false, Sorting::kAfterwards); }
// The floor: the same item frames created without a sort procedure.
void BM_FrameListAddUnsorted(benchmark::State& s) { Ours(s, false, Sorting::kNone); }
void BM_FramesStableSortRandom(benchmark::State& s) { Ours(s, false, Sorting::kStableSortIds); }
void BM_FramesStableSortAscending(benchmark::State& s) { Ours(s, true, Sorting::kStableSortIds); }
void BM_StableSortRandom(benchmark::State& s) { Peer(s, false); }
void BM_StableSortAscending(benchmark::State& s) { Peer(s, true); }

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();
}
BENCHMARK(BM_FrameListAddSortedRandom)->Apply(Sizes);
BENCHMARK(BM_FrameListAddSortedAscending)->Apply(Sizes);
BENCHMARK(BM_FrameListAddThenSortRandom)->Apply(Sizes);
BENCHMARK(BM_FrameListAddUnsorted)->Apply(Sizes);
BENCHMARK(BM_FramesStableSortRandom)->Apply(Sizes);
BENCHMARK(BM_FramesStableSortAscending)->Apply(Sizes);
BENCHMARK(BM_StableSortRandom)->Apply(Sizes);
BENCHMARK(BM_StableSortAscending)->Apply(Sizes);

}  // namespace
