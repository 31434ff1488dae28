// The party roster: members arrive and leave by party notification, the
// first and last counted member are told to the parent, the one selection
// follows rows and removals, the invitation list keeps a party selected,
// minions go to the pet or minion section, and a removal the roster cannot
// match (never added, or removed twice) is refused with a log line instead
// of corrupting the counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Client/State/CharCli.h"
#include "Client/State/CharCliPet.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PyCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Tests/Base/Exe/ExeTestSupport.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Party/PtAgentRows.h"
#include "Ui/Party/PtRoster.h"
#include "Ui/Party/PtUtil.h"

namespace {

// One notification the parent received. The selection is copied out while the notification is
// being handled, because value then only holds the address of the sender's record.
struct Told {
    uint32_t    code;
    uintptr_t   value;
    PtSelection sel;
};
std::vector<Told>& Heard() {
    static std::vector<Told> log;
    return log;
}

uint32_t ParentProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY && w) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        Told t{n->code, n->wparam, {}};
        // Only the selection notice carries a pointer in wparam. For the count notice wparam is
        // the number itself, 1 or 0, and must not be dereferenced.
        if (n->code == PT_ROSTER_NOTIFY_SELECTION && n->wparam) t.sel = *reinterpret_cast<const PtSelection*>(n->wparam);
        Heard().push_back(t);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// Broadcasts a party note the way the client does: an address and a size in bytes, so {0, 70} goes
// out with size 8. The words live only until the call returns, so a receiver has to copy what it
// wants to keep.
void Note(uint32_t msg, std::vector<uint32_t> words) {
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(words.data()), words.size() * 4);
}

class PtRosterTest : public hudtest::HudTest {
protected:
    FrameId parent = 0, roster = 0;
    void SetUp() override {
        HudTest::SetUp();
        Heard().clear();
        PyCliReset();
        CharCliReset();
        // Instance type 1 is not an outpost. The invitation test switches to 0 before it makes its
        // roster.
        MsCliTestSetInstanceType(1);
        parent = FrameCreate(root, 0, 5, ParentProc, 0, nullptr);
        FrameSetRect(parent, {0, 0}, {300, 400});
    }
    void TearDown() override {
        // Tests that destroy their roster themselves set the member back to 0, so that it is not
        // destroyed a second time here.
        if (roster) FrameDestroy(roster);
        PyCliReset();
        CharCliReset();
        MsCliTestSetInstanceType(0);
        HudTest::TearDown();
    }
    // Builds the roster under test. The party travels as a pointer to this function's parameter,
    // so it is good only while Make runs. Party 0 is the own party: the roster takes notes whose
    // first word is 0 and ignores those for party 9.
    void Make(uint32_t style, uint32_t party = 0) {
        roster = FrameCreate(parent, style, 0, PtRosterProc, reinterpret_cast<uintptr_t>(&party), nullptr);
        FrameSetRect(roster, {0, 0}, {300, 400});
        FrameShow(roster, true);
    }
    FrameId List(uint32_t id) const { return FrameGetChild(roster, id); }
    // Reads a list's child ids in display order. The first call asks for the first item, each
    // later one for the item after the last child, and an item of 0 ends the walk. For a list of
    // 70 and 71 that takes three calls.
    std::vector<uint32_t> Items(uint32_t id) const {
        std::vector<uint32_t> out;
        const FrameId         l = List(id);
        uint32_t              child = 0;
        for (FrameId item = 0;;) {
            CtlFrameListEnumItem(l, item ? CTL_FRAMELIST_ENUM_NEXT : CTL_FRAMELIST_ENUM_FIRST, child, &item, &child);
            if (!item) break;
            out.push_back(child);
        }
        return out;
    }
    // Picks the count notices out of the log in the order they came: 1 when the first counted
    // member arrives, 0 when the last one leaves.
    std::vector<uintptr_t> Counts() const {
        std::vector<uintptr_t> out;
        for (const Told& t : Heard())
            if (t.code == PT_ROSTER_NOTIFY_COUNT) out.push_back(t.value);
        return out;
    }
    // Asks the roster for its selection. The record starts as 7, 7, 7, so a query nobody answers
    // cannot pass for a cleared selection, which is all zeros.
    PtSelection Selection() const {
        PtSelection s{7, 7, 7};
        FrameSendMessage(roster, PT_ROSTER_MSG_SELECTION, reinterpret_cast<uintptr_t>(&s), 0);
        return s;
    }
    // A henchman's name click, as the row's label reports it.
    void ClickHenchman(uint32_t agent, bool on) {
        const FrameId row = CtlFrameListGetItem(List(PT_ROSTER_LIST_HENCHMEN), agent);
        // A failed ASSERT in a helper leaves only the helper, not the test that called it. It
        // keeps the click from being sent to a row that does not exist.
        ASSERT_NE(row, 0u);
        FrameNotifyParent(FrameGetChild(row, PT_ROW_CHILD_LABEL), PT_ROW_LABEL_SELECTED, on ? 1 : 0, 0);
    }
};

TEST_F(PtRosterTest, TheParentHearsTheFirstAndLastCountedMemberOnly) {
    struct Step {
        uint32_t              msg;
        std::vector<uint32_t> words;
    };
    // Only the steps from 0 to 1 and from 1 to 0 are told. In the second case the count runs 1, 2,
    // 1, 0, which gives the notices 1 and 0; clearing three henchmen at once goes from 3 to 0 and
    // gives a single 0.
    const struct {
        const char*            name;
        std::vector<Step>      script;
        std::vector<uintptr_t> counts;
    } cases[] = {
        {"first player", {{PT_NOTE_PLAYER_ADDED, {0, 3}}, {PT_NOTE_PLAYER_ADDED, {0, 0xFFFF}}}, {1}},
        {"player then henchman leave",
         {{PT_NOTE_PLAYER_ADDED, {0, 3}}, {PT_NOTE_HENCHMAN_ADDED, {0, 70}}, {PT_NOTE_PLAYER_REMOVED, {0, 3}},
          {PT_NOTE_HENCHMAN_REMOVED, {0, 70}}},
         {1, 0}},
        {"all henchmen cleared at once",
         {{PT_NOTE_HENCHMAN_ADDED, {0, 70}}, {PT_NOTE_HENCHMAN_ADDED, {0, 71}}, {PT_NOTE_HENCHMAN_ADDED, {0, 72}},
          {PT_NOTE_HENCHMEN_CLEARED, {0}}},
         {1, 0}},
        {"minions are not counted", {{PT_NOTE_MINION_ADDED, {0, 80}}, {PT_NOTE_MINION_REMOVED, {0, 80}}}, {}},
        {"another party changes nothing",
         {{PT_NOTE_PLAYER_ADDED, {9, 3}}, {PT_NOTE_HENCHMAN_ADDED, {9, 70}}, {PT_NOTE_MINION_ADDED, {9, 80}}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make(0);
        // Cleared after the roster is made, so that only the notices caused by the script are
        // compared.
        Heard().clear();
        for (const Step& s : c.script) Note(s.msg, s.words);
        EXPECT_EQ(Counts(), c.counts);
        // The content-changed flag is set by any change and cleared by reading it.
        uint32_t changed = 7, again = 7;
        FrameSendMessage(roster, PT_ROSTER_MSG_CHANGED, reinterpret_cast<uintptr_t>(&changed), 0);
        FrameSendMessage(roster, PT_ROSTER_MSG_CHANGED, reinterpret_cast<uintptr_t>(&again), 0);
        // The first word of a script's first note is its party. Party 0 must set the flag and
        // party 9 must not. Minions set it too, although they are not counted.
        EXPECT_EQ(changed, c.script[0].words[0] == 0 ? 1u : 0u);
        EXPECT_EQ(again, 0u);
        FrameDestroy(roster);
        roster = 0;
    }
}

TEST_F(PtRosterTest, AnUnmatchedRemovalIsRefusedWithALogAndTheCountsStayWhole) {
    LogCapture log;
    Make(0);
    // All three removals meet empty lists. None may lower the count or send a notice, and each has
    // to leave its own log line.
    Note(PT_NOTE_HENCHMAN_REMOVED, {0, 70});  // never added
    Note(PT_NOTE_PLAYER_REMOVED, {0, 3});
    Note(PT_NOTE_MINION_REMOVED, {0, 80});
    EXPECT_TRUE(Counts().empty());
    EXPECT_EQ(log.Count("has no 70 to remove"), 1);
    EXPECT_EQ(log.Count("has no 3 to remove"), 1);
    EXPECT_EQ(log.Count("no minion 80 to remove"), 1);

    Note(PT_NOTE_HENCHMAN_ADDED, {0, 70});
    Note(PT_NOTE_HENCHMAN_ADDED, {0, 70});  // a duplicate addition
    Note(PT_NOTE_PLAYER_ADDED, {0, 3});
    // The count so far: 70 makes it 1, the duplicate 70 is refused, player 3 makes it 2. This
    // removal brings it to 1, and the next one is refused and leaves it there. A duplicate counted
    // twice would keep the roster from ever reporting 0.
    Note(PT_NOTE_HENCHMAN_REMOVED, {0, 70});
    Note(PT_NOTE_HENCHMAN_REMOVED, {0, 70});  // the server's duplicate removal
    EXPECT_EQ(log.Count("already shows 70"), 1);
    // The capture has been running since the start of the test, so the refusal of the very first
    // removal is counted here as well.
    EXPECT_EQ(log.Count("has no 70 to remove"), 2);
    EXPECT_EQ(Counts(), (std::vector<uintptr_t>{1}));
    EXPECT_EQ(Items(PT_ROSTER_LIST_HENCHMEN), std::vector<uint32_t>{});
    // The player is still the one counted member: its removal empties the roster.
    Note(PT_NOTE_PLAYER_REMOVED, {0, 3});
    EXPECT_EQ(Counts(), (std::vector<uintptr_t>{1, 0}));
}

TEST_F(PtRosterTest, SelectionFollowsRowsAndARemovedSelectionIsCleared) {
    Make(0);
    // 0xFFFF is an ordinary agent id and must not be taken for a marker meaning none.
    for (uint32_t a : {70u, 71u, 0xFFFFu}) Note(PT_NOTE_HENCHMAN_ADDED, {0, a});
    EXPECT_EQ(Items(PT_ROSTER_LIST_HENCHMEN), (std::vector<uint32_t>{70, 71, 0xFFFF}));
    // Drops the count notice of the first henchman, so the indexes below count selection notices
    // only.
    Heard().clear();

    ClickHenchman(71, true);
    PtSelection s = Selection();
    EXPECT_EQ(s.kind, PT_SEL_HENCHMAN);
    EXPECT_EQ(s.valid, 1u);
    EXPECT_EQ(s.id, 71u);
    ClickHenchman(0xFFFF, true);
    EXPECT_EQ(Selection().id, 0xFFFFu);
    ClickHenchman(70, false);  // a deselection of what is not selected
    EXPECT_EQ(Selection().id, 0xFFFFu);
    // Three clicks but two notices: deselecting 70 while 0xFFFF is selected changes nothing and
    // tells the parent nothing.
    ASSERT_EQ(Heard().size(), 2u);
    EXPECT_EQ(Heard()[1].sel.id, 0xFFFFu);

    // Removing the selected row has to clear the selection and tell the parent. Two henchmen are
    // left, so no count notice goes out and the third entry is the cleared selection.
    Note(PT_NOTE_HENCHMAN_REMOVED, {0, 0xFFFF});
    s = Selection();
    EXPECT_EQ(s.kind, 0u);
    EXPECT_EQ(s.valid, 0u);
    EXPECT_EQ(s.id, 0u);
    ASSERT_EQ(Heard().size(), 3u);
    EXPECT_EQ(Heard()[2].code, uint32_t(PT_ROSTER_NOTIFY_SELECTION));
    EXPECT_EQ(Heard()[2].sel.valid, 0u);
    EXPECT_EQ(Items(PT_ROSTER_LIST_HENCHMEN), (std::vector<uint32_t>{70, 71}));

    ClickHenchman(70, true);
    // Clearing the whole list takes another path than a single removal, and it must drop the
    // selection too.
    Note(PT_NOTE_HENCHMEN_CLEARED, {0});
    EXPECT_EQ(Selection().valid, 0u);
    EXPECT_TRUE(Items(PT_ROSTER_LIST_HENCHMEN).empty());
}

TEST_F(PtRosterTest, InvitationModeKeepsANeighbouringPartySelected) {
    MsCliTestSetInstanceType(0);  // an outpost
    // Both parties are on the client's list before the roster exists, so the roster has to load
    // them itself when it is made. It selects the first, 51, without a click.
    PyCliInvitationAdd(PY_CLI_LIST_INVITING, 51, {13});
    PyCliInvitationAdd(PY_CLI_LIST_INVITING, 52, {14});
    Make(PT_ROSTER_STYLE_INVITATIONS);
    EXPECT_EQ(List(PT_ROSTER_LIST_PLAYERS), 0u);
    EXPECT_EQ(Selection().id, 51u);
    EXPECT_EQ(Selection().kind, PT_SEL_INVITING);
    PyCliInvitationAdd(PY_CLI_LIST_INVITING, 53, {15});
    PyCliInvitationAdd(PY_CLI_LIST_INVITED, 60, {16});  // the other list: not shown here
    EXPECT_EQ(Items(PT_ROSTER_LIST_INVITING), (std::vector<uint32_t>{51, 52, 53}));

    // Each step is the payload of a removal note and the party selected after it. Kinds 0 and 2
    // both act on the inviting list: had kind 2 not taken 53 away, the last step would have a
    // neighbour left to select instead of ending at 0.
    const struct {
        uint32_t    removed, kind, selectedAfter;
    } steps[] = {
        {51, 0, 52},  // the selected first: the next one
        {60, 1, 52},  // the other list's kind: ignored
        {53, 9, 52},  // a kind above 3: ignored
        {53, 2, 52},  // not the selected one
        {52, 0, 0},   // the last one: nothing left to select
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.removed);
        // The note is broadcast directly, without removing the invitation from the client. The
        // roster therefore has to act on the note's party and kind.
        Note(PY_CLI_NOTE_LIST_REMOVED, {s.removed, s.kind});
        EXPECT_EQ(Selection().id, s.selectedAfter);
    }
    PyCliInvitationAdd(PY_CLI_LIST_INVITING, 54, {17});
    PyCliInvitationAdd(PY_CLI_LIST_INVITING, 55, {18});
    // After the list ran empty, the first party added is selected by itself, and a second one does
    // not take the selection over.
    EXPECT_EQ(Selection().id, 54u);
    Note(PY_CLI_NOTE_LIST_REMOVED, {54, 0});
    EXPECT_EQ(Selection().id, 55u);
    PyCliInvitationAdd(PY_CLI_LIST_INVITING, 56, {19});
    Note(PY_CLI_NOTE_LIST_REMOVED, {56, 0});  // after the selection: the selection stays
    EXPECT_EQ(Selection().id, 55u);
}

TEST_F(PtRosterTest, MinionsGoToTheirSectionAndALatePetMovesToThePets) {
    // Agent 30 has its pet record before its note arrives and is filed as a pet at once. Agent 40
    // has none yet and starts among the minions.
    PetAdd(30, 1, u"Rex", 0, 0, 0);
    Make(0);
    // Both headers exist from the start but are disabled while their sections are empty.
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(roster, PT_ROSTER_HEADER_PETS)));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(roster, PT_ROSTER_HEADER_MINIONS)));
    Note(PT_NOTE_MINION_ADDED, {0, 30});
    Note(PT_NOTE_MINION_ADDED, {0, 40});
    EXPECT_EQ(Items(PT_ROSTER_LIST_PETS), std::vector<uint32_t>{30});
    EXPECT_EQ(Items(PT_ROSTER_LIST_MINIONS), std::vector<uint32_t>{40});
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(roster, PT_ROSTER_HEADER_PETS)));
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(roster, PT_ROSTER_HEADER_MINIONS)));

    PetAdd(40, 1, u"Late", 0, 0, 0);
    Note(PT_NOTE_CHARACTER_CHANGED, {40});  // the row refreshes and reports
    // The row that moves is appended, so 40 stands behind 30.
    EXPECT_EQ(Items(PT_ROSTER_LIST_PETS), (std::vector<uint32_t>{30, 40}));
    EXPECT_TRUE(Items(PT_ROSTER_LIST_MINIONS).empty());
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(roster, PT_ROSTER_HEADER_MINIONS)));

    Note(PT_NOTE_MINION_REMOVED, {0, 30});
    // 40 was added as a minion but now sits with the pets, so its removal must find it in the list
    // it moved to.
    Note(PT_NOTE_MINION_REMOVED, {0, 40});
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(roster, PT_ROSTER_HEADER_PETS)));
    // Neither the additions nor the move between sections nor the removals may send a count
    // notice.
    EXPECT_TRUE(Counts().empty());
}

// Minions by the flags of their definition: a pet of the player is listed
// whatever its flags, the minion window's kinds (0x100, 0x4000) are not the
// roster's, one without a definition counts as one without flags, and a
// roster with style 0x1000 keeps only the kind flagged 0x400.
TEST_F(PtRosterTest, MinionsAreFiledOrSkippedByTheirDefinitionFlags) {
    const uint32_t flags[] = {0, 0x100, 0x400, 0x4000, 0x500, 0x400};
    for (uint32_t n = 0; n < 6; ++n) {
        // Definition n + 1 belongs to agent 50 + n, and the key below ties the two together.
        // Agents 50 to 55 thus have the flags 0, 0x100, 0x400, 0x4000, 0x500 and 0x400.
        CharCliGet()->npcs.Grow(n + 1)->info[CHARCLI_INFO_FLAGS] = flags[n];
        AgAddInfo a{};
        a.id = 50 + n;
        a.key = CHARCLI_NPC_ID_BASE + n + 1;
        a.kind = AG_CLIENT_CHARACTER;
        a.radius = 10;
        a.facingX = 1;
        a.position = PathPoint{0, 0, 0, 0};
        AgAddAgent(a);
    }
    AgDeliverEvents();
    PetAdd(55, 1, u"Rex", 0, 0, 0);  // flagged 0x400
    PetAdd(51, 1, u"Imp", 0, 0, 0);  // flagged 0x100
    const uint32_t minions[] = {50, 51, 52, 53, 54, 55, 60};  // 60: no character
    // With style 0, 53 and 54 are skipped for 0x4000 and 0x100, while 51 stays despite its 0x100
    // because it is a pet. With the flag style only 0x400 counts: the pet 51 goes, 55 and 52 stay,
    // and 54 is still skipped, since its 0x500 also contains 0x100.
    const struct {
        uint32_t              style;
        std::vector<uint32_t> pets, others;
    } cases[] = {
        {0, {51, 55}, {50, 52, 60}},
        {PT_ROSTER_STYLE_MINION_FLAG_ONLY, {55}, {52}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        Make(c.style);
        for (uint32_t m : minions) Note(PT_NOTE_MINION_ADDED, {0, m});
        EXPECT_EQ(Items(PT_ROSTER_LIST_PETS), c.pets);
        EXPECT_EQ(Items(PT_ROSTER_LIST_MINIONS), c.others);
        // The skipped ones leave without a complaint; the shown ones leave
        // their lists empty and the headers disabled.
        LogCapture log;
        // The removals name all seven minions, also those the roster skipped. A skipped one must
        // not be reported as an unmatched removal.
        for (uint32_t m : minions) Note(PT_NOTE_MINION_REMOVED, {0, m});
        EXPECT_TRUE(Items(PT_ROSTER_LIST_PETS).empty());
        EXPECT_TRUE(Items(PT_ROSTER_LIST_MINIONS).empty());
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(roster, PT_ROSTER_HEADER_PETS)));
        EXPECT_EQ(log.Count("to remove"), 0);
        FrameDestroy(roster);
        roster = 0;
    }
    // Agents outlive the roster and the fixture's resets do not name them, so the test takes its
    // own away.
    AgRemoveAllAgents(1);
}

TEST_F(PtRosterTest, ThePartysPlayersFillTheRosterInOrderAndTheTitleIsOptional) {
    // The party is set before the roster is made and no note follows: the rows have to come from
    // the client's member list, in its order.
    PyCliTestSetParty(40, {{0, PY_CLI_MEMBER_PLAYER, 9}, {0, PY_CLI_MEMBER_PLAYER, 0xFFFF}}, 0);
    // The dim style only changes a title that exists. On its own it creates none, and the alpha of
    // such a case is not compared.
    const struct {
        uint32_t style;
        bool     title;
        float    alpha;
    } cases[] = {
        {0, false, 1.0f},
        {PT_ROSTER_STYLE_TITLE, true, 1.0f},
        {PT_ROSTER_STYLE_TITLE | PT_ROSTER_STYLE_TITLE_DIM, true, 0.7f},
        {PT_ROSTER_STYLE_TITLE_DIM, false, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        // Here the log is cleared before the roster is made, because the count notice is sent
        // while it fills. Two players still give a single 1.
        Heard().clear();
        Make(c.style);
        EXPECT_EQ(Items(PT_ROSTER_LIST_PLAYERS), (std::vector<uint32_t>{9, 0xFFFF}));
        EXPECT_EQ(Counts(), (std::vector<uintptr_t>{1}));
        const FrameId title = FrameGetChild(roster, PT_ROSTER_CHILD_TITLE);
        EXPECT_EQ(title != 0, c.title);
        if (title) {
            EXPECT_FLOAT_EQ(FrameGetAlpha(title), c.alpha);
        }
        // Not in an outpost: no invitation list.
        EXPECT_EQ(List(PT_ROSTER_LIST_INVITED), 0u);
        FrameDestroy(roster);
        roster = 0;
    }
    PyCliTestSetParty(0, {}, 0);
}

// Random add, remove and select scripts drawn by the roster model
// (Tools/Refs/Ui/Party/party-roster-model): after each step the lists'
// order, the selection and the count notices must be the model's.
TEST_F(PtRosterTest, CTEST_OrderAndSelectionFollowThePythonModel) {
#ifndef VY_PARTY_PYTHON
    // Without a Python path set at build time there is no model to run, so the test reports itself
    // as skipped.
    GTEST_SKIP() << "no system Python";
#else
    const std::string out = testing::TempDir() + "party-roster-out.txt";
    const std::string cmd = std::string(VY_PARTY_PYTHON) + " " + VY_SOURCE_DIR +
                            "/Tools/Refs/Ui/Party/party-roster-model > '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream model(out);
    std::string   script, expected;
    uint32_t      scripts = 0;
    // Puts single spaces between the numbers. An empty list gives an empty string, which leaves
    // its label standing alone.
    auto join = [](const auto& xs) {
        std::string t;
        for (const auto& x : xs) t += (t.empty() ? "" : " ") + std::to_string(x);
        return t;
    };
    // The model writes two lines per script: the steps, then the states expected after them. A
    // script without its second line ends the loop.
    while (std::getline(model, script) && std::getline(model, expected)) {
        SCOPED_TRACE(script);
        Heard().clear();
        Make(0);
        std::stringstream ops(script);
        std::string       got;
        // Steps are split at semicolons and their fields at spaces: "h+ 70" adds henchman 70 and
        // "s 70 1" selects it. A number that is not given stays 0, as with "hc".
        for (std::string o; std::getline(ops, o, ';');) {
            std::stringstream f(o);
            std::string       k;
            uint32_t          a = 0, b = 0;
            f >> k >> a >> b;
            if (k == "h+") Note(PT_NOTE_HENCHMAN_ADDED, {0, a});
            else if (k == "h-") Note(PT_NOTE_HENCHMAN_REMOVED, {0, a});
            else if (k == "hc") Note(PT_NOTE_HENCHMEN_CLEARED, {0});
            else if (k == "p+") Note(PT_NOTE_PLAYER_ADDED, {0, a});
            else if (k == "p-") Note(PT_NOTE_PLAYER_REMOVED, {0, a});
            else if (k == "m+") Note(PT_NOTE_MINION_ADDED, {0, a});
            else if (k == "m-") Note(PT_NOTE_MINION_REMOVED, {0, a});
            else if (k == "s" && CtlFrameListGetItem(List(PT_ROSTER_LIST_HENCHMEN), a)) ClickHenchman(a, b != 0);
            // The state is recorded after every step, also after one that did nothing, such as
            // selecting a henchman who has no row.
            const PtSelection sel = Selection();
            // After "h+ 70" alone this reads "H 70|P |M |S 0 0 0|C 1". The states of later steps
            // follow behind " / ", and the counts pile up over the whole script.
            got += (got.empty() ? "" : " / ") + std::string("H ") + join(Items(PT_ROSTER_LIST_HENCHMEN)) + "|P " +
                   join(Items(PT_ROSTER_LIST_PLAYERS)) + "|M " + join(Items(PT_ROSTER_LIST_MINIONS)) + "|S " +
                   std::to_string(sel.kind) + " " + std::to_string(sel.valid) + " " + std::to_string(sel.id) + "|C " +
                   join(Counts());
        }
        EXPECT_EQ(got, expected);
        FrameDestroy(roster);
        roster = 0;
        ++scripts;
    }
    // An empty or cut-off model output would leave the loop early with nothing compared. The lower
    // bound turns that into a failure.
    EXPECT_GE(scripts, 100u);
#endif
}

// Needs no frames and so no fixture: it only looks the two header text ids up in the game's texts.
TEST(PtRosterData, TheSectionHeadersAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {uint32_t(PT_ROSTER_TEXT_PETS), uint32_t(PT_ROSTER_TEXT_MINIONS)}) EXPECT_TRUE(texts.count(id)) << id;
}

TEST_F(PtRosterTest, TheRosterPlacesItsListsInsideItselfAndAnswersItsHeight) {
    Make(0);
    Note(PT_NOTE_PLAYER_ADDED, {0, 3});
    Note(PT_NOTE_HENCHMAN_ADDED, {0, 70});
    // The rectangles below are only meaningful once the layout has run with the new rows in place.
    FrameUpdateLayout(parent);
    EXPECT_GT(FrameMeasure(roster, {300, 0}).height, 0.0f);
    const FrameRect outer = FrameGetOuterRect(roster);
    for (uint32_t id : {uint32_t(PT_ROSTER_LIST_PLAYERS), uint32_t(PT_ROSTER_LIST_HENCHMEN)}) {
        const FrameRect r = FrameGetOuterRect(List(id));
        EXPECT_EQ(r.right - r.left, outer.right - outer.left) << id;
        // Heights grow upwards here: a list inside the roster has its bottom at or above the
        // roster's bottom and its top at or below the roster's top.
        EXPECT_GE(r.bottom, outer.bottom) << id;
        EXPECT_LE(r.top, outer.top) << id;
    }
}

}  // namespace
