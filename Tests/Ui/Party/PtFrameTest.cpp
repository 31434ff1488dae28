// The party window: its pane, chrome and title by situation (outpost with
// and without a party allowed, explorable area, observing), the recount on
// a membership notification for the own party only, the tints (team colour,
// none, random), the fit to content, its forwarded messages and
// notifications, and the game view keeping it while the player has a party.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Client/Const/Const.h"
#include "Client/State/MsCli.h"
#include "Client/State/MsCliTeam.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Client/State/PyCli.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmViewParty.h"
#include "Ui/Party/PtBind.h"
#include "Ui/Party/PtFrame.h"
#include "Ui/Party/PtUtil.h"

namespace {

std::u16string Shown(const uint16_t* t) { return hudtest::Words(t); }
// A missing title becomes an empty string, because building a string from a null pointer is
// undefined.
std::u16string Str(const char16_t* t) { return t ? std::u16string(t) : std::u16string(); }

// Colours the dialog handler was handed, heard above it.
std::vector<uint32_t> s_tints;
// Open adds this handler once the window exists, so colours sent during creation are not logged.
// It copies the colour and passes the message on, leaving the dialog's own handling as it was.
uint32_t TintSpy(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == UI_DLG_MSG_SET_BACKGROUND && w) s_tints.push_back(*reinterpret_cast<const uint32_t*>(w));
    return FrameCallNext(rec, w, l);
}

// What the window told its parent.
struct Told {
    uint32_t  code;
    uintptr_t value;
};
std::vector<Told> s_told;
// Plays the game view: whatever is not a notification is offered to the party part of the view
// first. Notifications end here, and only codes from the user range are logged, so the frame
// system's own do not upset the counts in the tests.
uint32_t ParentProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY && w) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->code >= FRAME_NOTIFY_FIRST_USER) s_told.push_back({n->code, n->wparam});
        return 0;
    }
    uint32_t result = 0;
    if (GmViewPartyMessage(rec, w, l, &result)) return result;
    return FrameCallNext(rec, w, l);
}

class PtFrameTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        Reset();
        parent = FrameCreate(root, 0, 6, ParentProc, 0, nullptr);
        FrameSetRect(parent, {0, 0}, {1024, 768});
    }
    // The window goes before the state it reads is reset. The two bound procedures are global and
    // must be unbound, or a later test that expects no window before binding would find one.
    void TearDown() override {
        if (parent) FrameDestroy(parent);
        GmViewSetPartyWindowProc(nullptr);
        GmViewSetRedirectProc(nullptr);
        Reset();
        HudTest::TearDown();
    }
    // Brings the shared client state back to no leader, no teams, not observing and no scripted
    // map. Tests that loop over cases call it again for each case, after destroying the previous
    // window.
    static void Reset() {
        s_tints.clear();
        s_told.clear();
        PyCliReset();
        GameInputPlaceholderReset();
        PyCliTestSetLead(0, 0, 0);
        MsCliReset();
        MsCliTeamsClear();
        MsCliPlaceholderSetObserving(0);
        ConstMissionPlaceholderReset();
    }
    // Scripts map 12 and makes it the current one. The party size given here is the second number
    // of a counting title; instance 0 is an outpost and 1 an explorable area.
    static void Map(uint32_t type, uint32_t flags, uint32_t instance, uint32_t partySize) {
        MissionDef d{};
        d.mapType = type;
        d.flags = flags;
        d.partySize = partySize;
        ConstMissionPlaceholderSet(12, d);
        MsCliTestSetMap(12);
        MsCliTestSetInstanceType(instance);
    }
    // Opens the window and finishes the pending texts, so that a title can be read at once. The
    // state has to be scripted beforehand, as the pane and the title are chosen at creation.
    FrameId Open() {
        const FrameId w = FrameCreate(parent, 0x20, 89, PtFrameProc, 0, u"Party");
        if (w) FrameAddHandler(w, TintSpy, 0);
        frtest::TextStub::CompleteAll();
        return w;
    }
    // A changed title may still be waiting for its text, so the stub completes everything before
    // each reading.
    static std::u16string Title(FrameId w) {
        frtest::TextStub::CompleteAll();
        return Str(FrameGetTitle(w));
    }
    // Builds the expected title from the same text id, members first and size second.
    static std::u16string CountTitle(uint32_t members, uint32_t size) {
        return Shown(TextEncodeIdArgs(PT_FRAME_TEXT_TITLE_COUNT, TEXT_PARAM_NUM1, members, TEXT_PARAM_NUM2, size,
                                      TEXT_PARAM_END));
    }
    FrameId parent = 0;
};

TEST_F(PtFrameTest, ThePaneAndTitleFollowTheSituationAtCreation) {
    struct Case {
        const char* what;
        uint32_t    instance, mapFlags;
        int         observing;
        uint32_t    pane;
        bool        countTitle;
    };
    const Case cases[] = {
        {"outpost allowing a party", 0, 0, 0, PT_FRAME_CHILD_FORMATION, true},
        {"outpost allowing none", 0, PT_MAP_FLAG_NO_PARTY, 0, PT_FRAME_CHILD_FORMATION, false},
        {"explorable area", 1, 0, 0, PT_FRAME_CHILD_ROSTER, false},
        {"instance type 2", 2, 0, 0, PT_FRAME_CHILD_FORMATION, true},
        {"observing in an outpost", 0, 0, 1, PT_FRAME_CHILD_OBSERVE, false},
        {"observing in an explorable area", 1, 0, 1, PT_FRAME_CHILD_OBSERVE, false},
    };
    // The party has two players, one henchman and one hero, 2 + 1 + 1 = 4, on a map for 8, so a
    // counting title must show 4 and 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        PyCliTestSetParty(40, {{0, PY_CLI_MEMBER_PLAYER, 3}, {1, PY_CLI_MEMBER_PLAYER, 9}}, 0);
        PyCliTestSetLead(1, 1, 1);
        Map(0, c.mapFlags, c.instance, 8);
        MsCliPlaceholderSetObserving(c.observing);
        const FrameId w = Open();
        ASSERT_NE(w, 0u);
        EXPECT_TRUE(FrameHasHandler(w, UiCtlDlgProc));
        // Counting all three pane ids shows that exactly one pane was made; the next check shows
        // that it is the right one.
        uint32_t panes = 0;
        for (uint32_t id : {0u, 1u, 2u}) panes += FrameGetChild(w, id) != 0;
        EXPECT_EQ(panes, 1u);
        EXPECT_NE(FrameGetChild(w, c.pane), 0u);
        EXPECT_EQ(Title(w), c.countTitle ? CountTitle(4, 8) : Shown(TextEncodeId(PT_FRAME_TEXT_TITLE)));
        // The preset 99 makes an unanswered query fail. The value is checked for the observing and
        // roster panes only.
        uint32_t state = 99;
        FrameSendMessage(w, PT_MSG_QUERY_STATE, reinterpret_cast<uintptr_t>(&state), 0);
        if (c.pane == PT_FRAME_CHILD_OBSERVE) {
            EXPECT_EQ(state, 1u);
        } else if (c.pane == PT_FRAME_CHILD_ROSTER) {
            EXPECT_EQ(state, 0u);
        }
        FrameDestroy(w);
    }
}

// Key `key` bound to the party window's action (0: none); every other key to
// itself except that action's own code.
void BindPartyKey(uint32_t key) {
    uint32_t table[FRAME_KEY_COUNT];
    // The action's own code is mapped to 0, since a key with that very number would otherwise
    // count as bound to the action too. With key 20, only entry 20 then leads to the action; with
    // key 0 no entry does.
    for (uint32_t k = 0; k < FRAME_KEY_COUNT; ++k) table[k] = k == PT_FRAME_ACTION_HOTKEY ? 0 : k;
    if (key) table[key] = PT_FRAME_ACTION_HOTKEY;
    FrameSetKeyTable(FRAME_KEY_COUNT, table);
}

TEST_F(PtFrameTest, OnlyAnExplorableAreaShowsTheBoundHotkeyInTheTitle) {
    struct Case {
        uint32_t instance, key;
        bool     shown;
    };
    // The first case meets both conditions; each of the others takes away one, the binding or the
    // explorable area.
    for (const Case& c : {Case{1, 20, true}, Case{1, 0, false}, Case{0, 20, false}}) {
        SCOPED_TRACE(::testing::Message() << c.instance << ' ' << c.key);
        Reset();
        // The keys are set before the window opens, because nothing tells it afterwards that a
        // binding has changed.
        BindPartyKey(c.key);
        PyCliTestSetParty(40, {{0, PY_CLI_MEMBER_PLAYER, 3}}, 0);
        Map(0, 0, c.instance, 8);
        const FrameId w = Open();
        frtest::TextStub::CompleteAll();
        EXPECT_EQ(Str(FrameGetTitleHotkey(w)), c.shown ? Shown(ConstKeyGetName(c.key)) : u"");
        FrameDestroy(w);
    }
    // The key table is not part of Reset, so the binding is taken out here for the tests that
    // follow.
    BindPartyKey(0);
}

TEST_F(PtFrameTest, AnOutpostWithoutPartiesGivesAFixedWindowOfAtLeast150By50) {
    PyCliTestSetParty(40, {{0, PY_CLI_MEMBER_PLAYER, 3}}, 0);
    Map(0, PT_MAP_FLAG_NO_PARTY, 0, 8);
    const FrameId w = Open();
    frtest::Tick();
    // The minimum must be exactly 150 by 50, while the size itself may be larger.
    const FrameSize min = FrameGetMinSize(w);
    EXPECT_EQ(min.width, 150.f);
    EXPECT_EQ(min.height, 50.f);
    FramePoint pos{};
    FrameSize size{}, parentSize{};
    uint32_t anchors = 0;
    // All four values are filled in by the call, but only the size matters here.
    FrameGetGeometry(w, &pos, &size, &parentSize, &anchors);
    EXPECT_GE(size.width, 150.f);
    EXPECT_GE(size.height, 50.f);
}

TEST_F(PtFrameTest, OnlyTheOwnPartysMembershipNotificationsRecountTheTitleButEveryOneRefits) {
    PyCliTestSetParty(40, {{0, PY_CLI_MEMBER_PLAYER, 3}}, 0);
    Map(0, 0, 0, 6);
    const FrameId w = Open();
    EXPECT_EQ(Title(w), CountTitle(1, 6));
    // The size it had before the refits below: 0 wide, so a fit only sets
    // the minimum (200 x 50 at the least).
    FrameSetMinSize(w, {0, 0});
    // The party now has one player and two henchmen, 3 in all, but the title must stay at 1 until
    // a notification for the own party arrives.
    PyCliTestSetLead(1, 2, 0);  // two henchmen, not yet announced
    // The first word names the party. The own party is 0 there, although it was set up with the id
    // 40, and 77 stands for another one.
    const uint32_t other[] = {77, 5};
    FrameBroadcast(PT_NOTE_HENCHMAN_ADDED, reinterpret_cast<uintptr_t>(other), sizeof other);
    EXPECT_EQ(Title(w), CountTitle(1, 6));  // another party: no recount
    // The minimum was set to 0 above, so finding 200 again proves that the other party's
    // notification still caused a fit.
    EXPECT_EQ(FrameGetMinSize(w).width, 200.f);
    EXPECT_GE(FrameGetMinSize(w).height, 50.f);
    for (uint32_t note : PT_MEMBERSHIP_NOTES) {
        SCOPED_TRACE(note);
        PyCliTestSetLead(1, 2, 0);
        // The title is overwritten before each notification. Otherwise the title left by the
        // previous pass would satisfy the check without a recount.
        FrameSetTitle(w, TextEncodeId(1));
        const uint32_t own[] = {0, 5};
        FrameBroadcast(note, reinterpret_cast<uintptr_t>(own), sizeof own);
        EXPECT_EQ(Title(w), CountTitle(3, 6));
    }
    // A notification too short to name a party refits only.
    FrameSetTitle(w, TextEncodeId(1));
    // With no data there is no party to compare, so the overwritten title must survive.
    FrameBroadcast(PT_NOTE_PLAYER_ADDED, 0, 0);
    EXPECT_EQ(Title(w), Shown(TextEncodeId(1)));
}

TEST_F(PtFrameTest, FittingNeverGoesBelow200WideOrTheMinimum) {
    PyCliTestSetParty(40, {{0, PY_CLI_MEMBER_PLAYER, 3}}, 0);
    Map(0, 0, 0, 6);
    const FrameId w = Open();
    // From a size of 0 the fit is checked by the minimum it sets. The second round starts at 120
    // by 10, below that minimum, and the fit has to enlarge the window itself.
    FrameSetSize(w, {0, 0});
    frtest::Tick();
    PtFrameFitToContent(w);
    frtest::Tick();
    FramePoint pos{};
    FrameSize size{}, parentSize{};
    uint32_t anchors = 0;
    const FrameSize min = FrameGetMinSize(w);
    EXPECT_EQ(min.width, 200.f);
    EXPECT_GE(min.height, 50.f);
    FrameSetSize(w, {120, 10});
    frtest::Tick();
    PtFrameFitToContent(w);
    frtest::Tick();
    FrameGetGeometry(w, &pos, &size, &parentSize, &anchors);
    EXPECT_GE(size.width, 200.f);
    EXPECT_GE(size.height, min.height);
}

TEST_F(PtFrameTest, TintsFollowTheTeamColourNoneAndTheRandomBroadcast) {
    // Explorable area: the own party's team colour, alpha 190.
    PyCliTestSetParty(40, {{0, PY_CLI_MEMBER_PLAYER, 3}}, 0);
    // The team has the id of the own party, 40, and colour 3.
    MsCliTeamInfo team{40, 3, nullptr, nullptr, 0, 0, MSCLI_TEAM_NO_TERRITORY};
    ASSERT_EQ(MsCliTeamAdd(team), 1);
    Map(0, 0, 1, 8);
    const FrameId w = Open();
    PtFrameSetTint(w, 3);
    PtFrameSetTint(w, 0);
    FrameBroadcast(PT_NOTE_RANDOM_TINT, 0, 0);
    // One colour for each of the three calls. The count would be off if a call sent its colour
    // twice or if clearing sent none.
    ASSERT_EQ(s_tints.size(), 3u);
    // The low 24 bits come from the palette and the top byte is the alpha: 190 is 0xBE, which
    // gives 0xBE000000.
    EXPECT_EQ(s_tints[0], (ConstColorGetPartyColor(3) & 0xFFFFFFu) | 0xBE000000u);
    EXPECT_EQ(s_tints[1], 0u);  // index 0 clears
    EXPECT_EQ(s_tints[2] >> 24, 0xBEu);
    // The random pick cannot be foreseen, so it only has to match one of the colours 1 to 7.
    bool known = false;
    for (uint32_t i = 1; i <= 7; ++i) known |= s_tints[2] == ((ConstColorGetPartyColor(i) & 0xFFFFFFu) | 0xBE000000u);
    EXPECT_TRUE(known);
}

TEST_F(PtFrameTest, TheObservedTeamRetitlesAndRetintsAndItsRequestsReachTheView) {
    MsCliPlaceholderSetObserving(1);
    Map(0, 0, 1, 8);
    const uint16_t name[] = {'B', 'l', 'u', 'e', 0};
    // Team 51 has colour 2, which the tint below must show. It is added before the window opens,
    // yet the title stays plain until the pane names the team.
    MsCliTeamInfo rated{51, 2, nullptr, name, 7, 0, MSCLI_TEAM_NO_TERRITORY};
    ASSERT_EQ(MsCliTeamAdd(rated), 1);
    const FrameId w = Open();
    EXPECT_EQ(Title(w), Shown(TextEncodeId(PT_FRAME_TEXT_TITLE)));  // no team yet
    const FrameId observe = FrameGetChild(w, PT_FRAME_CHILD_OBSERVE);
    ASSERT_NE(observe, 0u);
    // The pane's notification carries the team id. The window must keep it as the pane's user data
    // and then derive both the title and the tint from it.
    FrameNotifyParent(observe, PT_PANE_NOTIFY_TEAM, 51, 0);
    EXPECT_EQ(FrameGetUserData(observe), 51u);
    EXPECT_EQ(Title(w), Shown(PtTeamTitleText(51)));
    ASSERT_FALSE(s_tints.empty());
    EXPECT_EQ(s_tints.back(), (ConstColorGetPartyColor(2) & 0xFFFFFFu) | 0xBE000000u);
    // Code 7 from the pane must reach the parent under the window's own code, with the value
    // unchanged. The count of one also shows that the team notification before it was not passed
    // on.
    FrameNotifyParent(observe, 7, 0x1234, 0);
    ASSERT_EQ(s_told.size(), 1u);
    EXPECT_EQ(s_told[0].code, PT_NOTIFY_OBSERVE_SWITCH);
    EXPECT_EQ(s_told[0].value, 0x1234u);
}

TEST_F(PtFrameTest, TheGameViewKeepsTheWindowWhileThePlayerHasAPartyOrObservesWithTheFlag) {
    GmViewPartySubscribe(parent, true);
    Map(0, 0, 0, 8);
    PyCliTestSetParty(40, {{0, PY_CLI_MEMBER_PLAYER, 3}}, 0);
    // As in the membership notifications, the first word 0 means the own party.
    const uint32_t own[] = {0, 3};
    FrameBroadcast(GM_VIEW_NOTE_PLAYER_ADDED, reinterpret_cast<uintptr_t>(own), sizeof own);
    EXPECT_EQ(FrameGetChild(parent, GM_VIEW_CHILD_PARTY), 0u);  // not bound yet

    PtBindGameWindows();
    FrameBroadcast(GM_VIEW_NOTE_PLAYER_ADDED, reinterpret_cast<uintptr_t>(own), sizeof own);
    const FrameId w = FrameGetChild(parent, GM_VIEW_CHILD_PARTY);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(FrameHasHandler(w, PtFrameProc));
    FrameBroadcast(GM_VIEW_NOTE_PLAYER_ADDED, reinterpret_cast<uintptr_t>(own), sizeof own);
    EXPECT_EQ(FrameGetChild(parent, GM_VIEW_CHILD_PARTY), w);  // kept, not made again

    // The party is emptied before the broadcast, because the view decides by the state it finds
    // when the note arrives.
    PyCliTestSetParty(0, {}, 0);
    FrameBroadcast(GM_VIEW_NOTE_PLAYER_REMOVED, reinterpret_cast<uintptr_t>(own), sizeof own);
    EXPECT_EQ(FrameGetChild(parent, GM_VIEW_CHILD_PARTY), 0u);

    // Observing alone is not enough: the player has no party now, and the window is expected only
    // once the flag is set. Setting or clearing the flag must update the view without a broadcast
    // from the test.
    MsCliPlaceholderSetObserving(1);
    PyCliSetObserveEnabled(true);
    EXPECT_NE(FrameGetChild(parent, GM_VIEW_CHILD_PARTY), 0u);
    EXPECT_NE(FrameGetChild(FrameGetChild(parent, GM_VIEW_CHILD_PARTY), PT_FRAME_CHILD_OBSERVE), 0u);
    PyCliSetObserveEnabled(false);
    EXPECT_EQ(FrameGetChild(parent, GM_VIEW_CHILD_PARTY), 0u);
    GmViewPartySubscribe(parent, false);
}

// The pane and the titles before and after a henchman joins, for every
// combination of scripted states, against the Python model of the same
// rules (Tools/Refs/Ui/Party/party-window-model).
TEST_F(PtFrameTest, CTEST_PaneAndTitlesFollowThePythonModel) {
#ifndef VY_PARTY_PYTHON
    GTEST_SKIP() << "no system Python";
#else
    // The fields stand in the order in which they are written to the model's input, one line for
    // each state.
    struct State {
        uint32_t instance, observing, flags, players, heroes, henchmen, extra, size, note;
    };
    std::vector<State> states;
    // The loops give 3 * 2 * 3 * 2 * 2 * 2 * 2 * 2 = 576 states. The henchmen always start at 1,
    // and the note is either 0 for the own party or 77 for another.
    for (uint32_t instance : {0u, 1u, 2u})
        for (uint32_t observing : {0u, 1u})
            for (uint32_t flags : {0u, uint32_t(PT_MAP_FLAG_NO_PARTY), uint32_t(PT_MAP_FLAG_NO_START)})
                for (uint32_t players : {1u, 3u})
                    for (uint32_t heroes : {0u, 2u})
                        for (uint32_t extra : {0u, 2u})
                            for (uint32_t size : {4u, 12u})
                                for (uint32_t note : {0u, 77u})
                                    states.push_back({instance, observing, flags, players, heroes, 1, extra, size, note});
    const std::string in = testing::TempDir() + "party-window-in.txt";
    const std::string out = testing::TempDir() + "party-window-out.txt";
    {
        // The inner block closes the file, so that all lines are written out before the model
        // reads them.
        std::ofstream f(in);
        for (const State& st : states)
            f << st.instance << ' ' << st.observing << ' ' << st.flags << ' ' << st.players << ' ' << st.heroes << ' '
              << st.henchmen << ' ' << st.extra << ' ' << st.size << ' ' << st.note << '\n';
    }
    const std::string cmd = std::string(VY_PARTY_PYTHON) + " " + VY_SOURCE_DIR +
                            "/Tools/Refs/Ui/Party/party-window-model < '" + in + "' > '" + out + "'";
    // A failed run ends the test here, before an empty or partial output could be taken for wrong
    // answers.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream model(out);
    // The model prints 1207 for the plain title, or the id with both numbers: 52068:4:12 stands
    // for 4 members of 12. Any other form fails, since both numbers have to be read.
    auto expected = [](const std::string& t) {
        if (t == "1207") return Shown(TextEncodeId(PT_FRAME_TEXT_TITLE));
        uint32_t members = 0, size = 0;
        EXPECT_EQ(std::sscanf(t.c_str(), "52068:%u:%u", &members, &size), 2) << t;
        return CountTitle(members, size);
    };
    // The model answers with three words for each state, in the order of the input, so this loop
    // must run through the same list unchanged. The preset 9 is no pane id.
    for (const State& st : states) {
        uint32_t pane = 9;
        std::string first, after;
        ASSERT_TRUE(model >> pane >> first >> after);
        SCOPED_TRACE(::testing::Message() << st.instance << ' ' << st.observing << ' ' << st.flags << ' '
                                          << st.players << ' ' << st.heroes << ' ' << st.extra << ' ' << st.size
                                          << ' ' << st.note);
        Reset();
        std::vector<PyCliMember> members;
        // Each player gets its own index and id: three players have the indices 0 to 2 and the ids
        // 3 to 5.
        for (uint32_t i = 0; i < st.players; ++i) members.push_back({i, PY_CLI_MEMBER_PLAYER, 3 + i});
        PyCliTestSetParty(40, members, 0);
        PyCliTestSetLead(1, st.henchmen, st.heroes);
        PyCliSetExtraMemberCount(0, st.extra);
        Map(0, st.flags, st.instance, st.size);
        MsCliPlaceholderSetObserving(int(st.observing));
        const FrameId w = Open();
        ASSERT_NE(w, 0u);
        EXPECT_NE(FrameGetChild(w, pane), 0u);
        EXPECT_EQ(Title(w), expected(first));
        // The henchmen go from 1 to 2 without the window hearing of it. The broadcast then names a
        // party, and the model tells whether the title must follow or stay as it was.
        PyCliTestSetLead(1, st.henchmen + 1, st.heroes);
        const uint32_t note[] = {st.note, 900};
        FrameBroadcast(PT_NOTE_HENCHMAN_ADDED, reinterpret_cast<uintptr_t>(note), sizeof note);
        EXPECT_EQ(Title(w), expected(after));
        FrameDestroy(w);
    }
#endif
}

TEST(PtFrameData, TheWindowsTextsAndFormAreInTheGameData) {
    const auto texts = GameDataTexts();
    // The ids are written as numbers, so the check does not depend on the constants; 1207 and
    // 52068 are also the two that the model prints.
    for (uint32_t id : {1207u, 2655u, 52068u}) EXPECT_TRUE(texts.count(id)) << id;
}

}  // namespace
