/*
 * Checks character classification at the edges of its tables, where an off-by-one would show.
 * Script ranges are tested both from sample characters and from the bounds reported for each range
 * index, so the two lookups must agree. Later tests cover letters, ASCII-only case mapping, the
 * CJK flag bytes and a clipboard round trip.
 */
#include "Base/rtl/CharClass.h"
#include "Base/rtl/Array.h"

#include <gtest/gtest.h>

TEST(CharClass, ScriptRanges) {
    struct Case { char16_t c; int32_t range; } cases[] = {
        {0x0000, 0}, {0x001F, 0}, {0x0020, 1}, {0x007E, 1}, {0x007F, -1}, {0x00A0, -1}, {0x00A1, 2},
        {0x0390, -1}, {0x0391, 3}, {0x266A, 5}, {0x3040, -1}, {0x3041, 7}, {0x9FA5, 11}, {0x9FA6, -1},
        {0xD7A3, 12}, {0xFF64, 14}, {0xFF65, 15}, {0xFFE6, 16}, {0xFFE7, -1}, {0xFFFF, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(CharGetScriptRange(c.c), c.range) << std::hex << int(c.c);
}

// The bounds of each range are the edges where the range search changes.
TEST(CharClass, ScriptRangeBounds) {
    for (int32_t r = 0; r < 17; ++r) {
        char16_t first = 0, last = 0;
        CharGetScriptRangeBounds(r, &first, &last);
        EXPECT_EQ(CharGetScriptRange(first), r);
        EXPECT_EQ(CharGetScriptRange(last), r);
        // The guards keep the neighbour from wrapping between 0 and 0xFFFF. The neighbour may lie
        // in another range or in a gap, which gives -1, so only inequality is checked.
        if (first > 0) {
            EXPECT_NE(CharGetScriptRange(char16_t(first - 1)), r);
        }
        if (last < 0xFFFF) {
            EXPECT_NE(CharGetScriptRange(char16_t(last + 1)), r);
        }
    }
}

TEST(CharClass, LettersAndAsciiCase) {
    struct Case { char16_t c; int letter; } cases[] = {
        {u'A', 1}, {u'z', 1}, {u'0', 0}, {0x00D7, 1}, {0x00F7, 1}, {0x00BF, 0}, {0xFF10, 0},
        {0xFF21, 1}, {0xFF5A, 1}, {0xAC00, 1}, {0x3000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CharIsLetter(c.c), c.letter) << std::hex << int(c.c);
    EXPECT_EQ(CharToUpperAscii(u'q'), u'Q');
    EXPECT_EQ(CharToUpperAscii(0x00E4), char16_t(0x00E4));
    EXPECT_EQ(CharToLowerAscii(u'Q'), u'q');
    EXPECT_EQ(CharToLowerAscii(0x00C4), char16_t(0x00C4));
}

TEST(CharClass, CjkFlags) {
    const uint8_t first[8] = {0x55, 0x55, 0x80, 0x55, 0x80, 0x80, 0x80, 0x55};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(CharGetCjkClass(char16_t(0x4E00 + i)), first[i]) << i;
    EXPECT_EQ(CharGetCjkClass(0x4DFF), 0);
    EXPECT_EQ(CharGetCjkClass(0x9FA6), 0);
    uint32_t none = 0;
    // The 16-bit counter can pass the bound and end the loop because 0x9FA5 is below 0xFFFF. It
    // visits 20902 characters.
    for (char16_t c = 0x4E00; c <= 0x9FA5; ++c) {
        const uint8_t v = CharGetCjkClass(c);
        ASSERT_EQ(v & 0x20, 0) << std::hex << int(c);          // bit 5 never set
        ASSERT_EQ((v & 0x10) != 0, (v & 0x80) == 0) << std::hex << int(c);  // name-safe unless in no set
        // Adds one only when the byte is exactly 0x80, with no other flag beside it.
        none += v == 0x80;
    }
    EXPECT_GT(none, 9000u);  // about half of the table
    EXPECT_LT(none, 12000u);
}

TEST(CharClass, ClipboardForwards) {
    ASSERT_EQ(ClipboardSetText(u"copy me"), 1);
    Array<char16_t> text;
    ClipboardGetText(&text);
    // At least 7, not exactly, since the comparison below reads up to the first zero unit and so
    // tolerates a counted terminator.
    ASSERT_GE(text.count, 7u);
    EXPECT_EQ(std::u16string(text.data), u"copy me");
}
