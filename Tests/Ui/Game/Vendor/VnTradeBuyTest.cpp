// The trader buy page: the goods with their preview prices, one quote
// asked for and bought at its price, every reset that drops an open quote
// telling the server (message 81), a short purse hiding Buy until the gold
// suffices, failures (a good the trader will not quote leaves the list),
// and the profession filter of filter 257.
#include "Ui/Game/Vendor/VnTrade.h"

#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/ClientStateBind.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"
#include "Ui/Game/Vendor/VnItem.h"
#include "Ui/Game/Vendor/VnUnlock.h"

using namespace vntest;

namespace {

constexpr uint32_t kNpc = 300;
// Goods {item, profession}.
const std::pair<uint32_t, uint32_t> kGoods[] = {{21, 3}, {22, 0}, {23, 11}, {24, 5}};

// What the preview notice points to: two parallel arrays of count entries, where items[i] has the
// price prices[i] and a price of 0 means that none is known.
struct Previews {
    uint32_t        kind, count;
    const uint32_t* items;
    const uint32_t* prices;
};

// Plays the server's part by broadcasting previews, quotes and answers, and compares the page's
// messages with those the character client builds for the same request. Each helper settles the
// frames, so a test can check the state straight after it.
class VnTradeBuyTest : public VnTest {
protected:
    void SetUp() override {
        VnTest::SetUp();
        ItemCliBindTextSystem();
        for (const auto& [item, profession] : kGoods) {
            bool existed = false;
            ItemClient::CItem* it = ItemCliItemSetInfo(item, 1, 11, 0, 0, 1, 0, 0, 0, &existed);
            ASSERT_NE(it, nullptr);
            ItemCliItemSetName(it, 10, 1, u"Good", {});
            // Written into the item directly; the profession filter compares this field with the
            // chosen button.
            it->profession = uint8_t(profession);
        }
        // The player's profession is 3, which good 21 shares and the filter test relies on.
        CharCliProfessionSet(CharCliGetControlledAgent(), 3, 0, 0);
        // Enough for each quote used here, so that Buy is held back by gold just in the test that
        // lowers it.
        Gold(1000);
    }
    void TearDown() override {
        FrameDestroyChildren(root);
        for (const auto& [item, profession] : kGoods)
            if (ItemClient::CItem* it = ItemCliFindItem(item)) ItemCliItemDestroy(it);
        ItemCliSetTextHooks(nullptr);
        VnTest::TearDown();
    }
    // Filter 0 opens the page without the profession buttons.
    FrameId Open(uint32_t filter = 0, uint32_t batch = 10) {
        const VnTradeRecord r{{VN_KIND_TRADE_BUY, kNpc, 0, 1}, filter, batch};
        Service(&r);
        return Page(0);
    }
    FrameId In(uint32_t id) const { return FrameGetChild(Page(0), id); }
    // The list frame sits inside a scrolling view; the rows belong to the view's content, so item
    // lookups must go there.
    FrameId List() const { return CtlViewGetContent(In(VN_TRADE_BUY_CHILD_LIST)); }
    uint32_t State() const { return VnTradeBuyGetState(Page(0)); }
    bool Shown(uint32_t id) const { return FrameIsShown(In(id)); }
    // Both lists must have the same length, since the count is taken from the items alone. A
    // second call replaces the goods and drops an open quote.
    void Goods(std::vector<uint32_t> items, std::vector<uint32_t> prices) {
        const Previews p{VN_KIND_TRADE_BUY, uint32_t(items.size()), items.data(), prices.data()};
        FrameBroadcast(VN_NOTE_PREVIEWS, reinterpret_cast<uintptr_t>(&p), 0);
        Settle();
    }
    void Choose(uint32_t item) {
        FrameSendMessage(List(), CTL_FRAMELIST_MSG_SEL_SET, item, 0);
        Settle();
    }
    void Quote(uint32_t item, uint32_t price) {
        const uint32_t q[2] = {item, price};
        FrameBroadcast(VN_NOTE_QUOTE, reinterpret_cast<uintptr_t>(q), 0);
        Settle();
    }
    // The words are the request kind and the code. The code matters for failures; the done notices
    // leave it 0.
    void Answer(uint32_t msg, uint32_t kind, uint32_t code = 0) {
        const uint32_t words[2] = {kind, code};
        FrameBroadcast(msg, reinterpret_cast<uintptr_t>(words), 0);
        Settle();
    }
    // What the page should have sent, as the character client words it.
    template <class Send>
    static std::vector<uint32_t> Words(Send send) {
        const size_t before = Sent().size();
        send();
        std::vector<uint32_t> w = Sent().back();
        Sent().resize(before);
        return w;
    }
    static std::vector<uint32_t> AskFor(uint32_t item) {
        return Words([&] {
            const uint32_t wanted[1] = {item};
            CharCliSendMerchantQuote(VN_KIND_TRADE_BUY, 0, 0, 0, nullptr, 0, 1, wanted);
        });
    }
    // The price goes in the gold the player gives, and the good in the list of items received, the
    // reverse of a sale.
    static std::vector<uint32_t> Purchase(uint32_t item, uint32_t price) {
        return Words([&] {
            const uint32_t items[1] = {item};
            CharCliSendMerchantTransaction(VN_KIND_TRADE_BUY, price, 0, nullptr, nullptr, 0, 1, items, nullptr);
        });
    }
    static std::vector<uint32_t> Cancel() {
        return Words([] { CharCliSendMsg81(VN_KIND_TRADE_BUY); });
    }
    using Log = std::vector<std::vector<uint32_t>>;
};

TEST_F(VnTradeBuyTest, AQuotedGoodIsBoughtAtItsQuoteAndTheDoneNoticeEndsThePurchase) {
    ASSERT_TRUE(FrameIsValid(Open()));
    EXPECT_EQ(State(), uint32_t(VN_TRADE_BUY_IDLE));
    Goods({21, 22}, {100, 0});
    // A preview price shows; a good without one shows the unknown mark.
    const FrameId priced = CtlFrameListGetItem(List(), 21), unpriced = CtlFrameListGetItem(List(), 22);
    // A row has both the gold and the unknown mark as children, and the enabled one tells which
    // applies.
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(priced, VN_TRADE_ROW_CHILD_GOLD)));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(priced, VN_TRADE_ROW_CHILD_GOLD_UNKNOWN)));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(unpriced, VN_TRADE_ROW_CHILD_GOLD)));
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(unpriced, VN_TRADE_ROW_CHILD_GOLD_UNKNOWN)));
    // The list selects its first good, which can be quoted.
    ASSERT_TRUE(Shown(VN_TRADE_BUY_CHILD_QUOTE));
    Click(In(VN_TRADE_BUY_CHILD_QUOTE));
    EXPECT_EQ(Sent(), (Log{AskFor(21)}));
    EXPECT_EQ(State(), uint32_t(VN_TRADE_BUY_ASKED));
    EXPECT_FALSE(Shown(VN_TRADE_BUY_CHILD_QUOTE));
    // Another good's quote is not this one's.
    Quote(22, 5);
    EXPECT_EQ(State(), uint32_t(VN_TRADE_BUY_ASKED));
    // The quote of 120 differs from the preview of 100, so the purchase below proves that the
    // quoted price is the one sent.
    Quote(21, 120);
    EXPECT_EQ(State(), uint32_t(VN_TRADE_BUY_SHOWN));
    EXPECT_EQ(VnItemGetItem(In(VN_TRADE_BUY_CHILD_DETAIL)), 21u);
    EXPECT_TRUE(FrameIsEnabled(In(VN_TRADE_BUY_CHILD_DETAIL)));
    // The detail and the help text take turns: one is enabled while the other is not.
    EXPECT_FALSE(FrameIsEnabled(In(VN_TRADE_BUY_CHILD_HELP_QUOTE)));
    ASSERT_TRUE(Shown(VN_TRADE_BUY_CHILD_BUY));
    Click(In(VN_TRADE_BUY_CHILD_BUY));
    EXPECT_EQ(Sent(), (Log{AskFor(21), Purchase(21, 120)}));
    EXPECT_EQ(State(), uint32_t(VN_TRADE_BUY_SENT));
    EXPECT_FALSE(Shown(VN_TRADE_BUY_CHILD_BUY));
    // The answer belongs to the trader's sell page, so this purchase must go on waiting.
    Answer(VN_NOTE_REQUEST_DONE, VN_KIND_TRADE_SELL);
    EXPECT_EQ(State(), uint32_t(VN_TRADE_BUY_SENT));
    Answer(VN_NOTE_REQUEST_DONE, VN_KIND_TRADE_BUY);
    EXPECT_EQ(State(), uint32_t(VN_TRADE_BUY_IDLE));
    // The purchase closed the quote: nothing more was sent.
    EXPECT_EQ(Sent().size(), 2u);
    EXPECT_FALSE(FrameIsEnabled(In(VN_TRADE_BUY_CHILD_DETAIL)));
}

TEST_F(VnTradeBuyTest, EveryResetOfAnOpenQuoteCancelsItAtTheServer) {
    Open();
    Goods({21, 22}, {100, 100});
    // Takes a good from the list to a quote on show. It ends in SHOWN, the state that each reset
    // below has to leave.
    const auto quoteShown = [&](uint32_t item) {
        Choose(item);
        Click(In(VN_TRADE_BUY_CHILD_QUOTE));
        Quote(item, 110);
        ASSERT_EQ(State(), uint32_t(VN_TRADE_BUY_SHOWN));
    };
    // Another good chosen.
    quoteShown(21);
    Choose(22);
    EXPECT_EQ(State(), uint32_t(VN_TRADE_BUY_IDLE));
    EXPECT_EQ(Sent().back(), Cancel());
    // The vendor frame's tab change, while the quote is only asked for.
    Click(In(VN_TRADE_BUY_CHILD_QUOTE));
    // Here the server has been asked but has not answered. The request counts as open already, so
    // the reset must cancel it too.
    FrameSendMessage(Page(0), VN_MSG_RESET, 0, 0);
    EXPECT_EQ(State(), uint32_t(VN_TRADE_BUY_IDLE));
    EXPECT_EQ(Sent().back(), Cancel());
    // New goods.
    quoteShown(22);
    // The new list no longer holds the quoted good 22.
    Goods({21}, {100});
    EXPECT_EQ(Sent().back(), Cancel());
    // The page closing.
    quoteShown(21);
    // Counted first, so the check below proves that closing sends one cancel, and not one from the
    // button and another as the page goes.
    const size_t before = Sent().size();
    Click(In(VN_TRADE_BUY_CHILD_EXIT));
    Settle();
    EXPECT_FALSE(FrameIsValid(Vendor()));
    ASSERT_EQ(Sent().size(), before + 1);
    EXPECT_EQ(Sent().back(), Cancel());
}

TEST_F(VnTradeBuyTest, BuyWaitsForTheGoldTheQuoteAsks) {
    // 119 covers the preview of 100 but not the quote of 120, so the test shows which of the two
    // the purse is held against.
    Gold(119);
    Open();
    Goods({21}, {100});
    Choose(21);
    Click(In(VN_TRADE_BUY_CHILD_QUOTE));
    Quote(21, 120);
    EXPECT_EQ(State(), uint32_t(VN_TRADE_BUY_SHOWN));
    EXPECT_FALSE(Shown(VN_TRADE_BUY_CHILD_BUY));
    Gold(120);
    // The page checks the purse again on this notice. The quote stays open meanwhile and need not
    // be asked for a second time.
    FrameBroadcast(0x100000E9u, 0, 0);
    EXPECT_TRUE(Shown(VN_TRADE_BUY_CHILD_BUY));
}

TEST_F(VnTradeBuyTest, AGoodTheTraderWillNotQuoteLeavesTheList) {
    Open();
    Goods({21, 22}, {100, 100});
    Choose(21);
    Click(In(VN_TRADE_BUY_CHILD_QUOTE));
    // The state gives the code its meaning: while a quote is asked for, it says the trader won't
    // deal in this good, so the row goes.
    Answer(VN_NOTE_REQUEST_FAILED, VN_KIND_TRADE_BUY, VN_TRADE_CODE_NO_QUOTE);
    EXPECT_FALSE(CtlFrameListGetItem(List(), 21));
    EXPECT_EQ(State(), uint32_t(VN_TRADE_BUY_IDLE));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].childId, uint32_t(VN_TRADE_BUY_CHILD_ERROR));
    EXPECT_EQ(Boxes()[0].text, Encoded(TextEncodeId(1055)));
    // The same code answering a purchase leaves the good; the box is replaced.
    Choose(22);
    Click(In(VN_TRADE_BUY_CHILD_QUOTE));
    Quote(22, 100);
    // Now the page is in SENT, so the same code is a failed purchase and good 22 keeps its row.
    Click(In(VN_TRADE_BUY_CHILD_BUY));
    Answer(VN_NOTE_REQUEST_FAILED, VN_KIND_TRADE_BUY, VN_TRADE_CODE_NO_QUOTE);
    EXPECT_TRUE(CtlFrameListGetItem(List(), 22));
    EXPECT_EQ(State(), uint32_t(VN_TRADE_BUY_IDLE));
    EXPECT_EQ(Boxes().size(), 2u);
    // Idle, a failure is not the page's.
    Answer(VN_NOTE_REQUEST_FAILED, VN_KIND_TRADE_BUY, 3);
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(VnTradeBuyTest, WithProfessionButtonsTheGoodsOpenFilteredToThePlayersProfession) {
    Open(VN_TRADE_FILTER_PROFESSIONS);
    // The buttons have consecutive child ids, and a button's place is not its profession: the
    // table gives the profession for each place.
    for (uint32_t i = 0; i < VN_TRADE_BUY_PROFESSIONS; ++i)
        EXPECT_EQ(FrameSendMessage(In(VN_TRADE_BUY_CHILD_FIRST_PROFESSION + i), VN_ICON_MSG_GET, 0, 0),
                  kVnTradeBuyProfessions[i]);
    // The goods arrive after the page has chosen its button, so the filter has to reach rows added
    // later.
    Goods({21, 22, 23, 24}, {1, 1, 1, 1});
    // Filtered goods keep their rows and are merely disabled, so this walks the whole goods table
    // and asks each row.
    const auto enabled = [&] {
        std::vector<uint32_t> on;
        for (const auto& [item, p] : kGoods)
            if (FrameIsEnabled(CtlFrameListGetItem(List(), item))) on.push_back(item);
        return on;
    };
    // Profession 3 is "profBtn2".
    EXPECT_NE(CtlGet72(In(VN_TRADE_BUY_CHILD_FIRST_PROFESSION + 2)), 0u);
    // Good 22, which has no profession, is disabled here as well.
    EXPECT_EQ(enabled(), (std::vector<uint32_t>{21}));
    // "profBtn10" shows the goods of no profession, 0 or 11.
    Click(In(VN_TRADE_BUY_CHILD_FIRST_PROFESSION + 10));
    EXPECT_EQ(enabled(), (std::vector<uint32_t>{22, 23}));
    Click(In(VN_TRADE_BUY_CHILD_FIRST_PROFESSION + 4));  // profession 5
    EXPECT_EQ(enabled(), (std::vector<uint32_t>{24}));
}

}  // namespace
