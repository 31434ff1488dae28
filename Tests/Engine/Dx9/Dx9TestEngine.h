// A small stand-in for the graphics engine behind the Direct3D 9 back end:
// three property sets, textures with their formats and pixels, geosets and
// dynamic geometry, answered through the device callback table; and a
// fixture that runs commands through the back end's entry.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Engine/Dx9/Dx9Bind.h"
#include "Engine/Dx9/Dx9Dev.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Dx9/Dx9DdiTestHook.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/PlatGfx.h"

// Stands in for the engine behind the Direct3D 9 back end and drives that back end with commands.
// A test builds records as word vectors with Dx9Rec, and the fixture's Exec passes them to
// Dx9DdiExecute; the back end then asks for properties, textures and geometry through the callback
// table. Those callbacks are plain functions without a context argument, so they find their data
// through g_dx9Engine, which SetUp sets before any command runs and TearDown clears after the
// device is destroyed. Tests steer the back end by changing the fake's fields and read its
// counters afterwards.
struct Dx9FakeTexture {
    uint32_t width = 4, height = 4, levels = 1, flags = 0, kind = 0;
    std::vector<uint32_t> formats = {0};  // ImgFormat candidates
    uint32_t color = 0xFF00FF00;          // ARGB of every texel
    uint32_t blts = 0, discards = 0;
};

// Property numbers index 32 slots and are also bit positions in have and marked, so they must stay
// below 32.
struct Dx9FakeEngine {
    uint32_t props[3][32] = {};
    uint32_t have[3] = {};      // bit per present property
    // Set by the SetProp callback when it is called with a nonzero mark. Values a test puts in
    // through Set leave it alone, so it shows what the back end itself marked.
    uint32_t marked[3] = {};
    uint32_t activeSet = 2;
    uint32_t resets = 0;
    std::map<uint32_t, Dx9FakeTexture> textures;
    std::vector<std::pair<uint32_t, uint32_t>> loaded;  // kind, id
    uint32_t dynFvf = 0x1 | 0x8, dynVertices = 3, dynIndices = 3;
    uint32_t counters[32] = {};

    void Set(uint32_t set, uint32_t prop, uint32_t value) {
        props[set][prop] = value;
        have[set] |= 1u << prop;
    }
    // Drops only the presence bit; the old value stays in props but GetProp no longer reports it.
    void Clear(uint32_t set, uint32_t prop) { have[set] &= ~(1u << prop); }
    bool Has(uint32_t set, uint32_t prop) const { return have[set] >> prop & 1; }
};

// Null outside a running test, so the callbacks may be called only between SetUp and TearDown.
inline Dx9FakeEngine* g_dx9Engine = nullptr;
// Device properties of further devices (by engine device id); devices not
// named here use g_dx9Engine's. Textures and geometry are g_dx9Engine's.
inline std::map<uint32_t, Dx9FakeEngine*> g_dx9DeviceEngines;

namespace dx9fake {
inline Dx9FakeEngine& E() { return *g_dx9Engine; }
// An id without its own entry falls back to the main engine, so tests with one device need not
// register anything.
inline Dx9FakeEngine& E(uint32_t device) {
    auto it = g_dx9DeviceEngines.find(device);
    return it == g_dx9DeviceEngines.end() ? *g_dx9Engine : *it->second;
}
// Looks in the active set alone. For an absent property it returns 0 and leaves *value untouched.
inline uint32_t GetProp(uint32_t d, uint32_t prop, uint32_t* value) {
    if (!E(d).Has(E(d).activeSet, prop)) return 0;
    *value = E(d).props[E(d).activeSet][prop];
    return 1;
}
inline uint32_t GetActiveSet(uint32_t d, uint32_t* set) {
    *set = E(d).activeSet;
    return 1;
}
inline uintptr_t GetParam(uint32_t) { return 0; }
inline const char* GetTitle(uint32_t) { return "Velmora"; }
// Writes to the set named by the caller, which need not be the active one.
inline void SetProp(uint32_t d, uint32_t set, uint32_t prop, uint32_t value, uint32_t mark) {
    E(d).Set(set, prop, value);
    if (mark) E(d).marked[set] |= 1u << prop;
}
inline void SelectSet(uint32_t d, uint32_t set, uint32_t) { E(d).activeSet = set; }
inline void NotifyReset(uint32_t d) { ++E(d).resets; }
inline uint32_t DynFormat(uint32_t) { return E().dynFvf; }
inline uint32_t DynIndexCount(uint32_t) { return E().dynIndices; }
inline uint32_t DynVertexCount(uint32_t) { return E().dynVertices; }
// Writes zeroed vertices and indices that cycle through them: 3 vertices and 6 indices give 0 1 2
// 0 1 2. With no vertices the modulus becomes 1, which avoids a division by zero.
inline void DynOutput(uint32_t vc, void* v, uint32_t fvf, uint32_t ic, uint16_t* idx, uint32_t, uint32_t,
                      const GrTransMatrix*, uint32_t*, uint32_t) {
    (void)fvf;
    // The vertex size is fixed at 16 bytes and fvf is ignored, so a test that changes dynFvf has
    // to take this line into account.
    memset(v, 0, size_t(vc) * 16);
    for (uint32_t i = 0; i < ic; ++i) idx[i] = uint16_t(i % (vc ? vc : 1));
}
inline void IdSetLoaded(uint32_t, uint32_t kind, uint32_t id) { E().loaded.push_back({kind, id}); }
// The mask keeps the index within the 32 counters, so index 32 shares counter 0. Returns the new
// total.
inline uint32_t PerfAdd(uint32_t index, uint32_t value) { return E().counters[index & 31] += value; }
// Indexing the map creates a default 4x4 texture for an unknown id, after which TexValid reports
// that id as valid. The other texture callbacks that use [] do the same.
inline void TexDiscard(uint32_t id) { ++E().textures[id].discards; }
// Fills a level with the texture's colour in ARGB 8888 (other formats get
// the low bytes of it).
inline void FillLevel(const Dx9FakeTexture& t, void* pixels, uint32_t format, uint32_t pitch, uint32_t level) {
    // Each level halves the size and stops at 1: level 3 of a 4-wide texture would be 4 >> 3 = 0
    // and becomes 1.
    const uint32_t w = t.width >> level ? t.width >> level : 1, h = t.height >> level ? t.height >> level : 1;
    const uint32_t bpp = format == 0 || format == 1 ? 4 : format == 12 ? 1 : format >= 15 ? 0 : 2;
    if (!bpp) return;  // compressed levels stay as they are
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // pitch counts bytes and can be larger than w * bpp, so rows are stepped by pitch
            // rather than by width.
            uint8_t* p = static_cast<uint8_t*>(pixels) + size_t(y) * pitch + size_t(x) * bpp;
            // A one-byte format gets the top byte of the ARGB colour, its alpha: 0xFF for the
            // default 0xFF00FF00.
            if (bpp == 1) *p = uint8_t(t.color >> 24);
            else memcpy(p, &t.color, bpp);
        }
}
inline void TexBlt(uint32_t id, void* pixels, const DdiTextureLevel* l) {
    Dx9FakeTexture& t = E().textures[id];
    ++t.blts;
    FillLevel(t, pixels, l->format, l->pitch, l->level);
}
// Fills levels 0 to count - 1 whole, whatever area was asked for, and counts the call as one blt
// however many levels it covers.
inline void TexBltRect(uint32_t id, uint8_t* const* levels, uint32_t format, const uint32_t*, const uint32_t*,
                       const uint32_t* pitches, const uint32_t*, uint32_t count) {
    Dx9FakeTexture& t = E().textures[id];
    ++t.blts;
    for (uint32_t i = 0; i < count; ++i) FillLevel(t, levels[i], format, pitches[i], i);
}
inline void TexCubeBlt(uint32_t id, uint32_t, const DdiTextureCubeLevel* l) {
    Dx9FakeTexture& t = E().textures[id];
    ++t.blts;
    FillLevel(t, l->pixels, l->format, l->pitch, l->level);
}
inline void TexLevelInfo(uint32_t id, uint32_t size[2], uint32_t* levels, uint32_t* flags) {
    const Dx9FakeTexture& t = E().textures[id];
    size[0] = t.width, size[1] = t.height, *levels = t.levels, *flags = t.flags;
}
// Lists the candidate formats by n; the 0 returned past the last one ends the list.
inline uint32_t TexFormat(uint32_t id, uint32_t n, uint32_t* format, uint32_t* bits) {
    const Dx9FakeTexture& t = E().textures[id];
    if (n >= t.formats.size()) return 0;
    // Bits per texel by format number. The remainder by 23 keeps the index inside the table.
    static const uint32_t kBits[23] = {32, 32, 16, 16, 24, 16, 16, 32, 16, 8, 8, 8, 8, 8, 16, 4, 8, 8, 8, 8, 8, 8, 8};
    *format = t.formats[n];
    *bits = kBits[t.formats[n] % 23];
    return 1;
}
inline uint32_t TexKind(uint32_t id) { return E().textures[id].kind; }
// Uses count, not [], so that asking about an id does not create it.
inline uint32_t TexValid(uint32_t id) { return E().textures.count(id) ? 1 : 0; }
}  // namespace dx9fake

inline DdiCallbackTable Dx9FakeCallbacks() {
    using namespace dx9fake;
    // Zeroed first, so a callback that is not assigned below is null.
    DdiCallbackTable t{};
    t.DeviceGetProp = GetProp;
    t.DeviceGetActivePropSet = GetActiveSet;
    t.DeviceGetParam = GetParam;
    t.DeviceGetTitle = GetTitle;
    t.DeviceSetProp = SetProp;
    t.DeviceSelectPropSet = SelectSet;
    t.DeviceNotifyReset = NotifyReset;
    t.DynasetGetFormat = DynFormat;
    t.DynasetGetIndexCount = DynIndexCount;
    t.DynasetGetVertexCount = DynVertexCount;
    t.DynasetOutputVertices = DynOutput;
    t.IdSetLoaded = IdSetLoaded;
    t.PerfAddCounter = PerfAdd;
    t.TextureDiscardPixels = TexDiscard;
    t.TextureBlt = TexBlt;
    t.TextureBltRect = TexBltRect;
    t.TextureCubeBlt = TexCubeBlt;
    t.TextureGetLevelInfo = TexLevelInfo;
    t.TextureGetFormat = TexFormat;
    t.TextureGetKind = TexKind;
    t.TextureIsValid = TexValid;
    return t;
}

using Dx9Words = std::vector<uint32_t>;
// The first word is the record's size in bytes including its two header words: a payload of two
// words gives 8 + 4 * 2 = 16.
inline Dx9Words Dx9Rec(uint32_t opcode, Dx9Words payload = {}) {
    Dx9Words w = {uint32_t(8 + 4 * payload.size()), opcode};
    w.insert(w.end(), payload.begin(), payload.end());
    return w;
}
inline uint32_t Dx9F(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// A device of the back end on a configured machine, driven by commands.
class Dx9DeviceTest : public ::testing::Test {
protected:
    // The engine pointer and the address table are in place before any command can run. Creating
    // the device is left to the test, which can still change the machine or the properties.
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        UseMachine(GfxMachineUsual());
        g_dx9Engine = &engine;
        table = Dx9FakeCallbacks();
        DdiAddrSetCurrent(&addrs);
        Dx9WindowSetMonitor(nullptr, nullptr);
        GfxRect mon{0, 0, 1024, 768};
        Dx9WindowSetMonitor(&mon, &mon);
        // These go into set 2 because that is the fake's active set at the start, the one GetProp
        // reads.
        engine.Set(2, 10, 64);
        engine.Set(2, 11, 48);
        engine.Set(2, 6, 0);
        engine.Set(2, 7, 40);
    }
    void TearDown() override {
        // Runs first, while the callback table, the address table and the engine pointer are still
        // there for the back end to use. A device that was not created is not destroyed.
        if (created) Exec(Dx9Rec(DDI_DESTROY_DEVICE));
        DdiAddrSetCurrent(nullptr);
        Dx9DeviceSetClock(nullptr, nullptr);
        Dx9WindowFailCreation(false);
        Dx9BindShutdown();
        GfxSetExecution(GfxExecution::None);
        GfxSetMachine(GfxMachineUsual());
        g_dx9Engine = nullptr;
        g_dx9DeviceEngines.clear();
    }
    // Shuts the binding down before the machine under it is replaced, and empties the log so that
    // a test starts counting at 0.
    void UseMachine(const GfxMachine& m) {
        Dx9BindShutdown();
        GfxSetMachine(m);
        GfxLog().SetEnabled(true);
        GfxLog().Clear();
    }
    // The entry takes its length in bytes, hence four times the number of words.
    uint32_t Exec(const Dx9Words& w) { return Dx9DdiExecute(deviceId, uint32_t(4 * w.size()), w.data()); }
    // Pointers go into a record as an entry of the addrs table instead of as raw addresses.
    DdiAddr Addr(void* p) { return DdiAddrPut(&addrs, p); }
    // Creates the record and window (12) and the Direct3D device (17).
    uint32_t Create(uint32_t applyMask = 0x2B8D) {
        uint32_t r = Exec(Dx9Rec(DDI_CREATE_DEVICE, {0, Addr(&table)}));
        // On failure created stays false, so TearDown sends no destroy command for a device that
        // does not exist.
        if (r != DDI_OK) return r;
        created = true;
        dev = Record();
        return Exec(Dx9Rec(DDI_APPLY_PROPS, {applyMask}));
    }
    // The record of the device: the entry hands it to a handler in place.
    Dx9Device* Record() {
        // Static so that the lambda below can write to it without a capture. It is set to null on
        // each call, so null comes back if the handler did not run.
        static Dx9Device* seen;
        seen = nullptr;
        Dx9DdiTestSetHandler(DDI_DRIVER_INFO, [](Dx9Device* d, const DdiCommand*) -> uint32_t {
            seen = d;
            return 0;
        });
        Exec(Dx9Rec(DDI_DRIVER_INFO, {0, 0, 0}));
        // Takes the replacement handler out again, so later driver-info commands do not reach the
        // lambda.
        Dx9DdiTestSetHandler(DDI_DRIVER_INFO, nullptr);
        return seen;
    }
    uint32_t Present(uint32_t skip = 0) { return Exec(Dx9Rec(DDI_END_FRAME, {skip})); }
    uint32_t Clear(uint32_t flags, uint32_t color) { return Exec(Dx9Rec(DDI_CLEAR, {flags, color})); }
    // Pass the log size noted before an action as from to get only the calls made after it, in
    // order.
    std::vector<GfxMethod> Methods(uint32_t from = 0) const {
        std::vector<GfxMethod> m;
        for (uint32_t i = from; i < GfxLog().Size(); ++i) m.push_back(GfxLog().At(i).method);
        return m;
    }

    Dx9FakeEngine    engine;
    // Its address is handed over in the create command, so it is a member and lives as long as the
    // fixture.
    DdiCallbackTable table{};
    DdiAddrTable     addrs;
    uint32_t         deviceId = 1;
    bool             created = false;
    Dx9Device*       dev = nullptr;
};
