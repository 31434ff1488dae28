// The client's skins of the page (tab) control, the scrolling view and the
// slider. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Installs the page control beneath it, answers zero insets and the page
// control's skin query (message 78) with its page body and tab procedures
// and the strip's numbers (all zeros for a single tab).
uint32_t UiCtlPageSkinProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Pushed on every page frame: the page body behind it.
uint32_t UiCtlPageBodyProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Pushed on every tab button: the tab's image by selection and its label.
uint32_t UiCtlTabProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Installs the scrolling view beneath it and names the scroll-bar skin.
uint32_t UiCtlViewSkinProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Installs the slider beneath it; the slider keeps its own look.
uint32_t UiCtlSliderSkinProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
