// Shared one-line procedures of the base library.
#include "Base/rtl/Rtl.h"

#include "Base/rtl/Mem.h"

// Gives trivial operations an address that tables can hold, and adds small helpers for pointer
// fields and bounded buffer reads.
void NullProc() {}
void NullProcB() {}
void NullProcStd4(uint32_t) {}
void NullMethod(uint32_t) {}
int StubReturnZero() { return 0; }
void* ReturnThis(void* self) { return self; }
void* PtrGet(const void* record) { return *static_cast<void* const*>(record); }
void PtrInit(void* record, void* value) { *static_cast<void**>(record) = value; }
void SetWord2(void* record, uint32_t value) { memcpy(static_cast<uint8_t*>(record) + 8, &value, 4); }
void* MemAllocB(uint32_t size, uint32_t flags, const char* file, int line) { return MemAlloc(size, flags, file, line); }
void PtrFreeOwned(void** pointer) {
    if (*pointer) {
        MemFree(*pointer);
        *pointer = nullptr;
    }
}

const uint8_t* BufReadTake(const uint8_t** cursor, const uint8_t* end, uint32_t n) {
    const uint8_t* at = *cursor;
    // The first test keeps a negative difference from turning into a huge unsigned count. Taking
    // exactly the remaining bytes succeeds and leaves the cursor at end.
    if (at > end || uint64_t(end - at) < n) return nullptr;
    *cursor = at + n;
    return at;
}
