// The clock: by ClockMode (preference value 40) the local time, the
// server's time in universal time, or nothing; a change of ClockMode
// shows within the same frame's timer pass (the timer restarts at 0
// seconds), a change of any other value waits for the next second.
#include <gtest/gtest.h>

#include <string>

#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsTime.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Const/ConstTime.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlText.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Shell/Text.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Shell/PrTestStore.h"
#include "Ui/Game/Hud/StClock.h"

namespace {

using namespace frtest;

class StClockTest : public hudtest::HudTest {
protected:
    FrameId clock = 0;
    void SetUp() override {
        HudTest::SetUp();
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
        MsCliSetServerTimeOffset(0);
    }
    void TearDown() override {
        if (clock) FrameDestroy(clock);
        Tick();
        MsCliSetServerTimeOffset(0);
        PrResetForTest();
        CycleTest::TearDown();
    }
    FrameId Text() const { return FrameGetChild(clock, ST_CLOCK_CHILD_TEXT); }
    std::u16string Source() const { return hudtest::SourceOf(Text()); }
    static std::u16string Expected(uint32_t flags, uint64_t when) {
        char16_t text[32];
        ConstTimeFormatClock(flags, when, text, 32);
        std::u16string s;
        for (const uint16_t* w = TextEncodeIdArgs(8, TEXT_PARAM_STR1, text, TEXT_PARAM_END); *w; ++w)
            s.push_back(char16_t(*w));
        return s;
    }
};

TEST_F(StClockTest, ClockModeChoosesLocalServerOrNoTimeAndAChangeShowsAtOnce) {
    PrSetValue(ST_CLOCK_PR_MODE, 0);
    clock = FrameCreate(root, 0x800, 15, StClockProc, 0, u"StClock");
    FrameSetRect(clock, {10, 10}, {112, 24});
    Tick(1100);
    EXPECT_FALSE(FrameIsEnabled(Text()));
    // The server's clock runs 5 hours ahead of ours.
    const int64_t ahead = 5ll * 3600 * 10000000;
    MsCliSetServerTimeOffset(ahead);
    PrSetValue(ST_CLOCK_PR_MODE, ST_CLOCK_MODE_SERVER);
    Tick(16);  // the same frame's timer pass, well within the second
    ASSERT_TRUE(FrameIsEnabled(Text()));
    EXPECT_EQ(Source(), Expected(OsGetTimeFormatFlags() | CONST_TIME_UTC, TimeGetFileTime() + uint64_t(ahead)));
    PrSetValue(ST_CLOCK_PR_MODE, ST_CLOCK_MODE_LOCAL);
    Tick(16);
    EXPECT_EQ(Source(), Expected(OsGetTimeFormatFlags(), TimeGetFileTime()));
    // A change of another value waits for the next second: the text is
    // not set again.
    const size_t decodes = TextStub::Get().pending.size();
    PrSetValue(ST_CLOCK_PR_MODE - 1, PrGetValue(ST_CLOCK_PR_MODE - 1) ? 0 : 1);
    Tick(16);
    EXPECT_EQ(TextStub::Get().pending.size(), decodes) << "the clock was set again";
    // Back to 0: the text goes.
    PrSetValue(ST_CLOCK_PR_MODE, 0);
    Tick(16);
    EXPECT_FALSE(FrameIsEnabled(Text()));
}

}  // namespace
