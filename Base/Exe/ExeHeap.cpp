// The memory front over the runtime heap (malloc and friends), the single
// out-of-memory path, and the leak report run at process exit.
#include "Base/rtl/Mem.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char kSource[] = "ExeHeapCliRelease";
constexpr uint32_t kMaxRequest = 0x7FFFFFFF;

std::atomic<int> s_outOfMemory{0};
std::atomic<int> s_leakReportDisabled{0};
std::atomic<uint64_t> s_allocCount{0};

struct MemLeakReport {
    int   file;          // -1 before the first block; kInvalidFile after a failed create
    bool  messageBoxes;
    const char* fileName;
};
constexpr int kInvalidFile = -2;

// The runtime heap keeps no record of live blocks, so its enumeration visits
// none; the report routine below is what a recording heap would call per block.
[[maybe_unused]] bool MemLeakReportBlock(MemLeakReport* report, const void* address, uint32_t size,
                                         const char* file, int line) {
    if (report->file == -1) {
        if (report->messageBoxes)
            MemHideTopmostPopup();
        report->file = open(report->fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (report->file < 0) {
            LogMsgA(LOG_LEVEL_ERROR, "Unable to create file '%s' (%u)", report->fileName, unsigned(errno));
            report->file = kInvalidFile;
        }
    }
    char buf[512];
    int n = StrPrintfA(buf, sizeof buf, "offset %p size %u %s:%d\r\n", address, size, file ? file : "", line);
    if (report->file >= 0 && n > 0) {
        ssize_t written = write(report->file, buf, size_t(n));
        (void)written;
    }
    // No message boxes exist here: the box's "Cancel" answer is taken at once.
    report->messageBoxes = false;
    return report->messageBoxes;
}

void MemRunLeakReport(const char* fileName, bool messageBoxes) {
    MemLeakReport report{-1, messageBoxes, fileName};
    // Enumeration of live blocks: the runtime heap has none to offer.
    if (report.file >= 0)
        close(report.file);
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
    // calloc skips clearing memory the system has just handed over zeroed
    // (a large block's fresh pages), which a memset would touch page by page.
    void* p = (flags & MEM_FLAG_ZERO) ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
    if (!p)
        MemFatalOutOfMemory(file, line);
    s_allocCount.fetch_add(1, std::memory_order_relaxed);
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
    if (p != block) s_allocCount.fetch_add(1, std::memory_order_relaxed);
    return p;
}

uint64_t MemGetAllocCount() { return s_allocCount.load(std::memory_order_relaxed); }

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

namespace {

// One "Name: value kB" figure of a /proc file, in bytes; 0 when absent.
uint64_t ProcFigure(const char* text, const char* name) {
    const char* p = std::strstr(text, name);
    if (!p)
        return 0;
    p += std::strlen(name);
    while (*p == ' ' || *p == '\t') ++p;
    return uint64_t(std::strtoull(p, nullptr, 10)) * 1024u;
}

void ReadProc(const char* path, char* buf, size_t n) {
    buf[0] = 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t got = read(fd, buf, n - 1);
    close(fd);
    buf[got > 0 ? got : 0] = 0;
}

}  // namespace

void MemGetSystemStatus(MemSystemStatus* status) {
    char meminfo[8192];
    char self[8192];
    ReadProc("/proc/meminfo", meminfo, sizeof meminfo);
    ReadProc("/proc/self/status", self, sizeof self);
    uint64_t total = ProcFigure(meminfo, "MemTotal:");
    uint64_t avail = ProcFigure(meminfo, "MemAvailable:");
    uint64_t swapTotal = ProcFigure(meminfo, "SwapTotal:");
    uint64_t swapFree = ProcFigure(meminfo, "SwapFree:");
    // The user half of the x86-64 address space, less what this process maps.
    const uint64_t addressSpace = uint64_t(1) << 47;
    uint64_t mapped = ProcFigure(self, "VmSize:");
    auto mb = [](uint64_t bytes) { return uint32_t(bytes >> 20); };
    status->totalPhysMb = mb(total);
    status->availPhysMb = mb(avail);
    // The commit limit: memory and swap together.
    status->totalPageFileMb = mb(total + swapTotal);
    status->availPageFileMb = mb(avail + swapFree);
    status->totalVirtualMb = mb(addressSpace);
    status->availVirtualMb = mb(mapped < addressSpace ? addressSpace - mapped : 0);
    status->memoryLoadPercent = total ? uint32_t(100 - avail * 100 / total) : 0;
}

void MemFatalOutOfMemory(const char* file, int line) {
    if (s_outOfMemory.exchange(1) == 1) {
        // Another thread is already reporting: end this thread at once.
        for (;;) syscall(SYS_exit, 1);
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
// The no-throw forms too, so that every block new hands out comes from the
// front and goes back to it (the front never returns null anyway).
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return MemAlloc(NewSize(n), 0, "new", 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return MemAlloc(NewSize(n), 0, "new[]", 0); }
void operator delete(void* p, const std::nothrow_t&) noexcept { MemFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { MemFree(p); }
