// CIconCache::Get over 25,000, 100,000 and 400,000 lookups of which about
// one in ten misses (keys
// drawn evenly from 60 for a capacity of 54), against a std::list plus
// std::unordered_map least-recently-used cache of the same capacity doing the
// same handle work on a miss (create one, close the evicted one).
#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Bench/BenchRatio.h"
#include "Ui/Controls/UiIcon.h"

namespace {

constexpr uint32_t kCapacity = 54, kKeys = 60, kLookups = 400000;  // the most a run makes

struct Icon : HandleObject {};

Handle MakeIcon() { return HandleCreate(new Icon, "HBenchIcon", 0); }

class BenchCache final : public CIconCache {
public:
    BenchCache() : CIconCache(kCapacity) {}
    ~BenchCache() override { Clear(); }

protected:
    Handle CreateHandle(uint32_t) override { return MakeIcon(); }
};

class PeerCache {
public:
    ~PeerCache() {
        for (auto& e : order_) HandleClose(e.second);
    }
    Handle Get(uint32_t key) {
        auto it = index_.find(key);
        if (it != index_.end()) {
            order_.splice(order_.begin(), order_, it->second);
            return it->second->second;
        }
        if (order_.size() == kCapacity) {
            HandleClose(order_.back().second);
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        order_.emplace_front(key, MakeIcon());
        index_[key] = order_.begin();
        return order_.front().second;
    }

private:
    std::list<std::pair<uint32_t, Handle>> order_;
    std::unordered_map<uint32_t, std::list<std::pair<uint32_t, Handle>>::iterator> index_;
};

const std::vector<uint32_t>& Keys() {
    static const std::vector<uint32_t> keys = [] {
        std::vector<uint32_t> k(kLookups);
        uint32_t              state = 12345;
        for (uint32_t& key : k) {
            state = state * 1664525u + 1013904223u;
            key   = 1 + (state >> 8) % kKeys;
        }
        return k;
    }();
    return keys;
}

template <class Cache>
void Run(benchmark::State& state) {
    const std::vector<uint32_t>& keys = Keys();
    const uint32_t               n = uint32_t(state.range(0));
    Cache                        cache;
    for (auto _ : state) {
        for (uint32_t i = 0; i < n; ++i) benchmark::DoNotOptimize(cache.Get(keys[i]));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    state.SetComplexityN(n);
}

void BM_IconCacheGet(benchmark::State& state) { Run<BenchCache>(state); }
void BM_PeerLruGet(benchmark::State& state) { Run<PeerCache>(state); }
BENCHMARK(BM_IconCacheGet)->Arg(25000)->Arg(100000)->Arg(400000)->Complexity();
BENCHMARK(BM_PeerLruGet)->Arg(25000)->Arg(100000)->Arg(400000)->Complexity();

}  // namespace
// The ratio line is printed by the folder's main (GmNameBench.cpp).
