// The default interaction on agents of the character client's world (the
// player's character, agent 5 of player 7) with plain agent views of the
// kinds the agent actions tell apart: what is sent for a gadget, a chest
// and an agent that offers nothing, when the press becomes a call (a team
// ping while the call key is held) and when nothing happens at all.
#include <set>

#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliPet.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Tests/Client/State/CharCliFixture.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/GmViewInput.h"
#include "Ui/Game/GmViewMouse.h"
#include "Client/State/PlaceholderPartyHeroes.h"
#include "Client/State/PyCli.h"
#include "Ui/Game/Commanders/GmHeroCommander.h"
#include "Ui/Game/GmContext.h"

namespace {

std::set<uint32_t> g_held;
uint32_t Held(uint32_t key) { return g_held.count(key) ? 1 : 0; }
const FrameInputQueries kHeldKeys{Held, nullptr, nullptr};
constexpr uint32_t kCallKey = 40;  // bound to action 148

class PlainView : public AgentView {
public:
    PlainView(uint32_t id, uint32_t type) : AgentView(id, type) {}
    int Animate(int, float, void*) override { return 0; }
};

class GmInteract : public CharCliStores {
protected:
    void SetUp() override {
        CharCliStores::SetUp();
        GmCamReset();
        // The agents come first: the views started after them make none of
        // their own, each gets the plain view the test gives it.
        ASSERT_NE(AddControlled(5, 0, 0), nullptr);
        for (AgentId id : {9u, 10u, 11u}) AddAgent(id, 1000 + id, 200, 0);
        AgDeliverEvents();
        AvInit();
        CharCliGet()->players.Grow(7)->agent = 5;
        MsCliTestSetPlayerNumber(7);
        MsCliTestSetInstanceType(1);
        uint32_t table[FRAME_KEY_COUNT] = {};
        for (uint32_t k = 0; k < FRAME_KEY_COUNT; ++k) table[k] = k;
        table[kCallKey] = 148;
        FrameSetKeyTable(FRAME_KEY_COUNT, table);
        FrameSetInputQueries(&kHeldKeys);
        g_held.clear();
        View(5, AV_TYPE_CHAR);
        g_sent.clear();
    }
    void TearDown() override {
        FrameSetInputQueries(nullptr);
        AgRemoveAllAgents(1);
        AvShutdown();
        GmCamReset();
        MsCliTestSetPlayerNumber(0);
        MsCliPlaceholderSetObserving(0);
        CharCliStores::TearDown();
    }
    static void View(AgentId id, uint32_t type) { AvViewRegister(new PlainView(id, type)); }
    // The requests sent, by message code, with their words after the code.
    static std::vector<std::vector<uint32_t>> Sent(uint32_t code) {
        std::vector<std::vector<uint32_t>> out;
        for (const auto& w : g_sent)
            if (w[0] == code) out.emplace_back(w.begin() + 1, w.end());
        return out;
    }
};

using Words = std::vector<std::vector<uint32_t>>;

// The player's hero 3 in hero commander slot 1, slot 0 free: heroes 2 and 3
// joined the party in that order and hero 2 left again.
struct HeroThreeInSlotOne {
    HeroThreeInSlotOne() {
        GmContextCreate();
        PyCliPlaceholderSetHeroes({{10, 7, 2, {}}, {11, 7, 3, {}}});
        GmHeroCommanderAdd(2);
        GmHeroCommanderAdd(3);
        PyCliPlaceholderSetHeroes({{11, 7, 3, {}}});
        GmHeroCommanderRemove(2);
    }
    ~HeroThreeInSlotOne() {
        PyCliPlaceholderSetHeroes({});
        GmContextDestroy();
    }
};

TEST_F(GmInteract, EachKindOfAgentGetsItsRequestAndACallPingsOnlyWithTheCallKey) {
    View(9, AV_TYPE_GADGET);
    View(10, AV_TYPE_ITEM);
    View(11, 0x800);  // a view type the agent actions offer nothing for
    struct Case {
        const char* what;
        uint32_t    agent, run, flags;
        bool        callKey;
        uint32_t    code;   // the request sent (0 none)
        Words       words;
    };
    const Case cases[] = {
        {"a gadget", 9, 0, 0, false, 87, {{9, 0}}},
        {"a gadget clicked with the call key", 9, 0, GM_INTERACT_CLICK, true, 87, {{9, 0}}},
        {"a gadget by a key with the call key", 9, 0, 0, true, 87, {{9, 1}}},
        {"a chest", 10, 0, GM_INTERACT_CLICK | GM_INTERACT_REPEAT, false, 69, {{10, 0}}},
        {"nothing to do", 11, 0, 0, false, 40, {}},
        {"nothing to do, call key", 11, 0, 0, true, 40, {{10, 11}}},
        {"nothing to do, single click, call key", 11, 0, GM_INTERACT_CLICK, true, 40, {}},
        {"nothing to do, repeated click, call key", 11, 0, GM_INTERACT_CLICK | GM_INTERACT_REPEAT, true, 40,
         {{10, 11}}},
        {"the own character, call key", 5, 0, 0, true, 40, {{10, 5}}},
        {"an agent without a view", 12, 0, 0, true, 40, {}},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        g_held.clear();
        if (c.callKey) g_held.insert(kCallKey);
        GmViewInteract(c.agent, c.run, c.flags);
        EXPECT_EQ(Sent(c.code), c.words) << c.what;
    }
    // While observing nothing is sent at all.
    MsCliPlaceholderSetObserving(1);
    g_sent.clear();
    g_held.insert(kCallKey);
    for (uint32_t agent : {9u, 10u, 11u, 5u}) GmViewInteract(agent, 0, 0);
    EXPECT_TRUE(g_sent.empty());
}

}  // namespace

namespace {

void Action(uint32_t code, uint32_t mods = 0) {
    const FrameKeyRecord key{code, 0, mods};
    GmViewActionDown(0, &key);
    GmViewActionUp(0, &key);
}

// The target actions: the own character, clearing, and the look-at camera
// that takes the second selection as the target when there is none.
TEST_F(GmInteract, TargetActionsChooseClearAndLookAtTheTarget) {
    View(9, AV_TYPE_GADGET);
    Action(160);
    EXPECT_EQ(AvGetTargetAgent(), 5u);
    Action(227);
    EXPECT_EQ(AvGetTargetAgent(), 0u);
    AvSelectSet(0, 9);
    Action(301);
    EXPECT_EQ(AvGetTargetAgent(), 9u);
    EXPECT_EQ(GmCamGetLookAt(), 9u);
    // 302 with a target clears the selection (target and hover).
    AvSelectSetHover(9);
    Action(302);
    EXPECT_EQ(AvGetTargetAgent(), 0u);
    EXPECT_EQ(AvSelectGetHover(), 0u);
    // 128 and 204 interact with the target: the gadget's request, run or not.
    AvSetTargetAgent(9);
    g_sent.clear();
    Action(128);
    Action(204);
    EXPECT_EQ(Sent(87), (Words{{9, 0}}));
}

}  // namespace

namespace {

std::vector<uint32_t> g_petCommanders;
uint32_t PetListener(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg == 0x100001aeu) {
        g_petCommanders.push_back(uint32_t(w));
        return 0;
    }
    return FrameCallNext(r, w, l);
}

// The cancel action sends the cancel of the current action; the player's
// pet commander is asked for the first pet the player owns, pets of other
// owners are skipped, and without one nothing is asked.
TEST_F(GmInteract, CancelSendsTheCancelAndThePetActionFindsThePlayersPet) {
    Action(175);
    EXPECT_EQ(Sent(46), (Words{{}}));
    const FrameId listener = FrameCreate(root_, 0, 2, PetListener, 0, nullptr);
    FrameRegisterBroadcast(listener, 0x100001ae);
    g_petCommanders.clear();
    Action(223);
    EXPECT_TRUE(g_petCommanders.empty());
    PetAdd(20, 10, u"Not mine", 0, 0, 0);
    PetAdd(21, 5, u"Mine", 0, 0, 0);
    Action(223);
    EXPECT_EQ(g_petCommanders, std::vector<uint32_t>{21});
    // A hero's pet goes by the commander slot of its owner, a hero of the
    // player: hero 3 (agent 11) in commander slot 1 answers action 225.
    CharCliHeroPoolRecord pool{};
    pool.hero = 3;
    ASSERT_EQ(HeroDataAdd(pool), nullptr);
    ASSERT_EQ(HeroActivate(3, 11, 0, 0), nullptr);
    PetAdd(22, 11, u"The hero's", 0, 0, 0);
    g_petCommanders.clear();
    Action(225);
    EXPECT_TRUE(g_petCommanders.empty()) << "no commander record yet";
    const HeroThreeInSlotOne commanders;
    Action(224);
    Action(225);
    EXPECT_EQ(g_petCommanders, std::vector<uint32_t>{22});
    FrameDestroy(listener);
}

}  // namespace

namespace {

// A hero's skill actions reach the active hero of the commander slot:
// the skill used at the target, the activating slot cancelled, nothing for
// an empty slot, a free commander slot or outside explorable areas; the
// hero commander action asks for the hero's commander window.
TEST_F(GmInteract, HeroSkillActionsUseTheSkillsOfTheCommandersHero) {
    CharCliHeroPoolRecord pool{};
    pool.hero = 3;
    ASSERT_EQ(HeroDataAdd(pool), nullptr);
    ASSERT_EQ(HeroActivate(3, 11, 0, 0), nullptr);
    const uint32_t skills[8] = {0, 0, 400, 401, 0, 0, 0, 0};
    const uint32_t copies[8] = {};
    CharCliGet()->skillBars->SetBar(11, 8, skills, copies, 1);
    View(9, AV_TYPE_GADGET);
    AvSetTargetAgent(9);
    g_sent.clear();
    Action(231);  // hero 0, slot 2: no commander record yet
    const HeroThreeInSlotOne commanders;
    Action(239);  // hero 1, slot 2: skill 400 at the target
    Action(240);  // slot 3: skill 401
    Action(237);  // slot 0: empty
    CharCliGet()->skillBars->SetActiveSlot(11, 401, 0);
    Action(240);  // the activating slot: cancelled
    MsCliTestSetInstanceType(0);
    Action(239);  // an outpost: nothing
    MsCliTestSetInstanceType(1);
    EXPECT_EQ(Sent(32), (Words{{11, 400, 0, 9}, {11, 401, 0, 9}}));
    EXPECT_EQ(Sent(33), (Words{{11, 401, 0}}));
    // The commander action of slot 1 names the hero; a free slot names none.
    std::vector<uint32_t> heroes;
    static std::vector<uint32_t>* s_heroes;
    s_heroes = &heroes;
    const FrameId listener = FrameCreate(root_, 0, 3, [](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
        if (r->msg == 0x10000198u) {
            s_heroes->push_back(uint32_t(w));
            return 0;
        }
        return FrameCallNext(r, w, l);
    }, 0, nullptr);
    FrameRegisterBroadcast(listener, 0x10000198);
    Action(221);
    Action(220);
    EXPECT_EQ(heroes, std::vector<uint32_t>{3});
    FrameDestroy(listener);
}

}  // namespace

namespace {

std::vector<std::pair<uint32_t, std::vector<uint32_t>>> g_clicks;
uint32_t ClickListener(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg == 0x100000b0u || r->msg == 0x100000b1u) {
        const auto* p = reinterpret_cast<const uint32_t*>(w);
        g_clicks.push_back({r->msg, {p[0], p[1]}});
        return 0;
    }
    return FrameCallNext(r, w, l);
}

// Party cycling starts at the target's member (the end without one), steps
// forward or backward with wrapping, passes over members whose agent has no
// view, and names a player by number and any other member by agent.
TEST_F(GmInteract, PartyCyclingStepsFromTheTargetOverMembersWithoutAView) {
    View(9, AV_TYPE_GADGET);
    View(10, AV_TYPE_ITEM);
    PyCliTestSetParty(4,
                             {{0, PY_CLI_MEMBER_PLAYER, 7}, {0, PY_CLI_MEMBER_AGENT, 9}, {0, PY_CLI_MEMBER_AGENT, 12},
                              {0, PY_CLI_MEMBER_AGENT, 10}},
                             10);
    const FrameId listener = FrameCreate(root_, 0, 4, ClickListener, 0, nullptr);
    FrameRegisterBroadcast(listener, 0x100000b0);
    FrameRegisterBroadcast(listener, 0x100000b1);
    using Clicks = std::vector<std::pair<uint32_t, std::vector<uint32_t>>>;
    struct Case {
        uint32_t target, action, mods;
        Clicks   want;
    };
    const Case cases[] = {
        {0, 202, 0, {{0x100000b1u, {4, 7}}}},                        // from the end forward: the first member
        {0, 203, 0, {{0x100000b0u, {4, 10}}}},                       // from the end backward: the last
        {9, 202, 0, {{0x100000b0u, {4, 10}}}},                       // past agent 12, which has no view
        {9, 202, GM_ACTION_MOD_REVERSE, {{0x100000b1u, {4, 7}}}},    // reversed
        {10, 202, 0, {{0x100000b1u, {4, 7}}}},                       // wraps to the first
        {5, 203, 0, {{0x100000b0u, {4, 10}}}},                       // the player's own member backward wraps
    };
    for (const Case& c : cases) {
        AvSetTargetAgent(c.target);
        g_clicks.clear();
        Action(c.action, c.mods);
        EXPECT_EQ(g_clicks, c.want) << "target " << c.target << " action " << c.action << " mods " << c.mods;
    }
    FrameDestroy(listener);
    GameInputPlaceholderReset();
    PyCliReset();
}

}  // namespace

namespace {

std::vector<std::u16string> g_replies;
uint32_t ChatProbe(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg == 75) {
        g_replies.push_back(reinterpret_cast<const char16_t*>(w));
        return 0;
    }
    return FrameCallNext(r, w, l);
}

// The chat key with the reply modifier (Ctrl) hands the chat the plain name
// of a player character target; any other target gets no reply.
TEST_F(GmInteract, TheReplyKeyNamesOnlyAPlayerCharacterTarget) {
    CharCliPlayerRecord* p = CharCliGet()->players.Grow(8);
    ASSERT_NE(p, nullptr);
    p->plainName = {true, u"Orin Tal"};
    AddAgent(13, CHARCLI_PLAYER_ID_BASE + 8, 300, 0);
    AgDeliverEvents();
    ASSERT_EQ(AvGetAgentViewType(13), AV_TYPE_CHAR);
    View(9, AV_TYPE_GADGET);
    const FrameId view = FrameCreate(root_, 0, 6, nullptr, 0, nullptr);
    FrameCreate(view, 0, 12, ChatProbe, 0, nullptr);
    g_replies.clear();
    for (uint32_t target : {13u, 9u, 0u}) {
        AvSetTargetAgent(target);
        const FrameKeyRecord key{136, 0, GM_ACTION_MOD_REPLY};
        GmViewActionDown(view, &key);
    }
    EXPECT_EQ(g_replies, std::vector<std::u16string>{u"Orin Tal"});
    FrameDestroy(view);
}

}  // namespace

namespace {

// Every caller of the default interaction in the game view passes flags it
// accepts: the keys 0, the agent-click request (the world's clicks 2 and 3)
// passes its kind only without bit 4 (the party selection's 4 and the HUD's
// select-only kinds 6 and 7 only select). A kind 1 would be a caller error.
TEST_F(GmInteract, AgentClickRequestsInteractOnlyWithTheFlagsTheInteractionAccepts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    View(9, AV_TYPE_GADGET);
    struct Case {
        const char* source;
        uint32_t    kind;
        bool        interacts;
    };
    const Case cases[] = {
        {"a click in the world", GM_VIEW_CLICK_KIND, true},
        {"a repeated click in the world", GM_VIEW_CLICK_KIND_REPEAT, true},
        {"a party member action", 4, false},
        {"a select-only click", 6, false},
        {"a select-only repeated click", 7, false},
    };
    for (const Case& c : cases) {
        AvSetTargetAgent(0);
        g_sent.clear();
        GmViewAgentClickRequest(GM_VIEW_MSG_AGENT_CLICK, GmViewAgentClick{c.kind, 9});
        EXPECT_EQ(AvGetTargetAgent(), 9u) << c.source;
        EXPECT_EQ(Sent(87).size(), c.interacts ? 1u : 0u) << c.source;
    }
    Action(128);  // a key: flags 0
    EXPECT_DEATH(GmViewAgentClickRequest(GM_VIEW_MSG_AGENT_CLICK, GmViewAgentClick{1, 9}), "flags");
}

}  // namespace
