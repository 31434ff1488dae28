// Crash report: every failed assertion, fatal error and crash signal ends in
// one plain-text report appended to the crash log "Corvane.log" in the user
// data directory. The module also writes "Check Deadlock" dumps of the named
// threads for the watchdog and keeps a process-wide error text to which other
// modules add descriptive blocks that every later report carries.
#pragma once
#include <cstdint>

// Exception codes the report names (the system's numbering).
enum : uint32_t {
    ED_EXCEPTION_BREAKPOINT = 0x80000003,
    ED_EXCEPTION_ACCESS_VIOLATION = 0xC0000005,
    ED_EXCEPTION_IN_PAGE_ERROR = 0xC0000006,
    ED_EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D,
    ED_EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094,
    ED_EXCEPTION_FLT_INVALID = 0xC0000090,
    ED_EXCEPTION_STACK_OVERFLOW = 0xC00000FD,
    ED_EXCEPTION_ABORT = 0x40000015,
};

// What a crash signal delivers, in the shape the report reads: the record
// and the machine context of the faulting thread.
struct EdExceptionRecord {
    uint32_t  code;
    void*     address;            // instruction that faulted
    uint32_t  numberParameters;
    uintptr_t information[2];     // access violation: {1 when written, address}
    int       signal;             // the signal number behind the record
};
struct EdExceptionPointers {
    EdExceptionRecord* record;
    void*              context;   // ucontext_t of the faulting thread
};

enum : int32_t {
    ED_EXCEPTION_EXECUTE_HANDLER = 1,
    ED_EXCEPTION_CONTINUE_SEARCH = 0,
    ED_EXCEPTION_CONTINUE_EXECUTION = -1,
};

[[noreturn]] void EdAssertFail(const char* message, const char* file, int line);
// Makes every failed assertion and fatal error write the crash report (done
// by a static initialiser and at the execution layer's start-up).
void    EdInstallAssertReport();
int32_t EdTopLevelFilter(EdExceptionPointers* pointers);
int32_t EdExceptionFilter(EdExceptionPointers* pointers);
int32_t EdReportException(EdExceptionPointers* pointers);
void    EdLogBlock(const char* title, const char* text);
void    EdSetText(uint32_t index, const char* text);
const char* EdGetText(uint32_t index);
// Installs the crash-signal handlers of the process (done by a static
// initialiser) and gives the calling thread its alternate signal stack.
void    EdInstallExceptionFilter();
void    EdThreadInstallSignalStack();

// A thread may run a filter of its own around a guarded region (the event
// scheduler does around every context tick). A crash signal on that thread
// calls it first; its verdict ED_EXCEPTION_CONTINUE_EXECUTION resumes, any
// other ends the process after the report. Returns the previous filter.
using EdFilterProc = int32_t (*)(EdExceptionPointers* pointers);
EdFilterProc EdSetThreadFilter(EdFilterProc filter);

// Hang dump of named threads: appends a "Check Deadlock" report with the
// state of every listed thread to the crash log; the process goes on.
struct EdThreadEntry {
    int32_t         osThreadId;  // kernel thread id
    uintptr_t       handle;      // shown in the thread's title line
    const char16_t* name;
};
void EdDumpThreadList(const EdThreadEntry* threads, uint32_t count);
// The same for every thread of the registry; the caller holds the registry
// lock and is not itself a registered thread.
struct ThreadRegistry;
void EdDumpThreads(ThreadRegistry* registry);

// Secrets the crash report must never show (a password given on the command
// line is found by itself); the text is masked wherever it appears.
void EdAddSecret(const char* text);

// The crash dialog, shown after the report was written (the window layer
// sits above this module, so it registers itself here). Without one the
// essentials of the report go to standard error.
using EdCrashDialogProc = int (*)(const char* exeName, const char* title, const char* file, int line,
                                  uint32_t capacity, char* report);
void EdSetCrashDialog(EdCrashDialogProc proc);
