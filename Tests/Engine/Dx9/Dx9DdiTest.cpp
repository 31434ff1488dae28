// The Direct3D 9 command entry: where it answers differently from the
// Direct3D 8 entry (unassigned opcodes, lost devices, batches, releases).
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Dx9/Dx9DdiTestHook.h"

namespace {

using Words = std::vector<uint32_t>;

Words Rec(uint32_t opcode, Words payload = {}) {
    Words w = {uint32_t(8 + 4 * payload.size()), opcode};
    w.insert(w.end(), payload.begin(), payload.end());
    return w;
}

std::vector<uint32_t> g_calls;
std::vector<std::pair<uint32_t, uint32_t>> g_released;
Dx9Device* g_device = nullptr;

uint32_t Handler(Dx9Device* d, const DdiCommand* c) {
    g_calls.push_back(c->opcode);
    if (c->opcode == DDI_CREATE_DEVICE) g_device = d;
    return DDI_NOT_AVAILABLE;
}

class Dx9Ddi : public ::testing::Test {
protected:
    void SetUp() override {
        // A death test's child re-runs the test from the start, so the entry's
        // thread owner is the child's own thread (a forked child has another).
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op) Dx9DdiTestSetHandler(op, Handler);
        Dx9DdiTestSetRelease([](Dx9Device*, uint32_t kind, uint32_t id) { g_released.push_back({kind, id}); });
        tableAddr = DdiAddrPut(&addrs, &table);
        DdiAddrSetCurrent(&addrs);
        ASSERT_EQ(Exec(Rec(DDI_CREATE_DEVICE, {0, tableAddr})), DDI_NOT_AVAILABLE);
        ASSERT_NE(g_device, nullptr);
        g_calls.clear();
    }
    void TearDown() override {
        Exec(Rec(DDI_DESTROY_DEVICE));
        EXPECT_EQ(Dx9DdiTableLength(), 0u);
        DdiAddrSetCurrent(nullptr);
        Dx9DdiTestReset();
    }
    uint32_t Exec(const Words& w) { return Dx9DdiExecute(1, uint32_t(4 * w.size()), w.data()); }
    DdiCallbackTable table = {};
    DdiAddrTable     addrs;
    DdiAddr          tableAddr = 0;
};

TEST_F(Dx9Ddi, AHookThatClearsTheHooksHandsTheRestOfTheRunToTheBackEnd) {
    Dx9DdiTestSetHandler(DDI_DRIVER_INFO, [](Dx9Device*, const DdiCommand*) -> uint32_t {
        Dx9DdiTestReset();
        return DDI_OK;
    });
    // The clear after it reaches the back end's own handler: no Direct3D device, 4.
    Words run = Rec(DDI_DRIVER_INFO, {0, 0, 0});
    const Words clear = Rec(DDI_CLEAR, {1, 0});
    run.insert(run.end(), clear.begin(), clear.end());
    EXPECT_EQ(Exec(run), uint32_t(DDI_NO_DEVICE));
    EXPECT_EQ(Exec(clear), uint32_t(DDI_NO_DEVICE));
    EXPECT_TRUE(g_calls.empty());
    // The test's handlers again, for the fixture's destruction of the record.
    for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op) Dx9DdiTestSetHandler(op, Handler);
    EXPECT_EQ(Exec(clear), uint32_t(DDI_NOT_AVAILABLE));
    EXPECT_EQ(g_calls, std::vector<uint32_t>{DDI_CLEAR});
}

TEST_F(Dx9Ddi, UnassignedOpcodesAreRefusedNotFatal) {
    for (uint32_t op : {19u, 25u, 31u, 35u, 4000u}) EXPECT_EQ(Exec(Rec(op, {0})), uint32_t(DDI_REFUSED)) << op;
    EXPECT_DEATH(Exec(Rec(DDI_DRAW_GEOSET, {0})), "Encountered draw command outside of draw batch");
}

TEST_F(Dx9Ddi, ProgramsAndTexturesFollowTheDirect3DDevice) {
    struct Case {
        bool     haveDevice, lost;
        uint32_t program;      // result of command 32
        bool     loadsCalled;  // command 33 reaches its handler
    };
    const Case cases[] = {
        {false, false, DDI_NO_DEVICE, false},
        {true, true, DDI_OK, false},  // 2 (lost) counts as done
        {true, false, DDI_NOT_AVAILABLE, true},
    };
    int d3d = 0;
    for (const Case& c : cases) {
        g_device->d3dDevice = c.haveDevice ? reinterpret_cast<GfxDevice*>(&d3d) : nullptr;
        g_device->lost = c.lost;
        g_calls.clear();
        EXPECT_EQ(Exec(Rec(DDI_PREPARE_PROGRAM, {8})), c.program);
        EXPECT_EQ(Exec(Rec(DDI_TEXTURE_REQUESTS, {1, 0})), 0u);
        std::vector<uint32_t> expected;
        if (c.haveDevice && !c.lost) expected = {DDI_PREPARE_PROGRAM, DDI_TEXTURE_REQUESTS};
        EXPECT_EQ(g_calls, expected);
    }
    // A rectangle update on a lost device destroys the texture instead.
    g_released.clear();
    g_device->lost = 1;
    EXPECT_EQ(Exec(Rec(DDI_TEXTURE_RECT, {17, 0, 0, 4, 4})), 0u);
    EXPECT_EQ(g_released, (std::vector<std::pair<uint32_t, uint32_t>>{{11, 17}}));
    g_device->lost = 0;
    g_calls.clear();
    EXPECT_EQ(Exec(Rec(DDI_TEXTURE_RECT, {17, 0, 0, 4, 4})), 0u);
    EXPECT_EQ(g_calls, std::vector<uint32_t>{DDI_TEXTURE_RECT});
}

TEST_F(Dx9Ddi, BatchSkippedWithResultZeroWhileLostInAScene) {
    const Words batch = {16 + 52, DDI_DRAW_BATCH, 0, 16 + 52, 52, DDI_DRAW_GEOSET, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(batch.size() * 4, 68u);
    Words run = Rec(DDI_CLEAR, {1, 0});
    run.insert(run.end(), batch.begin(), batch.end());
    g_device->lost = 1;
    g_device->inScene = 1;
    EXPECT_EQ(Exec(run), 0u);  // the clear's 7 is replaced by the skipped batch's 0
    EXPECT_EQ(g_calls, std::vector<uint32_t>{DDI_CLEAR});
    g_device->inScene = 0;
    g_calls.clear();
    EXPECT_EQ(Exec(batch), uint32_t(DDI_NOT_AVAILABLE));
    EXPECT_EQ(g_calls, std::vector<uint32_t>{DDI_DRAW_BATCH});
}

TEST_F(Dx9Ddi, ReleasesOfProgramKindsItDoesNotKeepAreFatal) {
    g_released.clear();
    for (uint32_t kind : {4u, 5u, 7u, 8u, 11u}) EXPECT_EQ(Exec(Rec(DDI_RELEASE_ID, {kind, 3})), 0u);
    EXPECT_EQ(g_released.size(), 5u);
    for (uint32_t kind : {9u, 10u}) EXPECT_DEATH(Exec(Rec(DDI_RELEASE_ID, {kind, 3})), "does not keep");
}

}  // namespace
