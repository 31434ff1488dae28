// Placeholder of the layout nodes (see the header).
#include "Engine/Frame/PlaceholderForm.h"

void      FrameLayoutNodesArrange(FrameId, FrameSize) {}
FrameSize FrameLayoutNodesMeasure(FrameId, FrameSize) { return {0, 0}; }
