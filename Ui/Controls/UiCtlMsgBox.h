// The two-button confirmation box: a message box (DlgMsgProc) whose
// creation parameter is the encoded prompt, with the first button labelled
// by message 78 and the second by message 76 (texts 25 "Yes" and 26 "No"
// to begin with) and the client's dialog chrome. Its parent hears code 11
// for the first button and 9 for the second; the box then goes. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    UI_MSG_BOX_TEXT_FIRST = 25,
    UI_MSG_BOX_TEXT_SECOND = 26,
    UI_MSG_BOX_RESULT_FIRST = 11,   // DLG_MSG_RESULT_BUTTON6
    UI_MSG_BOX_RESULT_SECOND = 9,   // DLG_MSG_RESULT_BUTTON4
    UI_MSG_BOX_STYLE = 0x94000,     // an icon and the two buttons
};

uint32_t UiCtlMsgBox(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Creates the box below `parent` and pushes the dialog chrome on it.
FrameId  UiCtlMsgBoxCreate(FrameId parent, uint32_t style, uint32_t childId, const uint16_t* prompt);
