/*
 * Keeps a single clock as an amount of time plus the moment it was set, and works out what is left
 * at each read, so nothing has to tick.
 */
#include "Client/State/MsCliClock.h"

#include "Base/rtl/Time.h"

namespace {
struct Clock {
    bool     present = false, running = false;
    uint32_t remaining = 0;  // milliseconds left when it was set
    uint32_t setAt = 0;      // the millisecond clock then
} g_clock;
}  // namespace

int MsCliClockGetRemaining(uint32_t* milliseconds) {
    if (!g_clock.present) {
        *milliseconds = 0;
        return 0;
    }
    uint32_t left = g_clock.remaining;
    if (g_clock.running) {
        // Unsigned subtraction stays right when the millisecond counter wraps: set at 0xFFFFFFF0
        // and read at 0x10, 32 ms have gone.
        const uint32_t gone = TimeGetMs() - g_clock.setAt;
        left = gone >= left ? 0 : left - gone;
    }
    *milliseconds = left;
    return 1;
}

void MsCliClockSet(uint32_t milliseconds, int running) {
    g_clock = Clock{true, running != 0, milliseconds, TimeGetMs()};
}

void MsCliClockClear() { g_clock = Clock{}; }
