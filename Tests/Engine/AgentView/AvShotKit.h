// What the agent views' picture tests share: a headless Direct3D 8 device on
// the usual machine, one frame of the views into a scene list, and the
// scene rendered and compared with a painter's step.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Gr/GrPictureTestUtil.h"

namespace avshot {

// A w x h headless device (null, with a failure, when there is none).
inline HGrDevice OpenDevice(uint32_t w, uint32_t h, int32_t backend = DDI_BACKEND_DX8) {
    GfxSetMachine(GfxMachineUsual());
    GfxSetExecution(GfxExecution::Headless);
    GfxLog().SetEnabled(false);
    HGrDevice device = grtest::TargetDevice(backend, w, h);
    EXPECT_NE(device, nullptr);
    if (device) {
        EXPECT_EQ(GrDeviceValidate(device), 1u);
    }
    return device;
}

inline void CloseDevice(HGrDevice device) {
    if (device) HandleClose(device);
    GrSelectBackendForget();
    GfxClearExecutionSetting();
}

// One frame of the views: advanced, their events delivered, drawn into the
// scene list.
inline void Frame(Array<HandleRecord*>* scene, float seconds) {
    AvUpdate(seconds);
    AgDeliverEvents();
    ArrayTruncate(scene, 0);
    uint32_t first = 0, count = 0;
    AvDraw(scene, &first, seconds, &count);
}

// Renders the scene (its models bound to the current view, as the map's
// frame binds them) and compares the picture with the painter's step.
inline void CompareScene(HGrDevice device, const Array<HandleRecord*>& scene, uint32_t clear, uint32_t w, uint32_t h,
                         const std::string& dir, const char* step, int tolerance = 3) {
    SCOPED_TRACE(step);
    if (scene.count) GrModelSetViewMulti(scene.count, reinterpret_cast<const HGrModel*>(scene.data));
    std::vector<uint32_t> pixels;
    ASSERT_EQ(grtest::RenderThreeFrames(device, scene.count, reinterpret_cast<Handle*>(scene.data), clear, w, h, pixels),
              1u);
    std::vector<uint8_t> rgb;
    for (uint32_t p : pixels) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    const frtest::ShotResult r = frtest::CompareShot(dir, step, w, h, rgb, nullptr, tolerance);
    EXPECT_GT(r.compared, w * h / 2);
    EXPECT_EQ(r.wrong, 0u) << r.firstWrong;
}

}  // namespace avshot
