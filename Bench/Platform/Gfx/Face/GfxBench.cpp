// Calls per second through the Direct3D 8 face for a typical frame's mix:
// per draw five render states, two stage states (one of them a sampler state
// the face moves), a texture, a vertex format, a stream, indices, a world
// transform and an indexed draw; per frame a clear, a scene and a present.
// Run with the call log on and off, and next to the same calls made as plain
// function calls that only store their arguments (the peer): the run prints
// log-on / log-off (goal at most 2) and the nanoseconds the device adds to
// each call over the plain call (goal at most 100).
#include "Platform/Gfx/PlatGfx.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Frame is a template, so the same sequence of calls runs against the real GfxDevice8 or against
// Direct, and only the receiver differs. Setup creates the device, textures and buffers for both
// runs; with Direct they serve merely as pointer arguments. Both benchmarks count calls as items,
// while Collect turns the time of a frame into nanoseconds a call and keeps it under the
// benchmark's name. Once the runs are over, main looks those names up and prints the comparisons.
constexpr uint32_t kDraws = 200;
constexpr uint32_t kCallsPerDraw = 13;
// The 4 are Clear, BeginScene, EndScene and Present, which gives 200 * 13 + 4 = 2604 calls a
// frame. Frame must keep making exactly this many, as the call rate and the nanoseconds a call
// both rest on it.
constexpr uint32_t kCallsPerFrame = kDraws * kCallsPerDraw + 4;

// The peer: the same calls as direct, not inlined functions that store their
// arguments, with nothing checked or recorded.
struct Direct {
    // The setters fold their index into these arrays (& 255, & 7, % 33), so an out-of-range state
    // lands on some slot instead of past the end, without a branch.
    uint32_t render[256]{}, stage[8][33]{};
    const void* texture[8]{};
    uint32_t fvf = 0, stride = 0, base = 0, draws = 0;
    const void* stream = nullptr;
    const void* indices = nullptr;
    D3DMATRIX world{};
    // Without noinline the compiler could merge these bodies into Frame, and the baseline would no
    // longer hold the cost of a call.
    __attribute__((noinline)) HRESULT SetRenderState(D3DRENDERSTATETYPE s, uint32_t v) {
        render[s & 255] = v;
        return 0;
    }
    __attribute__((noinline)) HRESULT SetTextureStageState(uint32_t st, D3DTEXTURESTAGESTATETYPE t, uint32_t v) {
        stage[st & 7][t % 33] = v;
        return 0;
    }
    __attribute__((noinline)) HRESULT SetTexture(uint32_t st, GfxBaseTexture* t) {
        texture[st & 7] = t;
        return 0;
    }
    __attribute__((noinline)) HRESULT SetVertexShader(uint32_t h) {
        fvf = h;
        return 0;
    }
    __attribute__((noinline)) HRESULT SetStreamSource(uint32_t, GfxVertexBuffer* b, uint32_t s) {
        stream = b, stride = s;
        return 0;
    }
    __attribute__((noinline)) HRESULT SetIndices(GfxIndexBuffer* i, uint32_t b) {
        indices = i, base = b;
        return 0;
    }
    __attribute__((noinline)) HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX* m) {
        world = *m;
        return 0;
    }
    __attribute__((noinline)) HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, uint32_t, uint32_t, uint32_t, uint32_t) {
        ++draws;
        return 0;
    }
    __attribute__((noinline)) HRESULT Clear(uint32_t, const GfxRect*, uint32_t, D3DCOLOR, float, uint32_t) { return 0; }
    __attribute__((noinline)) HRESULT BeginScene() { return 0; }
    __attribute__((noinline)) HRESULT EndScene() { return 0; }
    __attribute__((noinline)) HRESULT Present(const GfxRect*, const GfxRect*, void*, const void*) { return 0; }
};

// Dev needs no base class, only methods of these names and argument types. The results are ignored
// here; BM_Face8 notices refused draws afterwards from the device's draw count.
template <typename Dev>
void Frame(Dev& dev, GfxBaseTexture* const* textures, GfxVertexBuffer* vb, GfxIndexBuffer* ib) {
    D3DMATRIX world = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    dev.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev.BeginScene();
    for (uint32_t i = 0; i < kDraws; ++i) {
        // The depth function and depth write flip on each draw, lighting on every second one (0,
        // 0, 1, 1 for i = 0 to 3), and the colour mask repeats one value, so the mix holds both
        // changing and redundant states.
        dev.SetRenderState(D3DRS_ZFUNC, i & 1 ? D3DCMP_LESSEQUAL : D3DCMP_EQUAL);
        dev.SetRenderState(D3DRS_ZWRITEENABLE, i & 1);
        dev.SetRenderState(D3DRS_LIGHTING, (i >> 1) & 1);
        dev.SetRenderState(D3DRS_COLORWRITEENABLE, 15);
        // i stays below 200, so it alters only the lowest byte, and each draw of a frame gets a
        // factor of its own.
        dev.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000u | i);
        dev.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        dev.SetTexture(0, textures[i & 3]);
        dev.SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        // The stride of 32 follows from the vertex format: 12 bytes of position, 12 of normal and
        // 8 of one texture coordinate pair.
        dev.SetStreamSource(0, vb, 32);
        dev.SetIndices(ib, 0);
        // Direct3D keeps the translation in the fourth row, so this moves the draw along x and
        // makes each matrix of a frame differ from the last.
        world.m[3][0] = float(i);
        dev.SetTransform(D3DTS_WORLD, &world);
        // 64 vertices and 32 triangles, thus 96 indices, use up exactly the 32 * 64 and 2 * 96
        // bytes that Setup gives the buffers.
        dev.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 64, 0, 32);
    }
    dev.EndScene();
    dev.Present(nullptr, nullptr, nullptr, nullptr);
}

struct Setup {
    GfxDirect3D8* d3d = nullptr;
    GfxDevice8* dev = nullptr;
    GfxTexture* tex[4] = {};
    GfxVertexBuffer* vb = nullptr;
    GfxIndexBuffer* ib = nullptr;
    Setup() {
        GfxSetMachine(GfxMachineUsual());
        d3d = PlatGfxDirect3DCreate8(D3D8_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = p.BackBufferHeight = 64;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        // Frame clears the depth buffer as well as the target, so the device needs one.
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev);
        // The loop variable is a reference to the pointer, so CreateTexture writes into the array
        // itself and not into a copy.
        for (GfxTexture*& t : tex)
            dev->CreateTexture(64, 64, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t);
        dev->CreateVertexBuffer(32 * 64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb);
        dev->CreateIndexBuffer(2 * 96, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    }
    // The resources go first, then the device that made them, then the object that made the
    // device.
    ~Setup() {
        for (GfxTexture* t : tex)
            t->Release();
        vb->Release();
        ib->Release();
        dev->Release();
        d3d->Release();
    }
};

void BM_Face8(benchmark::State& state, bool log) {
    Setup s;
    // The log switch outlives this function, so it is set after Setup and put back on below for
    // whatever runs next.
    GfxLog().SetEnabled(log);
    // An array of GfxTexture pointers does not convert to an array of base pointers, so each
    // element is converted by itself.
    GfxBaseTexture* textures[4] = {s.tex[0], s.tex[1], s.tex[2], s.tex[3]};
    for (auto _ : state)
        Frame(*s.dev, textures, s.vb, s.ib);
    GfxLog().SetEnabled(true);
    // Setup made a new device for this call, so its count covers this loop alone: 10 iterations
    // must give 2000 draws.
    if (s.dev->Core()->DrawCount() != uint64_t(state.iterations()) * kDraws)
        state.SkipWithError("draws were refused");
    state.SetItemsProcessed(int64_t(state.iterations()) * kCallsPerFrame);
}

void BM_Direct(benchmark::State& state) {
    Setup s;
    Direct d;
    GfxBaseTexture* textures[4] = {s.tex[0], s.tex[1], s.tex[2], s.tex[3]};
    for (auto _ : state) {
        Frame(d, textures, s.vb, s.ib);
        // Makes the stores into d count as used, so the compiler cannot drop them.
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCallsPerFrame);
}

BENCHMARK_CAPTURE(BM_Face8, LogOn, true);
BENCHMARK_CAPTURE(BM_Face8, LogOff, false);
BENCHMARK(BM_Direct);

// Keeps the nanoseconds per call of each run for the summary.
class Collect : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nsPerCall;
    // The adjusted time is per iteration, one frame here: 260,400 ns becomes 260,400 / 2604 = 100
    // ns a call. Runs that failed get no entry, which makes main leave out the lines that need
    // them.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations)
                nsPerCall[r.benchmark_name()] = r.GetAdjustedRealTime() * 1e9 /
                                                benchmark::GetTimeUnitMultiplier(r.time_unit) / kCallsPerFrame;
        // The base class prints the usual table; without this call it would vanish.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These names must match the registered ones, a capture being function/case. A filter on the
    // command line may leave some out, hence the tests before each line is printed.
    const auto on = reporter.nsPerCall.find("BM_Face8/LogOn"), off = reporter.nsPerCall.find("BM_Face8/LogOff"),
               direct = reporter.nsPerCall.find("BM_Direct");
    if (on != reporter.nsPerCall.end() && off != reporter.nsPerCall.end())
        printf("call log on / off: %.2f (%.1f / %.1f ns a call; goal at most 2)\n", on->second / off->second, on->second,
               off->second);
    if (off != reporter.nsPerCall.end() && direct != reporter.nsPerCall.end())
        printf("device over a direct call: %+.1f ns a call, log off (%.1f ns direct; goal at most 100)\n",
               off->second - direct->second, direct->second);
    if (on != reporter.nsPerCall.end() && direct != reporter.nsPerCall.end())
        printf("device over a direct call: %+.1f ns a call, log on\n", on->second - direct->second);
    benchmark::Shutdown();
    return 0;
}
