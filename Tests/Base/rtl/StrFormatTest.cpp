// The bounded formatter and the number parsers. Every 8-bit conversion the
// formatter shares with the C library is checked against glibc's snprintf
// over a table of flags, widths, precisions and values.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Str.h"

#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat"

namespace {

// Builds every combination of flag, width, precision and conversion: two conversions with four
// precisions give 11 * 3 * 4 * 2 = 264 formats. The brackets make padding visible at either end.
std::vector<std::string> Formats(const std::vector<std::string>& convs, const std::vector<std::string>& precs) {
    const char* flags[] = {"", "-", "+", " ", "#", "0", "-0", "+0", " 0", "#0", "-#"};
    const char* widths[] = {"", "1", "9"};
    std::vector<std::string> out;
    for (const char* f : flags)
        for (const char* w : widths)
            for (const std::string& p : precs)
                for (const std::string& c : convs) out.push_back(std::string("[%") + f + w + p + c + "]");
    return out;
}

// Requires the same text and the same return value from both formatters. The output has to fit in
// 512 bytes, because on a cut StrPrintfA returns the length stored and snprintf the length needed.
template <class... A>
void Same(const std::string& fmt, A... args) {
    char ours[512], theirs[512];
    int r1 = StrPrintfA(ours, sizeof ours, fmt.c_str(), args...);
    int r2 = snprintf(theirs, sizeof theirs, fmt.c_str(), args...);
    ASSERT_STREQ(ours, theirs) << "format " << fmt;
    ASSERT_EQ(r1, r2) << "format " << fmt;
}

std::u16string W(const char16_t* s) { return std::u16string(s); }

}  // namespace

TEST(StrFormatGlibc, SignedIntegers) {
    // INT_MIN is the edge case: its magnitude does not fit in an int, so a plain negation would
    // overflow. Zero matters with precision .0, where C prints no digits at all.
    const int values[] = {0, 1, -1, 7, -42, 12345, INT_MAX, INT_MIN};
    for (const std::string& f : Formats({"d", "i"}, {"", ".0", ".3", ".12"}))
        for (int v : values) Same(f, v);
    // The 64-bit sizes: long, long long, size_t's signed form, intmax_t, ptrdiff_t.
    const long long wide[] = {0, -1, 5000000000LL, -5000000000LL, LLONG_MAX, LLONG_MIN, 0x123456789ALL};
    for (const std::string& f : Formats({"ld", "li", "lld", "zd", "jd", "td"}, {"", ".0", ".12", ".20"}))
        for (long long v : wide) Same(f, v);
    for (const std::string& f : Formats({"hd", "hhd", "lld"}, {"", ".4"})) {
        // The short sizes keep only the low bits: 70000 becomes 4464 under hd and 112 under hhd.
        Same(f, 70000);
        Same(f, -300);
        if (f.find("ll") != std::string::npos) {
            Same(f, (long long)LLONG_MIN);
            Same(f, (long long)0x123456789ALL);
        }
    }
}

TEST(StrFormatGlibc, UnsignedIntegers) {
    const unsigned values[] = {0u, 1u, 8u, 255u, 0xDEADBEEFu, UINT_MAX};
    for (const std::string& f : Formats({"u", "o", "x", "X"}, {"", ".0", ".5"}))
        for (unsigned v : values) Same(f, v);
    const unsigned long long wide[] = {0, 1, 5000000000ull, 0xFFFFFFFFull + 1, ULLONG_MAX, 0xFEDCBA9876543210ull};
    // A precision of 21 is more than the 20 decimal digits of ULLONG_MAX, so zeros are added, but
    // less than its 22 octal digits, where it adds none.
    for (const std::string& f :
         Formats({"lu", "lo", "lx", "lX", "llu", "zu", "zx", "jo", "ju", "jX", "tx"}, {"", ".0", ".21"}))
        for (unsigned long long v : wide) Same(f, v);
    // 0x12345 is cut to 0x2345 = 9029 by hu and to 0x45 by hhx.
    for (const std::string& f : Formats({"hu", "hhx", "llu", "llX", "llo"}, {""})) {
        if (f.find("ll") != std::string::npos) Same(f, 0xFEDCBA9876543210ull);
        else Same(f, 0x12345u);
    }
}

TEST(StrFormatGlibc, FloatingPoint) {
    // The list has both zeros for the sign, 5e-324 as the smallest denormal, and 2.5 as a tie at
    // precision .0. Infinity and NaN print as words, which the 0 flag must not pad with zeros.
    const double values[] = {0.0, -0.0, 1.5, -2.25, 0.1, 123456789.125, 1e300, 1e-300, 5e-324,
                             HUGE_VAL, -HUGE_VAL, NAN, 2.5, 1e21};
    for (const std::string& f : Formats({"e", "E", "f", "F", "g", "G", "a", "A"}, {"", ".0", ".3", ".17"}))
        for (double v : values) Same(f, v);
    Same("%f", 1e308);  // longer than the formatter's local buffer
    Same("%.300f", 1.0 / 3);
    // A long double is passed differently from a double, so reading the first one wrongly would
    // spoil the second as well.
    Same("%Lf|%Le", 1.25L, -3.5L);
}

TEST(StrFormatGlibc, StringsCharsAndPercent) {
    for (const std::string& f : Formats({"s"}, {"", ".0", ".2", ".10"})) {
        if (f.find('#') != std::string::npos || f.find('0') != std::string::npos) continue;  // undefined in C
        Same(f, "hello");
        Same(f, "");
    }
    // Formats with a single conversion still get three arguments; C ignores the surplus.
    for (const char* f : {"%c", "[%5c]", "[%-5c]", "%c%c%c"}) Same(f, 'a', 'b', 'c');
    Same("100%% %d%%", 5);
    // A starred width or precision takes its argument before the value, width first: the last
    // conversion reads 8, then 3, then the text, and prints abc padded to eight.
    Same("%*d|%-*d|%.*f|%*.*s", 6, 42, 6, 42, 2, 3.14159, 8, 3, "abcdef");
    Same("%*d", -6, 42);  // a negative width means left-justified
    Same("%.*d", -1, 42); // a negative precision is ignored
}

TEST(StrFormat, BoundedResults) {
    char16_t w[8];
    // A cut result returns the number of characters stored, 3 here, and not the 5 that the whole
    // text needs.
    EXPECT_EQ(StrPrintf(w, 4, u"%d", 12345), 3);
    EXPECT_EQ(W(w), u"123");
    EXPECT_EQ(StrPrintf(w, 4, u"abc"), 3);  // fits with its terminator
    EXPECT_EQ(W(w), u"abc");
    EXPECT_EQ(StrPrintf(w, 4, u"abcd"), 3);  // fills the buffer exactly: cut
    EXPECT_EQ(W(w), u"abc");
    w[0] = u'x';
    // With a size of 0 there is no room even for a terminator, so the buffer must stay untouched.
    EXPECT_EQ(StrPrintf(w, 0, u"abc"), 0);
    EXPECT_EQ(w[0], u'x');
    EXPECT_EQ(StrPrintf(w, 1, u"abc"), 0);
    EXPECT_EQ(w[0], 0);

    char a[6];
    memset(a, 'z', sizeof a);
    // The bound is one less than the array, which leaves the sixth byte to show a write past the
    // end.
    EXPECT_EQ(StrPrintfA(a, 5, "%s", "overflowing"), 4);
    EXPECT_STREQ(a, "over");
    EXPECT_EQ(a[5], 'z');  // nothing past the bound

    // The engine itself reports -1 when cut and n when filled exactly.
    auto engine = [](char* buf, uint32_t n, const char* fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        int r = StrVFormatA(buf, n, fmt, ap);
        va_end(ap);
        return r;
    };
    char e[4];
    EXPECT_EQ(engine(e, 4, "abcdef"), -1);
    // Four characters fill the buffer and leave no room for a terminator, so e cannot be read as a
    // string after this call.
    EXPECT_EQ(engine(e, 4, "abcd"), 4);
    EXPECT_EQ(engine(e, 4, "abc"), 3);
}

TEST(StrFormat, SystemTextWidths) {
    char16_t w[64];
    // Wide formats: %s and %c wide, %S and %C 8-bit, h forces 8-bit, l and w wide.
    StrPrintf(w, 64, u"%s|%S|%hs|%ls|%ws", u"wide", "narrow", "h8", u"lw", u"ww");
    EXPECT_EQ(W(w), u"wide|narrow|h8|lw|ww");
    StrPrintf(w, 64, u"%c%C%hc%lc", u'\u20AC', 'n', 'h', u'l');
    EXPECT_EQ(W(w), u"\u20ACnhl");
    // Width and precision count characters of either width.
    StrPrintf(w, 64, u"[%6S][%-6S][%.2S][%5s]", "ab", "ab", "abcdef", u"\u00E9t\u00E9");
    // The precision cuts the 8-bit text to two characters, and the three-character accented word
    // gets two spaces to reach five.
    EXPECT_EQ(W(w), u"[    ab][ab    ][ab][  \u00E9t\u00E9]");
    // 8-bit bytes widen one by one.
    StrPrintf(w, 64, u"%S", "caf\xE9");
    // The byte 0xE9 must become 0x00E9; sign extension would give 0xFFE9.
    EXPECT_EQ(W(w), u"caf\u00E9");

    char a[64];
    StrPrintfA(a, 64, "%s|%S|%ls|%hs|%C|%c", "n", u"w\u00E9", u"l", "h", u'W', 'c');
    // U+00E9 comes out as the single byte 0xE9 and not as a UTF-8 pair.
    EXPECT_STREQ(a, "n|w\xE9|l|h|W|c");
    StrPrintfA(a, 64, "%S", u"\u20AC!");  // no 8-bit form: '?'
    EXPECT_STREQ(a, "?!");
    StrPrintfA(a, 64, "[%8S][%.1S]", u"ab", u"xyz");
    EXPECT_STREQ(a, "[      ab][x]");
    // A null string prints as text in either width. The casts give each variadic argument the
    // pointer type its conversion reads.
    StrPrintfA(a, 64, "%s|%S", (const char*)nullptr, (const char16_t*)nullptr);
    EXPECT_STREQ(a, "(null)|(null)");
}

TEST(StrFormat, SystemIntegerSizesAndPointers) {
    char a[80];
    // 'l' is long in 8-bit formats (checked against glibc below) but stays
    // 32 bits in wide formats as on the system: the upper half of a 64-bit
    // argument is not read there, and the next argument follows.
    char16_t lw[40];
    StrPrintf(lw, 40, u"%ld|%lx|%d", 5000000000LL, 0x1FFFFFFFFLL, 9);
    // 5000000000 - 4294967296 = 705032704 is the low half of the first argument, and the final 9
    // shows that the whole 64-bit argument was stepped over.
    EXPECT_EQ(W(lw), u"705032704|ffffffff|9");
    StrPrintfA(a, sizeof a, "%ld|%lx|%d", 5000000000L, 0x1FFFFFFFFL, 9);
    EXPECT_STREQ(a, "5000000000|1ffffffff|9");
    StrPrintfA(a, sizeof a, "%I64d|%I64X|%I32d|%zu|%Iu", (long long)-1234567890123LL, 0x1122334455667788ull, 7,
               size_t(1) << 40, size_t(3));
    EXPECT_STREQ(a, "-1234567890123|1122334455667788|7|1099511627776|3");
    // Pointers print as 16 upper-case hex digits without a prefix, so a width of 20 adds four
    // spaces.
    StrPrintfA(a, sizeof a, "%p|%20p", (void*)0xABCDEF, (void*)0x1);
    EXPECT_STREQ(a, "0000000000ABCDEF|    0000000000000001");
    int target = 77;
    // The pointer for %n is still taken from the argument list, or the %d after it would not print
    // 5.
    StrPrintfA(a, sizeof a, "x%ny%d", &target, 5);
    EXPECT_STREQ(a, "xy5");
    EXPECT_EQ(target, 77);  // %n never writes
    // Unknown conversions and a lone percent sign at the end are copied as they stand, width
    // included.
    StrPrintfA(a, sizeof a, "%y|%5k|100%");
    EXPECT_STREQ(a, "%y|%5k|100%");
    char16_t w[40];
    StrPrintf(w, 40, u"%d %5.2f %x %e", -12, 3.14159, 255u, 1e-5);
    EXPECT_EQ(W(w), u"-12  3.14 ff 1.000000e-05");
}

TEST(StrFormat, ArrayPrintfGrowsAndAppends) {
    Array<char16_t> text(16);
    // The count includes the terminator. The next append starts on top of it, so the text stays
    // continuous and ends with one terminator.
    StrArrayPrintf(&text, u"%s", u"ab");
    EXPECT_EQ(text.count, 3u);
    std::u16string big(1000, u'x');
    StrArrayPrintf(&text, u"-%s-%d", big.c_str(), 7);
    EXPECT_EQ(text.count, 2u + 1 + 1000 + 2 + 1);  // old text, new text, one terminator
    EXPECT_EQ(W(text.data), u"ab-" + big + u"-7");
    Array<char> a8(16);
    StrArrayPrintfA(&a8, "%d", 1);
    StrArrayPrintfA(&a8, "%s", "23");
    EXPECT_STREQ(a8.data, "123");
    EXPECT_EQ(a8.count, 4u);
}

TEST(StrParse, IntegersMatchTheCLibrary) {
    // Some cases parse only in part: with radix 0 or 8, 09 stops at the 9, and 0x without digits
    // is a zero that ends before the x. Text with no number leaves the end pointer at the start.
    const char* cases[] = {"42",   "  -17x", "+7",   "0x1F",  "0X1fz", "010",   "09",  "junk", "",
                           "0x",   "- 5",    "2147483647", "2147483648", "-2147483648", "-2147483649",
                           "99999999999999999999", "\t\n 12"};
    for (const char* s : cases) {
        for (int radix : {0, 10, 16, 8}) {
            char* e = nullptr;
            errno = 0;
            long long ref = strtoll(s, &e, radix);
            // The reference is 64 bits wide, so it is clamped to the 32-bit limits: 2147483648
            // becomes 2147483647. The twenty-digit case already saturates in strtoll.
            if (ref > INT32_MAX) ref = INT32_MAX;
            if (ref < INT32_MIN) ref = INT32_MIN;
            const char* end = nullptr;
            EXPECT_EQ(StrParseIntA(s, &end, radix), ref) << s << " radix " << radix;
            EXPECT_EQ(end, e) << s << " radix " << radix;
            std::u16string ws(s, s + strlen(s));
            const char16_t* wend = nullptr;
            EXPECT_EQ(StrParseInt(ws.c_str(), &wend, radix), ref) << s;
            // The two texts are in different buffers, so offsets are compared and not pointers.
            EXPECT_EQ(wend - ws.c_str(), e - s) << s;
        }
    }
    const char* end;
    EXPECT_EQ(StrParseUnsignedA("4294967295", &end, 10), 0xFFFFFFFFu);
    EXPECT_EQ(StrParseUnsignedA("4294967296", &end, 10), 0xFFFFFFFFu);
    // Input above the range, -1 and the true maximum all give the same value, so the result alone
    // cannot tell them apart.
    EXPECT_EQ(StrParseUnsignedA("-1", &end, 10), 0xFFFFFFFFu);
    EXPECT_EQ(StrParseUnsignedA("0xffz", &end, 0), 255u);
    EXPECT_EQ(*end, 'z');
}

TEST(StrParse, Floats) {
    const char16_t* s = u"  3.5e2\u00E9";
    const char16_t* end = nullptr;
    EXPECT_DOUBLE_EQ(StrParseFloat(s, &end), 350.0);
    EXPECT_EQ(*end, u'\u00E9');
    EXPECT_DOUBLE_EQ(StrParseFloat(u"-0.125", nullptr), -0.125);
    s = u"x1";
    EXPECT_EQ(StrParseFloat(s, &end), 0.0);
    // When nothing parses, the end pointer goes back to the start, which is how a caller tells
    // this from a real zero.
    EXPECT_EQ(end, s);
    // The number is 403 characters long and its last digit is too small to change a double. The
    // end pointer must still pass all of it, so parsing cannot stop at the size of a short buffer.
    std::u16string longNum = u"1." + std::u16string(400, u'0') + u"1";
    EXPECT_DOUBLE_EQ(StrParseFloat(longNum.c_str(), &end), 1.0);
    EXPECT_EQ(end, longNum.c_str() + longNum.size());
}
