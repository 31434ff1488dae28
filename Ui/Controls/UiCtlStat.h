// The stat row: a label on the left and a boxed value on the right (the
// value at least 23 units wide). UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    UI_STAT_SET_LABEL = FRAME_MSG_FIRST_USER,       // 70: encoded text
    UI_STAT_SET_VALUE = FRAME_MSG_FIRST_USER + 1,   // 71: encoded text
    UI_STAT_SET_NUMBER = FRAME_MSG_FIRST_USER + 2,  // 72: a signed number (text 4 with n, or text 5 with -n)
    UI_STAT_CHILD_LABEL = 0,
    UI_STAT_CHILD_VALUE = 1,
};
constexpr float UI_STAT_VALUE_MIN_WIDTH = 23, UI_STAT_SPACING = 5;

uint32_t UiCtlStatProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The value box: a text over the boxed background, in its own colour and font.
uint32_t UiCtlStatValueProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
