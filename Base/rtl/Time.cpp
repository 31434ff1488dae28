// Calendar arithmetic of context time that needs no clock.
#include "Base/rtl/Time.h"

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
