// The frame event of a UI of 3,000 frames without text, when nothing
// changes and when one window moves, beside the bound: the graphics
// engine drawing the same models from one flat list (the device's
// validation, one viewport and one render per window, the end of the
// frame).
//
// Every frame carries one quad in content layer 0 (the base procedure's
// layer colour), so both sides hand the engine the same 3,000 models; the
// frame side also draws the pointer's quad.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Bench/BenchFrameSystem.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrRender.h"

namespace {

constexpr uint32_t kWindows = 30, kPanels = 9, kControls = 10;  // 30 x (1 + 9 x (1 + 10)) = 3,000

HGrDevice g_device;
std::vector<FrameId> g_windows;
std::vector<std::vector<FrameId>> g_subtrees;  // each window's frames, the window first

void Feed(uint32_t type, uint32_t ms) { FrameOnEvent(type, 4, &ms); }

void Tick() {
    Feed(FRAME_EVT_TIME, 16);
    Feed(FRAME_EVT_FRAME, 16);
}

FrameId Box(FrameId parent, uint32_t style, uint32_t childId, FramePoint at, FrameSize size) {
    const FrameId f = FrameCreate(parent, style, childId, nullptr, 0, nullptr);
    FrameAddHandler(f, FrameBaseProc, 0);  // paints a quad of the layer's colour
    FrameSetRect(f, at, size);
    FrameInvalidateLayers(f, 1);
    return f;
}

void BuildUi() {
    for (uint32_t w = 0; w < kWindows; ++w) {
        const FrameId win =
            Box(0, FRAME_STYLE_CLIP_CHILDREN, w, {float(20 + (w % 6) * 160), float(20 + (w / 6) * 140)}, {150, 130});
        g_windows.push_back(win);
        g_subtrees.push_back({win});
        for (uint32_t p = 0; p < kPanels; ++p) {
            const FrameId panel = Box(win, 0, p, {float(5 + (p % 3) * 48), float(5 + (p / 3) * 40)}, {45, 38});
            g_subtrees.back().push_back(panel);
            for (uint32_t c = 0; c < kControls; ++c)
                g_subtrees.back().push_back(
                    Box(panel, 0, c, {float(2 + (c % 5) * 8), float(2 + (c / 5) * 16)}, {7, 14}));
        }
    }
}

}  // namespace

void BenchEnsureFrameSystem() { g_device = BenchStartFrameSystem(); }

namespace {

void EnsureUi() {
    BenchEnsureFrameSystem();
    if (g_windows.empty()) {
        BuildUi();
        Tick();
        Tick();
    }
}

void BM_UiFrameUnchanged(benchmark::State& state) {
    EnsureUi();
    for (auto _ : state) Tick();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiFrameUnchanged);

void BM_UiFrameOneWindowMoves(benchmark::State& state) {
    EnsureUi();
    float x = 20;
    for (auto _ : state) {
        x = x == 20 ? 24 : 20;
        FrameSetPos(g_windows[0], {x, 20});
        Tick();
    }
    FrameSetPos(g_windows[0], {20, 20});
    Tick();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiFrameOneWindowMoves);

// The graphics engine drawing the same models from one flat list: per
// window its clip rectangle as the viewport and its models in one render.
struct FlatList {
    struct Run {
        GrViewport viewport;
        uint32_t   first, count;
    };
    std::vector<Run> runs;
    std::vector<HGrModel> models;

    FlatList() {
        for (uint32_t w = 0; w < kWindows; ++w) {
            const FrameRect r = FrameGetClipRect(g_windows[w]);
            const uint32_t first = uint32_t(models.size());
            for (FrameId f : g_subtrees[w]) {
                HandleRecord* m[4];
                const int32_t n = FrameContentCollectLayer(f, 0, m, 4);
                for (int32_t i = 0; i < n; ++i) models.push_back(m[i]);
            }
            runs.push_back({{r.left / 1024, r.bottom / 768, r.right / 1024, r.top / 768}, first,
                            uint32_t(models.size()) - first});
        }
    }
    bool Complete() const { return models.size() == kWindows * (1 + kPanels * (1 + kControls)); }
    void Draw() const {
        GrDeviceValidate(g_device);
        for (const Run& r : runs) {
            GrDeviceSetViewport(g_device, r.viewport);
            GrDeviceRender(g_device, r.count, models.data() + r.first, 0);
        }
        GrDeviceSetViewport(g_device, {0, 0, 1, 1});
        GrDeviceEndFrame(g_device);
    }
};

void BM_UiFlatBound(benchmark::State& state) {
    EnsureUi();
    const FlatList flat;
    if (!flat.Complete()) state.SkipWithError("a frame has no model");
    for (auto _ : state) flat.Draw();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiFlatBound);

// The same three measured side by side, one of each per round, so that
// the load of a shared machine weighs on all of them alike: the medians of
// the per-round times and their ratios to the bound.
void BM_UiInterleaved(benchmark::State& state) {
    EnsureUi();
    const FlatList flat;
    if (!flat.Complete()) state.SkipWithError("a frame has no model");
    using Clock = std::chrono::steady_clock;
    std::vector<double> bound, unchanged, moving;
    float x = 20;
    for (auto _ : state) {
        auto t0 = Clock::now();
        flat.Draw();
        auto t1 = Clock::now();
        Tick();
        auto t2 = Clock::now();
        x = x == 20 ? 24 : 20;
        FrameSetPos(g_windows[0], {x, 20});
        Tick();
        auto t3 = Clock::now();
        bound.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        unchanged.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        moving.push_back(std::chrono::duration<double, std::micro>(t3 - t2).count());
    }
    FrameSetPos(g_windows[0], {20, 20});
    Tick();
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double b = median(bound), u = median(unchanged), m = median(moving);
    state.counters["bound_us"] = b;
    state.counters["unchanged_x"] = u / b;
    state.counters["moving_x"] = m / b;
}
BENCHMARK(BM_UiInterleaved)->MinTime(2.0);

// For reading the figures: the graphics engine replaying the render
// cache's own viewports and batches from a flat copy of its command list.
// The frame order draws every window's frames by depth (all windows, then
// all panels, then all controls), so it needs three renders per window
// where the bound needs one; this side shows what that split costs the
// engine, and the frame event beside it what the frame system adds.
void BM_UiEngineCacheBatches(benchmark::State& state) {
    EnsureUi();
    Tick();
    struct Step {
        bool       draw;
        GrViewport viewport;
        uint32_t   first, count;
    };
    std::vector<Step> steps;
    uint32_t n = 0, m = 0;
    const FrameCacheCommand* c = FrameCacheGetCommands(&n);
    HandleRecord* const* list = FrameCacheGetModels(&m);
    std::vector<HGrModel> models(list, list + m);
    for (uint32_t i = 0; i < n; ++i) {
        if (c[i].kind == FRAME_CACHE_DRAW) {
            steps.push_back({true, {}, c[i].a, c[i].b});
        } else if (c[i].kind != FRAME_CACHE_NOTICE) {
            FrameId f = FrameCacheCommandFrame(c[i].a);
            if (c[i].kind == FRAME_CACHE_FRAME_VIEWPORT) f = FrameGetParent(f);
            const FrameRect r = f ? FrameGetClipRect(f) : FrameRect{0, 0, 1024, 768};
            steps.push_back({false, {r.left / 1024, r.bottom / 768, r.right / 1024, r.top / 768}, 0, 0});
        }
    }
    for (auto _ : state) {
        GrDeviceValidate(g_device);
        for (const Step& s : steps) {
            if (s.draw) GrDeviceRender(g_device, s.count, models.data() + s.first, 0);
            else GrDeviceSetViewport(g_device, s.viewport);
        }
        GrDeviceSetViewport(g_device, {0, 0, 1, 1});
        GrDeviceEndFrame(g_device);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiEngineCacheBatches);

}  // namespace
