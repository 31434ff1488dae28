// Named threads, the exit-time wait for them, the watchdog and the process
// settings that the crash report reads.
#include "Base/Exe/ExeThread.h"

#include "Base/Exe/EdError.h"
#include "Base/Exe/ExeIo.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Mem.h"
#include "Base/Os/OsPath.h"
#include "Base/Os/OsStr.h"
#include "Base/rtl/Path.h"
#include "Platform/Posix/PlatThread.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs each named thread through a wrapper that keeps a record of it in a doubly linked registry
// for as long as its function runs. ExeThreadCreate links the record and ThreadWrapper unlinks and
// frees it, both under the registry lock, so whoever holds that lock can walk the list.
// ExeThreadShutdown stops the watchdog first, then waits for the running-thread counter to reach
// zero and dumps the records still linked. The process settings have a lock of their own, and the
// x87 helpers at the end share no state with the rest.
std::mutex& RegistryLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

ThreadRegistry s_registry;

// The caller holds the registry lock, here and in RegistryRemove.
void RegistryAppend(ThreadRecord* r) {
    r->next = nullptr;
    r->prev = s_registry.tail;
    if (s_registry.tail) s_registry.tail->next = r;
    else s_registry.head = r;
    s_registry.tail = r;
}

void RegistryRemove(ThreadRecord* r) {
    if (r->prev) r->prev->next = r->next;
    else s_registry.head = r->next;
    if (r->next) r->next->prev = r->prev;
    else s_registry.tail = r->prev;
    r->next = r->prev = nullptr;
}

void ThreadWrapper(void* arg) {
    auto* record = static_cast<ThreadRecord*>(arg);
    // The creator registers the record before the thread may run its function.
    // The id is written under the same lock, since a thread dump (a deadlock
    // check at shut-down) reads every registered record under it.
    {
        std::lock_guard<std::mutex> g(RegistryLock());
        record->osThreadId = PlatThreadId();
    }
    EdThreadInstallSignalStack();  // a crash on this thread is still reported
    ExeIoCounterAdd(EXE_IO_COUNTER_THREADS_STARTED, 1);
    ExeIoCounterAdd(EXE_IO_COUNTER_THREADS_RUNNING, 1);
    record->proc(record);
    {
        // Unlinking comes before the free, so a dump that walks the list under the lock can't
        // reach freed memory. The running counter drops last: once this thread's count is gone, so
        // is its record.
        std::lock_guard<std::mutex> g(RegistryLock());
        RegistryRemove(record);
    }
    MemFree(record);
    ExeIoCounterAdd(EXE_IO_COUNTER_THREADS_RUNNING, -1);
}

}  // namespace

ExeThreadHandle ExeThreadCreate(ExeThreadProc proc, uintptr_t param, const char16_t* name) {
    ASSERT(proc && name);
    auto* record = static_cast<ThreadRecord*>(MemAlloc(sizeof(ThreadRecord), MEM_FLAG_ZERO, __FILE__, __LINE__));
    record->proc = proc;
    record->param = param;
    record->reserved = -1;
    size_t n = 0;
    // Fifteen units leave room for the terminator, so a 20-character name keeps its first 15.
    for (; name[n] && n < 15; ++n) record->name[n] = name[n];
    record->name[n] = 0;
    char narrow[16];
    // Running to i <= n copies the terminator too. Units outside ASCII become '?', one for one, so
    // the narrow name can't outgrow its 16 bytes.
    for (size_t i = 0; i <= n; ++i) narrow[i] = record->name[i] < 0x80 ? static_cast<char>(record->name[i]) : '?';

    // Held from before the start until the return. The new thread blocks on this lock at the top
    // of ThreadWrapper, so its function finds the handle set and the record linked.
    std::unique_lock<std::mutex> g(RegistryLock());
    PlatThread* thread = PlatThreadStart(ThreadWrapper, record, narrow);
    if (!thread) {
        g.unlock();
        LogMsgA(LOG_LEVEL_ERROR, "%s (%u)", __FILE__, PlatGetLastError());
        EdAssertFail("_beginthreadex", __FILE__, __LINE__);
    }
    record->handle = reinterpret_cast<ExeThreadHandle>(thread);
    RegistryAppend(record);
    // The handle is read before the lock is released; after that, a short-lived thread may already
    // have freed the record.
    return record->handle;
}

bool ExeThreadWait(ExeThreadHandle handle, uint32_t timeoutMs) {
    ASSERT(handle);
    return PlatThreadJoin(reinterpret_cast<PlatThread*>(handle), timeoutMs);
}

void ExeThreadClose(ExeThreadHandle handle) {
    if (handle) PlatThreadClose(reinterpret_cast<PlatThread*>(handle));
}

void ExeWaitThreadHandle(ExeThreadHandle handle) {
    ExeThreadWait(handle, EXE_INFINITE);
    ExeThreadClose(handle);
}

ThreadRegistry* ExeThreadRegistry() { return &s_registry; }
void ExeThreadRegistryLock() { RegistryLock().lock(); }
void ExeThreadRegistryUnlock() { RegistryLock().unlock(); }

void ExeThreadNoteTime() {
    std::lock_guard<std::mutex> g(RegistryLock());
    s_registry.lastCrashReportMs = ExeTimeGetMs();
}

// Watchdog ---------------------------------------------------------------

namespace {

std::atomic<uint32_t>         s_watchOptions{0};
std::atomic<int>              s_watchStarted{0};
std::atomic<bool>             s_watchStop{false};
PlatThread*                   s_watchThread;
PlatEvent*                    s_watchEvent;
std::atomic<ExeKeyChordProbe> s_keyProbe{nullptr};

// Wakes every 5 seconds or when the event is set, and tests the stop flag before anything else so
// that shutdown needn't wait out the interval.
void WatchdogMain(void*) {
    for (;;) {
        PlatEventWait(s_watchEvent, 5000);
        if (s_watchStop) return;
        // The probe and the dump both run under this non-recursive lock, so a probe must not
        // create a named thread or take the registry lock itself.
        std::lock_guard<std::mutex> g(RegistryLock());
        // One load serves both the null test and the call, so a probe replaced in between does no
        // harm.
        ExeKeyChordProbe probe = s_keyProbe;
        if ((s_watchOptions & EXE_WATCHDOG_KEY_DUMP) && probe && probe()) EdDumpThreads(&s_registry);
    }
}

}  // namespace

void ExeWatchdogSetKeyProbe(ExeKeyChordProbe probe) { s_keyProbe = probe; }

void ExeWatchdogStart(uint32_t setBits, uint32_t clearBits) {
    uint32_t old = s_watchOptions.load();
    // A failed exchange reloads old, so concurrent changes aren't lost. Clearing wins over
    // setting: old 0 with setBits 1 and clearBits 1 gives 0.
    while (!s_watchOptions.compare_exchange_weak(old, (old | setBits) & ~clearBits)) {
    }
    if (setBits == 0) return;
    // Only the caller that turns 0 into 1 goes on to create the event and thread.
    if (s_watchStarted.exchange(1)) return;
    s_watchEvent = PlatEventCreate(false, false);
    if (!s_watchEvent) ExeFatal("CreateEvent %#x", PlatGetLastError());
    // Started directly, not through ExeThreadCreate, so the watchdog is neither registered nor
    // counted as running and ExeThreadShutdown has to join it separately.
    s_watchThread = PlatThreadStart(WatchdogMain, nullptr, "ExeWatchdog");
    if (!s_watchThread) ExeFatal("_beginthreadex %#x", PlatGetLastError());
}

void ExeThreadShutdown(uint32_t timeoutMs) {
    if (s_watchThread) {
        // Set before the event, because the watchdog looks at the flag as soon as it wakes.
        s_watchStop = true;
        PlatEventSet(s_watchEvent);
        PlatThreadJoin(s_watchThread, timeoutMs);
        PlatThreadClose(s_watchThread);
        s_watchThread = nullptr;
        // Resetting both flags lets a later ExeWatchdogStart create a new watchdog.
        s_watchStop = false;
        s_watchStarted = 0;
    }
    if (s_watchEvent) {
        PlatEventDestroy(s_watchEvent);
        s_watchEvent = nullptr;
    }
    // Polls in 10 ms steps for up to 1000 rounds, about 10 seconds; timeoutMs doesn't limit this
    // wait.
    for (uint32_t slept = 0; ExeIoGetCounter(EXE_IO_COUNTER_THREADS_RUNNING) != 0 && slept < 10000; slept += 10)
        ExeSleep(10);
    std::lock_guard<std::mutex> g(RegistryLock());
    if (s_registry.head) {
        LogMsgA(LOG_LEVEL_ERROR, "Deadlock on shutdown");
        EdDumpThreads(&s_registry);
    }
}

// Process settings ---------------------------------------------------------

namespace {

std::mutex& SettingsLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

char16_t s_userDataDir[260];
char     s_appName[256] = "The application";
uint32_t s_programId;

}  // namespace

void ExeSetUserDataDir(const char16_t* dir) {
    ASSERT(dir);
    std::lock_guard<std::mutex> g(SettingsLock());
    // The first non-empty directory stays for the whole run; later calls and empty strings change
    // nothing.
    if (s_userDataDir[0] || !dir[0]) return;
    size_t n = 0;
    for (; dir[n] && n < 259; ++n) s_userDataDir[n] = dir[n];
    s_userDataDir[n] = 0;
    PathCreateDirectory(s_userDataDir, PATH_CREATE_PARENTS);
}

void ExeGetUserDataDir(char16_t* out, uint32_t size) {
    ASSERT(out && size);
    bool empty;
    {
        // This lock is dropped before the fallback below, since ExeSetUserDataDir takes the same
        // non-recursive lock. If another thread sets a directory in between, that one stays and is
        // what gets copied out.
        std::lock_guard<std::mutex> g(SettingsLock());
        empty = !s_userDataDir[0];
    }
    if (empty) {
        char16_t exeDir[260];
        PathGetExeDir(exeDir, 260);
        ExeSetUserDataDir(exeDir);
    }
    std::lock_guard<std::mutex> g(SettingsLock());
    uint32_t i = 0;
    // Cuts to fit and still terminates: size 4 copies at most 3 units.
    for (; s_userDataDir[i] && i + 1 < size; ++i) out[i] = s_userDataDir[i];
    out[i] = 0;
}

void ExeSetAppName(const char* name, uint32_t programId) {
    ASSERT(name);
    std::lock_guard<std::mutex> g(SettingsLock());
    std::snprintf(s_appName, sizeof s_appName, "%s", name);
    s_programId = programId;
}

// Hands out the static buffer itself, so a later ExeSetAppName changes the text a caller still
// holds.
const char* ExeGetAppName() { return s_appName; }
uint32_t ExeGetProgramId() { return s_programId; }

// Built once, on the first call, and never freed, so the pointer stays valid for the life of the
// process.
const char16_t* ExeGetCommandLine() {
    // The command line as one wide string: arguments joined by spaces, those
    // with spaces quoted, as the system's parser expects. Arguments are
    // UTF-8, as the system's paths are.
    static const char16_t* line = [] {
        std::string text;
        if (FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
            std::string arg;
            bool first = true;
            auto flush = [&] {
                if (!first) text += ' ';
                first = false;
                // An empty argument is quoted as well, or it would vanish between the spaces. The
                // arguments a, b c and an empty one give a "b c" "".
                bool quote = arg.find(' ') != std::string::npos || arg.empty();
                if (quote) text += '"';
                text += arg;
                if (quote) text += '"';
                arg.clear();
            };
            int c;
            while ((c = std::fgetc(f)) != EOF) {
                // The kernel ends each argument with a zero byte; the test after the loop picks up
                // a last one that lacks it.
                if (c == 0) flush();
                else arg += static_cast<char>(c);
            }
            if (!arg.empty()) flush();
            std::fclose(f);
        }
        ASSERT(!text.empty());
        // The first call only measures; the extra unit is for the terminator.
        uint32_t units = OsStrToWideCp(nullptr, text.c_str(), 0, OS_CP_UTF8) + 1;
        auto* buf = static_cast<char16_t*>(MemAlloc(units * 2, 0, __FILE__, __LINE__));
        OsStrToWideCp(buf, text.c_str(), units, OS_CP_UTF8);
        return buf;
    }();
    return line;
}

uint32_t OsFpuGetPrecision() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw & 0x300u;
}

// Changes only the calling thread's x87 precision bits and returns the old ones, so a caller can
// restore them with a second call.
uint32_t OsFpuSetPrecision(uint32_t bits) {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    uint32_t old = cw & 0x300u;
    // Skips reloading the control word when the precision already matches.
    if (old == (bits & 0x300u)) return old;
    // The other control bits are kept: 0x37F with bits 0x200 becomes 0x27F.
    cw = static_cast<uint16_t>((cw & ~0x300u) | (bits & 0x300u));
    __asm__ volatile("fldcw %0" : : "m"(cw));
    return old;
}
