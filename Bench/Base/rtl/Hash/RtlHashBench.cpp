// The string hash and the intrusive hash table against std::hash and
// std::unordered_map, over the same one million wide-string keys: insert all
// keys, look up present keys (hit) and absent keys (miss).
//
// The system table is measured twice: with its default bucket limit of 1024
// (as most tables in the program run) and with the limit raised to 2^20 so
// that its buckets stay short at this size. Lookups also run a size series
// (1,000 to 1,024,000 keys, a factor of 4 apart): the default bound, a
// bound raised with the number of keys (as the owner of a large table sets
// it: the table grows only as far as its bound lets it) and
// std::unordered_map, with the fitted order of growth of each. Past the
// caches a lookup waits on memory for its bucket and its element, whatever
// the table, which the std::unordered_map series shows beside ours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Base/rtl/Hash.h"
#include "Bench/BenchRatio.h"
#include "Base/rtl/Str.h"

namespace {

constexpr uint32_t kKeys = 1000000;
constexpr uint32_t kSeriesKeys = 1024000;  // the largest size of the series

// Lookups visit the keys in a scattered order (a stride prime to the key
// count), so that no table profits from the order the keys were inserted in.
inline uint32_t Scattered(uint32_t i) { return uint32_t((uint64_t(i) * 611953u) % kKeys); }

const std::vector<std::u16string>& Keys(bool present) {
    static const auto make = [](const char* prefix) {
        std::vector<std::u16string> v;
        v.reserve(kSeriesKeys);
        char16_t buf[32];
        for (uint32_t i = 0; i < kSeriesKeys; ++i) {
            // Spread the numbers so that keys do not share long prefixes in order.
            StrPrintf(buf, 32, u"%S%08x", prefix, i * 2654435761u);
            v.emplace_back(buf);
        }
        return v;
    };
    static const std::vector<std::u16string> hit = make("Item/");
    static const std::vector<std::u16string> miss = make("Miss/");
    return present ? hit : miss;
}

struct Entry {
    const char16_t* name;  // the key comes first, as HashFindString expects
    HashLink        link;
    uint32_t        value;
};

struct SystemTable {
    std::vector<Entry> entries;
    Hash               table;
    explicit SystemTable(uint32_t maxBuckets) : entries(kKeys) {
        HashInit(&table, offsetof(Entry, link), 8);
        table.maxBuckets = maxBuckets;
    }
    void Fill() {
        const auto& keys = Keys(true);
        for (uint32_t i = 0; i < kKeys; ++i) {
            entries[i].name = keys[i].c_str();
            entries[i].value = i;
            HashAdd(&table, &entries[i], StrHashI(entries[i].name));
        }
    }
};

using StdTable = std::unordered_map<std::u16string, uint32_t>;

// ---------------------------------------------------------------- string hash

void BM_StrHashI(benchmark::State& state) {
    const auto& keys = Keys(true);
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StrHashI(keys[i].c_str()));
        if (++i == kKeys) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrHashI);

void BM_StrHash(benchmark::State& state) {
    const auto& keys = Keys(true);
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StrHash(keys[i].c_str()));
        if (++i == kKeys) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrHash);

void BM_StdHash(benchmark::State& state) {
    const auto& keys = Keys(true);
    std::hash<std::u16string> h;
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(h(keys[i]));
        if (++i == kKeys) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdHash);

// ---------------------------------------------------------------- insert

void BM_Insert_System(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto* t = new SystemTable(uint32_t(state.range(0)));
        state.ResumeTiming();
        t->Fill();
        state.PauseTiming();
        delete t;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_Insert_System)->Arg(1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_Insert_StdUnorderedMap(benchmark::State& state) {
    const auto& keys = Keys(true);
    for (auto _ : state) {
        auto* t = new StdTable;
        for (uint32_t i = 0; i < kKeys; ++i) t->emplace(keys[i], i);
        state.PauseTiming();
        delete t;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_Insert_StdUnorderedMap)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- lookups

void SystemLookup(benchmark::State& state, bool present) {
    static SystemTable* tables[2] = {nullptr, nullptr};
    int which = state.range(0) == 1024 ? 0 : 1;
    if (!tables[which]) {
        tables[which] = new SystemTable(uint32_t(state.range(0)));
        tables[which]->Fill();
    }
    const auto& keys = Keys(present);
    uint32_t i = 0, found = 0;
    for (auto _ : state) {
        found += HashFindString(&tables[which]->table, keys[Scattered(i)].c_str()) != nullptr;
        if (++i == kKeys) i = 0;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}

void StdLookup(benchmark::State& state, bool present) {
    static StdTable* table = nullptr;
    if (!table) {
        table = new StdTable;
        const auto& keys = Keys(true);
        for (uint32_t i = 0; i < kKeys; ++i) table->emplace(keys[i], i);
    }
    const auto& keys = Keys(present);
    uint32_t i = 0, found = 0;
    for (auto _ : state) {
        found += table->find(keys[Scattered(i)]) != table->end();
        if (++i == kKeys) i = 0;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}

void BM_Hit_System(benchmark::State& state) { SystemLookup(state, true); }
void BM_Miss_System(benchmark::State& state) { SystemLookup(state, false); }
void BM_Hit_StdUnorderedMap(benchmark::State& state) { StdLookup(state, true); }
void BM_Miss_StdUnorderedMap(benchmark::State& state) { StdLookup(state, false); }
BENCHMARK(BM_Hit_System)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_Hit_StdUnorderedMap);
BENCHMARK(BM_Miss_System)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_Miss_StdUnorderedMap);

// ---------------------------------------------------------------- size series

// Hits among the first `n` keys, visited in a scattered order.
template <class Find>
void SeriesLookup(benchmark::State& state, uint32_t n, Find find) {
    const auto& keys = Keys(true);
    uint32_t i = 0, found = 0;
    for (auto _ : state) {
        found += find(keys[uint32_t((uint64_t(i) * 611953u) % n)].c_str());
        if (++i == n) i = 0;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
    state.SetComplexityN(n);
}

struct SeriesTable {
    std::vector<Entry> entries;
    Hash               table;
    SeriesTable(uint32_t n, uint32_t maxBuckets) : entries(n) {
        HashInit(&table, offsetof(Entry, link), 8);
        table.maxBuckets = maxBuckets;
        const auto& keys = Keys(true);
        for (uint32_t i = 0; i < n; ++i) {
            entries[i] = {keys[i].c_str(), {}, i};
            HashAdd(&table, &entries[i], StrHashI(entries[i].name));
        }
    }
};

// grown: the bound is the power of two at or above the number of keys.
void SystemSeries(benchmark::State& state, bool grown) {
    static std::map<std::pair<uint32_t, bool>, SeriesTable*> tables;
    const uint32_t n = uint32_t(state.range(0));
    SeriesTable*& t = tables[{n, grown}];
    if (!t) t = new SeriesTable(n, grown ? std::max(1024u, 1u << (32 - __builtin_clz(n - 1))) : 1024u);
    SeriesLookup(state, n, [&](const char16_t* k) { return HashFindString(&t->table, k) != nullptr; });
}

void BM_SeriesHit_SystemDefaultBound(benchmark::State& state) { SystemSeries(state, false); }
void BM_SeriesHit_SystemGrown(benchmark::State& state) { SystemSeries(state, true); }
void BM_SeriesHit_StdUnorderedMap(benchmark::State& state) {
    static std::map<uint32_t, StdTable*> tables;
    const uint32_t n = uint32_t(state.range(0));
    StdTable*& t = tables[n];
    if (!t) {
        t = new StdTable;
        const auto& keys = Keys(true);
        for (uint32_t i = 0; i < n; ++i) t->emplace(keys[i], i);
    }
    std::u16string probe;
    SeriesLookup(state, n, [&](const char16_t* k) {
        probe.assign(k);
        return t->find(probe) != t->end();
    });
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t n = 1000; n <= kSeriesKeys; n *= 4) b->Arg(n);
    b->Complexity();
}
BENCHMARK(BM_SeriesHit_SystemDefaultBound)->Apply(Sizes);
BENCHMARK(BM_SeriesHit_SystemGrown)->Apply(Sizes);
BENCHMARK(BM_SeriesHit_StdUnorderedMap)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"hit, grown bound / unordered_map", "BM_SeriesHit_SystemGrown", "BM_SeriesHit_StdUnorderedMap"},
                           {"hit, default bound / grown bound", "BM_SeriesHit_SystemDefaultBound",
                            "BM_SeriesHit_SystemGrown"}});
}
