// The progress bar: a bar filled in proportion to a value between 0 and a
// maximum, with an optional text on it (a label the owner sets, or a caption
// the control formats from the value). Given a fill rate in units per
// second it moves the value once per frame until it reaches 0 or the
// maximum, then notifies its parent with code 6. A handler above it may
// replace the default painting by answering user message 78.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Caption styles; a captioned bar takes no label.
constexpr uint32_t CTL_PROGRESS_PERCENT = 0x2000;   // "%u%%" of value x 100 / maximum
constexpr uint32_t CTL_PROGRESS_FRACTION = 0x4000;  // "%u / %u" of value and maximum

// User messages.
constexpr uint32_t CTL_PROGRESS_MSG_GET_VALUE = 70;    // lParam uint32_t* out
constexpr uint32_t CTL_PROGRESS_MSG_GET_MAXIMUM = 71;  // lParam uint32_t* out
constexpr uint32_t CTL_PROGRESS_MSG_SET_VALUE = 72;    // wParam the value
constexpr uint32_t CTL_PROGRESS_MSG_SET_RATE = 73;     // wParam const float* (units per second, signed)
constexpr uint32_t CTL_PROGRESS_MSG_SET_MAXIMUM = 74;  // wParam the maximum
constexpr uint32_t CTL_PROGRESS_MSG_SET_PERCENT = 75;  // wParam percent of the maximum
constexpr uint32_t CTL_PROGRESS_MSG_SET_LABEL = 76;    // wParam encoded text or null
constexpr uint32_t CTL_PROGRESS_MSG_TEXT_DRAW = 77;    // wParam FrameTextDrawRecord*
constexpr uint32_t CTL_PROGRESS_MSG_PAINT = 78;        // wParam CtlProgressPaint*
constexpr uint32_t CTL_PROGRESS_MSG_REDRAW = 79;       // wParam bits: 1|2 the bar, 4 the text;
                                                       // lParam const CtlProgressValues* or 0

constexpr uint32_t CTL_PROGRESS_ELEM_BAR = 1;  // the paint element of the filled part
constexpr uint32_t CTL_PROGRESS_NOTIFY_FILLED = 6;

// User message 78: the content record of the pass, then what to show.
struct CtlProgressPaint {
    FrameContentRecord content;
    uint32_t           value, maximum;
    const char16_t*    text;  // null when there is none
};

// User message 79 as the bar sends it after a value or maximum change: the
// new value and maximum, so a handler above need not ask for them. Other
// senders pass no record; a handler then asks with messages 70 and 71.
struct CtlProgressValues {
    uint32_t value, maximum;
};

uint32_t CtlProgressProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
