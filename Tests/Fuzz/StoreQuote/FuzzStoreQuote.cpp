// Fuzz target of the store's price quotes (application result 56) as the
// cart takes them: the payload goes to the cart, and every price it took is
// shown as the store's price text and looked up for a former price. The
// same bytes are read as the head of a cart quote or purchase result
// (results 60, 59, 201), whose amounts the totals panel shows in the
// result's currency. Nothing in either may stop the process.
// Seeds in corpus/ (Tools/Refs/Ui/Store/quote-writer): a valid quote, an
// empty one, 78 entries, and quotes with 79 and 2^32-1 entries, currency 4
// and a short payload; cart quotes in currency 2, 7 and with a NaN amount.
#include <cstdint>
#include <cstring>

#include "Client/Net/GcAppMsg.h"
#include "Shell/Text.h"
#include "Ui/Store/StoreCart.h"
#include "Ui/Store/StoreHelpers.h"
#include "Ui/Store/StoreTotals.h"

namespace {
void Quiet(uint32_t, uintptr_t, uintptr_t) {}

void Totals(const uint8_t* data, size_t size) {
    GcStorePayment result;
    if (size < sizeof result) return;
    std::memcpy(&result, data, sizeof result);
    uint32_t slot = 0;
    float    amounts[5];
    if (!StoreResultAmounts(result, &slot, amounts)) return;
    for (float a : amounts) {
        StoreAmountRecord r{};
        r.slot = slot;
        r.price[slot] = a;
        (void)StoreAmountText(r);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Totals(data, size);
    TextFreeTempBuffers();
    CStoreCart cart;
    cart.SetBroadcast(Quiet);
    if (!cart.ApplyQuote(size ? data : nullptr, uint32_t(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size))) return 0;
    for (uint32_t item = 0; item < STORE_ITEM_COUNT; ++item) {
        StoreAmountRecord r{};
        StoreGetPrices(item, r.price);
        r.slot   = cart.Currency();
        r.second = cart.ListPrice(r.price[r.slot]);
        (void)StoreAmountText(r);
        (void)cart.IsDiscounted(item, true);
    }
    TextFreeTempBuffers();
    return 0;
}
