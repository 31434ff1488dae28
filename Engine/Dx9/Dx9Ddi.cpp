// The Direct3D 9 back end's command entry: the design of the Direct3D 8
// entry, with the Direct3D 9 answers for unassigned opcodes, lost devices and
// draw batches.
#include <new>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Engine/Dx/DdiEntry.h"
#include "Engine/Dx9/Dx9DdiTestHook.h"
#include "Engine/Dx9/Dx9Device.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Platform/Posix/PlatThread.h"

namespace {

// Walks a buffer of variable-length command records and passes each to a handler for a device kept
// in a table by id. Dx9DdiExecute ties the back end to one thread, then g_entry picks the hooked
// or the plain build of RunRecords, which looks the device up afresh for each record. The device
// record is allocated and freed here, around the create and destroy handlers, so handlers work on
// a record they do not own. The callbacks copied at creation are shared by all devices and reach
// the other sources through Dx9DdiCallbacks.
constexpr const char* kSrc = "Dx9Ddi";

DdiEntry<Dx9Device> g_entry;  // the device records and the test hooks
// Zero means unclaimed: the next Dx9DdiExecute takes it for its own thread.
int32_t             g_owner = 0;

void TrimTable() {
    // When Trim reports true the owner is forgotten, so a later run may come from another thread
    // without tripping the assertion in Dx9DdiExecute.
    if (g_entry.Trim()) g_owner = 0;
}

void Release(Dx9Device* device, uint32_t kind, uint32_t id) {
    // This hook is tested at run time, unlike the handler hooks, which are compiled in or out of
    // RunRecords.
    if (g_entry.HookedRelease()) {
        g_entry.HookedRelease()(device, kind, id);
        return;
    }
    switch (kind) {
        case 4: Dx9BufferReleaseGeoset(device, id); break;
        case 5: Dx9BufferReleaseVertexData(device, id); break;
        case 7: Dx9PerfHudReleaseGraph(device, id); break;
        case 8: Dx9ProgramRelease(device, id); break;
        case 11: Dx9TextureDestroy(device, id); break;
        default: break;
    }
}

uint32_t ReleaseId(Dx9Device* device, const DdiCommand* cmd) {
    auto* r = reinterpret_cast<const DdiCmdReleaseId*>(cmd);
    // The kind is checked before Release, so an unknown one asserts even while a release hook is
    // set. Both switches must list the same kinds: one added here alone would be accepted and then
    // dropped without a word by the default in Release.
    switch (r->kind) {
        case 4: case 5: case 7: case 8: case 11: Release(device, r->kind, r->id); break;
        default: EdAssertFail("release of an id kind the back end does not keep", kSrc, 34);
    }
    return DDI_OK;
}

// The handler of an opcode, or a test's own in the hooked run.
#define DX9_CALL(name, op, dev, cmd) g_entry.Call<kHooked>(name, (op), (dev), (cmd))

// The records of one run, compiled hooked and plain (DdiEntry::Execute).
template <bool kHooked>
uint32_t RunRecords(uint32_t deviceId, const uint8_t* p, uint32_t remain) {
    // Overwritten by each record, so the caller gets the folded result of the last one. An earlier
    // failure does not stop the run, and an empty run gives DDI_OK.
    uint32_t result = DDI_OK;
    while (remain) {
        ASSERT_AT(remain >= sizeof(DdiCommand), kSrc, 55);
        auto* cmd = reinterpret_cast<const DdiCommand*>(p);
        // A smaller size would step into the middle of this header, and a size of zero would never
        // advance.
        ASSERT_AT(cmd->size >= sizeof(DdiCommand), kSrc, 57);
        uint32_t   take = cmd->size;
        // Looked up per record because a create or destroy earlier in the same run changes the
        // slot.
        Dx9Device* dev = g_entry.At(deviceId);
        uint32_t   r = DDI_OK;
        switch (cmd->opcode) {
            case DDI_DESTROY_DEVICE:
                r = DX9_CALL(Dx9CmdDestroyDevice, DDI_DESTROY_DEVICE, dev, cmd);
                // The block came from MemAlloc with placement new, so the destructor and MemFree
                // stand in for delete. The slot is cleared before TrimTable looks at the table,
                // which then holds no freed pointer.
                if (dev) {
                    Dx9DeviceRecordDestroy(dev);
                    dev->~Dx9Device();
                    MemFree(dev);
                    g_entry.devices.data[deviceId] = nullptr;
                }
                TrimTable();
                break;
            case DDI_CREATE_DEVICE: {
                auto* c = reinterpret_cast<const DdiCmdCreateDevice*>(cmd);
                auto* table = DdiAddrAs<const DdiCallbackTable>(c->callbacks);
                // The slot must be empty: a second create for the same id would overwrite the
                // pointer and leak the first record.
                ASSERT_AT(table && !dev, kSrc, 77);
                g_entry.callbacks = *table;
                void* block = MemAlloc(sizeof(Dx9Device), 2, kSrc, 79);
                dev = new (block) Dx9Device{};
                // The id and the slot are filled before the handler runs, since property callbacks
                // are made with d->deviceId. The record stays in the table even if the handler
                // fails, until a destroy command frees it.
                dev->deviceId = deviceId;
                g_entry.devices.data[deviceId] = dev;
                r = DX9_CALL(Dx9CmdCreateDevice, DDI_CREATE_DEVICE, dev, cmd);
                break;
            }
            case DDI_DRAW_BATCH: {
                // The length is taken as it stands; a batch never takes less
                // than its own record, so a broken length cannot stall the run.
                uint32_t length = cmd->size >= sizeof(DdiCmdDrawBatch)
                                      ? reinterpret_cast<const DdiCmdDrawBatch*>(cmd)->length
                                      : cmd->size;
                // With a size of 64 and a length of 480, for a record that holds a full
                // DdiCmdDrawBatch, 480 bytes are stepped over, so the draw records inside never
                // reach this switch.
                take = length > cmd->size ? length : cmd->size;
                // Within an open scene a lost device swallows the batch and reports success. With
                // no scene open the handler runs even then.
                if (dev && (dev->lost || dev->needsReset) && dev->inScene)
                    r = DDI_OK;
                else
                    r = DX9_CALL(Dx9CmdDrawBatch, DDI_DRAW_BATCH, dev, cmd);
                break;
            }
            case DDI_DRAW_TEXTURES:
            case DDI_DRAW_DYNAMIC:
            case DDI_DRAW_GEOSET:
                EdAssertFail("Encountered draw command outside of draw batch", kSrc, 101);
            case DDI_ADAPTER_INFO:
                r = DX9_CALL(Dx9CmdAdapterInfo, DDI_ADAPTER_INFO, nullptr, cmd);
                TrimTable();
                break;
            case DDI_RELEASE_ID: r = ReleaseId(dev, cmd); break;
            case DDI_PREPARE_PROGRAM:
                // A failed first creation leaves the device both missing and lost; the missing
                // device is tested first, so the answer is DDI_NO_DEVICE.
                if (!dev || !dev->d3dDevice)
                    r = DDI_NO_DEVICE;
                else if (dev->lost)
                    r = DDI_LOST;
                else
                    r = DX9_CALL(Dx9CmdPrepareProgram, DDI_PREPARE_PROGRAM, dev, cmd);
                break;
            case DDI_TEXTURE_REQUESTS:
                if (dev && dev->d3dDevice && !dev->lost) DX9_CALL(Dx9CmdLoadTextures, DDI_TEXTURE_REQUESTS, dev, cmd);
                r = DDI_OK;
                break;
            case DDI_TEXTURE_RECT:
                if (dev && dev->lost)
                    Release(dev, 11, reinterpret_cast<const DdiCmdTextureRect*>(cmd)->textureId);
                else
                    DX9_CALL(Dx9CmdUpdateTextureRect, DDI_TEXTURE_RECT, dev, cmd);
                r = DDI_OK;
                break;
            case DDI_CLEAR: r = DX9_CALL(Dx9CmdClear, DDI_CLEAR, dev, cmd); break;
            case DDI_CLIP_PLANES: r = DX9_CALL(Dx9CmdSetClipPlanes, DDI_CLIP_PLANES, dev, cmd); break;
            case DDI_DESTROY_WINDOW: r = DX9_CALL(Dx9CmdDestroyWindow, DDI_DESTROY_WINDOW, dev, cmd); break;
            case DDI_COPY_TO_TEXTURE: r = DX9_CALL(Dx9CmdCopyToTexture, DDI_COPY_TO_TEXTURE, dev, cmd); break;
            case DDI_CURSOR: r = DX9_CALL(Dx9CmdSetCursor, DDI_CURSOR, dev, cmd); break;
            case DDI_DISABLE_CAPS: r = DX9_CALL(Dx9CmdDisableCaps, DDI_DISABLE_CAPS, dev, cmd); break;
            case DDI_DRIVER_INFO: r = DX9_CALL(Dx9CmdDriverInfo, DDI_DRIVER_INFO, dev, cmd); break;
            case DDI_GET_WINDOW: r = DX9_CALL(Dx9CmdGetWindow, DDI_GET_WINDOW, dev, cmd); break;
            case DDI_FOG: r = DX9_CALL(Dx9CmdSetFog, DDI_FOG, dev, cmd); break;
            case DDI_HAZE: r = DX9_CALL(Dx9CmdSetHaze, DDI_HAZE, dev, cmd); break;
            case DDI_IME: r = DX9_CALL(Dx9CmdIme, DDI_IME, dev, cmd); break;
            case DDI_RESET: r = DX9_CALL(Dx9CmdResetDevice, DDI_RESET, dev, cmd); break;
            case DDI_PERF_HUD: r = DX9_CALL(Dx9CmdPerfHud, DDI_PERF_HUD, dev, cmd); break;
            case DDI_END_FRAME: r = DX9_CALL(Dx9CmdPresent, DDI_END_FRAME, dev, cmd); break;
            case DDI_READ_BACK: r = DX9_CALL(Dx9CmdReadBack, DDI_READ_BACK, dev, cmd); break;
            case DDI_APPLY_PROPS: r = DX9_CALL(Dx9CmdValidate, DDI_APPLY_PROPS, dev, cmd); break;
            case DDI_RENDER_TARGET: r = DX9_CALL(Dx9CmdSetRenderTarget, DDI_RENDER_TARGET, dev, cmd); break;
            case DDI_VIEWPORT: r = DX9_CALL(Dx9CmdSetViewport, DDI_VIEWPORT, dev, cmd); break;
            case DDI_ADAPTER_MODE: r = DX9_CALL(Dx9CmdAdapterMode, DDI_ADAPTER_MODE, dev, cmd); break;
            case DDI_LIGHT: r = DX9_CALL(Dx9CmdSetLight, DDI_LIGHT, dev, cmd); break;
            case DDI_PERF_GRAPH: r = DX9_CALL(Dx9CmdPerfGraph, DDI_PERF_GRAPH, dev, cmd); break;
            default: r = DDI_REFUSED; break;  // 19, 25, 31 and above 34
        }
        result = DdiFoldResult(r);
        // A batch length may exceed what is left. With 40 bytes remaining and a take of 64, the
        // unsigned subtraction would wrap and the loop would read on past the buffer.
        if (take > remain) take = remain;
        p += take;
        remain -= take;
    }
    return result;
}

#undef DX9_CALL

}  // namespace

const DdiCallbackTable* Dx9DdiCallbacks() { return &g_entry.callbacks; }

void Dx9DdiTestSetHandler(uint32_t opcode, Dx9CmdHandler handler) {
    ASSERT_AT(opcode < DDI_OPCODE_COUNT, kSrc, 60);
    g_entry.SetHandler(opcode, handler);
}
void Dx9DdiTestSetRelease(void (*release)(Dx9Device*, uint32_t, uint32_t)) { g_entry.SetRelease(release); }
void Dx9DdiTestReset() { g_entry.ResetHooks(); }
uint32_t   Dx9DdiTableLength() { return g_entry.devices.count; }
Dx9Device* Dx9DdiDevice(uint32_t device) { return g_entry.At(device); }

// False means no device record or no back buffer. Before the Direct3D device exists the area is
// accepted but not remembered. A null area removes the clip; otherwise the pixels come from the
// back buffer's size at this call.
bool Dx9DdiSetFrameClip(uint32_t deviceId, const float* area) {
    Dx9Device* d = g_entry.At(deviceId);
    if (!d) return false;
    if (!d->d3dDevice) return true;  // nothing is drawn before it exists
    GfxDevice* core = d->d3dDevice;
    if (!area) {
        core->SetFrameClip(nullptr);
        return true;
    }
    const GfxSurface* back = core->BackBuffer();
    if (!back) return false;
    const GfxRect clip = DdiFrameClipPixels(area, back->Width(), back->Height());
    core->SetFrameClip(&clip);
    return true;
}

uint32_t Dx9DdiExecute(uint32_t deviceId, uint32_t bytes, const void* first) {
    // The id of the calling thread, asked of the system once per thread.
    static thread_local const int32_t self = PlatThreadId();
    // Nothing here takes a lock: the device table, the callbacks and the records rely on a single
    // owner thread.
    if (!g_owner) g_owner = self;
    ASSERT_AT(g_owner == self, kSrc, 47);
    auto* p = static_cast<const uint8_t*>(first);
    return g_entry.Execute(deviceId, [&](bool hooked) {
        return hooked ? RunRecords<true>(deviceId, p, bytes) : RunRecords<false>(deviceId, p, bytes);
    });
}
