// The trader sell page: the items each trader accepts, the preview
// requests of the eligible items in batches of at most 16, the batches a
// stack holds, one quote asked for and sold at, the resets that cancel an
// open quote at the server, and a failure's error box.
#include "Ui/Game/Vendor/VnTradeSell.h"

#include "Client/State/CharCliRequest.h"
#include "Engine/Controls/CtlText.h"
#include "Shell/ClientStateBind.h"
#include "Shell/Pr.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"
#include "Ui/Game/Vendor/VnItem.h"
#include "Ui/Game/Vendor/VnPlayerInventory.h"
#include "Ui/Game/Vendor/VnTrade.h"

using namespace vntest;

namespace {

// The pouch ids stay below 100 so that the sweep in TearDown, which covers items 1 to 99, destroys
// them too. Items a test makes must keep clear of 90 and 91.
constexpr uint32_t kNpc = 300, kPouch0 = 90, kPouch1 = 91;

// Each test starts with two bags in the inventory and plays the server itself: it broadcasts the
// notices a page would receive and compares what the page sent with messages built by the same
// client functions.
class VnTradeSellTest : public VnTest {
protected:
    // Null until made, so TearDown can skip a bag that SetUp never reached after a failed
    // assertion.
    ItemClient::CBag* bags[2] = {};
    void SetUp() override {
        VnTest::SetUp();
        PrResetForTest();
        PrLoad();
        ItemCliBindTextSystem();
        for (uint32_t i = 0; i < 2; ++i) {
            bags[i] = ItemCliBagNew();
            // The 20 here matches the modulus in Carry, which picks slots 0 to 19.
            ItemCliBagInit(bags[i], 1, i, 100 + i, 20, Known(i ? kPouch1 : kPouch0, 1, 0, 2));
            ASSERT_EQ(ItemCliInvAddBag(inv, bags[i]), nullptr);
            PrSetFlag(VnBagPrefFlag(i), 1);
        }
    }
    void TearDown() override {
        // The page goes first, while the bags and items its rows refer to still exist; then the
        // bags leave the inventory, and only then are the items destroyed.
        FrameDestroyChildren(root);
        for (ItemClient::CBag* b : bags)
            if (b) ItemCliInvRemoveBag(inv, b);
        for (uint32_t item = 1; item < 100; ++item)
            if (ItemClient::CItem* it = ItemCliFindItem(item)) ItemCliItemDestroy(it);
        ItemCliSetTextHooks(nullptr);
        VnTest::TearDown();
        PrResetForTest();
    }
    // Calling this again with the same id sets the item's data anew, so one id can serve several
    // cases. The null check is an EXPECT because ASSERT needs a function returning void.
    static ItemClient::CItem* Known(uint32_t item, uint32_t quantity, uint32_t flags, uint32_t type,
                                    std::vector<uint32_t> mods = {}) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(item, 1, type, 0, 0, 1, 0, flags, 0, &existed);
        EXPECT_NE(it, nullptr);
        ItemCliItemSetName(it, 5, quantity, u"Goods", mods);
        return it;
    }
    // A stackable trade good of type 14.
    void Carry(uint32_t bag, uint32_t item, uint32_t quantity, uint32_t type = 14) {
        // The slot follows from the id: item 30 lands in slot 10 and item 32 in slot 12. Two ids
        // that differ by a multiple of 20 therefore clash within one bag.
        ASSERT_EQ(ItemCliInvPutItem(inv, Known(item, quantity, 0x80000, type), bags[bag], item % 20), nullptr);
    }
    FrameId Open(uint32_t filter = 14, uint32_t batch = 10) {
        const VnTradeRecord r{{VN_KIND_TRADE_SELL, kNpc, 0, 1}, filter, batch};
        Service(&r);
        return Page(0);
    }
    FrameId In(uint32_t id) const { return FrameGetChild(Page(0), id); }
    // The inventory answers through the pointer in the message; the result stays 0 if it fills in
    // nothing.
    FrameId Row(uint32_t item) const {
        FrameId row = 0;
        FrameSendMessage(In(VN_TRADE_SELL_CHILD_INVENTORY), VN_INV_MSG_ROW, item, reinterpret_cast<uintptr_t>(&row));
        return row;
    }
    void Pick(uint32_t item) {
        FrameMouseRecord press{FRAME_BUTTON_LEFT, 0, 5, 5, 1, 0, 0};
        FrameDispatch(Row(item), FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&press), 0);
        Settle();
    }
    uint32_t State() const { return VnTradeSellGetState(Page(0)); }
    bool Shown(uint32_t id) const { return FrameIsShown(In(id)); }
    // Stands in for the server's answer to a quote request; the payload is the item followed by
    // its price.
    void Quote(uint32_t item, uint32_t price) {
        const uint32_t q[2] = {item, price};
        FrameBroadcast(VN_NOTE_QUOTE, reinterpret_cast<uintptr_t>(q), 0);
        Settle();
    }
    // Captures the words of an expected message by really sending it, copying the last log entry
    // and cutting the log back to its former length. With one message logged, the send makes two,
    // the second is returned and one remains. The callback must log at least one message.
    template <class Send>
    static std::vector<uint32_t> Words(Send send) {
        const size_t before = Sent().size();
        send();
        std::vector<uint32_t> w = Sent().back();
        Sent().resize(before);
        return w;
    }
    // A preview of 1 asks for the prices shown on the rows, 0 for the binding quote behind the
    // Quote button.
    static std::vector<uint32_t> Ask(std::vector<uint32_t> items, uint32_t preview) {
        return Words([&] {
            CharCliSendMerchantQuote(VN_KIND_TRADE_SELL, preview, 0, uint32_t(items.size()), items.data(), 0, 0,
                                     nullptr);
        });
    }
    static std::vector<uint32_t> Sale(uint32_t item, uint32_t price) {
        return Words([&] {
            const uint32_t given[1] = {item};
            CharCliSendMerchantTransaction(VN_KIND_TRADE_SELL, 0, 1, given, nullptr, price, 0, nullptr, nullptr);
        });
    }
    // The cancel message carries just the kind of service, not the item whose quote is dropped.
    static std::vector<uint32_t> Cancel() {
        return Words([] { CharCliSendMsg81(VN_KIND_TRADE_SELL); });
    }
    using Log = std::vector<std::vector<uint32_t>>;
};

TEST_F(VnTradeSellTest, EachTraderAcceptsItsOwnKindOfItem) {
    struct Case {
        const char* what;
        uint32_t    type, flags;
        std::vector<uint32_t> mods;
        uint32_t    filter;
        bool        accepted;
    };
    // A modifier has its id from bit 20 up and its arguments below: the dye's colour in the low
    // bits, the upgrade's target item type from bit 8. The weapon upgrade comes to 0x25B01B00, and
    // the armour one has target 0.
    const uint32_t dye5 = (590u << 20) | 5, dye14 = (590u << 20) | 14, armour = 603u << 20, weapon = (603u << 20) | (27u << 8);
    const Case cases[] = {
        {"a dye of colour 5", 10, 0, {dye5}, 10, true},
        {"a dye of the plain colour 14", 10, 0, {dye14}, 10, false},
        {"a dye without a colour (14)", 10, 0, {}, 10, false},
        {"a dye flagged 0x100", 10, 0x100, {dye5}, 10, false},
        {"a material flagged 0x20", 11, 0x20, {}, 11, true},
        {"a material without 0x20", 11, 0, {}, 11, false},
        {"a plain material for filter 258", 11, 0, {}, 258, true},
        {"a material flagged 0x20000 for filter 258", 11, 0x20000, {}, 258, false},
        {"a trade good", 14, 0, {}, 14, true},
        {"a trade good for another trader", 14, 0, {}, 31, false},
        {"a type 31 item", 31, 0, {}, 31, true},
        {"an armour upgrade", 8, 0, {armour}, 257, true},
        {"a weapon upgrade", 8, 0, {weapon}, 257, false},
        {"an armour upgrade flagged 0x800000", 8, 0x800000, {armour}, 257, false},
        {"any item for an unknown filter", 14, 0, {}, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Known(50, 1, c.flags, c.type, c.mods);
        // The filter returns 0 for an accepted item and a nonzero value for a refused one.
        EXPECT_EQ(VnTradeSellFilter(50, c.filter) == 0, c.accepted);
    }
    EXPECT_NE(VnTradeSellFilter(77, 14), 0u) << "an item the item client does not know";
}

TEST_F(VnTradeSellTest, TheEligibleItemsPreviewsAreAskedForInBatchesOf16) {
    // Ids 1 to 19 fill slots 1 to 19 of the first bag, so id order is also slot order.
    for (uint32_t i = 0; i < 19; ++i) Carry(0, 1 + i, 10);
    Carry(1, 30, 10);
    Carry(1, 31, 10, 2);  // not a trade good
    Open();
    // 20 eligible items at 16 to a request make two requests.
    ASSERT_EQ(Sent().size(), 2u);
    // The last 16 of the 20 first, then the 4 left; the sword is never asked.
    for (const auto& s : Sent()) {
        const bool has31 = std::find(s.begin(), s.end(), 31u) != s.end();
        EXPECT_FALSE(has31);
    }
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < 19; ++i) order.push_back(1 + i);
    order.push_back(30);
    // The last 16 are items 5 to 19 and item 30, which leaves items 1 to 4 for the second request.
    EXPECT_EQ(Sent()[0], Ask(std::vector<uint32_t>(order.end() - 16, order.end()), 1));
    EXPECT_EQ(Sent()[1], Ask(std::vector<uint32_t>(order.begin(), order.begin() + 4), 1));
    // A preview price shows on its row.
    const uint32_t items[1] = {30}, prices[1] = {77};
    // The field order is the notice's payload layout: kind, count, then two parallel arrays.
    const struct {
        uint32_t kind, count;
        const uint32_t *items, *prices;
    } p{VN_KIND_TRADE_SELL, 1, items, prices};
    FrameBroadcast(VN_NOTE_PREVIEWS, reinterpret_cast<uintptr_t>(&p), 0);
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(Row(30), VN_TRADE_ROW_CHILD_GOLD)));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Row(30), VN_TRADE_ROW_CHILD_GOLD_UNKNOWN)));
    // Item 1 was not in the notice, so its row still has no price.
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Row(1), VN_TRADE_ROW_CHILD_GOLD)));
    // An item arriving later is asked for at once.
    Carry(1, 32, 3);
    Settle();
    // The new stack of 3 is smaller than the batch of 10, yet its preview is requested:
    // eligibility does not depend on quantity.
    EXPECT_EQ(Sent().back(), Ask({32}, 1));
}

TEST_F(VnTradeSellTest, AStackShowsItsBatchesAndOnlyAWholeBatchCanBeQuotedAndSold) {
    Carry(0, 1, 25);
    Carry(0, 2, 5);
    Open();
    // Drops the preview request made on opening, so the log can be compared whole below.
    Sent().clear();
    const auto batches = [&](uint32_t item) {
        const FrameId q = FrameGetChild(Row(item), VN_TRADE_ROW_CHILD_QUANTITY);
        Array<char16_t> src;
        CtlTextGetSource(q, &src);
        uint32_t colour = 0;
        FrameSendMessage(q, CTL_TEXT_GET_COLOUR, 0, reinterpret_cast<uintptr_t>(&colour));
        // The source may end in terminating zeros, which would spoil the comparison with the
        // encoded text.
        std::u16string t(src.data, src.count);
        while (!t.empty() && t.back() == 0) t.pop_back();
        return std::pair{t, colour};
    };
    const auto text = [](uint32_t n) { return Encoded(TextEncodeIdArgs(VN_TRADE_TEXT_BATCHES, TEXT_PARAM_NUM1, n, TEXT_PARAM_END)); };
    // With batches of 10, a stack of 25 holds 2 and a stack of 5 holds 0; the second also gets a
    // different colour.
    EXPECT_EQ(batches(1), (std::pair{text(2), 0xFFFFEAB8u}));
    EXPECT_EQ(batches(2), (std::pair{text(0), 0xFFFC423Bu}));
    Pick(2);
    EXPECT_FALSE(Shown(VN_TRADE_SELL_CHILD_QUOTE));
    Pick(1);
    ASSERT_TRUE(Shown(VN_TRADE_SELL_CHILD_QUOTE));
    Click(In(VN_TRADE_SELL_CHILD_QUOTE));
    EXPECT_EQ(Sent(), (Log{Ask({1}, 0)}));
    EXPECT_EQ(State(), uint32_t(VN_TRADE_SELL_ASKED));
    Quote(1, 300);
    EXPECT_EQ(State(), uint32_t(VN_TRADE_SELL_SHOWN));
    EXPECT_EQ(VnItemGetItem(In(VN_TRADE_SELL_CHILD_DETAIL)), 1u);
    ASSERT_TRUE(Shown(VN_TRADE_SELL_CHILD_SELL));
    Click(In(VN_TRADE_SELL_CHILD_SELL));
    // The sale repeats the quoted price of 300.
    EXPECT_EQ(Sent(), (Log{Ask({1}, 0), Sale(1, 300)}));
    EXPECT_EQ(State(), uint32_t(VN_TRADE_SELL_SENT));
    const uint32_t done[1] = {VN_KIND_TRADE_SELL};
    FrameBroadcast(VN_NOTE_REQUEST_DONE, reinterpret_cast<uintptr_t>(done), 0);
    EXPECT_EQ(State(), uint32_t(VN_TRADE_SELL_IDLE));
    // Still the quote request and the sale: no cancel follows, unlike when an open quote is
    // abandoned.
    EXPECT_EQ(Sent().size(), 2u) << "a sale closes its quote";
}

TEST_F(VnTradeSellTest, AnotherRowOrAStackBelowABatchCancelsTheQuote) {
    Carry(0, 1, 25);
    Carry(0, 2, 30);
    Open();
    Sent().clear();
    const auto quoteShown = [&](uint32_t item) {
        Pick(item);
        Click(In(VN_TRADE_SELL_CHILD_QUOTE));
        Quote(item, 300);
        // A failed ASSERT here leaves only the lambda, not the test.
        ASSERT_EQ(State(), uint32_t(VN_TRADE_SELL_SHOWN));
    };
    quoteShown(1);
    Pick(2);
    EXPECT_EQ(State(), uint32_t(VN_TRADE_SELL_IDLE));
    EXPECT_EQ(Sent().back(), Cancel());
    // Part of the quoted stack used elsewhere: 9 left, less than a batch.
    quoteShown(2);
    ItemClient::CItem* it = ItemCliFindItem(2);
    // The item is changed before the notice goes out, so the page finds the new quantity when it
    // looks: 9 / 10 gives no whole batch.
    ItemCliItemSetName(it, 5, 9, u"Goods", {});
    const uint32_t changed[1] = {2};
    FrameBroadcast(0x10000103u, reinterpret_cast<uintptr_t>(changed), 0);
    Settle();
    EXPECT_EQ(State(), uint32_t(VN_TRADE_SELL_IDLE));
    EXPECT_EQ(Sent().back(), Cancel());
    EXPECT_FALSE(Shown(VN_TRADE_SELL_CHILD_QUOTE));
    // A failure shows its box and returns to idle.
    Pick(1);
    Click(In(VN_TRADE_SELL_CHILD_QUOTE));
    // The payload is the kind and a failure code. It arrives while the quote is still only asked
    // for, before any price is shown.
    const uint32_t failed[2] = {VN_KIND_TRADE_SELL, 9};
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(failed), 0);
    EXPECT_EQ(State(), uint32_t(VN_TRADE_SELL_IDLE));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].childId, uint32_t(VN_TRADE_SELL_CHILD_ERROR));
}

// The server never sends a batch of 0; if it did, the rows would divide by
// it. It counts as one item.
TEST_F(VnTradeSellTest, ABatchOfNoItemsCountsAsOne) {
    Carry(0, 1, 25);
    // The page must survive opening as well, since the rows work out their batches from this
    // value.
    ASSERT_TRUE(FrameIsValid(Open(14, 0)));
    // Counted as one, the batch size makes 25 batches of the stack of 25, so it can be quoted.
    Pick(1);
    EXPECT_TRUE(Shown(VN_TRADE_SELL_CHILD_QUOTE));
}

}  // namespace
