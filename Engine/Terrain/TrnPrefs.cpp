/*
 * Holds two process-wide settings, clamps them on the way in, and pushes the texture quality to a
 * terrain on request.
 */
#include "Engine/Terrain/TrnPrefs.h"

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Terrain/Trn.h"

namespace {
constexpr const char* kSource = "TrnPrefs";
uint32_t gQuality = 2;
uint32_t gSecond = 1;

uint32_t Clamp(uint32_t value, uint32_t top, const char* what) {
    if (value <= top) return value;
    LogMsgA(LOG_LEVEL_ERROR, "Terrain: %s %u out of range, using %u", what, value, top);
    return top;
}
}  // namespace

uint32_t TrnPrefsGet(uint32_t which) {
    if (which == 2) return gQuality;
    ASSERT_AT(which == 1, kSource, __LINE__);
    return gSecond;
}

void TrnPrefsSet(uint32_t which, uint32_t value) {
    // An unknown `which` is ignored here, while TrnPrefsGet asserts on it.
    if (which == 2) gQuality = Clamp(value, 4, "texture quality");
    else if (which == 1) gSecond = Clamp(value, 3, "shadow preference");
}

uint32_t TrnPrefsApply(Terrain* terrain) {
    ASSERT_AT(terrain && terrain->kind == 0, kSource, __LINE__);
    // An unchanged quality causes no update. Otherwise the request and flag 4 are set before the
    // flush, so both are in place when it runs.
    if (terrain->tex.quality != gQuality) {
        TrnTexSetQuality(&terrain->tex, gQuality);
        TrnUpdateRequestRect(terrain, terrain->update.window, 0);
        terrain->update.flags |= 4;
        TrnUpdateFlush(terrain);
    }
    return gQuality;
}

void TrnPrefsReset() {
    gQuality = 2;
    gSecond = 1;
}
