// Shared set-up of the shader-side tests: a headless device, a state
// manager over it, and an engine stand-in answering the callbacks the shader
// side asks (stage records, "DX9S" chunks, material constants, loads).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Engine/Dx9/Dx9ShaderCache.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Tests/Platform/Gfx/GfxTestUtil.h"

// The engine's side of the callbacks, per test.
struct FakeEngine {
    // Stage programs: per program, per pass, records for each budget asked.
    struct Pass {
        std::vector<GrStageRecord> records;            // the full pass
        std::vector<GrStageRecord> (*forBudget)(uint32_t budget) = nullptr;
        bool last = false;
    };
    std::map<uint32_t, std::vector<Pass>> stagePasses;
    std::map<uint32_t, uint32_t> programFlags;
    std::vector<uint32_t> budgetsAsked;
    // File programs with a "DX9S" chunk.
    std::map<uint32_t, std::vector<uint8_t>> chunks;
    std::vector<int32_t> ids;
    std::vector<std::string> matConsts;
    std::vector<uint32_t> loaded;
    std::vector<float> globals;   // four floats each

    static FakeEngine*& Current() {
        static FakeEngine* e = nullptr;
        return e;
    }
    static uint32_t GetPass(uint32_t program, uint32_t pass, uint32_t* caps, GrStageRecord* out, uint32_t* flags,
                            uint32_t* isLast) {
        FakeEngine& e = *Current();
        auto it = e.stagePasses.find(program);
        if (it == e.stagePasses.end() || pass >= it->second.size()) return 0;
        const Pass& p = it->second[pass];
        e.budgetsAsked.push_back(caps[pass]);
        std::vector<GrStageRecord> r = p.forBudget ? p.forBudget(caps[pass]) : p.records;
        if (r.size() > caps[pass]) r.resize(caps[pass]);
        for (size_t i = 0; i < r.size(); ++i) out[i] = r[i];
        caps[pass] = uint32_t(r.size());
        *flags = e.programFlags[program];
        *isLast = p.last;
        return 1;
    }
    static uint32_t IsFileBased(uint32_t program) { return Current()->chunks.count(program) ? 1 : 0; }
    static const void* Chunk(uint32_t program, uint32_t, uint32_t* flags, uint32_t* count, const int32_t** ids) {
        FakeEngine& e = *Current();
        *flags = e.programFlags[program];
        *count = uint32_t(e.ids.size());
        *ids = e.ids.data();
        return e.chunks[program].data();
    }
    static uint32_t MatConst(const char* name, uint32_t) {
        FakeEngine& e = *Current();
        for (size_t i = 0; i < e.matConsts.size(); ++i)
            if (e.matConsts[i] == name) return uint32_t(i);
        e.matConsts.push_back(name);
        return uint32_t(e.matConsts.size() - 1);
    }
    static void Loaded(uint32_t, uint32_t kind, uint32_t id) { Current()->loaded.push_back(kind << 16 | id); }
    static const float* Globals(uint32_t, uint32_t* count) {
        *count = uint32_t(Current()->globals.size() / 4);
        return Current()->globals.data();
    }
    DdiCallbackTable Table() {
        DdiCallbackTable t{};
        t.StageProgramGetPass = GetPass;
        t.StageProgramIsFileBased = IsFileBased;
        t.StageProgramGetFileChunk = Chunk;
        t.MatConstRegister = MatConst;
        t.IdSetLoaded = Loaded;
        t.DeviceGetShaderConstants = Globals;
        return t;
    }
    // The program and shader-constant entries of this fake put into a table
    // whose other entries come from elsewhere (IdSetLoaded is left as it is).
    static void InstallPrograms(DdiCallbackTable* t) {
        t->StageProgramGetPass = GetPass;
        t->StageProgramIsFileBased = IsFileBased;
        t->StageProgramGetFileChunk = Chunk;
        t->MatConstRegister = MatConst;
        t->DeviceGetShaderConstants = Globals;
    }
};

// Log lines of level 2 and up, for the tests that expect one.
struct LogCapture {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> l;
        return l;
    }
    static void Sink(int32_t level, const char16_t* text) {
        if (level < 1 || !text) return;
        std::string s;
        for (const char16_t* p = text; *p; ++p) s += char(*p < 128 ? *p : '?');
        Lines().push_back(s);
    }
    LogCapture() {
        Lines().clear();
        LogAddSink(Sink);
    }
    ~LogCapture() { LogRemoveSink(Sink); }
    size_t Count(const std::string& part) const {
        size_t n = 0;
        for (const std::string& l : Lines()) n += l.find(part) != std::string::npos;
        return n;
    }
};

class Dx9ShaderTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        FakeEngine::Current() = &engine;
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void TearDown() override {
        Dx9ShaderDestroy(state);
        state = nullptr;
        FakeEngine::Current() = nullptr;
        GfxTest::TearDown();
    }
    // A state manager on a fresh headless device, states reset.
    Dx9ShaderState* Make(const D3DPRESENT_PARAMETERS& p = Windowed(64, 64)) {
        GfxDevice* d = m_dev9 ? m_dev9 : Device9(D3DCREATE_HARDWARE_VERTEXPROCESSING, p);
        env.d3d = d;
        env.deviceId = 1;
        callbacks = engine.Table();
        env.callbacks = &callbacks;
        state = Dx9ShaderCreate(env);
        Dx9ShaderResetStates(state);
        return state;
    }
    // Device calls of a method since the log was last cleared.
    static uint32_t Calls(GfxMethod m) { return GfxLog().Count(m); }

    FakeEngine engine;
    DdiCallbackTable callbacks{};
    Dx9ShaderEnv env;
    Dx9ShaderState* state = nullptr;
};

// A texture-stage record.
inline GrStageRecord Stage(int32_t args, int32_t colorOp, int32_t alphaOp, int32_t flags = 0, int32_t texture = 0,
                           int32_t texCoord = 0, int32_t transform = -1) {
    return GrStageRecord{args, colorOp, alphaOp, flags, texture, texCoord, transform, -1, -1};
}
// The closing record of a pass: its blend mode.
inline GrStageRecord Blend(int32_t mode, int32_t flags = 0) {
    return GrStageRecord{0, mode, 24, flags, -1, 0, -1, -1, -1};
}
