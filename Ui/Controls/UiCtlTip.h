// The client's tooltip and hint chrome. Both paint outside the client area
// from shared images, answer the insets and hit-test questions (hit code 2
// is the close button) and pass every message on. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Handler flags.
enum UiCtlTipFlag : uint32_t {
    UI_TIP_CLOSE = 0x1,   // tooltip and hint: a close button
    UI_HINT_VARIANT_2 = 0x2,
    UI_HINT_VARIANT_3 = 0x4,
};

// The tooltip's message 0x7FFFFFFF: wParam points to the ARGB background
// colour (0 none), kept in the binding slot.
constexpr uint32_t UI_TIP_MSG_SET_BACKGROUND = 0x7FFFFFFF;

// The tooltip frame; also the edit box's tooltip.
uint32_t UiCtlTipProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A style-query answer that makes the frame a tooltip: installs UiCtlTipProc
// as the base procedure.
void UiCtlTipSetChrome(FrameClassInfo* info);
// The hint bubble in three colour variants.
uint32_t UiCtlHintProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
