// Building the character selector for 36 characters on headless OpenGL (the
// Direct3D 8 back end), up to its first complete frame: the summaries
// decoded, each preview model made and dressed from the stand-in
// composites, the selector and its carousel made, and the first frame drawn
// with the card pictures rendered into the selector's render targets;
// against the same 36 card quads drawn from textures made beforehand by a
// frame that only paints them (the bound). Both sides end with reading the
// back buffer, so the device's work is in the time. Each iteration runs the
// two in turn, in wall-clock time, and reports milliseconds of each, the
// split of the selector's time (cards added / first frame), the time of a
// frame with neither (clear, present and read, which both sides contain),
// and selector / bound (goal: at most 5).
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Client/Net/GcAppMsg.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgMem.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Engine/Dx/DxDevice.h"
#include "Engine/Dx/DxHandlers.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Ui/Pregame/UiChModel.h"
#include "Ui/Pregame/UiChSelector.h"
#include "Ui/Pregame/UiChSummary.h"

namespace {

constexpr uint32_t kCharacters = 36, kW = 1024, kH = 768;
// The selector where the select screen puts it: the screen's width, 224
// high, 88 above the screen's foot.
constexpr FramePoint kSelectorAt{0, 88};
constexpr FrameSize  kSelectorSize{1024, 224};

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

const FrameEventServices* Services() {
    static const FrameEventServices s{
        [](uint32_t) {},
        [](uint32_t) {},
        [] { return 0u; },
        [](uint32_t* w, uint32_t* h) {
            *w = kW;
            *h = kH;
        },
        [](HandleRecord*) {},
        [](uint32_t) {},
    };
    return &s;
}

HGrDevice g_device;
std::vector<uint32_t> g_pixels(size_t(kW) * kH);

void Step() {
    uint32_t ms = 16;
    FrameOnEvent(FRAME_EVT_TIME, 4, &ms);
    FrameOnEvent(FRAME_EVT_FRAME, 4, &ms);
    const uint32_t size[2] = {kW, kH};
    GrDeviceReadPixels(g_device, IMG_FMT_ARGB8888, size, g_pixels.data());
}

// The world's part of each frame: the screen cleared before the UI draws.
uint32_t ClearProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_BEFORE_RENDER) {
        GrDeviceClear(g_device, 3, 0xFF202830u);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

struct Character {
    GcCharacterSummary summary{};
};

// 36 characters of every chapter and region, each with items.
std::vector<Character> Characters() {
    std::vector<Character> out(kCharacters);
    for (uint32_t i = 0; i < kCharacters; ++i) {
        CUiChSummary d;
        UiChSummaryReset(&d, (i * 37) % 877);
        d.campaign = 1 + i % 4;
        d.appearance = 0x1000u * i + 0x35u;
        d.level = 1 + i % 20;
        Array<uint8_t> bytes(64);
        UiChSummaryEncode(&d, &bytes);
        GcCharacterSummary& s = out[i].summary;
        const std::u16string name = u"Bench" + std::u16string(1, char16_t(u'A' + i % 26)) +
                                    std::u16string(1, char16_t(u'a' + i / 26));
        name.copy(s.name, 19);
        s.dataSize = bytes.count;
        std::memcpy(s.data, bytes.data, bytes.count);
    }
    return out;
}

// The bound: one frame whose paint lays the 36 card quads, side by side as
// the carousel's row would, from materials made before.
std::vector<HGrMaterial> g_prepared;
uint32_t QuadsProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT) {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        if (c->layers & 1u) {
            const float side = 128.0f, step = (c->width - side) / float(kCharacters - 1);
            for (uint32_t i = 0; i < g_prepared.size(); ++i) {
                const float x = step * float(i);
                FrameAddImage(rec->frame, {x, 40, x + side, 40 + side}, g_prepared[i], {1, 1}, {0, 0}, 0, nullptr);
            }
        }
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

std::string g_home;
HArchive    g_archive;
PropBlock*  g_context;

bool g_frames;

// Everything Start made goes, so that the process ends with no timer, frame
// or device left.
void Stop() {
    if (g_frames) {
        FrameDestroyChildren(FrameGetRoot());
        for (HGrMaterial m : g_prepared) HandleClose(m);
        g_prepared.clear();
        FrameShutdown();
        FrameReleaseDeadIds();
        g_frames = false;
    }
    if (g_device) HandleClose(g_device);
    g_device = nullptr;
    GfxClearExecutionSetting();
    GfxSetMachine(GfxMachineUsual());
    ExeSetContext(nullptr);
    if (g_context) PropDestroy(g_context);
    g_context = nullptr;
    FileSetDefaultArchive(nullptr);
    if (g_archive) HandleClose(g_archive);
    g_archive = nullptr;
    if (!g_home.empty()) std::system(("rm -rf '" + g_home + "'").c_str());
    g_home.clear();
}

bool Start() {
    char dir[] = "/tmp/chselectorbench.XXXXXX";
    if (!mkdtemp(dir)) return false;
    g_home = dir;
    static const bool io = (ExeIoStart(), true);
    (void)io;
    char16_t path[512];
    StrFromUtf8(path, 512, (g_home + "/Vy.dat").c_str());
    uint32_t error = 0;
    // The card frames, the region pictures and the backdrop name archive
    // files: an empty archive answers that they are missing, as the
    // picture tests' scenes do.
    g_archive = FileOpenArchive(path, FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
    if (!g_archive) return false;
    FileSetDefaultArchive(g_archive);
    // The interactive context the client's main thread runs in (its random
    // numbers drive the preview models' idles).
    g_context = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(g_context);
    TimeSet(0x10000, TIME_FILETIME_2001);
    GfxMachine machine = GfxMachineUsual();
    machine.adapters[0].desktop = {1600, 1200, 60, D3DFMT_X8R8G8B8};
    GfxSetMachine(machine);
    GfxSetExecution(GfxExecution::Headless);
    GfxLog().SetEnabled(false);
    g_device = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
    if (!g_device) return false;
    GrDeviceSetProp(g_device, 2, 10, kW);
    GrDeviceSetProp(g_device, 2, 11, kH);
    GrDeviceSetActivePropSet(g_device, 2);
    if (!GrDeviceValidate(g_device)) return false;
    const DxDevice* dx = DxDdiDevice(GrDeviceGetId(g_device));
    if (!dx || !dx->d3dDevice || !GfxGlAttached(dx->d3dDevice->Core())) return false;
    FrameSetEventServices(Services());
    FrameInit(g_device);
    g_frames = true;
    const FrameId clear = FrameCreate(FrameGetRoot(), 0, 90, ClearProc, 0, nullptr);
    FrameRegisterBroadcast(clear, FRAME_MSG_BEFORE_RENDER);
    for (uint32_t i = 0; i < kCharacters; ++i) {
        HGrTexture t = GrTexCreateSolid(0xFF000000u | (0x404040u + i * 0x030507u));
        const int32_t op = 0;
        g_prepared.push_back(GrMaterialCreate(1, &t, &op, nullptr, nullptr, nullptr, 0x380, 0));
        HandleClose(t);
    }
    Step();
    return true;
}

void BM_UiChSelectorFirstFrame(benchmark::State& state) {
    if (!Start()) {
        Stop();
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    const std::vector<Character> characters = Characters();
    double selector = 0, adding = 0, bound = 0, previews = 0, empty = 0;
    for (auto _ : state) {
        // A frame without either: the clear, the present and the read.
        const double e0 = Now();
        Step();
        empty += Now() - e0;
        const double t0 = Now();
        const FrameId f = FrameCreate(FrameGetRoot(), 0x80, 21, UiChSelectorProc, 0, u"Selector");
        FrameSetRect(f, kSelectorAt, kSelectorSize);
        for (const Character& c : characters) {
            CUiChSummary d;
            UiChSummaryDecode(&d, c.summary.dataSize, c.summary.data, nullptr);
            CUiChModel* m = UiChModelCreate();
            UiChModelSetAppearance(m, d.appearance);
            UiChModelDressDefault(m, d.campaign ? d.campaign : 1, 0);
            const UiChSelectorAddRecord add{&c.summary, m};
            FrameSendMessage(f, UI_CH_SELECTOR_MSG_ADD, reinterpret_cast<uintptr_t>(&add), 0);
            HandleObjectRelease(m);
        }
        const double t1 = Now();
        Step();
        const double t2 = Now();
        previews += UiChSelectorPreviewsAvailable(f);
        FrameDestroy(f);
        Step();

        const double t3 = Now();
        const FrameId q = FrameCreate(FrameGetRoot(), 0, 22, QuadsProc, 0, nullptr);
        FrameSetRect(q, kSelectorAt, kSelectorSize);
        Step();
        const double t4 = Now();
        FrameDestroy(q);
        Step();

        selector += t2 - t0;
        adding += t1 - t0;
        bound += t4 - t3;
    }
    const double n = double(state.iterations());
    state.counters["ours"] = selector / n * 1e3;
    state.counters["peer"] = bound / n * 1e3;
    state.counters["adding_ms"] = adding / n * 1e3;
    state.counters["first_frame_ms"] = (selector - adding) / n * 1e3;
    state.counters["previews"] = previews / n;
    state.counters["empty_frame_ms"] = empty / n * 1e3;
    state.counters["ratio"] = bound > 0 ? selector / bound : 0;
    Stop();
}
BENCHMARK(BM_UiChSelectorFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

