// The Direct3D 8 back end's command entry: one device record per engine
// device id, one calling thread, every record of a run dispatched to its
// handler and the handlers' results folded into one.
#include <new>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Engine/Dx/DdiEntry.h"
#include "Engine/Dx/DxHandlers.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Dx/DxDevice.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Platform/Posix/PlatThread.h"

namespace {

// Walks a run of variable-length command records and calls the handler for each opcode with the
// device found under the run's id. DxDdiExecute ties the caller to the owning thread and lets
// g_entry choose the hooked or plain form of the loop. The loop itself creates and destroys device
// records, so the table can change in the middle of a run. The device table, callbacks and test
// hooks all sit in g_entry, which has no lock here and relies on the single-thread rule.
constexpr const char* kSrc = "DxDdi";

DdiEntry<DxDevice> g_entry;      // DdiDeviceTable and the test hooks
// 0 means no thread owns the back end; the next DxDdiExecute call then claims it.
int32_t            g_owner = 0;  // DdiThreadOwner

// Runs after a device was destroyed or an adapter query. When Trim returns true the ownership is
// dropped as well, so a different thread may make the next call.
void TrimTable() {
    if (g_entry.Trim()) g_owner = 0;
}

uint32_t ReleaseId(DxDevice* device, const DdiCommand* cmd) {
    auto* r = reinterpret_cast<const DdiCmdReleaseId*>(cmd);
    // The same kinds as the switch below: 4, 5 and 7 to 11. A kind such as 6 is never passed to
    // the hook, so it reaches the assertion even while a test hook is set.
    const bool kept = (r->kind >= 4 && r->kind <= 5) || (r->kind >= 7 && r->kind <= 11);
    if (kept && g_entry.HookedRelease()) {
        g_entry.HookedRelease()(device, r->kind, r->id);
        return DDI_OK;
    }
    switch (r->kind) {
        case 4: DxBufferReleaseGeoset(device, r->id); break;
        case 5: DxBufferReleaseVertexData(device, r->id); break;
        case 7: DxPerfHudReleaseGraph(device, r->id); break;
        case 8: DxProgramRelease(device, r->id); break;
        case 9: DxShaderReleasePixel(device, r->id); break;
        case 10: DxShaderReleaseVertex(device, r->id); break;
        case 11: DxTextureRelease(device, r->id); break;
        default: EdAssertFail("release of an id kind the back end does not keep", kSrc, 36);
    }
    return DDI_OK;
}

// The records of one run, compiled hooked and plain (DdiEntry::Execute).
template <bool kHooked>
uint32_t RunRecords(uint32_t deviceId, const uint8_t* p, uint32_t remain) {
    uint32_t result = DDI_OK;
    while (remain) {
        ASSERT_AT(remain >= sizeof(DdiCommand), kSrc, 57);
        auto*    cmd = reinterpret_cast<const DdiCommand*>(p);
        // A record of size 0 would leave p and remain unchanged and the loop would never end.
        ASSERT_AT(cmd->size >= sizeof(DdiCommand), kSrc, 59);
        // Limits the step to the bytes left, because remain is unsigned and would wrap below 0. A
        // size of 64 with 40 bytes left steps 40 and ends the run.
        uint32_t take = cmd->size < remain ? cmd->size : remain;
        // Looked up anew for each record, since a create or destroy record earlier in the same run
        // changes the table entry.
        DxDevice* dev = g_entry.At(deviceId);
#define CALL(handler, device) g_entry.Call<kHooked>(handler, cmd->opcode, (device), cmd)
        bool      skipped = false;
        uint32_t  r = DDI_OK;
        switch (cmd->opcode) {
            case DDI_CLEAR: r = CALL(DxCmdClear, dev); break;
            case DDI_CLIP_PLANES: r = CALL(DxCmdSetClipPlanes, dev); break;
            case DDI_DESTROY_WINDOW: r = CALL(DxCmdDestroyWindow, dev); break;
            case DDI_COPY_TO_TEXTURE: r = CALL(DxCmdCopyToTexture, dev); break;
            case DDI_CURSOR: r = CALL(DxCmdSetCursor, dev); break;
            case DDI_DESTROY_DEVICE:
                // The handler runs while the record still exists, and the record is torn down
                // after it. With no device under this id the handler gets null and the teardown is
                // skipped.
                r = CALL(DxCmdDestroyDevice, dev);
                if (dev) {
                    DxDeviceRecordDestroy(dev);
                    // The record was built by placement new in a MemAlloc block, so the destructor
                    // and the free are separate steps; plain delete would not match.
                    dev->~DxDevice();
                    MemFree(dev);
                    // Cleared before TrimTable, so that the table no longer shows a deleted device
                    // when it is trimmed.
                    g_entry.devices.data[deviceId] = nullptr;
                }
                TrimTable();
                break;
            case DDI_DISABLE_CAPS: r = CALL(DxCmdDisableCaps, dev); break;
            case DDI_DRIVER_INFO: r = CALL(DxCmdDriverInfo, dev); break;
            case DDI_GET_WINDOW: r = CALL(DxCmdGetWindow, dev); break;
            case DDI_FOG: r = CALL(DxCmdSetFog, dev); break;
            case DDI_HAZE: r = CALL(DxCmdSetHaze, dev); break;
            case DDI_IME: r = CALL(DxCmdIme, dev); break;
            case DDI_CREATE_DEVICE: {
                auto* c = reinterpret_cast<const DdiCmdCreateDevice*>(cmd);
                auto* table = DdiAddrAs<const DdiCallbackTable>(c->callbacks);
                ASSERT_AT(table, kSrc, 90);
                // One table serves every device: the struct is copied, and a later create replaces
                // it for the devices that already exist.
                g_entry.callbacks = *table;
                ASSERT_AT(!dev, kSrc, 92);
                void* block = MemAlloc(sizeof(DxDevice), 2, kSrc, 93);
                dev = new (block) DxDevice{};
                dev->deviceId = deviceId;
                // Entered before the handler runs, so code called from it can already find the
                // device through DxDdiDevice.
                g_entry.devices.data[deviceId] = dev;
                r = CALL(DxCmdCreateDevice, dev);
                break;
            }
            case DDI_RESET: r = CALL(DxCmdResetDevice, dev); break;
            case DDI_PERF_HUD: r = CALL(DxCmdPerfHud, dev); break;
            case DDI_END_FRAME: r = CALL(DxCmdPresent, dev); break;
            case DDI_READ_BACK: r = CALL(DxCmdReadBack, dev); break;
            case DDI_APPLY_PROPS: r = CALL(DxCmdValidate, dev); break;
            case DDI_RENDER_TARGET: r = CALL(DxCmdSetRenderTarget, dev); break;
            case DDI_VIEWPORT: r = CALL(DxCmdSetViewport, dev); break;
            case DDI_DRAW_BATCH: {
                ASSERT_AT(cmd->size >= sizeof(DdiCmdDrawBatch), kSrc, 108);
                // A batch has two sizes: size covers at least its header and length the whole
                // batch. Stepping by length passes over everything inside, which is the handler's
                // to read; a draw record met by this loop itself is therefore an error.
                uint32_t length = reinterpret_cast<const DdiCmdDrawBatch*>(cmd)->length;
                ASSERT_AT(length >= sizeof(DdiCmdDrawBatch) && length <= remain, kSrc, 110);
                take = length;
                // needsReset is set, for one, by a failed buffer creation or lock. The batch is
                // still stepped over, but its handler does not run.
                if (dev && dev->needsReset)
                    skipped = true;
                else
                    r = CALL(DxCmdDrawBatch, dev);
                break;
            }
            case DDI_DRAW_TEXTURES:
            case DDI_DRAW_DYNAMIC:
            case DDI_DRAW_GEOSET:
                EdAssertFail("Encountered draw command outside of draw batch", kSrc, 121);
            case DDI_ADAPTER_INFO:
                // An adapter query belongs to no device, so the handler gets null whatever id the
                // run was sent with.
                r = CALL(DxCmdAdapterInfo, nullptr);
                TrimTable();
                break;
            case DDI_ADAPTER_MODE: r = CALL(DxCmdAdapterMode, dev); break;
            case DDI_RELEASE_ID: r = ReleaseId(dev, cmd); break;
            case DDI_LIGHT: r = CALL(DxCmdSetLight, dev); break;
            case DDI_PERF_GRAPH: r = CALL(DxCmdPerfGraph, dev); break;
            case DDI_PREPARE_PROGRAM: r = CALL(DxCmdPrepareProgram, dev); break;
            case DDI_TEXTURE_REQUESTS:
                // The handler's result is dropped, so a failed texture load does not show in the
                // result of the run.
                CALL(DxCmdLoadTextures, dev);
                r = DDI_OK;
                break;
            case DDI_TEXTURE_RECT:
                if (dev && dev->lost)
                    skipped = true;
                else
                    r = CALL(DxCmdUpdateTextureRect, dev);
                break;
            default: EdAssertFail("unassigned device command", kSrc, 141);
        }
#undef CALL
        // A skipped record leaves the result as it was, which is DDI_OK if nothing ran before it.
        if (!skipped) result = DdiFoldResult(r);
        p += take;
        remain -= take;
    }
    return result;
}

}  // namespace

const DdiCallbackTable* DxDdiCallbacks() { return &g_entry.callbacks; }
uint32_t                DxDdiTableLength() { return g_entry.devices.count; }
DxDevice*               DxDdiDevice(uint32_t device) { return g_entry.At(device); }

void DxDdiTestSetHandler(uint32_t opcode, DxCmdHandler handler) {
    ASSERT_AT(opcode < DDI_OPCODE_COUNT, kSrc, 19);
    g_entry.SetHandler(opcode, handler);
}
void DxDdiTestSetRelease(void (*release)(DxDevice*, uint32_t, uint32_t)) { g_entry.SetRelease(release); }
void DxDdiTestReset() { g_entry.ResetHooks(); }
// Clears the owner without touching the device table, so a test can go on from another thread.
void DxDdiTestReleaseOwner() { g_owner = 0; }

// Limits drawing to an area of the back buffer, or lifts the limit when area is null. False means
// there is no such device or no back buffer to measure the area against.
bool DxDdiSetFrameClip(uint32_t deviceId, const float* area) {
    DxDevice* d = g_entry.At(deviceId);
    if (!d) return false;
    if (!d->d3dDevice) return true;  // nothing is drawn before it exists
    GfxDevice* core = d->d3dDevice->Core();
    if (!area) {
        core->SetFrameClip(nullptr);
        return true;
    }
    const GfxSurface* back = core->BackBuffer();
    if (!back) return false;
    // The area is converted with the back buffer's present size, so the pixel rectangle does not
    // follow a later change of that size.
    const GfxRect clip = DdiFrameClipPixels(area, back->Width(), back->Height());
    core->SetFrameClip(&clip);
    return true;
}

uint32_t DxDdiExecute(uint32_t deviceId, uint32_t bytes, const void* first) {
    const int32_t self = PlatThreadId();
    // The first caller becomes the owner, and calls from any other thread fail the assertion until
    // the ownership is dropped.
    if (!g_owner) g_owner = self;
    ASSERT_AT(g_owner == self, kSrc, 49);
    auto* p = static_cast<const uint8_t*>(first);
    // The choice between hooked and plain is made once per run, before the first record, and holds
    // for all of its records.
    return g_entry.Execute(deviceId, [&](bool hooked) {
        return hooked ? RunRecords<true>(deviceId, p, bytes) : RunRecords<false>(deviceId, p, bytes);
    });
}
