// Process millisecond clock, the high-resolution clock that follows the
// performance counter without straying from it, the system file time, and
// the calling thread's current context slot block.
//
// The millisecond clock is offset once per run so that it starts shortly
// before a wrap point: compare two readings only by their signed difference
// (int32_t(a - b) < 0 means a is earlier), never with plain less-than.
#pragma once
#include <cstdint>

struct PropBlock;

struct ExeClock {
    uint64_t frequency;    // counts per second
    uint64_t anchorCount;  // performance counter at the anchor
    uint32_t anchorTime;   // millisecond clock at the anchor
    uint32_t lastResult;
};
static_assert(sizeof(ExeClock) == 24, "ExeClock layout");

uint32_t  ExeTimeGetMs();
uint64_t  ExeTimeGetFileTime();  // 100-ns units since 1601-01-01 UTC
ExeClock* ExeClockInit(ExeClock* clock);
uint32_t  ExeClockRead(ExeClock* clock);

PropBlock* ExeGetContext();
void       ExeSetContext(PropBlock* block);

// Signed comparison of two millisecond readings: negative when a is earlier.
inline int32_t ExeTimeDiff(uint32_t a, uint32_t b) { return int32_t(a - b); }

// The clock offset chosen for a first operating-system reading a.
uint32_t ExeTimeComputeOffset(uint32_t a);
// One ExeClockRead step with the counter and millisecond readings given.
uint32_t ExeClockStep(ExeClock* clock, uint64_t counter, uint32_t ms);
