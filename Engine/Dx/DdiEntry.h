// What the two back ends' command entries share: the device records by
// engine device id, the callback table the engine handed over at creation,
// the test hooks that stand in for handlers and releases (DxDdiTestHook.h,
// Dx9DdiTestHook.h), and the run of a command buffer with the floating-point
// unit in single precision. Each back end keeps its own opcode switch, the
// creation and destruction of its device record and its calling-thread rule.
#pragma once
#include <cmath>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Dx/Ddi.h"
#include "Platform/Gfx/GfxTypes.h"

template <class Device>
struct DdiEntry {
    using Handler = uint32_t (*)(Device*, const DdiCommand*);
    using Release = void (*)(Device*, uint32_t kind, uint32_t id);

    struct Hooks {
        Handler handlers[DDI_OPCODE_COUNT];
        Release release;
    };

    Array<Device*>   devices{64};  // indexed by engine device id
    DdiCallbackTable callbacks = {};
    Hooks            hookTable = {};
    const Hooks*     hooks = nullptr;  // null while no hook is set

    Device* At(uint32_t id) const { return id < devices.count ? devices.data[id] : nullptr; }

    // Drops the empty slots at the end; true when the table is empty (the
    // entry then has no calling thread).
    bool Trim() {
        while (devices.count && !devices.data[devices.count - 1]) --devices.count;
        return devices.count == 0;
    }

    void SetHandler(uint32_t opcode, Handler handler) {
        hookTable.handlers[opcode] = handler;
        UpdateHooks();
    }
    void SetRelease(Release release) {
        hookTable.release = release;
        UpdateHooks();
    }
    void ResetHooks() {
        hookTable = {};
        hooks = nullptr;
    }

    // The test's release, when one is set.
    Release HookedRelease() const { return hooks ? hooks->release : nullptr; }

    // The handler of an opcode in a run: in the hooked run, a test's own
    // where it set one (read from the table itself: a hook may clear the
    // hooks during the run).
    template <bool kHooked>
    uint32_t Call(Handler own, uint32_t opcode, Device* device, const DdiCommand* cmd) const {
        const Handler over = kHooked && opcode < DDI_OPCODE_COUNT ? hookTable.handlers[opcode] : nullptr;
        return over ? over(device, cmd) : own(device, cmd);
    }

    // Runs the records of one buffer for a device id with the floating-point
    // unit in single precision: run(hooked) runs them, hooked while a test
    // hook is set (the back ends compile their record loop twice, so that the
    // run without test hooks tests nothing per record).
    template <class Run>
    uint32_t Execute(uint32_t deviceId, const Run& run) {
        ArrayGrowTo4(&devices, deviceId + 1, true);
        const uint32_t fpu = DdiFpuEnterSingle();
        const uint32_t result = run(hooks != nullptr);
        DdiFpuRestore(fpu);
        return result;
    }

private:
    void UpdateHooks() {
        bool any = hookTable.release != nullptr;
        for (Handler h : hookTable.handlers) any = any || h;
        hooks = any ? &hookTable : nullptr;
    }
};

// An area of the screen ({x0, y0, x1, y1}, fractions, y up) as pixels of a
// W x H target, top row 0, snapped outwards and kept on the target.
inline GfxRect DdiFrameClipPixels(const float area[4], uint32_t W, uint32_t H) {
    auto px = [](float f, uint32_t n, bool up) {
        const float v = up ? std::ceil(f * float(n)) : std::floor(f * float(n));
        return int32_t(std::fmin(std::fmax(v, 0.0f), float(n)));
    };
    return GfxRect{px(area[0], W, false), px(1.0f - area[3], H, false), px(area[2], W, true), px(1.0f - area[1], H, true)};
}
