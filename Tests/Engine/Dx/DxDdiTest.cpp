// The Direct3D 8 command entry: device records, the one calling thread,
// dispatch, batches and the folding of results; and the stub back end.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Engine/Dx/DxDdiTestHook.h"

namespace {

using Words = std::vector<uint32_t>;

Words Rec(uint32_t opcode, Words payload = {}) {
    Words w = {uint32_t(8 + 4 * payload.size()), opcode};
    w.insert(w.end(), payload.begin(), payload.end());
    return w;
}
Words Cat(std::initializer_list<Words> parts) {
    Words w;
    for (const Words& p : parts) w.insert(w.end(), p.begin(), p.end());
    return w;
}

std::vector<uint32_t> g_calls;
uint32_t              g_answer[DDI_OPCODE_COUNT];
std::vector<std::pair<uint32_t, uint32_t>> g_released;
uint32_t              g_setNeedsReset = 0;

uint32_t Handler(DxDevice* d, const DdiCommand* c) {
    g_calls.push_back(c->opcode);
    if (c->opcode == DDI_CREATE_DEVICE) d->needsReset = g_setNeedsReset;
    return g_answer[c->opcode];
}

class DxDdi : public ::testing::Test {
protected:
    void SetUp() override {
        // A death test's child re-runs the test from the start, so the entry's
        // thread owner is the child's own thread (a forked child has another).
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op) {
            DxDdiTestSetHandler(op, Handler);
            g_answer[op] = 0;
        }
        DxDdiTestSetRelease([](DxDevice*, uint32_t kind, uint32_t id) { g_released.push_back({kind, id}); });
        g_calls.clear();
        g_released.clear();
        g_setNeedsReset = 0;
        addrs.slots.count = 0;
        tableAddr = DdiAddrPut(&addrs, &table);
        DdiAddrSetCurrent(&addrs);
    }
    void TearDown() override {
        DdiAddrSetCurrent(nullptr);
        DxDdiTestReset();
    }
    uint32_t Exec(uint32_t device, const Words& w) { return DxDdiExecute(device, uint32_t(4 * w.size()), w.data()); }
    void     Create(uint32_t device) { ASSERT_EQ(Exec(device, Rec(DDI_CREATE_DEVICE, {0, tableAddr})), 0u); }
    void     Destroy(uint32_t device) { Exec(device, Rec(DDI_DESTROY_DEVICE)); }

    DdiCallbackTable table = {};
    DdiAddrTable     addrs;
    DdiAddr          tableAddr = 0;
};

TEST_F(DxDdi, ResultIsThatOfTheLastRecordWithLossAndResetAsDone) {
    Create(1);
    struct Case {
        uint32_t clear, viewport;
        bool     clearFirst;
        uint32_t expected;
    };
    const Case cases[] = {
        {DDI_NO_DEVICE, DDI_OK, true, DDI_OK},         {DDI_NO_DEVICE, DDI_OK, false, DDI_NO_DEVICE},
        {DDI_LOST, DDI_OK, false, DDI_OK},             {DDI_NEEDS_RESET, DDI_NOT_AVAILABLE, true, DDI_NOT_AVAILABLE},
        {DDI_NEEDS_RESET, DDI_NOT_AVAILABLE, false, DDI_OK}, {DDI_OUT_OF_VIDEO_MEMORY, DDI_LOST, true, DDI_OK},
    };
    const Words clear = Rec(DDI_CLEAR, {1, 0}), viewport = Rec(DDI_VIEWPORT, {0, 0, 0, 0, 1});
    for (const Case& c : cases) {
        g_answer[DDI_CLEAR] = c.clear;
        g_answer[DDI_VIEWPORT] = c.viewport;
        EXPECT_EQ(Exec(1, c.clearFirst ? Cat({clear, viewport}) : Cat({viewport, clear})), c.expected)
            << c.clear << " " << c.viewport << " " << c.clearFirst;
    }
    EXPECT_EQ(Exec(1, {}), 0u);  // an empty run
    Destroy(1);
}

TEST_F(DxDdi, CreateCopiesTheCallbackTableAndDestroyFreesTheRecord) {
    table.Empty = [] {};
    Create(3);
    EXPECT_EQ(DxDdiTableLength(), 4u);
    EXPECT_EQ(DxDdiCallbacks()->Empty, table.Empty);
    Create(1);
    Destroy(3);  // trailing entries go; device 1 keeps the table
    EXPECT_EQ(DxDdiTableLength(), 2u);
    Destroy(1);
    EXPECT_EQ(DxDdiTableLength(), 0u);
    EXPECT_EQ(g_calls, (std::vector<uint32_t>{DDI_CREATE_DEVICE, DDI_CREATE_DEVICE, DDI_DESTROY_DEVICE,
                                              DDI_DESTROY_DEVICE}));
}

TEST_F(DxDdi, OneCallingThreadUntilTheTableEmpties) {
    // An adapter probe on an empty table leaves it empty and unowned: a
    // second thread may call next.
    EXPECT_EQ(Exec(0, Rec(DDI_ADAPTER_INFO, {0, 0, 0, 0, 0})), 0u);
    EXPECT_EQ(DxDdiTableLength(), 0u);
    uint32_t other = 99;
    std::thread([&] {
        DdiAddrSetCurrent(&addrs);
        other = Exec(0, Rec(DDI_ADAPTER_INFO, {0, 0, 0, 0, 0}));
    }).join();
    EXPECT_EQ(other, 0u);
    // With a device the creating thread owns the entry.
    Create(1);
    EXPECT_DEATH(std::thread([&] { Exec(1, Rec(DDI_CLEAR, {1, 0})); }).join(), "g_owner == self");
    Destroy(1);
    // The last device gone, another thread may take over.
    std::thread([&] {
        DdiAddrSetCurrent(&addrs);
        Create(2);
        Destroy(2);
    }).join();
    EXPECT_EQ(DxDdiTableLength(), 0u);
}

TEST_F(DxDdi, BatchOfADeviceThatNeedsAResetIsSkippedWhole) {
    const Words nested = Cat({Rec(DDI_DRAW_PROGRAM, {5, 0}), Rec(DDI_DRAW_TEXTURES, {6, 0}),
                              Rec(DDI_DRAW_GEOSET, {1, 0, 2, 3, 4, 0, 0, 1, 0, 0, 0})});
    const Words batch = Cat({Rec(DDI_DRAW_BATCH, {0, uint32_t(16 + 4 * nested.size())}), nested});
    ASSERT_EQ(batch.size() * 4, 16u + 16 + 16 + 52);
    for (uint32_t needsReset = 0; needsReset < 2; ++needsReset) {
        g_setNeedsReset = needsReset;
        Create(1);
        g_calls.clear();
        g_answer[DDI_CLEAR] = DDI_NO_DEVICE;
        g_answer[DDI_DRAW_BATCH] = DDI_OK;
        // A skipped batch leaves the clear's result as the run's result.
        EXPECT_EQ(Exec(1, Cat({Rec(DDI_CLEAR, {1, 0}), batch})), needsReset ? DDI_NO_DEVICE : DDI_OK);
        EXPECT_EQ(Exec(1, Cat({batch, Rec(DDI_VIEWPORT, {0, 0, 0, 0, 1})})), 0u);
        const std::vector<uint32_t> expected =
            needsReset ? std::vector<uint32_t>{DDI_CLEAR, DDI_VIEWPORT}
                       : std::vector<uint32_t>{DDI_CLEAR, DDI_DRAW_BATCH, DDI_DRAW_BATCH, DDI_VIEWPORT};
        EXPECT_EQ(g_calls, expected);
        Destroy(1);
    }
    Create(1);
    // A batch longer than the run, a nested record or an unassigned opcode
    // outside a batch stop the program.
    EXPECT_DEATH(Exec(1, Rec(DDI_DRAW_BATCH, {0, 100})), "DxDdi.110");
    for (uint32_t op : {DDI_DRAW_TEXTURES, DDI_DRAW_DYNAMIC, DDI_DRAW_GEOSET})
        EXPECT_DEATH(Exec(1, Rec(op, {0, 0})), "Encountered draw command outside of draw batch");
    for (uint32_t op : {19u, 25u, 31u, 35u, 1000u}) EXPECT_DEATH(Exec(1, Rec(op, {0, 0})), "unassigned device command");
    Destroy(1);
}

TEST_F(DxDdi, ReleasesGoByKindAndTextureRectsSkipALostDevice) {
    Create(1);
    for (uint32_t kind : {4u, 5u, 7u, 8u, 9u, 10u, 11u}) EXPECT_EQ(Exec(1, Rec(DDI_RELEASE_ID, {kind, 40 + kind})), 0u);
    // The test's release stand-in takes every kind the back end keeps (the
    // modules' own releases have their own tests).
    std::vector<std::pair<uint32_t, uint32_t>> expected;
    for (uint32_t kind : {4u, 5u, 7u, 8u, 9u, 10u, 11u}) expected.push_back({kind, 40 + kind});
    EXPECT_EQ(g_released, expected);
    for (uint32_t kind : {0u, 1u, 2u, 3u, 6u, 12u}) EXPECT_DEATH(Exec(1, Rec(DDI_RELEASE_ID, {kind, 1})), "does not keep");
    // Texture loads answer 0 whatever the handler says.
    g_answer[DDI_TEXTURE_REQUESTS] = DDI_NOT_AVAILABLE;
    EXPECT_EQ(Exec(1, Rec(DDI_TEXTURE_REQUESTS, {1, 0})), 0u);
    g_answer[DDI_TEXTURE_RECT] = DDI_NOT_AVAILABLE;
    EXPECT_EQ(Exec(1, Rec(DDI_TEXTURE_RECT, {1, 0, 0, 4, 4})), DDI_NOT_AVAILABLE);
    DxDdiTestSetHandler(DDI_CLEAR, [](DxDevice* d, const DdiCommand*) -> uint32_t {
        d->lost = 1;
        return DDI_NO_DEVICE;
    });
    g_calls.clear();
    EXPECT_EQ(Exec(1, Cat({Rec(DDI_CLEAR, {1, 0}), Rec(DDI_TEXTURE_RECT, {1, 0, 0, 4, 4})})), DDI_NO_DEVICE);
    EXPECT_TRUE(g_calls.empty());  // the update was skipped
    Destroy(1);
}

TEST(DdiStub, AnswersNotAvailableToEverything) {
    const uint32_t words[2] = {8, DDI_CREATE_DEVICE};
    EXPECT_EQ(DdiStubExecute(1, 8, words), uint32_t(DDI_NOT_AVAILABLE));
    EXPECT_EQ(DdiStubExecute(0, 0, nullptr), uint32_t(DDI_NOT_AVAILABLE));
}

TEST(DdiAddr, WordsNameTheCurrentTablesPointers) {
    DdiAddrTable t;
    int a = 0, b = 0;
    EXPECT_EQ(DdiAddrPut(&t, nullptr), 0u);
    const DdiAddr wa = DdiAddrPut(&t, &a), wb = DdiAddrPut(&t, &b);
    EXPECT_EQ(wa, 1u);
    EXPECT_EQ(wb, 2u);
    DdiAddrSetCurrent(&t);
    EXPECT_EQ(DdiAddrGet(wb), &b);
    EXPECT_EQ(DdiAddrGet(0), nullptr);
    EXPECT_DEATH(DdiAddrGet(3), "Assertion: g_current && addr <= g_current->slots\\.count");
    DdiAddrClear(&t);
    EXPECT_DEATH(DdiAddrGet(1), "Assertion: g_current && addr <= g_current->slots\\.count");
    DdiAddrSetCurrent(nullptr);
}

}  // namespace
