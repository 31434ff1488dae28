// Start-up scan of a dependency list of 150,000 records (one to four needs
// each): loaded into the file client's table, against the same words read
// into a std::unordered_map of vectors. "heap" is the bytes held after the
// load (mallinfo2), the peak memory of each form.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Client/Net/FcDep.h"

namespace {

const std::vector<uint32_t>& List() {
    static std::vector<uint32_t> w = [] {
        std::vector<uint32_t> w{0};
        const uint32_t n = 150000;
        uint32_t x = 12345;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t base = 0x2000 + i * 3;
            w.push_back(base + 1 + (i & 1));
            w.push_back(base);
            x = x * 1103515245 + 12345;
            uint32_t deps = i ? 1 + (x >> 16) % 4 : 0;
            for (uint32_t d = 0; d < deps; ++d) {
                x = x * 1103515245 + 12345;
                w.push_back(0x2000 + ((x >> 8) % i) * 3);  // an earlier record: no cycles
            }
            w.push_back(0);
        }
        return w;
    }();
    return w;
}

size_t Heap() { return mallinfo2().uordblks; }

void BM_FcDepScan(benchmark::State& st) {
    const auto& w = List();
    size_t held = 0;
    for (auto _ : st) {
        FcDepReset();
        size_t before = Heap();
        if (FcDepParse((uint32_t)(w.size() * 4), w.data()) != 0) st.SkipWithError("refused");
        held = Heap() - before;
    }
    FcDepReset();
    st.counters["heap"] = (double)held;
    st.SetItemsProcessed(st.iterations() * 150000);
}

struct Entry {
    uint32_t fileId;
    std::vector<uint32_t> deps;
};

void BM_UnorderedMapScan(benchmark::State& st) {
    const auto& w = List();
    size_t held = 0;
    for (auto _ : st) {
        size_t before = Heap();
        {
            std::unordered_map<uint32_t, Entry> m;
            size_t at = 1;
            while (at < w.size()) {
                uint32_t fileId = w[at], base = w[at + 1];
                at += 2;
                Entry e{fileId, {}};
                while (w[at]) e.deps.push_back(w[at++]);
                ++at;
                if (!m.emplace(base, std::move(e)).second) st.SkipWithError("duplicate");
            }
            held = Heap() - before;
            benchmark::DoNotOptimize(m);
        }
    }
    st.counters["heap"] = (double)held;
    st.SetItemsProcessed(st.iterations() * 150000);
}

BENCHMARK(BM_FcDepScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapScan)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"dependency list 150,000 records", "BM_FcDepScan", "BM_UnorderedMapScan"}});
}
