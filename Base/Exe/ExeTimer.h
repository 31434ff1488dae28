// Tick procedures (run by the worker that holds the tick token) and timers
// (called on the "ExeTimer" thread when they fall due).
#pragma once
#include <cstdint>

// Called with the worker's clock in ms and the worker number (1 or 2);
// returns how long the worker may sleep: 0 = call again at once,
// 0xFFFFFFFF = no limit.
typedef uint32_t (*ExeTickProc)(uint32_t nowMs, uint32_t worker);

enum : uint32_t { EXE_TICK_INFINITE = 0xFFFFFFFFu };

void     ExeTickProcAdd(ExeTickProc proc);
void     ExeTickProcRemove(ExeTickProc proc);
uint32_t ExeTickProcRun(uint32_t nowMs, uint32_t worker);
// Makes the worker pool run the tick procedures again at once, even when the
// worker that ran them last sleeps for the time they asked: for state a
// procedure reads that changed from outside its run. Any thread.
void     ExeTickWake();

// Worker flag: 1 exactly on a worker thread outside its tick procedures.
uint32_t ExeWorkerFlagGet();
void     ExeWorkerFlagSet(uint32_t value);

struct ExeTimer;
struct PropBlock;
// Returns the delay in ms to the next call; -1 = leave the timer unscheduled.
typedef int32_t (*ExeTimerProc)(uintptr_t userData);

enum : uint32_t {
    EXE_TIMER_ONLY_EARLIER = 1,  // ExeTimerSchedule: keep an earlier due tick
    EXE_TIMER_WAIT         = 1,  // ExeTimerDelete: wait for a running callback
};

// delayMs -1 creates the timer unscheduled. context is the slot block made
// current while the callback runs.
void ExeTimerCreate(ExeTimer** out, ExeTimerProc callback, int32_t delayMs,
                    uintptr_t userData, PropBlock* context);
void ExeTimerSchedule(ExeTimer* timer, int32_t delayMs, uint32_t flags);
void ExeTimerDelete(ExeTimer* timer, uint32_t flags);
void ExeTimerShutdown(uint32_t timeoutMs);
