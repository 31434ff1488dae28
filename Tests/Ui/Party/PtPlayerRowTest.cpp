// The player and hero rows: heroes keep the order they came in and are
// renumbered when one leaves, a removal or an addition the row cannot take
// is refused with a log, selection records of heroes use whole player
// numbers and agent ids, the assist button follows the members' calls, only
// the own row in an outpost has a ready button, and choosing the state the
// player is already in sends nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PyCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Base/Exe/ExeTestSupport.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Tests/Ui/Party/PartyLink.h"
#include "Ui/Controls/UiCtlDropMenu.h"
#include "Ui/Party/PtAgentRows.h"
#include "Ui/Party/PtAssistButton.h"
#include "Ui/Party/PtPlayerRow.h"
#include "Ui/Party/PtUtil.h"

namespace {

constexpr uint32_t       kChan = 0x39, kOwn = 0xFFFF, kOther = 0xFFFE;
std::vector<PtSelection> s_sel;
uint32_t ParentProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY && w) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->code == PT_ROW_NOTIFY_SELECT && n->wparam) s_sel.push_back(*reinterpret_cast<const PtSelection*>(n->wparam));
        return 0;
    }
    return FrameCallNext(rec, w, l);
}
void Note(uint32_t msg, std::vector<uint32_t> words) {
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(words.data()), words.size() * 4);
}

class PtPlayerRowTest : public hudtest::HudTest {
protected:
    FrameId parent = 0;
    void SetUp() override {
        HudTest::SetUp();
        PyCliReset();
        CharCliReset();
        PyCliTestSetParty(7, {{0, PY_CLI_MEMBER_PLAYER, kOwn}}, 0);
        MsCliTestSetPlayerNumber(kOwn);
        MsCliTestSetInstanceType(0);
        s_sel.clear();
        parent = FrameCreate(root, 0, 5, ParentProc, 0, nullptr);
        FrameSetRect(parent, {0, 0}, {300, 400});
        FrameShow(parent, true);
        lb = std::make_unique<PartyLink>(kChan);
    }
    void TearDown() override {
        FrameDestroy(parent);
        lb.reset();
        PyCliReset();
        CharCliReset();
        PyCliTestSetParty(0, {}, 0);
        PyCliPlaceholderSetMemberReady(0, kOwn, 0);
        MsCliTestSetPlayerNumber(0);
        HudTest::TearDown();
    }
    FrameId Row(uint32_t player, uint32_t called = 0) {
        const uint32_t   entry[3] = {player, called, PT_PLAYER_FLAG_PRESENT};
        const PtRowParam p{0, entry};
        const FrameId    row = FrameCreate(parent, 0x300, player, PtPlayerRowProc, reinterpret_cast<uintptr_t>(&p), nullptr);
        FrameSetRect(row, {0, 0}, {200, 100});
        FrameShow(row, true);
        return row;
    }
    static std::vector<uint32_t> Heroes(FrameId row) {
        uint32_t h[7];
        PtPlayerRowHeroes(row, h);
        std::vector<uint32_t> out;
        for (uint32_t a : h)
            if (a) out.push_back(a);
        return out;
    }
    static void AddHero(uint32_t agent, uint32_t owner, uint32_t heroId) {
        Note(PT_NOTE_HERO_ADDED, {0, agent, owner, heroId});
    }
    std::unique_ptr<PartyLink> lb;
};

TEST_F(PtPlayerRowTest, HeroesKeepTheirOrderAndAreRenumberedWhenOneLeaves) {
    const FrameId row = Row(kOwn);
    AddHero(0xFFFF, kOwn, 3);
    AddHero(0x10001, kOwn, 4);
    AddHero(20, kOwn, 5);
    AddHero(21, kOther, 6);  // another player's hero goes to that player's row
    EXPECT_EQ(Heroes(row), (std::vector<uint32_t>{0xFFFF, 0x10001, 20}));
    // The own heroes' commander buttons are numbered from 1.
    const FrameId third = FrameGetChild(row, 20 + PT_PLAYER_CHILD_HERO_FIRST);
    ASSERT_NE(third, 0u);
    EXPECT_EQ(PtHeroRowSlot(third), 2);
    EXPECT_NE(FrameGetChild(third, PT_ROW_CHILD_COMMANDER), 0u);

    Note(PT_NOTE_HERO_REMOVED, {0, 0x10001, kOwn});
    EXPECT_EQ(Heroes(row), (std::vector<uint32_t>{0xFFFF, 20}));
    EXPECT_EQ(PtHeroRowSlot(third), 1);
    EXPECT_EQ(FrameGetChild(row, 0x10001 + PT_PLAYER_CHILD_HERO_FIRST), 0u);

    // A removal the row has no hero for, twice or never added, and an
    // addition it already shows change nothing and are logged.
    LogCapture log;
    Note(PT_NOTE_HERO_REMOVED, {0, 0x10001, kOwn});
    Note(PT_NOTE_HERO_REMOVED, {0, 99, kOwn});
    AddHero(20, kOwn, 5);
    EXPECT_EQ(log.Count("no hero"), 2);
    EXPECT_EQ(log.Count("already shown"), 1);
    EXPECT_EQ(Heroes(row), (std::vector<uint32_t>{0xFFFF, 20}));
    // The hero of agent 0xFFFF comes back after leaving.
    Note(PT_NOTE_HERO_REMOVED, {0, 0xFFFF, kOwn});
    AddHero(0xFFFF, kOwn, 3);
    EXPECT_EQ(Heroes(row), (std::vector<uint32_t>{20, 0xFFFF}));

    // Seven heroes fill a row; an eighth is refused with a log.
    for (uint32_t a = 30; a < 35; ++a) AddHero(a, kOwn, 7);
    EXPECT_EQ(Heroes(row).size(), 7u);
    AddHero(40, kOwn, 8);
    EXPECT_EQ(log.Count("seven already"), 1);
    EXPECT_EQ(Heroes(row).size(), 7u);
}

TEST_F(PtPlayerRowTest, HeroSelectionsUseWholePlayerNumbersAndAgents) {
    const FrameId row = Row(kOwn);
    AddHero(0xFFFF, kOwn, 3);
    const FrameId hero = FrameGetChild(row, 0xFFFF + PT_PLAYER_CHILD_HERO_FIRST);
    FrameNotifyParent(FrameGetChild(hero, PT_ROW_CHILD_LABEL), PT_ROW_LABEL_SELECTED, 1, 0);
    ASSERT_EQ(s_sel.size(), 1u);
    EXPECT_EQ(s_sel[0].kind, uint32_t(PT_SEL_HERO));
    uint32_t owner = 0, agent = 0;
    PtUnpackPair(s_sel[0].id, &owner, &agent);
    EXPECT_EQ(owner, kOwn);
    EXPECT_EQ(agent, 0xFFFFu);
    // The roster's answer marks it; removing the selected hero withdraws the selection.
    FrameSendMessage(row, PT_ROW_MSG_SELECTION, reinterpret_cast<uintptr_t>(&s_sel[0]), 0);
    s_sel.clear();
    Note(PT_NOTE_HERO_REMOVED, {0, 0xFFFF, kOwn});
    ASSERT_EQ(s_sel.size(), 1u);
    EXPECT_EQ(s_sel[0].valid, 0u);
    EXPECT_EQ(s_sel[0].id, PtPackPair(kOwn, 0xFFFF));
    // A hero of another player has no commander button.
    const FrameId other = Row(kOther);
    AddHero(0x10001, kOther, 4);
    EXPECT_EQ(FrameGetChild(FrameGetChild(other, 0x10001 + PT_PLAYER_CHILD_HERO_FIRST), PT_ROW_CHILD_COMMANDER), 0u);
}

TEST_F(PtPlayerRowTest, TheAssistButtonFollowsTheCalls) {
    const FrameId row = Row(kOther);
    const FrameId assist = FrameGetChild(row, PT_PLAYER_CHILD_ASSIST);
    EXPECT_FALSE(FrameIsEnabled(assist));
    Note(PT_NOTE_CALL, {kOther, 77, 0});
    EXPECT_TRUE(FrameIsEnabled(assist));
    EXPECT_EQ(PtPlayerRowCalled(row), 77u);
    EXPECT_EQ(PtAssistButtonCell(assist) & 2, 2u);  // the newest call
    Note(PT_NOTE_CALL, {kOwn, 78, 0});              // another player calls
    EXPECT_EQ(PtAssistButtonCell(assist) & 2, 0u);
    EXPECT_EQ(PtPlayerRowCalled(row), 77u);
    Note(PT_NOTE_CALL, {0, 0, kOther});  // the call ends
    EXPECT_FALSE(FrameIsEnabled(assist));
    EXPECT_EQ(PtPlayerRowCalled(row), 0u);
}

TEST_F(PtPlayerRowTest, OnlyTheOwnRowInAnOutpostChoosesItsReadyState) {
    CharCliPlayerGetAgent(kOwn);
    CharCliGet()->players.Find(kOwn)->agent = 5;
    EXPECT_EQ(FrameGetChild(Row(kOther), PT_PLAYER_CHILD_READY), 0u);
    const FrameId own = Row(kOwn);
    const FrameId ready = FrameGetChild(own, PT_PLAYER_CHILD_READY);
    ASSERT_NE(ready, 0u);
    const struct {
        int                  ready;
        uint32_t             choice;
        std::vector<uint8_t> wire;
    } cases[] = {
        {0, PT_READY_CHOOSE_READY, charclitest::Wire(PY_CLI_MSG_SET_READY).W32(1).b},
        {1, PT_READY_CHOOSE_READY, {}},
        {1, PT_READY_CHOOSE_NOT_READY, charclitest::Wire(PY_CLI_MSG_SET_READY).W32(0).b},
        {0, PT_READY_CHOOSE_NOT_READY, {}},
    };
    for (const auto& c : cases) {
        PyCliPlaceholderSetMemberReady(0, kOwn, c.ready);
        FrameNotifyParent(ready, UI_DROPMENU_CHOSEN, c.choice, 0);
        EXPECT_EQ(lb->Sent(), c.wire) << c.ready << " " << c.choice;
    }
    MsCliTestSetInstanceType(1);
    EXPECT_EQ(FrameGetChild(Row(kOwn - 2), PT_PLAYER_CHILD_READY), 0u);
    const auto texts = GameDataTexts();
    for (uint32_t id : {4u, 65933u, 68603u}) EXPECT_TRUE(texts.count(id)) << id;
    const auto images = GameDataImageIds();
    for (uint32_t id : {293022u, 301079u, 152636u}) EXPECT_TRUE(images.count(id)) << id;
}

}  // namespace
