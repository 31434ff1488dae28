// Placeholder of the world map screen that the game view shows as its
// child 133 until the map library binds the real one at start-up
// (GmViewBindWorldMapProc): a frame with nothing on it that keeps the last
// user message 70 it was sent (1 shown, 0 closing).
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

uint32_t GmMapWorldPlaceholderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The last user message 70 word the layer got (-1 before the first).
int32_t  GmMapWorldPlaceholderLastShow();
