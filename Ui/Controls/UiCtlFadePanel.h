// The fading panel: a panel at 0.7 opacity that fades to full opacity in
// 0.2 seconds while the pointer is over it or one of its children, and back
// when the pointer leaves. Bound to its frame by CtlInstance. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr float UI_CTL_FADE_PANEL_ALPHA = 0.7f;
constexpr float UI_CTL_FADE_PANEL_SECONDS = 0.2f;

uint32_t UiCtlFadePanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
