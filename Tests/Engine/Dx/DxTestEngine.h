// A small engine for the back-end tests: device properties in three sets,
// textures of one colour each, the callbacks the back end calls, and a
// writer of command records with their address table.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "Engine/Dx/DxAdapter.h"
#include "Engine/Dx/DxDevice.h"
#include "Engine/Dx/DxHandlers.h"
#include "Engine/Img/ImgFmt.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/PlatGfx.h"

namespace dxtest {

// Describes a texture that the callbacks below serve to the back end by id. Its pixels are not
// stored: TexBlt makes them from argb when asked, and blts counts how often that happened.
struct Texture {
    uint32_t w = 4, h = 4, levels = 1, flags = 0, kind = 0;
    std::vector<std::pair<uint32_t, uint32_t>> formats = {{IMG_FMT_ARGB8888, 32}};  // candidates, bits
    uint32_t argb = 0xFF336699;
    uint32_t blts = 0;
};

// Holds what the callbacks read and what they record. A property exists in a set only where its
// has flag is true; the value in props alone does not tell an absent property from a 0.
struct Engine {
    uint32_t props[3][32] = {};
    bool     has[3][32] = {};
    uint32_t active = 2;
    uint32_t resets = 0;
    std::map<uint32_t, Texture> textures;
    std::vector<std::pair<uint32_t, uint32_t>> loaded;  // kind, id
    std::map<uint32_t, uint32_t> counters;
    // Storing 0 still marks the property as present. The indices are not checked, so set must be
    // below 3 and prop below 32.
    void Set(uint32_t set, uint32_t prop, uint32_t value) {
        props[set][prop] = value;
        has[set][prop] = true;
    }
};
// The callbacks take no context pointer, so they reach the engine through this global. It must be
// set before the back end can call one of them; the fixture sets it first in SetUp and clears it
// last in TearDown.
inline Engine* g_engine = nullptr;

// Answers from the active set, whichever that is at the time of the call. The value is written
// even for an absent property; the result says whether it counts.
inline uint32_t GetProp(uint32_t, uint32_t prop, uint32_t* value) {
    *value = g_engine->props[g_engine->active][prop];
    return g_engine->has[g_engine->active][prop];
}
inline uint32_t GetActiveSet(uint32_t, uint32_t* set) {
    *set = g_engine->active;
    return 1;
}
inline void SetProp(uint32_t, uint32_t set, uint32_t prop, uint32_t value, uint32_t) { g_engine->Set(set, prop, value); }
inline void SelectSet(uint32_t, uint32_t set, uint32_t) { g_engine->active = set; }
inline void NotifyReset(uint32_t) { ++g_engine->resets; }
inline const char* Title(uint32_t) { return "Dx test"; }
inline uintptr_t Param(uint32_t) { return 0; }
inline uint32_t PerfAdd(uint32_t index, uint32_t value) {
    g_engine->counters[index] += value;
    return 0;
}
inline void IdLoaded(uint32_t, uint32_t kind, uint32_t id) { g_engine->loaded.push_back({kind, id}); }
// The map lookup here and in the next three callbacks inserts a default texture for an unknown id,
// so such an id reads as 4 x 4 with one ARGB8888 level rather than failing.
inline uint32_t TexKind(uint32_t id) { return g_engine->textures[id].kind; }
inline void TexInfo(uint32_t id, uint32_t size[2], uint32_t* levels, uint32_t* flags) {
    const Texture& t = g_engine->textures[id];
    size[0] = t.w;
    size[1] = t.h;
    *levels = t.levels;
    *flags = t.flags;
}
// The caller counts n up from 0 until the result is 0. With the default list, n = 0 gives ARGB8888
// with 32 bits, and n = 1 gives IMG_FMT_NONE and leaves bits unwritten.
inline uint32_t TexFormat(uint32_t id, uint32_t n, uint32_t* format, uint32_t* bits) {
    const Texture& t = g_engine->textures[id];
    if (n >= t.formats.size()) {
        *format = IMG_FMT_NONE;
        return 0;
    }
    *format = t.formats[n].first;
    *bits = t.formats[n].second;
    return 1;
}
inline void TexBlt(uint32_t id, void* pixels, const DdiTextureLevel* level) {
    Texture& t = g_engine->textures[id];
    ++t.blts;
    // Each level halves the size but stays at least 1: a width of 4 gives 4, 2, 1 for levels 0 to
    // 2, and still 1 for level 3.
    const uint32_t w = std::max(1u, t.w >> level->level), h = std::max(1u, t.h >> level->level);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Rows are pitch bytes apart, which may be more than the row's pixels take.
            uint8_t* p = static_cast<uint8_t*>(pixels) + y * level->pitch;
            // A8 keeps the top byte, 0xFF of 0xFF336699. A format other than these two leaves the
            // pixels as they were.
            if (level->format == IMG_FMT_A8) p[x] = uint8_t(t.argb >> 24);
            else if (level->format == IMG_FMT_ARGB8888) memcpy(p + 4 * x, &t.argb, 4);
        }
}

inline DdiCallbackTable Callbacks() {
    // Value-initialised, so an entry not assigned below is null.
    DdiCallbackTable t{};
    t.DeviceGetProp = GetProp;
    t.DeviceGetActivePropSet = GetActiveSet;
    t.DeviceSetProp = SetProp;
    t.DeviceSelectPropSet = SelectSet;
    t.DeviceNotifyReset = NotifyReset;
    t.DeviceGetTitle = Title;
    t.DeviceGetParam = Param;
    t.PerfAddCounter = PerfAdd;
    t.IdSetLoaded = IdLoaded;
    t.TextureGetKind = TexKind;
    t.TextureGetLevelInfo = TexInfo;
    t.TextureGetFormat = TexFormat;
    t.TextureBlt = TexBlt;
    return t;
}

// Records of one run, with the addresses they carry.
class Cmds {
public:
    Cmds() { m_words.reserve(256); }
    template <class R>
    Cmds& Add(const R& record) {
        static_assert(sizeof(R) % 4 == 0);
        // The record goes behind those already added. The index is kept because resize may move
        // the words.
        const size_t at = m_words.size();
        m_words.resize(at + sizeof(R) / 4);
        memcpy(&m_words[at], &record, sizeof(R));
        // The first word of a record is its size in bytes, written here whatever the caller put
        // there.
        m_words[at] = sizeof(R);
        return *this;
    }
    Cmds& Words(uint32_t opcode, std::initializer_list<uint32_t> payload) {
        // The size counts the two header words as well: a payload of three words gives 8 + 12 = 20
        // bytes.
        m_words.push_back(uint32_t(8 + 4 * payload.size()));
        m_words.push_back(opcode);
        m_words.insert(m_words.end(), payload.begin(), payload.end());
        return *this;
    }
    // The address goes into this object's own table, which Exec makes current, so the record
    // carrying it has to be run by the same Cmds.
    DdiAddr Addr(void* p) { return DdiAddrPut(&m_addrs, p); }
    uint32_t Exec(uint32_t device) {
        // The table is current only while the records run. Afterwards the words are cleared, so
        // the object can be filled again, but its addresses stay.
        DdiAddrSetCurrent(&m_addrs);
        const uint32_t r = DxDdiExecute(device, uint32_t(4 * m_words.size()), m_words.data());
        DdiAddrSetCurrent(nullptr);
        m_words.clear();
        return r;
    }

private:
    std::vector<uint32_t> m_words;
    DdiAddrTable          m_addrs;
};

inline DdiCmdWord Word(uint32_t opcode, uint32_t value) { return {{sizeof(DdiCmdWord), opcode}, value}; }

// A back-end device on the configured machine, created and torn down per test.
class DxDeviceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // In this style a death test runs its statement in a freshly started process instead of a
        // plain fork, which suits a program that may have threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        g_engine = &engine;
        GfxSetMachine(Machine());
        GfxLog().SetEnabled(true);
        GfxLog().Clear();
        GfxSetExecution(Execution());
        callbacks = Callbacks();
        // Set 2 is the active one at the start: width 320 and height 240 at position 0, 0.
        engine.Set(2, 10, 320);
        engine.Set(2, 11, 240);
        engine.Set(2, 6, 0);
        engine.Set(2, 7, 0);
    }
    void TearDown() override {
        // The device goes first, while the engine and the callback table it was given still exist;
        // the process-wide settings are put back after it.
        Destroy();
        DxDeviceSetClock(nullptr, nullptr);
        GfxClearExecutionSetting();
        GfxSetMachine(GfxMachineUsual());
        DxBindUnload();
        DxVideoMemoryForget();
        g_engine = nullptr;
    }
    virtual GfxMachine Machine() { return GfxMachineUsual(); }
    virtual GfxExecution Execution() { return GfxExecution::None; }

    uint32_t Create(uint32_t adapter = 0) {
        Cmds run;
        DdiCmdCreateDevice c = {{sizeof c, DDI_CREATE_DEVICE}, adapter, run.Addr(&callbacks)};
        // Set before the command runs, so TearDown sends a destroy whatever the creation returned.
        created = true;
        return run.Add(c).Exec(kId);
    }
    void Destroy() {
        // A test may destroy the device itself; the call from TearDown then does nothing.
        if (!created) return;
        created = false;
        Cmds().Words(DDI_DESTROY_DEVICE, {}).Exec(kId);
    }
    // Creates the record and its Direct3D device (command 17 with 0x80).
    DxDevice* Ready() {
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_EQ(Create(), DDI_OK);
        EXPECT_EQ(Cmds().Add(Word(DDI_APPLY_PROPS, 0x80)).Exec(kId), DDI_OK);
        return Dev();
    }
    DxDevice* Dev();
    uint32_t Exec(Cmds& run) { return run.Exec(kId); }
    uint32_t Clear(uint32_t flags, uint32_t colour) {
        DdiCmdClear c = {{sizeof c, DDI_CLEAR}, flags, colour};
        return Cmds().Add(c).Exec(kId);
    }
    uint32_t Present(uint32_t noPresent = 0) { return Cmds().Add(Word(DDI_END_FRAME, noPresent)).Exec(kId); }

    static constexpr uint32_t kId = 1;
    Engine           engine;
    DdiCallbackTable callbacks{};
    bool             created = false;
};

}  // namespace dxtest
