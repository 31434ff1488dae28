// The Direct3D 9 back end's command entry: the design of the Direct3D 8
// entry, with the Direct3D 9 answers for unassigned opcodes, lost devices and
// draw batches.
#include <new>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Platform/Posix/PlatThread.h"

namespace {

constexpr const char* kSrc = "Dx9Ddi";

Array<Dx9Device*> g_devices{64};
int32_t           g_owner = 0;
DdiCallbackTable  g_callbacks = {};

void TrimTable() {
    while (g_devices.count && !g_devices.data[g_devices.count - 1]) --g_devices.count;
    if (!g_devices.count) g_owner = 0;
}

uint32_t ReleaseId(Dx9Device* device, const DdiCommand* cmd) {
    auto* r = reinterpret_cast<const DdiCmdReleaseId*>(cmd);
    switch (r->kind) {
        case 4: Dx9BufferReleaseGeoset(device, r->id); break;
        case 5: Dx9BufferReleaseVertexData(device, r->id); break;
        case 7: Dx9PerfHudReleaseGraph(device, r->id); break;
        case 8: Dx9ProgramRelease(device, r->id); break;
        case 11: Dx9TextureDestroy(device, r->id); break;
        default: EdAssertFail("release of an id kind the back end does not keep", kSrc, 34);
    }
    return DDI_OK;
}

}  // namespace

const DdiCallbackTable* Dx9DdiCallbacks() { return &g_callbacks; }
uint32_t                Dx9DdiTableLength() { return g_devices.count; }

uint32_t Dx9DdiExecute(uint32_t deviceId, uint32_t bytes, const void* first) {
    const int32_t self = PlatThreadId();
    if (!g_owner) g_owner = self;
    ASSERT_AT(g_owner == self, kSrc, 47);
    ArrayGrowTo4(&g_devices, deviceId + 1, true);

    const uint32_t fpu = DdiFpuEnterSingle();
    uint32_t       result = DDI_OK;
    auto*          p = static_cast<const uint8_t*>(first);
    uint32_t       remain = bytes;
    while (remain) {
        ASSERT_AT(remain >= sizeof(DdiCommand), kSrc, 55);
        auto* cmd = reinterpret_cast<const DdiCommand*>(p);
        ASSERT_AT(cmd->size >= sizeof(DdiCommand), kSrc, 57);
        uint32_t   take = cmd->size;
        Dx9Device* dev = deviceId < g_devices.count ? g_devices.data[deviceId] : nullptr;
        uint32_t   r = DDI_OK;
        switch (cmd->opcode) {
            case DDI_DESTROY_DEVICE:
                r = Dx9CmdDestroyDevice(dev, cmd);
                if (dev) {
                    Dx9DeviceRecordDestroy(dev);
                    dev->~Dx9Device();
                    MemFree(dev);
                    g_devices.data[deviceId] = nullptr;
                }
                TrimTable();
                break;
            case DDI_CREATE_DEVICE: {
                auto* c = reinterpret_cast<const DdiCmdCreateDevice*>(cmd);
                auto* table = DdiAddrAs<const DdiCallbackTable>(c->callbacks);
                ASSERT_AT(table && !dev, kSrc, 77);
                g_callbacks = *table;
                void* block = MemAlloc(sizeof(Dx9Device), 2, kSrc, 79);
                dev = new (block) Dx9Device{};
                dev->deviceId = deviceId;
                g_devices.data[deviceId] = dev;
                r = Dx9CmdCreateDevice(dev, cmd);
                break;
            }
            case DDI_DRAW_BATCH: {
                // The length is taken as it stands; a batch never takes less
                // than its own record, so a broken length cannot stall the run.
                uint32_t length = cmd->size >= sizeof(DdiCmdDrawBatch)
                                      ? reinterpret_cast<const DdiCmdDrawBatch*>(cmd)->length
                                      : cmd->size;
                take = length > cmd->size ? length : cmd->size;
                if (dev && (dev->lost || dev->needsReset) && dev->inScene)
                    r = DDI_OK;
                else
                    r = Dx9CmdDrawBatch(dev, cmd);
                break;
            }
            case DDI_DRAW_TEXTURES:
            case DDI_DRAW_DYNAMIC:
            case DDI_DRAW_GEOSET:
                EdAssertFail("Encountered draw command outside of draw batch", kSrc, 101);
            case DDI_ADAPTER_INFO:
                r = Dx9CmdAdapterInfo(nullptr, cmd);
                TrimTable();
                break;
            case DDI_RELEASE_ID: r = ReleaseId(dev, cmd); break;
            case DDI_PREPARE_PROGRAM:
                if (!dev || !dev->d3dDevice)
                    r = DDI_NO_DEVICE;
                else if (dev->lost)
                    r = DDI_LOST;
                else
                    r = Dx9CmdPrepareProgram(dev, cmd);
                break;
            case DDI_TEXTURE_REQUESTS:
                if (dev && dev->d3dDevice && !dev->lost) Dx9CmdLoadTextures(dev, cmd);
                r = DDI_OK;
                break;
            case DDI_TEXTURE_RECT:
                if (dev && dev->lost)
                    Dx9TextureDestroy(dev, reinterpret_cast<const DdiCmdTextureRect*>(cmd)->textureId);
                else
                    Dx9CmdUpdateTextureRect(dev, cmd);
                r = DDI_OK;
                break;
            case DDI_CLEAR: r = Dx9CmdClear(dev, cmd); break;
            case DDI_CLIP_PLANES: r = Dx9CmdSetClipPlanes(dev, cmd); break;
            case DDI_DESTROY_WINDOW: r = Dx9CmdDestroyWindow(dev, cmd); break;
            case DDI_COPY_TO_TEXTURE: r = Dx9CmdCopyToTexture(dev, cmd); break;
            case DDI_CURSOR: r = Dx9CmdSetCursor(dev, cmd); break;
            case DDI_DISABLE_CAPS: r = Dx9CmdDisableCaps(dev, cmd); break;
            case DDI_DRIVER_INFO: r = Dx9CmdDriverInfo(dev, cmd); break;
            case DDI_GET_WINDOW: r = Dx9CmdGetWindow(dev, cmd); break;
            case DDI_FOG: r = Dx9CmdSetFog(dev, cmd); break;
            case DDI_HAZE: r = Dx9CmdSetHaze(dev, cmd); break;
            case DDI_IME: r = Dx9CmdIme(dev, cmd); break;
            case DDI_RESET: r = Dx9CmdResetDevice(dev, cmd); break;
            case DDI_PERF_HUD: r = Dx9CmdPerfHud(dev, cmd); break;
            case DDI_END_FRAME: r = Dx9CmdPresent(dev, cmd); break;
            case DDI_READ_BACK: r = Dx9CmdReadBack(dev, cmd); break;
            case DDI_APPLY_PROPS: r = Dx9CmdValidate(dev, cmd); break;
            case DDI_RENDER_TARGET: r = Dx9CmdSetRenderTarget(dev, cmd); break;
            case DDI_VIEWPORT: r = Dx9CmdSetViewport(dev, cmd); break;
            case DDI_ADAPTER_MODE: r = Dx9CmdAdapterMode(dev, cmd); break;
            case DDI_LIGHT: r = Dx9CmdSetLight(dev, cmd); break;
            case DDI_PERF_GRAPH: r = Dx9CmdPerfGraph(dev, cmd); break;
            default: r = DDI_REFUSED; break;  // 19, 25, 31 and above 34
        }
        result = DdiFoldResult(r);
        if (take > remain) take = remain;
        p += take;
        remain -= take;
    }
    DdiFpuRestore(fpu);
    return result;
}
