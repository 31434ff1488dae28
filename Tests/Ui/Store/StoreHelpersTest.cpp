// Price texts against Python's decimal formatting (fixture from
// Tools/Refs/Ui/Store/price-text-model), the texts they build, the edit
// filter and the product codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Base/rtl/Str.h"
#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"
#include "Tests/Engine/Frame/FrameHarness.h"
#include "Tests/Ui/Store/StoreTestSupport.h"
#include "Ui/Store/StoreHelpers.h"

using namespace storetest;

namespace {
// Widens byte by byte, which is right only for ASCII: a multi-byte UTF-8 character would become
// several units.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Copies the words up to, not including, the closing zero, so that texts compare by content and
// not by pointer.
std::vector<TextWord> Words(const TextWord* t) {
    std::vector<TextWord> w;
    for (; *t; ++t) w.push_back(*t);
    return w;
}
std::vector<TextWord> AmountText(uint32_t id, const char16_t* number) {
    return Words(TextEncodeIdArgs(id, TEXT_PARAM_STR1, number, TEXT_PARAM_END));
}
}  // namespace

TEST(StorePriceText, NumbersMatchDecimalRoundingForEverySlot) {
    const auto rows = ReadCsv(Fixture("price-text.csv"), ';');
    // The exact count keeps a cut or empty fixture from passing with few or no rows checked.
    ASSERT_EQ(rows.size(), 96u);
    for (const auto& r : rows) {
        const uint32_t slot = uint32_t(std::stoul(r[0]));
        // The amount is stored as the hexadecimal bits of a float, so the very value the fixture
        // was made for is tested, with no decimal parsing to round it.
        const uint32_t bits = uint32_t(std::stoul(r[1], nullptr, 16));
        float          amount;
        std::memcpy(&amount, &bits, 4);
        char16_t number[128];
        StoreAmountNumber(slot, amount, number);
        EXPECT_EQ(std::u16string(number), Wide(r[2])) << "slot " << slot << " amount " << amount;
    }
}

TEST(StorePriceText, EachSlotUsesItsTextAndSlotZeroShowsTwoPrices) {
    struct Case {
        uint32_t       slot, id;
        const char16_t* number;
    };
    // Slots 0, 1 and 7 share one text; slot 2 differs in its decimal comma as well as its text.
    const Case cases[] = {{0, 33142, u"4.99"}, {1, 33142, u"4.99"}, {2, 34889, u"4,99"}, {3, 34891, u"4.99"},
                          {7, 33142, u"4.99"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(Words(StoreFormatAmount(c.slot, 4.99f)), AmountText(c.id, c.number));
    }
    // Slot 0: the slot 2 and slot 3 prices joined by text 2; the second amount is ignored.
    const StoreAmountRecord both{{1.0f, 2.0f, 3.5f, 4.25f}, 0, 9.0f};
    // Slot 0 takes the prices at indices 2 and 3, here 3.5 and 4.25; the 1.0 and 2.0 before them
    // must not appear.
    const TextWord* want = TextConcat(TextConcatId(StoreFormatAmount(2, 3.5f), 2), StoreFormatAmount(3, 4.25f));
    EXPECT_EQ(Words(StoreAmountText(both)), Words(want));
    // A former price above 0 stands beside the price (text 78936); 0 or below shows the price alone.
    const StoreAmountRecord former{{1.0f, 4.95f, 3.5f, 4.25f}, 1, 9.95f};
    // The former price, 9.95, fills the first segment and the current one, 4.95, the second;
    // swapping them would fail here.
    EXPECT_EQ(Words(StoreAmountText(former)),
              Words(TextEncodeIdArgs(78936, TEXT_PARAM_SEG1, StoreFormatAmount(1, 9.95f), TEXT_PARAM_SEG2,
                                     StoreFormatAmount(1, 4.95f), TEXT_PARAM_END)));
    for (float none : {0.0f, -1.0f}) {
        const StoreAmountRecord alone{{1.0f, 4.95f, 3.5f, 4.25f}, 1, none};
        EXPECT_EQ(Words(StoreAmountText(alone)), Words(StoreFormatAmount(1, 4.95f)));
    }
    TextFreeTempBuffers();
}

namespace {
// Shared with the frame procedure, which is a plain function and cannot reach a test's members.
std::u16string s_typed;
uint32_t       EditBox(FrameMsgRecord* rec, uintptr_t w, uintptr_t) {
    // The message's first parameter points to the event, whose first 32-bit field is the
    // character.
    if (rec->msg == FRAME_MSG_CHAR) s_typed += char16_t(*reinterpret_cast<const uint32_t*>(w));
    return 0;
}
}  // namespace

class StoreEditFilter : public frtest::FrameTest {};

TEST_F(StoreEditFilter, AngleBracketsNeverReachTheEditBox) {
    const FrameId box = FrameCreate(root, 0, 77, EditBox, 0, u"Edit");
    ASSERT_NE(box, 0u);
    FrameAddHandler(box, StoreEditFilterProc, 0);
    // The string outlives a test run, so a repeated run would otherwise start with old characters.
    s_typed.clear();
    for (char16_t c : std::u16string(u"a<b>c&;\"'")) {
        const uint32_t event[3] = {c, 0, 0};
        FrameDispatch(box, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(event), 0);
    }
    EXPECT_EQ(s_typed, u"abc&;\"'");
}

TEST(StoreProductCode, TheTableAndItsEdges) {
    // The pairs 5/6 and 99/100 straddle changes of code; from 100 up to the largest 32-bit value
    // the code stays 31.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1},   {5, 1},   {6, 15},  {13, 16},  {19, 3},
                                                   {31, 18}, {37, 19}, {43, 20}, {71, 50},  {72, 49},
                                                   {84, 58}, {96, 75}, {97, 74}, {99, 77},  {100, 31},
                                                   {255, 31}, {0xFFFFFFFF, 31}};
    for (auto [item, code] : cases) EXPECT_EQ(StoreItemProductCode(item), code) << item;
    // The constant must be the largest code in use, not merely a bound: item 99 alone already
    // requires at least 77.
    uint32_t largest = 0;
    for (uint32_t i = 0; i < 100; ++i) largest = std::max(largest, StoreItemProductCode(i));
    EXPECT_EQ(largest, STORE_PRODUCT_CODE_MAX);
}
