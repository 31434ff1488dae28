// Stand-ins for the Direct3D 8 back end's handlers (see the header).
#include "Engine/Dx/DxHandlersPlaceholder.h"

namespace {
DxCmdHandler g_handlers[DDI_OPCODE_COUNT] = {};
void (*g_release)(DxDevice*, uint32_t, uint32_t) = nullptr;

uint32_t Run(uint32_t opcode, DxDevice* device, const DdiCommand* cmd) {
    DxCmdHandler h = g_handlers[opcode];
    return h ? h(device, cmd) : DDI_NOT_AVAILABLE;
}
void Release(DxDevice* device, uint32_t kind, uint32_t id) {
    if (g_release) g_release(device, kind, id);
}
}  // namespace

void DxPlaceholderSetHandler(uint32_t opcode, DxCmdHandler handler) {
    ASSERT_AT(opcode < DDI_OPCODE_COUNT, "DxHandlersPlaceholder", 19);
    g_handlers[opcode] = handler;
}
void DxPlaceholderSetRelease(void (*release)(DxDevice*, uint32_t, uint32_t)) { g_release = release; }
void DxPlaceholderReset() {
    for (auto& h : g_handlers) h = nullptr;
    g_release = nullptr;
}

uint32_t DxCmdClear(DxDevice* d, const DdiCommand* c) { return Run(DDI_CLEAR, d, c); }
uint32_t DxCmdSetClipPlanes(DxDevice* d, const DdiCommand* c) { return Run(DDI_CLIP_PLANES, d, c); }
uint32_t DxCmdDestroyWindow(DxDevice* d, const DdiCommand* c) { return Run(DDI_DESTROY_WINDOW, d, c); }
uint32_t DxCmdCopyToTexture(DxDevice* d, const DdiCommand* c) { return Run(DDI_COPY_TO_TEXTURE, d, c); }
uint32_t DxCmdSetCursor(DxDevice* d, const DdiCommand* c) { return Run(DDI_CURSOR, d, c); }
uint32_t DxCmdDestroyDevice(DxDevice* d, const DdiCommand* c) { return Run(DDI_DESTROY_DEVICE, d, c); }
uint32_t DxCmdDisableCaps(DxDevice* d, const DdiCommand* c) { return Run(DDI_DISABLE_CAPS, d, c); }
uint32_t DxCmdDriverInfo(DxDevice* d, const DdiCommand* c) { return Run(DDI_DRIVER_INFO, d, c); }
uint32_t DxCmdGetWindow(DxDevice* d, const DdiCommand* c) { return Run(DDI_GET_WINDOW, d, c); }
uint32_t DxCmdSetFog(DxDevice* d, const DdiCommand* c) { return Run(DDI_FOG, d, c); }
uint32_t DxCmdSetHaze(DxDevice* d, const DdiCommand* c) { return Run(DDI_HAZE, d, c); }
uint32_t DxCmdIme(DxDevice* d, const DdiCommand* c) { return Run(DDI_IME, d, c); }
uint32_t DxCmdCreateDevice(DxDevice* d, const DdiCommand* c) { return Run(DDI_CREATE_DEVICE, d, c); }
uint32_t DxCmdResetDevice(DxDevice* d, const DdiCommand* c) { return Run(DDI_RESET, d, c); }
uint32_t DxCmdPerfHud(DxDevice* d, const DdiCommand* c) { return Run(DDI_PERF_HUD, d, c); }
uint32_t DxCmdPresent(DxDevice* d, const DdiCommand* c) { return Run(DDI_END_FRAME, d, c); }
uint32_t DxCmdReadBack(DxDevice* d, const DdiCommand* c) { return Run(DDI_READ_BACK, d, c); }
uint32_t DxCmdValidate(DxDevice* d, const DdiCommand* c) { return Run(DDI_APPLY_PROPS, d, c); }
uint32_t DxCmdSetRenderTarget(DxDevice* d, const DdiCommand* c) { return Run(DDI_RENDER_TARGET, d, c); }
uint32_t DxCmdSetViewport(DxDevice* d, const DdiCommand* c) { return Run(DDI_VIEWPORT, d, c); }
uint32_t DxCmdDrawBatch(DxDevice* d, const DdiCommand* c) { return Run(DDI_DRAW_BATCH, d, c); }
uint32_t DxCmdAdapterInfo(DxDevice* d, const DdiCommand* c) { return Run(DDI_ADAPTER_INFO, d, c); }
uint32_t DxCmdAdapterMode(DxDevice* d, const DdiCommand* c) { return Run(DDI_ADAPTER_MODE, d, c); }
uint32_t DxCmdPerfGraph(DxDevice* d, const DdiCommand* c) { return Run(DDI_PERF_GRAPH, d, c); }
uint32_t DxCmdLoadTextures(DxDevice* d, const DdiCommand* c) { return Run(DDI_TEXTURE_REQUESTS, d, c); }
uint32_t DxCmdUpdateTextureRect(DxDevice* d, const DdiCommand* c) { return Run(DDI_TEXTURE_RECT, d, c); }

void DxBufferReleaseGeoset(DxDevice* d, uint32_t id) { Release(d, 4, id); }
void DxBufferReleaseVertexData(DxDevice* d, uint32_t id) { Release(d, 5, id); }
void DxPerfHudReleaseGraph(DxDevice* d, uint32_t id) { Release(d, 7, id); }
void DxTextureRelease(DxDevice* d, uint32_t id) { Release(d, 11, id); }

void DxDeviceRecordDestroy(DxDevice*) {}
