// The order totals panel: each row's amount in the result's currency,
// against Python's decimal formatting (fixture from
// Tools/Refs/Ui/Store/totals-model), the middle rows enabled only above 0,
// and results naming a currency past slot 3 or carrying an amount that is
// not a finite number refused without a change.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Controls/CtlTextMl.h"
#include "Tests/Ui/Store/StoreCartOwnerTest.h"
#include "Ui/Store/StoreTotals.h"

using namespace frtest;

namespace {

// The rows from the top: label child, amount child.
constexpr uint32_t kRowLabel[5] = {7, 6, 5, 8, 9}, kRowAmount[5] = {2, 1, 0, 3, 4};
// Indexed by currency slot, so a slot must be 0 to 3 before it is used here.
constexpr uint32_t kSlotText[4] = {0, 33142, 34889, 34891};

// Copies the bit pattern rather than converting the value: 1.0f becomes 0x3F800000, not 1.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
float Float(uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// Four amounts travel as raw float bits; only words[2] goes into a float field, hence the
// conversion there. The 7 in value2 lies past slot 3, so a panel that took its currency from that
// field would refuse the result.
GcStorePayment Result(uint32_t currency, const uint32_t words[5]) {
    GcStorePayment r{};
    r.value3 = currency;            // word 2
    r.value2 = 7;                   // word 3: a number, not the currency
    r.value4 = words[0];
    r.value5 = words[1];
    r.value6 = Float(words[2]);     // word 6 as the login layer stores it
    r.value7 = words[3];
    r.value8 = words[4];
    return r;
}

class StoreTotals : public storetest::CartOwnerTest {
protected:
    FrameId panel = 0;
    // The panel is created as a child of owner, so the base set-up has to run first.
    void SetUp() override {
        CartOwnerTest::SetUp();
        FrameSetRect(owner, {0, 0}, {1024, 768});
        panel = FrameCreate(owner, 0, 3, StoreTotalsPanelProc, 0, u"Totals");
        ASSERT_NE(panel, 0u);
        FrameSetRect(panel, {100, 100}, {400, 200});
    }
    // Gives 1 when the panel takes the result and 0 when it refuses it.
    uint32_t Send(const GcStorePayment& r) {
        return FrameSendMessage(panel, STORE_TOTALS_MSG_SET, reinterpret_cast<uintptr_t>(&r), 0);
    }
    // Reads the text's source, not what is drawn. A closing zero is dropped so that the string
    // compares equal to Want; testing count first keeps an empty array from being indexed at -1.
    std::u16string Shown(uint32_t amountChild) {
        Array<char16_t> source{64};
        CtlTextMlGetSource(FrameGetChild(panel, amountChild), &source);
        return std::u16string(source.data, source.count && source.data[source.count - 1] == 0 ? source.count - 1 : source.count);
    }
    // Widens the number character by character, which holds for plain ASCII only, then copies the
    // encoded words up to the closing zero.
    static std::u16string Want(uint32_t slot, const std::string& number) {
        const std::u16string n(number.begin(), number.end());
        std::u16string       w;
        for (const TextWord* t = TextEncodeIdArgs(kSlotText[slot], TEXT_PARAM_STR1, n.c_str(), TEXT_PARAM_END); *t; ++t)
            w.push_back(char16_t(*t));
        return w;
    }
};

TEST_F(StoreTotals, RowsShowTheFiveAmountsAsDecimalRoundsThemInEachCurrency) {
    const auto rows = storetest::ReadCsv(storetest::Fixture("totals.csv"), ';');
    // A fixture that cannot be opened gives no rows, and the loop below would then pass without
    // checking anything.
    ASSERT_EQ(rows.size(), 15u);
    for (const auto& r : rows) {
        // Slot, five amounts as hexadecimal float bits, then five expected cells, one per row from
        // the top.
        ASSERT_EQ(r.size(), 11u);
        const uint32_t slot = uint32_t(std::stoul(r[0]));
        uint32_t       words[5];
        for (int i = 0; i < 5; ++i) words[i] = uint32_t(std::stoul(r[1 + i], nullptr, 16));
        SCOPED_TRACE(testing::Message() << "slot " << slot << " row " << r[1] << " " << r[2] << " " << r[3]);
        EXPECT_EQ(Send(Result(slot, words)), 1u);
        for (int row = 0; row < 5; ++row) {
            // A cell is the enabled digit, one separator character and the number, which therefore
            // starts at index 2. The text is compared for disabled rows too.
            const std::string& cell = r[6 + row];
            const bool         enabled = cell[0] == '1';
            EXPECT_EQ(FrameIsEnabled(FrameGetChild(panel, kRowAmount[row])), enabled) << "row " << row + 1;
            EXPECT_EQ(FrameIsEnabled(FrameGetChild(panel, kRowLabel[row])), enabled) << "row " << row + 1;
            EXPECT_EQ(Shown(kRowAmount[row]), Want(slot, cell.substr(2))) << "row " << row + 1;
        }
    }
}

TEST_F(StoreTotals, AResultOutsideItsBoundsIsRefusedAndChangesNothing) {
    const uint32_t good[5] = {Bits(10.0f), Bits(1.0f), Bits(2.0f), Bits(3.0f), Bits(4.0f)};
    ASSERT_EQ(Send(Result(3, good)), 1u);
    std::vector<std::u16string> before;
    // Indexed by amount child, not by row from the top.
    for (uint32_t c = 0; c < 5; ++c) before.push_back(Shown(c));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        uint32_t currency;
        int      word;  // 0..4 for words 4..8, -1 none
        float    value;
    };
    // The first two cases have good amounts and a bad currency: 4 is the first value past the last
    // slot, and 0xFFFFFFFF would pass a signed "below 4" test as -1. The others have a good
    // currency and spoil each of the five words in turn.
    const Case cases[] = {{4, -1, 0}, {0xFFFFFFFF, -1, 0}, {1, 0, nan}, {1, 1, inf}, {1, 2, -inf}, {2, 3, nan}, {2, 4, inf}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.currency << " word " << c.word + 4);
        // Each amount differs from the one in good, so even a partly applied result would change a
        // shown text.
        uint32_t words[5] = {Bits(99.0f), Bits(9.0f), Bits(9.0f), Bits(9.0f), Bits(99.0f)};
        if (c.word >= 0) words[c.word] = Bits(c.value);
        EXPECT_EQ(Send(Result(c.currency, words)), 0u);
        for (uint32_t a = 0; a < 5; ++a) EXPECT_EQ(Shown(a), before[a]);
        uint32_t currency = 0;
        float    amounts[5];
        EXPECT_FALSE(StoreResultAmounts(Result(c.currency, words), &currency, amounts));
    }
}

// Rows stand from the top down, labels at the left and amounts right-aligned
// in one column as wide as the widest amount.
TEST_F(StoreTotals, RowsStandFromTheTopWithTheAmountsInOneColumn) {
    // The last amount is the sum of the others, 1234.5 + 1 + 2 + 3. The middle ones are above 0 to
    // keep their rows enabled, and much narrower than the outer ones, so a column sized per row
    // would show.
    const uint32_t words[5] = {Bits(1234.5f), Bits(1.0f), Bits(2.0f), Bits(3.0f), Bits(1240.5f)};
    Send(Result(1, words));
    TextStub::CompleteRounds();
    Tick();
    FrameSetRect(panel, {100, 100}, {400, 300});
    Tick();
    const FrameRect own = FrameGetClientRect(panel);
    // Y grows upwards. The extra 1 lets the first row touch the panel's top edge despite the
    // strict comparison.
    float           above = own.top + 1;
    float           column = -1;
    for (int row = 0; row < 5; ++row) {
        const FrameRect l = FrameGetOuterRect(FrameGetChild(panel, kRowLabel[row]));
        const FrameRect a = FrameGetOuterRect(FrameGetChild(panel, kRowAmount[row]));
        EXPECT_GT(a.top - a.bottom, 0.0f) << "row " << row + 1;
        EXPECT_LT(l.top, above) << "row " << row + 1;
        EXPECT_NEAR(l.top, a.top, 0.5) << "row " << row + 1;
        EXPECT_NEAR(l.left, own.left, 1.0);
        EXPECT_NEAR(a.right, own.right, 1.0);
        EXPECT_LT(l.right, a.left + 0.5f);
        // The first row sets the column for the rest; -1 means not yet set.
        if (column < 0) column = a.left;
        EXPECT_NEAR(a.left, column, 0.5) << "row " << row + 1;
        // The next row must start below the lower of the two bottoms, so neither label nor amount
        // may overlap it.
        above = std::min(l.bottom, a.bottom);
    }
}

}  // namespace
