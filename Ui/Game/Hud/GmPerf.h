// The performance display ("Perf", game-view child 7, layer 8, made only
// with the command-line flag option "perf"): one line of statistics (the
// graphics engine's counters, the larger network byte rate, the server's
// CPU load) rebuilt once a second by a timer of the event system, and a
// performance graph "Sounds" of the sound system's figures sampled every
// rendered frame. The graph and the timer live while a display does.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

uint32_t GmPerfProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The game view's display: made when the "perf" option is given.
void GmViewCreatePerf(FrameId view);

enum : uint32_t { GM_PERF_TEXT_LINE = 1115, GM_PERF_TEXT_APPEND = 1864 };
constexpr uint32_t GM_PERF_SERIES = 5;

// One sample of the graph's five series from the sound statistics 0..4
// (the memory figure in bytes, plotted in megabytes).
void GmPerfSample(const uint32_t stats[GM_PERF_SERIES], float out[GM_PERF_SERIES]);

// Inspection for tests: whether the graph and the timer exist, and the
// statistics text last built (null before the first).
bool            GmPerfHasGraph();
bool            GmPerfHasTimer();
const uint16_t* GmPerfLastText();
// The timer's work at once (as if a second had passed).
void            GmPerfUpdateNow();
