// Layout object benchmark beside its bound in the same run: Measure plus
// Apply of a dialog of 200 child frames in nested rows and columns, against
// a flat loop that places the same 200 frames at the rectangles the layout
// gave them (precomputed). Layouts per second; the ratio is printed at the
// end (goal: within 4 times the bound, a ratio of at least 0.25).
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/BenchRatio.h"
#include "Bench/Controls/BenchRoot.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrSystem.h"

namespace {

constexpr uint32_t kRows = 10, kPerRow = 20;  // 200 frames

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

    Dialog() {
        frame = FrameCreate(BenchControlsRoot(), 0, 2, nullptr, 0, nullptr);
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

Dialog& D() {
    static Dialog d;
    return d;
}

void BM_LayoutMeasureApply(benchmark::State& state) {
    Dialog& d = D();
    const uint64_t before = g_queries;
    for (auto _ : state) d.Run();
    state.SetItemsProcessed(state.iterations());
    // Each Measure and Apply asks the frames for their size again.
    state.counters["queries"] = double(g_queries - before) / double(state.iterations());
}
BENCHMARK(BM_LayoutMeasureApply);

void BM_FlatPlace(benchmark::State& state) {
    Dialog& d = D();
    for (auto _ : state) {
        for (size_t i = 0; i < d.kids.size(); ++i) {
            const FrameRect& q = d.placed[i];
            FrameSetRect(d.kids[i], {q.left, q.bottom}, {q.right - q.left, q.top - q.bottom});
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlatPlace);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"Measure+Apply, 200-child dialog", "BM_LayoutMeasureApply", "BM_FlatPlace"},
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
