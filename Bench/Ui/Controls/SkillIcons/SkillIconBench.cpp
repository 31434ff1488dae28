// A skill bar of 8 icons and a skill list of 400 icons (GmCtlSkImageProc),
// every one with its overlays animating (charge fill with a countdown,
// animated loop, recharge sweep, activation bar, key label), redrawn frame
// after frame; against the peer: a benchmark-only frame that draws the same
// textured quads (the icon, the two bands of the fill, the loop cell and the
// key cell of each icon) as one model each, built once and drawn every
// frame (what the icons cost beyond drawing their quads is the animation).
// Both sides run one frame event of the frame system on a device whose
// driver does nothing. Frames per second; the ratio is printed at the end
// (goal: within 2 times the peer, a ratio of at least 0.5). The third
// benchmark takes turns, eight frames of each side at a time, and reports
// the medians, so that the load of a shared machine weighs on both alike.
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
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Ui/Controls/GmCtlSkImage.h"

namespace {

constexpr uint32_t kBar = 8, kList = 400;
constexpr float    kBarSize = 48, kListSize = 32;
// Quads a fully dressed icon draws: the icon, two fill bands, the loop cell
// and the key cell (the sweep and the bar are the client controls'
// placeholders and draw nothing of their own).
constexpr uint32_t kQuadsPerIcon = 5;

void Feed(uint32_t type, uint32_t ms) { FrameOnEvent(type, 4, &ms); }
void FrameEventOnce() {
    Feed(FRAME_EVT_TIME, 16);
    Feed(FRAME_EVT_FRAME, 16);
}

uint32_t IconFile(uint32_t skill) { return 800000 + skill; }

struct Peer {
    std::vector<FrameRect> icons;
    HGrMaterial            material = nullptr;
};
Peer g_peer;

uint32_t PeerProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT && (reinterpret_cast<const FrameContentRecord*>(w)->layers & 1u)) {
        for (const FrameRect& r : g_peer.icons) {
            const float h = r.bottom + (r.top - r.bottom) * 0.5f;
            FrameAddImage(rec->frame, r, g_peer.material, {1, 1}, {0, 0}, 0, nullptr);
            FrameAddImage(rec->frame, {r.left, h, r.right, r.top}, g_peer.material, {1, 0}, {0, 0}, 0, nullptr);
            FrameAddImage(rec->frame, {r.left, r.bottom, r.right, h}, g_peer.material, {1, 0.5f}, {0, 0}, 0, nullptr);
            FrameAddImage(rec->frame, r, g_peer.material, {0.25f, 0.25f}, {0.25f, 0}, 0, nullptr);
            const float k = std::min(24.0f, r.right - r.left);
            FrameAddImage(rec->frame, {r.right - k, r.bottom, r.right, r.bottom + k}, g_peer.material, {0.2f, 0.2f},
                          {0, 0}, 0, nullptr);
        }
    }
    return FrameCallNext(rec, w, l);
}

struct World {
    HGrDevice          device = nullptr;
    HArchive           archive = nullptr;
    PropBlock*         block = nullptr;
    FrameId            ours = 0, peer = 0;
    std::vector<FrameId> icons;

    World() {
        // An empty scratch archive: the icons' files are content still to
        // come, drawn with the engine's placeholder texture.
        char dir[] = "/tmp/vy-skillicon-bench-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        const std::string path = std::string(dir) + "/icons.dat";
        const std::u16string wide(path.begin(), path.end());
        archive = FileOpenArchive(wide.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        FileSetDefaultArchive(archive);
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
        GmCtlSkImageSetIconFileProc(IconFile);
        // The overlays' random generator: a context of the frames' own,
        // entered once the device and the frame system exist outside it.
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        if (TimeGetMode() == TIME_MODE_CONTEXT) TimeSet(1000, TIME_FILETIME_2001);

        ours = FrameCreate(FrameGetRoot(), 0, 1, nullptr, 0, nullptr);
        FrameSetRect(ours, {0, 0}, {1024, 768});
        peer = FrameCreate(FrameGetRoot(), 0, 2, PeerProc, 0, nullptr);
        FrameSetRect(peer, {0, 0}, {1024, 768});
        HGrTexture tex = GrTexCreateSolid(0xFF806040u);
        const int32_t  op = 0;
        const uint32_t sf = 0;
        g_peer.material = GrMaterialCreate(1, &tex, &op, &sf, nullptr, nullptr, 0x3E0, 0);
        HandleClose(tex);

        // The bar along the bottom, the list in rows of 20 above it.
        for (uint32_t i = 0; i < kBar + kList; ++i) {
            const bool     bar = i < kBar;
            const float    s = bar ? kBarSize : kListSize;
            const uint32_t n = bar ? i : i - kBar;
            const float    x = bar ? 300 + n * (s + 2) : 10 + (n % 20) * (s + 2);
            const float    y = bar ? 10 : 80 + (n / 20) * (s + 2);
            const FrameId  icon = FrameCreate(ours, GM_SK_IMAGE_STYLE_TYPED, i + 1, GmCtlSkImageProc, 0, nullptr);
            FrameSetRect(icon, {x, y}, {s, s});
            FrameSendMessage(icon, GM_SK_IMAGE_MSG_SET_SKILL, 1 + i % 300, 0);
            icons.push_back(icon);
            g_peer.icons.push_back({x, y, x + s, y + s});
        }
        Dress();
        FrameEventOnce();
        FrameEventOnce();
    }
    // Every overlay switched on, the timed ones with long times so they keep
    // animating for the whole run.
    void Dress() {
        for (uint32_t i = 0; i < icons.size(); ++i) {
            const FrameId        f = icons[i];
            const GmSkImageCharge charge{1, 3};
            const GmSkImageTimes recharge{1e6f, 2e6f}, activation{1e6f, 2e6f};
            const float          countdown = 1e6f;
            FrameSendMessage(f, GM_SK_IMAGE_MSG_CHARGE, reinterpret_cast<uintptr_t>(&charge), 0);
            FrameSendMessage(f, GM_SK_IMAGE_MSG_COUNTDOWN, reinterpret_cast<uintptr_t>(&countdown), 0);
            FrameSendMessage(f, GM_SK_IMAGE_MSG_RECHARGE, reinterpret_cast<uintptr_t>(&recharge), 0);
            FrameSendMessage(f, GM_SK_IMAGE_MSG_ACTIVATION, reinterpret_cast<uintptr_t>(&activation), 0);
            FrameSendMessage(f, GM_SK_IMAGE_MSG_LOOP, 1, 0);
            FrameSendMessage(f, GM_SK_IMAGE_MSG_KEY, 49 + i % 9, 0);
        }
    }
};
World& TheWorld() {
    static World w;
    return w;
}

void OursFrame(World& w) {
    FrameShow(w.peer, false);
    FrameShow(w.ours, true);
    FrameEventOnce();
}
void PeerFrame(World& w) {
    FrameShow(w.ours, false);
    FrameShow(w.peer, true);
    FrameEventOnce();
}

void BM_SkillIcons408Animating(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) OursFrame(w);
    state.SetItemsProcessed(state.iterations());
    state.counters["quads"] = double((kBar + kList) * kQuadsPerIcon);
}

void BM_PeerQuads408(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) PeerFrame(w);
    state.SetItemsProcessed(state.iterations());
}

// The turns are runs of a few frames: the first frame after a side is
// shown again rebuilds what hiding it gave up (for the icons, every model
// of 408 frames) and is left out of the timing, so that both sides are
// timed as they run frame after frame, a few milliseconds apart.
void BM_SkillIconsAgainstPeerInTurns(benchmark::State& state) {
    World& w = TheWorld();
    using Clock = std::chrono::steady_clock;
    constexpr int kFramesATurn = 8;
    std::vector<double> ours, peer;
    const auto turn = [&](void (*frame)(World&), std::vector<double>* times) {
        frame(w);  // shows the side again
        for (int i = 1; i < kFramesATurn; ++i) {
            const auto t0 = Clock::now();
            frame(w);
            times->push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
    };
    for (auto _ : state) {
        turn(OursFrame, &ours);
        turn(PeerFrame, &peer);
    }
    BenchRatioSetTurns(state, ours, peer);  // frames per second
}

BENCHMARK(BM_SkillIcons408Animating)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerQuads408)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkillIconsAgainstPeerInTurns)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    const int rc = BenchRatioMain(argc, argv,
                          {{"Skill bar 8 + list 400 icons, animating", "BM_SkillIcons408Animating", "BM_PeerQuads408"},
                           {"Skill icons against the peer, in turns", "BM_SkillIconsAgainstPeerInTurns/min_time:2.000",
                            ""}});
    // The icons' frames (and the timers of their overlays) go before the
    // context, whose event slot holds the scheduler's tick procedure; the
    // peer's material, the device and the archive after them.
    World& w = TheWorld();
    FrameShutdown();
    ExeSetContext(nullptr);
    PropDestroy(w.block);
    HandleClose(g_peer.material);
    if (w.device) HandleClose(w.device);
    FileSetDefaultArchive(nullptr);
    if (w.archive) HandleClose(w.archive);
    return rc;
}
