// Placeholder of the layout nodes the placement asks to arrange and measure
// children, until they are built; their own code replaces this file and
// Engine/Frame/PlaceholderForm.cpp. No frame has layout nodes: every answer
// is 0.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Layout nodes: arrange within the client size, and measure.
void      FrameLayoutNodesArrange(FrameId frame, FrameSize client);
FrameSize FrameLayoutNodesMeasure(FrameId frame, FrameSize available);
