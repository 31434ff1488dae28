// The agent status widget over the game view and the agent world: what a
// meter record puts on a bar (number, arrows, value under its cap mark),
// the fill kind and tint each agent state picks, the name colour's order of
// precedence, how the selection moves between rows in an outpost and in an
// explorable area, what a click asks for (with the call key's team pings),
// the ready mark of a party member, the layout and size, and the game
// view's two bars of the controlled character.
#include "Ui/Game/Hud/GmAgentStatus.h"

#include <map>
#include <set>

#include "Client/State/CharCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Controls/UiCtlProgress.h"
#include "Ui/Game/Commanders/GmNameProfLabel.h"

namespace {

using namespace attest;

// The bar messages a meter received, in order: {message, value}.
using Msgs = std::vector<std::pair<uint32_t, uintptr_t>>;
std::map<FrameId, Msgs> g_bars;
uint32_t RecordBar(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // The widget's settings (the bar's own redraws, 79, are not among them).
    if (rec->msg == 72 || rec->msg == 74 || rec->msg == 76 || (rec->msg >= 80 && rec->msg <= 85)) g_bars[rec->frame].push_back({rec->msg, w});
    return FrameCallNext(rec, w, l);
}
// The last colour each name label was given.
std::map<FrameId, uint32_t> g_colours;
uint32_t RecordName(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == GM_NAME_PROF_SET_COLOUR && w) g_colours[rec->frame] = *reinterpret_cast<const uint32_t*>(w);
    return FrameCallNext(rec, w, l);
}
std::vector<std::vector<uint32_t>> g_sent;
void Capture(const uint32_t* words, uint32_t count) { g_sent.emplace_back(words, words + count); }
std::set<uint32_t> g_held;
uint32_t Held(uint32_t key) { return g_held.count(key) ? 1 : 0; }
const FrameInputQueries kHeldKeys{Held, nullptr, nullptr};
constexpr uint32_t kCallKey = 40;  // bound to action 148
std::vector<uint32_t> g_notes;     // codes the widgets told their parent
uint32_t Parent(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY && w) g_notes.push_back(reinterpret_cast<const FrameNotifyRecord*>(w)->code);
    return FrameCallNext(rec, w, l);
}

constexpr uint32_t kHealth = 1, kEnergy = 0;

class GmAgentStatusTest : public OverlayFixture {
protected:
    FrameId parent = 0;
    void SetUp() override {
        OverlayFixture::SetUp();
        MsCliTestSetInstanceType(1);
        CharCliSetSender(Capture);
        uint32_t table[FRAME_KEY_COUNT] = {};
        for (uint32_t k = 0; k < FRAME_KEY_COUNT; ++k) table[k] = k;
        table[kCallKey] = 148;
        FrameSetKeyTable(FRAME_KEY_COUNT, table);
        FrameSetInputQueries(&kHeldKeys);
        parent = FrameCreate(root, 0, 40, Parent, 0, nullptr);
        FrameSetRect(parent, {0, 0}, {600, 400});
        g_bars.clear();
        g_colours.clear();
        g_sent.clear();
        g_held.clear();
        g_notes.clear();
    }
    void TearDown() override {
        FrameDestroy(parent);
        FrameSetInputQueries(nullptr);
        CharCliSetSender(nullptr);
        MsCliTestSetInstanceType(0);
        PyCliPlaceholderSetOwnParty({}, {});
        OverlayFixture::TearDown();
    }
    // A widget under the test's parent, its bars and name recorded.
    FrameId Open(uint32_t style, uint32_t agent, uint32_t childId = 1) {
        const uint32_t words[1] = {agent};
        const FrameId w = FrameCreate(parent, style, childId, GmAgentStatusProc, reinterpret_cast<uintptr_t>(words),
                                      nullptr);
        for (uint32_t id : {GM_STATUS_CHILD_HEALTH, GM_STATUS_CHILD_ENERGY})
            if (const FrameId bar = FrameGetChild(w, id)) FrameAddHandler(bar, RecordBar, 0);
        if (const FrameId name = FrameGetChild(w, GM_STATUS_CHILD_NAME)) FrameAddHandler(name, RecordName, 0);
        GmAgentStatusInfo info{};
        EXPECT_TRUE(GmAgentStatusGetInfo(w, &info));
        EXPECT_EQ(info.agent, agent) << "the creation parameter's agent";
        FrameSendMessage(w, GM_STATUS_MSG_SET_AGENT, agent, 0);  // heard by the recorders
        return w;
    }
    static uint32_t State(FrameId w) {
        GmAgentStatusInfo info{};
        EXPECT_TRUE(GmAgentStatusGetInfo(w, &info));
        return info.state;
    }
    // The last value of a bar message, -1 when it never came.
    static int64_t Last(FrameId w, uint32_t child, uint32_t msg) {
        const Msgs& m = g_bars[FrameGetChild(w, child)];
        for (auto it = m.rbegin(); it != m.rend(); ++it)
            if (it->first == msg) return int64_t(it->second);
        return -1;
    }
    static uint32_t Colour(FrameId w) { return g_colours[FrameGetChild(w, GM_STATUS_CHILD_NAME)]; }
    // A character agent (data only, no view) with a health record.
    static void Living(uint32_t agent, uint32_t maximum, float value, uint32_t flags = 0) {
        AvCharSetLevel(agent, 10);  // a level makes the record a character's
        AvCharSetStateFlags(agent, flags);
        AvCharSetMeterMax(agent, kHealth, maximum);
        AvCharSetMeterA(agent, kHealth, value, 0);
        AvCharSetMeterB(agent, kHealth, value);
        AvCharSetMeterMax(agent, kEnergy, 30);
        AvCharSetMeterA(agent, kEnergy, value, 0);
        AvCharSetMeterB(agent, kEnergy, value);
    }
    static void Target(uint32_t agent) {
        const uint32_t words[6] = {agent, 1, 0, 0, agent, 1};
        FrameBroadcast(0x10000020u, reinterpret_cast<uintptr_t>(words), 0);
    }
    static void Click(FrameId w, uint32_t doubleClick = 0) {
        FrameMouseRecord m{FRAME_BUTTON_LEFT, doubleClick, 5, 5, 1, 1, 0};
        FrameDispatch(w, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    }
    static std::vector<std::vector<uint32_t>> Sent(uint32_t code) {
        std::vector<std::vector<uint32_t>> out;
        for (const auto& w : g_sent)
            if (w[0] == code) out.emplace_back(w.begin() + 1, w.end());
        return out;
    }
};

// A record on a bar: the number is never below the look's minimum (health's
// 1, energy's 0) and 0 for a dead agent; the arrows count points per second
// over the divisor, signed; the value never passes the cap mark; a factor
// scales both; without the numeric style no number and no arrows.
TEST(GmAgentStatusBar, ARecordShowsItsNumberArrowsAndValueUnderTheCap) {
    const GmStatusBarLook health{2.0f, 1, 0}, energy{0.33f, 0, 0}, weakened{2.0f, 1, 0.8f};
    const struct {
        const char*       what;
        CharDataMeterInfo record;  // {fraction, maximum, rate, cap, flags}
        GmStatusBarLook   look;
        bool              numeric;
        GmStatusBarShown  shown;  // {value, cap mark, label?, number, arrows}
    } cases[] = {
        {"full health", {1.0f, 600, 0, 1.0f, 0}, health, true, {2048, 2048, true, 600, 0}},
        {"a dead agent", {0.0f, 600, 0, 1.0f, 0x10}, health, true, {0, 2048, true, 0, 0}},
        {"a dead agent's stored value", {0.7f, 600, 0, 1.0f, 0x10}, health, true, {1434, 2048, true, 0, 0}},
        {"the cap below the value", {0.9f, 100, 0, 0.5f, 0}, health, true, {1024, 1024, true, 50, 0}},
        {"0.4 of a health point", {0.4f / 600, 600, 0, 1.0f, 0}, health, true, {1, 2048, true, 1, 0}},
        {"0.4 of an energy point", {0.4f / 30, 30, 0, 1.0f, 0}, energy, true, {27, 2048, true, 0, 0}},
        {"regeneration", {0.5f, 600, 0.01f, 1.0f, 0}, health, true, {1024, 2048, true, 300, 3}},
        {"degeneration", {0.5f, 600, -0.01f, 1.0f, 0}, health, true, {1024, 2048, true, 300, -3}},
        {"energy regeneration", {0.5f, 30, 0.033f, 1.0f, 0}, energy, true, {1024, 2048, true, 15, 3}},
        {"a full weakened bar", {1.0f, 500, 0, 1.0f, 0x20}, weakened, true, {1638, 1638, true, 500, 0}},
        {"a half weakened bar", {0.5f, 500, 0, 1.0f, 0x20}, weakened, true, {819, 1638, true, 250, 0}},
        {"not numeric", {0.5f, 600, 0.01f, 0.75f, 0}, health, false, {1024, 1536, false, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GmStatusBarShown s = GmAgentStatusBarValues(c.record, c.look, c.numeric);
        EXPECT_EQ(s.value, c.shown.value);
        EXPECT_EQ(s.capMark, c.shown.capMark);
        EXPECT_EQ(s.hasLabel, c.shown.hasLabel);
        if (c.shown.hasLabel) {
            EXPECT_EQ(s.labelNumber, c.shown.labelNumber);
        }
        EXPECT_EQ(s.pips, c.shown.pips);
        EXPECT_LE(s.value, s.capMark);
    }
}

// The health bar's fill kind follows the agent's state flags; the team tint
// style tints fill kind 5 by the team (none without a view); an agent
// without data is empty (kind 8) or, with style 0x400000, full; a disabled
// widget shows empty bars of kind 2. The messages come in the bar's order.
TEST_F(GmAgentStatusTest, TheHealthBarsKindAndTintFollowTheAgent) {
    const uint32_t kPlain = GM_STATUS_STYLE_HEALTH | GM_STATUS_STYLE_NUMERIC;
    const struct {
        const char* what;
        uint32_t    style, agent, flags;
        bool        data, disabled;
        int64_t     kind, tint, value;
    } cases[] = {
        {"living", kPlain, 21, 0, true, false, 5, 8, 1024},
        {"flag 0x40", kPlain, 22, 0x40, true, false, 7, 8, 1024},
        {"flag 0x01", kPlain, 23, 0x01, true, false, 0, 8, 1024},
        {"flag 0x400", kPlain, 24, 0x400, true, false, 1, 8, 1024},
        {"flags 0x41 take 0x40 first", kPlain, 25, 0x41, true, false, 7, 8, 1024},
        {"flag 0x20 fills 80%", kPlain, 26, 0x20, true, false, 5, 8, 819},
        {"team tint without a view", kPlain | GM_STATUS_STYLE_TEAM_TINT, 27, 0, true, false, 5, 7, 1024},
        {"no data", kPlain, 28, 0, false, false, 8, 8, 0},
        {"no data, shown full", kPlain | GM_STATUS_STYLE_FULL_WITHOUT_DATA, 29, 0, false, false, 5, 8, 2048},
        {"disabled", kPlain, 30, 0, true, true, 2, 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.data) Living(c.agent, 600, 0.5f, c.flags);
        const FrameId w = Open(c.style, c.agent);
        if (c.disabled) FrameSendMessage(w, GM_STATUS_MSG_SET_ENABLED, 0, 0);
        EXPECT_EQ(Last(w, GM_STATUS_CHILD_HEALTH, UI_METER_MSG_COLOR_TYPE), c.kind);
        EXPECT_EQ(Last(w, GM_STATUS_CHILD_HEALTH, UI_METER_MSG_TEAM), c.tint);
        EXPECT_EQ(Last(w, GM_STATUS_CHILD_HEALTH, CTL_PROGRESS_MSG_SET_VALUE), c.value);
        uint32_t value = 0;
        FrameSendMessage(FrameGetChild(w, GM_STATUS_CHILD_HEALTH), CTL_PROGRESS_MSG_GET_VALUE, 0,
                         reinterpret_cast<uintptr_t>(&value));
        EXPECT_EQ(int64_t(value), c.value) << "the meter holds it";
        FrameDestroy(w);
    }
    // A shown record sends value, label, cap mark, arrows, tint, kind; an
    // empty bar sends its kind before its tint.
    Living(31, 600, 0.5f);
    FrameId w = Open(GM_STATUS_STYLE_HEALTH | GM_STATUS_STYLE_NUMERIC, 31);
    Msgs& m = g_bars[FrameGetChild(w, GM_STATUS_CHILD_HEALTH)];
    m.clear();
    FrameSendMessage(w, GM_STATUS_MSG_SET_AGENT, 31, 0);
    std::vector<uint32_t> order;
    for (const auto& p : m) order.push_back(p.first);
    EXPECT_EQ(order, (std::vector<uint32_t>{72, 76, 81, 82, 85, 84}));
    EXPECT_NE(Last(w, GM_STATUS_CHILD_HEALTH, CTL_PROGRESS_MSG_SET_LABEL), 0) << "the number";
    m.clear();
    FrameSendMessage(w, GM_STATUS_MSG_SET_AGENT, 32, 0);  // no data
    order.clear();
    for (const auto& p : m) order.push_back(p.first);
    EXPECT_EQ(order, (std::vector<uint32_t>{85, 84, 72, 76, 81, 82, 84, 85})) << "the reset, then the empty bar";
    EXPECT_EQ(Last(w, GM_STATUS_CHILD_HEALTH, CTL_PROGRESS_MSG_SET_LABEL), 0);
    EXPECT_EQ(Last(w, GM_STATUS_CHILD_HEALTH, UI_METER_MSG_SECOND_VALUE), 2048);
    FrameDestroy(w);
}

// Bars follow the agent every frame while they exist.
TEST_F(GmAgentStatusTest, BarsFollowTheAgentEveryFrame) {
    Living(21, 600, 0.5f);
    const FrameId w = Open(GM_STATUS_STYLE_HEALTH | GM_STATUS_STYLE_ENERGY | GM_STATUS_STYLE_NUMERIC, 21);
    EXPECT_EQ(Last(w, GM_STATUS_CHILD_ENERGY, CTL_PROGRESS_MSG_SET_VALUE), 1024);
    EXPECT_EQ(Last(w, GM_STATUS_CHILD_ENERGY, UI_METER_MSG_COLOR_TYPE), 3) << "energy's kind";
    AvCharSetMeterA(21, kHealth, 0.25f, 0);
    AvCharSetMeterB(21, kHealth, 0.25f);
    frtest::Tick();
    EXPECT_EQ(Last(w, GM_STATUS_CHILD_HEALTH, CTL_PROGRESS_MSG_SET_VALUE), 512);
    AvCharSetStateFlags(21, 0x10);  // dead
    frtest::Tick();
    EXPECT_EQ(Last(w, GM_STATUS_CHILD_HEALTH, CTL_PROGRESS_MSG_SET_VALUE), 0);
    FrameDestroy(w);
}

// The name colour: disabled before dead before gone before selected (with
// style 0x8000 only) before plain.
TEST_F(GmAgentStatusTest, TheNameColourTakesTheFirstStateThatHolds) {
    const uint32_t kTracked = GM_STATUS_STYLE_TRACK | GM_STATUS_STYLE_HIGHLIGHTS;
    Living(21, 600, 0.5f);
    const FrameId w = Open(kTracked, 21);
    EXPECT_EQ(State(w) & GM_STATUS_GONE, GM_STATUS_GONE) << "no view in the agent views";
    EXPECT_EQ(Colour(w), 0xFFC0C0C0u);
    const uint32_t agent[1] = {21};
    FrameBroadcast(0x10000007u, reinterpret_cast<uintptr_t>(agent), 0);  // the view came
    EXPECT_EQ(Colour(w), 0xFFFFFFFFu);
    Target(21);
    EXPECT_EQ(Colour(w), 0xFFFFEB46u);
    FrameBroadcast(0x10000008u, reinterpret_cast<uintptr_t>(agent), 0);  // gone again
    EXPECT_EQ(Colour(w), 0xFFC0C0C0u);
    const uint32_t dead[3] = {21, 0x10, 0x10};
    FrameBroadcast(0x10000009u, reinterpret_cast<uintptr_t>(dead), 0);
    EXPECT_EQ(Colour(w), 0xFFA0A0A0u);
    const uint32_t other[3] = {22, 0, 0x10};
    FrameBroadcast(0x10000009u, reinterpret_cast<uintptr_t>(other), 0);
    EXPECT_EQ(Colour(w), 0xFFA0A0A0u) << "another agent's news";
    FrameSendMessage(w, GM_STATUS_MSG_SET_ENABLED, 0, 0);
    EXPECT_EQ(Colour(w), 0xFF808080u);
    EXPECT_EQ(State(w), GM_STATUS_DISABLED | GM_STATUS_DEAD | GM_STATUS_GONE | GM_STATUS_SELECTED);
    FrameDestroy(w);
    const FrameId plain = Open(GM_STATUS_STYLE_TRACK, 21);  // no highlights: selected stays white
    FrameBroadcast(0x10000007u, reinterpret_cast<uintptr_t>(agent), 0);
    const uint32_t alive[3] = {21, 0, 0x10};
    FrameBroadcast(0x10000009u, reinterpret_cast<uintptr_t>(alive), 0);
    FrameSendMessage(plain, GM_STATUS_MSG_SET_SELECTED, 1, 0);
    EXPECT_NE(State(plain) & GM_STATUS_SELECTED, 0u);
    EXPECT_EQ(Colour(plain), 0xFFFFFFFFu);
    FrameDestroy(plain);
}

// In an outpost a row stays selected when another agent becomes the target
// and the targeted row tells its parent each time; in an explorable area
// the selection moves and nothing is told.
TEST_F(GmAgentStatusTest, InAnOutpostTheSelectionStaysAndInAnExplorableAreaItMoves) {
    for (uint32_t instance : {0u, 1u}) {
        SCOPED_TRACE(instance == 0 ? "outpost" : "explorable");
        MsCliTestSetInstanceType(instance);
        const FrameId a = Open(GM_STATUS_STYLE_HIGHLIGHTS, 21, 1), b = Open(GM_STATUS_STYLE_HIGHLIGHTS, 22, 2);
        g_notes.clear();
        Target(21);
        EXPECT_NE(State(a) & GM_STATUS_SELECTED, 0u);
        EXPECT_EQ(State(b) & GM_STATUS_SELECTED, 0u);
        Target(22);
        EXPECT_EQ(State(a) & GM_STATUS_SELECTED, instance == 0 ? GM_STATUS_SELECTED : 0u);
        EXPECT_NE(State(b) & GM_STATUS_SELECTED, 0u);
        Target(22);
        EXPECT_EQ(g_notes, instance == 0 ? (std::vector<uint32_t>{6, 6, 6}) : std::vector<uint32_t>{});
        FrameDestroy(a);
        FrameDestroy(b);
    }
}

// A click asks the game view to act on the agent (or the player when bound
// by player number); the HUD's numeric bars add bit 4 to the kind and,
// with the call key held, ping the team first: kind 0 for a dead agent,
// else 5 for health and 1 for energy.
TEST_F(GmAgentStatusTest, AClickAsksForTheAgentAndTheCallKeyPingsTheTeam) {
    const uint32_t kBoth = GM_STATUS_STYLE_HEALTH | GM_STATUS_STYLE_ENERGY;
    const struct {
        const char* what;
        uint32_t    style, doubleClick, stateFlags;
        bool        callKey;
        uint32_t    kind;
        std::vector<std::vector<uint32_t>> pings;
    } cases[] = {
        {"a click", kBoth, 0, 0, false, 6, {}},
        {"a double click", kBoth, 1, 0, false, 3, {}},
        {"the call key on a plain row", kBoth, 0, 0, true, 6, {}},
        {"a numeric click", kBoth | GM_STATUS_STYLE_NUMERIC, 0, 0, false, 6, {}},
        {"a numeric double click", kBoth | GM_STATUS_STYLE_NUMERIC, 1, 0, false, 7, {}},
        {"the call key, both bars", kBoth | GM_STATUS_STYLE_NUMERIC, 0, 0, true, 6, {{5, 21}, {1, 21}}},
        {"the call key, health", GM_STATUS_STYLE_HEALTH | GM_STATUS_STYLE_NUMERIC, 0, 0, true, 6, {{5, 21}}},
        {"the call key, energy", GM_STATUS_STYLE_ENERGY | GM_STATUS_STYLE_NUMERIC, 0, 0, true, 6, {{1, 21}}},
        {"the call key, dead", kBoth | GM_STATUS_STYLE_NUMERIC, 0, 0x10, true, 6, {{0, 21}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Living(21, 600, 0.5f, c.stateFlags);
        const FrameId w = Open(c.style, 21);
        g_held.clear();
        if (c.callKey) g_held.insert(kCallKey);
        g_heard.clear();
        g_sent.clear();
        Click(w, c.doubleClick);
        ASSERT_EQ(g_heard.size(), 1u);
        EXPECT_EQ(g_heard[0].msg, 0x100000B0u);
        EXPECT_EQ(g_heard[0].words, (std::vector<uint32_t>{c.kind, 21}));
        EXPECT_EQ(Sent(40), c.pings);
        FrameDestroy(w);
    }
}

// Bound by player number, the row shows that player's agent and asks for
// the player; another member of the own party in an outpost gets a ready
// mark that follows the party's news of that member.
TEST_F(GmAgentStatusTest, APartyMemberInAnOutpostHasAReadyMark) {
    MsCliTestSetInstanceType(0);
    MsCliTestSetPlayerNumber(7);
    CharCliGet()->players.Grow(8)->agent = 21;
    CharCliGet()->players.Grow(9)->agent = 22;
    PyCliPlaceholderSetOwnParty({7, 8}, {5, 21});
    const FrameId w = Open(GM_STATUS_STYLE_HEALTH, 0);
    FrameSendMessage(w, GM_STATUS_MSG_SET_PLAYER, 8, 0);
    GmAgentStatusInfo info{};
    ASSERT_TRUE(GmAgentStatusGetInfo(w, &info));
    EXPECT_EQ(info.agent, 21u);
    EXPECT_EQ(info.player, 8u);
    const FrameId mark = FrameGetChild(w, GM_STATUS_CHILD_READY);
    ASSERT_NE(mark, 0u);
    EXPECT_FALSE(FrameIsEnabled(mark));
    PyCliPlaceholderSetMemberReady(0, 8, 1);
    const uint32_t otherParty[2] = {1, 8}, otherMember[2] = {0, 9}, member[2] = {0, 8};
    FrameBroadcast(0x10000126u, reinterpret_cast<uintptr_t>(otherParty), 0);
    FrameBroadcast(0x10000126u, reinterpret_cast<uintptr_t>(otherMember), 0);
    EXPECT_FALSE(FrameIsEnabled(mark)) << "news of another party or member";
    FrameBroadcast(0x10000126u, reinterpret_cast<uintptr_t>(member), 0);
    EXPECT_TRUE(FrameIsEnabled(mark));
    g_heard.clear();
    Click(w);
    ASSERT_EQ(g_heard.size(), 0u) << "a player is asked for by number";
    for (const auto& [player, marked] : {std::pair{7u, false}, std::pair{9u, false}, std::pair{8u, true}}) {
        SCOPED_TRACE(player);
        FrameSendMessage(w, GM_STATUS_MSG_SET_PLAYER, player, 0);
        EXPECT_EQ(FrameGetChild(w, GM_STATUS_CHILD_READY) != 0, marked) << "the own player and strangers have none";
    }
    MsCliTestSetInstanceType(1);
    FrameSendMessage(w, GM_STATUS_MSG_SET_PLAYER, 8, 0);
    EXPECT_EQ(FrameGetChild(w, GM_STATUS_CHILD_READY), 0u) << "none outside an outpost";
    FrameDestroy(w);
    PyCliPlaceholderSetMemberReady(0, 8, 0);
    MsCliTestSetPlayerNumber(0);
}

// Layout: the energy bar takes a 12-unit strip along the lower edge (place
// flags 0x121), the health bar the rest; the icon row sits at the right; a zero-sized rectangle leaves the
// previous layout. Size: 22 high (8% of the width with style 0x2000), 12
// more with both bars.
TEST_F(GmAgentStatusTest, TheBarsAndTheIconRowAreLaidOutAndSized) {
    Living(21, 600, 0.5f, 0x80);
    const FrameId w = Open(GM_STATUS_STYLE_HEALTH | GM_STATUS_STYLE_ENERGY, 21);
    FrameSetRect(w, {10, 10}, {200, 34});
    frtest::Tick();
    const FrameRect dots = FrameGetOuterRect(FrameGetChild(w, GM_STATUS_CHILD_DOTS));
    const FrameRect all = FrameGetOuterRect(w);
    FrameSize se{}, sh{};
    FrameGetGeometry(FrameGetChild(w, GM_STATUS_CHILD_ENERGY), nullptr, &se, nullptr, nullptr);
    FrameGetGeometry(FrameGetChild(w, GM_STATUS_CHILD_HEALTH), nullptr, &sh, nullptr, nullptr);
    EXPECT_FLOAT_EQ(se.height, 12);
    EXPECT_FLOAT_EQ(se.width, 200);
    EXPECT_FLOAT_EQ(sh.height, 22);
    const FrameRect re = FrameGetOuterRect(FrameGetChild(w, GM_STATUS_CHILD_ENERGY)),
                    rh = FrameGetOuterRect(FrameGetChild(w, GM_STATUS_CHILD_HEALTH));
    EXPECT_NEAR(re.top, rh.bottom, 0.01f) << "the energy strip along the health bar's lower edge";
    EXPECT_NEAR(re.bottom, all.bottom, 0.01f);
    EXPECT_NEAR(all.right - dots.right, 4, 0.01) << "4 units in from the right";
    FrameClientInfo zero{0, 0, 0, 0, 0, 0};
    FrameDispatch(w, FRAME_MSG_CLIENT_RECT, reinterpret_cast<uintptr_t>(&zero), 0);
    FrameSize after{};
    FrameGetGeometry(FrameGetChild(w, GM_STATUS_CHILD_ENERGY), nullptr, &after, nullptr, nullptr);
    EXPECT_FLOAT_EQ(after.width, 200) << "unchanged";
    const struct {
        uint32_t style;
        float    width, height;
    } sizes[] = {
        {GM_STATUS_STYLE_HEALTH, 300, 22},
        {GM_STATUS_STYLE_HEALTH | GM_STATUS_STYLE_ENERGY, 300, 34},
        {GM_STATUS_STYLE_HEALTH | GM_STATUS_STYLE_SIZED, 300, 24},
        {GM_STATUS_STYLE_HEALTH | GM_STATUS_STYLE_SIZED, 20, 4},
    };
    for (const auto& c : sizes) {
        const FrameId s = Open(c.style, 21, 3);
        float answer[2] = {0, 0};
        FrameSizeQuery q{c.width, 500, answer};
        FrameDispatch(s, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        EXPECT_FLOAT_EQ(answer[1], c.height) << c.style << " at " << c.width;
        FrameDestroy(s);
    }
    FrameDestroy(w);
}

// With style 0x8000 both bars show the pointer's hover (80) and the
// selection (83); without it they show neither. Disabled outside an
// outpost, the widget lets the mouse through; in an outpost it keeps it.
TEST_F(GmAgentStatusTest, HighlightsFollowHoverAndSelectionAndDisablingFreesTheMouse) {
    const uint32_t kBoth = GM_STATUS_STYLE_HEALTH | GM_STATUS_STYLE_ENERGY;
    for (bool highlights : {true, false}) {
        SCOPED_TRACE(highlights);
        const FrameId w = Open(kBoth | (highlights ? GM_STATUS_STYLE_HIGHLIGHTS : 0u), 21);
        FrameDispatch(w, FRAME_MSG_HOVER, 1, 0);
        FrameSendMessage(w, GM_STATUS_MSG_SET_SELECTED, 1, 0);
        for (uint32_t bar : {GM_STATUS_CHILD_HEALTH, GM_STATUS_CHILD_ENERGY}) {
            EXPECT_EQ(Last(w, bar, UI_METER_MSG_HIGHLIGHT), highlights ? 1 : -1);
            EXPECT_EQ(Last(w, bar, UI_METER_MSG_HIGHLIGHT2), highlights ? 1 : -1);
        }
        FrameDispatch(w, FRAME_MSG_HOVER, 0, 0);
        EXPECT_EQ(Last(w, GM_STATUS_CHILD_HEALTH, UI_METER_MSG_HIGHLIGHT), highlights ? 0 : -1);
        EXPECT_EQ(State(w) & (GM_STATUS_HOVERED | GM_STATUS_SELECTED), GM_STATUS_SELECTED);
        FrameDestroy(w);
    }
    for (uint32_t instance : {1u, 0u}) {
        SCOPED_TRACE(instance);
        MsCliTestSetInstanceType(instance);
        const FrameId w = Open(kBoth, 21);
        FrameSendMessage(w, GM_STATUS_MSG_SET_ENABLED, 0, 0);
        const uint32_t mask = FrameSetMouseMask(w, 0, 0);  // reads the mask back
        EXPECT_EQ(mask != 0, instance == 0);
        FrameSendMessage(w, GM_STATUS_MSG_SET_ENABLED, 1, 0);
        EXPECT_NE(FrameSetMouseMask(w, 0, 0), 0u);
        FrameDestroy(w);
    }
}

// The game view shows the controlled character's energy and health bars as
// its children 108 and 109, numeric and without names or icons; binding
// them gives both another agent.
TEST_F(GmAgentStatusTest, TheGameViewShowsTheControlledCharactersBars) {
    FrameDestroy(view);
    CharCliGet()->players.Grow(7)->agent = 5;
    MsCliTestSetPlayerNumber(7);
    view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
    for (const auto& [id, bar] : {std::pair{108u, GM_STATUS_CHILD_ENERGY}, std::pair{109u, GM_STATUS_CHILD_HEALTH}}) {
        SCOPED_TRACE(id);
        const FrameId w = FrameGetChild(view, id);
        ASSERT_NE(w, 0u);
        GmAgentStatusInfo info{};
        ASSERT_TRUE(GmAgentStatusGetInfo(w, &info));
        EXPECT_EQ(info.agent, 5u);
        EXPECT_NE(FrameGetChild(w, bar), 0u);
        EXPECT_EQ(FrameGetChild(w, GM_STATUS_CHILD_HEALTH + GM_STATUS_CHILD_ENERGY - bar), 0u);
        EXPECT_EQ(FrameGetChild(w, GM_STATUS_CHILD_NAME), 0u);
        EXPECT_EQ(FrameGetChild(w, GM_STATUS_CHILD_DOTS), 0u);
    }
    GmViewBindStatusBars(view, 9);  // another controlled agent
    for (uint32_t id : {108u, 109u}) {
        GmAgentStatusInfo info{};
        ASSERT_TRUE(GmAgentStatusGetInfo(FrameGetChild(view, id), &info));
        EXPECT_EQ(info.agent, 9u) << id;
    }
    MsCliTestSetPlayerNumber(0);
}

// The texts and images the bars ask the game data for: the number, the two
// titles, the ready mark and the meter's fills, borders and highlights.
TEST(GmAgentStatusData, TheBarsTextsAndImagesAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {4u, uint32_t(GM_STATUS_ENERGY_TITLE), uint32_t(GM_STATUS_HEALTH_TITLE)})
        EXPECT_TRUE(texts.count(id)) << id;
    const std::set<uint32_t> images = GameDataImageIds();
    std::vector<uint32_t> wanted{GM_STATUS_READY_FILE};
    for (uint32_t id = UI_METER_CELL_FILE_FIRST; id <= UI_METER_HIGHLIGHT_BOTH_FILE; ++id) wanted.push_back(id);
    for (uint32_t id : wanted) EXPECT_TRUE(images.count(id)) << id;
}

}  // namespace
