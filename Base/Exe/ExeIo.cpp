// The execution layer's portable face: the hook table, filled once at
// start-up, the wrappers that check their arguments and start the I/O
// threads on first use, the error mapping, the statistics and the ordered
// shutdown at process exit.
#include "Base/Exe/ExeHook.h"

#include "Base/Exe/EdError.h"
#include "Base/Exe/ExeAddr.h"
#include "Base/Exe/ExeThread.h"
#include "Base/Exe/ExeTimer.h"
#include "Base/Os/OsPath.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsAnsi.h"
#include "Platform/Posix/PosixThread.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace {

ExeHookTable          s_hooks;
bool                  s_hooksFilled;
std::atomic<uint32_t> s_counters[EXE_IO_COUNTER_COUNT];
std::atomic<uint32_t> s_startup{1};
// The pool runs (started and not shut down since): a disk open then need not
// start it again, which would wake a worker for nothing on every open.
std::atomic<bool>     s_poolRunning{false};
bool                  s_workerSlot;

std::mutex& IoLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

const ExeHookTable& Hooks() {
    ASSERT(s_hooksFilled);
    return s_hooks;
}

}  // namespace

const ExeHookTable* ExeHooks() { return &Hooks(); }

void ExeIoInit() {
    // The worker flag is a thread-local that every thread starts at 0.
    ASSERT(!s_workerSlot);
    s_workerSlot = true;
    ASSERT(!s_hooksFilled);
    // A failed check in a program on the execution layer writes the crash
    // report (the assertion entry points sit below the layer).
    EdInstallAssertReport();
    PosixBindHooks(&s_hooks);
    s_hooksFilled = true;
}

// Filled before the program's entry runs, ahead of ordinary static objects.
__attribute__((constructor(200))) static void ExeIoInitAtLoad() { ExeIoInit(); }

static void NotifyProc() {
    Hooks().poolStop(EXE_INFINITE);  // also stops the socket thread
    ExeTimerShutdown(EXE_INFINITE);
    ExeAddrShutdown(EXE_INFINITE);
    ExeThreadShutdown(EXE_INFINITE);
}

void ExeIoShutdown() {
    s_poolRunning.store(false);
    NotifyProc();
    s_workerSlot = false;
}

// The exit handlers run on the thread that called exit. On the main thread,
// after the program's own shut-down, the pool is idle and stops before the
// static objects its threads use go. Any other thread is one of the layer's
// own or waited for by them (a library that ends the process from a worker
// on an error of its own): stopping the pool there waits for the caller's
// own task, or for threads blocked on what the caller holds, and never ends.
// The process then ends with the pool as it is.
static void ExeIoShutdownAtExit() {
    if (gettid() != getpid()) return;
    ExeIoShutdown();
}

void ExeIoStart() {
    if (s_startup.exchange(0) == 1) std::atexit(ExeIoShutdownAtExit);
    std::lock_guard<std::mutex> g(IoLock());
    Hooks().poolStart();
    s_poolRunning.store(true);
}

uint32_t ExeIoMapError() {
    uint32_t error = PlatGetLastError();
    switch (error) {
    case 0:
        return EXE_IO_OK;
    case 2:
        return EXE_IO_NOT_FOUND;
    case 3: case 53: case 67: case 123: case 1231: case 1232: case 1351:
        return EXE_IO_BAD_PATH;
    case 5: case 80: case 183:
        return EXE_IO_DENIED;
    case 32:
        return EXE_IO_SHARING;
    default:
        LogMsgA(LOG_LEVEL_NOTICE, "Unexpected Win32 error [%#x]", error);
        return EXE_IO_BAD_PATH;
    }
}

void ExeFatal(const char* format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    EdAssertFail(text, nullptr, 0);
}

uint32_t ExeIoGetCounter(uint32_t index) {
    ASSERT(index < EXE_IO_COUNTER_COUNT);
    return s_counters[index].load();
}

void ExeIoCounterAdd(uint32_t index, int32_t delta) {
    ASSERT(index < EXE_IO_COUNTER_COUNT);
    s_counters[index].fetch_add(static_cast<uint32_t>(delta));
}

void ExeRequestExit() { Hooks().requestExit(); }
void ExeWaitForExit() { Hooks().waitExit(); }
void ExeSleep(uint32_t ms) { Hooks().sleep(ms); }

namespace {
std::atomic<int> s_exitStatus{0};
}

void ExeReportFailure(const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The status first: a watcher that stops the process on the line finds
    // it set.
    int expected = 0;
    s_exitStatus.compare_exchange_strong(expected, 1);
    LogMsgA(LOG_LEVEL_ERROR, "%s", message);
    std::fprintf(stderr, "Vy: %s\n", message);
}

int ExeGetExitStatus() { return s_exitStatus.load(); }

uint32_t ExeTaskWait(ExeDiskFile*, uint32_t serial, uint32_t timeoutMs) {
    return Hooks().taskWait(serial, timeoutMs);
}

// Disk -----------------------------------------------------------------------

static uint64_t Join64(uint32_t low, uint32_t high) { return (static_cast<uint64_t>(high) << 32) | low; }

static bool SameIgnoringCase(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        char16_t x = *a, y = *b;
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
        if (x != y) return false;
        if (!x) return true;
    }
}

ExeDiskFile* ExeDiskOpen(const char16_t* path, DiskDoneProc owner, uint32_t* outError, uint32_t flags,
                         uintptr_t userWord, uint64_t* outSize, uint64_t* outTime) {
    ASSERT(path && owner && outError);
    char16_t full[260];
    ASSERT(OsPathFull(full, path, 260) && SameIgnoringCase(full, path));
    if (!s_poolRunning.load()) ExeIoStart();
    return Hooks().diskOpen(path, owner, outError, flags, userWord, outSize, outTime);
}

uint32_t ExeDiskRead(ExeDiskFile* file, void* buffer, uint32_t offsetLow, uint32_t offsetHigh, uint32_t size,
                     uint32_t flags, uintptr_t context) {
    ASSERT(file && buffer && size);
    return Hooks().diskRead(file, buffer, Join64(offsetLow, offsetHigh), size, flags, context);
}

uint32_t ExeDiskWrite(ExeDiskFile* file, const void* buffer, uint32_t offsetLow, uint32_t offsetHigh,
                      uint32_t size, uint32_t flags, uintptr_t context) {
    ASSERT(file && buffer && size);
    return Hooks().diskWrite(file, buffer, Join64(offsetLow, offsetHigh), size, flags, context);
}

uint32_t ExeDiskFlush(ExeDiskFile* file, uint32_t notify, uint32_t truncateLow, uint32_t truncateHigh,
                      uintptr_t context) {
    ASSERT(file);
    return Hooks().diskFlush(file, notify, Join64(truncateLow, truncateHigh), context);
}

uint32_t ExeDiskMark(ExeDiskFile* file, uint32_t notify, uintptr_t context) {
    ASSERT(file);
    return Hooks().diskMark(file, notify, context);
}

void ExeDiskRelease(ExeDiskFile* file, uint32_t truncateLow, uint32_t truncateHigh) {
    ASSERT(file);
    Hooks().diskRelease(file, Join64(truncateLow, truncateHigh));
}

void ExeDiskSetTime(ExeDiskFile* file, uint64_t fileTime) {
    ASSERT(file);
    Hooks().diskSetTime(file, fileTime);
}

bool ExeDiskDelete(const char16_t* path) {
    ASSERT(path);
    return OsDeleteFile(path);
}

// Sockets ----------------------------------------------------------------------

uint32_t ExeSocketConnect(uint32_t* outId, const SockAddr* addr, SocketOwnerProc owner, uintptr_t,
                          uint32_t connectContext, const void* initialData, uint32_t initialLength,
                          uintptr_t, uintptr_t, uint32_t sendBufferSize, uint32_t recvBufferSize) {
    ASSERT(outId && addr && owner);
    ASSERT(initialData || initialLength == 0);
    ExeIoStart();
    return Hooks().socketConnect(outId, addr, owner, connectContext, initialData, initialLength,
                                 sendBufferSize, recvBufferSize);
}

void ExeSocketDisconnect(SocketOwnerProc owner, uint32_t id) {
    ASSERT(owner);
    Hooks().socketDisconnect(owner, id);
}

uint32_t ExeSocketSend(SocketRecord* record, const void* data, uint32_t length) {
    ASSERT(record && (data || length == 0));
    return Hooks().socketSend(record, data, length);
}

uint32_t ExeSocketSendNotify(SocketRecord* record, const void* data, uint32_t length, uint32_t context) {
    ASSERT(record && (data || length == 0));
    return Hooks().socketSendNotify(record, data, length, context);
}

void ExeSocketShutdown(SocketRecord* record, uint32_t notify) {
    ASSERT(record);
    Hooks().socketShutdown(record, notify);
}

void ExeSocketClose(SocketRecord* record) {
    ASSERT(record);
    Hooks().socketDestroy(record);
}

void ExeSocketSetNagle(SocketRecord* record, uint32_t on) {
    ASSERT(record);
    Hooks().socketSetNagle(record, on);
}
