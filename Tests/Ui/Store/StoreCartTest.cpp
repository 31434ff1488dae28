// The store cart: its purchase rules for accounts and carts built case by
// case, the campaign that pays full price, the reduced prices, former
// prices in whole cents, quotes written by Tools/Refs/Ui/Store/quote-writer
// and the refused ones, region remapping and the broadcasts of each change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Client/Net/GcAppMsg.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Ui/Store/StoreTestSupport.h"
#include "Ui/Store/StoreCart.h"

using namespace storetest;

namespace {

// Account, prices and region live outside the cart, in state shared by all tests, so the store is
// reset both before and after each one. Broadcasts go to Record, and the tests read them back
// through Sent().
class StoreCartTest : public ::testing::Test {
protected:
    CStoreCart cart;
    void SetUp() override {
        ResetStore();
        cart.SetBroadcast(Record);
    }
    void TearDown() override { ResetStore(); }
    // Fills the cart and then forgets the resulting broadcasts, so that a test compares just those
    // its own calls cause.
    void Fill(std::initializer_list<uint32_t> items) {
        for (uint32_t i : items) cart.Add(i);
        Sent().clear();
    }
};

constexpr uint64_t kHigh1 = uint64_t(1) << 33;  // bit 1 of the feature mask's high word

// Remaining and CanAdd must agree: in every row CanAdd is 0 exactly when Remaining is above 0, and
// otherwise gives a reason code. Changing a purchase rule means changing both answers.
TEST_F(StoreCartTest, RemainingAndCanAddFollowTheRules) {
    struct Case {
        const char*                     what;
        uint64_t                        content, feature;
        Features                        features;
        std::initializer_list<uint32_t> inCart;
        uint32_t                        item, remaining, canAdd;
    };
    // Quantities already owned reduce what is left: ten units of feature 91 leave 250 - 10 = 240
    // of item 58. The pack sizes matter too: two purchases of feature 119 make six of nine, which
    // leaves 2 of item 87 but 0 of item 88, since that one takes three at a time. What is in the
    // cart counts like what is owned, so items 68 and 69 together block their upper tier 70, while
    // 68 alone does not.
    const Case cases[] = {
        {"a base campaign nobody owns", 0, 0, {}, {}, 0, 1, 0},
        {"a base campaign already owned", 1, 0, {}, {}, 0, 0, 1},
        {"an item without a rule", 0, 0, {}, {}, 20, 0, 1},
        {"slots without a campaign", 0, 0, {}, {}, 19, 0, 2},
        {"slots with a campaign in the cart", 0, 0, {}, {7}, 19, 26, 0},
        {"slots: two campaigns and bit 17, five owned", 3, 0x20000, {{1, 5}}, {}, 19, 25, 0},
        {"a first-campaign add-on without it", 0, 0, {}, {}, 37, 0, 3},
        {"a first-campaign add-on with it", 1, 0, {}, {}, 37, 1, 0},
        {"a first-campaign add-on already in the feature mask", 1, 0x80, {}, {}, 37, 0, 1},
        {"the three-campaign pack with two owned", 3, 0, {}, {}, 63, 0, 1},
        {"the three-campaign pack with one owned", 1, 0, {}, {}, 63, 1, 0},
        {"the three-campaign pack beside a campaign in the cart", 0, 0, {}, {31}, 63, 0, 1},
        {"item 17 without a base campaign", 0, 0, {}, {}, 17, 0, 2},
        {"item 17 with a base campaign", 1, 0, {}, {}, 17, 1, 0},
        {"item 17 beside item 18", 1, 0, {}, {18}, 17, 0, 1},
        {"item 18 beside item 17", 0, 0, {}, {17}, 18, 0, 1},
        {"an add-on of campaign bit 3 without it", 1, 0, {}, {}, 50, 0, 4},
        {"an add-on of campaign bit 3 beside item 54", 1, 0, {}, {54}, 50, 1, 0},
        {"an add-on of campaign bit 3 already owned", 9, 0, {{29, 1}}, {}, 50, 0, 1},
        {"item 49 without any campaign", 0, 0, {}, {}, 49, 0, 4},
        {"item 57 without a campaign", 0, 0, {}, {}, 57, 0, 2},
        {"item 57 with a campaign", 1, 0, {}, {}, 57, 1, 0},
        {"item 64", 0, 0, {}, {}, 64, 1, 0},
        {"item 64 with its feature bit", 0, 0x20000, {}, {}, 64, 0, 1},
        {"item 16 with its feature bit", 0, 0x10000, {}, {}, 16, 0, 1},
        {"item 16", 0, 0, {}, {}, 16, 1, 0},
        {"item 56 without a base campaign", 0, 0, {}, {}, 56, 0, 2},
        {"item 56 with one", 1, 0, {}, {}, 56, 1, 0},
        {"item 56 with its high feature bit", 1, kHigh1, {}, {}, 56, 0, 1},
        {"a single feature item", 0, 0, {}, {}, 27, 1, 0},
        {"a single feature item owned", 0, 0, {{15, 1}}, {}, 27, 0, 1},
        {"a lower tier", 1, 0, {}, {}, 68, 1, 0},
        {"a lower tier beside its upper tier", 1, 0, {}, {70}, 68, 0, 1},
        {"a lower tier of the bundle once the bundle is owned", 1, 0, {{132, 1}}, {}, 68, 0, 1},
        {"an upper tier with one lower tier in the cart", 1, 0, {}, {68}, 70, 1, 0},
        {"an upper tier with every lower tier in the cart", 1, 0, {}, {68, 69}, 70, 0, 1},
        {"the three-tier family's upper tier after one", 1, 0, {}, {80}, 83, 1, 0},
        {"the three-tier family's upper tier after two", 1, 0, {}, {80, 81}, 83, 0, 1},
        {"the bundle", 1, 0, {}, {}, 99, 1, 0},
        {"the bundle with every upper tier owned", 1, 0, {{101, 1}, {110, 1}, {131, 1}}, {}, 99, 0, 1},
        {"the bundle beside a lower tier", 1, 0, {}, {68}, 99, 0, 1},
        {"capacity by one", 1, 0, {}, {}, 87, 8, 0},
        {"capacity by three", 1, 0, {}, {}, 88, 2, 0},
        {"capacity by three with six of nine owned", 1, 0, {{119, 2}}, {}, 88, 0, 1},
        {"capacity by one with six of nine owned", 1, 0, {{119, 2}}, {}, 87, 2, 0},
        {"capacity all at once", 1, 0, {}, {}, 89, 1, 0},
        {"capacity all at once after one was bought", 1, 0, {{118, 1}}, {}, 89, 0, 1},
        {"a counted feature item", 1, 0, {{91, 10}}, {}, 58, 240, 0},
        {"a counted feature item without a campaign", 0, 0, {{91, 10}}, {}, 58, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseAccount(c.content, c.feature, c.features);
        // One cart serves all rows, so the entries of the row before have to go first, or they
        // would count towards this row's rules.
        cart.Clear();
        for (uint32_t i : c.inCart) cart.Add(i);
        EXPECT_EQ(cart.Remaining(c.item, true), c.remaining);
        EXPECT_EQ(cart.CanAdd(c.item), c.canAdd);
    }
}

TEST_F(StoreCartTest, TilesAddUpToTheirMaximumQuantities) {
    UseAccount(1, 0);
    // Item 19: 26 units one at a time, then no more.
    while (cart.CanAdd(19) == STORE_ADD_OK) cart.Add(19);
    EXPECT_EQ(cart.GetQuantity(19), 26u);
    EXPECT_EQ(cart.CanAdd(19), uint32_t(STORE_ADD_UNAVAILABLE));
    cart.Clear();
    // Items 58 to 60 take 250 by quantity, past the 128 units that stop adding.
    for (uint32_t item : {58u, 59u, 60u}) {
        cart.Clear();
        cart.Add(item);
        // SetQuantity accepts an excessive request, cuts it to the item's maximum and still
        // returns 1: 1000 becomes 250. The item is added first because a quantity can be set only
        // on an entry the cart holds.
        EXPECT_EQ(cart.SetQuantity(item, 1000), 1);
        EXPECT_EQ(cart.GetQuantity(item), 250u) << item;
        // The limit on adding counts units over the whole cart, so 250 units of one item also shut
        // out the unrelated item 0.
        EXPECT_EQ(cart.CanAdd(0), uint32_t(STORE_ADD_CART_FULL));
    }
}

// The order is fixed as 14, then 7, then 31, whatever the order of adding. Item 14 takes over from
// the earlier 7, item 31 changes nothing while either is present, and each removal hands the role
// to the next one still in the cart.
TEST_F(StoreCartTest, ThePrimaryCampaignFollowsTheCampaignOrder) {
    cart.Add(7);
    EXPECT_EQ(cart.PrimaryCampaign(), 7u);
    cart.Add(14);
    EXPECT_EQ(cart.PrimaryCampaign(), 14u);
    cart.Add(31);
    EXPECT_EQ(cart.PrimaryCampaign(), 14u);
    cart.Remove(14);
    EXPECT_EQ(cart.PrimaryCampaign(), 7u);
    cart.Remove(7);
    EXPECT_EQ(cart.PrimaryCampaign(), 31u);
    cart.Remove(31);
    EXPECT_EQ(cart.PrimaryCampaign(), STORE_ITEM_NONE);
}

// The offers are a bit mask, and a bit reduces just the items it belongs to: 8 covers item 61 but
// not 19. With offer 4 the quote mode decides who benefits in the cart view. In mode 0 the primary
// pays full price and the first other campaign is reduced, so with 14, 7 and 31 in the cart the
// reduction goes to 7 and not to 31. In mode 2 the primary itself is reduced.
TEST_F(StoreCartTest, CampaignDiscountsByOfferQuoteModeAndPrimary) {
    struct Case {
        const char*                     what;
        uint32_t                        offers, quoteMode;
        std::initializer_list<uint32_t> inCart;
        uint32_t                        item;
        bool                            inCartView, discounted;
    };
    const Case cases[] = {
        {"offer 16 discounts every campaign", 16, 0, {14, 31}, 14, true, true},
        {"offer 4 outside the cart view", 4, 0, {14}, 14, false, true},
        {"offer 4, mode 0: the primary pays full price", 4, 0, {14, 31}, 14, true, false},
        {"offer 4, mode 0: the next campaign is reduced", 4, 0, {14, 31}, 31, true, true},
        {"offer 4, mode 0: only the first other campaign", 4, 0, {14, 7, 31}, 31, true, false},
        {"offer 4, mode 0: a campaign outside the cart beside a lone primary", 4, 0, {14}, 7, true, true},
        {"offer 4, mode 2: the primary is reduced", 4, 2, {14, 31}, 14, true, true},
        {"offer 4, mode 2: the others are not", 4, 2, {14, 31}, 31, true, false},
        {"offer 4, mode 2: every campaign without a primary", 4, 2, {}, 31, true, true},
        {"no offer", 0, 0, {14}, 14, false, false},
        {"item 61 with offer 8", 8, 0, {}, 61, true, true},
        {"item 61 with offer 8192", 8192, 0, {}, 61, true, true},
        {"item 19 with offer 8", 8, 0, {}, 19, true, false},
        {"item 87 with offer 2048", 2048, 0, {}, 87, true, true},
        {"item 98 with offer 4096", 4096, 0, {}, 98, true, true},
        {"item 0 with every offer", ~0u, 0, {}, 0, true, false},
    };
    std::vector<uint8_t> quote = ReadBytes(Fixture("quote-basic.bin"));
    // The size is checked first because each row writes its mode straight into the buffer at
    // offset 8.
    ASSERT_EQ(quote.size(), STORE_QUOTE_SIZE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clear must come before ApplyQuote: clearing a cart before a purchase switches the quote
        // mode to 2, which would overwrite the mode this row asks for.
        cart.Clear();
        std::memcpy(quote.data() + 8, &c.quoteMode, 4);
        ASSERT_EQ(cart.ApplyQuote(quote.data(), uint32_t(quote.size())), 1);
        cart.SetOffers(c.offers);
        for (uint32_t i : c.inCart) cart.Add(i);
        EXPECT_EQ(cart.IsDiscounted(c.item, c.inCartView), c.discounted);
    }
}

TEST_F(StoreCartTest, ClearingBeforeAPurchaseSwitchesToQuoteModeTwo) {
    cart.Add(7);
    cart.Add(0);
    Sent().clear();
    cart.Clear();
    EXPECT_EQ(cart.QuoteMode(), 2u);
    EXPECT_EQ(cart.PrimaryCampaign(), STORE_ITEM_NONE);
    // The entries are reported in cart order, and the closing -1 matches no item: it tells
    // listeners that the whole cart has been emptied.
    const std::vector<Broadcast> want = {{StoreMsgCartItemRemoved, 7, 0},
                                         {StoreMsgCartItemRemoved, 0, 0},
                                         {StoreMsgCartItemRemoved, uintptr_t(-1), 0}};
    EXPECT_EQ(Sent(), want);
    // After a purchase that charged something the mode stays.
    CStoreCart bought;
    bought.SetBroadcast(Record);
    GcStorePayment paid{};
    // A payment of 0 does not count as a purchase, so Purchased stays false until the 9.99 below
    // is noted. That second call must precede Clear, which looks at the flag to decide whether the
    // mode changes.
    paid.value6 = 0.0f;
    bought.NotePurchase(paid);
    EXPECT_FALSE(bought.Purchased());
    paid.value6 = 9.99f;
    bought.NotePurchase(paid);
    bought.Add(7);
    bought.Clear();
    EXPECT_TRUE(bought.Purchased());
    EXPECT_EQ(bought.QuoteMode(), 0u);
}

// Removal cascades: once no campaign is owned or in the cart, the entries that depend on one go
// too. Item 0 stays, and its presence does not meet the need of item 19.
TEST_F(StoreCartTest, RemovingTheOnlyCampaignDropsTheAddOnsThatNeedOne) {
    Fill({7});
    cart.Add(19);
    cart.Add(58);
    cart.Add(0);
    Sent().clear();
    cart.Remove(7);
    EXPECT_EQ(cart.Find(19), -1);
    EXPECT_EQ(cart.Find(58), -1);
    EXPECT_EQ(cart.GetQuantity(0), 1u);
    EXPECT_EQ(cart.CanAdd(19), uint32_t(STORE_ADD_NEEDS_CAMPAIGN));
    // The removed campaign is announced first, then its dependants from the last added to the
    // first, so 58 comes before 19.
    const std::vector<Broadcast> want = {{StoreMsgCartItemRemoved, 7, 0},
                                         {StoreMsgCartItemRemoved, 58, 0},
                                         {StoreMsgCartItemRemoved, 19, 0}};
    EXPECT_EQ(Sent(), want);
}

// A row's controls can still send a change after its entry has gone. Such late calls must return
// 0, log a line and send no broadcast, and above all must not touch the entry that has moved into
// the freed place, here item 0.
TEST_F(StoreCartTest, AQuantityChangeAfterItsRowsRemovalInTheSameFrameIsIgnored) {
    UseAccount(1, 0);
    Fill({19, 0});
    LogLines log;
    EXPECT_EQ(cart.Remove(19), 1);
    EXPECT_EQ(cart.SetQuantity(19, 3), 0);
    EXPECT_EQ(cart.Remove(19), 0);
    EXPECT_EQ(cart.Count(), 1u);
    EXPECT_EQ(cart.GetQuantity(0), 1u);
    const std::vector<Broadcast> want = {{StoreMsgCartItemRemoved, 19, 0}};
    EXPECT_EQ(Sent(), want);
    // Two lines are expected: one from the late SetQuantity and one from the second Remove.
    EXPECT_EQ(log.Count("no longer in the cart"), 2);
}

TEST_F(StoreCartTest, AddAndQuantityBroadcasts) {
    UseAccount(1, 0);
    cart.Add(19);
    cart.Add(19);
    cart.SetQuantity(19, 40);
    // Adding an item twice keeps one entry, so the second Add is announced as a quantity change to
    // 2. The last broadcast carries the stored quantity, 26, and not the 40 that was asked for.
    const std::vector<Broadcast> want = {
        {StoreMsgCartItemAdded, 19, 0}, {StoreMsgCartQuantity, 19, 2}, {StoreMsgCartQuantity, 19, 26}};
    EXPECT_EQ(Sent(), want);
}

// The lookup goes by currency and by price rounded to cents: 4.95 gives 9.95 in currency 0 but
// nothing in currency 2. The result 0 means that there is no former price.
TEST_F(StoreCartTest, FormerPricesAreFoundInWholeCents) {
    struct Case {
        uint32_t currency;
        float    price, former;
    };
    // These are the neighbouring float values, one step off the written price. Comparing floats
    // directly would miss them, whereas both round to 495 and 499 cents. A whole cent off, as with
    // 4.96, must not match.
    const float justBelow495 = std::nextafter(4.95f, 0.0f), justAbove499 = std::nextafter(4.99f, 10.0f);
    const Case cases[] = {
        {0, 4.95f, 9.95f}, {0, 4.99f, 9.99f}, {0, 7.49f, 9.99f}, {1, 4.95f, 9.95f}, {1, 7.49f, 9.99f},
        {2, 4.49f, 8.99f}, {2, 6.74f, 8.99f}, {3, 2.99f, 5.99f}, {3, 4.49f, 5.99f},
        // A quoted float a hair off the cents still names its former price.
        {0, justBelow495, 9.95f}, {1, justAbove499, 9.99f}, {2, 4.4900002f, 8.99f}, {3, 2.9899998f, 5.99f},
        // Prices of another currency's list, or none, have no former price.
        {0, 4.49f, 0.0f}, {2, 4.95f, 0.0f}, {3, 6.74f, 0.0f}, {1, 4.96f, 0.0f}, {0, 0.0f, 0.0f},
    };
    std::vector<uint8_t> quote = ReadBytes(Fixture("quote-basic.bin"));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "currency " << c.currency << " price " << c.price);
        // The currency sits at offset 4 of the quote. The rest of the fixture stays as it is, so
        // each row differs in this field alone.
        std::memcpy(quote.data() + 4, &c.currency, 4);
        ASSERT_EQ(cart.ApplyQuote(quote.data(), uint32_t(quote.size())), 1);
        EXPECT_EQ(cart.ListPrice(c.price), c.former);
    }
}

TEST_F(StoreCartTest, AQuoteFromTheStructWriterGivesEveryItemOfAListedCodeItsPrices) {
    // Phone prices of an item whose code the quote does not list stay.
    StorePrices()->phone[19][2] = 7.0f;
    // Both tables are seeded for an item the quote does not list, because they are treated
    // differently: the card price must drop to 0 while the phone price keeps its 7.
    StorePrices()->card[19][2]  = 7.0f;
    const std::vector<uint8_t> quote = ReadBytes(Fixture("quote-basic.bin"));
    ASSERT_EQ(cart.ApplyQuote(quote.data(), uint32_t(quote.size())), 1);
    EXPECT_EQ(cart.Currency(), 2u);
    EXPECT_EQ(cart.QuoteMode(), 1u);
    std::vector<bool> listed(100);
    // A row holds the item index, then four card, four phone and four second phone prices, in
    // columns 1, 5 and 9 onwards. One quote entry names a product code, so several items can share
    // its prices.
    for (const auto& r : ReadCsv(Fixture("quote-basic.csv"))) {
        const uint32_t item = uint32_t(std::stoul(r[0]));
        listed[item]        = true;
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(StorePrices()->card[item][c], std::stof(r[1 + c])) << item;
            EXPECT_EQ(StorePrices()->phone[item][c], std::stof(r[5 + c])) << item;
            EXPECT_EQ(StorePrices()->secondPhone[item][c], std::stof(r[9 + c])) << item;
        }
    }
    // Items 0..5, 7..12, 31..36 and 99 carry the listed codes; no item has code 90.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), true), 19);
    // Card prices are rebuilt by every quote, so items it does not list must read 0. This includes
    // item 19, which was seeded above.
    for (uint32_t item = 0; item < 100; ++item) {
        if (listed[item]) continue;
        for (int c = 0; c < 4; ++c) EXPECT_EQ(StorePrices()->card[item][c], 0.0f) << item;
    }
    EXPECT_EQ(StorePrices()->phone[19][2], 7.0f);
    float half[4];
    // Half prices are worked out from the card table, so they are read after the quote has been
    // applied.
    StoreGetHalfPrices(0, half);
    EXPECT_EQ(half[0], StorePrices()->card[0][0] * 0.5f);
}

TEST_F(StoreCartTest, AnEmptyQuoteZeroesCardPricesAndKeepsThePhoneTables) {
    StorePrices()->card[3][1]        = 5.0f;
    StorePrices()->phone[3][1]       = 6.0f;
    StorePrices()->secondPhone[3][1] = 7.0f;
    // The vector is zero-filled, so this is a full-size quote with an entry count of 0, which is
    // valid and not refused.
    std::vector<uint8_t> quote(STORE_QUOTE_SIZE);
    ASSERT_EQ(cart.ApplyQuote(quote.data(), uint32_t(quote.size())), 1);
    EXPECT_EQ(StorePrices()->card[3][1], 0.0f);
    EXPECT_EQ(StorePrices()->phone[3][1], 6.0f);
    EXPECT_EQ(StorePrices()->secondPhone[3][1], 7.0f);
}

// The checks must all come before the first write: a refused quote leaves currency, mode, prices
// and cart entries as the last good quote left them.
TEST_F(StoreCartTest, AQuoteOutsideItsBoundsIsRefusedAndChangesNothing) {
    const std::vector<uint8_t> good = ReadBytes(Fixture("quote-basic.bin"));
    // Applying a good quote first gives currency 2 and mode 1, so a refusal that reset these
    // fields to 0 would show.
    ASSERT_EQ(cart.ApplyQuote(good.data(), uint32_t(good.size())), 1);
    Fill({0, 7});
    const StorePriceTable before = *StorePrices();
    struct Case {
        const char* what;
        uint32_t    offset, value, size;
        const char* logged;
    };
    // Offset 12 holds the entry count and offset 4 the currency. 79 is the first count beyond the
    // limit, and 0xFFFFFFFF covers a count that could wrap round in size arithmetic.
    const Case cases[] = {
        {"79 entries", 12, 79, STORE_QUOTE_SIZE, "more than 78"},
        {"every entry there is", 12, 0xFFFFFFFF, STORE_QUOTE_SIZE, "more than 78"},
        {"currency 4", 4, 4, STORE_QUOTE_SIZE, "currency 4"},
        {"a short payload", 12, 3, 6000, "shorter"},
        {"no payload", 12, 3, 0, "shorter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        // The field is written while the buffer still has its full size and the buffer is cut
        // afterwards, so the write fits even in the row that ends with no bytes.
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        bad.resize(c.size);
        LogLines log;
        EXPECT_EQ(cart.ApplyQuote(bad.empty() ? nullptr : bad.data(), c.size), 0);
        EXPECT_EQ(log.Count(c.logged), 1);
        EXPECT_EQ(cart.Currency(), 2u);
        EXPECT_EQ(cart.QuoteMode(), 1u);
        EXPECT_EQ(std::memcmp(&before, StorePrices(), sizeof before), 0);
        EXPECT_EQ(cart.Count(), 2u);
    }
    // 78 entries is the largest quote read.
    std::vector<uint8_t> full = good;
    const uint32_t       n    = 78;
    std::memcpy(full.data() + 12, &n, 4);
    EXPECT_EQ(cart.ApplyQuote(full.data(), uint32_t(full.size())), 1);
    // Nothing has been sent since Fill, so neither the refused quotes nor the accepted one with 78
    // entries broadcasts anything.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(StoreCartTest, NothingIsListedWhileTheSaleSwitchIsOff) {
    // Item 5 gets a phone price and item 6 another region before the switch is tested. While it is
    // off, these make no difference; once it is on, they separate item 5 from item 4, which has no
    // phone price, and from item 6, which is listed only after the store's region becomes 3.
    StorePrices()->phone[5][0] = 3.0f;
    ConstStoreItem elsewhere = *ConstStoreGetItem(6);
    elsewhere.region         = 3;
    ConstStorePlaceholderSet(6, elsewhere);
    for (uint32_t item = 0; item < 100; ++item) {
        EXPECT_FALSE(cart.IsListed(item)) << item;
        EXPECT_FALSE(cart.HasPhonePrice(item)) << item;
        EXPECT_FALSE(cart.CanBuyByPhone(item)) << item;
    }
    StoreSetItemsOffered(true);
    EXPECT_TRUE(cart.IsListed(5));
    EXPECT_TRUE(cart.HasPhonePrice(5));
    EXPECT_FALSE(cart.HasPhonePrice(4));
    EXPECT_FALSE(cart.IsListed(6));  // another region's
    ConstStorePlaceholderSetRegion(3);
    EXPECT_TRUE(cart.IsListed(6));
}

// Each entry is exchanged for the item with the same product code that belongs to the store's
// present region.
TEST_F(StoreCartTest, RegionChangesReplaceEntriesByProductCode) {
    // An empty cart only says it is done.
    cart.RemapRegion();
    EXPECT_EQ(Sent(), (std::vector<Broadcast>{{StoreMsgCartRegionDone, 0, 0}}));
    // Items 0..5 share code 1: 0 is region 1's, 2 region 4's; 7..12 share code 2, 8 is region 4's.
    auto setRegion = [](uint32_t item, uint32_t region) {
        ConstStoreItem d = *ConstStoreGetItem(item);
        d.region         = region;
        ConstStorePlaceholderSet(item, d);
    };
    setRegion(0, 1);
    // Item 1 shares the code of items 0 and 2. Placing it in region 1 leaves item 2 as the match
    // when the region changes to 4.
    setRegion(1, 1);
    setRegion(2, 4);
    setRegion(7, 1);
    setRegion(8, 4);
    Fill({0, 7, 19});
    ASSERT_EQ(cart.PrimaryCampaign(), 7u);
    // The first entry already belongs to the region: nothing happens.
    cart.RemapRegion();
    // The first entry decides for the whole cart. When it fits the region the call ends early,
    // without even the closing message that an empty cart sends.
    EXPECT_TRUE(Sent().empty());
    ConstStorePlaceholderSetRegion(4);
    cart.RemapRegion();
    // Item 19 is reported as replaced by itself, so listeners must accept a broadcast whose old
    // and new items are equal. The closing message comes after all replacements.
    const std::vector<Broadcast> want = {{StoreMsgCartItemReplaced, 0, 2},
                                         {StoreMsgCartItemReplaced, 7, 8},
                                         {StoreMsgCartItemReplaced, 19, 19},
                                         {StoreMsgCartRegionDone, 0, 0}};
    EXPECT_EQ(Sent(), want);
    // A replacement keeps its place in the cart, and the primary campaign moves along with its
    // entry, from 7 to 8.
    EXPECT_EQ(cart.Entry(0).item->index, 2u);
    EXPECT_EQ(cart.PrimaryCampaign(), 8u);
}

// An item may belong to several groups: 18 answers to bits 2 and 16, and 67 to all four. A mask
// with several bits asks whether any of its groups is present, so ~0u is false just for item 0
// here.
TEST_F(StoreCartTest, GroupsAndPhoneItem) {
    struct Case {
        uint32_t item, groups;  // the mask bits whose group holds the item
    };
    const Case cases[] = {{31, 2}, {18, 2 | 16}, {63, 2 | 4 | 8}, {67, 2 | 4 | 8 | 16}, {7, 4},
                          {65, 4 | 16}, {14, 8}, {66, 8 | 16}, {17, 16}, {0, 0}};
    for (const Case& c : cases) {
        cart.Clear();
        cart.Add(c.item);
        for (uint32_t bit : {2u, 4u, 8u, 16u}) EXPECT_EQ(cart.HasGroup(bit), (c.groups & bit) != 0) << c.item;
        EXPECT_EQ(cart.HasGroup(~0u), c.groups != 0) << c.item;
    }
    Sent().clear();
    StorePrices()->phone[72][1]       = 2.5f;
    StorePrices()->secondPhone[72][3] = 1.5f;
    // Buying by phone puts nothing into this test's broadcasts but the request itself. The cart
    // remembers the item, and the getters below take no item because they read the price rows of
    // the remembered one.
    cart.BuyByPhone(72);
    EXPECT_EQ(Sent(), (std::vector<Broadcast>{{StoreMsgBuyByPhone, 72, 0}}));
    EXPECT_EQ(cart.PhoneItem(), 72u);
    EXPECT_EQ(cart.PhoneProductCode(), 49u);
    float p[4], s[4];
    cart.GetPhonePrices(p);
    cart.GetSecondPhonePrices(s);
    EXPECT_EQ(p[1], 2.5f);
    EXPECT_EQ(s[3], 1.5f);
}

}  // namespace
