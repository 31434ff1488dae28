// UTF-16 <-> code-page conversions, the atomic helpers and the bounded
// vprintf entry points.
#include "Base/Os/OsStr.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Str.h"

namespace {

// Bytes 0x80 to 0x9F of code page 1252; the five bytes the code page leaves
// undefined map to the C1 control of the same value, as the system does.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Ties a code page number to its converter and to the codeset names by which a locale may ask for
// it.
struct NamedCp {
    uint32_t    cp;
    // Null marks a page that EncodeChar and DecodeChar convert by their own code; OpenIconv then
    // opens nothing.
    const char* iconvName;
    const char* localeNames;  // normalised codeset names, separated by '|'
};
// One row makes a page known to Resolve, to the locale lookup and to OpenIconv at once.
const NamedCp kCodePages[] = {
    {1252, nullptr, "|CP1252|WINDOWS1252|ANSI_X3.41968|ASCII|USASCII|"},
    {65001, nullptr, "|UTF8|"},
    {28591, nullptr, "|ISO88591|LATIN1|"},
    {1250, "CP1250", "|CP1250|WINDOWS1250|"},
    {1251, "CP1251", "|CP1251|WINDOWS1251|"},
    {1253, "CP1253", "|CP1253|WINDOWS1253|"},
    {1254, "CP1254", "|CP1254|WINDOWS1254|"},
    {1255, "CP1255", "|CP1255|WINDOWS1255|"},
    {1256, "CP1256", "|CP1256|WINDOWS1256|"},
    {1257, "CP1257", "|CP1257|WINDOWS1257|"},
    {874, "CP874", "|CP874|TIS620|"},
    {932, "CP932", "|SJIS|SHIFTJIS|CP932|"},
    {936, "GBK", "|GBK|GB2312|GB18030|CP936|"},
    {949, "CP949", "|CP949|UHC|"},
    {950, "BIG5", "|BIG5|BIG5HKSCS|CP950|"},
    {20866, "KOI8-R", "|KOI8R|"},
    {21866, "KOI8-U", "|KOI8U|"},
    {20932, "EUC-JP", "|EUCJP|"},
    {51949, "EUC-KR", "|EUCKR|"},
    {28592, "ISO-8859-2", "|ISO88592|"},
    {28595, "ISO-8859-5", "|ISO88595|"},
    {28597, "ISO-8859-7", "|ISO88597|"},
    {28599, "ISO-8859-9", "|ISO88599|"},
    {28605, "ISO-8859-15", "|ISO885915|"},
};

const NamedCp* FindCp(uint32_t cp) {
    for (const NamedCp& c : kCodePages) if (c.cp == cp) return &c;
    return nullptr;
}

// The first non-empty variable decides, even when it names no codeset: LC_ALL=C gives 1252
// although LANG may say de_DE.UTF-8.
uint32_t CodePageFromLocale() {
    const char* vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* v : vars) {
        const char* s = getenv(v);
        if (s && *s) return OsStrCodePageOfLocale(s);
    }
    return OS_CP_1252;
}

// Falls back to 1252 for an unknown number, so the conversion loop always has a page to work with.
// ASCII is tested by name because it has no row of its own in the table.
uint32_t Resolve(uint32_t cp) {
    if (cp == OS_CP_ACP || cp == OS_CP_OEMCP) return OsStrAnsiCodePage();
    if (cp == OS_CP_1252 || cp == OS_CP_UTF8 || cp == OS_CP_LATIN1 || cp == OS_CP_ASCII || FindCp(cp)) return cp;
    return OS_CP_1252;
}

// Encodes the character at *p (one unit, or a surrogate pair) into out and
// advances *p; returns the byte count. Characters the code page lacks become
// '?'.
uint32_t EncodeChar(uint32_t cp, const char16_t** p, char out[8], iconv_t cd) {
    char16_t u = **p;
    // The unit just taken was not the terminator, so **p is now at worst the terminator, and
    // looking there for a second half stays inside the text.
    ++*p;
    // A surrogate pair is one character: one '?' in the single-byte pages.
    bool pair = u >= 0xD800 && u < 0xDC00 && **p >= 0xDC00 && **p < 0xE000;
    if (pair && (cp == OS_CP_LATIN1 || cp == OS_CP_ASCII || cp == OS_CP_1252)) {
        ++*p;
        out[0] = '?';
        return 1;
    }
    switch (cp) {
        case OS_CP_UTF8: {
            uint32_t c = u;
            if (u >= 0xD800 && u < 0xDC00 && **p >= 0xDC00 && **p < 0xE000) {
                // Each half carries 10 bits. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
                // which leaves below as the bytes F0 9F 98 80.
                c = 0x10000 + ((u - 0xD800u) << 10) + (**p - 0xDC00u);
                ++*p;
            } else if (u >= 0xD800 && u < 0xE000) {
                c = 0xFFFD;  // a lone surrogate half
            }
            if (c < 0x80) {
                out[0] = char(c);
                return 1;
            }
            if (c < 0x800) {
                out[0] = char(0xC0 | (c >> 6));
                out[1] = char(0x80 | (c & 0x3F));
                return 2;
            }
            if (c < 0x10000) {
                out[0] = char(0xE0 | (c >> 12));
                out[1] = char(0x80 | ((c >> 6) & 0x3F));
                out[2] = char(0x80 | (c & 0x3F));
                return 3;
            }
            out[0] = char(0xF0 | (c >> 18));
            out[1] = char(0x80 | ((c >> 12) & 0x3F));
            out[2] = char(0x80 | ((c >> 6) & 0x3F));
            out[3] = char(0x80 | (c & 0x3F));
            return 4;
        }
        case OS_CP_LATIN1:
            out[0] = u < 0x100 ? char(u) : '?';
            return 1;
        case OS_CP_ASCII:
            out[0] = u < 0x80 ? char(u) : '?';
            return 1;
        case OS_CP_1252:
            // Outside 0x80 to 0x9F the page agrees with Unicode, so only the remaining characters
            // need the table search. U+20AC is found at index 0 and becomes byte 0x80.
            if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
                out[0] = char(u);
                return 1;
            }
            for (uint32_t i = 0; i < 32; ++i) {
                if (kCp1252High[i] == u) {
                    out[0] = char(0x80 + i);
                    return 1;
                }
            }
            out[0] = '?';
            return 1;
        default: {
            char16_t in[2] = {u, 0};
            size_t inBytes = 2;
            // Both halves must reach iconv in one call, since a half alone is not a valid
            // character.
            if (u >= 0xD800 && u < 0xDC00 && **p >= 0xDC00 && **p < 0xE000) {
                in[1] = **p;
                ++*p;
                inBytes = 4;
            }
            // ASCII bypasses iconv, matching the shortcut at the top of DecodeChar.
            if (u < 0x80) {
                out[0] = char(u);
                return 1;
            }
            char* src = reinterpret_cast<char*>(in);
            char* dst = out;
            size_t dstLeft = 8;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (cd == (iconv_t)-1 || iconv(cd, &src, &inBytes, &dst, &dstLeft) == (size_t)-1 || inBytes) {
                out[0] = '?';
                return 1;
            }
            return uint32_t(8 - dstLeft);
        }
    }
}

// Decodes the character at *p into out (one unit or a surrogate pair) and
// advances *p; returns the unit count. Malformed input becomes U+FFFD.
uint32_t DecodeChar(uint32_t cp, const uint8_t** p, char16_t out[2], iconv_t cd) {
    uint8_t b = **p;
    ++*p;
    // Taken as ASCII before the page is even looked at, so the branches below see only bytes from
    // 0x80 up.
    if (b < 0x80) {
        out[0] = b;
        return 1;
    }
    switch (cp) {
        case OS_CP_UTF8: {
            uint32_t need, c, min;
            // The lead byte fixes how many bytes follow and the smallest code that length may
            // carry. C0, C1, F5 and above, and stray continuation bytes reach the last branch and
            // cost one byte each.
            if (b >= 0xC2 && b < 0xE0) { need = 1; c = b & 0x1F; min = 0x80; }
            else if (b >= 0xE0 && b < 0xF0) { need = 2; c = b & 0x0F; min = 0x800; }
            else if (b >= 0xF0 && b < 0xF5) { need = 3; c = b & 0x07; min = 0x10000; }
            else { out[0] = 0xFFFD; return 1; }
            const uint8_t* q = *p;
            for (uint32_t k = 0; k < need; ++k, ++q) {
                // The terminator fails this test too, so a sequence cut off by the end of the text
                // is not read past it: E2 82 00 gives one U+FFFD and leaves the cursor on the
                // zero.
                if ((*q & 0xC0) != 0x80) {
                    *p = q;  // the offending byte starts the next character
                    out[0] = 0xFFFD;
                    return 1;
                }
                c = (c << 6) | (*q & 0x3F);
            }
            *p = q;
            // Rejects overlong forms, codes beyond Unicode and encoded surrogates, with the whole
            // sequence already consumed: E0 80 80 decodes to 0, below 0x800, and becomes a single
            // U+FFFD.
            if (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
                out[0] = 0xFFFD;
                return 1;
            }
            if (c < 0x10000) {
                out[0] = char16_t(c);
                return 1;
            }
            // For 0x1F600 the remainder is 0xF600: its upper bits 0x3D give D83D and its lower ten
            // bits 0x200 give DE00.
            out[0] = char16_t(0xD800 + ((c - 0x10000) >> 10));
            out[1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            return 2;
        }
        case OS_CP_LATIN1: out[0] = b; return 1;
        case OS_CP_ASCII: out[0] = 0xFFFD; return 1;
        case OS_CP_1252: out[0] = b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b); return 1;
        default: {
            // Multi-byte code pages: feed one more byte until iconv accepts.
            const uint8_t* start = *p - 1;
            // The length is found by trial. In page 932 the byte 82 alone is incomplete, while 82
            // A0 is accepted as U+3042.
            for (size_t len = 1; len <= 4; ++len) {
                // Stops at the terminator, so a lead byte at the very end does not pull in memory
                // behind the text.
                if (len > 1 && !start[len - 1]) break;
                char* src = const_cast<char*>(reinterpret_cast<const char*>(start));
                size_t inLeft = len;
                char16_t tmp[2];
                char* dst = reinterpret_cast<char*>(tmp);
                size_t dstLeft = sizeof tmp;
                if (cd == (iconv_t)-1) break;
                // Puts the descriptor back into its initial state, so a failed shorter try cannot
                // influence the next one.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &src, &inLeft, &dst, &dstLeft) != (size_t)-1 && inLeft == 0) {
                    *p = start + len;
                    uint32_t units = uint32_t((sizeof tmp - dstLeft) / 2);
                    out[0] = tmp[0];
                    out[1] = tmp[1];
                    return units ? units : (out[0] = 0xFFFD, 1u);
                }
                // EINVAL means the input ended inside a character, the one failure that another
                // byte can cure.
                if (errno != EINVAL) break;
            }
            // The cursor still stands just behind the first byte, so only that byte is lost and
            // decoding resumes with the next.
            out[0] = 0xFFFD;
            return 1;
        }
    }
}

iconv_t OpenIconv(uint32_t cp, bool toNarrow) {
    const NamedCp* c = FindCp(cp);
    if (!c || !c->iconvName) return (iconv_t)-1;
    // Naming the byte order keeps iconv from writing a byte-order mark, which would be counted as
    // a character's output.
    return toNarrow ? iconv_open(c->iconvName, "UTF-16LE") : iconv_open("UTF-16LE", c->iconvName);
}

}  // namespace

uint32_t OsStrCodePageOfLocale(const char* locale) {
    const char* dot = locale ? strchr(locale, '.') : nullptr;
    if (!dot) return OS_CP_1252;
    // The codeset, upper case, without '-' and '_', between bars.
    char name[40];
    uint32_t k = 0;
    name[k++] = '|';
    // Leaves room for the closing bar and the terminator; at most 37 characters of the codeset are
    // kept.
    for (const char* p = dot + 1; *p && *p != '@' && k + 2 < sizeof name; ++p) {
        if (*p == '-' || *p == '_') continue;
        name[k++] = (*p >= 'a' && *p <= 'z') ? char(*p - 32) : *p;
    }
    // The bars force a match on the whole name: "|ISO88591|" is not found inside "|ISO885915|". An
    // empty codeset becomes "||", matches no row and ends as 1252.
    name[k++] = '|';
    name[k] = 0;
    for (const NamedCp& c : kCodePages)
        if (strstr(c.localeNames, name)) return c.cp;
    return OS_CP_1252;
}

uint32_t OsStrAnsiCodePage() {
    // Later changes to the environment have no effect, so the default page stays the same for the
    // life of the process.
    static const uint32_t cp = CodePageFromLocale();
    return cp;
}

namespace {
// One bounded conversion loop for both directions: `step` converts the
// character at the cursor into at most 8 output units and advances it.
template <class Out, class In, class Step>
uint32_t Convert(Out* out, const In* text, uint32_t n, uint32_t codePage, bool toNarrow, Step step) {
    ASSERT_AT(n != 0xFFFFFFFFu, "OsStr", 40);
    ASSERT_AT(out != nullptr || n == 0, "OsStr", 41);
    uint32_t cp = Resolve(codePage);
    iconv_t cd = OpenIconv(cp, toNarrow);
    uint32_t w = 0;
    for (const In* p = text; *p;) {
        // Eight is the room EncodeChar relies on, and the limit it gives iconv; DecodeChar needs
        // two.
        Out units[8];
        uint32_t k = step(cp, &p, units, cd);
        if (n == 0) {
            w += k;  // only the length is asked for
            continue;
        }
        // The 1 keeps a place for the terminator. In UTF-8, "a" followed by U+20AC needs 1 + 3 + 1
        // = 5 bytes; with n = 4 the loop stops after "a" and returns 1.
        if (w + k + 1 > n) break;  // a character is never split
        for (uint32_t i = 0; i < k; ++i) out[w++] = units[i];
    }
    // With n = 0 out may be null, so not even a terminator is written.
    if (n) out[w] = 0;
    if (cd != (iconv_t)-1) iconv_close(cd);
    return w;
}
}  // namespace

uint32_t OsStrToNarrowCp(char* out, const char16_t* text, uint32_t n, uint32_t codePage) {
    return Convert(out, text, n, codePage, true, EncodeChar);
}

uint32_t OsStrToWideCp(char16_t* out, const char* text, uint32_t n, uint32_t codePage) {
    // DecodeChar compares byte values such as 0x80 and 0xC2, which needs unsigned bytes whatever
    // the sign of char.
    return Convert(out, reinterpret_cast<const uint8_t*>(text), n, codePage, false, DecodeChar);
}

uint32_t OsStrToNarrow(char* out, const char16_t* text, uint32_t n) {
    return OsStrToNarrowCp(out, text, n, OS_CP_ACP);
}
uint32_t OsStrToWide(char16_t* out, const char* text, uint32_t n) { return OsStrToWideCp(out, text, n, OS_CP_ACP); }

// Sequentially consistent, as is the exchange below, so threads agree on one order of these
// operations.
int32_t OsInterlockedAdd(volatile int32_t* target, int32_t value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
int32_t OsInterlockedExchange(volatile int32_t* target, int32_t value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

// The call uses up args; a caller that wants to format the same list twice must take a va_copy
// first.
int OsVsnprintfA(char* buffer, uint32_t size, const char* format, va_list args) {
    return StrVFormatA(buffer, size, format, args);
}
int OsVsnwprintf(char16_t* buffer, uint32_t size, const char16_t* format, va_list args) {
    return StrVFormat(buffer, size, format, args);
}
