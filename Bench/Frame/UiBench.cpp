// The frame event of a UI of 3,000 frames without text, when nothing
// changes and when one window moves, beside the bound: the graphics
// engine's own work for one frame of the same UI taken from one flat list
// (the device's validation, one viewport per window, the end of the frame).
//
// The frames' content layers are not built in this tree, so neither side
// draws models: the comparison measures what the frame system adds around
// the graphics engine's frame (the per-frame broadcasts, the timer pass,
// the layout pass, the render cache's replay of its command list).
#include <benchmark/benchmark.h>

#include <vector>

#include "Engine/Dx/DxHandlersPlaceholder.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"

namespace {

constexpr uint32_t kWindows = 30, kPanels = 9, kControls = 10;  // 30 x (1 + 9 x (1 + 10)) = 3,000

HGrDevice g_device;
std::vector<FrameId> g_windows;

void Feed(uint32_t type, uint32_t ms) { FrameOnEvent(type, 4, &ms); }

void Tick() {
    Feed(FRAME_EVT_TIME, 16);
    Feed(FRAME_EVT_FRAME, 16);
}

void BuildUi() {
    for (uint32_t w = 0; w < kWindows; ++w) {
        const FrameId win = FrameCreate(0, FRAME_STYLE_CLIP_CHILDREN, w, nullptr, 0, nullptr);
        FrameSetRect(win, {float(20 + (w % 6) * 160), float(20 + (w / 6) * 140)}, {150, 130});
        g_windows.push_back(win);
        for (uint32_t p = 0; p < kPanels; ++p) {
            const FrameId panel = FrameCreate(win, 0, p, nullptr, 0, nullptr);
            FrameSetRect(panel, {float(5 + (p % 3) * 48), float(5 + (p / 3) * 40)}, {45, 38});
            for (uint32_t c = 0; c < kControls; ++c) {
                const FrameId ctl = FrameCreate(panel, 0, c, nullptr, 0, nullptr);
                FrameSetRect(ctl, {float(2 + (c % 5) * 8), float(2 + (c / 5) * 16)}, {7, 14});
            }
        }
    }
}

}  // namespace

void BenchEnsureFrameSystem() {
    if (g_device) return;
    for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op)
        DxPlaceholderSetHandler(op, [](DxDevice*, const DdiCommand*) -> uint32_t { return 0; });
    g_device = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
    static const FrameEventServices services{nullptr, nullptr, nullptr,
                                             [](uint32_t* w, uint32_t* h) {
                                                 *w = 1024;
                                                 *h = 768;
                                             },
                                             nullptr, nullptr};
    FrameSetEventServices(&services);
    FrameInit(g_device);
}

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

// The graphics engine's frame for the same UI from one flat list.
void BM_UiFlatBound(benchmark::State& state) {
    EnsureUi();
    std::vector<GrViewport> flat;
    for (FrameId w : g_windows) {
        const FrameRect r = FrameGetClipRect(w);
        flat.push_back({r.left / 1024, r.bottom / 768, r.right / 1024, r.top / 768});
    }
    for (auto _ : state) {
        GrDeviceValidate(g_device);
        for (const GrViewport& v : flat) GrDeviceSetViewport(g_device, v);
        GrDeviceSetViewport(g_device, {0, 0, 1, 1});
        GrDeviceEndFrame(g_device);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiFlatBound);

}  // namespace
