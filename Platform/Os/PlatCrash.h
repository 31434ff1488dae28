// Crash signals on Linux: handlers on an alternate signal stack per thread,
// register contexts, safe reads of memory that may not be mapped, stack
// traces, and briefly stopping other threads to capture their state.
#pragma once
#include <cstddef>
#include <cstdint>

struct PlatRegisters {
    uint64_t rax, rbx, rcx, rdx, rsi, rdi;
    uint64_t rip, rsp, rbp;
    uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    uint64_t eflags;
    uint64_t cs, fs, gs;
};

// What a crash signal carries, taken from siginfo and the context.
struct PlatCrashInfo {
    int         signal;
    int         code;          // si_code
    const void* faultAddress;  // si_addr
    bool        write;         // page-fault error code: the access was a write
    bool        stackOverflow; // fault in or just below the thread's stack guard
    void*       context;       // ucontext_t
};

// Called on the faulting thread, on its alternate stack. Returning true
// resumes the thread (the context may have been changed); false ends the
// process with exit code 1.
using PlatCrashHandler = bool (*)(PlatCrashInfo* info);

void PlatCrashInstall(PlatCrashHandler handler);
// Gives the calling thread its alternate signal stack (once per thread).
void PlatCrashThreadStack();

// Storage for a machine context captured with PlatCaptureContext.
struct PlatContext {
    alignas(16) unsigned char bytes[1024];
};
// Captures the calling thread's context into ctx (ucontext_t); returns ctx.
void* PlatCaptureContext(PlatContext* ctx);
void  PlatRegistersFromContext(const void* context, PlatRegisters* out);
void  PlatSetInstructionPointer(void* context, uint64_t rip);

// Copies n bytes from address when every byte can be read; false otherwise.
// Never faults and is not seen by the address checker.
bool PlatReadMemory(const void* address, void* out, size_t n);

// Return addresses of the calling thread, innermost (the caller) first.
int PlatBacktrace(void** frames, int max);
// "module!symbol+0x12" for a code address, or an empty text.
void PlatDescribeAddress(const void* pc, char* out, size_t n);

// Stopping other threads for a hang dump. Each thread is stopped in a signal
// handler that stores its context and trace, and waits until released.
struct PlatThreadState {
    int         osThreadId;
    bool        captured;
    PlatContext context;
    void*       frames[64];
    int         frameCount;
};
// Stops the threads one by one (1 s wait each); returns how many answered.
int  PlatSuspendThreads(PlatThreadState* states, int count);
void PlatResumeThreads();

// Kernel thread id of the caller.
int PlatGetThreadId();
