// The outpost formation pane: its start button follows leadership, the
// map's kind and pending requests; a small party is asked to confirm on a
// map that warns; queue choices wait for the queue; the invitation line
// suggests, shows its button only when there is someone to invite and sends
// one invitation a second, saying so when a second comes too soon; a map
// without parties has no roster.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Base/rtl/Time.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderPartyLead.h"
#include "Client/State/PyCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Base/Exe/ExeTestSupport.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Tests/Ui/Party/PartyLink.h"
#include "Ui/Controls/UiCtlMsgBox.h"
#include "Ui/Party/PtFormation.h"
#include "Ui/Party/PtJoin.h"
#include "Ui/Party/PtUtil.h"
#include "Ui/Party/PtPartyButtons.h"

namespace {

constexpr uint32_t    kChan = 0x38, kMap = 12;
std::vector<uint32_t> s_answers;
uint32_t ParentProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == PT_NOTE_QUEUE_ANSWER && w) {
        s_answers.push_back(*reinterpret_cast<const uint32_t*>(w));
        return 0;
    }
    if (rec->msg == FRAME_MSG_NOTIFY) return 0;
    return FrameCallNext(rec, w, l);
}
void Note(uint32_t msg, std::vector<uint32_t> words) {
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(words.data()), words.size() * 4);
}

class PtFormationTest : public hudtest::HudTest {
protected:
    FrameId parent = 0, pane = 0;
    void SetUp() override {
        HudTest::SetUp();
        PyCliReset();
        PyCliTestSetLead(0, 0, 0);
        PyCliPlaceholderSetStatus(0, 0);
        PyCliTestSetParty(7, {{0, PY_CLI_MEMBER_PLAYER, 3}}, 0);
        ConstMissionPlaceholderReset();
        MsCliTestSetInstanceType(0);
        s_answers.clear();
        parent = FrameCreate(root, 0, 5, ParentProc, 0, nullptr);
        FrameRegisterBroadcast(parent, PT_NOTE_QUEUE_ANSWER);
        FrameSetRect(parent, {0, 0}, {300, 500});
        FrameShow(parent, true);
        lb = std::make_unique<PartyLink>(kChan);
    }
    void TearDown() override {
        FrameDestroy(parent);
        lb.reset();
        PyCliReset();
        PyCliTestSetLead(0, 0, 0);
        PyCliPlaceholderSetStatus(0, 0);
        PyCliTestSetParty(0, {}, 0);
        CharCliSetModeSelector(0);
        ConstMissionPlaceholderReset();
        MsCliTestSetMap(0);
        HudTest::TearDown();
    }
    static void Map(uint32_t type, uint32_t flags, uint32_t partySize = 8, uint32_t warn = 0) {
        MissionDef d{};
        d.mapType = type;
        d.flags = flags;
        d.partySize = partySize;
        d.maxPlayers = partySize;
        d.warnPartySize = warn;
        d.nameTextId = 1207;
        ConstMissionPlaceholderSet(kMap, d);
        MsCliTestSetMap(kMap);
    }
    FrameId Make() {
        pane = FrameCreate(parent, 0x300, 1, PtFormationProc, 0, u"Formation");
        FrameSetRect(pane, {0, 0}, {300, 500});
        FrameShow(pane, true);
        return pane;
    }
    FrameId C(uint32_t id) const { return FrameGetChild(pane, id); }
    void Click(FrameId b) { FrameNotifyParent(b, 6, 0, 0); }
    uint32_t State() {
        uint32_t s = 0;
        FrameSendMessage(pane, PT_FORM_MSG_STATE, reinterpret_cast<uintptr_t>(&s), 0);
        return s;
    }
    std::unique_ptr<PartyLink> lb;
};

TEST_F(PtFormationTest, TheStartButtonFollowsLeadershipTheMapAndPendingRequests) {
    const struct {
        uint32_t type, flags, label;
    } maps[] = {
        {0, 0, 31437}, {0, 0x40000, 31436}, {9, 0, 36701}, {4, 0, 61767}, {15, 0, 61768}, {0, 0x100000, 1214},
    };
    for (const auto& m : maps) {
        SCOPED_TRACE(m.label);
        Map(m.type, m.flags);
        PyCliTestSetLead(0, 0, 0);
        Make();
        EXPECT_FALSE(FrameIsEnabled(C(PT_FORM_CHILD_START)));  // a member cannot start
        EXPECT_EQ(PtFormationStartLabel(), 0u);
        PyCliTestSetLead(1, 0, 0);
        FrameBroadcast(PT_NOTE_LEADERSHIP, 0, 0);
        EXPECT_TRUE(FrameIsEnabled(C(PT_FORM_CHILD_START)));
        EXPECT_EQ(PtFormationStartLabel(), m.label);
        FrameDestroy(pane);
    }
    // A start request hides the button until the party client answers.
    Map(0, 0);
    Make();
    Click(C(PT_FORM_CHILD_START));
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_ENTER_MAP).W32(877).W32(0).W32(1).b);
    EXPECT_FALSE(FrameIsVisible(C(PT_FORM_CHILD_START)));
    EXPECT_EQ(PtFormationState(pane), uint32_t(PT_FORM_STATE_STARTING));
    Note(PY_CLI_NOTE_REFUSED, {42});
    EXPECT_TRUE(FrameIsVisible(C(PT_FORM_CHILD_START)));
    // Waiting for a proposal hides it too, until the window clears the wait.
    int waiting = 1;
    FrameSendMessage(pane, PT_FORM_MSG_WAITING, reinterpret_cast<uintptr_t>(&waiting), 0);
    EXPECT_FALSE(FrameIsVisible(C(PT_FORM_CHILD_START)));
    FrameSendMessage(pane, PT_FORM_MSG_WAITING, 0, 0);
    EXPECT_TRUE(FrameIsVisible(C(PT_FORM_CHILD_START)));
    const auto texts = GameDataTexts();
    for (uint32_t id : {25u, 26u, 704u, 1214u, 1223u, 1227u, 31436u, 31437u, 36701u, 61767u, 61768u})
        EXPECT_TRUE(texts.count(id)) << id;
}

TEST_F(PtFormationTest, ASmallPartyConfirmsOnAWarningMapAndALargeOneStartsAtOnce) {
    PyCliTestSetLead(1, 0, 0);
    Map(0, PT_MAP_FLAG_WARN_SMALL, 8, 2);
    Make();
    Click(C(PT_FORM_CHILD_START));
    const FrameId box = C(PT_FORM_CHILD_CONFIRM_SMALL);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(lb->Sent(), std::vector<uint8_t>());  // nothing before the answer
    FrameNotifyParent(box, UI_MSG_BOX_RESULT_FIRST, 0, 0);
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_ENTER_MAP).W32(877).W32(0).W32(1).b);
    FrameDestroy(pane);

    // Two members (a henchman counts) reach the warning size.
    PyCliTestSetLead(1, 1, 0);
    Make();
    Click(C(PT_FORM_CHILD_START));
    EXPECT_EQ(C(PT_FORM_CHILD_CONFIRM_SMALL), 0u);
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_ENTER_MAP).W32(877).W32(0).W32(1).b);
}

TEST_F(PtFormationTest, AQueueChoiceWaitsForTheQueueUnlessThePartyIsQueued) {
    PyCliTestSetLead(1, 0, 0);
    Map(4, 0);
    Make();
    // Not queued: the choice presses the start button (entering the queue)
    // and goes out when the queue answers.
    Note(PT_NOTE_QUEUE_CHOICE, {5});
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_BATTLE_ENTER).b);
    Note(PT_NOTE_QUEUED, {1});
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_QUEUE_CHOICE).W32(5).b);
    EXPECT_TRUE(s_answers.empty());
    // A queue answer with nothing pending tells the game view.
    Note(PT_NOTE_QUEUED, {1});
    EXPECT_EQ(s_answers, std::vector<uint32_t>{1});
    // Queued: the choice goes out at once and the view hears 0.
    PyCliPlaceholderSetStatus(1, 0);
    Note(PT_NOTE_QUEUE_CHOICE, {6});
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_QUEUE_CHOICE).W32(6).b);
    EXPECT_EQ(s_answers, (std::vector<uint32_t>{1, 0}));
}

TEST_F(PtFormationTest, AMapWithoutPartiesHasNoRosterAndTheStateSaysWhichPane) {
    Map(0, PT_MAP_FLAG_NO_PARTY);
    Make();
    EXPECT_NE(C(PT_FORM_CHILD_START), 0u);
    for (uint32_t id : {1u, 2u, 6u, 7u, 8u, 9u}) EXPECT_EQ(C(id), 0u) << id;
    EXPECT_EQ(State(), 3u);
    FrameDestroy(pane);

    Map(0, 0);
    CharCliSetModeSelector(1);
    Make();
    for (uint32_t id : {1u, 2u, 6u, 7u, 8u, 9u}) EXPECT_NE(C(id), 0u) << id;
    EXPECT_EQ(State(), 2u);
    EXPECT_FALSE(FrameIsEnabled(C(PT_FORM_CHILD_JOIN)));
    // A party asking to join shows the join pane; its leaving hides it.
    PyCliInvitationAdd(PY_CLI_LIST_INVITING, 40, std::vector<uint32_t>{11});
    EXPECT_TRUE(FrameIsEnabled(C(PT_FORM_CHILD_JOIN)));
    EXPECT_EQ(State(), 4u);
    PyCliInvitationRemove(PY_CLI_LIST_INVITING, 40);
    EXPECT_EQ(State(), 2u);
    // Without the character's mode selector the pane drops it.
    CharCliSetModeSelector(0);
    EXPECT_EQ(C(PT_FORM_CHILD_MODE), 0u);
}

TEST_F(PtFormationTest, AnInvitationGoesOutOnceASecondAndASecondTooSoonSaysSo) {
    TimeAdvance(5000);
    PyCliTestSetLead(1, 0, 0);
    Map(0, 0);
    Make();
    const FrameId line = C(PT_FORM_CHILD_INVITE);
    const FrameId button = FrameGetChild(line, PT_INVITE_CHILD_BUTTON);
    const FrameId edit = FrameGetChild(line, PT_INVITE_CHILD_EDIT);
    EXPECT_FALSE(FrameIsVisible(button));  // nothing typed, nobody targeted
    EXPECT_TRUE(FrameIsEnabled(edit));
    FrameSendMessage(edit, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(u"Ada Prime The Second Longer"), 0);
    FrameNotifyParent(edit, CTL_EDIT_CHANGED, 0, 0);
    EXPECT_TRUE(FrameIsVisible(button));
    FrameSendMessage(button, PT_BUTTON_MSG_ACTIVATE, 0, 0);
    // At most 20 characters of the name are read and sent.
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_INVITE_NAME).Str(u"Ada Prime The Second").b);
    TimeAdvance(999);
    FrameSendMessage(button, PT_BUTTON_MSG_ACTIVATE, 0, 0);
    EXPECT_EQ(lb->Sent(), std::vector<uint8_t>());
    // The line says why nothing went out.
    const CtlEditState* state = CtlEditGetState(edit);
    ASSERT_NE(state, nullptr);
    ASSERT_GT(state->hint.count, 0u);
    EXPECT_EQ(std::u16string(state->hint.data), hudtest::Words(TextEncodeId(PT_INVITE_TEXT_WAIT)));
    TimeAdvance(1);
    FrameSendMessage(button, PT_BUTTON_MSG_ACTIVATE, 0, 0);
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_INVITE_NAME).Str(u"Ada Prime The Second").b);

    // A party at the map's size cannot invite: the line is disabled.
    Map(0, 0, 1);
    FrameBroadcast(PT_NOTE_LEADERSHIP, 0, 0);
    EXPECT_FALSE(FrameIsEnabled(edit));
    EXPECT_FALSE(FrameIsEnabled(button));
}

// The outpost the loopback game link puts the player in takes a party of
// eight: its leader with three players can invite one more by name.
TEST_F(PtFormationTest, TheLoopbackOutpostLetsItsLeaderInviteByName) {
    TimeAdvance(5000);
    PyCliTestSetLead(1, 0, 0);
    PyCliTestSetParty(7, {{0, PY_CLI_MEMBER_PLAYER, 3}, {0, PY_CLI_MEMBER_PLAYER, 4}, {0, PY_CLI_MEMBER_PLAYER, 5}}, 0);
    MsCliTestSetMap(MISSION_MAP_LOOPBACK_OUTPOST);
    EXPECT_EQ(PtMapMaxPartySize(), 8u);
    Make();
    const FrameId line = C(PT_FORM_CHILD_INVITE);
    const FrameId edit = FrameGetChild(line, PT_INVITE_CHILD_EDIT);
    ASSERT_TRUE(FrameIsEnabled(edit));
    FrameSendMessage(edit, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(u"Bea"), 0);
    FrameNotifyParent(edit, CTL_EDIT_CHANGED, 0, 0);
    FrameSendMessage(FrameGetChild(line, PT_INVITE_CHILD_BUTTON), PT_BUTTON_MSG_ACTIVATE, 0, 0);
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_INVITE_NAME).Str(u"Bea").b);
}

TEST_F(PtFormationTest, TheServersStartConfirmationAsksTheLeaderAndAnEmptyTextIsRefused) {
    PyCliTestSetLead(1, 0, 0);
    Map(0, 0);
    Make();
    auto confirm = [](uint32_t kind, const uint16_t* text) {
        std::vector<uint32_t> w = {1, kind};
        std::vector<uint16_t> t;
        for (; text && *text; ++text) t.push_back(*text);
        t.push_back(0);
        if (t.size() % 2) t.push_back(0);
        for (size_t i = 0; i < t.size(); i += 2) w.push_back(uint32_t(t[i]) | uint32_t(t[i + 1]) << 16);
        FrameBroadcast(PT_NOTE_START_CONFIRM, reinterpret_cast<uintptr_t>(w.data()), w.size() * 4);
    };
    LogCapture log;
    confirm(1, nullptr);
    EXPECT_EQ(C(PT_FORM_CHILD_CONFIRM_TEXT), 0u);
    EXPECT_EQ(log.Count("without a valid text"), 1);
    confirm(8, TextEncodeId(1207));  // kind 8 asks nothing
    EXPECT_EQ(C(PT_FORM_CHILD_CONFIRM_TEXT), 0u);
    confirm(1, TextEncodeId(1207));
    const FrameId box = C(PT_FORM_CHILD_CONFIRM_TEXT);
    ASSERT_NE(box, 0u);
    FrameNotifyParent(box, UI_MSG_BOX_RESULT_FIRST, 0, 0);
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_ENTER_MAP).W32(877).W32(0).W32(0).b);
}

}  // namespace
