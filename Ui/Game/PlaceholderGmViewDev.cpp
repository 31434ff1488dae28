// Placeholder of the game view's developer keys (see PlaceholderGmViewDev.h).
#include "Ui/Game/PlaceholderGmViewDev.h"

#include "Base/rtl/AssertAt.h"
#include "Client/State/PlaceholderCharSvc.h"

namespace {

constexpr const char* kSource = "GmView";
uint32_t g_offered = 0;

}  // namespace

uint32_t GmViewDevKey(FrameId, uint32_t, uint32_t) {
    // The assertion reports the fixed name and number given here, not its place in this file.
    ASSERT_AT(MsCliTestInstanceFlag8(), kSource, 2379);
    // Presses and releases share this one counter.
    ++g_offered;
    // 0 tells the caller that the key was not consumed.
    return 0;
}

uint32_t GmViewDevKeyUp(FrameId, uint32_t, uint32_t) {
    ASSERT_AT(MsCliTestInstanceFlag8(), kSource, 2608);
    ++g_offered;
    return 0;
}

void GmViewDevBindKeys(FrameId) {}

uint32_t GmViewDevPlaceholderOffered() { return g_offered; }
void     GmViewDevPlaceholderReset() { g_offered = 0; }
