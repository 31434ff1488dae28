// Placeholder of the client's scroll-bar skin until its own issue builds
// it: UiCtlScrollSkinProc passes every message on, so the bar keeps the
// scroll bar's own look.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

uint32_t UiCtlScrollSkinProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
