// The reconnect dialog ("DlgReconnect"): after the game connection was lost
// in a map it asks whether to go back into the same instance, optionally
// hiding its yes button during a three-second countdown on the seconds
// timer (Ui/Controls/UiTimer.h). UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiTimer.h"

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
