// The agent actions: the default action and the action menu's entries for
// characters of every relation class, dead ones, gadgets, chests, the
// player's own character and while observing; and the one request each
// action and menu entry sends, with the call key's team ping.
#include <fstream>
#include <map>

#include "Client/State/ItemCli.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Controls/CtlDropList.h"
#include "Tests/Engine/AgentView/AvTestContext.h"
#include "Tests/Ui/Game/GmWalkFixture.h"
#include "Ui/Game/GmCoreAction.h"
#include "Tests/Ui/Game/GameData.h"

namespace {

class PlainView : public AgentView {
public:
    PlainView(uint32_t id, uint32_t type) : AgentView(id, type) {}
    int Animate(int, float, void*) override { return 1; }
};

constexpr uint32_t kAnim = 'a' << 24 | 'n' << 16 | 'i' << 8 | 'm';

// Agents of the fixture: 5 the player's character; the others by what they
// are to the player.
enum : uint32_t {
    kFriend = 10,      // relation 1: an NPC whose definition has flag 0x10
    kAnimal = 11,      // relation 2
    kEnemy = 12,       // relation 3
    kAlly = 13,        // relation 4
    kHenchman = 14,    // relation 5
    kTrader = 15,      // relation 6
    kDeadEnemy = 16,
    kEnemyPlayer = 17, // relation 3, a player character
    kAnimalPlayer = 18, // relation 2, a player character
    kGadget = 20,
    kChest = 21,
    kOther = 22,       // a view of no kind the actions know
};

class GmCoreActionTest : public GmWalkFixture {
protected:
    void SetUp() override {
        GmWalkFixture::SetUp();
        // With the views up the character client makes a character view
        // for every character agent it hears of.
        AvInit();
        AvCharCreatePlayer(5, CHARCLI_PLAYER_ID_BASE + 7, 7);
        NpcDef(1, 0x10);
        NpcDef(2, 0);
        NpcDef(3, 0x100);
        NpcDef(4, 0x200);
        Character(kFriend, CHARCLI_NPC_ID_BASE + 1, 0);
        Character(kAnimal, CHARCLI_NPC_ID_BASE + 2, kAnim);
        Character(kEnemy, CHARCLI_NPC_ID_BASE + 2, 1);
        Character(kAlly, CHARCLI_NPC_ID_BASE + 2, 0);
        Character(kHenchman, CHARCLI_NPC_ID_BASE + 3, 0);
        Character(kTrader, CHARCLI_NPC_ID_BASE + 4, 0);
        // The view takes the state the server sent before it.
        AvCharSetStateFlags(kDeadEnemy, CHARCLI_STATE_DEAD);
        Character(kDeadEnemy, CHARCLI_NPC_ID_BASE + 2, 1);
        Character(kEnemyPlayer, CHARCLI_PLAYER_ID_BASE + 8, 1);
        Character(kAnimalPlayer, CHARCLI_PLAYER_ID_BASE + 9, kAnim);
        for (uint32_t id : {kGadget, kChest, kOther}) AddAgent(id, 0, float(id) * 100, 0);
        View(kGadget, AV_TYPE_GADGET);
        View(kChest, AV_TYPE_ITEM);
        View(kOther, 4);
        g_sent.clear();
    }
    void TearDown() override {
        AvShutdown();
        MsCliTestSetInstanceType(0);
        GmWalkFixture::TearDown();
    }
    static void View(uint32_t id, uint32_t type) {
        auto* v = new PlainView(id, type);
        const PathPoint at = AgGetAgentPosition(id);
        v->position = {at.x, at.y, 0};
        AvViewRegister(v);
    }
    static void NpcDef(uint32_t n, uint32_t flags) { CharCliGet()->npcs.Grow(n)->info[4] = flags; }
    void Character(uint32_t id, uint32_t characterId, uint32_t allegiance) {
        AddAgent(id, characterId, float(id) * 100, 50, allegiance);
        AgDeliverEvents();
        ASSERT_EQ(AvGetAgentViewType(id), AV_TYPE_CHAR);
    }
    // A weapon that allows attacking (item flag bit 25) in the player's
    // first equipment slot, or one that does not.
    static void Arm(bool attacks) {
        ItemCliInventory* inv = ItemCliFindInventory(5);
        if (!inv) {
            inv = ItemCliInvCreate(5, 0);
            ItemClient::CBag* equipment = ItemCliBagNew();
            ItemCliBagInit(equipment, 2, 0, 102, 9, nullptr);
            ASSERT_EQ(ItemCliInvAddBag(inv, equipment), nullptr);
        }
        bool existed = false;
        ItemClient::CItem* sword = ItemCliItemSetInfo(21, 1, 1, 0, 0, 1, 0, attacks ? 1u << 25 : 0u, 0, &existed);
        ASSERT_NE(sword, nullptr);
        if (!existed) {
            ASSERT_EQ(ItemCliInvPutItem(inv, sword, ItemCliBagFindByServerId(102), 0), nullptr);
        }
    }
    static std::vector<uint32_t> Menu(uint32_t agent) {
        uint32_t codes[GM_CORE_MENU_MAX];
        const uint32_t n = GmCoreActionList(agent, codes);
        return std::vector<uint32_t>(codes, codes + n);
    }
};

TEST_F(GmCoreActionTest, DefaultActionAndMenuByWhatTheAgentIs) {
    struct Case {
        const char*           what;
        uint32_t              agent;
        bool                  weapon;
        uint32_t              instance;
        uint32_t              defaultAction;
        std::vector<uint32_t> menu;
    };
    const Case cases[] = {
        {"a dead enemy: walk to it", kDeadEnemy, true, 1, 1, {25, 3}},
        {"an animal with a weapon: attack", kAnimal, true, 1, 0, {24, 25, 3}},
        {"an animal without a weapon", kAnimal, false, 1, 1, {25, 3}},
        {"an animal player with a weapon", kAnimalPlayer, true, 1, 0, {24, 25, 28, 3}},
        {"an enemy with a weapon", kEnemy, true, 1, 0, {24, 25, 3}},
        {"an enemy player: no notify entry", kEnemyPlayer, true, 1, 0, {24, 25, 3}},
        {"a friend with the talking definition in an outpost", kFriend, false, 0, 2, {26, 25, 3}},
        {"the same friend in an explorable area", kFriend, false, 1, 1, {25, 3}},
        {"an ally", kAlly, false, 0, 1, {25, 3}},
        {"a henchman", kHenchman, false, 0, 1, {25, 3}},
        {"a trader", kTrader, false, 0, 2, {26, 25, 3}},
        {"a gadget", kGadget, false, 1, 5, {29, 25, 3}},
        {"a chest", kChest, false, 1, 3, {27, 25, 3}},
        {"another kind of view", kOther, false, 1, 6, {25, 3}},
        {"the player's own character", 5, true, 1, 1, {3}},
    };
    // Before the inventory arrives there is no weapon.
    MsCliTestSetInstanceType(1);
    EXPECT_EQ(GmCoreActionDefault(kEnemy), 1u);
    EXPECT_EQ(Menu(kEnemy), (std::vector<uint32_t>{25, 3}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arm(c.weapon);
        MsCliTestSetInstanceType(c.instance);
        if (c.agent != 5) {
            EXPECT_EQ(GmCoreActionDefault(c.agent), c.defaultAction);
        }
        EXPECT_EQ(Menu(c.agent), c.menu);
    }
    // While observing, or for an agent without a view, the menu is empty.
    MsCliPlaceholderSetObserving(1);
    EXPECT_TRUE(Menu(kEnemy).empty());
    MsCliPlaceholderSetObserving(0);
    EXPECT_TRUE(Menu(99).empty());
    // A dead player's menu has only the extra entry.
    AvCharSetStateFlags(5, CHARCLI_STATE_DEAD);
    me_->stateFlags = CHARCLI_STATE_DEAD;
    EXPECT_EQ(Menu(kEnemy), std::vector<uint32_t>{3});
}

TEST_F(GmCoreActionTest, EntryTextsFollowTheAgent) {
    struct Case {
        uint32_t code, agent, text;
    };
    const Case cases[] = {
        {24, kEnemy, 38887}, {25, kEnemy, 38890}, {25, kDeadEnemy, 38891}, {25, kChest, 38891},
        {26, kTrader, 38892}, {27, kChest, 38893}, {28, kEnemy, 38894}, {29, kGadget, 38895},
        {3, kEnemy, 38888},
    };
    for (const Case& c : cases) EXPECT_EQ(GmCoreActionEntryText(c.code, c.agent), c.text) << c.code << " " << c.agent;
}

// Each action's request, without and with the call key held (the ping
// flag), and the call key forbidden by the caller.
TEST_F(GmCoreActionTest, EachActionSendsItsRequest) {
    MsCliTestSetInstanceType(1);
    struct Case {
        const char*                        what;
        uint32_t                           action, agent;
        bool                               callKey, forbid;
        std::vector<std::vector<uint32_t>> sent;
    };
    const PathPoint dead = AgGetAgentPosition(kDeadEnemy);
    const Case cases[] = {
        {"attack", 0, kEnemy, false, false, {{44, kEnemy, 0}}},
        {"attack with the call key", 0, kEnemy, true, false, {{44, kEnemy, 1}}},
        {"attack, ping forbidden", 0, kEnemy, true, true, {{44, kEnemy, 0}}},
        {"approach a living character", 1, kAlly, false, false, {{57, kAlly}}},
        {"approach with the call key also pings", 1, kAlly, true, false, {{57, kAlly}, {40, 3, kAlly}}},
        {"approach a dead one: walk there", 1, kDeadEnemy, false, false, {{68, B(dead.x), B(dead.y), dead.plane}}},
        {"talk", 2, kTrader, true, false, {{63, kTrader, 1}}},
        {"open", 3, kChest, false, false, {{69, kChest, 0}}},
        {"use a gadget", 5, kGadget, true, false, {{87, kGadget, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_heldKeys.clear();
        if (c.callKey) g_heldKeys.insert(KeyOf(GM_CORE_CALL_ACTION));
        GmWalkSetPlayer(7);
        g_sent.clear();
        GmCoreActionDo(c.action, c.agent, c.forbid);
        std::vector<std::vector<uint32_t>> sent;
        for (const auto& w : g_sent)
            if (w[0] != 70) sent.push_back(w);  // the character's turns are not the action's
        EXPECT_EQ(sent, c.sent);
    }
    // Walking to the agent suspends key walking.
    EXPECT_NE(GmWalkGetState().mode & GM_WALK_MODE_SUSPENDED, 0u);
}

TEST_F(GmCoreActionTest, AttackOnlyInExplorableAreasAndTakesTheCandidateAsTarget) {
    MsCliTestSetInstanceType(0);
    GmCoreActionDo(GM_CORE_ACTION_ATTACK, kEnemy, false);
    EXPECT_EQ(Count(44), 0u);
    MsCliTestSetInstanceType(1);
    AvSelectSet(0, kEnemy);
    ASSERT_EQ(AvSelectGetCandidate(), kEnemy);
    GmCoreActionDo(GM_CORE_ACTION_ATTACK, kEnemy, false);
    EXPECT_EQ(Count(44), 1u);
    EXPECT_EQ(AvGetTargetAgent(), kEnemy);
    AvSelectSet(0, 0);
    GmCoreActionDo(GM_CORE_ACTION_ATTACK, kAnimal, false);
    EXPECT_EQ(AvGetTargetAgent(), 0u) << "an agent that is not the candidate stays untargeted";
}

TEST_F(GmCoreActionTest, NotifyBroadcastsTheAgentAndTheExtraEntryPings) {
    FrameRegisterBroadcast(FrameCreate(root_, 0, 2, Listen, 0, nullptr), GM_CORE_ACTION_NOTIFY_MSG);
    g_notes.clear();
    GmCoreActionDo(GM_CORE_ACTION_NOTIFY, kEnemyPlayer, false);
    const Note* n = Last(GM_CORE_ACTION_NOTIFY_MSG - FRAME_MSG_UI_NOTIFY);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->wparam, uintptr_t(kEnemyPlayer));
    g_sent.clear();
    GmCoreActionChoose(GM_CORE_MENU_EXTRA, kEnemy);
    GmCoreActionChoose(GM_CORE_MENU_EXTRA, kDeadEnemy);
    GmCoreActionChoose(GM_CORE_MENU_ACTION_BASE + GM_CORE_ACTION_TALK, kTrader);
    EXPECT_EQ(g_sent, (std::vector<std::vector<uint32_t>>{{40, 10, kEnemy}, {40, 0, kDeadEnemy}, {63, kTrader, 0}}));
}

// The menu frame: the entries of its agent as its list opens, the entry
// chosen performed on the agent, and the single empty entry for a subject
// without entries.
TEST_F(GmCoreActionTest, TheMenuListsTheSubjectsEntriesAndPerformsTheChosenOne) {
    MsCliTestSetInstanceType(1);
    const FrameId menu = FrameCreate(root_, GM_CORE_MENU_STYLE, 3, GmCoreActionMenuProc, 0, nullptr);
    const FrameId list = FrameGetChild(menu, 0);
    ASSERT_NE(list, 0u);
    auto open = [&] {
        FrameNotifyParent(list, CTL_DROPLIST_OPENED, 0, 0);
        uint32_t count = 0;
        FrameSendMessage(list, CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&count), 0);
        std::vector<uint32_t> values;
        for (uint32_t i = 0; i < count; ++i) values.push_back(CtlDropListGetItemValue(list, i));
        return values;
    };
    FrameSendMessage(menu, GM_CORE_MENU_MSG_AGENT, kChest, 0);
    EXPECT_EQ(open(), (std::vector<uint32_t>{27, 25, 3}));
    g_sent.clear();
    FrameNotifyParent(list, CTL_DROPLIST_CHANGED, 0, 0);  // the first entry: open
    EXPECT_EQ(g_sent, (std::vector<std::vector<uint32_t>>{{69, kChest, 0}}));
    // Another subject: the name has no entries.
    FrameSendMessage(menu, GM_CORE_MENU_MSG_NAME, reinterpret_cast<uintptr_t>(u"Somebody"), 0);
    EXPECT_EQ(open(), std::vector<uint32_t>{0}) << "the empty entry";
    g_sent.clear();
    FrameNotifyParent(list, CTL_DROPLIST_CHANGED, 0, 0);
    EXPECT_TRUE(g_sent.empty());
    // An agent that leaves while the menu is open is not acted on.
    FrameSendMessage(menu, GM_CORE_MENU_MSG_AGENT, kTrader, 0);
    EXPECT_EQ(open(), (std::vector<uint32_t>{26, 25, 3}));
    AvCharDestroy(kTrader);
    g_sent.clear();
    FrameNotifyParent(list, CTL_DROPLIST_CHANGED, 0, 0);
    EXPECT_TRUE(g_sent.empty());
    FrameDestroy(menu);
}

// Every entry text of the menu, and its empty entry, is in the game data.
TEST(GmCoreActionTexts, EveryMenuTextIsInTheGameData) {
    std::map<uint32_t, std::string> texts = GameDataTexts();
    ASSERT_FALSE(texts.empty());
    for (uint32_t id = GM_CORE_TEXT_ATTACK; id <= GM_CORE_TEXT_GADGET; ++id) EXPECT_FALSE(texts[id].empty()) << id;
}

}  // namespace
