// The mission clock of the current instance: the time left, counting down
// while it runs. The server's clock messages set it; the mission status
// pane's clock line reads it. Main event context only; no lock.
#pragma once
#include <cstdint>

// 1 and the milliseconds left (a running clock counts down from the time it
// was set, never below 0); 0 and 0 without a clock.
int  MsCliClockGetRemaining(uint32_t* milliseconds);
// A clock with that much time left, running or stopped.
void MsCliClockSet(uint32_t milliseconds, int running);
// No clock any more.
void MsCliClockClear();
