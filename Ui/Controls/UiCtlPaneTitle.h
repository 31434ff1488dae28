// The title strip of a pane: a handler that panes push on their frame
// (FrameAddHandler, flags unused) to reserve a strip of 20 units at the top
// of the pane and draw the frame's title (left) and title hotkey label
// (right) in it. Only insets and painting; every message is passed on.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The height of the strip, added to the top inset the older handlers answer.
constexpr float UI_PANE_TITLE_HEIGHT = 20;
// The content layer the texts are drawn on.
constexpr uint32_t UI_PANE_TITLE_LAYER = 3;

uint32_t UiCtlPaneTitleHandler(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
