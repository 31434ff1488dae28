// The spinner: a pair of small stacked buttons beside an entry, up above
// down. A press of the upper one tells the parent code 7 (up), of the lower
// one code 6 (down); the owner decides what a step means. Message 79 sets
// the range {minimum, maximum} the owner gives it (kept for the owner to
// read back with 80; the spinner itself never clamps). UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t UI_SPINNER_MSG_SET_RANGE = 79;  // wParam const UiSpinnerRange*
constexpr uint32_t UI_SPINNER_MSG_GET_RANGE = 80;  // lParam UiSpinnerRange* out
constexpr uint32_t UI_SPINNER_NOTIFY_DOWN = 6, UI_SPINNER_NOTIFY_UP = 7;
// Child ids of the two buttons.
constexpr uint32_t UI_SPINNER_CHILD_UP = 0, UI_SPINNER_CHILD_DOWN = 1;

struct UiSpinnerRange {
    int32_t minimum, maximum;
};

uint32_t UiCtlSpinnerProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
