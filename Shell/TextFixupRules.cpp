// The grammar fix-up's rule table: one rule per (tag name, language,
// position), keyed by StrHashI of the tag's name and sorted by that key as
// unsigned numbers, so that a lookup is a binary search. Rules with equal
// keys stand together; their order decides which one a lookup returns.
#include "Shell/TextInt.h"

// Adding a row means raising TEXT_FIXUP_RULE_COUNT as well. Surplus rows do not compile, but with
// too few the tail is zero-filled, and a key of 0 after the largest key breaks the ascending order
// the search needs.
const TextFixupRule TextFixupRules[TEXT_FIXUP_RULE_COUNT] = {
    // language, class, key, position
    {18, 4,   74965018u, 1},  // 0
    {18, 4,  193050466u, 1},  // 1
    {18, 4,  207286252u, 1},  // 2
    {18, 4,  249582594u, 1},  // 3
    { 4, 3,  249582642u, 0},  // 4
    { 3, 3,  249582642u, 0},  // 5
    { 1, 6,  256045730u, 2},  // 6
    { 3, 5,  380853237u, 2},  // 7
    {18, 4,  469753480u, 1},  // 8
    {18, 4,  631346411u, 1},  // 9
    { 3, 5,  737787230u, 2},  // 10
    { 0, 5,  756582372u, 2},  // 11
    {18, 4,  797829054u, 1},  // 12
    { 5, 3,  866511554u, 0},  // 13
    { 0, 3,  866511554u, 0},  // 14
    { 2, 3,  866511554u, 0},  // 15
    { 3, 3,  866511554u, 0},  // 16
    { 4, 3,  936022371u, 0},  // 17
    {18, 4, 1103992978u, 1},  // 18
    {18, 1, 1174086064u, 2},  // 19
    { 1, 6, 1189525309u, 2},  // 20
    { 3, 3, 1201176624u, 0},  // 21
    { 5, 5, 1201176704u, 2},  // 22
    { 2, 5, 1201176704u, 2},  // 23
    { 4, 5, 1201176704u, 2},  // 24
    {18, 4, 1221997496u, 2},  // 25
    { 4, 3, 1526871743u, 0},  // 26
    { 3, 5, 1588564053u, 2},  // 27
    { 5, 5, 1725821766u, 2},  // 28
    {18, 1, 1775630098u, 2},  // 29
    { 4, 3, 1846361893u, 0},  // 30
    { 4, 3, 1863163165u, 0},  // 31
    { 1, 6, 1933144769u, 2},  // 32
    { 3, 3, 2001996044u, 0},  // 33
    {18, 1, 2016226546u, 2},  // 34
    { 3, 5, 2049259410u, 2},  // 35
    {18, 4, 2116279466u, 1},  // 36
    {18, 2, 2181008818u, 0},  // 37
    { 3, 5, 2181798029u, 2},  // 38
    { 3, 5, 2258728354u, 2},  // 39
    {18, 1, 2486806338u, 2},  // 40
    { 3, 3, 2612514483u, 0},  // 41
    {18, 4, 2612514483u, 1},  // 42
    {18, 4, 2672008909u, 2},  // 43
    { 2, 5, 2679094220u, 2},  // 44
    {18, 4, 2684214105u, 1},  // 45
    { 5, 3, 2942741603u, 0},  // 46
    { 3, 5, 3012626176u, 2},  // 47
    { 0, 5, 3227984926u, 2},  // 48
    { 2, 3, 3487412850u, 0},  // 49
    {18, 4, 3537047912u, 1},  // 50
    { 3, 5, 3689932589u, 2},  // 51
    { 1, 6, 3848065850u, 2},  // 52
    { 4, 5, 3890052522u, 2},  // 53
    {18, 3, 3900393415u, 0},  // 54
    {18, 0, 3900393447u, 2},  // 55
    { 1, 6, 4070312078u, 2},  // 56
    {18, 3, 4079463698u, 0},  // 57
    { 2, 3, 4167578316u, 0},  // 58
};

// Finds the first row with the key by binary search, then scans the run of equal keys for one
// whose language and position both fit. A null result means that the key is absent or that none of
// its rows fits.
const TextFixupRule* TextFixupFindRule(uint32_t key, uint32_t language, uint32_t position) {
    uint32_t lo = 0, hi = TEXT_FIXUP_RULE_COUNT;
    // Rows before lo have smaller keys, rows from hi on have equal or larger ones. For key
    // 866511554 the range shrinks from 0..59 to 0..29, 0..14, 8..14, 12..14, 12..13 and ends at
    // 13, the first of four equal rows.
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        // An equal key moves hi, not lo, so the search ends on the first row of a run and the scan
        // below misses none.
        if (TextFixupRules[mid].key < key) lo = mid + 1;
        else hi = mid;
    }
    // For an absent key lo is the next larger row or the row count itself, so the bound is tested
    // before the row is read.
    for (uint32_t i = lo; i < TEXT_FIXUP_RULE_COUNT && TextFixupRules[i].key == key; ++i) {
        const TextFixupRule& r = TextFixupRules[i];
        // The wildcard works from both sides: a row for 18 fits every caller, and a caller passing
        // 18 accepts every row.
        const bool languageMatches = r.language == language || r.language == TEXT_FIXUP_ANY_LANGUAGE ||
                                     language == TEXT_FIXUP_ANY_LANGUAGE;
        // Key 2612514483 shows the effect of both tests: language 3 at position 0 gets row 41, at
        // position 1 row 42, and language 1 at position 0 gets null.
        const bool positionMatches = r.position == position || r.position == 2 || position == 2;
        if (languageMatches && positionMatches) return &r;
    }
    return nullptr;
}
