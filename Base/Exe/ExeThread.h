// Named threads: every thread the program starts by name is registered here,
// so that a hang dump can show it and process exit can wait for it. Also the
// watchdog (key-chord hang dump) and a few process-wide settings.
#pragma once
#include <cstdint>

struct ThreadRecord;
typedef uint32_t (*ExeThreadProc)(ThreadRecord* record);

// Opaque handle of a running named thread (0 = none).
typedef uintptr_t ExeThreadHandle;

struct ThreadRecord {
    ThreadRecord*   next;       // link in the registry
    ThreadRecord*   prev;
    ExeThreadProc   proc;
    ExeThreadHandle handle;     // 0 until created
    uintptr_t       param;      // the parameter given to ExeThreadCreate
    int32_t         reserved;   // -1
    char16_t        name[16];   // cut to 15 characters plus the terminator
    int32_t         osThreadId; // kernel thread id, set when the thread runs
};

struct ThreadRegistry {
    ThreadRecord* head;
    ThreadRecord* tail;
    uint32_t      lastCrashReportMs;
};

ExeThreadHandle ExeThreadCreate(ExeThreadProc proc, uintptr_t param, const char16_t* name);
// Waits without limit for the thread to end, then closes the handle.
void ExeWaitThreadHandle(ExeThreadHandle handle);
// Waits up to timeoutMs (0xFFFFFFFF = no limit); true when the thread ended.
bool ExeThreadWait(ExeThreadHandle handle, uint32_t timeoutMs);
// Releases the handle; a thread still running goes on by itself.
void ExeThreadClose(ExeThreadHandle handle);

void ExeThreadShutdown(uint32_t timeoutMs);
void ExeThreadNoteTime();
// The registry for the hang dump; take the registry lock around any walk.
ThreadRegistry* ExeThreadRegistry();
void ExeThreadRegistryLock();
void ExeThreadRegistryUnlock();

enum : uint32_t { EXE_WATCHDOG_KEY_DUMP = 1 };
void ExeWatchdogStart(uint32_t setBits, uint32_t clearBits);
// The window layer tells the watchdog whether Ctrl+Alt+Shift+D+L are held now.
typedef bool (*ExeKeyChordProbe)();
void ExeWatchdogSetKeyProbe(ExeKeyChordProbe probe);

void        ExeSetUserDataDir(const char16_t* dir);
void        ExeGetUserDataDir(char16_t* out, uint32_t size);
void        ExeSetAppName(const char* name, uint32_t programId);
const char* ExeGetAppName();
uint32_t    ExeGetProgramId();
const char16_t* ExeGetCommandLine();

uint32_t OsFpuGetPrecision();
uint32_t OsFpuSetPrecision(uint32_t bits);
