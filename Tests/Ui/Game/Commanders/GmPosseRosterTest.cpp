// The posse roster over the character client and the party's hero list:
// the own portrait and seven empty dolls without heroes, the own heroes in
// party order, the slots' sizes, the selection shared by every roster with
// each embedding window told, a selected hero leaving, and agent ids from
// the party that no portrait can carry refused with a log line.
#include "Client/State/PlaceholderPartyHeroes.h"
#include "Client/State/PyCli.h"
#include "Tests/Client/State/CharCliFixture.h"
#include "Ui/Game/Commanders/GmPosseRoster.h"
#include "Ui/Game/GmAgentDoll.h"

namespace {

std::vector<std::pair<FrameId, uint32_t>> g_told;  // {roster, agent} of code 6
uint32_t Parent(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->frame && r->msg == FRAME_MSG_NOTIFY && w) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->code == GM_POSSE_NOTIFY_SELECTED) g_told.push_back({n->frame, uint32_t(n->wparam)});
    }
    return FrameCallNext(r, w, l);
}

class GmPosseRosterTest : public CharCliStores {
protected:
    FrameId parent = 0;
    void SetUp() override {
        CharCliStores::SetUp();
        CharCliGet()->players.Grow(7)->agent = 5;
        MsCliTestSetPlayerNumber(7);
        PyCliPlaceholderSetHeroes({});
        parent = FrameCreate(root_, 0, 50, Parent, 0, nullptr);
        g_told.clear();
    }
    void TearDown() override {
        FrameDestroy(parent);
        PyCliPlaceholderSetHeroes({});
        MsCliTestSetPlayerNumber(0);
        CharCliStores::TearDown();
    }
    FrameId Roster(uint32_t id = 1) { return FrameCreate(parent, 0, id, GmPosseRosterProc, 0, nullptr); }
    static std::vector<uint32_t> Slots(FrameId roster) {
        std::vector<uint32_t> ids;
        FrameId kids[16];
        const uint32_t n = FrameGetChildren(roster, kids, 16);
        for (uint32_t i = 0; i < n && i < 16; ++i) ids.push_back(FrameGetChildId(kids[i]));
        return ids;
    }
    // What a portrait shows: its agent, its selection border and its glow colour.
    struct Portrait {
        uint32_t agent, selected, colour;
    };
    static Portrait Doll(FrameId roster, uint32_t childId) {
        GmAgentDollView v{};
        EXPECT_TRUE(GmAgentDollGetView(FrameGetChild(roster, childId), &v)) << childId;
        return {v.agent, (v.overlay >> 1) & 1, GmDollGlowTarget(v.doll)};
    }
    static uint32_t Selected(FrameId roster) {
        uint32_t a = 0;
        FrameSendMessage(roster, GM_POSSE_MSG_GET, reinterpret_cast<uintptr_t>(&a), 0);
        return a;
    }
    static void Click(FrameId roster, uint32_t agent) {
        const uint32_t zero = 0;
        FrameNotifyParent(FrameGetChild(roster, GM_POSSE_PORTRAIT + agent), GM_AGENT_DOLL_NOTIFY_CLICK,
                          reinterpret_cast<uintptr_t>(&zero), 0);
    }
};

constexpr uint32_t P = GM_POSSE_PORTRAIT;

TEST_F(GmPosseRosterTest, WithoutHeroesTheOwnPortraitIsSelectedBesideSevenEmptyDolls) {
    const FrameId r = Roster();
    EXPECT_EQ(Slots(r), (std::vector<uint32_t>{P + 5, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Selected(r), 5u);
    EXPECT_EQ(Doll(r, P + 5).selected, 1u);
    EXPECT_EQ(Doll(r, P + 5).colour, GM_POSSE_SELECTED);
    EXPECT_EQ(Doll(r, P + 5).agent, 5u);
    EXPECT_EQ(Doll(r, 3).colour, GM_POSSE_EMPTY);
}

// The own heroes in party order (another player's are not ours), then
// empty dolls; a hero joining later takes an empty slot.
TEST_F(GmPosseRosterTest, TheOwnHeroesFollowInPartyOrderAndJoiningHeroesTakeEmptySlots) {
    PyCliPlaceholderSetHeroes({{21, 7, 1, {}}, {22, 8, 2, {}}, {23, 7, 3, {}}});
    const FrameId r = Roster();
    EXPECT_EQ(Slots(r), (std::vector<uint32_t>{P + 5, P + 21, P + 23, 0, 1, 2, 3, 4}));
    EXPECT_EQ(Doll(r, P + 21).colour, GM_POSSE_UNSELECTED);
    const PyCliHeroEntry joined{24, 7, 4, {}}, other{25, 8, 5, {}};
    struct {
        uint32_t              party;
        const PyCliHeroEntry* hero;
    } a{0, &joined}, b{0, &other}, c{3, &joined};
    FrameBroadcast(0x1000011Bu, reinterpret_cast<uintptr_t>(&b), 0);
    FrameBroadcast(0x1000011Bu, reinterpret_cast<uintptr_t>(&c), 0);
    FrameBroadcast(0x1000011Bu, reinterpret_cast<uintptr_t>(&a), 0);
    EXPECT_EQ(Slots(r), (std::vector<uint32_t>{P + 5, P + 21, P + 23, P + 24, 0, 1, 2, 3}));
}

TEST_F(GmPosseRosterTest, SlotsShareTheWidthUpTo45AndAreHalfAgainAsHigh) {
    const FrameId r = Roster();
    const struct {
        float w, slot;
    } cases[] = {{300, 37.5f}, {500, 45}, {16, 2}};
    for (const auto& c : cases) {
        const FrameSize s = FrameMeasure(r, {c.w, 100});
        EXPECT_FLOAT_EQ(s.width, 8 * c.slot) << c.w;
        EXPECT_FLOAT_EQ(s.height, 1.5f * c.slot) << c.w;
    }
    FrameClientInfo info{300, 100, 0, 0, 300, 100};
    FrameDispatch(r, FRAME_MSG_CLIENT_RECT, reinterpret_cast<uintptr_t>(&info), 0);
    FramePlacement p{};
    FrameGetPlacement(FrameGetChild(r, 2), &p);  // the fourth slot
    EXPECT_FLOAT_EQ(p.left, 3 * 37.5f);
    EXPECT_FLOAT_EQ(p.bottom, 0);
    EXPECT_FLOAT_EQ(p.right - p.left, 37.5f);
    EXPECT_FLOAT_EQ(p.top - p.bottom, 56.25f);
}

// A hero chosen in one roster is chosen in every other, each telling its
// window; when that hero leaves, the own character is chosen again.
TEST_F(GmPosseRosterTest, TheSelectionIsSharedAndFallsBackWhenTheSelectedHeroLeaves) {
    PyCliPlaceholderSetHeroes({{21, 7, 1, {}}, {23, 7, 3, {}}});
    const FrameId a = Roster(1), b = Roster(2);
    Click(a, 23);
    EXPECT_EQ(Selected(a), 23u);
    EXPECT_EQ(Selected(b), 23u);
    EXPECT_EQ(GmPosseRosterSelection(), 23u);
    ASSERT_EQ(g_told.size(), 2u);
    EXPECT_EQ(g_told[0], (std::pair<FrameId, uint32_t>{a, 23}));
    EXPECT_EQ(g_told[1], (std::pair<FrameId, uint32_t>{b, 23}));
    EXPECT_EQ(Doll(b, P + 23).selected, 1u);
    EXPECT_EQ(Doll(b, P + 5).selected, 0u);
    // A click with a value that is not 0 selects nothing.
    const uint32_t one = 1;
    FrameNotifyParent(FrameGetChild(a, P + 21), GM_AGENT_DOLL_NOTIFY_CLICK, reinterpret_cast<uintptr_t>(&one), 0);
    EXPECT_EQ(Selected(a), 23u);
    g_told.clear();
    const uint32_t left[3] = {0, 23, 7};
    PyCliPlaceholderSetHeroes({{21, 7, 1, {}}});
    FrameBroadcast(0x1000011Cu, reinterpret_cast<uintptr_t>(left), 0);
    EXPECT_EQ(Selected(a), 5u);
    EXPECT_EQ(Selected(b), 5u);
    EXPECT_EQ(Slots(a), (std::vector<uint32_t>{P + 5, P + 21, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(g_told.size(), 2u);
    FrameDestroy(a);
    EXPECT_EQ(GmPosseRosterCount(), 1u);
    FrameDestroy(b);
    EXPECT_EQ(GmPosseRosterCount(), 0u);
    EXPECT_EQ(GmPosseRosterSelection(), 0u);
}

// Agent ids from the party that no portrait carries, a hero shown twice
// and a hero leaving that has no portrait are logged and refused.
TEST_F(GmPosseRosterTest, PartyAgentIdsNoPortraitCanCarryAreRefusedWithALogLine) {
    PyCliPlaceholderSetHeroes({{0, 7, 1, {}}, {0x1000000, 7, 2, {}}, {21, 7, 3, {}}, {21, 7, 4, {}}});
    const FrameId r = Roster();
    EXPECT_EQ(Slots(r), (std::vector<uint32_t>{P + 5, P + 21, 0, 1, 2, 3, 4, 5}));
    const auto has = [](const std::string& line) { return std::count(g_log.begin(), g_log.end(), line) > 0; };
    EXPECT_TRUE(has("GmPosseRoster: agent 0 cannot have a portrait (1..16777215); refused"));
    EXPECT_TRUE(has("GmPosseRoster: agent 16777216 cannot have a portrait (1..16777215); refused"));
    EXPECT_TRUE(has("GmPosseRoster: agent 21 has a portrait already; refused"));
    const uint32_t left[3] = {0, 99, 7};
    FrameBroadcast(0x1000011Cu, reinterpret_cast<uintptr_t>(left), 0);
    EXPECT_TRUE(has("GmPosseRoster: hero agent 99 left the party without a portrait; ignored"));
    EXPECT_EQ(Slots(r).size(), 8u);
}

}  // namespace
