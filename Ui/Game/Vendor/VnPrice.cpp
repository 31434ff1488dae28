// The merchant's prices (see VnPrice.h).
#include "Ui/Game/Vendor/VnPrice.h"

#include <cmath>

#include "Base/rtl/RtlMath.h"

namespace {

constexpr float kRoundLimit = 4194303.0f;  // the shared rounding's range

// Rounds a non-negative single-precision amount to the nearest whole
// number, halves to even: the shared rounding where it reaches, and above
// its range (where a float holds whole numbers only) the amount itself.
uint64_t RoundAmount(float x) {
    if (!(x >= 0.0f)) return 0;
    if (x <= kRoundLimit) return MathRoundToUnsigned(x);
    return uint64_t(std::nearbyint(double(x)));
}

}  // namespace

uint64_t VnBuyUnitPrice(uint32_t value, float factor) {
    const float twice = 2.0f * float(value);
    return RoundAmount(twice * factor);
}

uint64_t VnSellUnitPrice(uint32_t value) { return RoundAmount(float(value)); }

uint32_t VnBuyQuantityMaximum(uint32_t gold, uint64_t price, bool stackable) {
    uint64_t m = price == 0 ? VN_PRICE_UNLIMITED : gold / price;
    if (m < 1) m = 1;
    const uint32_t cap = stackable ? VN_BUY_CAP_STACKABLE : VN_BUY_CAP_SINGLE;
    return m > cap ? cap : uint32_t(m);
}

uint64_t VnPriceTotal(uint32_t quantity, uint64_t price) {
    if (price && quantity > UINT64_MAX / price) return UINT64_MAX;
    return uint64_t(quantity) * price;
}
