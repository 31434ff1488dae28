// Frame list benchmark beside its peer in the same run: adding 10,000 items
// to a list with a sort procedure (each item moved into place as it comes),
// against std::stable_sort of the same keys. Keys in random order and
// already ascending; also adding all items first and sorting them at once
// by setting the sort procedure afterwards, and the bare creation of the
// items without any sorting (the floor the frames themselves set; the
// ascending case is also shown against it). Lists per second; the ratios
// are printed at the end by the folder's main (LayoutBench.cpp) (goal: within 3 times the peer, a ratio of at
// least 0.33).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Bench/Controls/BenchRoot.h"

namespace {

constexpr uint32_t kItems = 10000;

std::vector<uint32_t> g_keys;  // by child id - 1

std::vector<uint32_t> Keys(bool ascending) {
    std::vector<uint32_t> k(kItems);
    uint32_t seed = 2024;
    for (uint32_t i = 0; i < kItems; ++i) {
        seed = seed * 1664525u + 1013904223u;
        k[i] = ascending ? i : seed >> 8;
    }
    return k;
}

uint32_t Greater(FrameId a, FrameId b) { return g_keys[FrameGetChildId(a) - 1] > g_keys[FrameGetChildId(b) - 1]; }

uint32_t Item(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }

FrameId Root() { return BenchControlsRoot(); }

enum class Sorting { kOnInsert, kAfterwards, kNone };

FrameId AddAll(Sorting sorting) {
    const FrameId list = CtlFrameList(Root(), 0, 1);
    if (sorting == Sorting::kOnInsert) CtlFrameListSetSortProc(list, Greater);
    for (uint32_t id = 1; id <= kItems; ++id) CtlFrameListAddItem(list, 0, id, Item, 0);
    if (sorting == Sorting::kAfterwards) CtlFrameListSetSortProc(list, Greater);
    benchmark::DoNotOptimize(list);
    return list;
}

void Ours(benchmark::State& state, bool ascending, Sorting sorting) {
    g_keys = Keys(ascending);
    for (auto _ : state) {
        const FrameId list = AddAll(sorting);
        // Destroying 10,000 frames is not what is measured.
        state.PauseTiming();
        FrameDestroy(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

void Peer(benchmark::State& state, bool ascending) {
    const std::vector<uint32_t> keys = Keys(ascending);
    std::vector<uint32_t> v;
    for (auto _ : state) {
        v = keys;
        std::stable_sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FrameListAddSortedRandom(benchmark::State& s) { Ours(s, false, Sorting::kOnInsert); }
void BM_FrameListAddSortedAscending(benchmark::State& s) { Ours(s, true, Sorting::kOnInsert); }
void BM_FrameListAddThenSortRandom(benchmark::State& s) { Ours(s, false, Sorting::kAfterwards); }
// The floor: the same 10,000 item frames created without a sort procedure.
void BM_FrameListAddUnsorted(benchmark::State& s) { Ours(s, false, Sorting::kNone); }
void BM_StableSortRandom(benchmark::State& s) { Peer(s, false); }
void BM_StableSortAscending(benchmark::State& s) { Peer(s, true); }
BENCHMARK(BM_FrameListAddSortedRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameListAddSortedAscending)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameListAddThenSortRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameListAddUnsorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortAscending)->Unit(benchmark::kMillisecond);

}  // namespace
