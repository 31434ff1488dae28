// The tests of this folder run on the context clock, moved by hand, so that
// rate limits, flush lists and statistics are checked without waiting.
#pragma once
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"

#include <cstdlib>

inline void NetClockAdvance(int ms) {
    static bool started = [] {
        // An interactive context block of the test thread carries the clock.
        static PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        std::atexit([] {
            ExeSetContext(nullptr);
            PropDestroy(block);
        });
        TimeUseContextClock();
        TimeSet(0x10000000u, 1);
        return true;
    }();
    (void)started;
    TimeAdvance(uint32_t(ms));
}
inline uint32_t NetClockNow() {
    NetClockAdvance(0);
    return TimeGetMs();
}
inline void NetClockAlign512() {
    const uint32_t now = NetClockNow();
    NetClockAdvance(int((512 - (now & 511)) & 511));
}
