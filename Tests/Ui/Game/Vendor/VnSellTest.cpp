// The vendor inventory pane and the merchant sell page: the bag order, the
// pane's rows by bag with the unlisted kind left out, the selection moving
// forward then backward as rows go and bags hide, the filter's disabled
// rows never picked by the pane, the sale of a whole stack (message 80)
// or part of it (83), the confirmation of a marked item, an item worth
// nothing, and the done and failed notices of the page's own kind.
#include "Ui/Game/Vendor/VnSell.h"

#include "Client/State/CharCliRequest.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/ClientStateBind.h"
#include "Shell/Pr.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/Vendor/VnBagSelect.h"
#include "Ui/Game/Vendor/VnBuy.h"
#include "Ui/Game/Vendor/VnItem.h"
#include "Ui/Game/Vendor/VnPlayerInventory.h"
#include "Ui/Game/Vendor/VnPrice.h"
#include "Ui/Game/Vendor/VnQuantity.h"

using namespace vntest;

namespace {

// The pouches are items too. Their ids and those of the goods stay below 50, the end of the range
// that TearDown sweeps.
constexpr uint32_t kNpc = 300, kPouch0 = 40, kPouch1 = 41;
constexpr uint32_t kA = 1, kB = 2, kC = 3, kHidden = 4;

TEST(VnBagOrder, WalksEquipmentThenTheFiveBagsAround) {
    uint32_t bag = VN_BAG_EQUIPMENT;
    std::vector<uint32_t> forward, back;
    // Seven steps go once round the ring of six and one further, which shows the wrap from 21 to
    // 0.
    for (int i = 0; i < 7; ++i) forward.push_back(bag = VnInvBagNext(bag));
    // Starts from bag 0, where the forward walk stopped, so the first step back must wrap to 21.
    for (int i = 0; i < 7; ++i) back.push_back(bag = VnInvBagPrev(bag));
    EXPECT_EQ(forward, (std::vector<uint32_t>{0, 1, 2, 3, 4, 21, 0}));
    EXPECT_EQ(back, (std::vector<uint32_t>{21, 4, 3, 2, 1, 0, 21}));
    // Headers are list children 0..5, sub-lists 7..12.
    EXPECT_EQ(VnInvGroupId(VN_BAG_EQUIPMENT, 0), 0u);
    // The id is the base plus the bag's place in the walk: equipment has place 0 and bag n has
    // place n + 1, so bag 4 gives 5 from base 0, and bag 0 gives 8 from base 7.
    EXPECT_EQ(VnInvGroupId(4, 0), 5u);
    EXPECT_EQ(VnInvGroupId(VN_BAG_EQUIPMENT, 7), 7u);
    EXPECT_EQ(VnInvGroupId(0, 7), 8u);
}

// Gives the player two real bags, both set to be shown, and opens the sell page on them. The
// helpers look the page's children up again on each call, because rows and the confirmation box
// come and go during a test.
class VnSellTest : public VnTest {
protected:
    ItemClient::CBag* bags[2] = {};
    VendorRecord      record{VN_KIND_SELL, kNpc, 0, 1};
    void SetUp() override {
        VnTest::SetUp();
        // The choice of shown bags is kept in the preferences, so a bag hidden by an earlier test
        // must be forgotten before the flags are set below.
        PrResetForTest();
        PrLoad();
        ItemCliBindTextSystem();
        for (uint32_t i = 0; i < 2; ++i) {
            bags[i] = ItemCliBagNew();
            // A bag is built round a bag item, so its pouch must be known to the item client
            // first.
            ItemCliBagInit(bags[i], 1, i, 100 + i, 20, Known(i ? kPouch1 : kPouch0, 0, 1, 0));
            ASSERT_EQ(ItemCliInvAddBag(inv, bags[i]), nullptr);
            PrSetFlag(VnBagPrefFlag(i), 1);
        }
    }
    void TearDown() override {
        // The pages go first, while the items and bags they show still exist.
        FrameDestroyChildren(root);
        // The bags go before the bag items they hold.
        for (ItemClient::CBag* b : bags)
            if (b) ItemCliInvRemoveBag(inv, b);
        // Walks the whole id range and skips ids that this test never made.
        for (uint32_t item = 1; item < 50; ++item)
            if (ItemClient::CItem* it = ItemCliFindItem(item)) ItemCliItemDestroy(it);
        ItemCliSetTextHooks(nullptr);
        VnTest::TearDown();
        PrResetForTest();
    }
    // The value is the price of one piece: a stack of 5 at value 7 is offered for 35.
    static ItemClient::CItem* Known(uint32_t item, uint32_t value, uint32_t quantity, uint32_t flags,
                                    uint32_t type = 2) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(item, 1, type, 0, 0, 1, 0, flags, 0, &existed);
        EXPECT_NE(it, nullptr);
        ItemCliItemSetName(it, value, quantity, u"Hide", {});
        return it;
    }
    // An ASSERT in a helper leaves just the helper, so after a failed put the test runs on and
    // reports its later checks too.
    void Carry(uint32_t bag, uint32_t item, uint32_t value, uint32_t quantity, uint32_t flags = 0,
               uint32_t type = 2) {
        ASSERT_EQ(ItemCliInvPutItem(inv, Known(item, value, quantity, flags, type), bags[bag], item), nullptr);
    }
    void Take(uint32_t item) {
        ItemCliInvTakeItem(inv, ItemCliFindItem(item));
        // Lets the pane deal with the lost row before the test reads the selection.
        Settle();
    }
    FrameId Open() {
        Service(&record);
        return Page(0);
    }
    FrameId In(uint32_t id) const { return FrameGetChild(Page(0), id); }
    FrameId Pane() const { return In(VN_SELL_CHILD_INVENTORY); }
    FrameId Detail() const { return In(VN_SELL_CHILD_DETAIL); }
    bool    SellShown() const { return FrameIsShown(In(VN_SELL_CHILD_SELL)); }
    uint32_t Selected() const { return VnItemGetItem(Detail()); }
    // Stays 0 when the pane has no row for the item, which is how a test sees that an item is not
    // listed.
    FrameId Row(uint32_t item) const {
        FrameId row = 0;
        FrameSendMessage(Pane(), VN_INV_MSG_ROW, item, reinterpret_cast<uintptr_t>(&row));
        return row;
    }
    // The press alone selects; no release is sent. The item must have a row.
    void Pick(uint32_t item) {
        FrameMouseRecord press{FRAME_BUTTON_LEFT, 0, 5, 5, 1, 0, 0};
        FrameDispatch(Row(item), FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&press), 0);
    }
    // Setting the field is followed by the change notice to its parent, the detail row, which then
    // shows the gold for the new quantity.
    void SetQuantity(uint32_t q) {
        const FrameId e = FrameGetChild(Detail(), VN_SELL_ROW_CHILD_QUANTITY);
        FrameSendMessage(e, VN_QUANTITY_MSG_SET, q, 0);
        FrameNotifyParent(e, VN_QUANTITY_NOTIFY_CHANGED, q, 0);
    }
    uint32_t DetailGold() const {
        uint32_t shown = 0;
        FrameSendMessage(FrameGetChild(Detail(), VN_SELL_ROW_CHILD_GOLD), GM_GOLD_MSG_GET_AMOUNT, 0,
                         reinterpret_cast<uintptr_t>(&shown));
        return shown;
    }
    // What the character client sends for that sale.
    static std::vector<uint32_t> Sale(uint32_t item, uint32_t quantity, uint32_t gold) {
        const size_t before = Sent().size();
        const uint32_t items[1] = {item}, quantities[1] = {quantity};
        CharCliSendMerchantTransaction(VN_KIND_SELL, 0, 1, items, quantities, gold, 0, nullptr, nullptr);
        // Copied out before the log is cut back, which destroys the original.
        std::vector<uint32_t> words = Sent().back();
        Sent().resize(before);
        return words;
    }
};

TEST_F(VnSellTest, TheSelectionMovesForwardThenBackAsRowsGoAndBagsHide) {
    Carry(0, kA, 4, 1);
    Carry(0, kB, 4, 1);
    Carry(0, kHidden, 4, 1, 0, 6);  // an item of info type 6 is never listed
    Carry(1, kC, 4, 1);
    ASSERT_TRUE(FrameIsValid(Open()));
    // The service table must lead this kind to the page under test.
    EXPECT_EQ(VnServiceTable(VN_KIND_SELL).proc, VnSellProc);
    EXPECT_TRUE(FrameIsValid(Row(kA)));
    EXPECT_FALSE(FrameIsValid(Row(kHidden)));
    // The first listed row is selected on opening, without a click.
    EXPECT_EQ(Selected(), kA);
    EXPECT_TRUE(SellShown());
    // Hiding bag 0 moves the selection to the next shown bag; showing it
    // again leaves the selection where it is.
    const FrameId select = FrameGetChild(Pane(), VN_INV_CHILD_SELECT);
    // The select control's child 0 switches bag 0. Its rows A and B go, and C in bag 1 is the next
    // one forward.
    Click(FrameGetChild(select, 0));
    EXPECT_EQ(Selected(), kC);
    EXPECT_EQ(PrGetFlag(VnBagPrefFlag(0)), 0u);
    Click(FrameGetChild(select, 0));
    EXPECT_EQ(PrGetFlag(VnBagPrefFlag(0)), 1u);
    EXPECT_EQ(Selected(), kC);
    // Nothing after C: the nearest row before it, then the one before that.
    Take(kC);
    EXPECT_EQ(Selected(), kB);
    Pick(kA);
    EXPECT_EQ(Selected(), kA);
    // B still follows A, so the forward search succeeds and no turn back is needed.
    Take(kA);
    EXPECT_EQ(Selected(), kB);  // forward first
    Take(kB);
    EXPECT_EQ(Selected(), 0u);
    EXPECT_FALSE(SellShown());
    EXPECT_FALSE(FrameIsEnabled(Detail()));
    // A new item in an empty pane becomes the selection.
    Carry(1, kC, 4, 1);
    Settle();
    EXPECT_EQ(Selected(), kC);
}

TEST_F(VnSellTest, TheFilterDisablesRowsThePaneNeverPicksButAClickCan) {
    Carry(0, kA, 4, 1);
    Carry(0, kB, 4, 1);
    // The filter gets each item with the record's next value, here the item to reject, and 0
    // disables the row. The lambda captures nothing, so it can serve as a plain function pointer;
    // that is why the item travels beside it.
    const VnPlayerInventoryRecord r{0, [](uint32_t item, uintptr_t reject) { return uint32_t(item == reject); },
                                    kA, VnItemProc};
    std::vector<uint32_t> picked;
    struct Sink {
        // A local class can't have a static data member, so the list to fill is reached through a
        // static inside a function.
        static std::vector<uint32_t>*& Out() {
            static std::vector<uint32_t>* o = nullptr;
            return o;
        }
        static uint32_t Proc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // The argument is a notify record for this message alone, so the message is tested
            // before the record is read. A notice without an item is noted as 0.
            if (rec->msg == FRAME_MSG_NOTIFY && n->code == VN_INV_NOTIFY_SELECT)
                Out()->push_back(n->wparam ? *reinterpret_cast<const uint32_t*>(n->wparam) : 0);
            return FrameCallNext(rec, w, l);
        }
    };
    // Set before the pane exists, because the pane reports its first selection while it is being
    // set up.
    Sink::Out() = &picked;
    const FrameId parent = FrameCreate(root, 0, 40, Sink::Proc, 0, nullptr);
    const FrameId pane = FrameCreate(parent, 0, 1, VnPlayerInventoryProc, reinterpret_cast<uintptr_t>(&r), nullptr);
    uint32_t on = 9;
    FrameSendMessage(pane, VN_INV_MSG_ENABLED, kA, reinterpret_cast<uintptr_t>(&on));
    EXPECT_EQ(on, 0u);
    FrameSendMessage(pane, VN_INV_MSG_ENABLED, kB, reinterpret_cast<uintptr_t>(&on));
    EXPECT_EQ(on, 1u);
    // A is the first row but disabled, so the pane's own choice passes on to B.
    EXPECT_EQ(picked, (std::vector<uint32_t>{kB}));
    FrameId row = 0;
    FrameSendMessage(pane, VN_INV_MSG_ROW, kA, reinterpret_cast<uintptr_t>(&row));
    FrameMouseRecord press{FRAME_BUTTON_LEFT, 0, 5, 5, 1, 0, 0};
    FrameDispatch(row, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&press), 0);
    EXPECT_EQ(picked, (std::vector<uint32_t>{kB, kA}));
    Sink::Out() = nullptr;
}

TEST_F(VnSellTest, AWholeStackGoesAs80PartOfItAs83AndAnswersAreThePagesOwn) {
    Carry(0, kA, 7, 5, VN_ITEM_FLAG_STACKABLE);
    Open();
    ASSERT_EQ(Selected(), kA);
    EXPECT_EQ(DetailGold(), 35u);  // the whole stack is offered
    // The quantity starts at the full 5, so this sale takes the whole stack.
    Click(In(VN_SELL_CHILD_SELL));
    SetQuantity(2);
    EXPECT_EQ(DetailGold(), 14u);
    Click(In(VN_SELL_CHILD_SELL));
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0], Sale(kA, 5, 35));
    // The first word of a logged message is its number.
    EXPECT_EQ(Sent()[0][0], 80u);
    EXPECT_EQ(Sent()[1], Sale(kA, 2, 14));
    EXPECT_EQ(Sent()[1][0], 83u);
    // The notice carries the request kind and then a code; the page compares the kind with its own
    // before it reacts.
    const uint32_t other[2] = {VN_KIND_BUY, 3}, mine[2] = {VN_KIND_SELL, 3};
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(other), 0);
    EXPECT_TRUE(Boxes().empty());
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(mine), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].childId, uint32_t(VN_SELL_CHILD_ERROR));
    // A repeated failure doesn't add a second box.
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(mine), 0);
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(VnSellTest, AMarkedItemAsksFirstAndAWorthlessOneCannotBeSold) {
    // With value 0 the item can be selected, yet Sell stays hidden.
    Carry(0, kA, 0, 1);
    // Flag 0x10 is the mark that makes the page ask before it sells.
    Carry(0, kB, 9, 1, 0x10);
    Open();
    ASSERT_EQ(Selected(), kA);
    EXPECT_FALSE(SellShown());
    Pick(kB);
    EXPECT_TRUE(SellShown());
    // Cancelled: nothing leaves.
    Click(In(VN_SELL_CHILD_SELL));
    FrameId box = In(VN_SELL_CHILD_CONFIRM);
    ASSERT_TRUE(FrameIsValid(box));
    Click(FrameGetChild(box, DLG_MSG_CHILD_BUTTON4));
    Settle();
    EXPECT_TRUE(Sent().empty());
    // Confirmed: the sale goes once.
    Click(In(VN_SELL_CHILD_SELL));
    // The first box closed with the cancel, so the new one has to be looked up again.
    box = In(VN_SELL_CHILD_CONFIRM);
    ASSERT_TRUE(FrameIsValid(box));
    Click(FrameGetChild(box, DLG_MSG_CHILD_BUTTON6));
    Settle();
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Sale(kB, 1, 9)}));
    // A new selection drops an open confirmation.
    Click(In(VN_SELL_CHILD_SELL));
    ASSERT_TRUE(FrameIsValid(In(VN_SELL_CHILD_CONFIRM)));
    Pick(kA);
    Settle();
    EXPECT_FALSE(FrameIsValid(In(VN_SELL_CHILD_CONFIRM)));
}

}  // namespace
