// The memory front over the runtime heap (malloc and friends), the single
// out-of-memory path, and the leak report run at process exit.
#include "Base/rtl/Mem.h"
#include "Base/rtl/Assert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <pthread.h>

namespace {

const char kSource[] = "ExeHeapCliRelease";
constexpr uint32_t kMaxRequest = 0x7FFFFFFF;

std::atomic<int> s_outOfMemory{0};
std::atomic<int> s_leakReportDisabled{0};

struct MemLeakReport {
    FILE* file;          // null before the first block; kInvalidFile after a failed create
    bool  messageBoxes;
    const char* fileName;
};
FILE* const kInvalidFile = reinterpret_cast<FILE*>(~uintptr_t(0));

// The runtime heap keeps no record of live blocks, so its enumeration visits
// none; the report routine below is what a recording heap would call per block.
[[maybe_unused]] bool MemLeakReportBlock(MemLeakReport* report, const void* address, uint32_t size,
                                         const char* file, int line) {
    if (!report->file) {
        if (report->messageBoxes)
            MemHideTopmostPopup();
        report->file = std::fopen(report->fileName, "wb");
        if (!report->file) {
            std::fprintf(stderr, "Unable to create file '%s' (%u)\n", report->fileName, unsigned(errno));
            report->file = kInvalidFile;
        }
    }
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, "offset %p size %u %s:%d\r\n", address, size, file ? file : "", line);
    if (n < 0) n = 0;
    if (n > int(sizeof buf) - 1) n = int(sizeof buf) - 1;
    if (report->file != kInvalidFile)
        std::fwrite(buf, 1, size_t(n), report->file);
    // No message boxes exist here: the box's "Cancel" answer is taken at once.
    report->messageBoxes = false;
    return report->messageBoxes;
}

void MemRunLeakReport(const char* fileName, bool messageBoxes) {
    MemLeakReport report{nullptr, messageBoxes, fileName};
    // Enumeration of live blocks: the runtime heap has none to offer.
    if (report.file && report.file != kInvalidFile)
        std::fclose(report.file);
}

struct HeapObject {
    ~HeapObject() {
        if (!s_leakReportDisabled.load())
            MemRunLeakReport("MemLeak.log", true);
    }
};
// Constructed before any other static object of the program allocates.
__attribute__((init_priority(101))) HeapObject s_heap;

}  // namespace

void* MemAlloc(uint32_t size, uint32_t flags, const char* file, int line) {
    if (size >= kMaxRequest)
        EdAssertFail("size < 0x7FFFFFFF", kSource, 93);
    void* p = std::malloc(size ? size : 1);
    if (!p)
        MemFatalOutOfMemory(file, line);
    if (flags & MEM_FLAG_ZERO)
        std::memset(p, 0, size);
    return p;
}

void* MemRealloc(void* block, uint32_t size, uint32_t flags, const char* file, int line) {
    if (size >= kMaxRequest)
        EdAssertFail("size < 0x7FFFFFFF", kSource, 121);
    if (!block)
        return MemAlloc(size, flags, file, line);
    if (flags & MEM_FLAG_INPLACE) {
        // The runtime heap can only "grow" a block in place within the slack
        // it already has; anything more would move the block.
        return malloc_usable_size(block) >= size ? block : nullptr;
    }
    void* p = std::realloc(block, size ? size : 1);
    if (!p)
        MemFatalOutOfMemory(file, line);
    return p;
}

void MemFree(void* block) {
    std::free(block);
}

uint32_t MemSize(const void* block) {
    ASSERT(block);
    return uint32_t(malloc_usable_size(const_cast<void*>(block)));
}

void* MemDup(const void* source, uint32_t size, uint32_t flags, const char* file, int line) {
    void* p = MemAlloc(size, flags, file, line);
    std::memcpy(p, source, size);
    return p;
}

void MemGetSystemStatus(MemSystemStatus* status) {
    struct sysinfo si {};
    sysinfo(&si);
    auto mb = [&](unsigned long v) { return uint32_t((uint64_t(v) * si.mem_unit) >> 20); };
    status->totalPhysMb = mb(si.totalram);
    status->availPhysMb = mb(si.freeram + si.bufferram);
    status->totalPageFileMb = mb(si.totalswap);
    status->availPageFileMb = mb(si.freeswap);
    // A 32-bit process sees a 2 GB user address space.
    status->totalVirtualMb = 2047;
    status->availVirtualMb = 2047;
    status->memoryLoadPercent =
        si.totalram ? uint32_t(100 - (uint64_t(si.freeram + si.bufferram) * 100) / si.totalram) : 0;
}

void MemFatalOutOfMemory(const char* file, int line) {
    if (s_outOfMemory.exchange(1) == 1) {
        // Another thread is already reporting: end this one quietly.
        for (;;) pause();
    }
    MemRunLeakReport("MemErr.log", false);
    EdAssertFail("Out of memory", file, line);
}

void MemDisableLeakReport() {
    s_leakReportDisabled.store(1);
}

void MemHideTopmostPopup() {
    // No top-most pop-up windows exist without the window layer.
}

// The program's global allocation operators route to the memory front.
static uint32_t NewSize(std::size_t n) { return n >= kMaxRequest ? kMaxRequest : uint32_t(n); }
void* operator new(std::size_t n) { return MemAlloc(NewSize(n), 0, "new", 0); }
void* operator new[](std::size_t n) { return MemAlloc(NewSize(n), 0, "new[]", 0); }
void operator delete(void* p) noexcept { MemFree(p); }
void operator delete[](void* p) noexcept { MemFree(p); }
void operator delete(void* p, std::size_t) noexcept { MemFree(p); }
void operator delete[](void* p, std::size_t) noexcept { MemFree(p); }
