/*
 * Holds the cart as item definitions with quantities and works out from it, the account's content
 * and feature masks and a static rules table how many more units may be bought. CanAdd asks
 * Remaining, which settles the campaign items itself and passes most others to RemainingByFeature;
 * what CanAdd answers in turn tells Remove which dependent items must leave with the removed one.
 * Changes to the entries go out through Send once the entry and the primary campaign are updated,
 * except in Clear, which announces first. ApplyQuote fills a price table shared by the whole
 * program and sets the currency and quote mode that ListPrice and IsDiscounted read.
 */
#include "Ui/Store/StoreCart.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"
#include "Ui/Store/StoreHelpers.h"

// Holds exactly the thirteen items StoreIsCampaignItem accepts. The two must stay in step, or Add
// would call ChoosePrimary for a campaign it cannot find.
const uint32_t StoreCampaignOrder[13] = {14, 7, 8, 9, 10, 11, 12, 31, 32, 33, 34, 35, 36};

namespace {
// One table for every cart and for the free price functions; all zero until the first quote is
// applied.
StorePriceTable s_prices;
// Starts off, so IsListed and HasPhonePrice answer false until StoreSetItemsOffered(true) is
// called.
bool            s_offered = false;

// One row of the purchase rules: the campaign bits the product grants, the
// feature-mask bits (low and high word) and the account feature it fills.
struct Rule {
    // Tells an item without a rule from one whose rule is all zeros. Items 20..26, 30 and 84..86
    // get no row, and Remaining answers 0 for them.
    bool     present = false;
    uint32_t grant = 0, featureLow = 0, featureHigh = 0, feature = 0;
};

struct Rules {
    Rule row[STORE_ITEM_COUNT];
    Rules() {
        auto set = [this](uint32_t item, uint32_t grant, uint32_t low, uint32_t high, uint32_t feature) {
            row[item] = Rule{true, grant, low, high, feature};
        };
        // Both ends are included: range(14, 15, ...) fills two rows.
        auto range = [&](uint32_t first, uint32_t last, uint32_t grant, uint32_t low) {
            for (uint32_t i = first; i <= last; ++i) set(i, grant, low, 0, 0);
        };
        // Gives the ids to consecutive items, so {15, 17, 18} from 27 fills items 27, 28 and 29.
        // An id inserted in the middle shifts every later item of that list.
        auto features = [&](uint32_t first, std::initializer_list<uint32_t> ids) {
            uint32_t i = first;
            for (uint32_t f : ids) set(i++, 0, 0, 0, f);
        };
        range(0, 6, 1, 0);
        range(7, 13, 2, 0);
        range(14, 15, 4, 0);
        set(16, 0, 0x10000, 0, 0);
        set(17, 0, 0x20000, 0, 0);
        set(18, 1, 0x20000, 0, 0);
        features(19, {1});
        features(27, {15, 17, 18});
        // 31..36 and 43..48 grant the first campaign together with the 0x3F80 bits; 37..42 carry
        // the same bits without the campaign, and Remaining therefore asks for it to be owned.
        range(31, 36, 1, 0x3F80);
        range(43, 48, 1, 0x3F80);
        range(37, 42, 0, 0x3F80);
        features(49, {28, 29, 30, 31, 32});
        features(54, {88, 33});
        set(56, 0, 0, 2, 0);
        features(57, {87});
        features(58, {91, 92, 89, 90, 93});
        set(63, 7, 0, 0, 0);
        set(64, 1, 0x20000, 0, 0);
        set(65, 2, 0x20000, 0, 0);
        set(66, 4, 0x20000, 0, 0);
        set(67, 7, 0x20000, 0, 0);
        // The ids skip 100, so items 68 and 69 have 98 and 99 while item 70 has 101.
        features(68, {98, 99, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110});
        features(80, {112, 114, 115, 117});
        features(87, {118, 119, 120, 121, 122, 123, 124, 125, 126});
        features(96, {129, 130, 131, 132});
    }
};
// Built during static initialisation, so a static object of another source file must not count on
// it in its constructor.
const Rules s_rules;

// Tier families: lower tiers and the upper tier, by account feature and item;
// `bundled` families are also part of the bundle item 99 (feature 132).
struct Tier {
    uint32_t feature, item;
};
struct Family {
    Tier     lower[3];
    uint32_t lowerCount;
    Tier     upper;
    bool     bundled;
};
// The feature and item pairs repeat what the rules table says (68 fills 98, 70 fills 101). Keep
// both in step: the family is found by feature, but the cart is searched by item.
const Family kFamilies[] = {
    {{{98, 68}, {99, 69}}, 2, {101, 70}, true},
    {{{102, 71}, {103, 72}}, 2, {104, 73}, false},
    {{{105, 74}, {106, 75}}, 2, {107, 76}, false},
    {{{108, 77}, {109, 78}}, 2, {110, 79}, true},
    {{{112, 80}, {114, 81}, {115, 82}}, 3, {117, 83}, false},
    {{{121, 90}, {122, 91}}, 2, {123, 92}, false},
    {{{124, 93}, {125, 94}}, 2, {126, 95}, false},
    {{{129, 96}, {130, 97}}, 2, {131, 98}, true},
};

// Items 87..89 fill one capacity of 9 units, bought as 1, 3 or all.
constexpr uint32_t kCapacityOne = 118, kCapacityThree = 119, kCapacityAll = 120, kCapacity = 9;

// The items Remove tests again after a removal, in this order.
const uint32_t kCleanUp[] = {87, 88, 89, 84, 80, 85, 81, 82, 86, 83, 74, 75, 76, 77, 78, 79, 73, 71, 72,
                             70, 68, 69, 61, 58, 59, 60, 62, 19, 56, 17, 49, 50, 51, 52, 53, 55, 57};

bool Owned(uint32_t feature) { return GcGetAccountFeature(feature) > 0; }
uint32_t Content() { return uint32_t(GcGetContentMask(0)) & 0xFFFF; }
uint64_t FeatureMask() { return GcGetFeatureMask(0); }
// Counts the three lowest content bits: a mask of 5 gives 2.
uint32_t BaseCampaignsOwned() { return uint32_t(__builtin_popcount(Content() & 7)); }
// Stops at zero; a plain unsigned subtraction of 5 from 3 would wrap to a huge allowance.
uint32_t Left(uint32_t max, uint32_t q) { return max > q ? max - q : 0; }

void DefaultBroadcast(uint32_t msg, uintptr_t w, uintptr_t l) { FrameBroadcast(msg, w, l); }

// The quote carries each price as the bit pattern of a float, so the bits are copied: 0x3F800000
// gives 1.0. A cast would convert the integer's value instead.
float QuoteFloat(uint32_t word) {
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}
}  // namespace

StorePriceTable* StorePrices() { return &s_prices; }
void StoreGetPrices(uint32_t item, float out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = item < STORE_ITEM_COUNT ? s_prices.card[item][c] : 0.0f;
}
void StoreGetHalfPrices(uint32_t item, float out[4]) {
    StoreGetPrices(item, out);
    for (int c = 0; c < 4; ++c) out[c] *= 0.5f;
}

bool StoreItemIsOffered(uint32_t) { return s_offered; }
void StoreSetItemsOffered(bool on) { s_offered = on; }

uint32_t StoreRegion() { return ConstStoreGetRegionCode(GcGetTerritory(), TextGetLanguage()); }

// Item 13 is left out although its rule grants the same campaign bit as 7..12.
bool StoreIsCampaignItem(uint32_t item) {
    return (item >= 7 && item <= 12) || item == 14 || (item >= 31 && item <= 36);
}

int StoreQuoteIsValid(const void* data, uint32_t size) {
    // Must come before the copy below, which reads a whole record from the payload.
    if (!data || size < STORE_QUOTE_SIZE) {
        LogMsgA(LOG_LEVEL_ERROR, "Store: a price quote of %u bytes is shorter than its %u-byte record; refused", size,
                STORE_QUOTE_SIZE);
        return 0;
    }
    GcStoreList head;
    std::memcpy(&head, data, sizeof head);
    // This value becomes m_currency and indexes the four price columns, so 3 is the last one
    // allowed.
    if (head.value1 > 3) {
        LogMsgA(LOG_LEVEL_ERROR, "Store: a price quote names currency %u of the four; refused", head.value1);
        return 0;
    }
    // The row count bounds ApplyQuote's loop over the record's fixed arrays: 78 passes, 79 is
    // refused.
    if (head.rows > STORE_QUOTE_MAX_ENTRIES) {
        LogMsgA(LOG_LEVEL_ERROR, "Store: a price quote holds %u entries, more than %u; refused", head.rows,
                STORE_QUOTE_MAX_ENTRIES);
        return 0;
    }
    return 1;
}

// ------------------------------------------------------------ entries

CStoreCart::CStoreCart() : m_broadcast(DefaultBroadcast) { m_entries.reserve(32); }

// Add raises the quantity of an item already present, so the first match is enough. The position
// is good only until the next removal.
int32_t CStoreCart::Find(uint32_t item) const {
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].item->index == item) return int32_t(i);
    return -1;
}

uint32_t CStoreCart::GetQuantity(uint32_t item) const {
    const int32_t i = Find(item);
    return i < 0 ? 0 : m_entries[size_t(i)].quantity;
}

uint32_t CStoreCart::TotalUnits() const {
    uint32_t n = 0;
    for (const StoreCartEntry& e : m_entries) n += e.quantity;
    return n;
}

// The first campaign in StoreCampaignOrder that the cart holds wins, whatever order they were
// added in: with 8 and 31 present it is 8, and adding 14 makes it 14.
void CStoreCart::ChoosePrimary() {
    m_primary = STORE_ITEM_NONE;
    for (uint32_t c : StoreCampaignOrder) {
        if (Find(c) >= 0) {
            m_primary = c;
            return;
        }
    }
}

// Checks the index range but not the purchase limits; a caller asks CanAdd first.
void CStoreCart::Add(uint32_t item) {
    ASSERT(item < STORE_ITEM_COUNT);
    const int32_t i = Find(item);
    if (i >= 0) {
        StoreCartEntry& e = m_entries[size_t(i)];
        ++e.quantity;
        Send(StoreMsgCartQuantity, item, e.quantity);
        return;
    }
    // Growing moves the entries, so a reference obtained from Entry must not be kept across an
    // Add.
    if (m_entries.size() == m_entries.capacity()) m_entries.reserve(m_entries.size() + 32);
    m_entries.push_back({ConstStoreGetItem(item), 1});
    // Done before the broadcast, so a page that reads PrimaryCampaign in its handler sees the new
    // one.
    if (StoreIsCampaignItem(item)) ChoosePrimary();
    Send(StoreMsgCartItemAdded, item);
}

int CStoreCart::SetQuantity(uint32_t item, uint32_t n) {
    const int32_t i = Find(item);
    if (i < 0) {
        LogMsgA(LOG_LEVEL_NOTICE, "Store: quantity %u of item %u, which is no longer in the cart; ignored", n, item);
        return 0;
    }
    // n is the new total, not an increase, so the units already held are left out of the limit.
    // With a plain maximum of 5 and 3 held, asking for 4 gives 4; counting the cart would cut it
    // to 2. A result of 0 keeps the entry: Find still sees it, In does not.
    const uint32_t q = std::min(n, Remaining(item, false));
    m_entries[size_t(i)].quantity = q;
    Send(StoreMsgCartQuantity, item, q);
    return 1;
}

int CStoreCart::Remove(uint32_t item) {
    const int32_t i = Find(item);
    if (i < 0) {
        LogMsgA(LOG_LEVEL_NOTICE, "Store: removal of item %u, which is no longer in the cart; ignored", item);
        return 0;
    }
    m_entries.erase(m_entries.begin() + i);
    if (item == m_primary) ChoosePrimary();
    Send(StoreMsgCartItemRemoved, item);
    // Each nested Remove makes its own pass, so chains of dependants go too. The walk is over the
    // fixed list and looks each item up afresh, so entries erased deeper down do no harm; it ends
    // because every call that recurses has erased one entry.
    for (uint32_t other : kCleanUp) {
        if (Find(other) < 0) continue;
        const uint32_t why = CanAdd(other);
        // STORE_ADD_UNAVAILABLE must not remove anything, because an item already at its limit
        // gets that answer too. Item 50 in the cart answers it while its campaign is there; once
        // the campaign is gone the answer is STORE_ADD_NEEDS_SPECIFIC and the item goes.
        if (why != STORE_ADD_OK && why != STORE_ADD_UNAVAILABLE) Remove(other);
    }
    return 1;
}

void CStoreCart::Clear() {
    // The entries are still in place during these messages, so a handler must not add or remove
    // items: that would break this loop.
    for (const StoreCartEntry& e : m_entries) Send(StoreMsgCartItemRemoved, e.item->index);
    m_entries.clear();
    // Sent once the list is empty; the item value -1 stands for the whole cart.
    Send(StoreMsgCartItemRemoved, uintptr_t(-1));
    if (m_primary != STORE_ITEM_NONE) {
        m_primary = STORE_ITEM_NONE;
        // Mode 2 makes IsDiscounted treat the primary campaign as reduced too. After a purchase
        // the mode of the last quote stays.
        if (!m_purchased) m_quoteMode = 2;
    }
}

// Bit 2 asks for the first list, 4 the second, 8 the third and 16 the fourth; bit 1 asks for
// nothing. So 14 means any base campaign group, and 30 or ~0u any list. Items such as 63 stand in
// several lists.
bool CStoreCart::HasGroup(uint32_t mask) const {
    static const std::initializer_list<uint32_t> kGroups[4] = {
        {31, 32, 33, 34, 35, 36, 63, 18, 64, 67},
        {7, 8, 9, 10, 11, 12, 63, 65, 67},
        {14, 63, 66, 67},
        {17, 18, 64, 65, 66, 67},
    };
    for (int g = 0; g < 4; ++g) {
        if (!(mask & (2u << g))) continue;
        for (uint32_t item : kGroups[g])
            if (In(item)) return true;
    }
    return false;
}

void CStoreCart::BuyByPhone(uint32_t item) {
    // Stored before the broadcast, so a handler can already read PhoneItem and its prices. The
    // cart's entries are not touched.
    m_phoneItem = item;
    Send(StoreMsgBuyByPhone, item);
}
uint32_t CStoreCart::PhoneProductCode() const { return StoreItemProductCode(m_phoneItem); }
void     CStoreCart::GetPhonePrices(float out[4]) const {
    for (int c = 0; c < 4; ++c) out[c] = m_phoneItem < STORE_ITEM_COUNT ? s_prices.phone[m_phoneItem][c] : 0.0f;
}
void CStoreCart::GetSecondPhonePrices(float out[4]) const {
    for (int c = 0; c < 4; ++c)
        out[c] = m_phoneItem < STORE_ITEM_COUNT ? s_prices.secondPhone[m_phoneItem][c] : 0.0f;
}

// ------------------------------------------------------------ rules

uint32_t CStoreCart::Remaining(uint32_t item, bool withCart) const {
    // withCart subtracts the item's own quantity; the tests against other items look at the cart
    // either way.
    if (item >= STORE_ITEM_COUNT || !s_rules.row[item].present) return 0;
    const Rule&    row   = s_rules.row[item];
    const uint32_t q     = withCart ? GetQuantity(item) : 0;
    const uint32_t max   = ConstStoreGetItem(item)->maxQuantity;
    const uint32_t c6    = Content() & 0x3F;
    const uint32_t c3    = Content() & 0x7;
    const uint64_t fm    = FeatureMask();
    const uint32_t fLow  = uint32_t(fm), fHigh = uint32_t(fm >> 32);
    // The row's own feature: its account feature, or its bits of the feature mask.
    const bool rowOwned = (row.feature && Owned(row.feature)) || (fLow & 0x33F80 & row.featureLow) ||
                          (fHigh & 3 & row.featureHigh);

    // These grant all three base campaigns. One owned campaign is accepted, two are not, which is
    // why this returns before the general grant test below. Both items are in the groups tested,
    // so one already in the cart also gives 0.
    if (item == 63 || item == 67) {
        if (BaseCampaignsOwned() >= 2 || HasGroup(2) || HasGroup(4) || HasGroup(8)) return 0;
        return Left(max, q);
    }
    // A grant bit's cart group is the bit doubled: grant 1 goes with group 2, 2 with 4 and 4 with
    // 8.
    if (((row.grant & 1) && HasGroup(2)) || ((row.grant & 2) && HasGroup(4)) || ((row.grant & 4) && HasGroup(8)))
        return 0;
    if (row.grant & c6) return 0;

    // Leaves before the feature mask test, so owning a 0x3F80 bit does not block 31..36.
    if (item >= 31 && item <= 36) return Left(max, q);
    if (item == 57) return c6 == 0 || HasGroup(30) || rowOwned ? 0 : Left(max, q);
    // Items 64..66 join one base campaign to feature bit 0x20000, which item 17 gives alone, so
    // they exclude item 17 and it excludes them.
    if (item == 64) return In(17) || HasGroup(2) || rowOwned ? 0 : Left(max, q);
    if (item == 65) return In(17) || HasGroup(4) || rowOwned ? 0 : Left(max, q);
    if (item == 66) return In(17) || HasGroup(8) || rowOwned ? 0 : Left(max, q);

    // Only the mask bits are tested here, not the account feature: some features can be bought
    // repeatedly, and RemainingByFeature decides that for each one.
    if ((fLow & 0x33F80 & row.featureLow) || (fHigh & 3 & row.featureHigh)) return 0;
    if (item == 18 && (In(17) || HasGroup(2))) return 0;
    // Needs a base campaign, owned or in the cart, besides none of the items that already include
    // its bit.
    if (item == 17 && (In(18) || In(64) || In(65) || In(66) || In(67) || (c3 == 0 && !HasGroup(14)))) return 0;
    if (item == 56 && c3 == 0 && !HasGroup(14)) return 0;

    if (row.featureLow & 0x3F80) {
        if (item >= 37 && item <= 42 && !(Content() & 1)) return 0;
        if (item >= 43 && item <= 48 && In(18)) return 0;
        return Left(max, q);
    }
    return RemainingByFeature(item, q, max);
}

uint32_t CStoreCart::RemainingByFeature(uint32_t item, uint32_t q, uint32_t max) const {
    const uint32_t f       = s_rules.row[item].feature;
    const bool     l       = f && Owned(f);
    const uint32_t content = Content();
    const uint32_t fHigh   = uint32_t(FeatureMask() >> 32);
    const bool     campaign = (content & 0x3F) || HasGroup(~0u);
    // For things bought once: 1 when neither owned nor in the cart, otherwise 0, whatever the
    // item's maximum.
    auto single = [&](bool owned) -> uint32_t { return owned ? 0 : q == 0 ? 1 : 0; };
    // An add-on of the named bit: without it owned, a campaign of the group
    // or item 54 in the cart must come with it.
    auto needs = [&](bool bit, uint32_t group) { return !bit && !HasGroup(group) && !In(54); };

    switch (f) {
    case 1: {
        if (!campaign) return 0;
        // Two units of the owned count are set aside for each base campaign, less one campaign
        // when bit 0x20000 is missing. Three campaigns without the bit give v = 2, so a count of 6
        // leaves u = 2 against the maximum.
        int32_t v = int32_t(BaseCampaignsOwned()) - ((FeatureMask() & 0x20000) ? 0 : 1);
        if (v < 0) v = 0;
        int64_t u = int64_t(GcGetAccountFeature(f)) - 2 * int64_t(v);
        if (u < 0) u = 0;
        // The cart's units decide only whether the answer is 0; otherwise it is the ceiling for
        // the item's total, not what is left after the cart.
        return q + u < max ? max - uint32_t(u) : 0;
    }
    case 15: case 17: case 18: return single(l);
    case 28:
        // Any of these three rules the item out; what remains is the same campaign test as for
        // feature 33, hence the fallthrough.
        if (Owned(15) || Owned(17) || Owned(18)) return 0;
        [[fallthrough]];
    case 33:
        if (!(content & 0x3F) && !HasGroup(~0u) && !In(54)) return 0;
        return single(l);
    case 29: return Owned(15) || needs(content & 8, 2) ? 0 : single(l);
    case 30: return Owned(17) || needs(content & 16, 4) ? 0 : single(l);
    case 31: return Owned(18) || needs(content & 32, 8) ? 0 : single(l);
    case 32: return needs(fHigh & 1, 16) ? 0 : single(l);
    case 27: case 88: {
        // Refused only when all four parts are owned, the first three under either of two
        // features. Owning 15, 30 and 31 but not 32 still leaves one to buy.
        const bool all = (Owned(15) || Owned(29)) && (Owned(17) || Owned(30)) && (Owned(18) || Owned(31)) && Owned(32);
        return all ? 0 : single(l);
    }
    case 89: case 90: case 91: case 92: case 93: {
        if (!campaign) return 0;
        const uint32_t n = GcGetAccountFeature(f);
        return q + n < max ? max - n : 0;
    }
    case kCapacityOne: case kCapacityThree: case kCapacityAll: {
        if (!campaign) return 0;
        // Units of the shared capacity already taken, owned and in the cart. One item 87 in the
        // cart and one owned feature 119 give t = 4: item 87 may then go up to its maximum less 4,
        // and item 88 once more.
        const uint32_t t = GetQuantity(87) + 3 * (GetQuantity(88) + GcGetAccountFeature(kCapacityThree)) +
                           GcGetAccountFeature(kCapacityOne);
        if (f == kCapacityOne) return Owned(kCapacityAll) || In(89) ? 0 : t < kCapacity ? Left(max, t) : 0;
        if (f == kCapacityThree) return Owned(kCapacityAll) || In(89) ? 0 : t < 3 ? 2 : t < 6 ? 1 : 0;
        // The full capacity cannot be combined with a smaller purchase, owned or in the cart.
        if (Owned(kCapacityOne) || Owned(kCapacityThree) || In(87) || In(88)) return 0;
        return single(l);
    }
    case 132: {
        if (l || q > 0 || !campaign) return 0;
        if (In(68) || In(69) || In(77) || In(78)) return 0;
        // Weighs what is owned of the three bundled families, 1 for a lower tier and 2 for an
        // upper one. Owning 98, 110 and 131 gives 5, so the bundle is still available; 99 as well
        // makes 6 and ends it.
        uint32_t w = 0;
        for (uint32_t one : {98u, 99u, 108u, 109u, 129u, 130u}) w += Owned(one) ? 1 : 0;
        for (uint32_t two : {101u, 110u, 131u}) w += Owned(two) ? 2 : 0;
        return !In(96) && !In(97) && !In(98) && !In(79) && !In(70) && w < 6 ? 1 : 0;
    }
    default: break;
    }
    for (const Family& fam : kFamilies) {
        const bool upper = fam.upper.feature == f;
        bool       lower = false;
        for (uint32_t i = 0; i < fam.lowerCount; ++i) lower |= fam.lower[i].feature == f;
        if (!upper && !lower) continue;
        if (l || q > 0 || !campaign) return 0;
        if (fam.bundled && (Owned(132) || In(99))) return 0;
        // An upper tier, owned or in the cart, makes its lower tiers pointless.
        if (lower) return !Owned(fam.upper.feature) && !In(fam.upper.item) ? 1 : 0;
        uint32_t had = 0;
        for (uint32_t i = 0; i < fam.lowerCount; ++i)
            had += Owned(fam.lower[i].feature) || In(fam.lower[i].item) ? 1 : 0;
        // The upper tier is refused once two lower ones are owned or in the cart. In the family of
        // items 80..83, item 80 alone leaves 83 available; 80 and 82 together do not.
        if (fam.lowerCount == 3) return had < 2 ? 1 : 0;
        return had < fam.lowerCount ? 1 : 0;
    }
    // Reached by rows without an account feature and by features with no case or family: the
    // item's maximum alone decides.
    return Left(max, q);
}

// Remaining gives the verdict; everything after it only finds the reason for a 0. That reason
// matters beyond the message shown, because Remove drops dependants by it, so a changed condition
// in Remaining needs its counterpart here.
uint32_t CStoreCart::CanAdd(uint32_t item) const {
    if (TotalUnits() >= STORE_CART_MAX_UNITS) return STORE_ADD_CART_FULL;
    if (Remaining(item, true) != 0) return STORE_ADD_OK;
    const uint32_t content = Content();
    const uint32_t c6 = content & 0x3F, c3 = content & 7;
    const uint32_t fHigh = uint32_t(FeatureMask() >> 32);
    if (item == 17 || item == 56) return c3 == 0 && !HasGroup(14) ? STORE_ADD_NEEDS_CAMPAIGN : STORE_ADD_UNAVAILABLE;
    if (item == 19 || (item >= 58 && item <= 62) || (item >= 68 && item <= 83) || item == 87 ||
        (item >= 90 && item <= 99))
        return c6 || HasGroup(~0u) ? STORE_ADD_UNAVAILABLE : STORE_ADD_NEEDS_CAMPAIGN;
    if (item >= 37 && item <= 42) return content & 1 ? STORE_ADD_UNAVAILABLE : STORE_ADD_NEEDS_FIRST;
    if (item == 57) return c3 || HasGroup(30) ? STORE_ADD_UNAVAILABLE : STORE_ADD_NEEDS_CAMPAIGN;
    if ((item >= 49 && item <= 53) || item == 55) {
        bool     met   = false;
        // All bits set means any group will do, which serves items 49 and 55; the others narrow it
        // to their own campaign.
        uint32_t group = ~0u;
        switch (item) {
        case 49: case 55: met = c6 != 0; break;
        case 50: met = content & 8; group = 2; break;
        case 51: met = content & 16; group = 4; break;
        case 52: met = content & 32; group = 8; break;
        case 53: met = fHigh & 1; group = 16; break;
        }
        if (met) return STORE_ADD_UNAVAILABLE;
        return HasGroup(group) || In(54) ? STORE_ADD_UNAVAILABLE : STORE_ADD_NEEDS_SPECIFIC;
    }
    return STORE_ADD_UNAVAILABLE;
}

bool CStoreCart::IsDiscounted(uint32_t item, bool inCartView) const {
    if (StoreIsCampaignItem(item)) {
        if (HasOffer(16)) return true;
        // Offer 4 reduces a further campaign, not the primary one. Outside the cart view every
        // campaign item shows it; the lines below work out which one gets it in the cart.
        if (!HasOffer(4)) return false;
        if (!inCartView) return true;
        if (m_quoteMode == 2) return item == m_primary || m_primary == STORE_ITEM_NONE;
        if (item == m_primary) return false;
        // Only the first other campaign in order is reduced. With 14, 8 and 31 in the cart and 14
        // primary, item 8 is reduced and 31 is not.
        for (uint32_t c : StoreCampaignOrder)
            if (c != m_primary && In(c)) return c == item;
        // No second campaign is in the cart yet, so any campaign but the primary would be the
        // reduced one.
        return m_primary != STORE_ITEM_NONE;
    }
    switch (item) {
    case 17: case 63: return HasOffer(16);
    case 49: case 50: case 51: case 52: case 53: case 87: return HasOffer(2048);
    case 61: return HasOffer(8) || HasOffer(8192);
    case 19: return HasOffer(8192);
    case 70: case 79: case 98: return HasOffer(4096);
    default: return false;
    }
}

// Finds the regular price that belongs to a reduced one, or 0 when the price is not a known
// reduced price.
float CStoreCart::ListPrice(float price) const {
    // Quoted prices are floats from the server: compared in whole cents.
    const long cents = std::lround(double(price) * 100.0);
    // The currency must choose the table, since the same amount can mean different things: 4.49
    // gives 8.99 in currency 2 and 5.99 in currency 3.
    switch (m_currency) {
    case 0: case 1:
        if (cents == 495) return 9.95f;
        if (cents == 499 || cents == 749) return 9.99f;
        return 0.0f;
    case 2: return cents == 449 || cents == 674 ? 8.99f : 0.0f;
    case 3: return cents == 299 || cents == 449 ? 5.99f : 0.0f;
    default: return 0.0f;
    }
}

bool CStoreCart::IsListed(uint32_t item) const {
    if (!StoreItemIsOffered(item)) return false;
    const uint32_t region = ConstStoreGetItem(item)->region;
    // Region 0 marks an item sold in every region.
    return region == 0 || region == StoreRegion();
}

bool CStoreCart::HasPhonePrice(uint32_t item) const {
    return StoreItemIsOffered(item) && item < STORE_ITEM_COUNT && s_prices.phone[item][m_currency] > 0.0f;
}

// ------------------------------------------------------------ quotes and region

int CStoreCart::ApplyQuote(const void* data, uint32_t size) {
    // Nothing has been changed yet, so a refused quote leaves the earlier prices and currency in
    // force.
    if (!StoreQuoteIsValid(data, size)) return 0;
    auto* quote = static_cast<GcStoreList*>(::operator new(sizeof(GcStoreList)));
    std::memcpy(quote, data, sizeof(GcStoreList));
    m_currency = quote->value1;
    // An item the new quote leaves out ends with card price 0 instead of its old price.
    std::memset(s_prices.card, 0, sizeof s_prices.card);
    for (uint32_t e = 0; e < quote->rows; ++e) {
        // Runs on after a match, because several items, such as regional variants, can share a
        // product code and each needs the price.
        for (uint32_t j = 0; j < STORE_ITEM_COUNT; ++j) {
            if (StoreItemProductCode(j) != quote->id[e]) continue;
            for (uint32_t c = 0; c < 4; ++c) {
                s_prices.card[j][c]        = QuoteFloat(quote->column[0][c][e]);
                s_prices.phone[j][c]       = QuoteFloat(quote->column[1][c][e]);
                s_prices.secondPhone[j][c] = QuoteFloat(quote->column[2][c][e]);
            }
        }
    }
    m_quoteMode = quote->value2;
    ::operator delete(quote);
    return 1;
}

void CStoreCart::NotePurchase(const GcStorePayment& result) {
    // Nothing in the class resets this, so from then on Clear leaves the quote mode alone.
    if (result.value6 > 0.0f) m_purchased = true;
}

void CStoreCart::RemapRegion() {
    const uint32_t r = StoreRegion();
    // The first entry's region stands for the whole cart; when it matches, no message is sent at
    // all.
    if (!m_entries.empty() && m_entries[0].item->region == r) return;
    for (StoreCartEntry& e : m_entries) {
        // Read before the entry is switched: the message and the primary test below need the old
        // index.
        const uint32_t old  = e.item->index;
        const uint32_t code = StoreItemProductCode(old);
        uint32_t       n    = 0;
        const uint32_t* items = ConstStoreGetCategory(e.item->category & 0xFF, &n);
        for (uint32_t k = 0; k < n; ++k) {
            const StoreItemDef* d = ConstStoreGetItem(items[k]);
            // Accepts the same product in the new region or in every region. Without a match the
            // entry keeps its old definition; the quantity is kept in both cases.
            if (StoreItemProductCode(items[k]) != code || (d->region != r && d->region != 0)) continue;
            e.item = d;
            // The primary follows its item to the new index, before the page hears of the
            // replacement.
            if (old == m_primary) m_primary = items[k];
            Send(StoreMsgCartItemReplaced, old, items[k]);
            break;
        }
    }
    Send(StoreMsgCartRegionDone, 0);
}
