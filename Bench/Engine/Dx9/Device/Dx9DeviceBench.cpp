// One frame of the Direct3D 9 back end: 500 textures (mixed formats and mip
// chains) made and uploaded, and 10,000 per-frame vertex blocks allocated,
// locked, written and unlocked; against the same device calls replayed from
// the call log of such a frame (the bound the device sets).
#include <cstring>
#include <map>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Engine/Dx9/Dx9Buffer.h"
#include "Engine/Dx9/Dx9Dev.h"
#include "Engine/Dx9/Dx9DdiTestHook.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Dx9/Dx9Tex.h"
#include "Platform/Gfx/PlatGfx.h"

namespace {

// A block is 4 * 16 = 64 bytes, so a frame writes 640,000 bytes of vertices. kStride has to match
// the vertex format passed in BackEndFrame: three position floats and a packed colour make 16
// bytes.
constexpr uint32_t kTextures = 500, kBlocks = 10000, kBlockVertices = 4, kStride = 16;

struct TexInfo {
    uint32_t size, levels, format;
};
// Derives a texture's shape from its id alone, so the callbacks agree on an id without keeping any
// state. Sizes run 16, 32, 64, 128 with id % 4; ids divisible by 3 have one level, the others 1 +
// 4 = 5. Id 5 is 32 texels wide with five levels. Five levels fit even the smallest size: 16, 8,
// 4, 2, 1.
TexInfo Info(uint32_t id) {
    static const uint32_t formats[4] = {0, 5, 15, 19};  // ARGB 8888, RGB 565, DXT1, DXT5
    const uint32_t size = 16u << (id % 4);
    return TexInfo{size, 1 + (id % 3 ? 4u : 0u), formats[id % 4]};
}

// Stores the value and returns 1 through the comma operator; for any other property it returns 0
// and leaves *v untouched.
uint32_t GetProp(uint32_t, uint32_t prop, uint32_t* v) {
    if (prop == 10) return *v = 64, 1;
    if (prop == 11) return *v = 64, 1;
    return 0;
}
uint32_t ActiveSet(uint32_t, uint32_t* s) { return *s = 1, 1; }
void SetProp(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void Select(uint32_t, uint32_t, uint32_t) {}
void Loaded(uint32_t, uint32_t, uint32_t) {}
void LevelInfo(uint32_t id, uint32_t size[2], uint32_t* levels, uint32_t* flags) {
    const TexInfo t = Info(id);
    size[0] = size[1] = t.size;
    *levels = t.levels;
    *flags = 0;
}
uint32_t Format(uint32_t id, uint32_t n, uint32_t* f, uint32_t* bits) {
    if (n) return 0;
    *f = Info(id).format;
    *bits = *f == 0 ? 32 : *f == 5 ? 16 : *f == 15 ? 4 : 8;
    return 1;
}
uint32_t Kind(uint32_t) { return 0; }
// The side stops at 1 once the shift reaches zero. Block formats round up to whole 4 by 4 blocks:
// a DXT1 texture of 64 at level 4 has side 4, one block, 8 bytes, and a side of 2 would still take
// a full block.
uint32_t LevelBytes(uint32_t size, uint32_t format, uint32_t level) {
    const uint32_t s = size >> level ? size >> level : 1;
    if (format >= 15) {
        const uint32_t blocks = (s + 3) / 4;
        return blocks * blocks * (format == 15 ? 8 : 16);
    }
    return s * s * (format == 0 ? 4 : 2);
}
void Blt(uint32_t id, void* pixels, const DdiTextureLevel* l) {
    const TexInfo t = Info(id);
    memset(pixels, int(id), LevelBytes(t.size, t.format, l->level));
}

struct Setup {
    DdiCallbackTable table{};
    DdiAddrTable     addrs;
    Dx9Device*       dev = nullptr;
    Setup() {
        GfxSetMachine(GfxMachineUsual());
        GfxLog().SetEnabled(false);
        table.DeviceGetProp = GetProp;
        table.DeviceGetActivePropSet = ActiveSet;
        table.DeviceSetProp = SetProp;
        table.DeviceSelectPropSet = Select;
        table.IdSetLoaded = Loaded;
        table.TextureGetLevelInfo = LevelInfo;
        table.TextureGetFormat = Format;
        table.TextureGetKind = Kind;
        table.TextureBlt = Blt;
        DdiAddrSetCurrent(&addrs);
        // Command words are 32 bits wide, so the table's address travels as the value DdiAddrPut
        // returns. The table is filled before this command runs, and both it and addrs live as
        // long as the static Setup.
        Exec({16, DDI_CREATE_DEVICE, 0, DdiAddrPut(&addrs, &table)});
        // The device pointer is fetched by handling another command for a moment: the handler
        // receives it as an argument, and a lambda without captures can still write to a static.
        static Dx9Device* seen;
        Dx9DdiTestSetHandler(DDI_DRIVER_INFO, [](Dx9Device* d, const DdiCommand*) -> uint32_t { return seen = d, 0; });
        Exec({20, DDI_DRIVER_INFO, 0, 0, 0});
        Dx9DdiTestSetHandler(DDI_DRIVER_INFO, nullptr);
        dev = seen;
        Exec({12, DDI_APPLY_PROPS, 0x2B8D});
    }
    // Each command starts with its own length in bytes, header included; the length passed here is
    // that of the whole buffer, at 4 bytes a word.
    static uint32_t Exec(std::vector<uint32_t> w) { return Dx9DdiExecute(1, uint32_t(4 * w.size()), w.data()); }
};

Setup& S() {
    static Setup s;
    return s;
}

// The back end's frame.
void BackEndFrame() {
    Setup& s = S();
    // One bit per texture id: (500 + 31) / 32 = 16 mask words after three header words, 12 + 64 =
    // 76 bytes. The inner loop stops at kTextures, so the last word, for ids 480 to 499, has only
    // its low 20 bits set.
    std::vector<uint32_t> load = {uint32_t(12 + 4 * ((kTextures + 31) / 32)), DDI_TEXTURE_REQUESTS, (kTextures + 31) / 32};
    for (uint32_t k = 0; k < (kTextures + 31) / 32; ++k) {
        uint32_t bits = 0;
        for (uint32_t b = 0; b < 32 && 32 * k + b < kTextures; ++b) bits |= 1u << b;
        load.push_back(bits);
    }
    Setup::Exec(load);
    for (uint32_t i = 0; i < kBlocks; ++i) {
        Dx9Block* b = Dx9BufferAllocVertex(s.dev, D3DFVF_XYZ | D3DFVF_DIFFUSE, kStride, kBlockVertices, true);
        void* p = Dx9BufferLock(s.dev, b);
        memset(p, int(i), kStride * kBlockVertices);
        Dx9BufferUnlock(s.dev, b);
    }
    Setup::Exec({12, DDI_END_FRAME, 1});
    // The engine's releases of the frame, in one command buffer.
    static std::vector<uint32_t> releases;
    // Built once, 500 commands of four words, so later frames spend no time assembling it.
    // Releasing the ids after the end of the frame makes the next frame create and upload its
    // textures anew.
    if (releases.empty())
        for (uint32_t id = 0; id < kTextures; ++id) releases.insert(releases.end(), {16, DDI_RELEASE_ID, 11, id});
    Dx9DdiExecute(1, uint32_t(4 * releases.size()), releases.data());
}

// The call log of one back-end frame, replayed on the device.
std::vector<GfxCall> g_log;
void Capture() {
    BackEndFrame();  // pages exist from now on
    GfxLog().SetEnabled(true);
    GfxLog().Clear();
    BackEndFrame();
    g_log.clear();
    for (uint32_t i = 0; i < GfxLog().Size(); ++i) g_log.push_back(GfxLog().At(i));
    GfxLog().SetEnabled(false);
}

// The logged textures were released at the end of their frame, so their addresses serve only as
// keys: objects maps each one to the texture made in this replay.
void Replay() {
    GfxDevice* d = S().dev->d3dDevice;
    std::map<uint64_t, GfxUnknown*> objects;
    std::vector<GfxTexture*> made;
    GfxTexture* fresh = nullptr;
    for (const GfxCall& c : g_log) {
        switch (c.method) {
            case GfxMethod::CreateTexture: {
                // The log packs two 32-bit values into one argument, the first in the high half:
                // 0x0000002000000020 unpacks to a width and a height of 32. Levels and usage share
                // the next argument in the same way.
                d->CreateTexture(uint32_t(c.arg[0] >> 32), uint32_t(c.arg[0]), uint32_t(c.arg[1] >> 32),
                                 uint32_t(c.arg[1]), D3DFORMAT(c.arg[2]), D3DPOOL(c.arg[3]), &fresh, nullptr);
                made.push_back(fresh);
                break;
            }
            case GfxMethod::LockRect: {
                auto it = objects.find(c.arg[0]);
                // An address seen for the first time is taken to be the texture created last. That
                // holds as long as each texture is locked before the next one is created; its
                // further levels then find the entry in place.
                if (it == objects.end()) it = objects.emplace(c.arg[0], fresh).first;
                auto* t = static_cast<GfxTexture*>(it->second);
                D3DLOCKED_RECT lr{};
                const uint32_t level = uint32_t(c.arg[1]);
                if (!GfxFailed(t->LockRect(level, &lr, nullptr, uint32_t(c.arg[3]))))
                    memset(lr.pBits, 1, t->Level(0, level)->Bytes());
                break;
            }
            // Depends on an earlier LockRect of the same address having made the entry, since
            // operator[] would insert a null pointer for an unknown key.
            case GfxMethod::UnlockRect: static_cast<GfxTexture*>(objects[c.arg[0]])->UnlockRect(uint32_t(c.arg[1])); break;
            case GfxMethod::Lock: {
                auto* b = reinterpret_cast<GfxBuffer*>(c.arg[0]);  // the pages live on between frames
                void* p = nullptr;
                if (!GfxFailed(b->Lock(uint32_t(c.arg[1]), uint32_t(c.arg[2]), &p, uint32_t(c.arg[3]))))
                    memset(p, 1, uint32_t(c.arg[2]));
                break;
            }
            case GfxMethod::Unlock: reinterpret_cast<GfxBuffer*>(c.arg[0])->Unlock(); break;
            case GfxMethod::SetLOD: break;
            default: break;
        }
    }
    // Released after the walk, so that each replay creates its textures from nothing, as the back
    // end's frame does.
    for (GfxTexture* t : made)
        if (t) t->Release();
}

void BM_BackEndFrame(benchmark::State& state) {
    // Builds the device ahead of the timed loop. An item is a frame, so items per second reads as
    // frames per second.
    S();
    for (auto _ : state) BackEndFrame();
    state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_ReplayFrame(benchmark::State& state) {
    S();
    // Capturing runs two whole back-end frames, so it stays outside the loop and happens once,
    // even when the benchmark library calls this function again to settle its iteration count.
    if (g_log.empty()) Capture();
    for (auto _ : state) Replay();
    state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(BM_BackEndFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"Frame: 500 textures, 10,000 blocks", "BM_BackEndFrame", "BM_ReplayFrame"}});
}
