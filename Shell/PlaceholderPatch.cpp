// Placeholder of the self-patching, until it is built; its own code replaces
// this file. Starting another copy is not possible yet.
#include "Shell/PlaceholderPatch.h"

#include "Base/rtl/Log.h"

void OsPatchApply(const void*, uint32_t, const char16_t*, const char16_t*) {
    LogMsg(LOG_LEVEL_ERROR, u"Patch: starting another copy is not part of this build");
}
