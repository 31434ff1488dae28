// Placeholder of the form files and layout nodes the placement asks for
// sizes and positions, until they are built; their own code replaces this
// file and Engine/Frame/PlaceholderForm.cpp. No frame is bound to a form
// control and no frame has layout nodes: every answer is 0.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The bound control's size for a parent client size (0 = from measuring).
FrameSize FrameFormGetSize(FrameId frame, FrameSize parentClient);
// The bound control's top-down position; false when no control is bound.
bool      FrameFormGetPosition(FrameId frame, FramePoint parentTopLeft, FrameSize parentClient,
                               FrameSize size, FramePoint* out);
FrameSize FrameFormGetMinSize(FrameId frame);
// Layout nodes: arrange within the client size, and measure.
void      FrameLayoutNodesArrange(FrameId frame, FrameSize client);
FrameSize FrameLayoutNodesMeasure(FrameId frame, FrameSize available);
