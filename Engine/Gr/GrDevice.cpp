// The graphics device: creation on a back end, the three command buffers
// and their flush, scenes and frames with the per-frame upkeep, and the
// device's state commands.
#include <cstring>

#include "Base/Os/OsStr.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Engine/Dx/DxHandlers.h"
#include "Engine/Dx9/Dx9Dev.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Gr/FntConvert.h"
#include "Engine/Gr/GrDebug.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrCube.h"
#include "Engine/Gr/GrDeviceInternal.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrUpkeepTrace.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgFmt.h"
#include "Platform/Window/PlatWindow.h"

namespace {

constexpr const char* kSrc = "GrDevice";

uint32_t            g_live = 0;
GrDevice*           g_default = nullptr;
// 0 means no choice has been made yet.
int32_t             g_chosen = 0;
GrDeviceRunObserver g_observer = nullptr;
float               g_filterAverage = 0.03f;
// Seconds that the frame time filter has taken in but not yet given back.
float               g_filterCarry = 0.0f;

DdiExecuteFn Entry(int32_t kind) {
    switch (kind) {
        case DDI_BACKEND_DX8: return DxDdiExecute;
        case DDI_BACKEND_DX9: return Dx9DdiExecute;
        case DDI_BACKEND_STUB: return DdiStubExecute;
        default: EdAssertFail("back-end kind 2, 3 or 4", kSrc, 37);
    }
}

// Hands a run of records to a back end with their address table current.
uint32_t Run(int32_t kind, uint32_t deviceId, uint32_t buffer, const void* data, uint32_t bytes,
             const DdiAddrTable* addrs) {
    DdiExecuteFn entry = Entry(kind);
    if (g_observer) g_observer(deviceId, buffer, data, bytes);
    // The previous table is put back afterwards, so a run started from inside another, such as a
    // direct command sent by a callback, leaves the outer run's addresses in force.
    const DdiAddrTable* previous = DdiAddrSetCurrent(addrs);
    const uint32_t      r = entry(deviceId, bytes, data);
    DdiAddrSetCurrent(previous);
    return r;
}

// While a buffer is being run, appends meant for it go to the next one, since growing it could
// move the records being read. In a flush, what is diverted from 0 to 1 or from 1 to 2 still goes
// out in the same pass; what is diverted from 2 to 0 waits for the next flush.
uint32_t Target(const GrDevice* d, uint32_t buffer) {
    ASSERT_AT(buffer < 3, kSrc, 53);
    return int32_t(buffer) == d->inFlight ? (buffer + 1) % 3 : buffer;
}

// Writes the size into the record's first word. The returned pointer holds only until the next
// append to the same buffer, which may move the bytes.
void* Append(GrDevice* d, uint32_t buffer, uint32_t size) {
    uint8_t* p = ArrayAppend(&d->buffers[Target(d, buffer)].bytes, size);
    memcpy(p, &size, 4);
    return p;
}

// Puts a record in buffer 2, which a flush runs after 0 and 1. Size and opcode are filled in and
// the caller sets the other fields. A size larger than T leaves room for data behind the record.
template <class T>
T* Cmd(GrDevice* d, uint32_t opcode, uint32_t size = sizeof(T)) {
    auto* r = static_cast<T*>(Append(d, 2, size));
    r->hdr.opcode = opcode;
    return r;
}

// Each buffer has its own address table, so an address must be made for the same buffer as the
// record that carries it. Both go through Target and so are diverted together.
DdiAddr Addr(GrDevice* d, uint32_t buffer, void* pointer) {
    return DdiAddrPut(&d->buffers[Target(d, buffer)].addrs, pointer);
}

GrIdObject* TextureFromHandle(HGrTexture texture) {
    GrIdObject* t = GrTextureIdObject(texture);
    ASSERT_AT(t && t->kind == GR_ID_TEXTURE, kSrc, 76);
    return t;
}

// The new object is referenced before the old one is released, so setting the same object again
// cannot destroy it. Null empties the slot.
void Replace(GrIdObject** slot, GrIdObject* object) {
    if (object) HandleObjectAddRef(object);
    if (*slot) HandleObjectRelease(*slot);
    *slot = object;
}

void EmptyCallback() {}

// A direct command: one record with its own address table, sent at once.
struct Direct {
    DdiAddrTable addrs;
    uint32_t     Send(int32_t kind, uint32_t deviceId, const void* record) {
        return Run(kind, deviceId, GR_BUFFER_NONE, record, static_cast<const DdiCommand*>(record)->size, &addrs);
    }
};

void ReadBackConvert(void* dst, uint32_t dstFormat, const uint32_t* dstSize, const void* src, uint32_t srcFormat,
                     const uint32_t* srcSize, uint32_t srcPitch) {
    const uint32_t bpp = ImgFmtGetBitsPerPixel(dstFormat);
    // Without a source the caller still gets defined pixels, all zero.
    if (!src) {
        memset(dst, 0, size_t(dstSize[0]) * dstSize[1] * bpp / 8);
        return;
    }
    // Nothing is scaled: only the area common to both images is converted, and pixels of a larger
    // destination outside it are left as they were.
    const ImgSize size = {dstSize[0] < srcSize[0] ? dstSize[0] : srcSize[0],
                          dstSize[1] < srcSize[1] ? dstSize[1] : srcSize[1]};
    if (!size.width || !size.height) return;
    ImgLevels      dstLevels[1] = {static_cast<uint8_t*>(dst)};
    ImgLevels      srcLevels[1] = {static_cast<uint8_t*>(const_cast<void*>(src))};
    // Destination rows are packed without padding: 1024 pixels of 32 bits give a pitch of 4096
    // bytes.
    const uint32_t dstPitch = dstSize[0] * bpp / 8;
    uint32_t       steps = 0;
    ImgBltLevels(dstLevels, nullptr, dstFormat, &dstPitch, srcLevels, nullptr, srcFormat, &srcPitch, size, 1, 0,
                 &steps);
}

}  // namespace

// ------------------------------------------------------------ the object

GrDevice::GrDevice() : GrIdObject(GR_ID_DEVICE) {
    ++g_live;
    GrDevicePropsInit(this);
    // The bottom entry of the fog stack. Top reads the last entry without a check, so the stack
    // must not become empty.
    ArrayAdd(&fog, GrFogState{});
    static const char16_t* const labels[2] = {u"Time", u"Smooth time"};
    static const uint32_t        colors[2] = {0xFF4040FFu, 0xFFFFFF00u};
    static const float           range[2] = {0.0f, 100.0f};
    frameGraph = GrPerfGraphCreateInternal(u"Frame Time (ms)", 2, labels, colors, range, 0, nullptr);
    // The first frame's time is measured from here.
    lastFrameEnd = TimeGetFileTime();
}

GrDevice::~GrDevice() {
    GrModelReleaseQueue(id);
    GrFontFrameUpdate();
    // Appended directly because the record is a bare header, without the hdr member Cmd expects.
    // It goes behind the records already in buffer 2, so those queued before it run first.
    static_cast<DdiCommand*>(Append(this, 2, sizeof(DdiCommand)))->opcode = DDI_DESTROY_DEVICE;
    GrDeviceFlushCommands(this);
    GrIdDeviceClosed(id);
    GrDebugViewRelease(debugView);
    debugView = nullptr;
    // The cursor and render target textures stay referenced until the destroy record has been
    // sent.
    Replace(&cursor, nullptr);
    Replace(&renderTarget, nullptr);
    MemFree(title);
    title = nullptr;
    if (frameGraph) HandleObjectRelease(frameGraph);
    frameGraph = nullptr;
    // Keeps a later call with a null handle from reaching a deleted device.
    if (g_default == this) g_default = nullptr;
    // These are shared between devices, so they are dropped with the last one.
    if (--g_live == 0) {
        GrTransDropViews();
        FntColorTableSweep(1);
    }
    // Flushes keep the data blocks for reuse, so they are freed one by one here.
    for (auto& b : buffers) {
        ArrayAdjustSize(&b.bytes, 0, 0);
        for (uint8_t* block : b.data.blocks) MemFree(block);
    }
}

GrDevice* GrDeviceDefault() { return g_default; }

// A null handle stands for the default device, which must then exist.
GrDevice* GrDeviceGet(HGrDevice handle) {
    if (handle) return GrIdFromHandle<GrDevice>(GR_ID_DEVICE, handle);
    ASSERT_AT(g_default, kSrc, 144);
    return g_default;
}

GrDevice* GrDeviceById(uint32_t id) {
    auto* d = GrIdGet<GrDevice>(GR_ID_DEVICE, id);
    ASSERT_AT(d, kSrc, 150);
    return d;
}

// --------------------------------------------------------- command buffers

void* GrDeviceAppendCommand(uint32_t deviceId, uint32_t buffer, uint32_t size) {
    // The size must cover the header, and multiples of 4 keep the following record aligned.
    ASSERT_AT(size >= sizeof(DdiCommand) && size % 4 == 0, kSrc, 157);
    return Append(GrDeviceById(deviceId), buffer, size);
}

// Unlike GrDeviceAppendCommand this writes no size word: the caller must fill the space with
// complete records, headers included.
void* GrDeviceReserveCommands(uint32_t deviceId, uint32_t buffer, uint32_t bytes) {
    ASSERT_AT(bytes % 4 == 0, kSrc, 162);
    GrDevice* d = GrDeviceById(deviceId);
    return ArrayAppend(&d->buffers[Target(d, buffer)].bytes, bytes);
}

DdiAddr GrDeviceAddr(uint32_t deviceId, uint32_t buffer, void* pointer) {
    return Addr(GrDeviceById(deviceId), buffer, pointer);
}

// Space for data that records point to. It comes from separate blocks, so a pointer stays good
// while later calls ask for more, until the flush that runs the buffer starts the blocks over.
void* GrDeviceCommandData(uint32_t deviceId, uint32_t buffer, uint32_t bytes) {
    GrDevice*  d = GrDeviceById(deviceId);
    GrCmdData& c = d->buffers[Target(d, buffer)].data;
    // Rounds up to 8 bytes, so 13 becomes 16 and the next piece stays aligned.
    bytes = (bytes + 7) & ~7u;
    // What does not fit moves on to the next block, and the rest of this one is unused until the
    // next flush.
    if (c.block < c.blocks.count && c.used + bytes > c.sizes.data[c.block]) {
        ++c.block;
        c.used = 0;
    }
    // A block kept from earlier use may be too small. A request larger than a whole block also
    // fails the test above, so this point is reached just after stepping to a new block, and
    // replacing it loses no data of this round.
    if (c.block < c.blocks.count && bytes > c.sizes.data[c.block]) {
        MemFree(c.blocks.data[c.block]);
        c.blocks.data[c.block] = static_cast<uint8_t*>(MemAlloc(bytes, 0, kSrc, 178));
        c.sizes.data[c.block] = bytes;
    }
    if (c.block == c.blocks.count) {
        // Small requests share a block of 65,536 bytes; one of 100,000 gets a block of exactly
        // that size.
        const uint32_t size = bytes > 65536 ? bytes : 65536;
        ArrayAdd(&c.blocks, static_cast<uint8_t*>(MemAlloc(size, 0, kSrc, 182)));
        ArrayAdd(&c.sizes, size);
    }
    uint8_t* p = c.blocks.data[c.block] + c.used;
    c.used += bytes;
    return p;
}

// An offset outlives appends that move the buffer, so callers can keep it and get the record back
// through GrDeviceCommandAt. It is good until the buffer is flushed.
uint32_t GrDeviceCommandOffset(uint32_t deviceId, uint32_t buffer) {
    GrDevice* d = GrDeviceById(deviceId);
    return d->buffers[Target(d, buffer)].bytes.count;
}

void* GrDeviceCommandAt(uint32_t deviceId, uint32_t buffer, uint32_t offset) {
    GrDevice*    d = GrDeviceById(deviceId);
    GrCmdBuffer& b = d->buffers[Target(d, buffer)];
    ASSERT_AT(offset + sizeof(DdiCommand) <= b.bytes.count, kSrc, 170);
    return b.bytes.data + offset;
}

void GrDeviceSetRunObserver(GrDeviceRunObserver observer) { g_observer = observer; }

// Runs the three buffers in order and empties them. With nothing queued the result is 1.
uint32_t GrDeviceFlushCommands(GrDevice* d) {
    // Flushes do not nest, so a callback that the back end makes during one must not flush the
    // same device.
    ASSERT_AT(d->inFlight == GR_BUFFER_NONE, kSrc, 168);
    // Done before the loop, so that whatever these two queue goes out with this flush.
    GrIdSendRequests(d->id);
    GrTextureFlushDirty();
    uint32_t result = 1;
    for (uint32_t i = 0; i < 3; ++i) {
        // From here on Target diverts appends away from this buffer, which is why it can simply be
        // emptied after its run.
        d->inFlight = int32_t(i);
        GrCmdBuffer& b = d->buffers[i];
        if (!b.bytes.count) continue;
        const uint32_t r = Run(d->backend, d->id, i, b.bytes.data, b.bytes.count, &b.addrs);
        // The count alone is reset; the storage stays for the next records.
        b.bytes.count = 0;
        DdiAddrClear(&b.addrs);
        b.data.block = 0;
        b.data.used = 0;
        result = r == DDI_OK;
    }
    d->inFlight = GR_BUFFER_NONE;
    GrIdClearRequests(d->id);
    return result;
}

// ------------------------------------------------------ creation, identity

int32_t GrSelectBackend() {
    // The choice is kept until GrSelectBackendForget, so the adapters are not asked again on each
    // call.
    if (g_chosen) return g_chosen;
    static const int32_t candidates[3] = {DDI_BACKEND_STUB, DDI_BACKEND_DX9, DDI_BACKEND_DX8};
    // The fallback when no candidate passes the tests in the loop.
    g_chosen = DDI_BACKEND_DX8;
    for (int32_t kind : candidates) {
        uint32_t          flags = 0;
        Direct            direct;
        DdiCmdAdapterInfo c = {{sizeof(DdiCmdAdapterInfo), DDI_ADAPTER_INFO}, 0, 0, 0, 0, 0};
        c.outCaps = DdiAddrPut(&direct.addrs, &flags);
        const uint32_t r = direct.Send(kind, 0, &c);
        // A candidate is passed over when its query fails or it reports flag 0x40000. The Direct3D
        // 9 one must also report 0x800000.
        if (r != DDI_OK || (flags & 0x40000)) continue;
        if (kind == DDI_BACKEND_DX9 && !(flags & 0x800000)) continue;
        g_chosen = kind;
        break;
    }
    return g_chosen;
}

void GrSelectBackendForget() { g_chosen = 0; }

const DdiCallbackTable* GrDeviceCallbacks() {
    // Built on the first call and shared by the devices. Being static, it keeps its address, so
    // back ends may hold on to the pointer they get at creation.
    static const DdiCallbackTable table = [] {
        DdiCallbackTable t = {};
        t.Empty = EmptyCallback;
        t.DeviceGetShaderConstants = DdiDeviceGetShaderConstants;
        t.DeviceGetProp = DdiDeviceGetProp;
        t.DeviceGetActivePropSet = DdiDeviceGetActivePropSet;
        t.DeviceGetParam = DdiDeviceGetParam;
        t.DeviceGetTitle = DdiDeviceGetTitle;
        t.DeviceSetProp = DdiDeviceSetProp;
        t.DeviceSelectPropSet = DdiDeviceSelectPropSet;
        t.DeviceNotifyReset = DdiDeviceNotifyReset;
        t.FvfProjectPositions = DdiFvfProjectPositions;
        t.ConvertFvf = DdiConvertFvf;
        t.GeosetGetIndices = DdiGeosetGetIndices;
        t.GeosetGetVertices = DdiGeosetGetVertices;
        t.IdSetLoaded = DdiIdSetLoaded;
        t.PerfAddCounter = GrPerfAddCounter;
        t.PerfGraphGetData = DdiPerfGraphGetData;
        t.PerfGraphSetValue = DdiPerfGraphSetValue;
        t.TransGetView = DdiTransGetView;
        t.MaterialGetTextures = DdiMaterialGetTextures;
        t.StageProgramGetPass = DdiStageProgramGetPass;
        t.MatConstRegister = GrMatConstRegister;
        t.MatConstGetName = DdiMatConstGetName;
        t.StageProgramGetFileChunk = DdiStageProgramGetFileChunk;
        t.PixelProgramGetData = DdiPixelProgramGetData;
        t.VertexProgramGetData = DdiVertexProgramGetData;
        t.StageProgramIsFileBased = DdiStageProgramIsFileBased;
        t.DynasetGetFormat = DdiDynasetGetFormat;
        t.DynasetGetIndexCount = DdiDynasetGetIndexCount;
        t.DynasetGetVertexCount = DdiDynasetGetVertexCount;
        t.DynasetOutputVertices = DdiDynasetOutputVertices;
        t.ModelGetTag = DdiModelGetTag;
        t.TransGetDepthRows = DdiTransGetDepthRows;
        t.TransGetPartMatrices = DdiTransGetPartMatrices;
        t.TransGetPartMatrices44 = DdiTransGetPartMatrices44;
        t.TransGetBumpMatrices = DdiTransGetBumpMatrices;
        t.TransGetStageMatrices = DdiTransGetStageMatrices;
        t.TextureDiscardPixels = DdiTextureDiscardPixels;
        t.TextureBlt = DdiTextureBlt;
        t.TextureBltRect = DdiTextureBltRect;
        t.TextureCubeBlt = DdiTextureCubeBlt;
        t.TextureGetLevelInfo = DdiTextureGetLevelInfo;
        t.TextureGetFormat = DdiTextureGetFormat;
        t.TextureGetKind = DdiTextureGetKind;
        t.TextureIsValid = DdiTextureIsValid;
        return t;
    }();
    return &table;
}

HGrDevice GrDeviceCreate(int32_t kind, uint32_t adapter, HGrDevice parent) {
    GrDevice* parentDevice = parent ? GrIdFromHandle<GrDevice>(GR_ID_DEVICE, parent) : nullptr;
    auto*     d = new GrDevice();
    // Kind 0 leaves the choice to GrSelectBackend.
    d->backend = kind ? kind : GrSelectBackend();
    if (parentDevice) {
        // Copied before the create record is flushed, so the back end can already read the
        // parent's settings and title through the callbacks.
        GrDevicePropsCopy(d, parentDevice);
        if (parentDevice->title) d->title = StrCloneA(parentDevice->title);
    }
    auto* c = Cmd<DdiCmdCreateDevice>(d, DDI_CREATE_DEVICE);
    c->adapter = adapter;
    c->callbacks = Addr(d, 2, const_cast<DdiCallbackTable*>(GrDeviceCallbacks()));
    // Creation happens inside this flush. On failure the device is deleted, which also sends a
    // destroy record, and the caller gets null.
    if (!GrDeviceFlushCommands(d)) {
        delete d;
        return nullptr;
    }
    // The first device created becomes the default and stays so until it is destroyed or another
    // is set.
    if (!g_default) g_default = d;
    ASSERT_AT(PropIsInteractive(), kSrc, 241);
    return HandleCreate(d, "HGrDevice", GR_KEY_DEVICE);
}

int32_t  GrDeviceGetBackend(HGrDevice device) { return GrDeviceGet(device)->backend; }
uint32_t GrDeviceIsCreated() { return g_default != nullptr; }
void     GrDeviceSetDefault(HGrDevice device) { g_default = GrIdFromHandle<GrDevice>(GR_ID_DEVICE, device); }
uint32_t GrDeviceGetDefaultId() { return g_default ? g_default->id : GR_ID_INVALID; }
uint32_t GrDeviceGetId(HGrDevice device) { return GrDeviceGet(device)->id; }
uint32_t GrDeviceLiveCount() { return g_live; }

uint32_t GrAdapterGetInfo(uint32_t kind, uint32_t adapter, uint32_t chars, char16_t* description,
                          uint32_t* capabilities, uint32_t* videoMemory) {
    // The outputs are cleared first, so a failed query leaves an empty name and zeros. Each of
    // them may be null.
    if (description && chars) description[0] = 0;
    if (capabilities) *capabilities = 0;
    if (videoMemory) *videoMemory = 0;
    const int32_t     k = kind ? int32_t(kind) : GrSelectBackend();
    Direct            direct;
    DdiCmdAdapterInfo c = {{sizeof(DdiCmdAdapterInfo), DDI_ADAPTER_INFO}, adapter, description ? chars : 0, 0, 0, 0};
    c.buffer = DdiAddrPut(&direct.addrs, description);
    c.outCaps = DdiAddrPut(&direct.addrs, capabilities);
    c.outVideoMemory = DdiAddrPut(&direct.addrs, videoMemory);
    return direct.Send(k, 0, &c) == DDI_OK;
}

uint32_t GrAdapterEnum(uint32_t kind, uint32_t adapter, uint32_t mode, uint32_t* width, uint32_t* height,
                       uint32_t* bits, uint32_t* refresh) {
    // Here the four outputs are required, unlike those of GrAdapterGetInfo.
    ASSERT_AT(width && height && bits && refresh, kSrc, 266);
    *width = *height = *bits = *refresh = 0;
    const int32_t     k = kind ? int32_t(kind) : GrSelectBackend();
    Direct            direct;
    DdiCmdAdapterMode c = {{sizeof(DdiCmdAdapterMode), DDI_ADAPTER_MODE}, adapter, mode, 0, 0, 0, 0};
    c.outWidth = DdiAddrPut(&direct.addrs, width);
    c.outHeight = DdiAddrPut(&direct.addrs, height);
    c.outBits = DdiAddrPut(&direct.addrs, bits);
    c.outRefresh = DdiAddrPut(&direct.addrs, refresh);
    return direct.Send(k, 0, &c) == DDI_OK;
}

// --------------------------------------------------------- scene and frame

void GrDeviceBeginScene(GrDevice* d) {
    d->frameOpen = 1;
    // Calls within an open scene have no further effect, so functions that need a scene can call
    // this freely. Pending changes are applied once, as the scene starts.
    if (!d->inScene) {
        GrDeviceApplyChanges(d);
        d->inScene = 1;
    }
}

uint32_t GrDeviceEndSceneInternal(GrDevice* d) {
    ASSERT_AT(d->inScene, kSrc, 289);
    // The flush comes first, so the queued records run before waiting models are let go and the
    // light slots are reset. frameOpen is left set, since one frame may hold several scenes.
    const uint32_t r = GrDeviceFlushCommands(d);
    GrModelReleaseQueue(d->id);
    GrLightResetSlots(d->id);
    d->inScene = 0;
    return r;
}

uint32_t GrDeviceEndScene(HGrDevice device) {
    GrDevice* d = GrDeviceGet(device);
    // Opens a scene if there is none, which meets the assertion in GrDeviceEndSceneInternal.
    GrDeviceBeginScene(d);
    return GrDeviceEndSceneInternal(d);
}

void GrDeviceClear(HGrDevice device, uint32_t flags, uint32_t color) {
    GrDevice* d = GrDeviceGet(device);
    GrDeviceBeginScene(d);
    // The debug view may replace the caller's flags and colour, so it gets them before the record
    // is filled.
    if (d->debugView) GrDebugViewAdjustClear(d->debugView, &flags, &color);
    auto* c = Cmd<DdiCmdClear>(d, DDI_CLEAR);
    c->flags = flags;
    c->color = color;
}

// Smooths frame times in seconds without losing any: what is held back goes into the carry, and an
// eighth of the carry is paid out each time. From the reset state, a frame of 0.05 moves the
// average to 0.0325, returns 0.0325 and carries 0.0175. A second one returns 0.036875 and carries
// 0.030625; both results and the carry add up to 0.1.
float GrDeviceFrameTimeFilter(float x) {
    // A long frame is passed on at once with the whole carry and leaves the average alone, so a
    // single stall does not distort the frames after it.
    if (x >= 0.25f) {
        const float r = x + g_filterCarry;
        g_filterCarry = 0.0f;
        return r;
    }
    g_filterAverage = g_filterAverage + (x - g_filterAverage) * 0.125f;
    const float t = g_filterAverage + g_filterCarry * 0.125f;
    g_filterCarry = g_filterCarry + (x - t);
    return t;
}

void GrDeviceFrameTimeFilterReset() {
    g_filterAverage = 0.03f;
    g_filterCarry = 0.0f;
}

uint32_t GrDeviceEndFrame(HGrDevice device) {
    GrDevice* d = GrDeviceGet(device);
    // A frame in which nothing was drawn gets a scene here, so it still applies changes and is
    // flushed.
    GrDeviceBeginScene(d);
    ASSERT_AT(d->frameOpen, kSrc, 333);
    if (d->frameGraph) {
        const uint64_t now = TimeGetFileTime();
        // File times count 100 ns units, so 166,667 of them become about 16.67 ms.
        const float    ms = float(now - d->lastFrameEnd) * 0.0001f;
        // The filter works in seconds, hence the conversion there and back.
        const float    sample[2] = {ms, GrDeviceFrameTimeFilter(ms * 0.001f) * 1000.0f};
        d->lastFrameEnd = now;
        GrPerfGraphAddSampleTo(d->frameGraph, sample);
    }
    // Queued before the scene ends, because the flush in GrDeviceEndSceneInternal is what sends
    // it. It tells the back end whether a reset was reported since the last such record.
    Cmd<DdiCmdWord>(d, DDI_END_FRAME)->value = d->resetInFrame;
    d->resetInFrame = 0;
    uint32_t r = 1;
    if (d->inScene) r = GrDeviceEndSceneInternal(d);
    d->frameOpen = 0;

    GrFontFrameUpdate();
    // Added before GrPerfFrameEnd, so the light count belongs to the frame being closed.
    GrPerfCounters[5] += GrLightTakeFrameMax();
    GrPerfFrameEnd();
    GrTextureResetWork();
    GrMaterialPollFiles();
    GrTextureUpdate();
    GrTextureCubeUpdate();
    FntColorTableSweep(0);
    return r;
}

// The end of a frame's upkeep without a frame: a frame that draws the same
// picture again is left out, but fonts, textures and material files still
// move on (what arrives changes the picture and the next frame draws).
void GrDeviceUpkeep() {
    // The same calls in the same order as at the end of GrDeviceEndFrame, without the light and
    // performance counters, which belong to a drawn frame. A step added there may be needed here
    // too.
    GrFontFrameUpdate();
    GrTextureResetWork();
    GrMaterialPollFiles();
    GrTextureUpdate();
    GrTextureCubeUpdate();
    FntColorTableSweep(0);
}

uint32_t GrDeviceReset(HGrDevice device) {
    GrDevice* d = GrDeviceGet(device);
    // The reset is sent directly and bypasses the buffers, so queued records must go out before
    // it.
    GrDeviceFlushCommands(d);
    Direct     direct;
    DdiCommand c = {sizeof(DdiCommand), DDI_RESET};
    direct.Send(d->backend, d->id, &c);
    // DdiDeviceNotifyReset raises the count too, so compare it for a change and not for a step of
    // one.
    return ++d->resetCount;
}

uint32_t GrDeviceGetResetCount(HGrDevice device) { return GrDeviceGet(device)->resetCount; }
uint32_t GrDeviceFrameOpen(HGrDevice device) { return GrDeviceGet(device)->frameOpen; }

bool GrDeviceSetFrameClip(HGrDevice device, const GrViewport* area) {
    const GrDevice* d = GrDeviceGet(device);
    // The zeros for a null area are not used: the back ends then get a null pointer. The call goes
    // straight to the back end and is not queued with the drawing commands.
    const float     a[4] = {area ? area->x0 : 0, area ? area->y0 : 0, area ? area->x1 : 0, area ? area->y1 : 0};
    switch (d->backend) {
        case DDI_BACKEND_DX8: return DxDdiSetFrameClip(d->id, area ? a : nullptr);
        case DDI_BACKEND_DX9: return Dx9DdiSetFrameClip(d->id, area ? a : nullptr);
        case DDI_BACKEND_STUB: return true;  // it draws nothing anywhere
        default: return false;
    }
}
uint32_t GrDeviceInScene(HGrDevice device) { return GrDeviceGet(device)->inScene; }

// ---------------------------------------------------------- state commands

namespace {
// Outside an open frame the record says not to apply the values yet, and pending bit 0x40, shared
// with haze, notes that they are outstanding.
void SendFog(GrDevice* d, uint32_t color, float start, float end) {
    auto* c = Cmd<DdiCmdFog>(d, DDI_FOG);
    c->color = color;
    c->start = start;
    c->end = end;
    c->applyNow = d->frameOpen;
    if (!d->frameOpen) d->pending |= 0x40;
}
void SendHaze(GrDevice* d, float start, float end) {
    auto* c = Cmd<DdiCmdHaze>(d, DDI_HAZE);
    c->start = start;
    c->end = end;
    c->applyNow = d->frameOpen;
    if (!d->frameOpen) d->pending |= 0x40;
}
GrFogState& Top(GrDevice* d) { return d->fog.data[d->fog.count - 1]; }
}  // namespace

void GrDeviceSetFog(HGrDevice device, uint32_t color, float start, float end) {
    GrDevice* d = GrDeviceGet(device);
    SendFog(d, color, start, end);
    // The top of the stack follows what was sent, so GrDevicePushFog saves the current values and
    // GrDevicePopFog can send them again.
    GrFogState& t = Top(d);
    t.color = color;
    t.fogStart = start;
    t.fogEnd = end;
}

void GrDeviceSetHaze(HGrDevice device, float start, float end) {
    GrDevice* d = GrDeviceGet(device);
    SendHaze(d, start, end);
    GrFogState& t = Top(d);
    t.hazeStart = start;
    t.hazeEnd = end;
}

uint32_t GrDevicePushFog(HGrDevice device) {
    GrDevice*        d = GrDeviceGet(device);
    // Copied out first, because the entry lies in the array that is about to grow and a reference
    // to it could dangle.
    const GrFogState top = Top(d);
    return ArrayAdd(&d->fog, top);
}

void GrDevicePopFog(HGrDevice device) {
    GrDevice* d = GrDeviceGet(device);
    // The bottom entry stays, as Top relies on it.
    ASSERT_AT(d->fog.count > 1, kSrc, 419);
    ArrayPopBack(&d->fog);
    const GrFogState& t = Top(d);
    // Popping changes just the device's own copy, so the uncovered values are sent to the back end
    // again.
    SendFog(d, t.color, t.fogStart, t.fogEnd);
    SendHaze(d, t.hazeStart, t.hazeEnd);
}

void GrDeviceSetClipPlanes(HGrDevice device, uint32_t count, const DdiPlane* planes) {
    GrDevice* d = GrDeviceGet(device);
    ASSERT_AT(count == 0 || planes, kSrc, 428);
    // The planes travel inside the record, 16 bytes each: three planes add 48 bytes. The caller's
    // array is free for reuse after the call.
    auto* c = Cmd<DdiCmdClipPlanes>(d, DDI_CLIP_PLANES, sizeof(DdiCmdClipPlanes) + 16 * count);
    c->applyNow = d->frameOpen;
    c->count = count;
    if (count) memcpy(c + 1, planes, 16 * count);
    if (!d->frameOpen) d->pending |= 0x2;
}

void GrDeviceSetViewport(HGrDevice device, const GrViewport& v) {
    GrDevice* d = GrDeviceGet(device);
    // Edges are fractions from 0 to 1 and must be in order; equal edges pass.
    ASSERT_AT(0.0f <= v.x0 && v.x0 <= v.x1 && v.x1 <= 1.0f, kSrc, 438);
    ASSERT_AT(0.0f <= v.y0 && v.y0 <= v.y1 && v.y1 <= 1.0f, kSrc, 439);
    auto* c = Cmd<DdiCmdViewport>(d, DDI_VIEWPORT);
    c->x0 = v.x0;
    c->y0 = v.y0;
    c->x1 = v.x1;
    c->y1 = v.y1;
    c->applyNow = d->frameOpen;
    if (!d->frameOpen) d->pending |= 0x40000;
}

void GrDeviceSetConstant(HGrDevice device, uint32_t index, const float value[4]) {
    GrDevice* d = GrDeviceGet(device);
    // Index 5 needs 6 entries. No record is queued: the back end reads the array through
    // DdiDeviceGetShaderConstants and sees the values as they are when it asks.
    ArrayGrowTo4(&d->constants, index + 1, true);
    memcpy(d->constants.data[index].v, value, 16);
}

void GrDeviceSetTitle(HGrDevice device, const char16_t* title) {
    GrDevice* d = GrDeviceGet(device);
    ASSERT_AT(title, kSrc, 457);
    // Allows four bytes for each UTF-16 unit and one for the terminator, so a title of 3 units
    // gets 13 bytes.
    const uint32_t n = 4 * StrLen(title) + 1;
    char*          t = static_cast<char*>(MemAlloc(n, 0, kSrc, 459));
    OsStrToNarrow(t, title, n);
    MemFree(d->title);
    d->title = t;
    d->pending |= 0x10000;
}

void GrDeviceSetDebugMode(HGrDevice device, uint32_t mode) {
    GrDevice* d = GrDeviceGet(device);
    ASSERT_AT(mode <= 5, kSrc, 468);
    // The old view goes before the new one is made. For modes 0 and 1 debugView becomes null,
    // which GrDeviceClear tests.
    GrDebugViewRelease(d->debugView);
    d->debugView = GrDebugViewCreate(mode);
    d->debugMode = int32_t(mode);
}

uint32_t GrDeviceGetDebugMode(HGrDevice device) { return uint32_t(GrDeviceGet(device)->debugMode); }

uint32_t GrDeviceDisableCaps(HGrDevice device, uint32_t bits) {
    GrDevice* d = GrDeviceGet(device);
    Cmd<DdiCmdWord>(d, DDI_DISABLE_CAPS)->value = bits;
    return GrDeviceFlushCommands(d);
}

uint32_t GrDeviceCopyToTexture(HGrDevice device, HGrTexture texture) {
    GrDevice* d = GrDeviceGet(device);
    ASSERT_AT(!d->inScene, kSrc, 484);
    Cmd<DdiCmdTexture>(d, DDI_COPY_TO_TEXTURE)->textureId = TextureFromHandle(texture)->id;
    return GrDeviceFlushCommands(d);
}

void* GrDeviceGetWindow(HGrDevice device) {
    GrDevice* d = GrDeviceGet(device);
    ASSERT_AT(!d->inScene, kSrc, 491);
    // Outstanding changes go in ahead of the query, so the window asked for reflects them.
    GrDeviceApplyChanges(d);
    void* window = nullptr;
    auto* c = Cmd<DdiCmdGetWindow>(d, DDI_GET_WINDOW);
    // The record holds the address of a local variable, so it must be run before this function
    // returns; the flush below does that. The result stays null if the back end writes nothing.
    c->outWindow = Addr(d, 2, &window);
    GrDeviceFlushCommands(d);
    return window;
}

namespace {

// Runs `plat` or `dx9` on the device's window (the one GrDeviceGetWindow
// gives): the window record is the back end's own, a window of the window
// layer for the Direct3D 8 back end, a game-window record for the Direct3D 9
// one. 1 when the device has a window its back end keeps.
uint32_t OnDeviceWindow(HGrDevice device, void (*plat)(PlatWindow*), void (*dx9)(Dx9Window*)) {
    void* window = GrDeviceGetWindow(device);
    if (!window) return 0;
    switch (GrDeviceGet(device)->backend) {
        case DDI_BACKEND_DX8: plat(static_cast<PlatWindow*>(window)); return 1;
        case DDI_BACKEND_DX9: dx9(static_cast<Dx9Window*>(window)); return 1;
        default: return 0;
    }
}

}  // namespace

uint32_t GrDeviceMinimizeWindow(HGrDevice device) {
    return OnDeviceWindow(device, PlatWindowMinimize, Dx9WindowMinimize);
}

uint32_t GrDeviceRestoreWindow(HGrDevice device) { return OnDeviceWindow(device, PlatWindowRestore, Dx9WindowRestore); }

uint32_t GrDeviceImeControl(HGrDevice device, uint32_t request, uint32_t arg1, uint32_t arg2) {
    GrDevice* d = GrDeviceGet(device);
    ASSERT_AT(!d->inScene, kSrc, 502);
    auto* c = Cmd<DdiCmdIme>(d, DDI_IME);
    c->request = request;
    c->arg1 = arg1;
    c->arg2 = arg2;
    return GrDeviceFlushCommands(d);
}

uint32_t GrDevicePrepareMaterial(HGrDevice device, HGrMaterial material) {
    GrDevice* d = GrDeviceGet(device);
    ASSERT_AT(!d->inScene, kSrc, 512);
    const uint32_t program = GrMaterialGetDrawProgram(material);
    // A material without a draw program has nothing to prepare, which counts as success.
    if (!program) return 1;
    Cmd<DdiCmdPrepareProgram>(d, DDI_PREPARE_PROGRAM)->programId = program;
    return GrDeviceFlushCommands(d);
}

uint32_t GrDeviceSetRenderTarget(HGrDevice device, HGrTexture texture, uint32_t depth) {
    GrDevice* d = GrDeviceGet(device);
    ASSERT_AT(texture || depth, kSrc, 521);
    GrIdObject* t = texture ? TextureFromHandle(texture) : nullptr;
    if (t) ASSERT_AT(!d->inScene, kSrc, 523);
    GrDeviceApplyChanges(d);
    // Sends what was queued for the old target before the switch. The old texture's reference is
    // dropped only after this.
    uint32_t r = GrDeviceFlushCommands(d);
    Replace(&d->renderTarget, t);
    auto* c = Cmd<DdiCmdRenderTarget>(d, DDI_RENDER_TARGET);
    c->textureId = t ? t->id : GR_ID_INVALID;
    c->depth = depth;
    GrDeviceBeginScene(d);
    // Going back to the device's own target ends the scene at once, so the switch is flushed here
    // and its result returned. With a texture the scene stays open for drawing into it, and the
    // result is that of the flush above.
    if (!t && d->inScene) r = GrDeviceEndSceneInternal(d);
    return r;
}

uint32_t GrDeviceSetCursor(HGrDevice device, HGrTexture texture, const uint32_t hotSpot[2]) {
    GrDevice* d = GrDeviceGet(device);
    ASSERT_AT(!d->inScene, kSrc, 537);
    GrDeviceApplyChanges(d);
    const uint32_t r = GrDeviceFlushCommands(d);
    GrIdObject*    t = texture ? TextureFromHandle(texture) : nullptr;
    // The texture is prepared now, ahead of the cursor record that names it.
    if (t) GrTexturePrepareForced(t);
    Replace(&d->cursor, t);
    auto* c = Cmd<DdiCmdCursor>(d, DDI_CURSOR);
    c->textureId = t ? t->id : GR_ID_INVALID;
    c->hotX = hotSpot ? hotSpot[0] : 0;
    c->hotY = hotSpot ? hotSpot[1] : 0;
    // The result of the flush made before the change: the cursor record itself waits for the next
    // flush.
    return r;
}

uint32_t GrDeviceReadPixels(HGrDevice device, uint32_t format, const uint32_t size[2], void* pixels) {
    GrDevice* d = GrDeviceGet(device);
    ASSERT_AT(pixels && format < IMG_FMT_COUNT, kSrc, 552);
    // Block-compressed formats are refused because ReadBackConvert works out its row pitch from
    // whole pixels.
    ASSERT_AT(!(ImgFmtGetFlags(format) & IMG_FMT_FLAG_BLOCKS), kSrc, 553);
    // Ends an open scene so that its drawing is done before the pixels are read.
    if (d->inScene) GrDeviceEndSceneInternal(d);
    auto* c = Cmd<DdiCmdReadBack>(d, DDI_READ_BACK);
    c->format = format;
    c->width = size[0];
    c->height = size[1];
    c->callback = Addr(d, 2, reinterpret_cast<void*>(&ReadBackConvert));
    // The buffer must hold the full size without row padding: 640 x 480 at 32 bits takes 1,228,800
    // bytes. It is filled during the flush below.
    c->pixels = Addr(d, 2, pixels);
    return GrDeviceFlushCommands(d);
}

uint32_t GrDeviceLoadTextures(HGrDevice device, uint32_t count, const HGrTexture* textures) {
    GrDevice*       d = GrDeviceGet(device);
    Array<uint32_t> ids(64);
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_AT(textures[i], kSrc, 567);
        ArrayAdd(&ids, TextureFromHandle(textures[i])->id);
    }
    // Only registers the request; the flush that follows sends it through GrIdSendRequests, so
    // loading need not wait for a draw.
    GrIdRequest(d->id, count, ids.data, 0xFFFFFFFFu);
    return GrDeviceFlushCommands(d);
}

// ---------------------------------------------------- callbacks of the device

const float* DdiDeviceGetShaderConstants(uint32_t device, uint32_t* count) {
    GrDevice* d = GrDeviceById(device);
    *count = d->constants.count;
    // Points into the device's own array, so it holds only until GrDeviceSetConstant grows that
    // array. With no constants it is null.
    return d->constants.count ? d->constants.data[0].v : nullptr;
}

uintptr_t DdiDeviceGetParam(uint32_t device) { return GrDeviceById(device)->parentWindow; }

// The string belongs to the device and is freed when the title is next set. An unset title gives a
// fixed text, so the result is not null.
const char* DdiDeviceGetTitle(uint32_t device) {
    const char* t = GrDeviceById(device)->title;
    return t ? t : "Untitled";
}

void DdiDeviceNotifyReset(uint32_t device) {
    GrDevice* d = GrDeviceById(device);
    // Kept until GrDeviceEndFrame puts it into the end-of-frame record and clears it.
    d->resetInFrame = 1;
    ++d->resetCount;
}
