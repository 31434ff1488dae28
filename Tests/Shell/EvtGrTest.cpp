// The event system's handle to the graphics device.
#include <gtest/gtest.h>

#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Gr/GrDevice.h"
#include "Shell/EvtGr.h"

namespace {

// Runs the event system's device handle against a real GrDevice whose driver commands are answered
// by test handlers. SetUp installs the handlers and creates the device, the tests hand it to
// EvtGrSetDevice, and g_applyAnswer decides whether the validation in that call succeeds.
uint32_t g_applyAnswer = 0;

class EvtGr : public ::testing::Test {
protected:
    void SetUp() override {
        // The entry's thread owner must be the death test child's own thread.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op)
            DxDdiTestSetHandler(op, [](DxDevice*, const DdiCommand* c) -> uint32_t {
                return c->opcode == DDI_APPLY_PROPS ? g_applyAnswer : 0;
            });
        // A test may have left a failure code here, and the global outlives the fixture.
        g_applyAnswer = 0;
        device = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        HandleClose(device);
        DxDdiTestReset();
    }
    Handle device = nullptr;
};

TEST_F(EvtGr, KeepsAHandleUntilTheContextEnds) {
    const uint32_t handles = HandleLiveCount();
    EvtGrSetDevice(device);
    EXPECT_EQ(HandleLiveCount(), handles + 1);
    EXPECT_EQ(GrDeviceGetPendingMask(device), 0u);  // validated
    EXPECT_DEATH(EvtGrSetDevice(device), "Assertion: !g_device");       // only once
    HandleClose(device);                            // the event system's handle keeps it alive
    EXPECT_TRUE(GrDeviceIsCreated());
    EvtGrContextEnded();
    EXPECT_FALSE(GrDeviceIsCreated());
    EXPECT_DEATH(EvtGrContextEnded(), "Assertion: g_device");
    // TearDown closes device, and the first handle was already closed above, so it needs a fresh
    // one.
    device = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
}

TEST_F(EvtGr, RefusesNoDeviceAndAFailedValidation) {
    EXPECT_DEATH(EvtGrSetDevice(nullptr), "Assertion: device");
    // Set after SetUp has created the device; the threadsafe child runs the test body again and so
    // sets it too.
    g_applyAnswer = DDI_PROPS_FAILED;
    EXPECT_DEATH(EvtGrSetDevice(device), "Failed to validate Gr device");
}

}  // namespace
