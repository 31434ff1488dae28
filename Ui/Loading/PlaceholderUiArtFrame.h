// Placeholder of the pre-game screens' decorative frame art (the pre-game
// art service draws it over an area, in pieces 384 units wide): the loading
// screen's art frame (its child 8) is a frame of its own that the layout
// places, and stays empty until the pre-game art builds the drawing.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

uint32_t UiArtFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
