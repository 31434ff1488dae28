// The henchman and minion rows: a henchman's name click asks the roster to
// select it (or deselect it) and the roster's selection marks the label;
// a minion row has a commander button only for a pet, numbered after the
// active heroes, toggled by the pet commander's news and announcing clicks;
// a pet gained later is refreshed and reported to the roster.
#include <gtest/gtest.h>

#include <vector>

#include "Client/State/CharCli.h"
#include "Client/State/CharCliPet.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Game/Hud/GmAgentStatus.h"
#include "Ui/Party/PtAgentRows.h"
#include "Ui/Party/PtUtil.h"

namespace {

// One notification as the roster heard it. The value is the raw wparam; the selection is filled in
// only for a select notification and stays zero for the others.
struct Told {
    uint32_t    code;
    PtSelection sel;
    uintptr_t   value;
};
// The log outlives each test because it is a function static, so SetUp has to clear it. The same
// holds for the broadcasts below.
std::vector<Told>&     RosterLog() {
    static std::vector<Told> log;
    return log;
}
std::vector<uint32_t>& Broadcasts() {
    static std::vector<uint32_t> log;
    return log;
}
// What the roster answers when a row asks whether a pet's commander is open. A test sets it before
// making the row, since the button takes its first state from this answer.
uint32_t s_openAnswer = 0;

// Stands in for the real roster: it records what the rows tell it and answers their query. Handled
// messages return 0 and go no further; the rest pass to the next handler.
uint32_t RosterProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY && w) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        Told t{n->code, {}, n->wparam};
        // Only a select notification carries an address in wparam. Others carry a plain number,
        // such as agent 40 on a refresh, which must not be dereferenced. The record is copied here
        // so that the test can read it after the call has ended.
        if (n->code == PT_ROW_NOTIFY_SELECT && n->wparam) t.sel = *reinterpret_cast<const PtSelection*>(n->wparam);
        RosterLog().push_back(t);
        return 0;
    }
    if (rec->msg == PT_NOTE_PET_OPEN_QUERY && w) {
        // The answer goes through the pointer in the query, straight into the variable of whoever
        // asked.
        const auto* q = reinterpret_cast<const PtPetQuery*>(w);
        *q->reply = s_openAnswer;
        return 0;
    }
    if (rec->msg == PT_NOTE_PET_CLICKED || rec->msg == PT_NOTE_PET_DOUBLE_CLICKED) {
        // Each broadcast adds two entries, the message and then the agent, so one click on pet
        // 20's button logs PT_NOTE_PET_CLICKED, 20.
        Broadcasts().push_back(rec->msg);
        Broadcasts().push_back(reinterpret_cast<const uint32_t*>(w)[0]);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class PtAgentRowsTest : public hudtest::HudTest {
protected:
    FrameId roster = 0;
    void SetUp() override {
        HudTest::SetUp();
        RosterLog().clear();
        Broadcasts().clear();
        s_openAnswer = 0;
        CharCliReset();
        roster = FrameCreate(root, 0, 3, RosterProc, 0, nullptr);
        FrameSetRect(roster, {0, 0}, {300, 200});
        for (uint32_t m : {uint32_t(PT_NOTE_PET_OPEN_QUERY), uint32_t(PT_NOTE_PET_CLICKED),
                           uint32_t(PT_NOTE_PET_DOUBLE_CLICKED)})
            FrameRegisterBroadcast(roster, m);
    }
    void TearDown() override {
        CharCliReset();
        HudTest::TearDown();
    }
    // The parameter block lives only until this returns, so a row has to take what it needs during
    // creation. The entry it points to belongs to the test and outlives this call.
    FrameId Row(FrameProc proc, uint32_t id, const uint32_t* entry) {
        const PtRowParam p{0, entry};
        const FrameId    r = FrameCreate(roster, 0x300, id, proc, reinterpret_cast<uintptr_t>(&p), nullptr);
        FrameSetRect(r, {0, 0}, {200, 24});
        return r;
    }
    // Asks by broadcast which number an agent's row has. The preset 0xDEAD comes back unchanged
    // when no row answers, which tells silence from a real number.
    static uint32_t Number(uint32_t agent) {
        uint32_t         n = 0xDEAD;
        const PtPetQuery q{agent, &n};
        FrameBroadcast(PT_NOTE_PET_NUMBER, reinterpret_cast<uintptr_t>(&q), sizeof q);
        return n;
    }
    static void Note(uint32_t msg, uint32_t agent) {
        const uint32_t p[2] = {agent, 0};
        FrameBroadcast(msg, reinterpret_cast<uintptr_t>(p), sizeof p);
    }
};

TEST_F(PtAgentRowsTest, AHenchmansNameClickAsksTheRosterAndItsSelectionMarksTheLabel) {
    const uint32_t entry[2] = {0xFFFF, 0};
    const FrameId  row = Row(PtHenchmanRowProc, 4, entry);
    const FrameId  label = FrameGetChild(row, PT_ROW_CHILD_LABEL);
    ASSERT_NE(label, 0u);
    GmAgentStatusInfo info{};
    ASSERT_TRUE(GmAgentStatusGetInfo(label, &info));
    EXPECT_EQ(info.agent, 0xFFFFu);

    // The label's notification stands for the name click: state 1 must ask for the selection and
    // state 0 for its removal. Both name the same henchman and differ only in the valid field.
    for (uintptr_t state : {uintptr_t(1), uintptr_t(0)}) {
        RosterLog().clear();
        FrameNotifyParent(label, PT_ROW_LABEL_SELECTED, state, 0);
        ASSERT_EQ(RosterLog().size(), 1u);
        EXPECT_EQ(RosterLog()[0].code, PT_ROW_NOTIFY_SELECT);
        EXPECT_EQ(RosterLog()[0].sel.kind, uint32_t(PT_SEL_HENCHMAN));
        EXPECT_EQ(RosterLog()[0].sel.valid, uint32_t(state));
        EXPECT_EQ(RosterLog()[0].sel.id, PtPair(0xFFFF));
    }
    // Only a henchman selection of this agent reaches the label.
    const struct {
        PtSelection sel;
        bool        selected;
    } cases[] = {{{PT_SEL_HENCHMAN, 1, 0xFFFF}, true},
                 {{PT_SEL_HERO, 1, 0xFFFF}, true},   // another kind leaves it as it was
                 {{PT_SEL_HENCHMAN, 0, 0xFFFF}, false},
                 {{PT_SEL_HENCHMAN, 1, PtPackPair(1, 0xFFFF)}, false}};
    // The cases run in order on one label, so each builds on the last. The hero case expects true
    // because the case before it set the mark, and the last case starts unmarked, so a wrong match
    // on the packed pair would show.
    for (const auto& c : cases) {
        FrameSendMessage(row, PT_ROW_MSG_SELECTION, reinterpret_cast<uintptr_t>(&c.sel), 0);
        ASSERT_TRUE(GmAgentStatusGetInfo(label, &info));
        EXPECT_EQ((info.state & GM_STATUS_SELECTED) != 0, c.selected) << c.sel.kind << " " << c.sel.valid;
    }
}

TEST_F(PtAgentRowsTest, OnlyAPetHasACommanderButtonNumberedInPetOrder) {
    // Pet 30 is added first and its row is made first, yet 20 must be number 1 and 30 number 2.
    // The numbers therefore follow neither the order of adding nor that of the rows.
    PetAdd(30, 1, u"Rex", 0, 0, 0);
    PetAdd(20, 1, u"Fang", 0, 0, 0);
    // The answer is 1 while the rows of 50 and 30 are made and 0 for the row of 20, so the two pet
    // buttons start in different states.
    s_openAnswer = 1;
    const uint32_t minion[1] = {50}, second[1] = {30}, first[1] = {20};
    const FrameId  m = Row(PtTeamAgentRowProc, 1, minion);
    const FrameId  p2 = Row(PtTeamAgentRowProc, 2, second);
    s_openAnswer = 0;
    const FrameId p1 = Row(PtTeamAgentRowProc, 3, first);
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(m, PT_ROW_CHILD_COMMANDER)));
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(p2, PT_ROW_CHILD_COMMANDER)));
    EXPECT_EQ(Number(20), 1u);
    EXPECT_EQ(Number(30), 2u);
    EXPECT_EQ(Number(50), 0xDEADu);  // a minion that is no pet does not answer
    // The commander's state at the refresh, then its news.
    const FrameId b2 = FrameGetChild(p2, PT_ROW_CHILD_COMMANDER), b1 = FrameGetChild(p1, PT_ROW_CHILD_COMMANDER);
    EXPECT_EQ(CtlGet72(b2), 1u);
    EXPECT_EQ(CtlGet72(b1), 0u);
    // Both messages reach both pet rows. If the row of 20 also took the closing of 30 for its own,
    // its button would end at 0 instead of 1.
    Note(PT_NOTE_PET_OPENED, 20);
    Note(PT_NOTE_PET_CLOSED, 30);
    EXPECT_EQ(CtlGet72(b1), 1u);
    EXPECT_EQ(CtlGet72(b2), 0u);
    // The label of a minion without a button takes the whole row.
    FrameUpdateLayout(roster);
    frtest::Tick();
    const FrameRect whole = FrameGetOuterRect(m), label = FrameGetOuterRect(FrameGetChild(m, PT_ROW_CHILD_LABEL));
    const FrameRect pl = FrameGetOuterRect(FrameGetChild(p1, PT_ROW_CHILD_LABEL));
    EXPECT_FLOAT_EQ(label.right - label.left, whole.right - whole.left);
    // A pet's label has to leave more than 19 units for the button: in a row 200 wide it must stay
    // under 181.
    EXPECT_LT(pl.right - pl.left, whole.right - whole.left - 19);

    // Codes 7 and 8 are sent as if from the buttons. The row must turn them into the clicked and
    // double-clicked broadcasts and add its own agent.
    FrameNotifyParent(b1, 7, 0, 0);
    FrameNotifyParent(b2, 8, 0, 0);
    EXPECT_EQ(Broadcasts(), (std::vector<uint32_t>{PT_NOTE_PET_CLICKED, 20, PT_NOTE_PET_DOUBLE_CLICKED, 30}));
}

TEST_F(PtAgentRowsTest, AMinionThatBecomesAPetIsRefreshedAndReportedToTheRoster) {
    const uint32_t entry[1] = {40};
    const FrameId  row = Row(PtTeamAgentRowProc, 1, entry);
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(row, PT_ROW_CHILD_COMMANDER)));
    PetAdd(40, 1, u"Late", 0, 0, 0);
    // Cleared after the pet is added, so that only what the two notes below cause is counted.
    RosterLog().clear();
    Note(PT_NOTE_CHARACTER_CHANGED, 41);  // another agent: nothing
    // Only the refresh code is ruled out, because the rows may send the roster other
    // notifications.
    for (const Told& t : RosterLog()) EXPECT_NE(t.code, PT_ROW_NOTIFY_REFRESHED);
    Note(PT_NOTE_CHARACTER_CHANGED, 40);
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(row, PT_ROW_CHILD_COMMANDER)));
    std::vector<uintptr_t> refreshed;
    for (const Told& t : RosterLog())
        if (t.code == PT_ROW_NOTIFY_REFRESHED) refreshed.push_back(t.value);
    // Comparing the whole list also fails on a second refresh, not just on a missing one.
    EXPECT_EQ(refreshed, (std::vector<uintptr_t>{40}));
    EXPECT_EQ(Number(40), 1u);
}

}  // namespace

namespace {
// A row label answers the status label's height, 4 units taller where a
// screen pixel is larger than a UI unit, snapped to whole pixels.
TEST_F(PtAgentRowsTest, RowLabelsGrowByFourWherePixelsAreLargerThanUnits) {
    // These labels take the address of the agent id itself as their parameter, not a PtRowParam as
    // the rows do.
    const uint32_t agent = 0;
    const struct {
        uint32_t w, h;
        bool     large;
    } screens[] = {{1600, 1200, false}, {1000, 700, true}};
    for (const auto& s : screens) {
        frtest::WindowSized(s.w, s.h);
        frtest::Tick();
        ASSERT_EQ(FrameGetPixelSize() > 1.0f, s.large) << s.w;
        // The plain status label is measured at the same width on the same screen and serves as
        // the reference, so no fixed height is written into the test.
        const FrameId plain = FrameCreate(roster, 0x468300, 20, GmAgentStatusProc, reinterpret_cast<uintptr_t>(&agent),
                                          nullptr);
        const FrameId label = FrameCreate(roster, 0x468300, 21, PtRowLabelProc, reinterpret_cast<uintptr_t>(&agent),
                                          nullptr);
        const float base = FrameMeasure(plain, {200, 0}).height, got = FrameMeasure(label, {200, 0}).height;
        // Snapping can move the height by part of a pixel, hence the tolerance of one pixel. The
        // next check holds only for a height already on a whole pixel, since snapping it again
        // must change nothing.
        EXPECT_NEAR(got, base + (s.large ? 4.0f : 0.0f), FrameGetPixelSize()) << s.w;
        EXPECT_FLOAT_EQ(FrameSnapToPixel(got), got) << s.w;
        // Both ids are used again under the same roster on the next screen, so the frames must go
        // first.
        FrameDestroy(plain);
        FrameDestroy(label);
    }
}
}  // namespace
