// Placeholder of the frame content layers: no models exist yet.
#include "Engine/Frame/PlaceholderContent.h"

#include "Base/rtl/Assert.h"

void* FrameContentAddColorQuad(FrameId frame, uint32_t layer, const float*, const float*, const uint8_t* color) {
    ASSERT(frame != 0 && layer < 10 && color);
    return nullptr;
}

void FrameContentOnRect(FrameId frame, uint32_t mode) { ASSERT(frame != 0 && mode < 5); }
void FrameContentOnState(FrameId frame, uint32_t, uint32_t) { ASSERT(frame != 0); }
void FrameContentPass(float seconds) { ASSERT(seconds >= 0.0f); }
int32_t FrameContentCollectLayer(FrameId frame, uint32_t layer, void**, uint32_t) {
    ASSERT(frame != 0 && layer < 10);
    return -1;
}
void FrameContentDrawModels(uint32_t count, void* const* models) { ASSERT(count == 0 || models); }
