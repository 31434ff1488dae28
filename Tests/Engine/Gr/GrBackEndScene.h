// A fixture for pictures drawn through both back ends on headless OpenGL:
// the usual machine, headless execution, a monitor for the Direct3D 9
// window, and every handle the test keeps closed before the device count is
// checked.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Dx9/Dx9Bind.h"
#include "Engine/Dx9/Dx9Dev.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrLight.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxLog.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Platform/Gfx/PlatGfx.h"
#include "Tests/Engine/Gr/GrPictureTestUtil.h"

namespace grtest {

class BackEndScene : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        GfxSetMachine(GfxMachineUsual());
        GfxSetExecution(GfxExecution::Headless);
        GfxLog().SetEnabled(false);
        Dx9WindowSetMonitor(&m_monitor, &m_monitor);
    }
    void TearDown() override {
        Close();
        Dx9WindowSetMonitor(nullptr, nullptr);
        Dx9BindShutdown();
        GrSelectBackendForget();
        GfxClearExecutionSetting();
        GfxSetMachine(GfxMachineUsual());
    }
    void Close() {
        for (auto it = m_handles.rbegin(); it != m_handles.rend(); ++it) HandleClose(*it);
        m_handles.clear();
        GrLightResetAll();
        EXPECT_EQ(GrDeviceLiveCount(), 0u);
    }
    Handle Keep(Handle h) {
        EXPECT_NE(h, nullptr);
        m_handles.push_back(h);
        return h;
    }
    // A kept device of the back end with a w x h target, validated; null
    // once the test has a failure.
    HGrDevice OpenTarget(int32_t backend, uint32_t w, uint32_t h) {
        HGrDevice device = Keep(TargetDevice(backend, w, h));
        EXPECT_EQ(GrDeviceValidate(device), 1u);
        return ::testing::Test::HasFailure() ? nullptr : device;
    }

    GfxRect             m_monitor{0, 0, 1024, 768};
    std::vector<Handle> m_handles;
};

}  // namespace grtest
