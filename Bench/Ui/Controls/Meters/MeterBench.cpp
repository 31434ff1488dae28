// 500 meters and progress bars (250 meters cycling through the colour
// types, 250 bars through the four colours) whose values change every
// frame, updated and drawn by the frame event; against the bound: the
// graphics engine drawing 500 textured quads from models prepared
// beforehand (the device's validation, one render of the 500 and the end of
// the frame). Both run on the recording device that takes every command and
// does nothing with it, so the figures are the client's own work. Each
// round runs the two in turn and the medians of the round times are
// compared: frames per second of each and ours / bound as a speed (goal:
// within 3 times the bound, a ratio of at least 0.33).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Bench/BenchRatio.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrView.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Controls/UiCtlProgress.h"
#include "Tests/Support/TestScratch.h"

namespace {

constexpr uint32_t kColumns = 20, kRows = 25, kBars = kColumns * kRows;  // 500
constexpr float    kW = 46, kH = 14, kStepX = 50, kStepY = 30;
constexpr uint32_t kMaximum = 1000;

// An uncompressed 32-bit TGA of one opaque colour.
std::vector<uint8_t> SolidTga(uint32_t w, uint32_t h, uint32_t rgb) {
    std::vector<uint8_t> out{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h),
                             uint8_t(h >> 8), 32, 0x28};
    for (uint32_t i = 0; i < w * h; ++i) {
        out.push_back(uint8_t(rgb));
        out.push_back(uint8_t(rgb >> 8));
        out.push_back(uint8_t(rgb >> 16));
        out.push_back(255);
    }
    return out;
}
void Put(uint32_t id, uint32_t w, uint32_t h) {
    HFile f = FileOpen(UiCtlArtName(id), FILE_FLAG_WRITE, nullptr);
    if (!f) std::abort();
    const std::vector<uint8_t> tga = SolidTga(w, h, 0x204060u + id * 0x030507u);
    FileWrite(f, tga.data(), uint32_t(tga.size()));
    HandleClose(f);
}

uint32_t PrefFlag(uint32_t) { return 0; }

void Tick() {
    uint32_t ms = 16;
    FrameOnEvent(FRAME_EVT_TIME, 4, &ms);
    FrameOnEvent(FRAME_EVT_FRAME, 4, &ms);
}

struct World {
    HGrDevice            device = nullptr;
    HArchive             archive = nullptr;
    PropBlock*           block = nullptr;
    std::vector<FrameId> bars;
    std::vector<HGrModel> quads;  // the bound's prepared models
    HGrMaterial          material = nullptr;
    uint32_t             frame = 0;

    World() {
        const std::string path = TestScratchForProcess("meter-bench") + "/art.dat";
        const std::u16string wide(path.begin(), path.end());
        archive = FileOpenArchive(wide.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        if (!archive) std::abort();
        FileSetDefaultArchive(archive);
        // The skins' images: meter cells, borders, highlights and arrows;
        // the bar's four colours, border and pulses.
        for (uint32_t id = UI_METER_CELL_FILE_FIRST; id <= UI_METER_CELL9_FILE; ++id) Put(id, 16, 16);
        Put(UI_METER_BORDER_WIDE_FILE, 32, 32);
        for (uint32_t id : {UI_METER_BORDER_FILE, UI_METER_HIGHLIGHT0_FILE, UI_METER_HIGHLIGHT1_FILE,
                            UI_METER_HIGHLIGHT_BOTH_FILE})
            Put(id, 16, 16);
        Put(UI_PROGRESS_ARROWS_FILE, 32, 16);
        for (uint32_t c = 0; c < 4; ++c) Put(UI_PROGRESS_BAR_FILE_FIRST + c, 256, 16);
        for (uint32_t id : {UI_PROGRESS_BAR_BORDER_FILE, UI_PROGRESS_BAR_PULSE0_FILE, UI_PROGRESS_BAR_PULSE1_FILE})
            Put(id, 32, 32);

        for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op)
            DxDdiTestSetHandler(op, [](DxDevice*, const DdiCommand*) -> uint32_t { return 0; });
        device = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
        static const FrameEventServices services{nullptr, nullptr, nullptr,
                                                 [](uint32_t* w, uint32_t* h) {
                                                     *w = 1024;
                                                     *h = 768;
                                                 },
                                                 nullptr, nullptr};
        FrameSetEventServices(&services);
        FrameInit(device);
        static const CtlServices ctl{nullptr, nullptr, nullptr, nullptr, nullptr, PrefFlag, nullptr};
        CtlSetServices(&ctl);
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        if (TimeGetMode() == TIME_MODE_CONTEXT) TimeSet(1000, TIME_FILETIME_2001);

        for (uint32_t i = 0; i < kBars; ++i) {
            const bool     meter = i % 2 == 0;
            const FrameId  f = FrameCreate(FrameGetRoot(), 0, 1 + i, meter ? UiCtlMeterProc : UiCtlProgressBarProc, 0,
                                           nullptr);
            const FramePoint at{8 + float(i % kColumns) * kStepX, 8 + float(i / kColumns) * kStepY};
            FrameSetRect(f, at, {kW, kH});
            FrameSendMessage(f, CTL_PROGRESS_MSG_SET_MAXIMUM, kMaximum, 0);
            if (meter) FrameSendMessage(f, UI_METER_MSG_COLOR_TYPE, (i / 2) % 9, 0);
            else FrameSendMessage(f, UI_PROGRESS_BAR_MSG_COLOR, (i / 2) % 4, 0);
            bars.push_back(f);
        }
        Update();
        Tick();
        Tick();

        HGrTexture t = GrTexCreateSolid(0xFF406080u);
        const int32_t op = 7;
        material = GrMaterialCreate(1, &t, &op, nullptr, nullptr, nullptr, FRAME_MODEL_MATERIAL_FLAGS, 0);
        HandleClose(t);
        // Placed once, as the frame system places a model: the screen's
        // orthographic projection and the identity move.
        for (uint32_t st : {GR_STACK_PROJECTION, GR_STACK_VIEW, GR_STACK_MODEL}) {
            GrTransPush(st);
            GrTransIdentity(st);
        }
        GrTransOrtho(GR_STACK_PROJECTION, GrRect{0, 0, 1024, 768}, 1.0f);
        for (uint32_t i = 0; i < kBars; ++i) {
            const float x = 8 + float(i % kColumns) * kStepX, y = 8 + float(i / kColumns) * kStepY;
            quads.push_back(FrameModelQuad({x, y, x + kW, y + kH}, 0, 0, 1, 1, material));
            GrModelSetView(quads.back());
            GrModelSetTransform(quads.back(), 0);
        }
        for (uint32_t st : {GR_STACK_PROJECTION, GR_STACK_VIEW, GR_STACK_MODEL}) GrTransPop(st, 1);
    }
    // Every bar a new value this frame.
    void Update() {
        ++frame;
        for (uint32_t i = 0; i < kBars; ++i)
            FrameSendMessage(bars[i], CTL_PROGRESS_MSG_SET_VALUE, (frame * 7 + i * 13) % (kMaximum + 1), 0);
    }
    void DrawBound() const {
        GrDeviceValidate(device);
        GrDeviceSetViewport(device, {0, 0, 1, 1});
        GrDeviceRender(device, uint32_t(quads.size()), quads.data(), 0);
        GrDeviceEndFrame(device);
    }
};
World& TheWorld() {
    static World w;
    return w;
}

double Median(std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_Meters500(benchmark::State& state) {
    World& w = TheWorld();
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, bound;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        w.Update();
        Tick();
        const auto t1 = Clock::now();
        w.DrawBound();
        const auto t2 = Clock::now();
        ours.push_back(std::chrono::duration<double>(t1 - t0).count());
        bound.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    const double a = Median(ours), b = Median(bound);
    state.counters["ours"] = a > 0 ? 1 / a : 0;   // frames per second
    state.counters["peer"] = b > 0 ? 1 / b : 0;
    state.counters["ratio"] = a > 0 ? b / a : 0;  // speed of ours over the bound's
    state.counters["ours_us"] = a * 1e6;
    state.counters["bound_us"] = b * 1e6;
}
BENCHMARK(BM_Meters500)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    const int rc = BenchRatioMain(argc, argv, {{"500 meters and bars, frames/s", "BM_Meters500/min_time:2.000", ""}});
    World& w = TheWorld();
    for (HGrModel m : w.quads) HandleClose(m);
    HandleClose(w.material);
    FrameShutdown();
    HandleClose(w.device);
    ExeSetContext(nullptr);
    PropDestroy(w.block);
    FileSetDefaultArchive(nullptr);
    HandleClose(w.archive);
    return rc;
}
