// Memory front: every allocation of the program goes through these five
// operations, which carry the caller's source file and line so that the
// out-of-memory report can name the failing site.
#pragma once
#include <cstdint>

enum : uint32_t {
    MEM_FLAG_INPLACE = 1,  // MemRealloc: resize in place only, null when impossible
    MEM_FLAG_ZERO    = 2,  // MemAlloc (and MemRealloc of no block): zero-fill
};

struct MemSystemStatus {
    uint32_t totalPhysMb;
    uint32_t availPhysMb;
    uint32_t totalPageFileMb;
    uint32_t availPageFileMb;
    uint32_t totalVirtualMb;
    uint32_t availVirtualMb;
    uint32_t memoryLoadPercent;
};

void*    MemAlloc(uint32_t size, uint32_t flags, const char* file, int line);
void*    MemRealloc(void* block, uint32_t size, uint32_t flags, const char* file, int line);
void     MemFree(void* block);
uint32_t MemSize(const void* block);
void*    MemDup(const void* source, uint32_t size, uint32_t flags, const char* file, int line);
void     MemGetSystemStatus(MemSystemStatus* status);
// Blocks handed out so far (MemAlloc, MemDup, and MemRealloc that allocates
// or moves): benchmarks and tests count allocations per operation with it.
uint64_t MemGetAllocCount();
[[noreturn]] void MemFatalOutOfMemory(const char* file, int line);
void     MemDisableLeakReport();
void     MemHideTopmostPopup();

// Convenience forms that pass the caller's location.
#define MEM_ALLOC(size)          MemAlloc((size), 0, __FILE__, __LINE__)
#define MEM_ALLOCZ(size)         MemAlloc((size), MEM_FLAG_ZERO, __FILE__, __LINE__)
#define MEM_REALLOC(block, size) MemRealloc((block), (size), 0, __FILE__, __LINE__)
