// Openers of the removal confirmation for an item that asks first: the
// trade cart (a dropped item is confirmed to the item client, message 118,
// instead of being offered) and the bag row (a loose bag dropped on an
// empty bag slot fills it, message 113, once the player agrees). Each sends
// its request only on the confirmation and only while the item exists;
// without a rule both act at once.
#include <gtest/gtest.h>

#include <memory>

#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Game/GmTradeCart.h"
#include "Ui/Game/Inventory/InvSlot.h"
#include "Ui/Game/Inventory/Inventory.h"
#include "Ui/Game/Inventory/MarpConfirmRemoval.h"

namespace {

using charclitest::Loopback;
using charclitest::Wire;

// kEmptyBagSlot is the slot's child index in the bag row, counted from 0; the request for it
// carries the index plus one, here 3.
constexpr uint32_t kSword = 7, kLooseBag = 50, kEmptyBagSlot = 2;

bool AskEveryItem(uint32_t) { return true; }

// Puts a sword and a loose bag into the item client over a loopback connection, and offers helpers
// that stand in for the player's drops and clicks. The cart is created as child 41 and the bag row
// as child 42 of owner, and Added() and the g_heardWords entry depend on the 41.
class InvConfirmFirstTest : public InvFixture {
protected:
    std::unique_ptr<Loopback> lb;
    void SetUp() override {
        InvFixture::SetUp();
        frtest::TextStub::Bind();
        lb = std::make_unique<Loopback>(kChan, channel_);
        ItemCliSetConnection(lb->conn);
        Item(kSword, 2, 1);
        Item(kLooseBag, 3, 1);  // a bag item that forms no bag
        lb->Sent();
        g_heardWords.insert(41 * 256 + GM_TRADE_CART_NOTIFY_ADDED);
    }
    void TearDown() override {
        // The rule is global and would outlive the test. Both tests begin with a drop that must
        // act at once, so a rule left set would break the next one.
        MarpSetConfirmRule(nullptr);
        ItemCliSetConnection(nullptr);
        lb.reset();
        frtest::TextStub::Unbind();
        InvFixture::TearDown();
    }
    // Hands the cart's first slot a finished drag, as a real drop would. The record points at the
    // locals item and answer, so it is valid only during the dispatch. A failed ASSERT here leaves
    // only this helper, and the calling test runs on.
    static void DropOnCart(FrameId cart, uint32_t item) {
        const FrameId slot = FrameGetChild(FrameGetChild(cart, GM_TRADE_CART_CHILD_ROW), 0);
        ASSERT_NE(slot, 0u);
        int32_t               answer = INV_DROP_PLACE;
        const FrameDragRecord d{0, 0, INV_DRAG_ITEM, &item, reinterpret_cast<uintptr_t>(&answer), 0, 0};
        FrameDispatch(slot, FRAME_MSG_DROPPED, reinterpret_cast<uintptr_t>(&d), 0);
    }
    // Skips the drag and sends the row the notification that a slot gives its parent after a drop.
    static void DropOnBagSlot(FrameId row, uint32_t item) {
        const InvSlotDrop drop{item, 0};
        FrameNotifyParent(FrameGetChild(row, kEmptyBagSlot), INV_SLOT_NOTIFY_DROP, reinterpret_cast<uintptr_t>(&drop), 0);
    }
    static void Confirm(FrameId box) { Press(FrameGetChild(box, MARP_CHILD_CONFIRM)); }
    // The item is looked up by id a second time because taking it out of the inventory leaves it
    // alive; only the second call ends it.
    void Gone(uint32_t item) {
        ItemCliInvTakeItem(inv, ItemCliFindItem(item));
        ItemCliItemDestroy(ItemCliFindItem(item));
    }
    // Counts only what child 41 reported; g_heard may hold notifications from other children and
    // with other codes.
    size_t Added() const {
        size_t n = 0;
        for (const Heard& h : g_heard) n += h.childId == 41 && h.code == GM_TRADE_CART_NOTIFY_ADDED;
        return n;
    }
};

TEST_F(InvConfirmFirstTest, ADropOnTheTradeCartThatAsksFirstIsConfirmedToTheItemClientInsteadOfOffered) {
    const FrameId cart = FrameCreate(owner, 0, 41, GmTradeCartProc, 0, u"CartPlayer");
    DropOnCart(cart, kSword);
    EXPECT_EQ(Added(), 1u) << "without a rule the drop is offered at once";
    EXPECT_EQ(FrameGetChild(cart, GM_TRADE_CART_CHILD_CONFIRM), 0u);
    // Empties the cart's slot 0 after the first drop. A sword still lying there would spoil the
    // check further down that a confirmed item does not end up in the cart.
    FrameSendMessage(cart, GM_TRADE_CART_MSG_DROP, 0, 0);

    MarpSetConfirmRule(AskEveryItem);
    g_heard.clear();
    DropOnCart(cart, kSword);
    FrameId box = FrameGetChild(cart, GM_TRADE_CART_CHILD_CONFIRM);
    ASSERT_NE(box, 0u);
    uint32_t item = 0;
    FrameSendMessage(box, MARP_MSG_GET_ITEM, 0, reinterpret_cast<uintptr_t>(&item));
    EXPECT_EQ(item, kSword);
    // While the question is open the drop has had no effect at all: nothing was offered and
    // nothing was sent.
    EXPECT_EQ(Added(), 0u);
    EXPECT_TRUE(lb->Sent().empty());
    Confirm(box);
    // Agreeing sends message 118 with the item's id and still adds nothing to the cart, so the
    // confirmation replaces the offer and does not just delay it.
    EXPECT_EQ(lb->Sent(), Wire(118).W32(kSword).b);
    EXPECT_EQ(Added(), 0u);
    GmTradeCartItem first{0, 0};
    FrameSendMessage(cart, GM_TRADE_CART_MSG_GET_SLOT, 0, reinterpret_cast<uintptr_t>(&first));
    EXPECT_EQ(first.item, 0u);

    // The server takes the item away while the question is open.
    DropOnCart(cart, kSword);
    box = FrameGetChild(cart, GM_TRADE_CART_CHILD_CONFIRM);
    ASSERT_NE(box, 0u);
    Gone(kSword);
    // The box was opened for an item that is gone by now, so the id it kept is not enough: the
    // item has to be looked up again at this moment.
    Confirm(box);
    EXPECT_TRUE(lb->Sent().empty());
    FrameDestroy(cart);
}

TEST_F(InvConfirmFirstTest, ALooseBagThatAsksFirstFillsTheEmptyBagSlotOnlyOnceConfirmed) {
    const FrameId row = FrameCreate(owner, 0, 42, InvBagsProc, 0, u"Bags");
    DropOnBagSlot(row, kLooseBag);
    EXPECT_EQ(lb->Sent(), Wire(113).W32(kLooseBag).W32(kEmptyBagSlot + 1).b) << "without a rule at once";

    MarpSetConfirmRule(AskEveryItem);
    // Nothing answers the request over the loopback, so the slot stays empty and the bag stays
    // loose, and the same drop can be repeated on each pass.
    for (const bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed);
        DropOnBagSlot(row, kLooseBag);
        const FrameId box = FrameGetChild(row, INV_BAGS_CHILD_CONFIRM);
        ASSERT_NE(box, 0u);
        // The box shares the row's child ids with the bag slots, so its id must not collide with
        // slot 0.
        EXPECT_NE(FrameGetChild(row, 0), box) << "the first bag slot stays";
        EXPECT_TRUE(lb->Sent().empty());
        if (confirmed) Confirm(box);
        else Press(FrameGetChild(box, MARP_CHILD_CANCEL));
        EXPECT_EQ(lb->Sent(), confirmed ? Wire(113).W32(kLooseBag).W32(kEmptyBagSlot + 1).b : std::vector<uint8_t>{});
        // Either answer closes the box, so the next drop opens a fresh one.
        EXPECT_FALSE(FrameIsValid(box));
    }
    DropOnBagSlot(row, kLooseBag);
    const FrameId box = FrameGetChild(row, INV_BAGS_CHILD_CONFIRM);
    ASSERT_NE(box, 0u);
    Gone(kLooseBag);
    Confirm(box);
    EXPECT_TRUE(lb->Sent().empty());
    FrameDestroy(row);
}

}  // namespace
