// Temporary stand-ins for the log, the millisecond clock, the current
// context, the full-path helper and the hang dump, until those land.
#pragma once
#include <cstdint>

struct ThreadRegistry;

void     PhLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
uint32_t PhTimeGetMs();

struct PhClock {
    uint32_t start;
};
void     PhClockInit(PhClock* clock);
uint32_t PhClockRead(PhClock* clock);

void  PhSetContext(void* block);
void* PhGetContext();

// 1 with the full form of in; 0 with an empty output when it has none.
int  PhPathFull(char16_t* out, const char16_t* in, uint32_t n);
void PhDumpThreads(ThreadRegistry* registry);
