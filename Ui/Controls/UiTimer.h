// The seconds timer: one float that windows count their countdowns on
// (negative while counting up to 0), and its minutes-and-seconds text.
// UI thread only.
#pragma once
#include <cstdint>

#include "Shell/Text.h"

// Seconds, possibly negative; whole seconds are rounded down.
struct UiTimer {
    float seconds = 0;
};
void            UiTimerSetSeconds(UiTimer* timer, int32_t seconds);
int32_t         UiTimerGetSeconds(const UiTimer* timer);
// Adds the step; returns the new whole seconds and sets *changed when they
// differ from before.
int32_t         UiTimerAdvance(UiTimer* timer, float step, bool* changed);
// Text 1130 with the minutes and seconds of |whole seconds|, each "%02i".
const TextWord* UiTimerFormat(const UiTimer* timer);
