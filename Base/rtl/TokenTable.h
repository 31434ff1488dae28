// Fixed keyword tables: case-insensitive keywords (A-Z folded) mapped to ids,
// for parsers that look up a whole word or recognise a keyword at a position.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

struct TokenPair {
    const char16_t* keyword;
    int32_t         id;
};

struct TokenEntry {
    const char16_t* keyword;  // not owned; null marks a free slot
    int32_t         id;
    uint32_t        hash;
    uint32_t        length;
};

struct TokenTable {
    Array<TokenEntry> entries;
    uint32_t          mask = 0;
    uint32_t          minLength = 0;  // the hash covers only this many leading characters
};

void TokenTableInit(TokenTable* table, uint32_t count, const TokenPair* pairs);
int  TokenTableFind(const TokenTable* table, const char16_t* word, int32_t* id);
int  TokenTableMatch(const TokenTable* table, const char16_t** cursor, int32_t* id);
