// Placeholder of the frame cursors: records the calls (see the header).
#include "Engine/Frame/PlaceholderCursor.h"

namespace {
// The leading 1 is shown, so the cursor counts as shown before any call. FrameCursorResetTrace
// repeats this list, and the two must stay equal for a reset to restore the start state.
FrameCursorTrace g_trace{1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

const FrameCursorTrace* FrameCursorGetTrace() { return &g_trace; }
void FrameCursorResetTrace() { g_trace = FrameCursorTrace{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
void FrameCursorShow(uint32_t value) { g_trace.shown = value; }
// Stays 1 until FrameCursorResetTrace; a later FrameCursorShow changes only shown.
void FrameCursorHide() { g_trace.hidden = 1; }
void FrameCursorSetPosition(float x, float y) {
    g_trace.x = x;
    g_trace.y = y;
}
void FrameCursorSelect(FrameId frame) { g_trace.selected = frame; }
void FrameCursorSetSystemIndex(uint32_t index) { g_trace.systemIndex = index; }
void FrameCursorFrameUpdate() { ++g_trace.updates; }
void FrameCursorDraw() { ++g_trace.draws; }
void FrameCursorAdaptToScreen() { ++g_trace.adapts; }
void FrameDetachCursorFrame() { ++g_trace.detaches; }
