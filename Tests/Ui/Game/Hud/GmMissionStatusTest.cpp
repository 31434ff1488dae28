// The mission status pane: the party, mission and clock lines the
// notifications make, their boxes, buttons and times (a countdown that
// blinks its button from 30 seconds and stops at 0, the mission clock),
// the score chart that stands only without a party or mission line, the
// leader who is never told to wait for the leader, and setup records whose
// time words disagree, which show the line without a clock.
#include <gtest/gtest.h>

#include <string>

#include "Client/Const/ConstTime.h"
#include "Client/State/MsCli.h"
#include "Client/State/MsCliClock.h"
#include "Client/State/MsCliStatus.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Client/State/PlaceholderPartyLead.h"
#include "Client/State/PyCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Shell/Text.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Controls/UiPlacementContainer.h"
#include "Ui/Game/Hud/GmMissionStatus.h"

namespace {

using namespace frtest;

// Hours are not carried into days: 90061 seconds are 25 hours, 1 minute and 1 second. Minutes get
// a leading zero only when hours stand before them, hence 1:15 but 1:00:00.
TEST(ConstTimeFormatHms, SpansShowMinutesAndSecondsAndHoursFromAnHour) {
    const struct {
        uint32_t       seconds;
        std::u16string text;
    } cases[] = {{0, u"0:00"}, {9, u"0:09"}, {75, u"1:15"}, {3599, u"59:59"}, {3600, u"1:00:00"}, {90061, u"25:01:01"}};
    for (const auto& c : cases) {
        char16_t out[16];
        ConstTimeFormatHms(c.seconds, out, 16);
        EXPECT_EQ(std::u16string(out), c.text) << c.seconds;
    }
    // The size counts the terminator, so four places hold three characters of 1:00:00 and a zero.
    char16_t cut[4];
    ConstTimeFormatHms(3600, cut, 4);
    EXPECT_EQ(std::u16string(cut), u"1:0");
}

class GmMissionStatusTest : public hudtest::HudTest {
protected:
    FrameId  view = 0;
    LogCapture log;
    void SetUp() override {
        HudTest::SetUp();
        PyCliTestSetLead(0, 0, 0);
        view = FrameCreate(root, 0, 6, nullptr, 0, nullptr);
        FrameSetRect(view, {0, 0}, {1024, 768});
        GmViewCreateMissionStatus(view);
        FrameSetRect(Box(), {600, 400}, {400, 300});
        Tick();
    }
    // Lead, game input, party and mission clock are shared state outside the view, so each is put
    // back here; otherwise the next test would start with this one's leader or clock.
    void TearDown() override {
        FrameDestroy(view);
        Tick();
        PyCliTestSetLead(0, 0, 0);
        GameInputPlaceholderReset();
        PyCliReset();
        MsCliClockClear();
        CycleTest::TearDown();
    }
    FrameId Box() const { return FrameGetChild(view, GM_MISSION_STATUS_CHILD_ID); }
    // The view's child is a placement container and the pane sits inside it, so the pane is
    // reached through the box and not straight from the view.
    FrameId Pane() const { return UiPlacementContainerGetChild(Box(), 0); }
    // Lines are made and removed by the notifications, so a line is looked up each time and 0
    // means it does not stand.
    FrameId Line(uint32_t id) const { return FrameGetChild(Pane(), id); }
    // Gives 0 for a missing line as well as for a missing part. A check that a part is absent
    // therefore does not prove that its line is there.
    FrameId Part(uint32_t line, uint32_t child) const { return Line(line) ? FrameGetChild(Line(line), child) : 0; }
    // The expectation does not end the test: a failed read is reported and the caller goes on with
    // the state it was given, which starts zeroed.
    GmStatusLineState State(uint32_t line) const {
        GmStatusLineState s{};
        EXPECT_TRUE(GmMissionStatusLineGet(Line(line), &s));
        return s;
    }
    // The parameters run flags, seconds, id, but the record holds text, flags, id, seconds. The
    // record is a local, so its address is good only while the broadcast runs.
    void Mission(uint32_t flags, uint32_t seconds, uint32_t id = 77) {
        const MsCliMissionLine m{TextEncodeId(742), flags, id, seconds};
        FrameBroadcast(MSCLI_UI_MISSION_LINE, reinterpret_cast<uintptr_t>(&m), sizeof m);
    }
    // The two words are independent: boxed decides whether the line has the tip box, and noClock
    // set to 1 leaves out the time part.
    void Clock(uint32_t boxed, uint32_t noClock) {
        const MsCliClockLine m{boxed, noClock, TextEncodeId(742)};
        FrameBroadcast(MSCLI_UI_CLOCK_LINE, reinterpret_cast<uintptr_t>(&m), sizeof m);
    }
    std::u16string TimeText(uint32_t line) const {
        Array<char16_t> out;
        CtlTextGetText(Part(line, GM_STATUS_LINE_TIME), &out);
        // The control's count may include a closing zero, which is dropped so that the text
        // compares equal to a plain literal. An empty array gives an empty string, without reading
        // its last element.
        return out.count ? std::u16string(out.data, out.data[out.count - 1] ? out.count : out.count - 1) : u"";
    }
};

TEST_F(GmMissionStatusTest, ACountdownBlinksItsButtonFromThirtySecondsAndStopsAtZero) {
    Mission(0x1, 45);
    ASSERT_NE(Line(GM_MISSION_STATUS_MISSION), 0u);
    EXPECT_EQ(TimeText(GM_MISSION_STATUS_MISSION), u"0:45");
    EXPECT_FALSE(State(GM_MISSION_STATUS_MISSION).flags & GM_STATUS_LINE_BLINK);
    bool blinkedEarly = false;
    // The loop ends at the first reading of 30.6 or less. A tick takes a quarter of a second, so
    // that reading is still above 30.3 and no blink may have been seen up to then.
    while (State(GM_MISSION_STATUS_MISSION).time > 30.6) {
        Tick(250);
        blinkedEarly |= (State(GM_MISSION_STATUS_MISSION).flags & GM_STATUS_LINE_BLINK) != 0;
    }
    EXPECT_FALSE(blinkedEarly);
    // Eight ticks are two seconds, which brings the countdown from at most 30.6 to below 30, where
    // the blink must be on.
    for (int i = 0; i < 8; ++i) Tick(250);
    EXPECT_TRUE(State(GM_MISSION_STATUS_MISSION).flags & GM_STATUS_LINE_BLINK);
    EXPECT_NE(Part(GM_MISSION_STATUS_MISSION, GM_STATUS_LINE_BUTTON_A), 0u);
    // Fifty seconds are more than the countdown has left, so this shows that it is held at 0 and
    // does not run negative.
    for (int i = 0; i < 200; ++i) Tick(250);
    EXPECT_EQ(State(GM_MISSION_STATUS_MISSION).time, 0.0);
    EXPECT_EQ(TimeText(GM_MISSION_STATUS_MISSION), u"0:00");
}

// Bit 0x1 gives both the tint and button A, 0x2 gives button B and 0x4 button C. The box is there
// for every payload, even 0.
TEST_F(GmMissionStatusTest, TheMissionLinesPayloadBitsGiveTheBoxTintAndButtons) {
    const struct {
        uint32_t payload;
        bool     tint, a, b, c;
    } cases[] = {{0x0, false, false, false, false}, {0x1, true, true, false, false}, {0x2, false, false, true, false},
                 {0x4, false, false, false, true}, {0x7, true, true, true, true}};
    for (const auto& c : cases) {
        // The line is not removed between cases, so each row also checks that buttons from the one
        // before go away: 0x2 follows 0x1 and must leave no button A. Zero seconds mean no time
        // part.
        Mission(c.payload, 0, 12);
        const FrameId line = Line(GM_MISSION_STATUS_MISSION);
        ASSERT_NE(line, 0u);
        EXPECT_TRUE(FrameHasHandler(line, UiCtlTipProc)) << c.payload;
        const GmStatusLineState s = State(GM_MISSION_STATUS_MISSION);
        EXPECT_EQ((s.flags & GM_STATUS_LINE_TINT) != 0, c.tint) << c.payload;
        EXPECT_EQ(s.id, 12u);
        EXPECT_EQ(s.mode, uint32_t(GM_STATUS_MODE_NONE));
        EXPECT_EQ(Part(GM_MISSION_STATUS_MISSION, GM_STATUS_LINE_BUTTON_A) != 0, c.a) << c.payload;
        EXPECT_EQ(Part(GM_MISSION_STATUS_MISSION, GM_STATUS_LINE_BUTTON_B) != 0, c.b) << c.payload;
        EXPECT_EQ(Part(GM_MISSION_STATUS_MISSION, GM_STATUS_LINE_BUTTON_C) != 0, c.c) << c.payload;
        EXPECT_EQ(Part(GM_MISSION_STATUS_MISSION, GM_STATUS_LINE_TIME), 0u);
    }
    // A record without text is how a mission line is taken away.
    const MsCliMissionLine none{nullptr, 0, 0, 0};
    FrameBroadcast(MSCLI_UI_MISSION_LINE, reinterpret_cast<uintptr_t>(&none), sizeof none);
    EXPECT_EQ(Line(GM_MISSION_STATUS_MISSION), 0u);
}

TEST_F(GmMissionStatusTest, OnlyAMemberWhoDoesNotLeadIsToldToWaitForTheLeader) {
    PyCliTestSetParty(4, {{0, PY_CLI_MEMBER_PLAYER, 9}}, 0);
    PyCliTestSetLead(1, 0, 0);
    // The request goes straight to the pane while the player leads, and no line may appear. The
    // same wish is then sent as a notice, after the lead has been given up, and does make one.
    FrameSendMessage(Pane(), GM_STATUS_LINE_MSG_SETUP, 1, 0);
    EXPECT_EQ(Line(GM_MISSION_STATUS_PARTY), 0u);
    PyCliTestSetLead(0, 0, 0);
    const uint32_t yes[1] = {1}, no[1] = {0};
    FrameBroadcast(MSCLI_UI_PARTY_WAITING, reinterpret_cast<uintptr_t>(yes), sizeof yes);
    ASSERT_NE(Line(GM_MISSION_STATUS_PARTY), 0u);
    const std::u16string text = hudtest::SourceOf(Part(GM_MISSION_STATUS_PARTY, GM_STATUS_LINE_TEXT));
    ASSERT_FALSE(text.empty());
    // Only the first word of the encoded text is compared, with its top bit masked off on both
    // sides.
    EXPECT_EQ(uint32_t(text[0]) & 0x7FFF, uint32_t(TextEncodeId(GM_MISSION_STATUS_WAITING)[0]) & 0x7FFF);
    FrameBroadcast(MSCLI_UI_PARTY_WAITING, reinterpret_cast<uintptr_t>(no), sizeof no);
    EXPECT_EQ(Line(GM_MISSION_STATUS_PARTY), 0u);
    // A party without a first player is logged, and the line still stands.
    PyCliTestSetParty(0, {}, 0);
    FrameBroadcast(MSCLI_UI_PARTY_WAITING, reinterpret_cast<uintptr_t>(yes), sizeof yes);
    EXPECT_NE(Line(GM_MISSION_STATUS_PARTY), 0u);
    EXPECT_TRUE(LogCapture::Has("no first player"));
}

TEST_F(GmMissionStatusTest, TheChartStandsAboveTheClockLineOnlyWithoutPartyOrMissionLines) {
    // The chart is enabled and disabled, not made and destroyed, so the id taken here stays good
    // for the whole test.
    const FrameId chart = FrameGetChild(Pane(), GM_MISSION_STATUS_CHART);
    ASSERT_NE(chart, 0u);
    Clock(1, 0);
    // The rectangles are read only after ticks have given the new line its place. With y running
    // upwards, a chart above the line has its bottom at or over the line's top.
    Tick();
    Tick();
    EXPECT_TRUE(FrameIsEnabled(chart));
    EXPECT_GE(FrameGetOuterRect(chart).bottom, FrameGetOuterRect(Line(GM_MISSION_STATUS_CLOCK)).top);
    Mission(0, 0);
    EXPECT_FALSE(FrameIsEnabled(chart));
    // Each of the two lines must hide the chart by itself, so the mission line is removed and the
    // chart seen to return before the party line is made.
    const MsCliMissionLine none{nullptr, 0, 0, 0};
    FrameBroadcast(MSCLI_UI_MISSION_LINE, reinterpret_cast<uintptr_t>(&none), sizeof none);
    EXPECT_TRUE(FrameIsEnabled(chart));
    const MsCliPartyLine party{TextEncodeId(742), 0, 0};
    FrameBroadcast(MSCLI_UI_PARTY_LINE, reinterpret_cast<uintptr_t>(&party), sizeof party);
    EXPECT_FALSE(FrameIsEnabled(chart));
    // The clock line has a notice of its own for going, unlike the mission line, which goes on a
    // record without text.
    FrameBroadcast(MSCLI_UI_CLOCK_LINE_GONE, 0, 0);
    EXPECT_EQ(Line(GM_MISSION_STATUS_CLOCK), 0u);
}

TEST_F(GmMissionStatusTest, TheThirdButtonOfEveryLineFollowsTheShownNotice) {
    Mission(0x4, 0);
    const MsCliPartyLine party{TextEncodeId(742), 0, 0};
    FrameBroadcast(MSCLI_UI_PARTY_LINE, reinterpret_cast<uintptr_t>(&party), sizeof party);
    // The party line has no third button; give the party line one through
    // a setup of its own.
    const GmStatusLineSetup s{0, 0, GM_STATUS_LINE_HAS_C, TextEncodeId(742), 0, 3};
    // Sent to the line itself and not to the pane, so only this line's parts change.
    FrameSendMessage(Line(GM_MISSION_STATUS_PARTY), GM_STATUS_LINE_MSG_SETUP, reinterpret_cast<uintptr_t>(&s), 0);
    // The word runs against the notice's name: 1 hides the button and 0 shows it.
    const uint32_t hide[1] = {1}, show[1] = {0};
    FrameBroadcast(MSCLI_UI_LINE_BUTTON_SHOWN, reinterpret_cast<uintptr_t>(hide), sizeof hide);
    for (uint32_t line : {GM_MISSION_STATUS_MISSION, GM_MISSION_STATUS_PARTY})
        EXPECT_FALSE(FrameIsShown(Part(line, GM_STATUS_LINE_BUTTON_C))) << line;
    // Showing them again also proves that both lines had the button, which the hidden check alone
    // would not.
    FrameBroadcast(MSCLI_UI_LINE_BUTTON_SHOWN, reinterpret_cast<uintptr_t>(show), sizeof show);
    for (uint32_t line : {GM_MISSION_STATUS_MISSION, GM_MISSION_STATUS_PARTY})
        EXPECT_TRUE(FrameIsShown(Part(line, GM_STATUS_LINE_BUTTON_C))) << line;
}

TEST_F(GmMissionStatusTest, ASetupWhoseTimeWordsDisagreeShowsTheLineWithoutAClock) {
    const struct {
        uint32_t seconds, mode;
    } cases[] = {{20, GM_STATUS_MODE_NONE}, {0, GM_STATUS_MODE_COUNTDOWN}, {5, 9}};
    // The three rows are seconds without a clock mode, a countdown with no seconds, and a mode the
    // line does not know. All must fall back to no clock and still show the text.
    for (const auto& c : cases) {
        Mission(0, 0);
        const GmStatusLineSetup s{c.seconds, 0, GM_STATUS_LINE_BOXED, TextEncodeId(742), c.mode, 1};
        // Emptied for each case, so that the message has to come from this setup and not from an
        // earlier row.
        log.Lines().clear();
        FrameSendMessage(Line(GM_MISSION_STATUS_MISSION), GM_STATUS_LINE_MSG_SETUP, reinterpret_cast<uintptr_t>(&s), 0);
        EXPECT_EQ(State(GM_MISSION_STATUS_MISSION).mode, uint32_t(GM_STATUS_MODE_NONE)) << c.seconds << " " << c.mode;
        EXPECT_EQ(Part(GM_MISSION_STATUS_MISSION, GM_STATUS_LINE_TIME), 0u);
        EXPECT_NE(Part(GM_MISSION_STATUS_MISSION, GM_STATUS_LINE_TEXT), 0u);
        EXPECT_TRUE(LogCapture::Has("shown without a clock")) << c.seconds << " " << c.mode;
    }
}

TEST_F(GmMissionStatusTest, TheClockLineReadsTheMissionClockAndItsStartButtonAsksOnce) {
    // The clock is set in milliseconds: 125000 are 125 seconds, shown as 2:05.
    MsCliClockSet(125000, 1);
    Clock(0, 0);
    EXPECT_EQ(TimeText(GM_MISSION_STATUS_CLOCK), u"2:05");
    EXPECT_FALSE(FrameHasHandler(Line(GM_MISSION_STATUS_CLOCK), UiCtlTipProc));
    // The line reads the clock again on its own timer.
    MsCliClockSet(123000, 0);
    // No notice is sent after the clock changes, so the new text can only come from the line's own
    // reading within these two quarter seconds.
    Tick(250);
    Tick(250);
    EXPECT_EQ(TimeText(GM_MISSION_STATUS_CLOCK), u"2:03");
    Clock(1, 1);
    EXPECT_EQ(Part(GM_MISSION_STATUS_CLOCK, GM_STATUS_LINE_TIME), 0u);
    // A leader's pending request in an outpost gives the start button,
    // which goes when pressed and asks the party client once.
    PyCliTestSetLead(1, 0, 0);
    // The lead and the pending request must both be set before the clock line is announced again,
    // because that announcement is what gives the line its button.
    PyCliPlaceholderSetStatus(0, 1);
    Clock(1, 0);
    const FrameId start = Part(GM_MISSION_STATUS_CLOCK, GM_STATUS_LINE_BUTTON_B);
    ASSERT_NE(start, 0u);
    FrameSendMessage(start, CTL_BTN_ACTIVATE, 0, 0);
    // The pressed button is hidden but its frame is kept, so the id can still be asked about. The
    // count of 1 shows that one press sends one request.
    EXPECT_FALSE(FrameIsShown(start));
    EXPECT_EQ(PyCliPlaceholderStartRequests(), 1u);
}

}  // namespace
