// Placeholder of the world map layer that the full-screen map shows as the
// game view's child 133 (the world map window's issue builds it): a frame
// with nothing on it that keeps the last user message 70 it was sent (1
// shown, 0 closing).
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

uint32_t GmMapWorldProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The last user message 70 word the layer got (-1 before the first).
int32_t  GmMapWorldPlaceholderLastShow();
