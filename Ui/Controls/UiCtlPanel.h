// The client's panel background and banner label. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Handler flags of the panel.
enum UiCtlPanelFlag : uint32_t {
    UI_PANEL_OVERLAY = 0x1,    // image 1 on layer 9, no insets
    UI_PANEL_IMAGE_3 = 0x2,
    UI_PANEL_IMAGE_4 = 0x4,
    UI_PANEL_FRAMED = 0x8,     // image 2
    UI_PANEL_IMAGE_5 = 0x10,
    UI_PANEL_TRANSLUCENT = 0x20,
};

// The panel background that windows push on their frames (FrameAddHandler
// with flags); paints outside the client area and passes every message on.
uint32_t UiCtlPanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The boxed background that lists, views and pictures push on their frames
// (FrameAddHandler; the flags value is the caller's and changes nothing):
// the framed panel border around the frame on layer 0, and 2 units of
// insets on every side.
uint32_t UiCtlBoxProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A banner label: a text control (white, font flags 16, text style 8) with
// a banner image behind it.
uint32_t UiCtlLabelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
