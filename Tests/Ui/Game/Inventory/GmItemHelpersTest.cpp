// The item helpers: slot masks, the two ids of the controlled character and
// of an active hero, and the requests equipping and moving send (character
// client words as sent, item client requests as the loopback server reads
// them), including the moves that send nothing and a move of an item the
// server took away.
#include "Client/State/CharCliHero.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Game/GmGoldSplit.h"
#include "Ui/Game/GmItemDrops.h"
#include "Ui/Game/GmItemHelpers.h"

namespace {

using charclitest::Loopback;
using charclitest::Wire;

TEST(GmItemMasks, ArmourIsBits2To8AndWeaponsBits0And1) {
    const struct {
        uint32_t mask;
        bool     armor, weapon;
    } cases[] = {{0x3, false, true}, {0x1, false, true}, {0x100, true, false}, {0x4, true, false},
                 {0x1FF, true, true}, {0, false, false}, {0x80, true, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(GmItemMaskHasArmor(c.mask), c.armor) << c.mask;
        EXPECT_EQ(GmItemMaskHasWeapon(c.mask), c.weapon) << c.mask;
    }
}

class GmItemHelpersTest : public InvFixture {
protected:
    static constexpr uint32_t kHero = 40, kHeroInventory = 41;
    ItemCliInventory* heroInv = nullptr;
    std::unique_ptr<Loopback> lb;
    void SetUp() override {
        InvFixture::SetUp();
        CharCliGet()->heroes->active.push_back(CharCliHeroRecord{3, kHero, kHeroInventory, 0, 0, 0, 0, 0, 0});
        heroInv = ItemCliInvCreate(kHeroInventory, 1);  // not the controlled one
        Equipment(inv, 102);
        Equipment(heroInv, 202);
        lb = std::make_unique<Loopback>(kChan, channel_);
        ItemCliSetConnection(lb->conn);
        g_sent.clear();
    }
    void TearDown() override {
        ItemCliSetConnection(nullptr);
        lb.reset();
        ItemCliInvRemove(kHeroInventory);
        CharCliGet()->heroes->active.clear();
        InvFixture::TearDown();
    }
    static void Equipment(ItemCliInventory* to, uint32_t bagId) {
        ItemClient::CBag* e = ItemCliBagNew();
        ItemCliBagInit(e, 2, 0, bagId, 9, nullptr);
        ASSERT_EQ(ItemCliInvAddBag(to, e), nullptr);
    }
    void Equipped(ItemCliInventory* on, uint32_t item, uint32_t slot) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(item, 1, 2, 0, 0, 1, 0, 0, 0, &existed);
        ItemCliItemSetName(it, 0, 1, u"Sword", {});
        ASSERT_EQ(ItemCliInvPutItem(on, it, on->equipment, slot), nullptr);
    }
    std::vector<uint8_t> ItemRequests() { return lb->Sent(); }
};

TEST_F(GmItemHelpersTest, TheTwoIdsOfTheControlledCharacterAndOfAnActiveHero) {
    EXPECT_EQ(GmItemGetAgentEquipment(5), 5u);
    EXPECT_EQ(GmItemGetAgentEquipment(kHero), kHeroInventory);
    EXPECT_EQ(GmItemGetAgentEquipment(77), 0u);
    EXPECT_EQ(GmItemGetEquipmentOwner(5), 5u);
    EXPECT_EQ(GmItemGetEquipmentOwner(kHeroInventory), kHero);
    EXPECT_EQ(GmItemGetEquipmentOwner(kHero), 0u) << "an agent id is no inventory agent id";
}

TEST_F(GmItemHelpersTest, EquippingGoesToTheControlledCharacterOrTheHero) {
    Item(21, 2, 1);
    GmItemEquip(21, 5);
    GmItemEquip(21, kHero);
    EXPECT_EQ(g_sent, (std::vector<std::vector<uint32_t>>{{54, 21}, {55, kHero, 21}}));
}

// Each move and what it sends: item client requests by their bytes,
// character client requests by their words.
TEST_F(GmItemHelpersTest, MovesSendTheRequestTheItemCallsFor) {
    Bag(1, 101, 5);
    Item(7, 11, 5);                       // a stack of 5 at bag 0 slot 7
    Equipped(inv, 30, 0);
    Equipped(heroInv, 31, 1);
    // A bag item forming bag 2, empty, and one forming bag 3 with an item.
    for (const auto& [item, index, count] : {std::tuple{50u, 2u, 0u}, std::tuple{51u, 3u, 1u}}) {
        Item(item, 3, 1);
        ItemClient::CBag* b = ItemCliBagNew();
        ItemCliBagInit(b, 1, index, 300 + item, 4, ItemCliFindItem(item));
        ASSERT_EQ(ItemCliInvAttachProvidedBag(inv, b, index), nullptr);
        for (uint32_t i = 0; i < count; ++i) Item(60 + i, 11, 1, b, int32_t(i));
    }
    const struct {
        const char*                         what;
        uint32_t                            item, quantity;
        int32_t                             bag;
        uint32_t                            slot;
        std::vector<uint8_t>                itemBytes;
        std::vector<std::vector<uint32_t>>  charWords;
    } cases[] = {
        {"the whole stack", 7, 5, 1, 2, Wire(120).W32(7).W32(101).W32(2).b, {}},
        {"part of the stack", 7, 2, 1, 3, Wire(123).W32(7).W32(2).W32(101).W32(3).b, {}},
        {"onto its own slot", 7, 5, 0, 7, {}, {}},
        {"more than the stack", 7, 6, 1, 3, {}, {}},
        {"to a bag index without a bag", 7, 5, 9, 0, {}, {}},
        {"an empty bag item", 50, 1, 1, 4, Wire(131).W32(50).W32(101).W32(5).b, {}},
        {"a bag item holding items", 51, 1, 1, 4, {}, {}},
        {"an equipped item", 30, 1, 1, 0, {}, {{85, 0, 101, 0}}},
        {"a hero's equipped item", 31, 1, 0, 255, {}, {{86, kHero, 1, 100, 255}}},
        {"a gone item", 99, 1, 1, 0, {}, {}},
    };
    for (const auto& c : cases) {
        g_sent.clear();
        g_log.clear();
        GmItemMove(c.item, c.quantity, c.bag, c.slot);
        EXPECT_EQ(ItemRequests(), c.itemBytes) << c.what;
        EXPECT_EQ(g_sent, c.charWords) << c.what;
    }
    EXPECT_EQ(g_log.size(), 1u);
    if (!g_log.empty()) {
        EXPECT_NE(g_log[0].find("item 99 is gone"), std::string::npos) << g_log[0];
    }
}

TEST_F(GmItemHelpersTest, AMoveToAnyBagTakesTheFirstWithRoomAndNoneWhenAllAreFull) {
    ItemClient::CBag* small = Bag(1, 101, 1);
    Item(7, 11, 5);
    Item(8, 11, 1, small, 0);  // bag 1 full
    for (uint32_t s = 0; s < 20; ++s)
        if (s != 7) Item(100 + s, 11, 1, nullptr, int32_t(s));
    // Bag 0 holds 20 of 20 and bag 1 1 of 1: nothing has room.
    GmItemMove(8, 1, GM_ITEM_ANY_BAG, GM_ITEM_ANY_SLOT);
    EXPECT_TRUE(ItemRequests().empty());
    ItemCliInvTakeItem(inv, ItemCliFindItem(8));
    GmItemMove(7, 5, GM_ITEM_ANY_BAG, GM_ITEM_ANY_SLOT);
    EXPECT_EQ(ItemRequests(), Wire(120).W32(7).W32(101).W32(255).b);
}

// The game view's answers to the inventory windows' drops, on a frame that
// answers them as the view does: equip and move broadcasts become the
// helpers' requests; a split move asks through child 107 and moves the
// count chosen to the bag and slot of the drop; an item or agent the server
// took away in the meantime sends nothing.
uint32_t DropAnswerProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    uint32_t result = 0;
    if (GmItemDropsMessage(rec, w, l, &result)) return result;
    return FrameCallNext(rec, w, l);
}

class GmItemDropsTest : public GmItemHelpersTest {
protected:
    FrameId view = 0;
    void SetUp() override {
        GmItemHelpersTest::SetUp();
        view = FrameCreate(root_, 0, 41, DropAnswerProc, 0, nullptr);
        GmItemDropsSubscribe(view, true);
        Bag(1, 101, 5);
    }
    void TearDown() override {
        if (FrameIsValid(view)) FrameDestroy(view);
        GmItemHelpersTest::TearDown();
    }
    static void Drop(uint32_t code, std::vector<uint32_t> words) {
        FrameBroadcast(code, reinterpret_cast<uintptr_t>(words.data()), 0);
    }
    FrameId Dialog() const { return FrameGetChild(view, GM_ITEM_DROP_CHILD_SPLIT); }
};

TEST_F(GmItemDropsTest, EquipAndWholeMovesBecomeTheHelpersRequests) {
    Item(21, 2, 1);
    Item(7, 11, 5);
    Drop(GM_ITEM_DROP_EQUIP, {21, 5});
    Drop(GM_ITEM_DROP_EQUIP, {21, kHero});
    EXPECT_EQ(g_sent, (std::vector<std::vector<uint32_t>>{{54, 21}, {55, kHero, 21}}));
    Drop(GM_ITEM_DROP_MOVE, {7, 1, 255, 0});
    EXPECT_EQ(ItemRequests(), Wire(120).W32(7).W32(101).W32(255).b) << "the whole stack of 5";
    EXPECT_EQ(Dialog(), 0u);
}

TEST_F(GmItemDropsTest, ASplitMoveAsksAndMovesTheChosenCountToTheDropsBagAndSlot) {
    Item(7, 11, 5);
    Drop(GM_ITEM_DROP_MOVE, {7, 1, 3, 1});
    const FrameId d = Dialog();
    ASSERT_NE(d, 0u);
    EXPECT_TRUE(ItemRequests().empty()) << "nothing moves before the count is chosen";
    const GmItemSplitState* st = GmItemSplitGetState(d);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->item, 7u);
    EXPECT_EQ(st->caller[0], 1u);
    EXPECT_EQ(st->caller[1], 3u);
    Type(FrameGetChild(d, GM_ITEM_SPLIT_CHILD_EDIT), u"2");
    Press(FrameGetChild(d, GM_ITEM_SPLIT_CHILD_OK));
    EXPECT_EQ(ItemRequests(), Wire(123).W32(7).W32(2).W32(101).W32(3).b);
    EXPECT_EQ(Dialog(), 0u);
    // All of it: the whole-stack move.
    Drop(GM_ITEM_DROP_MOVE, {7, 1, 4, 1});
    ASSERT_NE(Dialog(), 0u);
    Press(FrameGetChild(Dialog(), GM_ITEM_SPLIT_CHILD_MAX));
    Press(FrameGetChild(Dialog(), GM_ITEM_SPLIT_CHILD_OK));
    EXPECT_EQ(ItemRequests(), Wire(120).W32(7).W32(101).W32(4).b);
}

TEST_F(GmItemDropsTest, DropsOfWhatTheServerTookAwaySendNothingAndLog) {
    Item(21, 2, 1);
    Item(7, 11, 5);
    g_log.clear();
    Drop(GM_ITEM_DROP_EQUIP, {99, 5});
    Drop(GM_ITEM_DROP_EQUIP, {21, 77});          // no hero of the party
    Drop(GM_ITEM_DROP_MOVE, {99, 1, 255, 0});
    Drop(GM_ITEM_DROP_MOVE, {7, 21, 255, 0});    // no such bag index
    EXPECT_TRUE(g_sent.empty());
    EXPECT_TRUE(ItemRequests().empty());
    EXPECT_EQ(g_log.size(), 4u);
    // The count is chosen, then the stack shrinks below it, then it goes.
    Drop(GM_ITEM_DROP_MOVE, {7, 1, 3, 1});
    ASSERT_NE(Dialog(), 0u);
    const GmItemSplitAnswer four{7, 4};
    FrameNotifyParent(Dialog(), GM_ITEM_SPLIT_NOTIFY_SPLIT, reinterpret_cast<uintptr_t>(&four), 0);
    Requantify(7, 3);
    FrameNotifyParent(Dialog(), GM_ITEM_SPLIT_NOTIFY_SPLIT, reinterpret_cast<uintptr_t>(&four), 0);
    EXPECT_EQ(ItemRequests(), Wire(123).W32(7).W32(4).W32(101).W32(3).b) << "only the first answer fits";
    ItemCliInvTakeItem(inv, ItemCliFindItem(7));
    ItemCliItemDestroy(ItemCliFindItem(7));
    if (FrameIsValid(Dialog())) FrameNotifyParent(Dialog(), GM_ITEM_SPLIT_NOTIFY_SPLIT, reinterpret_cast<uintptr_t>(&four), 0);
    EXPECT_TRUE(ItemRequests().empty());
}

}  // namespace
