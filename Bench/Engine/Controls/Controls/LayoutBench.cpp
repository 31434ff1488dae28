// Layout object benchmark beside its bounds in the same run: Measure plus
// Apply of a dialog of child frames in ten nested rows and columns (50, 200
// and 800 children), against a flat loop that places the same frames at
// the rectangles the layout gave them (precomputed), and against the floor
// any layout of these frames pays: each Measure and each Apply asks every
// child for its size (FrameMeasure) at least once, and Apply places each.
// Layouts per second; the ratios and fitted orders of growth are printed at
// the end (goal: within 4 times the flat bound, a ratio of at least 0.25).
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Bench/Engine/Controls/Controls/BenchRoot.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrSystem.h"

namespace {

constexpr uint32_t kRows = 10;  // frames per row: a tenth of the dialog's

uint64_t g_queries = 0;  // size queries the children answered

// Every child answers the size query with a size of its own.
uint32_t Child(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_SIZE_QUERY) {
        ++g_queries;
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        const uint32_t id = FrameGetChildId(rec->frame);
        q->answer[0] = float(20 + id % 7);
        q->answer[1] = float(12 + id % 5);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

struct Dialog {
    FrameId              frame = 0;
    Ui::CCtlLayout       layout;
    std::vector<FrameId> kids;
    std::vector<FrameRect> placed;

    explicit Dialog(uint32_t frames) {
        const uint32_t kPerRow = frames / kRows;
        frame = FrameCreate(BenchControlsRoot(), 0, 1000 + frames, nullptr, 0, nullptr);
        FrameSetRect(frame, {0, 0}, {1200, 800});
        CtlLayoutSetFrame(&layout, frame);
        // A column of rows; each row holds frames and a small column of two
        // (label over value), separated by gaps, as the option pages do.
        layout.BeginColumn(3, 0, true)->SetMargins({5, 5, 5, 5});
        uint32_t id = 1;
        for (uint32_t r = 0; r < kRows; ++r) {
            layout.BeginRow(3, 0, true);
            for (uint32_t i = 0; i < kPerRow;) {
                if (i % 5 == 3) {
                    layout.BeginColumn(0, 0, true);
                    Add(id++, 0, 0);
                    Add(id++, 0, 0);
                    layout.EndGroup();
                    i += 2;
                } else {
                    Add(id++, i % 5 == 4 ? 3 : 0, 1)->SetSize({60, 0}, 1);
                    ++i;
                }
                layout.AddGap(2, 0, 0);
            }
            layout.EndGroup();
            layout.AddGap(4, 0, 0);
        }
        layout.EndGroup();
        Run();
        for (FrameId k : kids) {
            FramePlacement p;
            FrameGetPlacement(k, &p);
            placed.push_back({p.left, p.bottom, p.right, p.top});
        }
    }
    Ui::CLayout::SizeNode* Add(uint32_t id, uint32_t h, uint32_t v) {
        kids.push_back(FrameCreate(frame, 0, id, Child, 0, nullptr));
        return layout.AddFrame(id, h, v, true);
    }
    void Run() {
        const FrameSize need = layout.Measure({1200, 800});
        FrameRect r{0, 0, 1200, 800};
        layout.Apply(&r);
        benchmark::DoNotOptimize(need);
        benchmark::DoNotOptimize(r);
    }
};

Dialog& D(const benchmark::State& state) {
    static std::map<int64_t, Dialog*> dialogs;
    Dialog*& d = dialogs[state.range(0)];
    if (!d) d = new Dialog(uint32_t(state.range(0)));
    return *d;
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(50)->Arg(200)->Arg(800)->Complexity(); }

void BM_LayoutMeasureApply(benchmark::State& state) {
    Dialog& d = D(state);
    const uint64_t before = g_queries;
    for (auto _ : state) d.Run();
    state.SetItemsProcessed(state.iterations());
    // Each Measure and Apply asks the frames for their size again.
    state.counters["queries"] = double(g_queries - before) / double(state.iterations());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LayoutMeasureApply)->Apply(Sizes);

void BM_FlatPlace(benchmark::State& state) {
    Dialog& d = D(state);
    for (auto _ : state) {
        for (size_t i = 0; i < d.kids.size(); ++i) {
            const FrameRect& q = d.placed[i];
            FrameSetRect(d.kids[i], {q.left, q.bottom}, {q.right - q.left, q.top - q.bottom});
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FlatPlace)->Apply(Sizes);

// The floor: every child asked for its size twice (once for Measure, once
// for Apply) with the room the layout gave it, and placed there.
void BM_AskTwiceAndPlace(benchmark::State& state) {
    Dialog& d = D(state);
    for (auto _ : state) {
        for (size_t i = 0; i < d.kids.size(); ++i) {
            const FrameRect& q = d.placed[i];
            const FrameSize room{q.right - q.left, q.top - q.bottom};
            benchmark::DoNotOptimize(FrameMeasure(d.kids[i], room));
            benchmark::DoNotOptimize(FrameMeasure(d.kids[i], {room.width + 1, room.height}));
            FrameSetRect(d.kids[i], {q.left, q.bottom}, {room.width, room.height});
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AskTwiceAndPlace)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"Measure+Apply / flat place", "BM_LayoutMeasureApply", "BM_FlatPlace"},
                           {"Measure+Apply / ask twice + place", "BM_LayoutMeasureApply", "BM_AskTwiceAndPlace"},
                           {"Add sorted, random keys", "BM_FrameListAddSortedRandom", "BM_StableSortRandom"},
                           {"Add sorted, ascending keys", "BM_FrameListAddSortedAscending", "BM_StableSortAscending"},
                           {"Add then sort, random keys", "BM_FrameListAddThenSortRandom", "BM_StableSortRandom"},
                           {"Unsorted add (floor) / stable_sort", "BM_FrameListAddUnsorted", "BM_StableSortRandom"},
                           {"Add sorted, random / frames+stable_sort", "BM_FrameListAddSortedRandom",
                            "BM_FramesStableSortRandom"},
                           {"Add sorted, asc. / frames+stable_sort", "BM_FrameListAddSortedAscending",
                            "BM_FramesStableSortAscending"},
                           {"Add sorted, asc. / unsorted add", "BM_FrameListAddSortedAscending",
                            "BM_FrameListAddUnsorted"}});
}
