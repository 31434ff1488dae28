// The party entry row and the join pane: a party of one has no count and no
// tooltip and a second member adds both; the tooltip lists each player with
// the heroes it brought, then the henchmen; a click picks the leader in the
// game view and reports the party, a selection for the other list leaves
// the row alone. The join pane shows its buttons to the leader only, sends
// the answer for the selected party, hides them until the next party is
// selected and reports its list emptying.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PyCli.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Net/Msg/MsgChannel.h"
#include "Shell/Text.h"
#include "Tests/Base/Exe/ExeTestSupport.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Tests/Ui/Party/PartyLink.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Game/Commanders/GmNameProfLabel.h"
#include "Ui/Party/PtJoin.h"
#include "Ui/Party/PtPartyEntry.h"
#include "Ui/Party/PtRoster.h"
#include "Ui/Party/PtUtil.h"

namespace {

constexpr uint32_t kChan = 0x35;

struct Heard {
    std::vector<uint32_t>    codes;
    std::vector<uintptr_t>   values;
    std::vector<PtSelection> selections;
    std::vector<std::vector<uint32_t>> clicks;
};
Heard& Log() {
    static Heard h;
    return h;
}

// Stands for the list that owns a row, and for the pane that owns the join
// pane: it records what its children tell it and the player clicks sent to
// the game view.
uint32_t OwnerProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY && w) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        Log().codes.push_back(n->code);
        Log().values.push_back(n->wparam);
        if (n->code == PT_ROW_NOTIFY_SELECT && n->wparam)
            Log().selections.push_back(*reinterpret_cast<const PtSelection*>(n->wparam));
        return 0;
    }
    if (rec->msg == PT_ENTRY_PLAYER_CLICK && w) {
        const auto* c = reinterpret_cast<const uint32_t*>(w);
        Log().clicks.push_back({c[0], c[1]});
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

void Note(uint32_t msg, std::vector<uint32_t> words) {
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(words.data()), words.size() * 4);
}

class PtJoinTest : public hudtest::HudTest {
protected:
    FrameId owner = 0;
    void SetUp() override {
        HudTest::SetUp();
        Log() = {};
        PyCliReset();
        PyCliTestSetLead(0, 0, 0);
        MsCliTestSetInstanceType(0);
        owner = FrameCreate(root, 0, 5, OwnerProc, 0, nullptr);
        FrameRegisterBroadcast(owner, PT_ENTRY_PLAYER_CLICK);
        FrameSetRect(owner, {0, 0}, {300, 400});
        FrameShow(owner, true);
    }
    void TearDown() override {
        FrameDestroy(owner);
        lb.reset();
        PyCliReset();
        PyCliTestSetLead(0, 0, 0);
        HudTest::TearDown();
    }
    FrameId Entry(uint32_t party, uint32_t style) {
        return FrameCreate(owner, style, party, PtPartyEntryProc, reinterpret_cast<uintptr_t>(&party), nullptr);
    }
    FrameId Join() {
        const FrameId j = FrameCreate(owner, 0x300, 9, PtJoinProc, 0, nullptr);
        FrameSetRect(j, {0, 0}, {300, 300});
        FrameShow(j, true);
        return j;
    }
    void Connect() { lb = std::make_unique<PartyLink>(kChan); }
    std::unique_ptr<PartyLink> lb;
};

TEST_F(PtJoinTest, APartyOfOneHasNoCountOrTooltipAndASecondMemberAddsBoth) {
    PyCliInvitationAdd(PY_CLI_LIST_INVITED, 40, PyCliPartyMembers{{11}, {}, {}});
    const FrameId row = Entry(40, 0);
    const FrameId count = FrameGetChild(row, PT_ENTRY_CHILD_COUNT);
    EXPECT_FALSE(FrameIsEnabled(count));
    EXPECT_FALSE(FrameHasTooltip(row));

    // A henchman makes two members: the count and the tooltip appear.
    PyCliInvitationAdd(PY_CLI_LIST_INVITED, 40, PyCliPartyMembers{{11}, {}, {900}});
    Note(PT_NOTE_HENCHMAN_ADDED, {40, 900});
    EXPECT_TRUE(FrameIsEnabled(count));
    EXPECT_TRUE(FrameHasTooltip(row));
    EXPECT_EQ(hudtest::SourceOf(count), hudtest::Words(TextEncodeIdArgs(1221, TEXT_PARAM_NUM1, 2u, TEXT_PARAM_END)));

    // A change of another party leaves the row as it is.
    PyCliInvitationAdd(PY_CLI_LIST_INVITED, 40, PyCliPartyMembers{{11}, {}, {}});
    Note(PT_NOTE_HENCHMAN_REMOVED, {41, 900});
    EXPECT_TRUE(FrameIsEnabled(count));
    Note(PT_NOTE_HENCHMAN_REMOVED, {40, 900});
    EXPECT_FALSE(FrameIsEnabled(count));
    EXPECT_FALSE(FrameHasTooltip(row));
    const auto texts = GameDataTexts();
    for (uint32_t id : {1219u, 1220u, 1221u, 1222u, 50540u, 2u}) EXPECT_TRUE(texts.count(id)) << id;
}

TEST_F(PtJoinTest, TheTooltipListsHeroesUnderTheirOwnerAndHenchmenLast) {
    // Heroes arrive in the party's order, not grouped by owner.
    PyCliPartyMembers m;
    m.players = {11, 12};
    m.heroes = {{501, 12, 3, {}}, {502, 11, 4, {}}};
    m.henchmen = {900};
    PyCliInvitationAdd(PY_CLI_LIST_INVITED, 40, m);
    const TextWord* empty = TextEncodeId(TEXT_ID_EMPTY);
    // Build the expected text in the order the row must list: player 11
    // and its hero 502, player 12 and its hero 501, then the henchman.
    const TextWord* expect = nullptr;
    auto add = [&](uint32_t id, const TextWord* prof, const TextWord* name) {
        const TextWord* l = TextEncodeIdArgs(id, TEXT_PARAM_SEG1, prof ? prof : empty, TEXT_PARAM_SEG2,
                                             name ? name : empty, TEXT_PARAM_END);
        expect = expect ? TextConcat(TextConcatId(expect, 2), l) : l;
    };
    add(1222, GmAgentProfessionText(CharCliPlayerGetAgent(11), true), CharCliPlayerGetNameText(11));
    add(50540, GmAgentProfessionText(502, true), CharCliCharacterGetName(502));
    add(1222, GmAgentProfessionText(CharCliPlayerGetAgent(12), true), CharCliPlayerGetNameText(12));
    add(50540, GmAgentProfessionText(501, true), CharCliCharacterGetName(501));
    add(1222, GmAgentProfessionText(900, true), CharCliCharacterGetName(900));
    EXPECT_EQ(hudtest::Words(PtPartyEntryTipText(40)), hudtest::Words(expect));
    // Five members: the count reads five.
    const FrameId row = Entry(40, 0);
    EXPECT_EQ(hudtest::SourceOf(FrameGetChild(row, PT_ENTRY_CHILD_COUNT)),
              hudtest::Words(TextEncodeIdArgs(1221, TEXT_PARAM_NUM1, 5u, TEXT_PARAM_END)));
}

TEST_F(PtJoinTest, AClickPicksTheLeaderAndReportsThePartyOfItsList) {
    PyCliInvitationAdd(PY_CLI_LIST_INVITING, 40, PyCliPartyMembers{{0xFFFF, 12}, {}, {}});
    const FrameId row = Entry(40, PT_ROSTER_STYLE_INVITATIONS);
    FrameMouseRecord m{FRAME_BUTTON_LEFT, 0, 5, 5, 1, 0, 0};
    FrameDispatch(row, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    m.doubleClick = 1;
    FrameDispatch(row, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    m = {FRAME_BUTTON_RIGHT, 0, 5, 5, 1, 0, 0};
    FrameDispatch(row, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    const std::vector<std::vector<uint32_t>> clicks = {{PT_ENTRY_CLICK, 0xFFFF}, {PT_ENTRY_DOUBLE_CLICK, 0xFFFF}};
    EXPECT_EQ(Log().clicks, clicks);
    ASSERT_EQ(Log().selections.size(), 2u);
    for (const PtSelection& s : Log().selections) {
        EXPECT_EQ(s.kind, uint32_t(PT_SEL_INVITING));
        EXPECT_EQ(s.valid, 1u);
        EXPECT_EQ(s.id, 40u);
    }
}

TEST_F(PtJoinTest, OnlyASelectionOfTheRowsOwnListMarksIt) {
    PyCliInvitationAdd(PY_CLI_LIST_INVITED, 40, PyCliPartyMembers{{11}, {}, {}});
    const FrameId row = Entry(40, 0);
    const FrameId highlight = FrameGetChild(row, PT_ENTRY_CHILD_SELECTION);
    const uint32_t before = GmCtlSelectionGetState(highlight);
    const struct {
        PtSelection sel;
        bool        marked;
    } cases[] = {
        {{PT_SEL_INVITING, 1, 40}, false},  // the same party on the other list
        {{PT_SEL_INVITED, 1, 41}, false},   // another party
        {{PT_SEL_INVITED, 1, 40}, true},
        {{PT_SEL_INVITED, 0, 40}, false},
    };
    for (const auto& c : cases) {
        FrameSendMessage(row, PT_ROW_MSG_SELECTION, reinterpret_cast<uintptr_t>(&c.sel), 0);
        EXPECT_EQ(GmCtlSelectionGetState(highlight) != before, c.marked) << c.sel.kind << " " << c.sel.id;
    }
}

TEST_F(PtJoinTest, TheLeaderAnswersTheSelectedPartyAndAMemberSeesNoButtons) {
    Connect();
    PyCliInvitationAdd(PY_CLI_LIST_INVITING, 40, std::vector<uint32_t>{11});
    PyCliInvitationAdd(PY_CLI_LIST_INVITING, 41, std::vector<uint32_t>{12});
    const FrameId join = Join();
    const FrameId accept = FrameGetChild(join, PT_JOIN_CHILD_ACCEPT);
    const FrameId decline = FrameGetChild(join, PT_JOIN_CHILD_DECLINE);
    EXPECT_EQ(PtJoinSelectedParty(join), 40u);  // the roster keeps a party selected
    // A member: no buttons, and they take no room.
    EXPECT_FALSE(FrameIsVisible(accept));
    EXPECT_FALSE(FrameIsEnabled(accept));
    EXPECT_FALSE(FrameIsEnabled(decline));
    EXPECT_EQ(PyCliAcceptInvitation(40), 0);  // the party client refuses a member too
    EXPECT_EQ(lb->Sent(), std::vector<uint8_t>());

    PyCliTestSetLead(1, 0, 0);
    FrameBroadcast(PT_NOTE_LEADERSHIP, 0, 0);
    EXPECT_TRUE(FrameIsVisible(accept));
    EXPECT_TRUE(FrameIsVisible(decline));
    EXPECT_TRUE(FrameIsEnabled(accept));

    FrameNotifyParent(decline, 6, 0, 0);
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_DECLINE_INVITATION).W32(40).b);
    EXPECT_FALSE(FrameIsVisible(accept));
    EXPECT_FALSE(FrameIsVisible(decline));
    // The server's answer takes the party off the list; the roster selects
    // the next one and the buttons come back for it.
    PyCliInvitationRemove(PY_CLI_LIST_INVITING, 40);
    EXPECT_EQ(PtJoinSelectedParty(join), 41u);
    EXPECT_TRUE(FrameIsVisible(accept));
    FrameNotifyParent(accept, 6, 0, 0);
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_ACCEPT_INVITATION).W32(41).b);

    // The last party leaving empties the list: the pane's owner hears 0.
    Log() = {};
    PyCliInvitationRemove(PY_CLI_LIST_INVITING, 41);
    ASSERT_FALSE(Log().codes.empty());
    EXPECT_EQ(Log().codes.back(), uint32_t(PT_JOIN_NOTIFY_COUNT));
    EXPECT_EQ(Log().values.back(), 0u);
    EXPECT_EQ(PtJoinSelectedParty(join), 0u);
    EXPECT_FALSE(FrameIsVisible(accept));
    // A party that is not on the inviting list gets no answer.
    EXPECT_EQ(PyCliDeclineInvitation(41), 0);
    EXPECT_EQ(lb->Sent(), std::vector<uint8_t>());
}

}  // namespace
