// Placeholder of the frame models' quad builder: no models exist yet.
#include "Engine/Frame/PlaceholderContent.h"

#include "Base/rtl/Assert.h"

void* FrameContentAddColorQuad(FrameId frame, uint32_t layer, const float*, const float*, const uint8_t* color) {
    ASSERT(frame != 0 && layer < 10 && color);
    return nullptr;
}
