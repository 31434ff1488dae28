// A Direct3D 8 back end for the engine's tests: the entry is the real one,
// its handlers are the test's (in place of the stand-ins), and every run the
// device hands over is recorded.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Dx9/Dx9DdiTestHook.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTexture.h"

namespace grtest {

struct RunRec {
    uint32_t              device;
    uint32_t              buffer;  // 0..2, 3 direct
    std::vector<uint8_t>  bytes;
    std::vector<uint32_t> Opcodes() const {
        std::vector<uint32_t> ops;
        for (size_t at = 0; at + 8 <= bytes.size();) {
            uint32_t size, op;
            memcpy(&size, &bytes[at], 4);
            memcpy(&op, &bytes[at + 4], 4);
            ops.push_back(op);
            at += op == DDI_DRAW_BATCH ? Word(at + 12) : size;
        }
        return ops;
    }
    uint32_t Word(size_t at) const {
        uint32_t w;
        memcpy(&w, &bytes[at], 4);
        return w;
    }
};

struct Executed {
    uint32_t device;
    uint32_t opcode;
};

struct Released {
    uint32_t device;
    uint32_t kind;
    uint32_t id;
};

inline std::vector<RunRec>      runs;
inline std::vector<Executed> executed;
inline std::vector<Released> released;
// Result each opcode's handler answers (0 unless set).
inline uint32_t answer[DDI_OPCODE_COUNT] = {};
// Called by the end-frame handler when set (loss injection, loads).
inline void (*onPresent)(DxDevice* device, const DdiCommand* cmd) = nullptr;
inline void (*onClear)(DxDevice* device, const DdiCommand* cmd) = nullptr;

inline uint32_t Handler(DxDevice* device, const DdiCommand* cmd) {
    executed.push_back({device ? device->deviceId : 0, cmd->opcode});
    if (cmd->opcode == DDI_END_FRAME && onPresent) onPresent(device, cmd);
    if (cmd->opcode == DDI_CLEAR && onClear) onClear(device, cmd);
    return answer[cmd->opcode];
}

inline void Observe(uint32_t device, uint32_t buffer, const void* data, uint32_t bytes) {
    auto* p = static_cast<const uint8_t*>(data);
    runs.push_back({device, buffer, std::vector<uint8_t>(p, p + bytes)});
}

inline void Install() {
    // A death test's child re-runs the test from the start, so the entry's
    // thread owner is the child's own thread (a forked child has another).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op) {
        DxDdiTestSetHandler(op, Handler);
        answer[op] = 0;
    }
    DxDdiTestSetRelease(
        [](DxDevice* device, uint32_t kind, uint32_t id) { released.push_back({device->deviceId, kind, id}); });
    GrDeviceSetRunObserver(Observe);
    runs.clear();
    executed.clear();
    released.clear();
    onPresent = nullptr;
    onClear = nullptr;
}

inline void Uninstall() {
    DxDdiTestReset();
    GrDeviceSetRunObserver(nullptr);
}

// Buffer indexes of the runs recorded since `from`.
inline std::vector<uint32_t> Buffers(size_t from = 0) {
    std::vector<uint32_t> b;
    for (size_t i = from; i < runs.size(); ++i) b.push_back(runs[i].buffer);
    return b;
}

// A texture for the device tests: an empty editable one (id object of kind
// 11 behind a "grtx" handle).
inline Handle NewTexture() { return GrTextureCreateEmpty(IMG_FMT_ARGB8888, ImgSize{4, 4}, 0, 0); }
inline uint32_t IdOf(Handle h) { return GrTextureGetId(h); }

// One live Direct3D 8 device on the test back end, for the modules that need
// a device to exist (view snapshots) or to hold their ids (release notices).
class TestDevice {
public:
    TestDevice() {
        Install();
        handle = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
        EXPECT_NE(handle, nullptr);
        id = GrDeviceGetId(handle);
    }
    ~TestDevice() {
        Close();
        Uninstall();
        Dx9DdiTestReset();
        GrSelectBackendForget();
    }
    void Close() {
        if (handle) HandleClose(handle);
        handle = nullptr;
    }
    HGrDevice handle = nullptr;
    uint32_t  id = 0;
};

}  // namespace grtest
