// Stand-ins for the graphics modules not built yet (see the header).
#include "Engine/Gr/GrPlaceholder.h"

#include "Base/rtl/Assert.h"

namespace {
void (*g_trace)(const char*) = nullptr;
void Note(const char* name) { GrUpkeepNote(name); }
}  // namespace

void GrUpkeepNote(const char* name) {
    if (g_trace) g_trace(name);
}

void GrPlaceholderSetTrace(void (*trace)(const char*)) { g_trace = trace; }

void GrFontFrameUpdate() { Note("GrFontFrameUpdate"); }
uint32_t GrLightTakeFrameMax() {
    Note("GrLightTakeFrameMax");
    return 0;
}
void GrLightResetSlots(uint32_t) { Note("GrLightResetSlots"); }
void GrMaterialPollFiles() { Note("GrMaterialPollFiles"); }
void FntColorTableSweep(uint32_t freeAll) { Note(freeAll ? "FntColorTableSweep(all)" : "FntColorTableSweep"); }
void GrModelReleaseQueue(uint32_t) { Note("GrModelReleaseQueue"); }
void* GrDebugViewCreate(uint32_t) { return nullptr; }
void GrDebugViewRelease(void*) {}
void GrDebugViewAdjustClear(void*, uint32_t*, uint32_t*) {}
uint32_t GrMaterialGetDrawProgram(HGrMaterial) { return 0; }

#define GR_NOT_BUILT(slot, name) \
    void name##NotBuilt() { FATAL("callback slot %d (%s) answered by a module not built", slot, #name); }
#define GR_SLOTS(X)                                                                                 \
    X(0, MaterialGetTextures) X(10, DynasetGetFormat) X(11, DynasetGetIndexCount)                   \
    X(12, DynasetGetVertexCount) X(13, DynasetOutputVertices) X(19, ModelGetTag)                    \
    X(23, StageProgramGetPass) X(24, MatConstRegister) X(25, MatConstGetName)                       \
    X(26, StageProgramGetFileChunk) X(27, PixelProgramGetData) X(28, VertexProgramGetData)          \
    X(29, StageProgramIsFileBased) X(39, TransGetDepthRows) X(40, TransGetPartMatrices)            \
    X(41, TransGetPartMatrices44) X(42, TransGetBumpMatrices) X(43, TransGetStageMatrices)

namespace {
GR_SLOTS(GR_NOT_BUILT)
}

void GrPlaceholderFillCallbacks(DdiCallbackTable* t) {
#define GR_FILL(slot, name) t->name = name##NotBuilt;
    GR_SLOTS(GR_FILL)
#undef GR_FILL
}
