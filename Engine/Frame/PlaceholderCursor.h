// Placeholder of the frame cursors (the cursor aspect and the frame attached
// to the pointer), until they are built; their own code replaces this file
// and Engine/Frame/PlaceholderCursor.cpp. The calls keep their places in the
// per-frame cycle and the mouse routing; with no cursor they record only the
// last values given, so the callers' order of calls can be checked.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct FrameCursorTrace {
    uint32_t shown;        // last value of the show switch (event 5), 1 at start
    uint32_t hidden;       // FrameCursorHide was called (replay start-up)
    float    x, y;         // last pointer position given
    FrameId  selected;     // frame whose cursor was last selected (0 = system cursor)
    uint32_t systemIndex;  // last system cursor index set
    uint32_t updates, draws, adapts, detaches;
};
const FrameCursorTrace* FrameCursorGetTrace();
void FrameCursorResetTrace();

void FrameCursorShow(uint32_t value);
void FrameCursorHide();
void FrameCursorSetPosition(float x, float y);
void FrameCursorSelect(FrameId frame);
void FrameCursorSetSystemIndex(uint32_t index);
void FrameCursorFrameUpdate();
void FrameCursorDraw();
void FrameCursorAdaptToScreen();
void FrameDetachCursorFrame();
