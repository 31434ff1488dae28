// The placeholder UI start-up's post-processing step: the start-up block's
// PostProcess word (the user's setting) decides whether the manager runs on
// the default graphics device, and the UI stop shuts it down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProc.h"
#include "Shell/ClientMain.h"
#include "Shell/PlaceholderUi.h"

namespace {

std::vector<std::u16string> g_notices;
void Sink(int32_t, const char16_t* text) { g_notices.push_back(text); }
bool Noted(const char16_t* part) {
    for (const auto& s : g_notices)
        if (s.find(part) != std::u16string::npos) return true;
    return false;
}

class UiPostProcess : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        g_notices.clear();
        LogAddSink(Sink);
        PostProcManagerShutdown();
    }
    void TearDown() override {
        PostProcManagerShutdown();
        if (device) HandleClose(device);
        DxDdiTestReset();
        LogRemoveSink(Sink);
    }
    // A default device that can post-process (capability flags and video
    // memory as the manager requires).
    void MakeDevice() {
        for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op)
            DxDdiTestSetHandler(op, [](DxDevice*, const DdiCommand*) -> uint32_t { return 0; });
        device = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(GrDeviceIsCreated());
        GrDeviceSetActivePropSet(device, 2);
        GrDeviceSetProp(device, 2, 19, 0x80000 | 0x4000);
        GrDeviceSetProp(device, 2, 25, 0x2000000);
    }
    static StartupBlock Block(uint32_t postProcess) {
        StartupBlock b{};
        b.postProcess = postProcess;
        return b;
    }
    Handle device = nullptr;
};

TEST_F(UiPostProcess, TheSettingStartsTheManagerAndTheStopEndsIt) {
    MakeDevice();
    const struct {
        uint32_t setting, initialised, enabled;
    } cases[] = {{1, 1, 0xFFFFFFFF}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        const StartupBlock b = Block(c.setting);
        UiPostProcessStart(&b);
        EXPECT_EQ(PostProcManagerIsInitialized(), c.initialised);
        EXPECT_EQ(PostProcManagerGetState().enabledMask, c.enabled);
        UiPostProcessStop();
        EXPECT_EQ(PostProcManagerIsInitialized(), 0u);
        EXPECT_EQ(PostProcManagerGetState().enabledMask, 0u);
    }
}

// The client as it runs today: no user interface creates a device, so the
// setting is noted and the manager stays off (its start would read the
// missing device's properties).
TEST_F(UiPostProcess, WithoutADeviceTheSettingIsNotedAndTheManagerStaysOff) {
    ASSERT_FALSE(GrDeviceIsCreated());
    const StartupBlock on = Block(1);
    UiPostProcessStart(&on);
    EXPECT_EQ(PostProcManagerIsInitialized(), 0u);
    EXPECT_TRUE(Noted(u"post-processing is on, but there is no graphics device"));
    UiPostProcessStop();
    EXPECT_EQ(PostProcManagerIsInitialized(), 0u);
    g_notices.clear();
    const StartupBlock off = Block(0);
    UiPostProcessStart(&off);
    EXPECT_TRUE(g_notices.empty());
}

}  // namespace
