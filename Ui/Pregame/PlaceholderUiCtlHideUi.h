// Placeholder of the hide-UI toggle of the client controls until the game
// view that it hides is built: a client check box labelled text 50513 that
// tells its parent 7 when switched on and 8 when switched off (user message
// 71 sets its state without a notification). Only one exists at a time: a
// new one destroys the previous one. Hiding the interface itself belongs to
// the game view; the toggle only keeps its state. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t UI_CTL_HIDE_UI_TEXT = 50513;

uint32_t UiCtlHideUiProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
