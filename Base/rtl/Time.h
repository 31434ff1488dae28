// Context time: each event context has its own millisecond tick and calendar
// time (context slot 1). While the event system runs, time queries answer
// with the current context's clock; otherwise the process clocks are used.
#pragma once
#include <cstdint>

struct TimeContextClock {
    uint64_t calendar;  // 100-ns units since 1601-01-01 00:00 UTC; 0 = not set
    uint32_t tick;      // milliseconds
    uint32_t unused;
};

// Clock modes (process-wide).
enum : uint32_t {
    TIME_MODE_START   = 0,  // process clocks, nothing chosen yet
    TIME_MODE_CONTEXT = 1,  // context clocks
    TIME_MODE_REAL    = 2,  // process clocks
};

// FILETIME of 2001-01-01 00:00 UTC and the seconds from 1601 to 2001.
constexpr uint64_t TIME_FILETIME_2001 = 126227808000000000ull;
constexpr uint64_t TIME_SECONDS_1601_TO_2001 = 12622780800ull;

void     TimeUseContextClock();
void     TimeUseRealClock();
uint32_t TimeGetMode();

void     TimeSet(uint32_t tick, uint64_t calendar);
uint32_t TimeAdvance(uint32_t ms);
uint32_t TimeGetMs();
uint32_t TimeGetRealMs();
uint64_t TimeGetFileTime();
uint32_t TimeGetMinutes2001();
uint32_t TimeGetSeconds2001();
uint64_t TimeFileTimeToSeconds2001(uint64_t fileTime);
uint64_t TimeSeconds2001ToFileTime(uint64_t seconds);

// Duration units: 0 seconds, 1 minutes, 2 hours, 3 days, 4 weeks, 5 months,
// 6 years. Returns the unit; *count receives seconds / unit length.
uint32_t TimeSplitDuration(uint32_t seconds, uint32_t* count);
