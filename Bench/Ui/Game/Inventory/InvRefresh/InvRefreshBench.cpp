// The bag panes of the five carried bags (20 slots each, real item slots
// with their item icons) refreshing on a burst of 200 item notifications
// (an item placed in, or taken out of, a bag slot: 0x100000eb and
// 0x100000ee, the codes the item client sends for every slot change),
// against the bound: a plain loop over the same 200 item records that
// computes each slot's rectangle and looks up its item's icon state (the
// item record, its equipment sets) as the pane does. Bursts per second; the
// ratio is printed at the end (goal: within 3 times the bound, a ratio of
// at least 0.33). The equipment pane is not built yet and not timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Bench/BenchFrameSystem.h"
#include "Bench/BenchRatio.h"
#include "Client/State/ItemCli.h"
#include "Ui/Game/Inventory/InvBag.h"

namespace {

constexpr uint32_t kAgent = 5, kBags = 5, kSlots = 20, kBurst = 200;

struct Inventory {
    PropBlock*        block = PropCreate(PROP_FLAG_INTERACTIVE);
    ItemCliInventory* inv = nullptr;
    std::vector<std::vector<uint32_t>> notes;  // {agent, item, bag, slot} and its code
    std::vector<uint32_t>              codes;
    Inventory() {
        // An empty scratch archive: the slot cells and icons are content
        // still to come, drawn with the engine's placeholder texture.
        char dir[] = "/tmp/vy-invrefresh-bench-XXXXXX";
        if (mkdtemp(dir)) {
            const std::string path = std::string(dir) + "/items.dat";
            const std::u16string wide(path.begin(), path.end());
            FileSetDefaultArchive(FileOpenArchive(wide.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr));
        }
        ExeSetContext(block);
        PropSetSlot(ITEMCLI_SLOT, ItemCliCreate());
        inv = ItemCliInvCreate(kAgent, 0);
        for (uint32_t b = 0; b < kBags; ++b) {
            ItemClient::CBag* bag = ItemCliBagNew();
            ItemCliBagInit(bag, 1, b, 100 + b, kSlots, nullptr);
            ItemCliInvAddBag(inv, bag);
            for (uint32_t s = 0; s < kSlots; ++s) {
                const uint32_t id = 1 + b * kSlots + s;
                bool existed = false;
                ItemClient::CItem* it = ItemCliItemSetInfo(id, 1, 11, 0, 0, 1, 0, 0, 0, &existed);
                ItemCliItemSetName(it, 0, 1 + s % 5, u"Item", {});
                ItemCliInvPutItem(inv, it, bag, s);
            }
        }
        for (uint32_t i = 0; i < kBurst; ++i) {
            const uint32_t b = i % kBags, s = (i * 7) % kSlots;
            notes.push_back({kAgent, 1 + b * kSlots + s, b, s});
            codes.push_back(i % 2 ? ITEMCLI_NOTE_SLOT_LEFT : ITEMCLI_NOTE_SLOT_PLACED);
        }
        ExeSetContext(nullptr);
    }
};

Inventory& Shared() {
    static Inventory* inv = [] {
        BenchStartFrameSystem();
        return new Inventory;
    }();
    return *inv;
}

uint32_t Plain(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }

void PanesOnABurst(benchmark::State& state) {
    Inventory& d = Shared();
    ExeSetContext(d.block);
    const FrameId window = FrameCreate(FrameGetRoot(), 0, 35, Plain, 0, nullptr);
    for (uint32_t b = 0; b < kBags; ++b) {
        const InvBagCreate c{b};
        FrameCreate(window, INV_BAG_CONTINUOUS, b, InvBagProc, reinterpret_cast<uintptr_t>(&c), nullptr);
    }
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBurst; ++i) {
            std::vector<uint32_t>& n = d.notes[i];
            FrameBroadcast(d.codes[i], reinterpret_cast<uintptr_t>(n.data()), 0);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    FrameDestroy(window);
    ExeSetContext(nullptr);
}
BENCHMARK(PanesOnABurst)->Unit(benchmark::kMicrosecond);

void PlainLoopBound(benchmark::State& state) {
    Inventory& d = Shared();
    ExeSetContext(d.block);
    std::vector<InvBagRect> rects;
    uint32_t sink = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBurst; ++i) {
            const std::vector<uint32_t>& n = d.notes[i];
            const uint32_t item = d.codes[i] == ITEMCLI_NOTE_SLOT_PLACED ? n[1] : 0;
            InvBagLayout(INV_BAG_CONTINUOUS, 211, 206, n[2] * kSlots, kSlots, &rects);
            const InvBagRect& r = rects[n[3]];
            uint32_t state = 0;
            if (item && ItemCliItemExists(item)) state = ItemCliItemGetInfo(item)->type + ItemCliItemGetEquipSetMask(item);
            sink += uint32_t(r.x + r.y) + state;
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(int64_t(state.iterations()));
    ExeSetContext(nullptr);
}
BENCHMARK(PlainLoopBound)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"5 bag panes, a burst of 200 item notifications", "PanesOnABurst", "PlainLoopBound"}});
}
