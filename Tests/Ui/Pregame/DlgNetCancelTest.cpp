// The network-wait and countdown dialogs on the frame timers' clock (no real
// wait): the wait dialog turns usable only after three seconds (at once with
// its option) and stays open when cancelled; the countdown shows the seconds
// left, skips what a late tick missed, and answers by itself at zero.
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Options.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/DlgNetCancel.h"

using namespace frtest;
using namespace pregametest;

namespace {


class DlgNetCancelTest : public DialogTest {
protected:
    FrameId owner = 0;
    uint32_t elapsedMs = 0;
    void SetUp() override {
        DialogTest::SetUp();
        ParamSetFlag(PARAM_NET_CANCEL, 0);
        owner = Box("owner", root, 0, 0, 1000, 700);
        RecordNotifications(owner, 4);
    }
    void TearDown() override {
        ParamSetFlag(PARAM_NET_CANCEL, 0);
        DialogTest::TearDown();
    }
    void Step(uint32_t ms) {
        Tick(ms);
        elapsedMs += ms;
    }
    static FrameId Place(FrameId d) {
        FrameSetRect(d, {300, 300}, {400, 150});
        return d;
    }
    static std::u16string Message(FrameId box) {
        TextStub::CompleteAll();
        const FrameId text = CtlViewGetContent(FrameGetChild(box, DLG_MSG_CHILD_TEXT));
        Array<char16_t> got(16);
        CtlTextMlGetSource(text, &got);
        return got.count ? std::u16string(got.data) : std::u16string();
    }
};

TEST_F(DlgNetCancelTest, TheWaitDialogTurnsUsableAfterThreeSecondsAndStaysOpenWhenCancelled) {
    const FrameId d = Place(DlgNetCancel(owner, 0, 4));
    EXPECT_EQ(Message(d), Words(TextEncodeId(342)));
    ASSERT_NE(FrameGetChild(d, DLG_MSG_CHILD_BUTTON2), 0u);
    while (!FrameIsEnabled(d) && elapsedMs < 10000) Step(125);
    EXPECT_EQ(elapsedMs, 3000u);
    FrameNotifyParent(FrameGetChild(d, DLG_MSG_CHILD_BUTTON2), FRAME_NOTIFY_FIRST_USER, 0, 0);
    EXPECT_EQ(told, std::vector<uint32_t>{DLG_MSG_RESULT_BUTTON2});
    EXPECT_TRUE(FrameIsValid(d));  // the owner destroys it
}

TEST_F(DlgNetCancelTest, WithItsOptionTheWaitDialogIsUsableOnTheFirstTick) {
    ParamSetFlag(PARAM_NET_CANCEL, 1);
    const FrameId d = Place(DlgNetCancel(owner, 0, 4));
    EXPECT_FALSE(FrameIsEnabled(d));
    Step(16);
    EXPECT_TRUE(FrameIsEnabled(d));
}

TEST_F(DlgNetCancelTest, TheCountdownShowsTheSecondsLeftAndAnswersNineWhenTheyRunOut) {
    std::vector<uint16_t> text{'Q', '?', 0};
    const FrameId d = DlgTimeout(owner, 0, 4, text.data(), 15);
    text[0] = 'X';  // the dialog keeps its own copy
    ASSERT_NE(FrameGetChild(d, DLG_MSG_CHILD_BUTTON4), 0u);
    ASSERT_NE(FrameGetChild(d, DLG_MSG_CHILD_BUTTON6), 0u);
    const std::vector<uint16_t> kept{'Q', '?', 0};
    const auto showing = [&](uint32_t left) {
        return Words(TextEncodeIdArgs(1416, TEXT_PARAM_SEG1, kept.data(), TEXT_PARAM_NUM1, left, TEXT_PARAM_END));
    };
    Step(125);
    EXPECT_EQ(Message(d), showing(15));  // at once
    // Whole seconds of the frame clock from then on.
    std::vector<std::pair<uint32_t, std::u16string>> seen{{elapsedMs, Message(d)}};
    while (FrameIsValid(d) && elapsedMs < 20000) {
        Step(125);
        if (!FrameIsValid(d)) break;
        const std::u16string m = Message(d);
        if (seen.empty() || seen.back().second != m) seen.emplace_back(elapsedMs, m);
    }
    ASSERT_EQ(seen.size(), 15u);
    for (uint32_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].second, showing(15 - i)) << i;
        EXPECT_EQ(seen[i].first, 125 + 1000 * i) << i;
    }
    EXPECT_EQ(told, std::vector<uint32_t>{DLG_TIMEOUT_RESULT_EXPIRED});
    EXPECT_FALSE(FrameIsValid(d));
    EXPECT_EQ(elapsedMs, 15125u);  // fifteen seconds after the first tick
}

TEST_F(DlgNetCancelTest, ALateTickSkipsTheSecondsItMissedButNeverBelowZero) {
    const std::vector<uint16_t> text{'Q', 0};
    const auto showing = [&](uint32_t left) {
        return Words(TextEncodeIdArgs(1416, TEXT_PARAM_SEG1, text.data(), TEXT_PARAM_NUM1, left, TEXT_PARAM_END));
    };
    const FrameId d = DlgTimeout(owner, 0, 4, text.data(), 15);
    Step(125);
    Step(3600);  // one second plus 2.6 late: four seconds counted
    EXPECT_EQ(Message(d), showing(11));
    Step(60000);  // far later than the seconds left
    EXPECT_FALSE(FrameIsValid(d));
    EXPECT_EQ(told, std::vector<uint32_t>{DLG_TIMEOUT_RESULT_EXPIRED});

    // A button answers before the count: the box's own result, no expiry.
    told.clear();
    const FrameId k = DlgTimeout(owner, 0, 4, text.data(), 15);
    Step(20);
    FrameNotifyParent(FrameGetChild(k, DLG_MSG_CHILD_BUTTON6), FRAME_NOTIFY_FIRST_USER, 0, 0);
    EXPECT_FALSE(FrameIsValid(k));
    Step(20000);
    EXPECT_EQ(told, std::vector<uint32_t>{DLG_TIMEOUT_RESULT_KEEP});
}

}  // namespace
