// The merchant buy page: the goods listed, the first one shown in the
// detail row, the quantity limits by gold and kind of good, the buy button
// only while affordable, the one request it sends (as the character client
// sends it), the done and failed notices of its own kind, a good worth more
// than the shared rounding reaches, and a character that cannot trade.
#include "Ui/Game/Vendor/VnBuy.h"

#include "Client/State/CharCliRequest.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/ClientStateBind.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/Vendor/VnItem.h"
#include "Ui/Game/Vendor/VnPrice.h"
#include "Ui/Game/Vendor/VnQuantity.h"

using namespace vntest;

namespace {

constexpr uint32_t kNpc = 300, kSword = 21, kArrows = 22, kGem = 23;

class VnBuyTest : public VnTest {
protected:
    std::vector<uint32_t> goods{kSword, kArrows, kGem};
    VnBuyRecord           record{};
    void SetUp() override {
        VnTest::SetUp();
        ItemCliBindTextSystem();
        Good(kSword, 5, 0);
        Good(kArrows, 1, VN_ITEM_FLAG_STACKABLE);
        Good(kGem, 3000000, 0);  // 2 x value lies past the shared rounding's range
        Gold(95);
        record = {{VN_KIND_BUY, kNpc, 0, 1}, 1.0f, uint32_t(goods.size()), goods.data(), u"", 0};
    }
    void TearDown() override {
        FrameDestroyChildren(root);
        for (uint32_t item : {kSword, kArrows, kGem})
            if (ItemClient::CItem* it = ItemCliFindItem(item)) ItemCliItemDestroy(it);
        ItemCliSetTextHooks(nullptr);
        VnTest::TearDown();
    }
    static void Good(uint32_t item, uint32_t value, uint32_t flags) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(item, 1, 2, 0, 0, 1, 0, flags, 0, &existed);
        ASSERT_NE(it, nullptr);
        ItemCliItemSetName(it, value, 1, u"Good", {});
    }
    FrameId Open() {
        Service(&record);
        return Page(0);
    }
    FrameId In(uint32_t id) const { return FrameGetChild(Page(0), id); }
    FrameId List() const { return CtlViewGetContent(In(VN_BUY_CHILD_LIST)); }
    FrameId Detail() const { return In(VN_BUY_CHILD_DETAIL); }
    FrameId Quantity() const { return FrameGetChild(Detail(), VN_BUY_ROW_CHILD_QUANTITY); }
    bool    BuyShown() const { return FrameIsShown(In(VN_BUY_CHILD_BUY)); }
    void    Pick(uint32_t item) {
        FrameMouseRecord press{FRAME_BUTTON_LEFT, 0, 5, 5, 1, 0, 0};
        FrameDispatch(CtlFrameListGetItem(List(), item), FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&press), 0);
    }
    uint32_t Maximum() const {
        // The entry keeps no query for its maximum: setting a huge value clamps to it.
        FrameSendMessage(Quantity(), VN_QUANTITY_MSG_SET, 0xFFFFFFFF, 0);
        uint32_t v = 0;
        FrameSendMessage(Quantity(), VN_QUANTITY_MSG_GET, reinterpret_cast<uintptr_t>(&v), 0);
        return v;
    }
    uint32_t DetailTotal() const {
        uint32_t shown = 0;
        FrameSendMessage(FrameGetChild(Detail(), VN_BUY_ROW_CHILD_GOLD), GM_GOLD_MSG_GET_AMOUNT, 0,
                         reinterpret_cast<uintptr_t>(&shown));
        return shown;
    }
    // What the character client sends for that purchase.
    static std::vector<uint32_t> Purchase(uint32_t item, uint32_t quantity, uint32_t gold) {
        const size_t before = Sent().size();
        const uint32_t items[1] = {item}, quantities[1] = {quantity};
        CharCliSendMerchantTransaction(VN_KIND_BUY, gold, 0, nullptr, nullptr, 0, 1, items, quantities);
        std::vector<uint32_t> words = Sent().back();
        Sent().resize(before);
        return words;
    }
};

TEST_F(VnBuyTest, ItListsTheGoodsAndBuysTheChosenQuantityOnceAffordable) {
    EXPECT_EQ(VnServiceTable(VN_KIND_BUY).proc, VnBuyProc);
    ASSERT_TRUE(FrameIsValid(Open()));
    for (uint32_t item : goods) EXPECT_TRUE(FrameIsValid(CtlFrameListGetItem(List(), item))) << item;
    // The first good is the selection: 95 gold at price 10 buy at most 9.
    EXPECT_EQ(VnItemGetItem(Detail()), kSword);
    EXPECT_TRUE(BuyShown());
    EXPECT_EQ(DetailTotal(), 10u);
    EXPECT_EQ(Maximum(), 9u);
    FrameSendMessage(Quantity(), VN_QUANTITY_MSG_SET, 3, 0);
    FrameNotifyParent(Quantity(), VN_QUANTITY_NOTIFY_CHANGED, 3, 0);
    EXPECT_EQ(DetailTotal(), 30u);
    Click(In(VN_BUY_CHILD_BUY));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Purchase(kSword, 3, 30)}));
    EXPECT_EQ(Sent()[0][0], 83u);
    // Another kind's failure is not this page's; its own shows the box.
    const uint32_t other[2] = {11, 3}, mine[2] = {VN_KIND_BUY, 3};
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(other), 0);
    EXPECT_TRUE(Boxes().empty());
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(mine), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].childId, uint32_t(VN_BUY_CHILD_ERROR));
    EXPECT_EQ(Boxes()[0].text, Encoded(TextEncodeId(1083)));
    // A second answer finds nothing pending.
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(mine), 0);
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(VnBuyTest, LimitsFollowTheGoldAndTheKindOfGood) {
    Open();
    Gold(100000);
    FrameBroadcast(VN_NOTE_GOLD, 0, 0);
    EXPECT_EQ(Maximum(), 10u);  // a single good: at most 10
    Pick(kArrows);
    EXPECT_EQ(VnItemGetItem(Detail()), kArrows);
    EXPECT_EQ(Maximum(), 250u);  // stackable: at most 250
    // Too poor for one: the maximum stays 1 and the button hides; gold
    // arriving brings it back.
    Pick(kSword);
    Gold(5);
    FrameBroadcast(VN_NOTE_GOLD, 0, 0);
    EXPECT_EQ(Maximum(), 1u);
    EXPECT_FALSE(BuyShown());
    Gold(10);
    FrameBroadcast(VN_NOTE_GOLD, 0, 0);
    EXPECT_TRUE(BuyShown());
}

TEST_F(VnBuyTest, AGoodPastTheRoundingsRangeIsShownUnaffordableAndNeverBought) {
    Open();
    Gold(100000);
    FrameBroadcast(VN_NOTE_GOLD, 0, 0);
    Pick(kGem);
    EXPECT_EQ(VnItemGetItem(Detail()), kGem);
    EXPECT_EQ(DetailTotal(), 6000000u);
    EXPECT_FALSE(BuyShown());
    Click(In(VN_BUY_CHILD_BUY));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(VnBuyTest, ACharacterThatCannotTradeSendsNothingAndExitClosesTheFrame) {
    Open();
    character->stateFlags |= CHARCLI_STATE_DEAD;
    Click(In(VN_BUY_CHILD_BUY));
    EXPECT_TRUE(Sent().empty());
    // Nothing is pending, so a done notice plays nothing and changes nothing.
    const uint32_t done[1] = {VN_KIND_BUY};
    FrameBroadcast(VN_NOTE_REQUEST_DONE, reinterpret_cast<uintptr_t>(done), 0);
    const FrameId window = Vendor();
    Click(In(VN_BUY_CHILD_EXIT));
    EXPECT_FALSE(FrameIsValid(window));
}

TEST_F(VnBuyTest, AMerchantGreetingThePlayerBeforeTheInventoryArrivesOffersNothingAffordable) {
    ItemCliInvRemove(kPlayer);
    inv = nullptr;
    ASSERT_TRUE(FrameIsValid(Open()));
    EXPECT_EQ(VnItemGetItem(Detail()), kSword);
    EXPECT_FALSE(BuyShown());
    inv = ItemCliInvCreate(kPlayer, 0);  // the fixture's tear-down removes it
}

// Goods the item client was never told about (a merchant's list names only
// ids): the page lists them and shows the first, but offers no purchase
// of one, whatever the gold; a known good beside them still sells.
TEST_F(VnBuyTest, AGoodTheItemClientDoesNotKnowIsNeverOffered) {
    std::vector<uint32_t> mixed{70, kSword, 71};
    record = {{VN_KIND_BUY, kNpc, 0, 1}, 1.0f, uint32_t(mixed.size()), mixed.data(), u"", 0};
    ASSERT_TRUE(FrameIsValid(Open()));
    Gold(100000);
    FrameBroadcast(VN_NOTE_GOLD, 0, 0);
    EXPECT_EQ(VnItemGetItem(Detail()), 70u);
    EXPECT_FALSE(BuyShown());
    Click(In(VN_BUY_CHILD_BUY));
    EXPECT_TRUE(Sent().empty());
    Pick(kSword);
    EXPECT_TRUE(BuyShown());
    Pick(71);
    EXPECT_FALSE(BuyShown());
    Click(In(VN_BUY_CHILD_BUY));
    EXPECT_TRUE(Sent().empty());
    Pick(kSword);
    Click(In(VN_BUY_CHILD_BUY));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Purchase(kSword, 1, 10)}));
}

}  // namespace
