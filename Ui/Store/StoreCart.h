// The store's shopping cart and purchase rules. It lives in the store frame's
// controller; pages reach it through the query broadcast StoreMsgGetCart. It
// keeps the chosen items and quantities, decides how many more units the
// account may buy (what it owns, what the cart holds and the rules table),
// which items show a reduced price, keeps the prices of the last quote and
// tells every page of each change through the store broadcasts.
#pragma once
#include <cstdint>
#include <vector>

#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Store/StoreMsg.h"

struct GcStoreList;
struct GcStorePayment;

struct StoreCartEntry {
    const StoreItemDef* item;
    uint32_t            quantity;
};

// The prices of the last quote, for every store item: card prices, phone
// prices and second phone prices, four currencies each.
struct StorePriceTable {
    float card[STORE_ITEM_COUNT][4];
    float phone[STORE_ITEM_COUNT][4];
    float secondPhone[STORE_ITEM_COUNT][4];
};
StorePriceTable* StorePrices();
void StoreGetPrices(uint32_t item, float out[4]);      // card prices
void StoreGetHalfPrices(uint32_t item, float out[4]);  // card prices times 0.5

// The sale switch: whether an item is offered for sale at all. Off, it
// answers false for every item (the category lists and start-page sections
// are then empty); StoreSetItemsOffered turns it on for every item.
bool StoreItemIsOffered(uint32_t item);
void StoreSetItemsOffered(bool on);

// The store region of the account's territory and the text language (1..6).
uint32_t StoreRegion();

// What CanAdd answers.
enum StoreAddReason : uint32_t {
    STORE_ADD_OK             = 0,
    STORE_ADD_UNAVAILABLE    = 1,  // owned, excluded by another choice, or no rule
    STORE_ADD_NEEDS_CAMPAIGN = 2,
    STORE_ADD_NEEDS_FIRST    = 3,  // needs the first base campaign
    STORE_ADD_NEEDS_SPECIFIC = 4,  // needs a named campaign (the details page names it)
    STORE_ADD_CART_FULL      = 5,
};

// A quote the cart refuses: more than 78 entries, a currency past the four
// price columns or a payload shorter than the record.
constexpr uint32_t STORE_QUOTE_MAX_ENTRIES = 78, STORE_QUOTE_SIZE = 10768, STORE_CART_MAX_UNITS = 128;
// 1 when the payload of result 56 is a quote the cart may read; logs why not.
int StoreQuoteIsValid(const void* data, uint32_t size);

class CStoreCart {
  public:
    using BroadcastProc = void (*)(uint32_t msg, uintptr_t wparam, uintptr_t lparam);

    CStoreCart();
    // Where the cart's broadcasts go (FrameBroadcast unless a test says).
    void SetBroadcast(BroadcastProc proc) { m_broadcast = proc; }

    int32_t  Find(uint32_t item) const;
    uint32_t GetQuantity(uint32_t item) const;
    uint32_t Count() const { return uint32_t(m_entries.size()); }
    const StoreCartEntry& Entry(uint32_t index) const { return m_entries[index]; }
    uint32_t TotalUnits() const;

    void Add(uint32_t item);
    // Both answer 0 and change nothing for an item that is not in the cart:
    // a row's quantity change may race the row's removal within one frame.
    int  SetQuantity(uint32_t item, uint32_t n);
    int  Remove(uint32_t item);
    void Clear();

    void     SetOffers(uint32_t flags) { m_offers = flags; }
    uint32_t HasOffer(uint32_t mask) const { return m_offers & mask; }
    bool     HasGroup(uint32_t mask) const;

    void     BuyByPhone(uint32_t item);
    uint32_t PhoneItem() const { return m_phoneItem; }
    uint32_t PhoneProductCode() const;
    void     GetPhonePrices(float out[4]) const;
    void     GetSecondPhonePrices(float out[4]) const;

    uint32_t Remaining(uint32_t item, bool withCart) const;
    uint32_t CanAdd(uint32_t item) const;
    bool     IsDiscounted(uint32_t item, bool inCartView) const;
    float    ListPrice(float price) const;
    bool     IsListed(uint32_t item) const;
    bool     CanBuyByPhone(uint32_t) const { return false; }
    bool     HasPhonePrice(uint32_t item) const;

    // Takes the prices of a quote (result 56). A quote StoreQuoteIsValid
    // refuses is logged and changes nothing; the answer is then 0.
    int  ApplyQuote(const void* data, uint32_t size);
    void NotePurchase(const GcStorePayment& result);
    void RemapRegion();

    uint32_t Currency() const { return m_currency; }
    uint32_t QuoteMode() const { return m_quoteMode; }
    uint32_t PrimaryCampaign() const { return m_primary; }
    bool     Purchased() const { return m_purchased; }

  private:
    void     Send(uint32_t msg, uintptr_t w, uintptr_t l = 0) const { m_broadcast(msg, w, l); }
    void     ChoosePrimary();
    bool     In(uint32_t item) const { return GetQuantity(item) > 0; }
    uint32_t RemainingByFeature(uint32_t item, uint32_t q, uint32_t max) const;

    std::vector<StoreCartEntry> m_entries;
    uint32_t                    m_phoneItem = STORE_ITEM_NONE;
    uint32_t                    m_currency  = 0;
    uint32_t                    m_quoteMode = 0;
    uint32_t                    m_offers    = 0;
    uint32_t                    m_primary   = STORE_ITEM_NONE;
    bool                        m_purchased = false;
    BroadcastProc               m_broadcast;
};

bool StoreIsCampaignItem(uint32_t item);
// The campaigns in the order that picks the one paying full price.
extern const uint32_t StoreCampaignOrder[13];
