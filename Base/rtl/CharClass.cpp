// Character classes.
#include "Base/rtl/CharClass.h"

#include "Base/rtl/Assert.h"

namespace {

struct Range {
    char16_t first, last;
};

// Inclusive script ranges in increasing order.
constexpr Range kScripts[17] = {
    {0x0000, 0x001F}, {0x0020, 0x007E}, {0x00A1, 0x017F}, {0x0391, 0x045F}, {0x2010, 0x20B5},
    {0x2100, 0x266A}, {0x3000, 0x301F}, {0x3041, 0x3094}, {0x30A1, 0x30FE}, {0x3105, 0x3129},
    {0x3131, 0x318E}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3}, {0xF900, 0xFA6A}, {0xFF01, 0xFF64},
    {0xFF65, 0xFF9F}, {0xFFE0, 0xFFE6},
};

// These ranges are not in increasing order, so they suit a linear scan but not the binary search
// used on kScripts.
constexpr Range kLetters[] = {
    {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00C0, 0x017F}, {0x0391, 0x045F}, {0x3131, 0x318E},
    {0xAC00, 0xD7A3}, {0x3105, 0x3129}, {0x3041, 0x3094}, {0x30A1, 0x30FE}, {0x4E00, 0x9FA5},
    {0xF900, 0xFA6A}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
};

constexpr char16_t kCjkFirst = 0x4E00, kCjkLast = 0x9FA5;

// Indexed by distance from kCjkFirst, with 20902 entries; extra initialisers in the included table
// would not compile.
const uint8_t kCjkClass[kCjkLast - kCjkFirst + 1] = {
#include "Base/rtl/CharCjkTable.inc"
};

}  // namespace

int32_t CharGetScriptRange(char16_t c) {
    // The first range whose last character is at least c, then its first.
    int32_t lo = 0, hi = 16;
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (kScripts[mid].last < c) lo = mid + 1;
        else hi = mid;
    }
    // The search always ends on a valid index, even for U+FFFF, so both bounds need checking.
    // U+0080 lands on range 2, which starts at U+00A1, and gives -1.
    return (c <= kScripts[lo].last && c >= kScripts[lo].first) ? lo : -1;
}

// A -1 from CharGetScriptRange must be filtered out before calling this.
void CharGetScriptRangeBounds(int32_t range, char16_t* first, char16_t* last) {
    ASSERT(range >= 0 && range < 17 && first && last);
    *first = kScripts[range].first;
    *last  = kScripts[range].last;
}

int CharIsLetter(char16_t c) {
    for (const Range& r : kLetters)
        if (c >= r.first && c <= r.last) return 1;
    return 0;
}

// Only a to z change; accented and full-width letters come back as they are.
char16_t CharToUpperAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

char16_t CharToLowerAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// A result of 0 doesn't tell a character outside the table from an ideograph without flags.
uint8_t CharGetCjkClass(char16_t c) {
    return (c >= kCjkFirst && c <= kCjkLast) ? kCjkClass[c - kCjkFirst] : 0;
}
