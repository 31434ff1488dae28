// The seconds timer and the reconnect dialog on the frame timers' clock: the
// countdown shows 00:03, 00:02, 00:01 and brings the yes button on the step
// that reaches zero, a stall ends it at once, and the buttons tell the
// parent yes or no.
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/UiReconnect.h"

using namespace frtest;
using namespace pregametest;

namespace {

std::u16string Clock(const char16_t* m, const char16_t* s) {
    return Words(TextEncodeIdArgs(1130, TEXT_PARAM_STR1, m, TEXT_PARAM_STR2, s, TEXT_PARAM_END));
}

TEST(UiTimer, WholeSecondsRoundDownAndTheClockShowsTheMagnitude) {
    struct Case {
        float seconds;
        int32_t whole;
        const char16_t *m, *s;
    };
    const Case cases[] = {
        {-61, -61, u"01", u"01"}, {61, 61, u"01", u"01"}, {-0.5f, -1, u"00", u"01"}, {0.5f, 0, u"00", u"00"},
        {-3, -3, u"00", u"03"},   {3599.9f, 3599, u"59", u"59"}, {6000, 6000, u"100", u"00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        UiTimer t{c.seconds};
        EXPECT_EQ(UiTimerGetSeconds(&t), c.whole);
        EXPECT_EQ(Words(UiTimerFormat(&t)), Clock(c.m, c.s));
    }
    UiTimer t;
    UiTimerSetSeconds(&t, -3);
    bool changed = true;
    EXPECT_EQ(UiTimerAdvance(&t, 0.5f, &changed), -3);
    EXPECT_FALSE(changed);
    EXPECT_EQ(UiTimerAdvance(&t, 0.5f, &changed), -2);
    EXPECT_TRUE(changed);
    TextFreeTempBuffers();
}

class UiReconnectTest : public DialogTest {
protected:
    FrameId owner = 0;
    std::vector<uint16_t> message{'M', 0};
    // The icon list names an archive file: an empty archive of the test's own.
    UiReconnectTest() : DialogTest("reconnect") {}
    void SetUp() override {
        DialogTest::SetUp();
        if (HasFatalFailure()) return;
        owner = Box("owner", root, 0, 0, 1000, 700);
        RecordNotifications(owner, 3);
    }
    FrameId Open(uint32_t countdown) {
        const UiReconnectParam p{countdown, message.data()};
        const FrameId d = FrameCreate(owner, 0, 3, UiReconnectProc, reinterpret_cast<uintptr_t>(&p), nullptr);
        FrameSetRect(d, {200, 200}, {400, 200});
        return d;
    }
    static std::u16string TimerText(FrameId d) {
        const FrameId t = FrameGetChild(d, UI_RECONNECT_TIMER);
        if (!t) return u"<none>";
        Array<char16_t> got(16);
        CtlTextGetSource(t, &got);
        return got.count ? std::u16string(got.data) : std::u16string();
    }
};

TEST_F(UiReconnectTest, TheCountdownShowsEachSecondAndBringsTheYesButtonOnTheStepReachingZero) {
    const FrameId d = Open(1);
    EXPECT_TRUE(FrameTestStyle(d, FRAME_STYLE_MODAL));
    const FrameId yes = FrameGetChild(d, UI_RECONNECT_YES);
    ASSERT_NE(yes, 0u);
    EXPECT_FALSE(FrameIsShown(yes));
    std::vector<std::u16string> shown{TimerText(d)};
    // Steps of 0.5 s on the frame timers' clock: whole seconds -3 at the
    // start, then -3, -2, -2, -1, -1 and 0 on the sixth step.
    for (int step = 0; step < 5; ++step) {
        Tick(500);
        EXPECT_FALSE(FrameIsShown(yes)) << step;
        if (TimerText(d) != shown.back()) shown.push_back(TimerText(d));
    }
    EXPECT_EQ(shown, (std::vector<std::u16string>{Clock(u"00", u"03"), Clock(u"00", u"02"), Clock(u"00", u"01")}));
    Tick(500);
    EXPECT_TRUE(FrameIsShown(yes));
    EXPECT_EQ(FrameGetChild(d, UI_RECONNECT_TIMER), 0u);
    Tick(500);  // no longer listening: nothing more changes
    EXPECT_TRUE(FrameIsShown(yes));
}

TEST_F(UiReconnectTest, AStallEndsTheCountdownAtOnceAndWithoutCountdownTheDialogIsReady) {
    const FrameId d = Open(1);
    Tick(5000);
    EXPECT_TRUE(FrameIsShown(FrameGetChild(d, UI_RECONNECT_YES)));
    EXPECT_EQ(FrameGetChild(d, UI_RECONNECT_TIMER), 0u);
    FrameDestroy(d);
    const FrameId ready = Open(0);
    EXPECT_TRUE(FrameIsShown(FrameGetChild(ready, UI_RECONNECT_YES)));
    EXPECT_EQ(FrameGetChild(ready, UI_RECONNECT_TIMER), 0u);
    for (uint32_t id : {UI_RECONNECT_ICON, UI_RECONNECT_MESSAGE, UI_RECONNECT_NO})
        EXPECT_NE(FrameGetChild(ready, id), 0u) << id;
}

TEST_F(UiReconnectTest, YesAndNoReachTheParent) {
    const FrameId d = Open(0);
    FrameNotifyParent(FrameGetChild(d, UI_RECONNECT_NO), FRAME_NOTIFY_FIRST_USER, 0, 0);
    FrameNotifyParent(FrameGetChild(d, UI_RECONNECT_YES), FRAME_NOTIFY_FIRST_USER, 0, 0);
    EXPECT_EQ(told, (std::vector<uint32_t>{UI_RECONNECT_RESULT_NO, UI_RECONNECT_RESULT_YES}));
    // A second dialog shares the icon list; closing both releases it.
    const FrameId d2 = Open(0);
    FrameDestroy(d);
    FrameDestroy(d2);
}

}  // namespace
