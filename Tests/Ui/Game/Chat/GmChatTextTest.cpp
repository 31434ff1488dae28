// The chat text filter: scripts allowed per district region, the reasons,
// the cut at the capacity, and the script-range cache.
#include "Ui/Game/Chat/GmChatText.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/rtl/CharClass.h"

namespace {

// What one call of the filter gave back. In these tests code is 138 whenever result has a bit set
// and 0 otherwise. The bits of result add up: 0x1 the text was cut, 0x2 a character lies outside
// every script range, 0x8 the region refuses a script or ideograph.
struct Filtered {
    std::u16string out;
    uint32_t       code = 0, result = 0;
};

// Capacity counts the terminator, and 0 here stands for an exact fit, text.size() + 1. The text
// goes in through c_str(), so a zero inside it would end it early.
Filtered Filter(const std::u16string& text, uint32_t region, bool unrestricted = false, uint32_t capacity = 0) {
    if (!capacity) capacity = uint32_t(text.size() + 1);
    // Four marked units behind the capacity show any write past it.
    std::vector<char16_t> buf(capacity + 4, 0xBEEF);
    Filtered              f;
    // A value no test expects, so a call that leaves the result unwritten fails the comparison.
    f.result = 0xDEAD;
    f.code   = GmChatTextFilter(buf.data(), text.c_str(), capacity, region, unrestricted, &f.result);
    for (uint32_t i = capacity; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xBEEF) << "written past the capacity";
    const auto end = std::find(buf.begin(), buf.begin() + capacity, char16_t(0));
    EXPECT_NE(end, buf.begin() + capacity) << "no terminator within the capacity";
    f.out.assign(buf.begin(), end);
    return f;
}

// One sample of each script range 1..16 (range 11 by class byte below).
constexpr char16_t kSample[17] = {0x0001, u'a',   0x00E9, 0x0416, 0x2014, 0x2122, 0x3001, 0x3042, 0x30AB,
                                  0x3105, 0x3131, 0x4E00, 0xAC00, 0xF900, 0xFF21, 0xFF71, 0xFFE5};

// Prefers an ideograph whose class is exactly this bit, so that the bit alone decides the verdict.
char16_t IdeographWithClass(uint8_t bit) {
    for (uint32_t c = 0x4E00; c <= 0x9FA5; ++c)
        if (CharGetCjkClass(char16_t(c)) == bit) return char16_t(c);
    // Otherwise one that has the bit among others will do, since the caller works out its
    // expectation from the whole class byte.
    for (uint32_t c = 0x4E00; c <= 0x9FA5; ++c)
        if (CharGetCjkClass(char16_t(c)) & bit) return char16_t(c);
    return 0;
}

}  // namespace

TEST(GmChatText, ScriptsByDistrictRegion) {
    // The allowed script ranges and ideograph class bits per region.
    struct Region {
        uint32_t              region;
        std::vector<int>      ranges;
        // An ideograph passes if it shares at least one bit with this mask: 0x03 accepts class
        // 0x01 or 0x02, and 0 refuses them all.
        uint8_t               ideographs;
    } regions[] = {
        {0, {1, 2, 3, 4}, 0},
        {1, {1, 2, 4, 5, 6, 10, 12, 13, 14, 16}, 0x03},
        {2, {1, 2, 3, 4}, 0},
        {3, {1, 2, 4, 5, 6, 9, 13, 14, 16}, 0x10},
        {4, {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16}, 0x0C},
        {5, {1, 2, 4, 6, 13, 14, 16}, 0xC0},
        {6, {1, 2, 4, 6, 13, 14, 16}, 0xC0},
        {7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16}, 0xFF},
        {8, {1, 2, 3, 4}, 0},
        {0xFFFFFFFE, {1, 2, 3, 4}, 0},  // -2 as the filter is handed it
    };
    for (const Region& r : regions) {
        for (int range = 1; range <= 16; ++range) {
            // Range 11 has no single verdict per region; the class loop below covers it.
            if (range == 11) continue;
            const bool     allowed = std::find(r.ranges.begin(), r.ranges.end(), range) != r.ranges.end();
            // The letters on both sides are of range 1, which every region allows, so the middle
            // character alone decides the result.
            const Filtered f       = Filter(std::u16string(u"x") + kSample[range] + u"y", r.region);
            EXPECT_EQ(f.result, allowed ? 0u : 0x8u) << "region " << r.region << " range " << range;
            EXPECT_EQ(f.code, allowed ? 0u : 138u);
            EXPECT_EQ(f.out, allowed ? std::u16string(u"x") + kSample[range] + u"y" : u"x#y");
        }
        for (uint8_t bit : {0x01, 0x02, 0x04, 0x08, 0x10, 0x40, 0x80}) {
            const char16_t c = IdeographWithClass(bit);
            ASSERT_NE(c, 0);
            const bool     allowed = (CharGetCjkClass(c) & r.ideographs) != 0;
            const Filtered f       = Filter(std::u16string(1, c), r.region);
            EXPECT_EQ(f.result, allowed ? 0u : 0x8u) << "region " << r.region << " ideograph class " << int(bit);
        }
    }
}

TEST(GmChatText, ControlsAndCharactersOutsideEveryRange) {
    const std::u16string refused = {0x0001, 0x001F, 0x007F, 0x00A0, 0x0390, 0x3040, 0x9FA6, 0xD800, 0xFFFF};
    // Lifting the region's limits does not lift this refusal: the reason stays 0x2, without 0x8,
    // in all four combinations.
    for (bool unrestricted : {false, true})
        for (uint32_t region : {0u, 7u}) {
            const Filtered f = Filter(u"a" + refused + u"b", region, unrestricted);
            EXPECT_EQ(f.result, 0x2u);
            EXPECT_EQ(f.code, 138u);
            EXPECT_EQ(f.out, u"a" + std::u16string(refused.size(), u'#') + u"b");
        }
    // Unrestricted: every range, and every ideograph.
    std::u16string all(kSample + 1, kSample + 17);
    // Region 0 allows no ideograph class, so this passes through the unrestricted flag alone.
    all += IdeographWithClass(0x80);
    EXPECT_EQ(Filter(all, 0, true).result, 0u);
    // Both reasons at once.
    EXPECT_EQ(Filter(u"\x01\uac00", 0).result, 0xAu);
}

TEST(GmChatText, RegionZeroRefusesHangulAndIdeographs) {
    const Filtered f = Filter(u"hi \uc548\ub155 \u4f60\u597d!", 0);
    EXPECT_EQ(f.code, 138u);
    EXPECT_EQ(f.result, 0x8u);
    // Each refused character becomes one '#', so the length and the allowed characters around it
    // stay as they were.
    EXPECT_EQ(f.out, u"hi ## ##!");
}

TEST(GmChatText, CutAtTheCapacity) {
    // Room for 4 units is three characters and the terminator. The cut alone is enough for code
    // 138.
    Filtered f = Filter(u"abcdef", 0, false, 4);
    EXPECT_EQ(f.code, 138u);
    EXPECT_EQ(f.result, 0x1u);
    EXPECT_EQ(f.out, u"abc");
    // A refused character in the last place is dropped, not written beyond.
    f = Filter(u"ab\uac00\uac00", 0, false, 3);
    // The 0x8 shows that a character is judged even when there is no room left for it.
    EXPECT_EQ(f.result, 0x1u | 0x8u);
    EXPECT_EQ(f.out, u"ab");
    f = Filter(u"ab", 0, false, 1);
    EXPECT_EQ(f.result, 0x1u);
    EXPECT_EQ(f.out, u"");
    // Three characters and the terminator fill the capacity exactly, which is no cut.
    f = Filter(u"abc", 0, false, 4);
    EXPECT_EQ(f.code, 0u);
    EXPECT_EQ(f.out, u"abc");
}

// The range found for one character is kept for the next; a text that
// jumps between ranges, their edges and the gaps beside them must be
// judged as each character is judged alone.
TEST(GmChatText, SameVerdictsAsCharacterByCharacter) {
    std::vector<char16_t> pool;
    for (int r = 0; r < 17; ++r) {
        char16_t first, last;
        CharGetScriptRangeBounds(r, &first, &last);
        // At the ends of the 16-bit span the neighbours wrap around; a zero is left out because it
        // would end the text.
        for (char16_t c : {char16_t(first - 1), first, char16_t(first + 1), char16_t(last - 1), last, char16_t(last + 1)})
            if (c) pool.push_back(c);
    }
    // A fixed seed, used without a library distribution, gives the same text on every run.
    std::mt19937 rng(4711);
    for (uint32_t region = 0; region < 8; ++region) {
        std::u16string text, expect;
        uint32_t       reasons = 0;
        for (int i = 0; i < 4000; ++i) {
            // Runs of one range as often as jumps.
            const char16_t c = pool[rng() % pool.size()];
            // One to three copies: a remainder of 2 runs k through 2, 1 and 0.
            for (int k = int(rng() % 3); k >= 0; --k) {
                text += c;
                // Both this call and the one on the whole text get an exact fit, so 0x1 cannot
                // blur the comparison.
                const Filtered one = Filter(std::u16string(1, c), region);
                expect += one.out;
                reasons |= one.result;
            }
        }
        const Filtered all = Filter(text, region);
        EXPECT_EQ(all.out, expect) << "region " << region;
        EXPECT_EQ(all.result, reasons) << "region " << region;
    }
}

TEST(GmChatTextDeathTest, CallerErrorsAreFatal) {
    char16_t out[4];
    uint32_t r;
    // A capacity of 0 leaves no room even for the terminator.
    EXPECT_DEATH(GmChatTextFilter(out, u"a", 0, 0, false, &r), "capacity != 0");
    EXPECT_DEATH(GmChatTextFilter(out, u"a", 4, 0, false, nullptr), "Assertion");
}
