// The merchant's prices and buy limits: the cases the Part names, goods
// worth more than the shared rounding reaches (which must neither stop the
// client nor wrap), and the answers of an independent model on cases
// hypothesis draws (Tools/Refs/Ui/Game/Vendor/price-model).
#include "Ui/Game/Vendor/VnPrice.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Tests/Support/TestScratch.h"

namespace {

TEST(VnPrice, LimitsFollowTheGoldAndTheCaps) {
    struct Case {
        uint32_t gold;
        uint64_t price;
        bool     stackable;
        uint32_t maximum;
    };
    const Case cases[] = {
        {95, 10, true, 9},      {5, 10, true, 1},       {100000, 1, false, 10}, {100000, 1, true, 250},
        {0, 0, false, 10},      {0, 0, true, 250},      {100000, 400, true, 250}, {100000, 401, true, 249},
        {100000, 1ull << 33, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VnBuyQuantityMaximum(c.gold, c.price, c.stackable), c.maximum) << c.gold << " / " << c.price;
    EXPECT_EQ(VnBuyUnitPrice(0, 1.0f), 0u);
    EXPECT_EQ(VnBuyUnitPrice(7, 1.0f), 14u);
    EXPECT_EQ(VnBuyUnitPrice(5, 0.25f), 2u);   // 2.5 rounds to even
    EXPECT_EQ(VnBuyUnitPrice(7, 0.25f), 4u);   // 3.5 rounds to even
    EXPECT_EQ(VnSellUnitPrice(123), 123u);
}

TEST(VnPrice, ExpensiveGoodsNeitherStopTheClientNorWrapToAnAffordableTotal) {
    // 2 x value passes the shared rounding's range from a value of 2,097,152
    // and 32 bits from 2^31: the price and total stay exact and unaffordable.
    for (uint32_t value : {2097152u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        const uint64_t price = VnBuyUnitPrice(value, 1.0f);
        EXPECT_GE(price, 2ull * 2097152) << value;
        EXPECT_GT(price, 100000u) << value;
        const uint32_t q = VnBuyQuantityMaximum(100000, price, true);
        EXPECT_EQ(q, 1u);
        EXPECT_GT(VnPriceTotal(q, price), 100000u) << value;
    }
    EXPECT_EQ(VnBuyUnitPrice(0x80000000u, 1.0f), 0x100000000ull);
    EXPECT_EQ(VnPriceTotal(0xFFFFFFFFu, ~0ull), ~0ull);
}

#ifdef VY_VENDOR_PYTHON
TEST(VnPriceModel, CTEST_PricesAndLimitsMatchThePythonModel) {
    const std::string dir = TestScratchMake("vnprice");
    ASSERT_FALSE(dir.empty());
    const std::string out = dir + "/cases";
    const std::string cmd = std::string(VY_VENDOR_PYTHON) + " " + VY_SOURCE_DIR +
                            "/Tools/Refs/Ui/Game/Vendor/price-model '" + out + "' 600";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(out);
    size_t        lines = 0, unaffordable = 0, large = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        std::istringstream s(line);
        uint64_t value, bits, gold, stackable, wish, buy, sell, maximum, total, ok;
        std::string arrow;
        ASSERT_TRUE(s >> value >> bits >> gold >> stackable >> wish >> arrow >> buy >> sell >> maximum >> total >> ok)
            << line;
        float factor;
        const uint32_t b = uint32_t(bits);
        std::memcpy(&factor, &b, sizeof factor);
        const uint64_t price = VnBuyUnitPrice(uint32_t(value), factor);
        EXPECT_EQ(price, buy) << line;
        EXPECT_EQ(VnSellUnitPrice(uint32_t(value)), sell) << line;
        const uint32_t m = VnBuyQuantityMaximum(uint32_t(gold), price, stackable != 0);
        EXPECT_EQ(m, maximum) << line;
        const uint32_t q = wish < 1 ? 1 : (wish > m ? m : uint32_t(wish));
        const uint64_t t = VnPriceTotal(q, price);
        EXPECT_EQ(t, total) << line;
        EXPECT_EQ(uint64_t(gold >= t), ok) << line;
        unaffordable += ok == 0;
        large += value > 2097151;
    }
    EXPECT_GE(lines, 500u);
    // The draws reach both outcomes and the values past the rounding's range.
    EXPECT_GE(unaffordable, 50u);
    EXPECT_GE(large, 50u);
    TestScratchRemove(dir);
}
#endif

}  // namespace
