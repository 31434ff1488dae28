// The agent doll: the display options of the player's doll by visibility
// word, instance type and map flags; showing an agent (the same agent
// twice, agent 0, the controlled character's equipment); the drops it
// takes (an active hero refuses armour but takes a weapon, stored gold
// only while some can be withdrawn) and the equip broadcast; the item
// notifications; and the inner doll's messages as caller errors.
#include <gtest/gtest.h>

#include "Engine/Model/PlaceholderCps.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Game/GmAgentDoll.h"
#include "Ui/Game/Inventory/InvSlot.h"

namespace {

constexpr uint32_t kHero = 40, kHeroInventory = 41;

class GmAgentDollTest : public InvFixture {
protected:
    void SetUp() override {
        InvFixture::SetUp();
        CharCliGet()->heroes->active.push_back(CharCliHeroRecord{3, kHero, kHeroInventory, 0, 0, 0, 0, 0, 0});
        heroInv = ItemCliInvCreate(kHeroInventory, 1);
    }
    void TearDown() override {
        if (doll && FrameIsValid(doll)) FrameDestroy(doll);
        ItemCliInvRemove(kHeroInventory);
        CharCliGet()->heroes->active.clear();
        InvFixture::TearDown();
    }
    FrameId Make(uint32_t style, uint32_t agent) {
        doll = FrameCreate(root_, style, 7, GmAgentDollProc, 0, nullptr);
        FrameSetRect(doll, {0, 0}, {100, 200});
        if (agent) FrameSendMessage(doll, GM_AGENT_DOLL_MSG_AGENT, agent, 0);
        return doll;
    }
    GmAgentDollView View() const {
        GmAgentDollView v{};
        EXPECT_TRUE(GmAgentDollGetView(doll, &v));
        return v;
    }
    int32_t Ask(uint32_t kind, uint32_t value) const {
        int32_t answer = -1;
        const FrameDragRecord d{0, 0, kind, &value, reinterpret_cast<uintptr_t>(&answer), 0, 0};
        FrameDispatch(doll, FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&d), 0);
        return answer;
    }
    ItemCliInventory* heroInv = nullptr;
    FrameId           doll = 0;
};

TEST(GmAgentDollOptions, TheVisibilityBitsByInstanceTypeMapFlagsAndEmblem) {
    constexpr uint32_t E = GM_DOLL_OPT_HIDE_EMBLEM, H = GM_DOLL_OPT_HIDE_HELM, C1 = GM_DOLL_OPT_HIDE_COSTUME1,
                       C2 = GM_DOLL_OPT_HIDE_COSTUME2;
    const struct {
        uint32_t v, t, flags;
        bool     emblem;
        uint32_t want;
    } cases[] = {
        {0xFF, 1, 0, false, 0},                 // everything shown
        {0x00, 1, 0, false, E | H | C1 | C2},   // nothing shown
        {0x20, 1, 0, false, E | H | C1 | C2},   // bit 4 clear, bit 5 set: explorable hides Costume1
        {0x20, 0, 0, false, E | H | C2},        // ... a town shows it
        {0x55, 1, 0, false, 0},                 // explorable reads bits 0, 2, 4, 6
        {0x55, 0, 0, false, E | H | C1 | C2},   // towns read bits 1, 3, 5, 7
        {0xFF, 2, 0, false, 0},                 // another instance type: nothing hidden
        {0xFF, 1, 0x40000, false, C1 | C2},     // team colours hide the costumes
        {0xFF, 1, 0x40040000, false, 0},        // ... unless 0x40000000 is set too
        {0xFF, 0, 0x40000, false, 0},           // ... and only in an explorable area
        {0x00, 1, 0, true, H | C1 | C2},        // a stored emblem shows the emblem and hides the costumes
        {0xFF, 2, 0, true, C1 | C2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GmAgentDollDisplayOptions(c.v, c.t, c.flags, c.emblem), c.want)
            << std::hex << c.v << " t " << c.t << " flags " << c.flags << " emblem " << c.emblem;
}

TEST_F(GmAgentDollTest, ShowingAnAgentFillsTheSlotsOnceAndAgentZeroDisablesTheDoll) {
    ItemClient::CBag* e = ItemCliBagNew();
    ItemCliBagInit(e, 2, 0, 90, 9, nullptr);
    ASSERT_EQ(ItemCliInvAddBag(inv, e), nullptr);
    bool existed = false;
    ItemClient::CItem* sword = ItemCliItemSetInfo(301, 1, 2, 0, 0, 1, 0, 0, 0, &existed);
    ItemCliItemSetName(sword, 0, 1, u"Sword", {});
    ASSERT_EQ(ItemCliInvPutItem(inv, sword, inv->equipment, 0), nullptr);
    Make(0, 0);
    EXPECT_FALSE(FrameIsEnabled(View().inner));
    FrameSendMessage(doll, GM_AGENT_DOLL_MSG_AGENT, 5, 0);
    GmAgentDollView v = View();
    EXPECT_EQ(v.agent, 5u);
    EXPECT_TRUE(FrameIsEnabled(v.inner));
    EXPECT_EQ(v.doll.slotItem[0], 301u);
    const uint32_t sets = v.doll.appearanceSets;
    // The same agent again rebuilds nothing.
    FrameSendMessage(doll, GM_AGENT_DOLL_MSG_AGENT, 5, 0);
    EXPECT_EQ(View().doll.appearanceSets, sets);
    // The item leaving its slot empties the doll's; coming back fills it.
    const uint32_t left[3] = {5, 301, 0};
    FrameBroadcast(0x100000EFu, reinterpret_cast<uintptr_t>(left), 0);
    EXPECT_EQ(View().doll.slotItem[0], 0u);
    const uint32_t placed[4] = {5, 301, 0, 1};
    FrameBroadcast(0x100000ECu, reinterpret_cast<uintptr_t>(placed), 0);
    EXPECT_EQ(View().doll.slotItem[0], 301u);
    // Another agent's equipment is not this doll's.
    const uint32_t other[4] = {kHeroInventory, 301, 1, 1};
    FrameBroadcast(0x100000ECu, reinterpret_cast<uintptr_t>(other), 0);
    EXPECT_EQ(View().doll.slotItem[1], 0u);
    FrameSendMessage(doll, GM_AGENT_DOLL_MSG_AGENT, 0, 0);
    EXPECT_FALSE(FrameIsEnabled(View().inner));
}

TEST_F(GmAgentDollTest, AHeroRefusesArmourButTakesAWeaponAndStoredGoldNeedsSomethingToWithdraw) {
    Item(310, 2, 1);   // a weapon
    Item(311, 19, 1);  // chest armour
    Item(312, 11, 1);  // not equippable
    Make(0, kHero);
    EXPECT_EQ(Ask(INV_DRAG_ITEM, 310), int32_t(INV_DROP_EQUIP));
    EXPECT_EQ(Ask(INV_DRAG_ITEM, 311), int32_t(INV_DROP_REFUSE));
    EXPECT_EQ(Ask(INV_DRAG_GOLD_STORED, 10), int32_t(INV_DROP_REFUSE));  // not the player's own doll
    FrameDestroy(doll);
    Make(0, 5);
    EXPECT_EQ(Ask(INV_DRAG_ITEM, 311), int32_t(INV_DROP_EQUIP));
    EXPECT_EQ(Ask(INV_DRAG_ITEM, 312), int32_t(INV_DROP_REFUSE));
    Gold(0, 0);
    EXPECT_EQ(Ask(INV_DRAG_GOLD_STORED, 10), int32_t(INV_DROP_REFUSE));
    Gold(0, 500);
    EXPECT_EQ(Ask(INV_DRAG_GOLD_STORED, 10), int32_t(INV_DROP_SWALLOW));
    // A drop equips through the inventory: the broadcast names the item and the agent.
    std::vector<uint32_t> heard;
    DeepGuard guard([&](uint32_t code, uintptr_t payload) {
        if (code == 0x9c) heard.assign(reinterpret_cast<const uint32_t*>(payload), reinterpret_cast<const uint32_t*>(payload) + 2);
    });
    uint32_t item = 310;
    int32_t  answer = 0;
    const FrameDragRecord d{0, 0, INV_DRAG_ITEM, &item, reinterpret_cast<uintptr_t>(&answer), 0, 0};
    FrameDispatch(doll, FRAME_MSG_DROPPED, reinterpret_cast<uintptr_t>(&d), 0);
    EXPECT_EQ(heard, (std::vector<uint32_t>{310, 5}));
}

TEST_F(GmAgentDollTest, TheGlowColourAndPoseReachTheInnerDoll) {
    Make(GM_AGENT_DOLL_STYLE_GLOW, 0);
    const GmDollGlowRecord colour{0xFF112233, 1};
    FrameSendMessage(doll, GM_AGENT_DOLL_MSG_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    GmAgentDollView v = View();
    EXPECT_EQ(GmDollGlowTarget(v.doll), 0xFF112233u);
    EXPECT_EQ(v.doll.hiddenParts, 0xFFFFFFFFu);  // no agent: the default look, hidden
    const GmDollPresetRecord pose{3, 1};
    FrameSendMessage(doll, GM_AGENT_DOLL_MSG_POSE, reinterpret_cast<uintptr_t>(&pose), 0);
    v = View();
    EXPECT_EQ(GmDollAimedPreset(v.doll), 3u);
    EXPECT_EQ(v.doll.hiddenParts, 0xFFFFFF70u);
    FrameSendMessage(doll, GM_AGENT_DOLL_MSG_SELECTED, 1, 0);
    EXPECT_EQ(View().overlay, 2u);
}

using GmAgentDollDeathTest = GmAgentDollTest;
TEST_F(GmAgentDollDeathTest, TheInnerDollsMessagesAreCallerErrors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Make(0, 0);
    for (uint32_t msg : {70u, 76u, 83u})
        EXPECT_DEATH(FrameSendMessage(doll, msg, 0, 0), "Assertion") << msg;
}

}  // namespace
