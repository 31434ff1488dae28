// The quantity entry of the vendor windows' detail rows: a number box with
// a spinner, the value kept between the step and a maximum and rounded down
// to a multiple of the step. The parent hears code 6 with the new value
// whenever the player changes it. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    VN_QUANTITY_CHILD_EDIT = 0,
    VN_QUANTITY_CHILD_SPINNER = 1,
    VN_QUANTITY_CHILD_LABEL = 2,
    VN_QUANTITY_MSG_GET = 70,       // wParam uint32_t* out
    VN_QUANTITY_MSG_SET_STEP = 71,  // no re-clamp
    VN_QUANTITY_MSG_SET_MAX = 72,   // re-clamps (shown, no notice)
    VN_QUANTITY_MSG_SET = 73,       // clamped, shown, no notice
    VN_QUANTITY_NOTIFY_CHANGED = 6, // wParam the value
    VN_QUANTITY_TEXT_LABEL = 1044,
};

// Optional creation record.
struct VnQuantityParams {
    uint32_t step, maximum, value;
};

uint32_t VnQuantityProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The value a quantity entry keeps for v: the maximum above it, the step
// below the step (the maximum when that is smaller), else v rounded down to
// a multiple of the step. A step of 0 counts as 1.
uint32_t VnQuantityClamp(uint32_t v, uint32_t step, uint32_t maximum);
// The value one spinner press gives: value -/+ step, a step up past the
// largest value giving the maximum and a step down below 0 the step, then
// clamped.
uint32_t VnQuantityStep(uint32_t value, uint32_t step, uint32_t maximum, bool up);
