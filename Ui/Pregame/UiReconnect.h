// The reconnect dialog ("DlgReconnect"): after the game connection was lost
// in a map it asks whether to go back into the same instance, optionally
// hiding its yes button during a three-second countdown. The countdown runs
// on the seconds timer, a one-float value other windows use for their own
// countdowns. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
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

// The dialog's creation record.
struct UiReconnectParam {
    uint32_t        countdown;  // non-zero: hide the yes button for three seconds
    const TextWord* message;
};

enum UiReconnectChild : uint32_t {
    UI_RECONNECT_ICON = 0, UI_RECONNECT_MESSAGE = 1, UI_RECONNECT_TIMER = 2, UI_RECONNECT_YES = 3,
    UI_RECONNECT_NO = 4,
};
// Notification codes to the parent.
enum UiReconnectResult : uint32_t {
    UI_RECONNECT_RESULT_YES = 6,
    UI_RECONNECT_RESULT_NO = 7,
};
constexpr int32_t UI_RECONNECT_COUNTDOWN = 3;

// The dialog procedure; its creation parameter is a UiReconnectParam*.
uint32_t UiReconnectProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
