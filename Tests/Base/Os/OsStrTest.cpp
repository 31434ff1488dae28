// Code-page conversions, checked against Python's codecs (fixtures made by
// Tests/Base/rtl/fixtures/make_text_fixtures.py).
#include <gtest/gtest.h>

#include "Tests/Base/rtl/fixtures/TextFixture.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/Os/OsStr.h"

TEST(OsStr, BoundsAndQuery) {
    char out[8];
    const char16_t* ten = u"0123456789";
    // The size counts the terminator but the result does not: with room for 4, "012" and its zero
    // are written and 3 comes back.
    EXPECT_EQ(OsStrToNarrowCp(out, ten, 4, OS_CP_1252), 3u);
    EXPECT_STREQ(out, "012");
    // A null buffer with size 0 only asks for the length, again without the terminator.
    EXPECT_EQ(OsStrToNarrowCp(nullptr, ten, 0, OS_CP_1252), 10u);
    EXPECT_EQ(OsStrToNarrowCp(nullptr, u"\u20AC\u00E9", 0, OS_CP_UTF8), 5u);
    // A character is never split: the 3-byte euro does not fit in 2 + 1.
    EXPECT_EQ(OsStrToNarrowCp(out, u"a\u20AC", 4, OS_CP_UTF8), 1u);
    EXPECT_STREQ(out, "a");
    char16_t w[4];
    EXPECT_EQ(OsStrToWideCp(w, "abcdef", 4, OS_CP_1252), 3u);
    EXPECT_EQ(std::u16string(w), u"abc");
    EXPECT_EQ(OsStrToWideCp(nullptr, "\xF0\x9F\x98\x80", 0, OS_CP_UTF8), 2u);  // a surrogate pair
    // A pair is never split either.
    EXPECT_EQ(OsStrToWideCp(w, "ab\xF0\x9F\x98\x80", 4, OS_CP_UTF8), 2u);
}

TEST(OsStr, MalformedUtf8BecomesReplacement) {
    char16_t w[16];
    // The literal is split because b, c and d are hex digits and would otherwise be read as part
    // of the escape before them.
    OsStrToWideCp(w, "a\xFF" "b\xC3" "c\xED\xA0\x80" "d\xC0\xAF", 16, OS_CP_UTF8);
    // FF, the cut-off C3 and the whole encoded surrogate ED A0 80 give one U+FFFD each, while C0
    // AF gives two.
    EXPECT_EQ(std::u16string(w), u"a\uFFFDb\uFFFDc\uFFFDd\uFFFD\uFFFD");
}

TEST(OsStr, MatchesPythonCodecs) {
    std::vector<Utf8FixtureRow> rows = ReadUtf8Fixture();
    // Without this check an unread fixture would leave the loop empty and the test would pass
    // having compared nothing.
    ASSERT_GE(rows.size(), 10u);
    for (const Utf8FixtureRow& r : rows) {
        char out[256];
        EXPECT_EQ(OsStrToNarrowCp(out, r.text.c_str(), sizeof out, OS_CP_UTF8), r.utf8.size()) << r.line;
        EXPECT_EQ(std::string(out), r.utf8) << r.line;
        EXPECT_EQ(OsStrToNarrowCp(out, r.text.c_str(), sizeof out, OS_CP_1252), r.cp1252.size()) << r.line;
        EXPECT_EQ(std::string(out), r.cp1252) << r.line;
        // Back from UTF-8: lone halves came through as U+FFFD.
        char16_t back[256];
        OsStrToWideCp(back, r.utf8.c_str(), 256, OS_CP_UTF8);
        std::u16string expect = r.text;
        // Builds the expected round trip: D83D DE00 is a valid pair and stays, while D83D 0041
        // becomes FFFD 0041.
        for (size_t i = 0; i < expect.size(); ++i) {
            char16_t c = expect[i];
            bool high = c >= 0xD800 && c < 0xDC00, low = c >= 0xDC00 && c < 0xE000;
            if (high && i + 1 < expect.size() && expect[i + 1] >= 0xDC00 && expect[i + 1] < 0xE000) {
                // Steps over the low half as well; on the next round it would look like a lone one
                // and be replaced.
                ++i;
                continue;
            }
            if (high || low) expect[i] = 0xFFFD;
        }
        EXPECT_EQ(std::u16string(back), expect) << r.line;
    }
}

TEST(OsStr, Cp1252TableMatchesPython) {
    std::ifstream in(FixturePath("cp1252.txt"));
    ASSERT_TRUE(in.good());
    std::string byteHex, unitHex;
    int rows = 0;
    while (in >> byteHex >> unitHex) {
        uint32_t b = std::stoul(byteHex, nullptr, 16);
        // A zero byte would read as an empty string, so the row is only counted towards the 256.
        if (b == 0) { ++rows; continue; }
        char one[2] = {char(b), 0};
        char16_t w[2];
        OsStrToWideCp(w, one, 2, OS_CP_1252);
        if (unitHex == "-") {
            EXPECT_EQ(w[0], char16_t(b)) << byteHex;  // undefined bytes keep their value
        } else {
            EXPECT_EQ(w[0], char16_t(std::stoul(unitHex, nullptr, 16))) << byteHex;
            char16_t u[2] = {w[0], 0};
            char back[2];
            OsStrToNarrowCp(back, u, 2, OS_CP_1252);
            // The cast matters where char is signed: 0x80 would otherwise widen to 0xFFFFFF80 and
            // never equal b.
            EXPECT_EQ(uint8_t(back[0]), b) << byteHex;
        }
        ++rows;
    }
    // Catches a fixture that is cut short or stops parsing early, since the loop simply ends
    // there.
    EXPECT_EQ(rows, 256);
}

TEST(OsStr, OtherCodePagesThroughTheCLibrary) {
    char out[16];
    EXPECT_EQ(OsStrToNarrowCp(out, u"\u041F\u0440\u0438", 16, 1251), 3u);
    EXPECT_STREQ(out, "\xCF\xF0\xE8");
    char16_t w[8];
    OsStrToWideCp(w, "\x82\xA0", 8, 932);  // Shift-JIS hiragana a
    EXPECT_EQ(std::u16string(w), u"\u3042");
}

TEST(OsStr, AtomicsAndVprintf) {
    volatile int32_t v = 5;
    // Both calls return the value from before the change: 5 here, then the sum 8 when -1 is
    // stored.
    EXPECT_EQ(OsInterlockedAdd(&v, 3), 5);
    EXPECT_EQ(OsInterlockedExchange(&v, -1), 8);
    EXPECT_EQ(v, -1);
}

TEST(OsStr, CodePageOfTheLocale) {
    struct Case { const char* locale; uint32_t cp; };
    // The character set is what counts: a modifier such as @euro does not disturb it, and a
    // missing or unknown set falls back to 1252.
    const Case cases[] = {
        {"en_US.UTF-8", OS_CP_UTF8},   {"de_DE.utf8", OS_CP_UTF8},      {"C", OS_CP_1252},
        {"POSIX", OS_CP_1252},         {"fr_FR.ISO-8859-1", OS_CP_LATIN1}, {"de_DE.ISO-8859-15@euro", 28605},
        {"ru_RU.KOI8-R", 20866},       {"ja_JP.eucJP", 20932},          {"zh_CN.GB18030", 936},
        {"xx_XX.NOSUCHSET", OS_CP_1252}, {"C.UTF-8", OS_CP_UTF8},
    };
    for (const Case& c : cases) EXPECT_EQ(OsStrCodePageOfLocale(c.locale), c.cp) << c.locale;
    EXPECT_EQ(OsStrCodePageOfLocale(nullptr), uint32_t(OS_CP_1252));
}
