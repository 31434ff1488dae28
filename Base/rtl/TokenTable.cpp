// Keyword tables. All keywords hash over the length of the shortest one, so a
// search at a text position can hash before it knows which keyword is there;
// probing meets duplicates and prefixes in definition order.
#include "Base/rtl/TokenTable.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Str.h"

#include <cstring>

namespace {

// Stops at the terminator or at max, whichever comes first, so text is not read past its end: "ab"
// with max 4 gives 2.
uint32_t PrefixLength(const char16_t* s, uint32_t max) {
    uint32_t n = 0;
    while (n < max && s[n]) ++n;
    return n;
}

// Do the first `length` characters of text equal the keyword (A-Z folded)?
bool EqualsFolded(const char16_t* keyword, const char16_t* text, uint32_t length) {
    return StrCompareNI(keyword, text, length) == 0;
}

}  // namespace

void TokenTableInit(TokenTable* table, uint32_t count, const TokenPair* pairs) {
    ASSERT(count != 0);
    uint32_t minLength = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t len = StrLen(pairs[i].keyword);
        ASSERT(len != 0);
        if (len < minLength) minLength = len;
    }
    // Twice the count, rounded up to a power of two so that the mask can wrap the probe: 5
    // keywords give 10, then 16 slots. At least half the slots stay free, and a free slot is what
    // ends the probing loops here and in both searches.
    uint32_t size = 2 * count;
    if (size & (size - 1)) size = 1u << (32 - __builtin_clz(size));
    ArrayAdjustSize(&table->entries, size, size);
    std::memset(table->entries.data, 0, size * sizeof(TokenEntry));
    table->mask = size - 1;
    table->minLength = minLength;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t hash = StrHashI(pairs[i].keyword, minLength);
        uint32_t slot = hash & table->mask;
        while (table->entries.data[slot].keyword) slot = (slot + 1) & table->mask;
        table->entries.data[slot] = {pairs[i].keyword, pairs[i].id, hash, StrLen(pairs[i].keyword)};
    }
}

int TokenTableFind(const TokenTable* table, const char16_t* word, int32_t* id) {
    const uint32_t hash = StrHashI(word, table->minLength);
    const uint32_t wordLength = StrLen(word);
    for (uint32_t slot = hash & table->mask;; slot = (slot + 1) & table->mask) {
        const TokenEntry& e = table->entries.data[slot];
        if (!e.keyword) break;
        // The hash covers only the leading characters, so the length and the full text must agree
        // as well.
        if (e.hash == hash && e.length == wordLength && EqualsFolded(e.keyword, word, wordLength)) {
            *id = e.id;
            return 1;
        }
    }
    *id = -1;
    return 0;
}

int TokenTableMatch(const TokenTable* table, const char16_t** cursor, int32_t* id) {
    const char16_t* text = *cursor;
    // Text shorter than minLength is hashed as far as it goes; it cannot match, since the length
    // test below then fails for each entry.
    const uint32_t hash = StrHashI(text, PrefixLength(text, table->minLength));
    for (uint32_t slot = hash & table->mask;; slot = (slot + 1) & table->mask) {
        const TokenEntry& e = table->entries.data[slot];
        if (!e.keyword) break;
        // No word boundary is required after the keyword. With "in" defined before "int", the text
        // "int x" matches "in" and the cursor moves by 2, so the longer keyword must be defined
        // first to win.
        if (e.hash == hash && PrefixLength(text, e.length) == e.length && EqualsFolded(e.keyword, text, e.length)) {
            *id = e.id;
            *cursor = text + e.length;
            return 1;
        }
    }
    *id = -1;
    return 0;
}
