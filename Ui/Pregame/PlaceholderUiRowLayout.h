// Placeholder of the selection rows' shared layout until the window
// controls that own it are built: message 51 and 52 handlers of a row whose
// child 0 is its highlight, child 1 its text and child 2 an optional icon.
#pragma once
#include "Engine/Frame/Frame.h"

// Child 0 over the row inset 2 units; child 2 (when present) at the right
// end, 2 units in; child 1 over the rest, 4 units in from the sides.
void UiRowLayout(FrameId row, const FrameClientInfo* info);
// The proposed width, 32 units high.
void UiRowQuerySize(FrameId row, const FrameSizeQuery* query);
