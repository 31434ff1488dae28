// The merchant's prices and the buy quantity limits. An item's value comes
// from the server (its info record), so every product here is computed in
// 64 bits: a price or a total never wraps into an amount that looks
// affordable. UI thread only.
#pragma once
#include <cstdint>

enum : uint32_t {
    VN_BUY_CAP_STACKABLE = 250,
    VN_BUY_CAP_SINGLE = 10,
    VN_ITEM_FLAG_STACKABLE = 0x80000,
};
constexpr uint64_t VN_PRICE_UNLIMITED = 0xFFFFFFFFu;  // the maximum quantity when the price is 0

// round(2 x value x factor), in single precision as the system computes it,
// halves to even.
uint64_t VnBuyUnitPrice(uint32_t value, float factor);
// round(value).
uint64_t VnSellUnitPrice(uint32_t value);
// The most a player with `gold` may buy at unit price `price`: gold / price,
// at least 1 (unlimited at price 0), capped at 250 for stackable goods and
// 10 for the others.
uint32_t VnBuyQuantityMaximum(uint32_t gold, uint64_t price, bool stackable);
// quantity x price, the largest value when the product does not fit.
uint64_t VnPriceTotal(uint32_t quantity, uint64_t price);
