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


#define GR_NOT_BUILT(slot, name) \
    void name##NotBuilt() { FATAL("callback slot %d (%s) answered by a module not built", slot, #name); }
#define GR_SLOTS(X) \
    X(41, TransGetPartMatrices44) X(42, TransGetBumpMatrices) X(43, TransGetStageMatrices)

namespace {
GR_SLOTS(GR_NOT_BUILT)
const float* TransGetDepthRowsNotBuilt(uint32_t, uint32_t, uint32_t) {
    FATAL("callback slot %d (%s) answered by a module not built", 39, "TransGetDepthRows");
    return nullptr;
}
}  // namespace

void GrPlaceholderFillCallbacks(DdiCallbackTable* t) {
    t->TransGetDepthRows = TransGetDepthRowsNotBuilt;
#define GR_FILL(slot, name) t->name = name##NotBuilt;
    GR_SLOTS(GR_FILL)
#undef GR_FILL
}
