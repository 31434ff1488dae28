// One frame of 2,000 model parts (250 models of 8 parts, 8 materials) lit
// by 4 lights, through the engine, the Direct3D 8 back end and the device
// on headless OpenGL; against the same frame's device calls replayed from
// the call log straight into the device (the bound of the device). Each
// iteration times the engine's render (writing the draw records), the end
// of the frame (the back end executing them, with its device calls and the
// present) and the replay, in the thread's CPU time, so that the three take
// turns under the same load. Printed: engine and back-end milliseconds per
// frame, draws per second, and back end / replay (goal: at most 1.3).
#include <time.h>

#include <cstring>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Base/rtl/Handle.h"
#include "Engine/Dx/DdiFvf.h"
#include "Engine/Dx/DxHandlers.h"
#include "Engine/Dx/DxShadDevice.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Img/ImgMem.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxMachine.h"

namespace {

constexpr uint32_t kModels = 250, kParts = 8, kLights = 4;

double CpuNow() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct V {
    float x, y, z, nx, ny, nz, u, v;
};

struct Scene {
    HGrDevice           device = nullptr;
    GfxDevice8*         d3d = nullptr;
    DxDevice*           dx = nullptr;
    std::vector<Handle> handles, models;
    std::vector<GfxCall> frame;  // the device calls of one frame
    bool ok = false;

    Handle Keep(Handle h) {
        handles.push_back(h);
        return h;
    }
    void Build() {
        GfxSetMachine(GfxMachineUsual());
        GfxSetExecution(GfxExecution::Headless);
        device = Keep(GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr));
        GrDeviceSetProp(device, 2, 10, 320);
        GrDeviceSetProp(device, 2, 11, 240);
        GrDeviceSetActivePropSet(device, 2);
        if (!GrDeviceValidate(device)) return;
        dx = DxDdiDevice(GrDeviceGetId(device));
        if (!dx || !dx->d3dDevice || !GfxGlAttached(dx->d3dDevice->Core())) return;
        d3d = dx->d3dDevice;
        GrTransResetAll();
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_DIAGONAL, 1.2f, 1000.0f, 320.0f / 240.0f);
        const uint8_t white[3] = {255, 255, 255};
        for (uint32_t i = 0; i < kLights; ++i) {
            Handle l = Keep(GrLightCreate(0, white, 0.25f));
            GrLightSetDirection(l, {float(i) - 1.5f, 0.5f, 1.0f}, 0);
        }
        Handle mats[kParts];
        for (uint32_t m = 0; m < kParts; ++m) {
            const ImgSize size{4, 4};
            ImgLevels*    img = ImgMemAlloc(IMG_FMT_ARGB8888, size, 1, nullptr);
            for (uint32_t i = 0; i < 16; ++i) reinterpret_cast<uint32_t*>(img[0])[i] = 0xFF000000u | (m * 0x1F3D5B);
            HGrTexture    t = Keep(GrTextureCreate(img, IMG_FMT_ARGB8888, size, 1, GR_TEXTURE_ADOPT));
            const int32_t  ops[1] = {0};
            const uint32_t sf[1] = {0x2 | 0x20};
            mats[m] = Keep(GrMaterialCreate(1, &t, ops, sf, nullptr, nullptr, 0, 2));
        }
        const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
        for (uint32_t k = 0; k < kModels; ++k) {
            Handle       geos[kParts];
            const float  cx = float(k % 25) - 12.0f, cy = float(k / 25) - 5.0f, z = 30.0f;
            for (uint32_t p = 0; p < kParts; ++p) {
                const float x = cx + 0.1f * float(p), y = cy;
                const V     v[4] = {{x, y, z, 0, 0, -1, 0, 0}, {x, y + 0.4f, z, 0, 0, -1, 0, 1},
                                    {x + 0.1f, y, z, 0, 0, -1, 1, 0}, {x + 0.1f, y + 0.4f, z, 0, 0, -1, 1, 1}};
                geos[p] = Keep(GrGeosetCreate(4, FvfPosition | FvfNormal | FvfTexSet, v, 6, idx, 0));
            }
            Handle model = Keep(GrModelCreate(kParts, geos, mats, nullptr, nullptr));
            GrModelSetView(model);
            const GrTransMatrix identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
            GrTransLoad(GR_STACK_MODEL, identity);
            GrModelSetTransform(model, 0);
            models.push_back(model);
        }
        // Two frames to settle (uploads, shaders, states), then one recorded.
        for (int i = 0; i < 2; ++i) Frame();
        GfxLog().SetEnabled(true);
        GfxLog().Clear();
        Frame();
        GfxLog().SetEnabled(false);
        for (uint32_t i = 0; i < GfxLog().Size(); ++i) frame.push_back(GfxLog().At(i));
        ok = GfxLog().Total() == GfxLog().Size();
    }
    void Frame() {
        GrDeviceClear(device, 3, 0xFF000000);
        GrDeviceRender(device, uint32_t(models.size()), models.data(), 0);
        GrDeviceEndFrame(device);
    }
    // The recorded calls again. The log keeps no copy of the data behind
    // pointers; the scene's own stands in: every model is placed at the
    // identity, one view for all (its matrices stay in the back end's
    // cache), the lights from the back end's copies; this frame has no
    // shader constants to send.
    uint32_t Replay() {
        static const float kMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        static const float kConsts[96 * 4] = {};
        uint32_t draws = 0;
        for (const GfxCall& c : frame) {
            const uint64_t* a = c.arg;
            switch (c.method) {
                case GfxMethod::SetRenderState: d3d->SetRenderState(D3DRENDERSTATETYPE(a[0]), uint32_t(a[1])); break;
                case GfxMethod::SetTextureStageState:
                    d3d->SetTextureStageState(uint32_t(a[0]), D3DTEXTURESTAGESTATETYPE(a[1]), uint32_t(a[2]));
                    break;
                case GfxMethod::SetTexture:
                    d3d->SetTexture(uint32_t(a[0]), reinterpret_cast<GfxBaseTexture*>(uintptr_t(a[1])));
                    break;
                case GfxMethod::SetStreamSource:
                    d3d->SetStreamSource(uint32_t(a[0]), reinterpret_cast<GfxVertexBuffer*>(uintptr_t(a[1])),
                                         uint32_t(a[2]));
                    break;
                case GfxMethod::SetIndices:
                    d3d->SetIndices(reinterpret_cast<GfxIndexBuffer*>(uintptr_t(a[0])), uint32_t(a[1]));
                    break;
                case GfxMethod::SetVertexShader: d3d->SetVertexShader(uint32_t(a[0])); break;
                case GfxMethod::SetPixelShader: d3d->SetPixelShader(uint32_t(a[0])); break;
                case GfxMethod::SetTransform: {
                    const float* m = a[0] == D3DTS_VIEW         ? dx->stateCache.view
                                     : a[0] == D3DTS_PROJECTION ? dx->stateCache.projection
                                                                : kMatrix;
                    d3d->SetTransform(D3DTRANSFORMSTATETYPE(a[0]), reinterpret_cast<const D3DMATRIX*>(m));
                    break;
                }
                case GfxMethod::SetVertexShaderConstant:
                    d3d->SetVertexShaderConstant(uint32_t(a[0]), kConsts, uint32_t(a[1]));
                    break;
                case GfxMethod::SetPixelShaderConstant:
                    d3d->SetPixelShaderConstant(uint32_t(a[0]), kConsts, uint32_t(a[1]));
                    break;
                case GfxMethod::LightEnable: d3d->LightEnable(uint32_t(a[0]), int32_t(a[1])); break;
                case GfxMethod::SetLight: d3d->SetLight(uint32_t(a[0]), &dx->shad->lights[a[0] & 31]); break;
                case GfxMethod::DrawIndexedPrimitive:
                    d3d->DrawIndexedPrimitive(D3DPRIMITIVETYPE(a[0]), uint32_t(a[1]), uint32_t(a[2] >> 32),
                                              uint32_t(a[2]), uint32_t(a[3]));
                    ++draws;
                    break;
                case GfxMethod::DrawPrimitive:
                    d3d->DrawPrimitive(D3DPRIMITIVETYPE(a[0]), uint32_t(a[1]), uint32_t(a[2]));
                    ++draws;
                    break;
                case GfxMethod::Clear: d3d->Clear(0, nullptr, uint32_t(a[1]), uint32_t(a[2]), 1.0f, 0); break;
                case GfxMethod::BeginScene: d3d->BeginScene(); break;
                case GfxMethod::EndScene: d3d->EndScene(); break;
                case GfxMethod::Present: d3d->Present(nullptr, nullptr, nullptr, nullptr); break;
                default: break;  // queries, locks and creation: not part of a steady frame's work
            }
        }
        return draws;
    }
};

Scene& TheScene() {
    static Scene s;
    if (!s.ok && !s.device) s.Build();
    return s;
}

void BM_DxDrawFrame(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    double engine = 0, backEnd = 0, replay = 0;
    uint64_t draws = 0;
    for (auto _ : state) {
        const double t0 = CpuNow();
        GrDeviceClear(s.device, 3, 0xFF000000);
        GrDeviceRender(s.device, uint32_t(s.models.size()), s.models.data(), 0);
        const double t1 = CpuNow();
        GrDeviceEndFrame(s.device);
        const double t2 = CpuNow();
        draws += s.Replay();
        const double t3 = CpuNow();
        engine += t1 - t0;
        backEnd += t2 - t1;
        replay += t3 - t2;
    }
    const double n = double(state.iterations());
    state.counters["engine_ms"] = 1e3 * engine / n;
    state.counters["backend_ms"] = 1e3 * backEnd / n;
    state.counters["replay_ms"] = 1e3 * replay / n;
    state.counters["draws_per_s"] = double(draws) / (engine + backEnd);
    state.counters["ours"] = 1e3 * backEnd / n;
    state.counters["peer"] = 1e3 * replay / n;
    // Back end over the device bound (lower is better; goal at most 1.3).
    state.counters["ratio"] = replay > 0 ? backEnd / replay : 0;
}
BENCHMARK(BM_DxDrawFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"back end / replay (ms a frame)", "BM_DxDrawFrame/min_time:2.000", ""}});
}
