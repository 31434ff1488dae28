// POSIX binding of the worker pool (hook slots 0 to 5, 15 and 25) and the
// binding of the whole hook table. The thread and event primitives are in
// PlatThread.h.
#pragma once
#include <cstdint>
#include "Platform/Posix/PlatThread.h"

struct ExeHookTable;

// Worker pool operations (hook slots 0 to 5, 15 and 25).
void     PosixRequestExit();
void     PosixWaitExit();
void     PosixPoolStart();
void     PosixPoolStop(uint32_t timeoutMs);
void     PosixSleep(uint32_t ms);
void     PosixNotImplemented();
uint32_t PosixTaskWait(uint32_t serial, uint32_t timeoutMs);
// Hook slot 25: the worker holding the tick token, or the next one to take
// it, runs the tick procedures again without waiting out its sleep.
void     PosixPoolWakeTick();

// Threads blocked in PosixWaitExit because no exit was requested (tests).
uint32_t PosixExitWaiters();
// How many times a worker has started to wait for work since the process
// began (for the tests: a worker that was woken and found nothing to do has
// gone back to waiting once this count moves).
uint32_t PosixPoolWaitsEntered();

// Fills the hook table with the POSIX binding.
void PosixBindHooks(ExeHookTable* table);
