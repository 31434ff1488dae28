// The memory front's allocate/free against plain malloc/free, side by side:
// single allocate-free pairs, and batches of 1024 live blocks freed in
// allocation order, over several request sizes.
#include "Base/rtl/Mem.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

namespace {

void FrontPair(benchmark::State& state) {
    const auto size = uint32_t(state.range(0));
    for (auto _ : state) {
        void* p = MemAlloc(size, 0, __FILE__, __LINE__);
        benchmark::DoNotOptimize(p);
        MemFree(p);
    }
}

void MallocPair(benchmark::State& state) {
    const auto size = size_t(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

constexpr int kBatch = 1024;

void FrontBatch(benchmark::State& state) {
    const auto size = uint32_t(state.range(0));
    std::vector<void*> blocks(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[size_t(i)] = MemAlloc(size, 0, __FILE__, __LINE__);
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < kBatch; ++i) MemFree(blocks[size_t(i)]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void MallocBatch(benchmark::State& state) {
    const auto size = size_t(state.range(0));
    std::vector<void*> blocks(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[size_t(i)] = std::malloc(size);
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < kBatch; ++i) std::free(blocks[size_t(i)]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void FrontZeroed(benchmark::State& state) {
    const auto size = uint32_t(state.range(0));
    for (auto _ : state) {
        void* p = MemAlloc(size, MEM_FLAG_ZERO, __FILE__, __LINE__);
        benchmark::DoNotOptimize(p);
        MemFree(p);
    }
}

void CallocPair(benchmark::State& state) {
    const auto size = size_t(state.range(0));
    for (auto _ : state) {
        void* p = std::calloc(1, size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

}  // namespace

BENCHMARK(FrontPair)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(MallocPair)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(FrontBatch)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(MallocBatch)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(FrontZeroed)->Arg(256)->Arg(4096);
BENCHMARK(CallocPair)->Arg(256)->Arg(4096);

BENCHMARK_MAIN();
