// Stand-in of the "Game" frame the root frame creates as its child 2, until
// the game UI frame exists: a frame with nothing on it that answers the
// screen query with "nothing up".
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

uint32_t UiGameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
