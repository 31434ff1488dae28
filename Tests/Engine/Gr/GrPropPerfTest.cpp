// Device properties and their pending-change mask; performance counters,
// snapshots and graphs.
#include <gtest/gtest.h>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

using namespace grtest;

namespace {

// Checks a device's three property sets and their pending-change mask, then the performance
// counters, frame snapshots and graphs. Property writes go in either through the device handle or
// through the id the back end uses. A write to the active set raises bits in the mask, and a
// validate, an active read or the next begin-scene sends the mask to the test back end and clears
// it on success. The back end's commands are recorded in runs and its replies come from answer.
// The performance tests replace real time with a clock moved by hand, so frame lengths are exact.
class GrProps : public ::testing::Test {
protected:
    void SetUp() override {
        Install();
        d = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
        ASSERT_NE(d, nullptr);
        id = GrDeviceGetId(d);
    }
    // The device is closed while the test back end is still installed, so whatever its release
    // sends has somewhere to go.
    void TearDown() override {
        HandleClose(d);
        Uninstall();
    }
    HGrDevice d = nullptr;
    uint32_t  id = 0;
};

TEST_F(GrProps, NewDeviceHasOnlyMaterialDetailInEverySet) {
    // 3 is one past the last set and means that none is active. That is why the active read of
    // property 9 gives 0 although every set holds 3 for it.
    EXPECT_EQ(GrDeviceGetActivePropSet(d), 3u);
    EXPECT_EQ(GrDeviceGetActiveProp(d, 9), 0u);  // no active set yet
    for (uint32_t set = 0; set < 3; ++set)
        for (uint32_t p = 0; p < 26; ++p) EXPECT_EQ(GrDeviceGetProp(d, set, p), p == 9 ? 3u : 0u) << set << p;
    EXPECT_EQ(GrDeviceGetMaterialLevel(id), 3u);
    uint32_t set = 7;
    // With no active set the query returns 0 and leaves its output alone, which the preset 7 makes
    // visible.
    EXPECT_EQ(DdiDeviceGetActivePropSet(id, &set), 0u);
    EXPECT_EQ(set, 7u);
}

TEST_F(GrProps, PendingBitOfEachProperty) {
    GrDeviceSetActivePropSet(d, 2);
    // Selecting a set marks nearly everything, so this flush is needed for the loop to see the
    // bits of one property at a time.
    ASSERT_EQ(GrDeviceValidate(d), 1u);
    // Indexed by property id. Properties can share a bit (6 and 7 both raise 0x400), 16 raises
    // three (0x80000, 0x2000 and 0x400), and those from 17 on raise none.
    const uint32_t bits[26] = {0x1,    0x4,     0x8,   0x10,    0x20, 0x100, 0x400, 0x400, 0x800,
                               0x1000, 0x2000,  0x2000, 0x4000, 0x8000, 0x20000, 0x800, 0x82400, 0,
                               0,      0,       0,     0,       0,    0,     0,     0};
    for (uint32_t p = 0; p < 26; ++p) {
        if (p == 23 || p == 24) continue;
        // 100 + p differs from the starting values 0 and 3, so each write is a real change.
        GrDeviceSetProp(d, 2, p, 100 + p);
        EXPECT_EQ(GrDeviceGetPendingMask(d), bits[p]) << p;
        // The read applies the change (opcode 17 with exactly that mask).
        runs.clear();
        EXPECT_EQ(GrDeviceGetActiveProp(d, p), 100 + p);
        if (bits[p]) {
            ASSERT_EQ(runs.size(), 1u) << p;
            // Word takes a byte offset: the opcode is at 4 and the mask at 8.
            EXPECT_EQ(runs[0].Word(4), uint32_t(DDI_APPLY_PROPS));
            EXPECT_EQ(runs[0].Word(8), bits[p]);
        } else {
            EXPECT_TRUE(runs.empty());
        }
        EXPECT_EQ(GrDeviceGetPendingMask(d), 0u);
    }
    EXPECT_DEATH(GrDeviceSetProp(d, 2, 23, 1), "Assertion: id != 23 && id != 24");
    EXPECT_DEATH(GrDeviceSetProp(d, 2, 24, 1), "Assertion: id != 23 && id != 24");
    // 3 is reported as the active set when there is none, but it is not accepted as a set to
    // write.
    EXPECT_DEATH(GrDeviceSetProp(d, 3, 0, 1), "Assertion: set < GR_PROP_SETS && id < GR_PROP_COUNT");
    EXPECT_DEATH(GrDeviceGetProp(d, 0, 26), "Assertion: set < GR_PROP_SETS && id < GR_PROP_COUNT");
}

TEST_F(GrProps, InactiveSetsChangeSilentlyAndSelectingMarksAll) {
    GrDeviceSetActivePropSet(d, 2);
    GrDeviceValidate(d);
    GrDeviceSetProp(d, 0, 10, 1280);
    EXPECT_EQ(GrDeviceGetPendingMask(d), 0u);
    GrDeviceSetActivePropSet(d, 0);
    // All bits but 0x80000, which in the table of the test above belongs to property 16 alone.
    EXPECT_EQ(GrDeviceGetPendingMask(d), 0xFFF7FFFFu);
    EXPECT_EQ(GrDeviceGetPendingMask(d) & 0x80000, 0u);
    GrDeviceValidate(d);
    GrDeviceSetActivePropSet(d, 0);  // the same set: nothing marked
    EXPECT_EQ(GrDeviceGetPendingMask(d), 0u);
    // The value written while set 0 was inactive takes effect once the set is selected.
    EXPECT_EQ(GrDeviceGetActiveProp(d, 10), 1280u);

    // The back end's own reports: mark 0 changes silently, mark 1 marks.
    DdiDeviceSetProp(id, 0, 19, 0x200040, 0);
    EXPECT_EQ(GrDeviceGetPendingMask(d), 0u);
    EXPECT_EQ(GrDeviceGetActiveProp(d, 19), 0x200040u);
    DdiDeviceSetProp(id, 0, 5, 2, 1);
    EXPECT_EQ(GrDeviceGetPendingMask(d), 0x100u);
    uint32_t v = 0;
    EXPECT_EQ(DdiDeviceGetProp(id, 5, &v), 1u);
    EXPECT_EQ(v, 2u);
    v = 77;
    // Property 20 is a valid id, yet this query refuses it and leaves v untouched.
    EXPECT_EQ(DdiDeviceGetProp(id, 20, &v), 0u);
    EXPECT_EQ(v, 77u);
    GrDeviceValidate(d);
    DdiDeviceSelectPropSet(id, 1, 0);
    // The active set did change from 0 to 1 here; with mark 0 the switch leaves no trace in the
    // mask.
    EXPECT_EQ(GrDeviceGetPendingMask(d), 0u);
    DdiDeviceSelectPropSet(id, 2, 1);
    EXPECT_EQ(GrDeviceGetPendingMask(d), 0xFFF7FFFFu);
}

TEST_F(GrProps, FailedApplicationKeepsTheMask) {
    GrDeviceSetActivePropSet(d, 1);
    answer[DDI_APPLY_PROPS] = DDI_PROPS_FAILED;
    EXPECT_EQ(GrDeviceValidate(d), 0u);
    // A failed application clears nothing, so the next validate sends the whole mask again.
    EXPECT_EQ(GrDeviceGetPendingMask(d), 0xFFF7FFFFu);
    answer[DDI_APPLY_PROPS] = DDI_OK;
    EXPECT_EQ(GrDeviceValidate(d), 1u);
    EXPECT_EQ(GrDeviceGetPendingMask(d), 0u);
    // Inside a frame, reads do not apply and changes wait.
    GrDeviceClear(d, 1, 0);
    GrDeviceSetProp(d, 1, 3, 60);
    runs.clear();
    // The read returns the stored 60 at once, although the back end has not been told of it and
    // bit 0x10 stays pending.
    EXPECT_EQ(GrDeviceGetActiveProp(d, 3), 60u);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(GrDeviceGetPendingMask(d), 0x10u);
    EXPECT_DEATH(GrDeviceValidate(d), "Assertion: !d->inScene");  // a scene is open
    GrDeviceEndFrame(d);
    GrDeviceClear(d, 1, 0);  // the next begin-scene applies it
    EXPECT_EQ(GrDeviceGetPendingMask(d), 0u);
    GrDeviceEndFrame(d);
}

// ------------------------------------------------------------ performance

class GrPerfTest : public ::testing::Test {
protected:
    void SetUp() override {
        TimeUseContextClock();
        PropSetSlot(1, &clock);
        // The clock must be in its slot before the time is set, and the counters are reset last so
        // that they start from that time.
        TimeSet(1000, TIME_FILETIME_2001);
        GrPerfReset();
    }
    void TearDown() override {
        // The clock is a member of the fixture, so the slot must not keep pointing at it after the
        // test.
        PropSetSlot(1, nullptr);
        TimeUseRealClock();
    }
    TimeContextClock clock = {};
};

// The kinds as traced here: 0 is the average per frame over the snapshots, 1 the increase since
// the last frame end, 2 the last whole frame, 3 the increase over the snapshot list and 4 the
// total since the reset.
TEST_F(GrPerfTest, FrameStatisticsFromTheSnapshotList) {
    GrPerfAddCounter(2, 5);
    EXPECT_EQ(GrPerfGetStat(2, 1), 5u);  // so far in this frame
    EXPECT_EQ(GrPerfGetStat(2, 2), 0u);  // one snapshot: no last frame
    TimeAdvance(16);
    GrPerfFrameEnd();
    EXPECT_EQ(GrPerfGetStat(2, 0), 5u);  // the first frame's increase
    EXPECT_EQ(GrPerfGetStat(2, 1), 0u);
    GrPerfAddCounter(2, 2);
    TimeAdvance(16);
    GrPerfFrameEnd();
    // 7 draws over 2 frames: the average rounds half up to 4.
    EXPECT_EQ(GrPerfGetStat(2, 0), 4u);
    EXPECT_EQ(GrPerfGetStat(2, 2), 2u);
    EXPECT_EQ(GrPerfGetStat(2, 3), 7u);
    EXPECT_EQ(GrPerfGetStat(2, 4), 7u);
    // The bars and parentheses are escaped because the expected death message is a regular
    // expression.
    EXPECT_DEATH(GrPerfAddCounter(4, 1), "Assertion: index == 2 \\|\\| index == 6 \\|\\| index == 7 \\|\\| \\(index >= 14 && index <= 17\\)");  // the engine's own counter
    EXPECT_DEATH(GrPerfGetStat(18, 0), "Assertion: index < GR_PERF_COUNTERS && kind <= 4");
    EXPECT_DEATH(GrPerfGetStat(0, 5), "Assertion: index < GR_PERF_COUNTERS && kind <= 4");
}

TEST_F(GrPerfTest, SixteenMillisecondFramesSettleAtSixtyFourSnapshots) {
    EXPECT_DEATH(GrPerfGetStat(0, 0), "Assertion: f != 0");  // no frame yet
    for (int i = 0; i < 300; ++i) {
        TimeAdvance(16);
        GrPerfFrameEnd();
    }
    // 64 snapshots 16 ms apart span 63 * 16 = 1008 ms. Older ones are dropped, so kind 3 sees 63
    // frames while kind 4 still counts all 300.
    EXPECT_EQ(GrPerfSnapshotCount(), 64u);
    EXPECT_EQ(GrPerfGetStat(GR_PERF_FRAMES, 3), 63u);
    EXPECT_EQ(GrPerfGetStat(GR_PERF_FRAMES, 4), 300u);
}

TEST(GrPerfGraph, CreationCopiesAndTheBackEndReadsIt) {
    const char16_t* labels[2] = {u"a", u"b"};
    const uint32_t  colors[2] = {1, 2};
    const float     range[2] = {0, 50};
    // One label more than the limit of 32: the full array must be refused, and its first 32
    // accepted.
    std::vector<const char16_t*> values(33, u"v");
    EXPECT_DEATH(GrPerfGraphCreate(u"g", 2, labels, colors, range, 33, values.data()), "Assertion: valueCount <= GR_PERF_MAX_VALUE_LABELS && \\(valueCount == 0 \\|\\| values\\)");
    HGrPerfGraph g = GrPerfGraphCreate(u"Graph", 2, labels, colors, range, 32, values.data());
    ASSERT_NE(g, nullptr);
    const uint32_t id = GrIdFromHandle<GrIdObject>(GR_ID_PERF_GRAPH, g)->id;

    const char16_t* name = nullptr;
    // The odd starting values here and in selected show that the call really writes its outputs.
    uint32_t series = 9, valueCount = 9;
    const char16_t* const* seriesLabels = nullptr;
    const uint32_t* seriesColors = nullptr;
    float r[2] = {};
    const char16_t* const* valueLabels = nullptr;
    int32_t selected = 5;
    DdiPerfGraphGetData(id, &name, &series, &seriesLabels, &seriesColors, r, &valueCount, &valueLabels, &selected);
    EXPECT_EQ(std::u16string(name), u"Graph");
    EXPECT_NE(name, u"Graph");  // a copy
    EXPECT_EQ(series, 2u);
    EXPECT_EQ(std::u16string(seriesLabels[1]), u"b");
    EXPECT_EQ(seriesColors[1], 2u);
    EXPECT_EQ(r[1], 50.0f);
    EXPECT_EQ(valueCount, 32u);
    // -1 means that no value has been selected yet.
    EXPECT_EQ(selected, -1);
    DdiPerfGraphSetValue(id, 3);
    DdiPerfGraphGetData(id, &name, &series, &seriesLabels, &seriesColors, r, &valueCount, &valueLabels, &selected);
    EXPECT_EQ(selected, 3);

    // Id 0 (and an empty slot) only zeroes the two counts.
    name = u"keep";
    selected = 77;
    DdiPerfGraphGetData(0, &name, &series, &seriesLabels, &seriesColors, r, &valueCount, &valueLabels, &selected);
    EXPECT_EQ(series, 0u);
    EXPECT_EQ(valueCount, 0u);
    EXPECT_EQ(std::u16string(name), u"keep");
    EXPECT_EQ(selected, 77);
    // Samples need a default device.
    const float sample[2] = {1, 2};
    EXPECT_DEATH(GrPerfGraphAddSample(g, sample), "Assertion: device");
    // Closed before the loop so that id is stale; the query after it must then behave as for an
    // empty slot.
    HandleClose(g);
    // A value for an id that names no graph (the one just gone, id 0, one
    // beyond the table) is dropped.
    for (uint32_t gone : {id, 0u, 1u << 20}) DdiPerfGraphSetValue(gone, 7);
    DdiPerfGraphGetData(id, &name, &series, &seriesLabels, &seriesColors, r, &valueCount, &valueLabels, &selected);
    EXPECT_EQ(series, 0u);
}

}  // namespace
