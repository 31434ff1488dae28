// One frame of the Direct3D 9 back end's drawing: a draw batch of 2,000 model
// parts with 8 materials (4 precompiled "DX9S" programs, 4 texture-stage
// programs, a change every 25 parts) and 4 lights (2 directional, 2 point),
// fog and haze on, then the end of the frame. The peer replays the device
// calls that frame made, taken from the call log, straight into the device:
// the difference is the back end's own CPU cost (goal: at most 30 % over the
// replay). First use (programs compiled, shaders generated) on its own.
// The two sides also take turns in one run (BM_Interleaved), so that a
// changing load on a shared machine falls on both alike.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Engine/Dx9/Dx9Dev.h"
#include "Engine/Dx9/Dx9Draw.h"
#include "Engine/Dx9/Dx9DdiTestHook.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Platform/Gfx/PlatGfx.h"

namespace {

// With a change every 25 parts, a frame has 2,000 / 25 = 80 material changes, and each of the 8
// materials comes round 10 times.
constexpr uint32_t kParts = 2000, kMaterials = 8, kGeosets = 40, kModels = 100;
constexpr uint32_t kVertices = 64, kIndices = 96;
constexpr uint32_t kFvf = 0x1 | 0x4 | 0x100;   // position, normal, one texture set: 32 bytes

std::vector<uint8_t> g_chunk;
std::vector<float> g_vertices;
std::vector<uint16_t> g_indices;
// One row per model: three rows of four floats, the fourth being the translation, then a 13th
// float. Matrices hands these rows out as GrTransMatrix, so the layouts must agree.
float g_models[kModels][13];

uint32_t GetProp(uint32_t, uint32_t prop, uint32_t* v) {
    if (prop == 10 || prop == 11) return *v = 64, 1;
    return 0;
}
uint32_t ActiveSet(uint32_t, uint32_t* s) { return *s = 1, 1; }
void SetProp(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void Select(uint32_t, uint32_t, uint32_t) {}
void Loaded(uint32_t, uint32_t, uint32_t) {}
uint32_t PerfAdd(uint32_t, uint32_t v) { return v; }
void LevelInfo(uint32_t, uint32_t size[2], uint32_t* levels, uint32_t* flags) {
    size[0] = size[1] = 16;
    *levels = 1;
    *flags = 0;
}
uint32_t Format(uint32_t, uint32_t n, uint32_t* f, uint32_t* bits) {
    if (n) return 0;
    *f = 0;
    *bits = 32;
    return 1;
}
uint32_t Kind(uint32_t) { return 0; }
uint32_t Valid(uint32_t) { return 1; }
// The 16 rows match the height that LevelInfo reports for every texture; filling by pitch covers
// any padding at the row ends too.
void Blt(uint32_t id, void* pixels, const DdiTextureLevel* l) { memset(pixels, int(id * 40), size_t(l->pitch) * 16); }

// Describes a texture-stage program of a single pass; a later pass gets 0. caps[pass] is the room
// in out on entry and the number of records written on return, and it must be at least 1 because
// the closing record is stored at n - 1.
uint32_t GetPass(uint32_t program, uint32_t pass, uint32_t* caps, GrStageRecord* out, uint32_t* flags,
                 uint32_t* isLast) {
    if (pass) return 0;
    // Makes the programs differ: programs 0 to 3 get 3, 7, 11 and 15 here. The program % 3 term
    // below gives -3, -2, -1, -3, so programs 0 and 3 differ only in this value.
    const int32_t blend = int32_t(program % 4) * 4 + 3;
    const GrStageRecord recs[3] = {
        {0x1 | 0x2 | 0x400 | 0x800 | 0x10, 13, 13, 0x60, 0, 0, -1, -1, -1},
        {0x1 | 0x2, 3, 16, 0x80, 1, int32_t(program % 3) - 3, -1, -1, -1},
        {0, blend, 24, 0, -1, 0, -1, -1, -1},
    };
    const uint32_t n = caps[pass] < 3 ? caps[pass] : 3;
    // The closing record goes last even when there is little room: with room for two, the result
    // is recs[0] and recs[2], and the middle one is dropped.
    for (uint32_t i = 0; i + 1 < n; ++i) out[i] = recs[i];
    out[n - 1] = recs[2];
    caps[pass] = n;
    *flags = 0x80000;
    *isLast = 1;
    return 1;
}
// Splits the 8 materials in half. The batch uses the material number as the program number, so 0
// to 3 are answered by GetPass and 4 to 7 by Chunk.
uint32_t IsFile(uint32_t program) { return program >= 4; }
// Every file-based program shares the one chunk that Setup loaded. The id list is static because
// the caller is handed a pointer to it.
const void* Chunk(uint32_t, uint32_t, uint32_t* flags, uint32_t* count, const int32_t** ids) {
    static const int32_t list[] = {1, 2, 3, 4, 5, 6};
    *flags = 0x80000;
    *count = 6;
    *ids = list;
    return g_chunk.data();
}
uint32_t MatConst(const char*, uint32_t) { return 0; }
// The count is in vectors of four floats, so 8 floats make 2.
const float* Globals(uint32_t, uint32_t* count) {
    static const float g[8] = {1, 0, 0, 1, 0, 1, 0, 1};
    *count = 2;
    return g;
}
// All geosets share one index list and one vertex list. Both are filled in Setup before the first
// command runs, and must not grow afterwards, since callers receive raw pointers into them.
void Indices(uint32_t, uint32_t* count, const uint16_t** idx, uint32_t* referenced) {
    *count = kIndices;
    *idx = g_indices.data();
    *referenced = kVertices;
}
void Vertices(uint32_t, uint32_t* count, const uint8_t** v, uint32_t* fvf) {
    *count = kVertices;
    *v = reinterpret_cast<const uint8_t*>(g_vertices.data());
    *fvf = kFvf;
}
// Copies 32 bytes a vertex and ignores both formats and the matrix, which is right only while
// source and destination both have the layout of kFvf.
void Convert(void* dst, uint32_t, const void* src, uint32_t, uint32_t count, const GrTransMatrix*) {
    memcpy(dst, src, size_t(count) * 32);
}
// Set 3 yields textures 4 and 12; over the 8 sets the ids cover 1 to 16, the range Setup requests.
// Each set has its own static row, so a pointer returned for one set is not overwritten by a call
// for another.
const uint32_t* Textures(uint32_t set, uint32_t* count) {
    static uint32_t sets[kMaterials][2];
    sets[set % kMaterials][0] = 1 + set % kMaterials;
    sets[set % kMaterials][1] = 9 + set % kMaterials;
    *count = 2;
    return sets[set % kMaterials];
}
// Both matrices start as the identity, whose ones sit at indices 0, 5, 10 and 15. With row
// vectors, v[14] moves the scene 5 along z, which agrees with an eye at z = -5. The projection
// then takes w from the view depth: a vertex at z = 0.5 gets w = 5.5.
void View(uint32_t, float v[16], float p[16], Vec3* eye) {
    for (int i = 0; i < 16; ++i) v[i] = p[i] = (i % 5 == 0) ? 1.f : 0.f;
    v[14] = 5;
    p[11] = 1;
    p[15] = 0;
    *eye = {0, 0, -5};
}
const GrTransMatrix* Matrices(uint32_t model, uint32_t) {
    // Model numbers in the batch start at 1, so model 1 reads row 0 and model 100 reads row 99.
    return reinterpret_cast<const GrTransMatrix*>(g_models[(model - 1) % kModels]);
}

uint32_t Exec(const std::vector<uint32_t>& w) { return Dx9DdiExecute(1, uint32_t(4 * w.size()), w.data()); }
// Gives the bit pattern of a float for use as a command word; F(1) is 0x3F800000. A plain
// conversion would send the integer 1 instead.
uint32_t F(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

struct Setup {
    DdiCallbackTable table{};
    DdiAddrTable addrs;
    Dx9Device* dev = nullptr;
    std::vector<uint32_t> frame;   // the batch and the end of the frame

    Setup() {
        // Opened as binary and read through stream buffer iterators, so that no byte is skipped or
        // translated. If the file cannot be opened, g_chunk stays empty.
        std::ifstream f(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Dx9/data/dx9s-valid.bin", std::ios::binary);
        g_chunk.assign(std::istreambuf_iterator<char>(f), {});
        // An 8 by 8 grid facing -z, with texture coordinates equal to x and y: vertex 10 lies at x
        // = 2 / 8 = 0.25 and y = 1 / 8 = 0.125.
        for (uint32_t v = 0; v < kVertices; ++v) {
            const float x = float(v % 8) / 8, y = float(v / 8) / 8;
            const float vert[8] = {x, y, 0.5f, 0, 0, -1, x, y};
            g_vertices.insert(g_vertices.end(), vert, vert + 8);
        }
        // 7 and 64 have no common factor, so the first 64 indices touch each vertex once in
        // scattered order, and the remaining 32 start the cycle again. Index 10 is 70 % 64 = 6;
        // none reaches kVertices.
        for (uint32_t i = 0; i < kIndices; ++i) g_indices.push_back(uint16_t((i * 7) % kVertices));
        for (uint32_t m = 0; m < kModels; ++m) {
            const float w[13] = {1, 0, 0, float(m) * 0.01f, 0, 1, 0, 0, 0, 0, 1, 0, 0};
            memcpy(g_models[m], w, sizeof w);
        }
        GfxSetMachine(GfxMachineUsual());
        GfxLog().SetEnabled(false);
        table.DeviceGetProp = GetProp;
        table.DeviceGetActivePropSet = ActiveSet;
        table.DeviceSetProp = SetProp;
        table.DeviceSelectPropSet = Select;
        table.IdSetLoaded = Loaded;
        table.PerfAddCounter = PerfAdd;
        table.TextureGetLevelInfo = LevelInfo;
        table.TextureGetFormat = Format;
        table.TextureGetKind = Kind;
        table.TextureIsValid = Valid;
        table.TextureBlt = Blt;
        table.StageProgramGetPass = GetPass;
        table.StageProgramIsFileBased = IsFile;
        table.StageProgramGetFileChunk = Chunk;
        table.MatConstRegister = MatConst;
        table.DeviceGetShaderConstants = Globals;
        table.GeosetGetIndices = Indices;
        table.GeosetGetVertices = Vertices;
        table.ConvertFvf = Convert;
        table.MaterialGetTextures = Textures;
        table.TransGetView = View;
        table.TransGetPartMatrices = Matrices;
        DdiAddrSetCurrent(&addrs);
        Exec({16, DDI_CREATE_DEVICE, 0, DdiAddrPut(&addrs, &table)});
        static Dx9Device* seen;
        // Takes over one command for a moment to get hold of the device, which its handler
        // receives as an argument. The lambda captures nothing, hence the static.
        Dx9DdiTestSetHandler(DDI_DRIVER_INFO, [](Dx9Device* d, const DdiCommand*) -> uint32_t { return seen = d, 0; });
        Exec({20, DDI_DRIVER_INFO, 0, 0, 0});
        Dx9DdiTestSetHandler(DDI_DRIVER_INFO, nullptr);
        dev = seen;
        Exec({12, DDI_APPLY_PROPS, 0x2B8D});
        Exec({16, DDI_TEXTURE_REQUESTS, 1, 0x1FFFE});   // textures 1-16
        // The fourth word, slot / 2, is 0 for slots 0 and 1 and 1 for slots 2 and 3, which gives
        // two lights of each kind. The three floats that start with the slot number differ from
        // light to light.
        for (uint32_t slot = 0; slot < 4; ++slot)
            Exec({60, DDI_LIGHT, slot, slot / 2, F(0.4f), F(0.5f), F(0.6f), F(0.05f), F(0.05f), F(0.05f),
                  F(float(slot)), F(1), F(-1), 0, F(20)});
        Exec({24, DDI_FOG, 0xFF808080, F(1), F(100), 1});
        Exec({20, DDI_HAZE, F(0), F(10), 1});

        // The last word is the byte length of the batch, unknown until all parts are appended, so
        // it starts as 0 and is filled in after the loop.
        frame = {16, DDI_DRAW_BATCH, 0xFF101010, 0};
        for (uint32_t i = 0; i < kParts; ++i) {
            const uint32_t material = (i / 25) % kMaterials;
            // Program and textures are written only where the material changes; the 24 parts that
            // follow rely on the state set here. Part 200 is back at material 0.
            if (i % 25 == 0) {
                frame.insert(frame.end(), {16, DDI_DRAW_PROGRAM, material, 0x80000});
                frame.insert(frame.end(), {16, DDI_DRAW_TEXTURES, material, F(1)});
            }
            // Geosets repeat after 40 parts, models after 100 and materials after 200, so the same
            // combination of the three returns every 200 parts, 10 times a frame.
            const uint32_t geo = i % kGeosets;
            frame.insert(frame.end(), {52, DDI_DRAW_GEOSET, 1 + i % kModels, 0, geo, geo, 1, 0, 0xFFC0C0C0,
                                       i / 250, 0xF, 0, 0});
        }
        // Has to come before the end-of-frame command is appended, as that command is not part of
        // the batch. The words so far are 4 + 80 * 8 + 2,000 * 13 = 26,644, or 106,576 bytes.
        frame[3] = uint32_t(4 * frame.size());
        frame.insert(frame.end(), {12, DDI_END_FRAME, 1});
    }
    // Submits words prepared once in the constructor, so that a timed frame holds no cost of
    // building commands.
    void Frame() { Exec(frame); }
};

Setup& S() {
    static Setup s;
    return s;
}

std::vector<GfxCall> g_log;
void Capture() {
    S().Frame();   // geometry, programs and shaders exist from now on
    S().Frame();
    GfxLog().SetEnabled(true);
    // Cleared after the two settling frames and right before the third, so g_log receives the
    // calls of one steady frame only.
    GfxLog().Clear();
    S().Frame();
    g_log.clear();
    for (uint32_t i = 0; i < GfxLog().Size(); ++i) g_log.push_back(GfxLog().At(i));
    GfxLog().SetEnabled(false);
}

void Replay() {
    GfxDevice* d = S().dev->d3dDevice;
    // Constant uploads repeat the logged register and count but send these zeros. The array holds
    // 64 registers of four floats, so no logged upload may span more than that.
    static const float data[64 * 4] = {};
    for (const GfxCall& c : g_log) {
        const uint64_t* a = c.arg;
        switch (c.method) {
        case GfxMethod::BeginScene: d->BeginScene(); break;
        case GfxMethod::EndScene: d->EndScene(); break;
        case GfxMethod::SetRenderState: d->SetRenderState(D3DRENDERSTATETYPE(a[0]), uint32_t(a[1])); break;
        case GfxMethod::SetSamplerState:
            d->SetSamplerState(uint32_t(a[0]), D3DSAMPLERSTATETYPE(a[1]), uint32_t(a[2]));
            break;
        case GfxMethod::SetTextureStageState:
            d->SetTextureStageState(uint32_t(a[0]), D3DTEXTURESTAGESTATETYPE(a[1]), uint32_t(a[2]));
            break;
        case GfxMethod::SetTexture: d->SetTexture(uint32_t(a[0]), reinterpret_cast<GfxBaseTexture*>(a[1])); break;
        case GfxMethod::SetVertexShader: d->SetVertexShader(reinterpret_cast<GfxShader*>(a[0])); break;
        case GfxMethod::SetPixelShader: d->SetPixelShader(reinterpret_cast<GfxShader*>(a[0])); break;
        case GfxMethod::SetVertexShaderConstantF: d->SetVertexShaderConstantF(uint32_t(a[0]), data, uint32_t(a[1])); break;
        case GfxMethod::SetPixelShaderConstantF: d->SetPixelShaderConstantF(uint32_t(a[0]), data, uint32_t(a[1])); break;
        case GfxMethod::SetFVF: d->SetFVF(uint32_t(a[0])); break;
        case GfxMethod::SetVertexDeclaration:
            d->SetVertexDeclaration(reinterpret_cast<GfxVertexDeclaration*>(a[0]));
            break;
        case GfxMethod::SetStreamSource:
            d->SetStreamSource(uint32_t(a[0]), reinterpret_cast<GfxVertexBuffer*>(a[1]), uint32_t(a[2]), uint32_t(a[3]));
            break;
        case GfxMethod::SetIndices: d->SetIndices(reinterpret_cast<GfxIndexBuffer*>(a[0])); break;
        case GfxMethod::DrawIndexedPrimitive:
            // Two arguments each carry a pair of 32-bit values: base vertex and lowest index, then
            // vertex count and first index. The base vertex is signed, so its half is cast to
            // int32_t; 0xFFFFFFFF comes back as -1.
            d->DrawIndexedPrimitive(D3DPRIMITIVETYPE(a[0]), int32_t(a[1] >> 32), uint32_t(a[1]), uint32_t(a[2] >> 32),
                                    uint32_t(a[2]), uint32_t(a[3]));
            break;
        case GfxMethod::DrawPrimitive: d->DrawPrimitive(D3DPRIMITIVETYPE(a[0]), uint32_t(a[1]), uint32_t(a[2])); break;
        default: break;
        }
    }
}

void BM_BackEndFrame(benchmark::State& st) {
    // One frame ahead of the loop, so that work done only on first use is not timed. Items are
    // parts, which makes the reported rate parts per second.
    S().Frame();
    for (auto _ : st) S().Frame();
    st.SetItemsProcessed(int64_t(st.iterations()) * kParts);
    st.counters["draws"] = double(Dx9DrawLastBatch().draws);
}

void BM_ReplayedCalls(benchmark::State& st) {
    if (g_log.empty()) Capture();
    for (auto _ : st) Replay();
    st.SetItemsProcessed(int64_t(st.iterations()) * kParts);
    // Counts every logged entry, including any kind that Replay passes over in its default case.
    st.counters["calls"] = double(g_log.size());
}

double CpuNow() {
    timespec ts;
    // Counts only the time this thread spends on a processor, so waiting while other programs run
    // does not enter the figures; work done on other threads is not counted either.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Reorders the caller's vector only as far as needed to put the middle element in place. With an
// even count it returns the upper of the two middle values: 4, 1, 3, 2 gives 3. The vector must
// not be empty.
double Median(std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Back-end frames, then replays of their calls, in turns of kTurn frames
// each (a turn of one frame would let the replay's pass over its 270 KB log
// evict the back end's data before every frame): the medians of each side's
// frame times (microseconds) and their ratio (the goal: 1.3 at most).
void BM_Interleaved(benchmark::State& st) {
    constexpr int kTurn = 16;
    if (g_log.empty()) Capture();
    std::vector<double> ours, peer;
    // Each iteration adds one sample per side, the mean of 16 frames: a turn of 0.008 s is stored
    // as 0.0005 s, shown as 500 microseconds. The library's own time for an iteration covers both
    // turns, 32 frames, so the counters hold the result.
    for (auto _ : st) {
        const double t0 = CpuNow();
        for (int i = 0; i < kTurn; ++i) S().Frame();
        const double t1 = CpuNow();
        for (int i = 0; i < kTurn; ++i) Replay();
        const double t2 = CpuNow();
        ours.push_back((t1 - t0) / kTurn);
        peer.push_back((t2 - t1) / kTurn);
    }
    const double a = Median(ours) * 1e6, b = Median(peer) * 1e6;
    st.counters["ours"] = a;
    st.counters["peer"] = b;
    st.counters["ratio"] = b > 0 ? a / b : 0;
}

// First use: the frame right after every program object and shader was
// released (as after a device reset): programs compiled, shaders generated.
void BM_FirstUseFrame(benchmark::State& st) {
    Setup& s = S();
    for (auto _ : st) {
        // The releases and resets run with the clock stopped, so only the frame that has to build
        // everything again is timed.
        st.PauseTiming();
        Dx9ShaderReleaseObjects(s.dev->shader);
        Dx9ShaderResetStates(s.dev->shader);
        Dx9DrawDeviceReset(s.dev);
        st.ResumeTiming();
        s.Frame();
    }
    st.counters["draws"] = double(Dx9DrawLastBatch().draws);
}

BENCHMARK(BM_BackEndFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayedCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstUseFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Interleaved)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The first row compares two benchmarks that run one after the other; BM_Interleaved times
    // both sides itself and reports them, with their ratio, as counters.
    return BenchRatioMain(argc, argv, {{"draw batch of 2,000 parts", "BM_BackEndFrame", "BM_ReplayedCalls"},
                                    {"in turns: back end / replay (us a frame)", "BM_Interleaved", ""}});
}
