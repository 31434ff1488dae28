// Records of the login layer's application messages whose layout is built:
// the named text of code 45, the store list's column tables, and texts cut
// into fields without splitting a character.
#include "Client/Net/GcAppMsg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(GcAppMsg, NamedTextSizeAndTerminators) {
    // The payload is 48 bytes plus two per character: "hello" gives 48 + 10 = 58. Text is cut at
    // 256 characters, so 300 give the same 560 bytes as 256.
    const struct {
        std::u16string text;
        uint32_t       size;
    } cases[] = {{u"", 48}, {u"hello", 58}, {std::u16string(256, u'x'), 46 + 512 + 2}, {std::u16string(300, u'y'), 560}};
    for (const auto& c : cases) {
        // The largest payload is 560 bytes and the buffer 570, so the byte after the payload can
        // be checked in every case.
        uint8_t out[46 + 2 * 257 + 2 + 8];
        std::memset(out, 0xEE, sizeof out);
        const uint32_t size = GcAppBuildNamedText(7, u"Aria", c.text.c_str(), out);
        EXPECT_EQ(size, c.size);
        uint32_t v;
        std::memcpy(&v, out, 4);
        EXPECT_EQ(v, 7u);
        // Ten bytes cover the four characters of the name and its terminator, which start right
        // after the 4-byte value.
        EXPECT_EQ(std::memcmp(out + 4, u"Aria", 10), 0);
        EXPECT_EQ(out[size - 4] | out[size - 3] | out[size - 2] | out[size - 1], 0) << "two zero units end it";
        EXPECT_EQ(out[size], 0xEE) << "nothing past the payload";
    }
}

TEST(GcAppMsg, StoreListRowsGoIntoColumns) {
    auto list = std::make_unique<GcStoreList>();
    std::memset(list.get(), 0, sizeof *list);
    uint8_t v[3][16];
    for (uint32_t row = 0; row < 128; ++row) {
        // Byte k of table t is row + 16 * t + k. The largest is 127 + 32 + 15 = 174, so nothing
        // wraps and a byte put in the wrong table or column shows.
        for (int t = 0; t < 3; ++t)
            for (int k = 0; k < 16; ++k) v[t][k] = uint8_t(row + 16 * t + k);
        ASSERT_EQ(GcStoreListAddRow(list.get(), 1000 + row, v[0], v[1], v[2], u"row"), 1);
    }
    // All 128 rows are taken; one more is refused and must leave the row count as it is, which is
    // checked at the end.
    EXPECT_EQ(GcStoreListAddRow(list.get(), 1, v[0], v[1], v[2], u"full"), 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(list.get());
    // The ids take 4 * 128 = 512 bytes from offset 16, so the first table starts at 528. Each
    // table is four columns of 512 bytes, which puts the next ones 2048 bytes further on.
    const uint32_t tables[3] = {528, 2576, 4624};
    for (uint32_t row : {0u, 5u, 127u}) {
        uint32_t id;
        std::memcpy(&id, bytes + 16 + 4 * row, 4);
        EXPECT_EQ(id, 1000 + row);
        // A row's 16 bytes are split into four words, one per column. For row 5, table 1, word 1,
        // byte 2 the offset is 2576 + 512 + 20 + 2 = 3110 and the value 5 + 16 + 4 + 2 = 27.
        for (int t = 0; t < 3; ++t)
            for (uint32_t w = 0; w < 4; ++w)
                for (uint32_t b = 0; b < 4; ++b)
                    EXPECT_EQ(bytes[tables[t] + 512 * w + 4 * row + b], uint8_t(row + 16 * t + 4 * w + b));
    }
    EXPECT_EQ(list->rows, 128u);
    EXPECT_EQ(std::memcmp(bytes + 6800, u"row", 8), 0);
}

TEST(GcAppMsg, TextsAreCutByCharacters) {
    // The unit count includes the terminator, so a field of 4 holds three units of text. A
    // surrogate pair counts as two and is dropped whole when only one is left.
    const struct {
        std::u16string src;
        uint32_t       units;
        std::u16string want;
    } cases[] = {
        {u"abc", 4, u"abc"},
        {u"abcd", 4, u"abc"},
        {u"ab\U0001F600", 4, u"ab"},   // the pair would need units 2 and 3; only 2 is free
        {u"a\U0001F600", 4, u"a\U0001F600"},
        {u"", 4, u""},
    };
    for (const auto& c : cases) {
        char16_t field[8];
        // The array is longer than any field tested, so the filled unit at index 4 reveals a write
        // past the field.
        std::memset(field, 0xAA, sizeof field);
        GcTextCopy(field, c.units, c.src.c_str());
        EXPECT_EQ(std::u16string(field), c.want);
        // The rest of the field is zeroed too, not just one terminator: "ab" in a field of 4
        // leaves units 2 and 3 zero.
        for (uint32_t k = uint32_t(c.want.size()); k < c.units; ++k) EXPECT_EQ(field[k], 0);
        EXPECT_EQ(field[c.units], char16_t(0xAAAA));
    }
}

// Code 46 travels packed: the two values and each text with its
// terminator. It reads back into the 2056-byte record; a payload that is not
// such a form (cut, without a terminator, with bytes after the second text)
// is refused.
TEST(GcAppMsg, TwoTextsArePackedAndReadBack) {
    const std::u16string longest(511, u'y'), tooLong(600, u'y');
    // The size is 8 bytes for the values plus two per character and two for each terminator: "a"
    // and "bc" give 8 + 4 + 6 = 18.
    const struct {
        std::u16string a, b;
        uint32_t       size;
        std::u16string wantA, wantB;
    } cases[] = {
        {u"", u"", 12, u"", u""},
        {u"a", u"bc", 18, u"a", u"bc"},
        {longest, u"", 8 + 1024 + 2, longest, u""},
        {tooLong, tooLong, 8 + 2048, longest, longest},  // cut to the record's 511 characters
    };
    for (const auto& c : cases) {
        // The four extra bytes keep out[size] inside the buffer even when the payload has its full
        // length.
        std::vector<uint8_t> out(GC_APP_TWO_TEXTS_MAX + 4, 0xEE);
        const uint32_t size = GcAppBuildTwoTexts(3, 4, c.a.c_str(), c.b.c_str(), out.data());
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(out[size], 0xEE) << "nothing past the payload";
        auto t = std::make_unique<GcTwoTexts>();
        ASSERT_EQ(GcAppReadTwoTexts(out.data(), size, t.get()), 1);
        EXPECT_EQ(t->value1, 3u);
        EXPECT_EQ(t->value2, 4u);
        EXPECT_EQ(std::u16string(t->text1), c.wantA);
        EXPECT_EQ(std::u16string(t->text2), c.wantB);
    }
    // In this form the values take bytes 0 to 7, "a" with its terminator 8 to 11, and "bc" with
    // its terminator 12 to 17. The bad forms below are cut at these borders.
    uint8_t good[18];
    ASSERT_EQ(GcAppBuildTwoTexts(1, 2, u"a", u"bc", good), 18u);
    std::vector<uint8_t> trailing(good, good + 18);
    trailing.insert(trailing.end(), {0, 0});
    // The final terminator is replaced by a 'd', so the size stays at a plausible 18 and only the
    // missing terminator can cause the refusal.
    std::vector<uint8_t> unterminated(good, good + 16);
    unterminated.insert(unterminated.end(), {'d', 0});
    // Every unit is 0x7878, so 600 units follow the values without a zero among them, more than a
    // field's 512.
    std::vector<uint8_t> endless(8 + 2 * 600, 'x');
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"empty", {}},
        {"values only", std::vector<uint8_t>(good, good + 8)},
        {"second text missing", std::vector<uint8_t>(good, good + 12)},
        {"odd size", std::vector<uint8_t>(good, good + 17)},
        {"bytes after the second text", trailing},
        {"second text without terminator", unterminated},
        {"a text longer than its field", endless},
    };
    for (const auto& c : bad) {
        auto t = std::make_unique<GcTwoTexts>();
        EXPECT_EQ(GcAppReadTwoTexts(c.bytes.data(), uint32_t(c.bytes.size()), t.get()), 0) << c.name;
    }
}

}  // namespace
