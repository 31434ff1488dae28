// Id set and packed string lists.
#include "Base/util/IdCache.h"
#include "Base/rtl/Assert.h"

#include <cstring>

void IdCacheInit(IdCache* set, uint32_t n) {
    // A set in use is left as it is; IdCacheRebuild is the way to resize one.
    if (set->used) return;
    uint32_t size = 2 * n;
    // For n = 5 this gives 10, then 16 slots. For n = 0 the size stays 0 and there are no slots at
    // all.
    if (size & (size - 1)) size = 1u << (32 - __builtin_clz(size));
    set->mask = size - 1;
    ArrayAdjustSize(&set->slots, size, size);
    if (size) std::memset(set->slots.data, 0, size * 4);
}

// Returns 1 for a new id and 0 for one already present. It does not touch used; the callers add up
// the results.
int IdCacheInsert(IdCache* set, uint32_t id) {
    ASSERT(id != 0);
    ASSERT(set->slots.count != 0);
    const uint32_t start = id & set->mask;
    uint32_t i = start;
    do {
        uint32_t& slot = set->slots.data[i];
        if (slot == 0) {
            slot = id;
            return 1;
        }
        if (slot == id) return 0;
        i = (i + 1) & set->mask;
    } while (i != start);
    EdAssertFail("id set is full", "IdCache", __LINE__);
}

void IdCacheAdd(IdCache* set, uint32_t n, const uint32_t* ids) {
    // Inserts in place only while the set stays under two thirds full: with 16 slots and 8 used, 2
    // more fit (30 < 32) but 3 cause a rebuild. Duplicates in ids count as new here. A set without
    // slots also takes the rebuild path, which allocates them.
    if ((uint64_t(n) + set->used) * 3 < uint64_t(set->slots.count) * 2) {
        for (uint32_t k = 0; k < n; ++k) set->used += uint32_t(IdCacheInsert(set, ids[k]));
        return;
    }
    Array<uint32_t> all;
    for (uint32_t s : set->slots)
        if (s) ArrayAdd(&all, s);
    for (uint32_t k = 0; k < n; ++k) ArrayAdd(&all, ids[k]);
    IdCacheRebuild(set, all.count, all.data);
}

int IdCacheContains(const IdCache* set, uint32_t id) {
    // Also covers a set without slots, whose mask would lead to an index that does not exist.
    if (!set->used) return 0;
    const uint32_t start = id & set->mask;
    uint32_t i = start;
    do {
        const uint32_t slot = set->slots.data[i];
        if (slot == 0) return 0;
        if (slot == id) return 1;
        i = (i + 1) & set->mask;
    } while (i != start);
    return 0;
}

void IdCacheRebuild(IdCache* set, uint32_t n, const uint32_t* ids) {
    // Must come first, or IdCacheInit would return at once. The slots are then wiped, so ids must
    // not point into them.
    set->used = 0;
    IdCacheInit(set, n);
    for (uint32_t k = 0; k < n; ++k) set->used += uint32_t(IdCacheInsert(set, ids[k]));
}

void IdCacheClear(IdCache* set) {
    set->used = 0;
    if (set->slots.count) std::memset(set->slots.data, 0, set->slots.count * 4);
}

const char16_t* StrListNext(const char16_t** cursor, const void* end) {
    const char16_t* s = *cursor;
    const auto* stop = static_cast<const char*>(end);
    // Counts in bytes so that a whole character must fit before end; an odd last byte is not read.
    for (const char16_t* p = s; reinterpret_cast<const char*>(p + 1) <= stop; ++p) {
        if (*p == 0) {
            *cursor = p + 1;
            return s;
        }
    }
    return nullptr;
}

const char* StrListNextA(const char** cursor, const void* end) {
    const char* s = *cursor;
    for (const char* p = s; p < static_cast<const char*>(end); ++p) {
        if (*p == 0) {
            *cursor = p + 1;
            return s;
        }
    }
    return nullptr;
}
