// Stand-ins for the Direct3D 8 back end's handlers (see the header).
#include "Engine/Dx/DxHandlersPlaceholder.h"

namespace {
DxCmdHandler g_handlers[DDI_OPCODE_COUNT] = {};
void (*g_release)(DxDevice*, uint32_t, uint32_t) = nullptr;

// The opcode indexes the table unchecked, so callers must pass one below DDI_OPCODE_COUNT. An
// empty entry answers DDI_NOT_AVAILABLE.
uint32_t Run(uint32_t opcode, DxDevice* device, const DdiCommand* cmd) {
    DxCmdHandler h = g_handlers[opcode];
    return h ? h(device, cmd) : DDI_NOT_AVAILABLE;
}
}  // namespace

void DxPlaceholderSetHandler(uint32_t opcode, DxCmdHandler handler) {
    ASSERT_AT(opcode < DDI_OPCODE_COUNT, "DxHandlersPlaceholder", 19);
    g_handlers[opcode] = handler;
}
void DxPlaceholderSetRelease(void (*release)(DxDevice*, uint32_t, uint32_t)) { g_release = release; }
// An out-of-range opcode gives null here, where the setter asserts.
DxCmdHandler DxPlaceholderHandler(uint32_t opcode) { return opcode < DDI_OPCODE_COUNT ? g_handlers[opcode] : nullptr; }
bool DxPlaceholderReleaseHook(DxDevice* device, uint32_t kind, uint32_t id) {
    if (!g_release) return false;
    g_release(device, kind, id);
    return true;
}
// Handlers and release hook are process-wide, so they stay in force for later callers until this
// clears both.
void DxPlaceholderReset() {
    for (auto& h : g_handlers) h = nullptr;
    g_release = nullptr;
}

uint32_t DxCmdDrawBatch(DxDevice* d, const DdiCommand* c) { return Run(DDI_DRAW_BATCH, d, c); }

