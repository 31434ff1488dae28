// Exception helpers around guarded regions: the breakpoint filter that steps
// over single embedded breakpoints, and the stack-guard re-arm after a stack
// overflow was caught.
#pragma once
#include <cstdint>

struct EdExceptionPointers;

int32_t OsBreakpointFilter(EdExceptionPointers* pointers);
int     OsResetStackGuard(uint32_t exceptionCode);

// Shell item-ID lists: items {16-bit byte count including itself, data},
// ended by an item whose count is 0.
struct __attribute__((packed)) ItemId {
    uint16_t cb;
    uint8_t  data[1];
};
// The folder's order of two lists' last items: the 16-bit code of the result
// gives the sign; a negative result (failure) counts as equal.
using ItemIdCompareProc = int32_t (*)(void* folder, const ItemId* a, const ItemId* b);
struct ItemIdCompareContext {
    const ItemId*     other;
    void*             folder;
    ItemIdCompareProc compareIds;
};
const ItemId* ItemIdNext(const ItemId* item);
const ItemId* ChainFindLast(const ItemId* item);
int           ItemIdCompareLast(const ItemId* a, const ItemIdCompareContext* context);
