// Stand-ins for the Direct3D 9 back end's handlers (see the header).
#include "Engine/Dx9/Dx9HandlersPlaceholder.h"

#include "Base/rtl/AssertAt.h"

namespace {
Dx9CmdHandler g_handlers[DDI_OPCODE_COUNT] = {};
void (*g_release)(Dx9Device*, uint32_t, uint32_t) = nullptr;

uint32_t Run(uint32_t opcode, Dx9Device* device, const DdiCommand* cmd) {
    Dx9CmdHandler h = g_handlers[opcode];
    return h ? h(device, cmd) : DDI_NOT_AVAILABLE;
}
void Release(Dx9Device* device, uint32_t kind, uint32_t id) {
    if (g_release) g_release(device, kind, id);
}
}  // namespace

void Dx9PlaceholderSetHandler(uint32_t opcode, Dx9CmdHandler handler) {
    ASSERT_AT(opcode < DDI_OPCODE_COUNT, "Dx9HandlersPlaceholder", 21);
    g_handlers[opcode] = handler;
}
void Dx9PlaceholderSetRelease(void (*release)(Dx9Device*, uint32_t, uint32_t)) { g_release = release; }
void Dx9PlaceholderReset() {
    for (auto& h : g_handlers) h = nullptr;
    g_release = nullptr;
}

#define DX9_DEFINE(name, op) \
    uint32_t name(Dx9Device* d, const DdiCommand* c) { return Run(op, d, c); }
DX9_DEVICE_HANDLERS(DX9_DEFINE)
#undef DX9_DEFINE

void Dx9TextureDestroy(Dx9Device* d, uint32_t id) { Release(d, 11, id); }
void Dx9BufferReleaseGeoset(Dx9Device* d, uint32_t id) { Release(d, 4, id); }
void Dx9BufferReleaseVertexData(Dx9Device* d, uint32_t id) { Release(d, 5, id); }
void Dx9PerfHudReleaseGraph(Dx9Device* d, uint32_t id) { Release(d, 7, id); }

void Dx9DeviceRecordDestroy(Dx9Device*) {}
