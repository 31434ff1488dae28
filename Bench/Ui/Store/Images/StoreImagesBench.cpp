// The store frame's requests before each render on the start page
// (StorePrepareImages of state 8): both catalogue categories, 100 items of
// four pictures each, every picture already arrived, so that each request
// is one look-up in the store's image table (the base library's intrusive
// hash table, keyed by file id with the table hash, which owns the entries,
// found through the store's open-addressed index of them). The peer walks the same
// catalogue and looks the same ids up in a std::unordered_map holding the
// same entries. Requests per second; the ratio is printed at the end (goal:
// within 1.5 times the peer, a ratio of at least 0.67).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Bench/BenchFrameSystem.h"
#include "Bench/BenchRatio.h"
#include "Bench/BenchScratchHome.h"
#include "Client/Net/DnApi.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Store/StoreCart.h"
#include "Ui/Store/StoreFile.h"

namespace {

constexpr uint32_t kItems = 100, kPictures = 4 * kItems;

// Archive file ids spread as the store's pictures are (150,000 to 400,000),
// distinct, from a fixed seed.
const std::vector<uint32_t>& Ids() {
    static const std::vector<uint32_t> ids = [] {
        std::vector<uint32_t> v;
        std::mt19937          rng(105);
        std::set<uint32_t>    seen;
        while (v.size() < kPictures) {
            const uint32_t id = 150000 + rng() % 250000;
            if (seen.insert(id).second) v.push_back(id);
        }
        return v;
    }();
    return ids;
}

struct PeerEntry {
    HandleRecord* handle;
    uint32_t      ready;
};

// The catalogue with four pictures per item, the files in the archive and
// every one of them arrived in the store's table.
bool Prepare() {
    static bool ready = [] {
        static char home[] = "/tmp/vy-bench-store-XXXXXX";
        BenchUseScratchHome(home);
        BenchStartFrameSystem();
        DnSetEnabled(0);  // the files are written here, not downloaded
        for (uint32_t item = 0; item < kItems; ++item) {
            ConstStoreItem d = *ConstStoreGetItem(item);
            for (uint32_t k = 0; k < 4; ++k) d.images[k] = Ids()[4 * item + k];
            ConstStorePlaceholderSet(item, d);
        }
        for (uint32_t id : Ids()) {
            char16_t name[4];
            FileNameFromId(id, name);
            HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
            if (!f) return false;
            FileWrite(f, "picture", 7);
            HandleClose(f);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (uint32_t id : Ids()) {
            while (!StoreFileRequest(id, 0)) {
                if (std::chrono::steady_clock::now() > until) return false;
                std::this_thread::yield();
            }
        }
        return true;
    }();
    return ready;
}

void StorePrepareImagesAll(benchmark::State& state) {
    if (!Prepare()) {
        state.SkipWithError("the pictures did not arrive");
        return;
    }
    for (auto _ : state) StorePrepareImages(8);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPictures);
    // The table's size: it doubles only when a chain that takes a new entry
    // already holds four, so chains stay up to four long.
    state.counters["buckets"] = double(StoreFileTable()->mask + 1);
}
BENCHMARK(StorePrepareImagesAll);

void UnorderedMapPrepareAll(benchmark::State& state) {
    if (!Prepare()) {
        state.SkipWithError("the pictures did not arrive");
        return;
    }
    std::unordered_map<uint32_t, PeerEntry> peer;
    for (uint32_t id : Ids()) peer[id] = PeerEntry{nullptr, 1};
    const uint32_t r = StoreRegion();
    uint64_t       readyCount = 0;
    for (auto _ : state) {
        for (uint32_t category = 0; category < 2; ++category) {
            uint32_t        n     = 0;
            const uint32_t* items = ConstStoreGetCategory(category, &n);
            for (uint32_t k = 0; k < n; ++k) {
                const StoreItemDef* d = ConstStoreGetItem(items[k]);
                if (d->region != 0 && d->region != r) continue;
                for (uint32_t id : d->images) {
                    if (!id) continue;
                    auto it = peer.find(id);
                    readyCount += it != peer.end() && it->second.ready;
                }
            }
        }
        benchmark::DoNotOptimize(readyCount);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPictures);
    state.counters["buckets"] = double(peer.bucket_count());
}
BENCHMARK(UnorderedMapPrepareAll);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"start-page picture requests, 400 pictures", "StorePrepareImagesAll", "UnorderedMapPrepareAll"}});
}
