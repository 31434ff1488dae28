// The performance display: made by the game view only with the "perf"
// option, its graph and timer living while a display does; the statistics
// line built from the engine's counters, the larger byte rate and the
// server's CPU load; the graph's memory series in megabytes.
#include <gtest/gtest.h>

#include <string>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrPerf.h"
#include "Net/Msg/MsgChannel.h"
#include "Shell/Options.h"
#include "Shell/Text.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/PrTestStore.h"
#include "Tests/Ui/Game/GameData.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/Hud/GmPerf.h"

namespace {

using namespace frtest;
using hudtest::Words;

// Checks the performance display from its numbers up to its text: GmPerfSample turns raw counters
// into graph values, GmViewCreatePerf makes the display under a parent frame when the option is
// set, and GmPerfUpdateNow builds the statistics line. The option, graph and timer are state
// outside the display frame, so the tests set the option before each creation and check that the
// other two go with the display.
TEST(GmPerfGraph, MemoryIsPlottedInMegabytes) {
    const uint32_t stats[GM_PERF_SERIES] = {3, 2, 7, 50u * 1048576u, 11};
    float out[GM_PERF_SERIES];
    GmPerfSample(stats, out);
    EXPECT_FLOAT_EQ(out[0], 3);
    EXPECT_FLOAT_EQ(out[1], 2);
    EXPECT_FLOAT_EQ(out[2], 7);
    EXPECT_FLOAT_EQ(out[3], 50);
    EXPECT_FLOAT_EQ(out[4], 11);
    // Half a megabyte, 524288 / 1048576, must give 0.5; an integer division would give 0.
    const uint32_t half[GM_PERF_SERIES] = {0, 0, 0, 524288u, 0};
    GmPerfSample(half, out);
    EXPECT_FLOAT_EQ(out[3], 0.5f);
}

class GmPerfTest : public hudtest::HudTest {
protected:
    FrameId view = 0;
    void SetUp() override {
        HudTest::SetUp();
        // A bare parent without a handler, so a display appears only when a test calls
        // GmViewCreatePerf.
        view = FrameCreate(root, 0, 6, nullptr, 0, nullptr);
    }
    void TearDown() override {
        FrameDestroy(view);
        Tick();
        // The option outlives the frames, so it is cleared for the tests that follow.
        ParamSetFlag(PARAM_PERF, 0);
        CycleTest::TearDown();
    }
};

TEST_F(GmPerfTest, OnlyThePerfOptionMakesTheDisplayItsGraphAndTimer) {
    ParamSetFlag(PARAM_PERF, 0);
    GmViewCreatePerf(view);
    EXPECT_EQ(FrameGetChild(view, GM_VIEW_CHILD_PERF), 0u);
    EXPECT_FALSE(GmPerfHasGraph());
    EXPECT_FALSE(GmPerfHasTimer());
    ParamSetFlag(PARAM_PERF, 1);
    // The same call on the same parent as before; only the option differs, so it alone decides
    // whether a display is made.
    GmViewCreatePerf(view);
    const FrameId perf = FrameGetChild(view, GM_VIEW_CHILD_PERF);
    ASSERT_NE(perf, 0u);
    EXPECT_TRUE(GmPerfHasGraph());
    EXPECT_TRUE(GmPerfHasTimer());
    FrameDestroy(perf);
    Tick();
    EXPECT_FALSE(GmPerfHasGraph());
    EXPECT_FALSE(GmPerfHasTimer());
}

TEST_F(GmPerfTest, TheLineNamesTheCountersTheLargerRateAndTheServerLoad) {
    ParamSetFlag(PARAM_PERF, 1);
    GmViewCreatePerf(view);
    ASSERT_NE(FrameGetChild(view, GM_VIEW_CHILD_PERF), 0u);
    // Builds the line at once instead of waiting for the timer; the expected line below reads the
    // same counters with no Tick in between.
    GmPerfUpdateNow();
    const uint32_t rate = std::max(MsgPerfGetRate(0), MsgPerfGetRate(1));
    const TextWord* line = TextEncodeIdArgs(GM_PERF_TEXT_LINE, TEXT_PARAM_NUM1, GrPerfGetStat(12, 2), TEXT_PARAM_NUM2,
                                            GrPerfGetStat(4, 3), TEXT_PARAM_NUM3, rate, TEXT_PARAM_END);
    // The server load is a second encoded piece joined to the first, with its label and its
    // formatted percentage as string arguments.
    line = TextConcatIdArgs(line, GM_PERF_TEXT_APPEND, TEXT_PARAM_STR1, u" SrvCpu", TEXT_PARAM_STR2, u"0.00%",
                            TEXT_PARAM_END);
    EXPECT_EQ(Words(GmPerfLastText()), Words(line));
    // Handed to the display for decoding.
    bool asked = false;
    // Other texts may be waiting for decoding too, so the whole pending list is searched for the
    // line.
    for (const auto& p : TextStub::Get().pending) asked |= p.text == Words(line);
    EXPECT_TRUE(asked);
}

TEST(GmPerfData, TheGameDataHoldsItsTexts) {
    const auto texts = GameDataTexts();
    EXPECT_TRUE(texts.count(GM_PERF_TEXT_LINE));
    EXPECT_TRUE(texts.count(GM_PERF_TEXT_APPEND));
}

}  // namespace
