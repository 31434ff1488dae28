// The scroll bar: a vertical or horizontal bar with a decrement arrow, an
// increment arrow, a track and a thumb over an integer range, a page size
// and a position. It never moves itself on user input: it tells its parent
// what the user asked for (a step, a page, a new position) and the parent
// sets the position. It runs a smooth scroll on request and auto-repeats
// while an arrow or the track is held. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Style bits of the bar's frame.
constexpr uint32_t CTL_SCROLL_HORIZONTAL = 0x2000;
// Arrows, track and keys notify the other way and position minimum sits at
// the far end.
constexpr uint32_t CTL_SCROLL_REVERSED = 0x4000;
// Arrows only: no track and no thumb; the size query answers two arrows.
constexpr uint32_t CTL_SCROLL_ARROWS_ONLY = 0x8000;

// Pressed parts (user message 71).
enum CtlScrollPart : uint32_t {
    CTL_SCROLL_PART_NONE = 0, CTL_SCROLL_PART_INC_ARROW = 1, CTL_SCROLL_PART_DEC_ARROW = 2,
    CTL_SCROLL_PART_INC_TRACK = 3, CTL_SCROLL_PART_DEC_TRACK = 4, CTL_SCROLL_PART_THUMB = 5,
};

// Notification codes to the parent; 10 carries the new position.
enum CtlScrollNotify : uint32_t {
    CTL_SCROLL_STEP_FORWARD = 6, CTL_SCROLL_STEP_BACK = 7, CTL_SCROLL_PAGE_FORWARD = 8,
    CTL_SCROLL_PAGE_BACK = 9, CTL_SCROLL_SET_POSITION = 10,
};

// User messages: 70 the metrics the bar asks its own frame for (answered by
// a skin above it, out: CtlScrollMetrics); 71 to 73 out: pressed part, page
// size, position (uintptr_t); 74 out: CtlScrollRange; 75 signed distance of a
// smooth scroll; 76 address of a CtlScrollSpan to bring into view; 77 page
// size; 78 position; 79 address of a CtlScrollRange.
enum CtlScrollMsg : uint32_t {
    CTL_SCROLL_MSG_METRICS = 70, CTL_SCROLL_MSG_GET_PART = 71, CTL_SCROLL_MSG_GET_PAGE = 72,
    CTL_SCROLL_MSG_GET_POS = 73, CTL_SCROLL_MSG_GET_RANGE = 74, CTL_SCROLL_MSG_SMOOTH = 75,
    CTL_SCROLL_MSG_SHOW_SPAN = 76, CTL_SCROLL_MSG_SET_PAGE = 77, CTL_SCROLL_MSG_SET_POS = 78,
    CTL_SCROLL_MSG_SET_RANGE = 79,
};

// Both 0 by default: thickness 12 and arrows as long as the bar is thick.
struct CtlScrollMetrics {
    float thickness, arrowLength;
};
struct CtlScrollRange {
    uint32_t minimum, maximum;
};
// A span along the bar in position units; last >= first.
struct CtlScrollSpan {
    int32_t first, last;
};

// Paint elements the bar asks its own frame for (the first word of the
// paint record): the arrows and the track on content layer 4, the thumb on
// content layer 5.
enum CtlScrollElement : uint32_t {
    CTL_SCROLL_ELEM_INC_ARROW = 1, CTL_SCROLL_ELEM_DEC_ARROW = 2, CTL_SCROLL_ELEM_TRACK = 3,
    CTL_SCROLL_ELEM_THUMB = 4,
};

// The smooth scroll runs this long (seconds).
constexpr float CTL_SCROLL_SMOOTH_SECONDS = 0.25f;

uint32_t CtlScrollProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Whether the page size is smaller than the range length.
bool CtlScrollIsNeeded(FrameId bar);
// The range, read with user message 74.
void CtlScrollGetRange(CtlScrollRange* out, FrameId bar);
