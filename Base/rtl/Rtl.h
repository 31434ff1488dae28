// Shared one-line procedures that modules bind into their operation tables
// or call directly.
#pragma once
#include <cstdint>
#include <cstring>

#include "Base/rtl/Array.h"

void     NullProc();
void     NullProcB();
void     NullProcStd4(uint32_t);
void     NullMethod(uint32_t);
int      StubReturnZero();
void*    ReturnThis(void* self);
void*    PtrGet(const void* record);               // the record's first pointer
void     PtrInit(void* record, void* value);       // stores one pointer into a record
void     SetWord2(void* record, uint32_t value);   // stores the third 32-bit word
void*    MemAllocB(uint32_t size, uint32_t flags, const char* file, int line);
void     PtrFreeOwned(void** pointer);             // frees the block a field holds, if any

// Getter of the 32-bit word at index N of a record (3, 7, 8, 9, 10, 11 and 16
// are the ones bound into tables).
template <unsigned N>
uint32_t RecordGetWord(const void* record) {
    uint32_t v;
    memcpy(&v, static_cast<const uint8_t*>(record) + 4 * N, 4);
    return v;
}

// Count of an array that starts at byte `offset` of a record.
template <class T>
uint32_t ArrayCountInRecord(const void* record, uint32_t offset) {
    return reinterpret_cast<const ArrayFixed<T>*>(static_cast<const uint8_t*>(record) + offset)->count;
}

// The cursor's old value, advanced by n, when n bytes remain before the end;
// else null with the cursor unchanged.
const uint8_t* BufReadTake(const uint8_t** cursor, const uint8_t* end, uint32_t n);
