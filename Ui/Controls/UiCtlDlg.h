// The client's window frame: a handler that windows push on their frame
// (FrameAddHandler with a flags word) for the bordered body, an optional
// title bar with the window title, an optional close button, resize grips
// and the rule that Escape closes the window. It paints only outside the
// client area, answers the insets and hit-test questions, and passes every
// message on. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum UiCtlDlgFlag : uint32_t {
    UI_DLG_CLOSE = 0x01,          // close button, and Escape closes the window
    UI_DLG_NO_ESCAPE = 0x02,      // Escape never closes this window
    UI_DLG_NO_MOVED_NOTICE = 0x04,
    UI_DLG_KIND_8 = 0x08,         // window kinds; either also turns on the title style
    UI_DLG_KIND_16 = 0x10,
    UI_DLG_COMPACT = 0x20,
    UI_DLG_TITLE = 0x40,          // title bar image and title text
    UI_DLG_TRANSLUCENT = 0x80,    // the plain border drawn with alpha 80
};

// Its message 0x7FFFFFFF: wParam points to the ARGB background colour (0 none).
constexpr uint32_t UI_DLG_MSG_SET_BACKGROUND = 0x7FFFFFFF;
// Broadcast when a window was moved or resized, with the frame id.
constexpr uint32_t UI_DLG_NOTIFY_MOVED = 0x10000083;
// The preference flag that stops Escape from closing windows, and the
// broadcast of a changed preference flag ({index, value}).
constexpr uint32_t UI_DLG_PREF_NO_ESCAPE = 69;
constexpr uint32_t UI_PREF_FLAG_CHANGED = 0x1000013E;
// The key code of Escape.
constexpr uint32_t UI_KEY_ESCAPE = 9;

uint32_t UiCtlDlgProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
