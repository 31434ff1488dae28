// Debug view modes: the performance display switch, forced clears and the
// substitution of a part's draw information.
#include "Engine/Gr/GrDebug.h"

#include <gtest/gtest.h>

#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

// The flags of the opcode-14 records in the runs since `from`.
std::vector<uint32_t> PerfSwitches(size_t from) {
    // Word takes a byte offset: a record has its size at 0, its opcode at 4 and its first argument
    // at 8.
    std::vector<uint32_t> out;
    for (size_t r = from; r < grtest::runs.size(); ++r) {
        const grtest::RunRec& run = grtest::runs[r];
        // The bound guarantees that both header words can be read; a shorter tail ends the walk.
        for (size_t at = 0; at + 8 <= run.bytes.size();) {
            const uint32_t size = run.Word(at), op = run.Word(at + 4);
            if (op == DDI_PERF_HUD) out.push_back(run.Word(at + 8));
            // A draw batch is stepped over by its word at byte 12 instead of its size word, so
            // that `at` lands on the next record's header.
            at += op == DDI_DRAW_BATCH ? run.Word(at + 12) : size;
            // A zero size would leave `at` in place and loop forever, so the rest of that run is
            // given up.
            if (size == 0) break;
        }
    }
    return out;
}

TEST(GrDebug, ModesZeroAndOneOnlySwitchThePerformanceDisplay) {
    grtest::TestDevice device;
    // Taken after the device exists, so records from its creation are not counted.
    const size_t from = grtest::runs.size();
    EXPECT_EQ(GrDebugCreate(0), nullptr);
    EXPECT_EQ(GrDebugCreate(1), nullptr);
    // The clear and the frame end flush the queued records to the back end; until then the
    // switches need not show up in the runs.
    GrDeviceClear(device.handle, 1, 0);
    GrDeviceEndFrame(device.handle);
    EXPECT_EQ(PerfSwitches(from), (std::vector<uint32_t>{0, 1}));
}

TEST(GrDebug, OverdrawModesForceTheBlueClearUntilSwitchedAway) {
    grtest::TestDevice device;
    struct Case {
        uint32_t mode;
        bool forced;
        size_t entries;
    };
    for (Case c : {Case{2, true, 2}, Case{3, true, 2}, Case{4, false, 2}, Case{5, false, 6}}) {
        SCOPED_TRACE(c.mode);
        GrDebug* d = GrDebugCreate(c.mode);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->entries.size(), c.entries);
        // The flags start without bit 0. A forced clear adds it and keeps the rest (4 becomes 5)
        // and replaces the colour; an unforced one must leave both words as they were.
        uint32_t flags = 4, color = 0xFF123456u;
        EXPECT_EQ(GrDebugAdjustClear(d, &flags, &color), c.forced);
        EXPECT_EQ(flags, c.forced ? 5u : 4u);
        EXPECT_EQ(color, c.forced ? 0x00000080u : 0xFF123456u);
        for (const GrDebugEntry& e : d->entries) EXPECT_NE(e.material, nullptr);
        // Entry 1 is the two-sided twin (material flag 0x80 kept).
        EXPECT_EQ(d->entries[1].materialFlags & 0x80, 0x80u);
        EXPECT_EQ(d->entries[0].materialFlags & 0x80, 0u);
        HandleObjectRelease(d);
    }
    // Through the device: mode 2 forces the clear, mode 4 no longer does.
    static std::vector<uint32_t> colors;
    // Static so that the captureless hook can reach it, hence emptied here in case the test is
    // repeated in one process.
    colors.clear();
    grtest::onClear = [](DxDevice*, const DdiCommand* cmd) {
        colors.push_back(reinterpret_cast<const uint32_t*>(cmd)[3]);
    };
    GrDeviceSetDebugMode(device.handle, 2);
    GrDeviceClear(device.handle, 1, 0xFF00FF00u);
    GrDeviceEndFrame(device.handle);
    GrDeviceSetDebugMode(device.handle, 4);
    GrDeviceClear(device.handle, 1, 0xFF00FF00u);
    GrDeviceEndFrame(device.handle);
    GrDeviceSetDebugMode(device.handle, 0);
    // The hook is global and would otherwise go on recording the clears of later tests.
    grtest::onClear = nullptr;
    EXPECT_EQ(colors, (std::vector<uint32_t>{0x00000080u, 0xFF00FF00u}));
}

TEST(GrDebug, ClassificationPicksEntriesByCullingAndTranslucency) {
    grtest::TestDevice device;
    GrDebug* d = GrDebugCreate(5);
    ASSERT_NE(d, nullptr);
    struct Case {
        uint32_t materialFlags, programFlags, entry;
    };
    // Material flag 0x80 picks the odd entry of a pair. Program flag 0x4000000 moves from pair 0/1
    // to 2/3, while material flag 0x20000, 0x40000 or 0x80000 selects pair 4/5 and outranks the
    // program flag: 0x80080 with 0x4000000 gives 5, not 3.
    const Case cases[] = {
        {0x000, 0, 0},          {0x080, 0, 1},          {0x000, 0x4000000, 2}, {0x080, 0x4000000, 3},
        {0x40000, 0x4000000, 4}, {0x40080, 0, 5},        {0x20000, 0, 4},       {0x80080, 0x4000000, 5},
    };
    for (const Case& c : cases) {
        // The arguments are read and overwritten in place, so each case starts from fresh copies;
        // 99 and 98 are placeholders that the entry's ids must replace.
        uint32_t program = 99, pf = c.programFlags, set = 98, mf = c.materialFlags;
        GrDebugSubstitute(d, &program, &pf, &set, &mf);
        const GrDebugEntry& e = d->entries[c.entry];
        EXPECT_EQ(program, uint32_t(e.stageProgramId)) << c.materialFlags << " " << c.programFlags;
        EXPECT_EQ(set, uint32_t(e.textureSetId)) << c.entry;
        EXPECT_EQ(mf, e.materialFlags) << c.entry;
    }
    // The six entries are six different materials (colours and sides).
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
            EXPECT_NE(d->entries[i].material, d->entries[j].material) << i << j;
    HandleObjectRelease(d);
}

}  // namespace
