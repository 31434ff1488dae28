// The performance display through the whole stack: the engine's debug view
// 1 shows the Direct3D 9 back end's display, the device's frame-time graph
// sends its samples at every frame end, and the display draws it over the
// frame on the platform device.
#include <gtest/gtest.h>

#include "Engine/Dx/DxDevice.h"
#include "Engine/Dx/DxHandlers.h"
#include "Engine/Dx/DxPerfHud.h"
#include "Engine/Dx9/Dx9Bind.h"
#include "Engine/Dx9/Dx9Dev.h"
#include "Engine/Dx9/Dx9Device.h"
#include "Engine/Dx9/Dx9PerfHud.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrPerf.h"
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

// A graph's panel stays on the display until the graph's release reaches
// the back end at the next flush. A toggle key pressed on it in between
// names a graph that is gone: the key is dropped and the client goes on;
// after the flush the panel is gone too.
TEST(GrPerfHudStack, AToggleKeyOnThePanelOfAGraphThatIsGoneIsDropped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GfxSetMachine(GfxMachineUsual());
    GfxLog().SetEnabled(false);
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
    ASSERT_NE(device, nullptr);
    GrDeviceSetActivePropSet(device, 2);
    GrDeviceSetProp(device, 2, 10, 320);
    GrDeviceSetProp(device, 2, 11, 240);
    ASSERT_NE(GrDeviceValidate(device), 0u);
    GrDeviceSetDebugMode(device, 1);

    const char16_t* series[1] = {u"load"};
    const uint32_t  colours[1] = {0xFFFF0000};
    const float     range[2] = {0, 100};
    const char16_t* toggles[2] = {u"one", u"two"};
    HGrPerfGraph    graph = GrPerfGraphCreate(u"Load", 1, series, colours, range, 2, toggles);
    const uint32_t  id = GrIdFromHandle<GrIdObject>(GR_ID_PERF_GRAPH, graph)->id;
    const float     sample[1] = {40};
    GrPerfGraphAddSample(graph, sample);
    GrDeviceClear(device, 1, 0xFF000000);
    GrDeviceEndFrame(device);

    DxDevice* dx = DxDdiDevice(GrDeviceGetId(device));
    ASSERT_TRUE(dx && dx->perfHud);
    auto* hud = static_cast<DxPerfHud*>(dx->perfHud);
    ASSERT_TRUE(id < hud->panels.size() && hud->panels[id]);
    for (size_t i = 0; i < hud->panels.size() && hud->page != id; ++i) DxPerfHudTabKey(hud, false);
    ASSERT_EQ(hud->page, id);

    // A key on the live graph flips its toggle bit in the engine's graph.
    DxPerfHudKey(hud, '1');
    const char16_t*        name = nullptr;
    uint32_t               seriesCount = 0, toggleCount = 0;
    const char16_t* const* seriesLabels = nullptr;
    const uint32_t*        seriesColours = nullptr;
    float                  r[2] = {};
    const char16_t* const* toggleLabels = nullptr;
    int32_t                selected = 0;
    DdiPerfGraphGetData(id, &name, &seriesCount, &seriesLabels, &seriesColours, r, &toggleCount, &toggleLabels,
                        &selected);
    EXPECT_EQ(selected, int32_t(~2u));

    HandleClose(graph);
    ASSERT_TRUE(hud->panels[id]) << "the release waits for the next flush";
    DxPerfHudKey(hud, '0');
    DxPerfHudKey(hud, 'a');
    GrDeviceClear(device, 1, 0xFF000000);
    GrDeviceEndFrame(device);
    EXPECT_TRUE(id >= hud->panels.size() || !hud->panels[id]);
    DxPerfHudKey(hud, '0');
    HandleClose(device);
}

}  // namespace
