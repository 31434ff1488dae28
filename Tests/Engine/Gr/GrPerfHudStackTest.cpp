// The performance display through the whole stack: the engine's debug view
// 1 shows the Direct3D 9 back end's display, the device's frame-time graph
// sends its samples at every frame end, and the display draws it over the
// frame on the platform device.
#include <gtest/gtest.h>

#include "Engine/Dx9/Dx9Bind.h"
#include "Engine/Dx9/Dx9Dev.h"
#include "Engine/Dx9/Dx9Device.h"
#include "Engine/Dx9/Dx9PerfHud.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Platform/Gfx/GfxLog.h"
#include "Platform/Gfx/PlatGfx.h"

namespace {

TEST(GrPerfHudStack, DebugViewOneDrawsTheFrameTimeGraph) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GfxSetMachine(GfxMachineUsual());
    GfxLog().SetEnabled(true);
    GfxRect mon{0, 0, 1024, 768};
    Dx9WindowSetMonitor(&mon, &mon);
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    GrDeviceSetActivePropSet(device, 2);
    GrDeviceSetProp(device, 2, 10, 320);
    GrDeviceSetProp(device, 2, 11, 240);
    ASSERT_NE(GrDeviceValidate(device), 0u);
    GrDeviceSetDebugMode(device, 1);
    uint32_t drawsLastFrame = 0;
    for (int frame = 0; frame < 5; ++frame) {
        GfxLog().Clear();
        GrDeviceClear(device, 1, 0xFF000000);
        GrDeviceEndFrame(device);
        drawsLastFrame = GfxLog().Count(GfxMethod::DrawPrimitiveUP);
    }
    // Lines, two series (raw and smoothed) and the texts of a graph without
    // toggles: scale, headings and legend.
    EXPECT_EQ(drawsLastFrame, 1u + 2 + 3);
    GrDeviceSetDebugMode(device, 0);
    GfxLog().Clear();
    GrDeviceClear(device, 1, 0xFF000000);
    GrDeviceEndFrame(device);
    EXPECT_EQ(GfxLog().Count(GfxMethod::DrawPrimitiveUP), 0u);
    HandleClose(device);
    Dx9WindowSetMonitor(nullptr, nullptr);
    Dx9BindShutdown();
}

}  // namespace
