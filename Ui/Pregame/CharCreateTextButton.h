// The label button of the creation and account screens: a faced client
// button whose label is a text id. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The face bit the label button adds to its style.
constexpr uint32_t UI_TEXT_BUTTON_STYLE = 0x20000;

// Created with the label's text id as creation parameter: at the style
// query it takes that text as the client button's label, installs the
// client button beneath and adds the face bit; every other message goes on.
uint32_t UiTextButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The style query of a label button with `label`, for procedures that add
// their own bits first and then go on as a label button.
void     UiTextButtonAnswerQuery(FrameClassInfo* info, uint32_t label);
