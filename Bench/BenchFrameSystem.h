// The frame system over a device that draws nothing, for the benchmarks
// that time frames: every device command answers at once, and the screen
// is 1024 x 768. Started once a process; later calls give the same device.
#pragma once

#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"

inline HGrDevice BenchStartFrameSystem() {
    static HGrDevice device = [] {
        for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op)
            DxDdiTestSetHandler(op, [](DxDevice*, const DdiCommand*) -> uint32_t { return 0; });
        HGrDevice d = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
        static const FrameEventServices services{nullptr, nullptr, nullptr,
                                                 [](uint32_t* w, uint32_t* h) {
                                                     *w = 1024;
                                                     *h = 768;
                                                 },
                                                 nullptr, nullptr};
        FrameSetEventServices(&services);
        FrameInit(d);
        return d;
    }();
    return device;
}
