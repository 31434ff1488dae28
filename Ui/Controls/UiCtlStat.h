// The stat row: a label on the left and a boxed value on the right (the
// value at least 23 units wide); and the labelled edit box: a client edit
// box with a markup label beside it. UI thread only.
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

// The labelled edit box. Its creation parameter points to the record below
// (the edit box gets the style with 0x300 added). User messages 70 to 81
// go on to the edit box; its notifications 6 to 11 reach the parent.
struct UiCtlLabelledEditCreate {
    uint32_t        editStyle;
    const uint16_t* label;  // encoded, or null
};
enum : uint32_t {
    UI_LABELLED_EDIT_CHILD_EDIT = 0,
    UI_LABELLED_EDIT_CHILD_LABEL = 1,
    UI_LABELLED_EDIT_FIRST_EDIT_MSG = FRAME_MSG_FIRST_USER,  // 70
    UI_LABELLED_EDIT_LAST_EDIT_MSG = FRAME_MSG_FIRST_USER + 11,  // 81
    UI_LABELLED_EDIT_GET_LABEL_SIZE = 82,  // wParam: FrameSize* out
    UI_LABELLED_EDIT_SET_LABEL_COLOUR = 83,  // wParam: const uint32_t* ARGB
};
uint32_t  UiCtlLabelledEditProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The label's own size with nothing around it (message 82).
FrameSize UiCtlLabelledEditGetLabelSize(FrameId frame);
