// Context time: the clock in context slot 1 while the event system runs,
// the process clocks otherwise; and the calendar arithmetic around it.
#include "Base/rtl/Time.h"

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"

namespace {

const char kSource[] = "Time";
constexpr uint32_t kTimeSlot = 1;  // context slot of the clock

uint32_t s_mode = TIME_MODE_START;

void* TimeSlotCreate() {
    return MemAlloc(sizeof(TimeContextClock), MEM_FLAG_ZERO, kSource, 36);
}

void TimeSlotDestroy(void* value) { MemFree(value); }

struct TimeSlotRegistration {
    TimeSlotRegistration() {
        PropRegisterCreate(kTimeSlot, TimeSlotCreate);
        PropRegisterDestroy(kTimeSlot, TimeSlotDestroy);
    }
} s_timeSlotRegistration;

TimeContextClock* TimeClock() { return static_cast<TimeContextClock*>(PropGetSlot(kTimeSlot)); }

// The clock time queries answer with: the context's in context mode when the
// current (or default) block has one, which must then be set; else none.
const TimeContextClock* ContextClock(int line) {
    if (s_mode != TIME_MODE_CONTEXT) return nullptr;
    const TimeContextClock* clock = TimeClock();
    if (clock) ASSERT_AT(clock->calendar != 0, kSource, line);
    return clock;
}

}  // namespace

void TimeUseContextClock() { s_mode = TIME_MODE_CONTEXT; }
void TimeUseRealClock() { s_mode = TIME_MODE_REAL; }
uint32_t TimeGetMode() { return s_mode; }

void TimeSet(uint32_t tick, uint64_t calendar) {
    TimeContextClock* clock = TimeClock();
    ASSERT_AT(clock, kSource, 98);
    ASSERT_AT(calendar != 0, kSource, 100);
    ASSERT_AT(clock->calendar == 0, kSource, 103);
    clock->calendar = calendar;
    clock->tick = tick;
}

uint32_t TimeAdvance(uint32_t ms) {
    TimeContextClock* clock = TimeClock();
    ASSERT_AT(clock && clock->calendar != 0, kSource, 84);
    clock->calendar += (uint64_t)ms * 10000u;
    clock->tick += ms;
    return clock->tick;
}

uint32_t TimeGetMs() {
    const TimeContextClock* clock = ContextClock(140);
    return clock ? clock->tick : ExeTimeGetMs();
}

uint32_t TimeGetRealMs() { return ExeTimeGetMs(); }

uint64_t TimeGetFileTime() {
    const TimeContextClock* clock = ContextClock(178);
    return clock ? clock->calendar : ExeTimeGetFileTime();
}

uint32_t TimeGetMinutes2001() {
    return (uint32_t)(TimeGetFileTime() / 600000000ull - TIME_FILETIME_2001 / 600000000ull);
}

uint32_t TimeGetSeconds2001() { return (uint32_t)TimeFileTimeToSeconds2001(TimeGetFileTime()); }

uint64_t TimeFileTimeToSeconds2001(uint64_t fileTime) {
    return (fileTime - TIME_FILETIME_2001) / 10000000ull;
}

uint64_t TimeSeconds2001ToFileTime(uint64_t seconds) {
    return (seconds + TIME_SECONDS_1601_TO_2001) * 10000000ull;
}

uint32_t TimeSplitDuration(uint32_t seconds, uint32_t* count) {
    static const uint32_t kUnitLength[7] = {1, 60, 3600, 86400, 604800, 2629744, 31556926};
    uint32_t unit = 6;
    while (unit > 0 && seconds < kUnitLength[unit]) --unit;
    if (count) *count = seconds / kUnitLength[unit];
    return unit;
}
