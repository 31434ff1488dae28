// Stand-ins for the graphics modules not built yet (see the header).
#include "Engine/Gr/GrPlaceholder.h"

#include "Base/rtl/Assert.h"

namespace {
void (*g_trace)(const char*) = nullptr;
}  // namespace

void GrUpkeepNote(const char* name) {
    if (g_trace) g_trace(name);
}

void GrPlaceholderSetTrace(void (*trace)(const char*)) { g_trace = trace; }


namespace {
const float* TransGetDepthRowsNotBuilt(uint32_t, uint32_t, uint32_t) {
    FATAL("callback slot %d (%s) answered by a module not built", 39, "TransGetDepthRows");
    return nullptr;
}
}  // namespace

void GrPlaceholderFillCallbacks(DdiCallbackTable* t) {
    t->TransGetDepthRows = TransGetDepthRowsNotBuilt;
}
