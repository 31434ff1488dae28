// String primitives: compares, copies, search, hash, tokens and UTF-8.
#include <gtest/gtest.h>

#include "Tests/Base/rtl/fixtures/TextFixture.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"

namespace {
std::u16string W(const char16_t* s) { return std::u16string(s); }

}  // namespace

TEST(StrChars, LowerCaseRule) {
    struct Case { char16_t in, out; };
    // The accented letters that change move up by 32, as 196 to 228. Codes 216 and 222 stay
    // although Latin-1 has lower-case forms for them, so a library function cannot replace this
    // rule.
    const Case cases[] = {{u'A', u'a'}, {u'Z', u'z'}, {196, 228}, {192, 224}, {214, 246}, {217, 249}, {221, 253},
                          {215, 215}, {216, 216}, {222, 222}, {u'a', u'a'}, {u'@', u'@'}, {0x100, 0x100}};
    for (const Case& c : cases) EXPECT_EQ(StrCharLower(c.in), c.out) << int(c.in);
    // Only the low four bits count: 0x1C gives the digit for 12.
    EXPECT_EQ(StrHexDigit(0x1C), 'C');
    // The string compares fold A to Z only.
    EXPECT_NE(StrCompareNI(u"\u00C4", u"\u00E4", 5), 0);
    // The limit may exceed the text, since the compare stops at a shared terminator.
    EXPECT_EQ(StrCompareNI(u"HeLLo", u"hello", 99), 0);
}

TEST(StrCompare, SignednessAndBounds) {
    // As a signed byte 0xE9 is -23 and sorts below 'a' at 97; as a 16-bit unit it is 233 and sorts
    // above.
    EXPECT_EQ(StrCompareAN("\xE9", "a", 5), -1);  // signed bytes
    EXPECT_EQ(StrCompareN(u"\u00E9", u"a", 5), 1);  // unsigned units
    EXPECT_EQ(StrCompareN(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(StrCompareN(u"ab", u"abc", 5), -1);
    EXPECT_EQ(StrCompareN(u"a\0X", u"a\0Y", 5), 0);  // stops after a shared terminator
    EXPECT_EQ(StrCompareNIA("ABD", "abc", 3), 1);
    EXPECT_EQ(StrCompareN(u"x", u"y", 0), 0);
}

TEST(StrCopy, BoundsAndAppend) {
    char16_t b[8];
    b[0] = u'#';
    StrCopy(b, u"abc", 0);
    EXPECT_EQ(b[0], u'#');
    // The size covers the terminator, so 3 leaves room for two characters; a size of 0 above
    // writes nothing.
    StrCopy(b, u"abc", 3);
    EXPECT_EQ(W(b), u"ab");
    // The result is the length stored, 7, and not the source's 10.
    EXPECT_EQ(StrCopyLen(b, u"abcdefghij", 8), 7u);
    // Code 196 is copied unchanged here, though StrCharLower turns it into 228.
    StrCopyLower(b, u"AbC\u00C4", 8);
    EXPECT_EQ(W(b), u"abc\u00C4");
    char16_t t[8] = u"ABCDEFG";
    // The bound works like a buffer size: 4 covers three letters and a place for the terminator,
    // so D keeps its case.
    StrToLower(t, 4);
    EXPECT_EQ(W(t), u"abcDEFG");
    char16_t a[6] = u"ab";
    // The bound is the size of the whole buffer and not the room left: ab, cde and the terminator
    // make 6. The result points at the new terminator, ready for another append.
    char16_t* end = StrAppend(a, u"cdefgh", 6);
    EXPECT_EQ(W(a), u"abcde");
    EXPECT_EQ(end, a + 5);
    char n8[5] = "xy";
    EXPECT_EQ(StrAppendA(n8, "z", 5), n8 + 3);
    EXPECT_STREQ(n8, "xyz");
    EXPECT_EQ(StrLen(u"hello"), 5u);
    // The byte size includes the terminator: (5 + 1) * 2 = 12.
    EXPECT_EQ(StrBytes(u"hello"), 12u);
    EXPECT_EQ(StrBytesA("hello"), 6u);
}

TEST(StrCopy, ClonesAndOwnedFields) {
    char16_t* field = nullptr;
    OwnedStrSet(&field, u"first");
    EXPECT_EQ(W(field), u"first");
    // The source is the field's own storage, so the old text must not be released before it has
    // been copied.
    OwnedStrSet(&field, field);  // setting a field to itself keeps the text
    EXPECT_EQ(W(field), u"first");
    OwnedStrSet(&field, nullptr);
    EXPECT_EQ(field, nullptr);
    char* c = StrCloneA("eight");
    EXPECT_STREQ(c, "eight");
    // A clone belongs to the caller, who releases it with MemFree.
    MemFree(c);
}

TEST(StrSearch, FindForms) {
    const char16_t* s = u"path/to/file.ext";
    // The slash is at index 4, so a count of 4 ends just before it and 5 reaches it.
    EXPECT_EQ(StrFindCharN(s, u'/', 4), nullptr);
    EXPECT_EQ(StrFindCharN(s, u'/', 5), s + 4);
    const char16_t* ab = u"ab";
    EXPECT_EQ(StrFindCharN(ab, 0, 3), ab + 2);  // the terminator is examined
    EXPECT_EQ(StrFindLastChar(s, u'/'), s + 7);
    EXPECT_EQ(StrFindLastChar(s, u'#'), nullptr);
    EXPECT_EQ(StrFind(s, u""), s);
    EXPECT_EQ(StrFind(s, u"file"), s + 8);
    EXPECT_EQ(StrFind(s, u"FILE"), nullptr);
    EXPECT_EQ(StrFindI(s, u"FILE.EXT"), s + 8);
    // The text ends after ext, so a partial match has to fail at the terminator.
    EXPECT_EQ(StrFindI(s, u"extra"), nullptr);
    const char* n = "Hello World";
    EXPECT_EQ(StrFindIA(n, "WORLD"), n + 6);
    EXPECT_EQ(StrFindLastCharA(n, 'o'), n + 7);
}

TEST(StrHash, KnownValuesAndForms) {
    // Reference values computed independently (a few lines of Python over the
    // same constants).
    EXPECT_EQ(StrHash(u"Hello"), 0xBB2AF7AEu);
    // The literal is split because an a straight after \xE9 would be read as another hex digit.
    EXPECT_EQ(StrHashA("\xE9" "a"), 0xCBB5BCE4u);  // 8-bit bytes sign-extend
    EXPECT_EQ(StrHash(u"\u00E9a"), 0x468DFDE4u);
    EXPECT_EQ(StrHashI(u"mIxEd"), 0x6AEACF3Cu);
    // The case-blind hash equals the plain hash of the upper-case text, so it folds upwards,
    // unlike StrCharLower.
    EXPECT_EQ(StrHashI(u"mixed"), StrHash(u"MIXED"));
    EXPECT_EQ(StrHash(u""), STR_HASH_SEED);
    EXPECT_EQ(StrHash(u"abc", 0), STR_HASH_SEED);
    EXPECT_EQ(StrHash(u"Hello world", 5), StrHash(u"Hello"));
}

TEST(StrToken, QuotesAndSeparators) {
    const char16_t* cur = u" \"a b\" c";
    char16_t tok[16];
    // The cursor moves on with each call. Leading separators are skipped, and the space inside the
    // quotes stays in the token.
    EXPECT_EQ(StrToken(&cur, tok, 16, u" \""), 1);
    EXPECT_EQ(W(tok), u"a b");
    EXPECT_EQ(StrToken(&cur, tok, 16, u" \""), 1);
    EXPECT_EQ(W(tok), u"c");
    EXPECT_EQ(StrToken(&cur, tok, 16, u" \""), 0);
    EXPECT_EQ(W(tok), u"");

    cur = u"\"\"";
    EXPECT_EQ(StrToken(&cur, tok, 16, u" \""), 1);  // an empty quoted token counts
    EXPECT_EQ(W(tok), u"");
    EXPECT_EQ(*cur, 0);

    cur = u"abcdefgh,ij";
    EXPECT_EQ(StrToken(&cur, tok, 4, u","), 1);  // units beyond n - 1 are dropped
    EXPECT_EQ(W(tok), u"abc");
    // The cursor stands on the comma, so the dropped units were consumed and do not come back as
    // the next token.
    EXPECT_EQ(*cur, u',');

    cur = u"  \t ";
    EXPECT_EQ(StrToken(&cur, tok, 16, u" \t"), 0);

    cur = u"one \"two";  // an unclosed quote runs to the end
    Array<char16_t> text(16);
    EXPECT_EQ(StrTokenArray(&cur, &text, u" \""), 1);
    EXPECT_EQ(W(text.data), u"one");
    // StrTokenArray asserts that the array is empty, so it has to be cut to zero between tokens.
    ArrayTruncate(&text, 0);
    EXPECT_EQ(StrTokenArray(&cur, &text, u" \""), 1);
    EXPECT_EQ(W(text.data), u"two");
    EXPECT_EQ(text.count, 4u);
}

TEST(StrTokenDeath, NonEmptyArray) {
    Array<char16_t> text(16);
    ArrayAdd(&text, u'x');
    const char16_t* cur = u"a";
    EXPECT_DEATH(StrTokenArray(&cur, &text, u" "), "Assertion: text->count == 0");
}

TEST(StrUtf8, EncodeBounds) {
    char out[8];
    memset(out, 'z', sizeof out);
    // The sign takes three bytes and the terminator one, so a size of 3 yields an empty string and
    // 4 is just enough.
    EXPECT_EQ(StrToUtf8(out, 3, u"\u20AC"), 0u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(StrToUtf8(out, 4, u"\u20AC"), 3u);
    EXPECT_EQ(std::string(out), "\xE2\x82\xAC");
    EXPECT_EQ(StrToUtf8(out, 5, u"a\u00E9\u00E9"), 3u);  // the second 2-byte unit does not fit
    EXPECT_EQ(std::string(out), "a\xC3\xA9");
    out[0] = 'q';
    EXPECT_EQ(StrToUtf8(out, 0, u"a"), 0u);
    EXPECT_EQ(out[0], 'q');
    // The result includes the terminator, 7 bytes in all. The second argument limits the source
    // units read, and all bits set covers the whole text.
    EXPECT_EQ(StrUtf8Size(u"a\u00E9\u20AC", 0xFFFFFFFFu), 1u + 1 + 2 + 3);
    EXPECT_EQ(StrUtf8Size(u"a\u00E9\u20AC", 2), 1u + 1 + 2);
}

TEST(StrUtf8, DecodeSystemRules) {
    char16_t out[16];
    struct Case { const char* in; std::u16string want; };
    // The 0x0003 comes from the low five bits of 0xC3, with the bracket swallowed. Surrogate
    // halves decode singly: ED A0 BD gives 0xD83D.
    const Case cases[] = {
        {"abc", u"abc"},
        {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80x", u"x"},          // 4-byte sequences: every byte is skipped
        {"\xFF" "a\x80" "b", u"ab"},          // stray bytes are skipped
        {"\xC3(z", u"\u0003z"},               // a non-continuation is consumed without effect
        {"a\xE2\x82", u"a"},                  // a terminator inside a sequence ends decoding
        {"\xED\xA0\xBD\xED\xB8\x80", u"\xD83D\xDE00"},  // halves one by one
    };
    for (const Case& c : cases) {
        uint32_t n = StrFromUtf8(out, 16, c.in);
        EXPECT_EQ(W(out), c.want) << c.in;
        EXPECT_EQ(n, c.want.size());
    }
    EXPECT_EQ(StrFromUtf8(out, 3, "abcdef"), 2u);
    EXPECT_EQ(W(out), u"ab");
}

// The fixture comes from Python's utf-8 codec with errors='surrogatepass'
// over the text's UTF-16 units one by one (fixtures/make_text_fixtures.py).
TEST(StrUtf8, MatchesPythonCodec) {
    std::vector<Utf8FixtureRow> rows = ReadUtf8Fixture();
    // With an empty fixture the loop would check nothing and still pass.
    ASSERT_GE(rows.size(), 10u);
    for (const Utf8FixtureRow& r : rows) {
        char out[256];
        EXPECT_EQ(StrToUtf8(out, sizeof out, r.text.c_str()), r.surrogatePass.size()) << r.line;
        EXPECT_EQ(std::string(out), r.surrogatePass) << r.line;
        EXPECT_EQ(StrUtf8Size(r.text.c_str(), 0xFFFFFFFFu), r.surrogatePass.size() + 1);
        char16_t back[256];
        // Decoding the expected bytes must give back the same units, so each row is checked in
        // both directions.
        StrFromUtf8(back, 256, r.surrogatePass.c_str());
        EXPECT_EQ(W(back), r.text) << r.line;
    }
}
