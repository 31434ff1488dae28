// Placeholder of the nonclient handling (see the header).
#include "Engine/Frame/PlaceholderNonclient.h"

void FrameNonclientPress(FrameId, const void*, uint32_t) {}
void FrameNonclientMove(FrameId, const void*, uint32_t) {}
void FrameNonclientRelease(FrameId, const void*, uint32_t) {}
