// The hide-UI button: a check button that, while checked, hides the
// interface after a while without input. One second after the last key or
// mouse event it counts ten seconds down on its label; then mouse input to
// the frames is turned off and the pointer hidden. Any key or mouse event
// brings everything back and starts over. Unchecking, or destroying the
// button, shows the interface again. Only one exists at a time: a new one
// destroys the previous one's frame. User message 71 (wParam 1 or 0) checks
// or unchecks it without a notification; the button still tells its parent
// 7 when checked and 8 when unchecked by the user. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t UI_CTL_HIDE_UI_TEXT = 50513;
constexpr uint32_t UI_CTL_HIDE_UI_TIMER = 1;
constexpr float    UI_CTL_HIDE_UI_WAIT = 1.0f;      // seconds without input before the countdown
constexpr int32_t  UI_CTL_HIDE_UI_COUNTDOWN = 10;   // seconds of the countdown

uint32_t UiCtlHideUiProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The state of the single button, for the window that shows it and tests.
struct UiCtlHideUiState {
    FrameId frame;      // 0 when there is none
    bool    armed;
    bool    counting;
    bool    shown;      // the interface is shown
    int32_t seconds;    // whole seconds of the countdown (negative up to 0)
};
UiCtlHideUiState UiCtlHideUiGetState();
