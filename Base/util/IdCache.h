// A hash set of non-zero 32-bit ids (open addressing, linear probing) and the
// readers of packed lists of terminated strings.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

struct IdCache {
    uint32_t        used = 0;
    uint32_t        mask = 0;
    Array<uint32_t> slots;  // a power of two of them; 0 marks an empty slot
};

void IdCacheInit(IdCache* set, uint32_t n);
int  IdCacheInsert(IdCache* set, uint32_t id);
void IdCacheAdd(IdCache* set, uint32_t n, const uint32_t* ids);
int  IdCacheContains(const IdCache* set, uint32_t id);
void IdCacheRebuild(IdCache* set, uint32_t n, const uint32_t* ids);
void IdCacheClear(IdCache* set);

// The string at the cursor when its terminator lies before `end` (the cursor
// then moves past it); null otherwise, with the cursor left alone.
const char16_t* StrListNext(const char16_t** cursor, const void* end);
const char*     StrListNextA(const char** cursor, const void* end);
