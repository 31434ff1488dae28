// Placeholder of the form files and layout nodes (see the header).
#include "Engine/Frame/PlaceholderForm.h"

FrameSize FrameFormGetSize(FrameId, FrameSize) { return {0, 0}; }
bool      FrameFormGetPosition(FrameId, FramePoint, FrameSize, FrameSize, FramePoint*) { return false; }
FrameSize FrameFormGetMinSize(FrameId) { return {0, 0}; }
void      FrameLayoutNodesArrange(FrameId, FrameSize) {}
FrameSize FrameLayoutNodesMeasure(FrameId, FrameSize) { return {0, 0}; }
