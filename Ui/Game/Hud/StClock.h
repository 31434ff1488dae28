// The clock ("StClock", game-view child 15): the local or the game
// server's time of day, as preference value 40 (ClockMode) asks: 1 local
// time, 2 the server's (universal) time, anything else no time. It redraws
// every second, and at once when ClockMode changes. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

uint32_t StClockProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

constexpr uint32_t ST_CLOCK_CHILD_TEXT = 0;
constexpr uint32_t ST_CLOCK_PR_MODE = 40;
enum : uint32_t { ST_CLOCK_MODE_LOCAL = 1, ST_CLOCK_MODE_SERVER = 2 };
