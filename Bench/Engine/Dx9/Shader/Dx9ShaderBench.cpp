// The shader side's work for a frame of 2,000 model parts with 8 materials
// (4 precompiled "DX9S" programs, 4 texture-stage programs) and 4 lights:
// per part, apply the material's pass, bind its vertex shader with its
// constants, and draw (one indexed draw, as the draw code makes it). The peer replays the device calls that frame made, taken from
// the device's call log, straight into the device: the difference is the
// back end's own cost (goal: at most 30 % over the replay). First-use costs
// (program compilation, shader generation) are measured on their own.
#include <fstream>
#include <iterator>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Engine/Dx9/Dx9ShaderCache.h"
#include "Platform/Gfx/PlatGfx.h"

namespace {

constexpr uint32_t kParts = 2000, kMaterials = 8;
// The constants a draw fills for a lit, hazed part.
constexpr uint32_t kDrawConstants[] = {
    grView, grViewProj, grWorld, grWorldView, grWorldViewProj, grLightAmbient, grLightDirDiffuse0,
    grLightDirDiffuse0 + 1, grLightDirDir0, grLightDirDir0 + 1, grLightPtDiffuse0, grLightPtDiffuse0 + 1,
    grLightPtPos0, grLightPtPos0 + 1, grCameraPosition, grHazeHeight, grHazeParams,
};

std::vector<uint8_t> g_chunk;

uint32_t GetPass(uint32_t program, uint32_t pass, uint32_t* caps, GrStageRecord* out, uint32_t* flags,
                 uint32_t* isLast) {
    if (pass) return 0;
    const int32_t blend = int32_t(program % 4) * 4 + 3;
    const GrStageRecord recs[3] = {
        {0x1 | 0x2 | 0x400 | 0x800, 13, 13, 0x60, 0, 0, -1, -1, -1},
        {0x1 | 0x2, 3, 16, 0x80, 1, int32_t(program % 3) - 3, -1, -1, -1},
        {0, blend, 24, 0, -1, 0, -1, -1, -1},
    };
    const uint32_t n = caps[pass] < 3 ? caps[pass] : 3;
    for (uint32_t i = 0; i + 1 < n; ++i) out[i] = recs[i];
    out[n - 1] = recs[2];
    caps[pass] = n;
    *flags = 0;
    *isLast = 1;
    return 1;
}
uint32_t IsFile(uint32_t program) { return program >= 4; }
const void* Chunk(uint32_t, uint32_t, uint32_t* flags, uint32_t* count, const int32_t** ids) {
    static const int32_t list[] = {1, 2, 3, 4, 5, 6};
    *flags = 0;
    *count = 6;
    *ids = list;
    return g_chunk.data();
}
uint32_t MatConst(const char*, uint32_t) { return 0; }
const float* Globals(uint32_t, uint32_t* count) {
    static const float g[8] = {1, 0, 0, 1, 0, 1, 0, 1};
    *count = 2;
    return g;
}

struct Scene {
    GfxDirect3D* d3d = nullptr;
    GfxDevice* dev = nullptr;
    DdiCallbackTable table{};
    Dx9ShaderState* state = nullptr;
    float constants[54][16] = {};
    GfxVertexBuffer* vb = nullptr;
    GfxIndexBuffer* ib = nullptr;

    Scene() {
        std::ifstream f(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Dx9/data/dx9s-valid.bin", std::ios::binary);
        g_chunk.assign(std::istreambuf_iterator<char>(f), {});
        GfxSetMachine(GfxMachineUsual());
        d3d = PlatGfxDirect3DCreate9(D3D9_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = p.BackBufferHeight = 64;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev);
        table.StageProgramGetPass = GetPass;
        table.StageProgramIsFileBased = IsFile;
        table.StageProgramGetFileChunk = Chunk;
        table.MatConstRegister = MatConst;
        table.DeviceGetShaderConstants = Globals;
        Dx9ShaderEnv env;
        env.d3d = dev;
        env.callbacks = &table;
        env.fogOn = true;
        env.hazeOn = true;
        env.fogColor = 0xFF808080;
        state = Dx9ShaderCreate(env);
        Dx9ShaderResetStates(state);
        for (auto& c : constants)
            for (int i = 0; i < 16; ++i) c[i] = float(i) * 0.25f;
        dev->CreateVertexBuffer(36 * 64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr);
        dev->CreateIndexBuffer(2 * 96, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
        uint16_t* idx = nullptr;
        ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0);
        for (uint16_t i = 0; i < 96; ++i) idx[i] = uint16_t(i % 64);
        ib->Unlock();
        dev->SetIndices(ib);
    }
    ~Scene() {
        vb->Release();
        ib->Release();
        Dx9ShaderDestroy(state);
        dev->Release();
        d3d->Release();
    }

    // One frame: per part its material's pass, vertex shader and the named
    // constants the shader reads.
    void Frame() {
        uint32_t regs[Dx9ConstantCount];
        Dx9PassOutputs out;
        const Dx9MaterialConstant mat[1] = {{0, {0.5f, 0.5f, 0.5f, 1}}};
        for (uint32_t i = 0; i < kParts; ++i) {
            const uint32_t program = (i / 25) % kMaterials;
            const uint32_t fvf = (i & 1) ? 0x112 : 0x212;
            if (!Dx9ShaderApplyProgramPass(state, program, 0, &out)) continue;
            if (!Dx9ShaderBindVertexShader(state, program, 0, 0, fvf, 2, 2, mat, 1, regs)) continue;
            for (uint32_t id : kDrawConstants)
                if (regs[id] != 0xFFFFFFFF)
                    dev->SetVertexShaderConstantF(regs[id] & 0xFFFF, constants[id], regs[id] >> 16);
            // The draw itself, as the draw code makes it.
            dev->SetStreamSource(0, vb, 0, 36);
            dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 64, 0, 32);
        }
    }
};

void BM_ShaderSideFrame(benchmark::State& st) {
    Scene s;
    GfxLog().SetEnabled(false);
    s.Frame();   // first use: programs and shaders are made
    for (auto _ : st) s.Frame();
    GfxLog().SetEnabled(true);
    st.SetItemsProcessed(int64_t(st.iterations()) * kParts);
}

// The same frame's device calls, replayed from the call log.
void BM_ReplayedCalls(benchmark::State& st) {
    Scene s;
    GfxLog().SetEnabled(false);
    s.Frame();
    GfxLog().SetEnabled(true);
    GfxLog().Clear();
    s.Frame();
    std::vector<GfxCall> calls;
    for (uint32_t i = 0; i < GfxLog().Size(); ++i) calls.push_back(GfxLog().At(i));
    GfxLog().SetEnabled(false);
    const float data[16 * 4] = {};
    GfxDevice* d = s.dev;
    for (auto _ : st) {
        for (const GfxCall& c : calls) {
            switch (c.method) {
            case GfxMethod::SetRenderState: d->SetRenderState(D3DRENDERSTATETYPE(c.arg[0]), uint32_t(c.arg[1])); break;
            case GfxMethod::SetSamplerState:
                d->SetSamplerState(uint32_t(c.arg[0]), D3DSAMPLERSTATETYPE(c.arg[1]), uint32_t(c.arg[2]));
                break;
            case GfxMethod::SetTextureStageState:
                d->SetTextureStageState(uint32_t(c.arg[0]), D3DTEXTURESTAGESTATETYPE(c.arg[1]), uint32_t(c.arg[2]));
                break;
            case GfxMethod::SetVertexShader: d->SetVertexShader(reinterpret_cast<GfxShader*>(c.arg[0])); break;
            case GfxMethod::SetPixelShader: d->SetPixelShader(reinterpret_cast<GfxShader*>(c.arg[0])); break;
            case GfxMethod::SetVertexShaderConstantF:
                d->SetVertexShaderConstantF(uint32_t(c.arg[0]), data, uint32_t(c.arg[1]));
                break;
            case GfxMethod::SetFVF: d->SetFVF(uint32_t(c.arg[0])); break;
            case GfxMethod::SetStreamSource: d->SetStreamSource(0, s.vb, 0, 36); break;
            case GfxMethod::DrawIndexedPrimitive: d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 64, 0, 32); break;
            default: break;
            }
        }
    }
    GfxLog().SetEnabled(true);
    st.counters["calls"] = double(calls.size());
    st.SetItemsProcessed(int64_t(st.iterations()) * kParts);
}

// First use: 8 programs compiled and their shaders generated, on a fresh
// device state each time.
void BM_FirstUse(benchmark::State& st) {
    Scene s;
    GfxLog().SetEnabled(false);
    for (auto _ : st) {
        Dx9ShaderReleaseObjects(s.state);
        Dx9ShaderResetStates(s.state);
        s.Frame();
    }
    GfxLog().SetEnabled(true);
}

BENCHMARK(BM_ShaderSideFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayedCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstUse)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"frame of 2,000 parts", "BM_ShaderSideFrame", "BM_ReplayedCalls"}});
}
