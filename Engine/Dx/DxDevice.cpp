// The Direct3D 8 device of one engine device: creation, loss and reset,
// property changes, the frame (lazy scene, present, pacing, frame sync),
// clear, fog and haze, clip planes, viewport, render targets, copies and
// read-back.
#include "Engine/Dx/DxDevice.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Base/Exe/EdError.h"
#include "Base/Os/OsInput.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Dx/DxBuffer.h"
#include "Engine/Dx/DxFfShader.h"
#include "Engine/Dx/DxHandlers.h"
#include "Engine/Dx/DxStage.h"
#include "Engine/Dx/DxTexture.h"
#include "Engine/Dx/DxWindow.h"
#include "Engine/Img/ImgFmt.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Platform/Posix/PlatThread.h"

namespace {

// The shader state of a device goes and comes with its Direct3D objects.
void ShadRelease(DxDevice* d) {
    if (d->shad) DxShadReleaseAll(d->shad);
}
// The record is made once and outlives a device reset. DxDeviceShad comes before the light loop
// because it copies the current device pointer into the record; the lights would otherwise go to
// the pointer of an earlier device. Slots with Type 0 hold no light and are skipped.
void ShadSetup(DxDevice* d) {
    if (!d->shad) d->shad = new DxShadDevice;
    DxShadDevice* s = DxDeviceShad(d);
    DxShadResetConsts(s);
    // The lights of the fixed-function pipeline died with the old device:
    // they are placed again from the copies (draws switch them on).
    if (s->d3d)
        for (uint32_t slot = 0; slot < 32; ++slot)
            if (s->lights[slot].Type != 0) s->d3d->SetLight(slot, &s->lights[slot]);
}

}  // namespace

// The HUD entries start null, so the code below tests a hook before it calls it.
DxDeviceHooks g_dxDeviceHooks = {
    .releaseShaders = ShadRelease, .setupShaders = ShadSetup, .drawHud = nullptr, .destroyHud = nullptr,
    .hudTabKey = nullptr, .hudSysChar = nullptr};

namespace {

const char kSrc[] = "DxDevice";

// Set while DxDeviceApplyChanges or DxCmdDestroyDevice runs. Both assert that it is clear on
// entry, so neither can run inside the other, for instance from a window message raised by their
// own window calls.
uint32_t g_applying = 0;
// Counts devices whose windowMode is not 1. DxCmdCreateDevice adds one, and DxDeviceApplyChanges
// takes the device out before a mode change and puts it back after, so a change from mode 2 to
// mode 1 lowers the count by one.
uint32_t g_visibleWindows = 0;
bool     g_deviceInfoLogged = false;

// Time in units of 100 ns from a clock that does not jump when the system time is set. 1.5 s gives
// 1 * 10000000 + 500000000 / 100 = 15000000.
uint64_t RealNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 10000000u + uint64_t(ts.tv_nsec) / 100u;
}
uint64_t (*g_now)() = RealNow;
void (*g_sleep)(uint32_t) = PlatSleep;

// For calls whose failure has no recovery path here. The line is a number the caller passes in,
// reported along with the result code.
void Check(HRESULT r, int line) {
    if (GfxFailed(r)) {
        char text[64];
        snprintf(text, sizeof text, "!FAILED(result), result = 0x%x", uint32_t(r));
        EdAssertFail(text, kSrc, line);
    }
}

// Fetched again at each use, so no pointer to an earlier table is kept. Single entries may be
// null, which is why the helpers below test them.
const DdiCallbackTable& Cb() { return *DxDdiCallbacks(); }

// The value is zeroed first, so callers that ignore the result, such as the refresh rate and the
// texture base level, read 0 when there is no callback.
bool GetProp(const DxDevice* d, uint32_t prop, uint32_t* value) {
    *value = 0;
    return Cb().DeviceGetProp && Cb().DeviceGetProp(d->deviceId, prop, value);
}
// Falls back to the device's own windowMode when there is no callback; the property sets are
// numbered like the window modes.
uint32_t ActiveSet(const DxDevice* d) {
    uint32_t set = d->windowMode;
    if (Cb().DeviceGetActivePropSet) Cb().DeviceGetActivePropSet(d->deviceId, &set);
    return set;
}
void SetProp(const DxDevice* d, uint32_t set, uint32_t prop, uint32_t value) {
    if (Cb().DeviceSetProp) Cb().DeviceSetProp(d->deviceId, set, prop, value, 0);
}
void PerfAdd(uint32_t index, uint64_t value) {
    if (Cb().PerfAddCounter) Cb().PerfAddCounter(index, DxBytes32(value));
}
uint32_t WindowId(const DxDevice* d) { return d->window ? DxWindowId(d) : 0; }

// 24-bit RGB counts as 32-bit too, so the memory estimate in DxCmdPresent takes 4 bytes a pixel
// for it.
bool Is32(uint32_t format) {
    return format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

// The pointer is cleared as well as released, so a second call does nothing and the null tests
// elsewhere see that the surface must be fetched or made again.
void Release(GfxSurface*& s) {
    if (s) s->Release();
    s = nullptr;
}

// The read-back form of a back-buffer format.
uint32_t BackBufferImgFormat(uint32_t format) {
    // The X formats lay out their bits like the A formats and share their read-back form; their
    // top bits carry no alpha.
    switch (format) {
        case D3DFMT_R8G8B8: return IMG_FMT_RGB888;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: return IMG_FMT_ARGB8888;
        case D3DFMT_R5G6B5: return IMG_FMT_RGB565;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: return IMG_FMT_ARGB1555;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4: return IMG_FMT_ARGB4444;
        default: EdAssertFail("back buffer of a format without a read-back form", kSrc, 90);
    }
}

// ------------------------------------------------------------ frame sync

void SyncRelease(DxDevice* d) {
    // A slot may be half built, so each texture is tested by itself. The emptied ring also
    // switches the pacing off, since both steps below return on an empty ring.
    for (DxFrameSyncSlot& s : d->syncRing) {
        if (s.target) s.target->Release();
        if (s.system) s.system->Release();
    }
    d->syncRing.clear();
    d->syncClearSlot = d->syncCopySlot = 0;
}

// Builds the small textures that pace the frame, with one slot unless the ring already has some. A
// failure drops the whole ring and the device goes on without pacing; it is not an error for the
// caller.
void SyncBuild(DxDevice* d) {
    if ((d->adapter.compatFlags & DX_COMPAT_NO_FRAME_SYNC) || !(d->adapter.capFlags & DX_CAP_RT_TEXTURES)) return;
    if (d->syncRing.empty()) d->syncRing.push_back({nullptr, nullptr});
    const D3DFORMAT f = D3DFORMAT((d->adapter.compatFlags & DX_COMPAT_RT16_NEEDS_BB16) ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5);
    bool ok = true;
    for (DxFrameSyncSlot& s : d->syncRing) {
        // Both textures use the same format and size because CopyRects neither converts nor
        // stretches. The render target must live in the default pool, so it has to be freed before
        // a device reset.
        if (!s.target && GfxFailed(d->d3dDevice->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, f, D3DPOOL_DEFAULT, &s.target)))
            ok = false;
        if (ok && !s.system && GfxFailed(d->d3dDevice->CreateTexture(4, 4, 1, 0, f, D3DPOOL_SYSTEMMEM, &s.system)))
            ok = false;
        if (!ok) break;
    }
    if (!ok) SyncRelease(d);
    d->syncClearSlot = d->syncCopySlot = 0;
}

// First half of the pacing, run when a scene opens: a 4 by 4 target is cleared on the device, and
// SyncCopyStep later copies such a target to system memory. The copy has to wait for the clear, so
// the processor cannot run far ahead of the device.
void SyncClearStep(DxDevice* d) {
    if (d->syncRing.empty() || !d->syncOn || d->windowMode == 1) return;
    const uint32_t n = uint32_t(d->syncRing.size());
    // Both positions move together and SyncBuild starts both at 0, so they name the same slot in a
    // frame. With one slot, (0 + 1) % 1 stays 0; with three they go 0, 1, 2, 0.
    d->syncClearSlot = (d->syncClearSlot + 1) % n;
    d->syncCopySlot = (d->syncCopySlot + 1) % n;
    DxFrameSyncSlot& s = d->syncRing[d->syncClearSlot];
    if (!s.target || !s.system) return;
    GfxSurface *target = nullptr, *depth = nullptr, *level = nullptr;
    // The current target is fetched so it can be put back. The getters add a reference, which the
    // two releases below give up.
    d->d3dDevice->GetRenderTarget(&target);
    if (!d->noDepth) d->d3dDevice->GetDepthStencilSurface(&depth);
    if (!GfxFailed(s.target->GetSurfaceLevel(0, &level))) {
        d->d3dDevice->SetRenderTarget(level, nullptr);
        d->d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00u, 1.0f, 0);
        level->Release();
    }
    d->d3dDevice->SetRenderTarget(target, depth);
    Release(target);
    Release(depth);
    // SetRenderTarget resets the viewport to the whole target, so the device's own viewport has to
    // be set again.
    DxDeviceSetViewport(d);
}

// Second half of the pacing, called from DxCmdPresent after EndScene; the assertion holds it to
// that order.
void SyncCopyStep(DxDevice* d) {
    if (d->syncRing.empty() || !d->syncOn || d->windowMode == 1 || d->lost) return;
    ASSERT_AT(!d->inScene, kSrc, 150);
    DxFrameSyncSlot& s = d->syncRing[d->syncCopySlot];
    if (!s.target || !s.system) return;
    GfxSurface *from = nullptr, *to = nullptr;
    // If the second lookup fails, the first surface is still held, so both are released below
    // whatever happened.
    if (!GfxFailed(s.target->GetSurfaceLevel(0, &from)) && !GfxFailed(s.system->GetSurfaceLevel(0, &to)))
        d->d3dDevice->CopyRects(from, nullptr, 0, to, nullptr);  // a refusal leaves the pacing off, which is fine
    Release(from);
    Release(to);
}

// ------------------------------------------------------------- creation

void LogDeviceInfo(DxDevice* d) {
    if (g_deviceInfoLogged) return;
    // Set before the query, so a failed query is not repeated for later devices.
    g_deviceInfoLogged = true;
    GfxDirect3D8* d3d = DxBindGet();
    D3DADAPTER_IDENTIFIER8 id{};
    if (!d3d || GfxFailed(d3d->GetAdapterIdentifier(d->adapter.ordinal, D3DENUM_NO_WHQL_LEVEL, &id))) return;
    char text[1024];
    // The version packs four 16-bit parts, highest first: 0x0004000E000A0001 prints as
    // 4.14.0010.0001.
    const uint64_t v = id.DriverVersion;
    // Adding 0x80000, half a megabyte, before the shift rounds the memory to the nearest megabyte
    // instead of down.
    snprintf(text, sizeof text,
             "VendorId    = 0x%04x\r\nDeviceId    = 0x%04x\r\nVersion     = %u.%u.%04u.%04u\r\nDescription = %s\r\n"
             "Compat      = 0x%08x\r\nVidMem      = %u MB\r\n",
             id.VendorId, id.DeviceId, uint32_t(v >> 48 & 0xFFFF), uint32_t(v >> 32 & 0xFFFF),
             uint32_t(v >> 16 & 0xFFFF), uint32_t(v & 0xFFFF), id.Description, d->adapter.compatFlags,
             uint32_t((d->adapter.videoMemory + 0x80000) >> 20));
    EdLogBlock("DirectX Device Info", text);
}

// One attempt at a device. CreateDevice may write into the parameters, so it gets a copy and the
// next attempt starts from the same values. The device pointer of d changes on success alone.
HRESULT TryCreate(DxDevice* d, uint32_t behaviour, D3DPRESENT_PARAMETERS* pp) {
    GfxDirect3D8* d3d = DxBindGet();
    GfxDevice8*   dev = nullptr;
    D3DPRESENT_PARAMETERS copy = *pp;
    const HRESULT r = d3d->CreateDevice(d->adapter.ordinal, D3DDEVTYPE(d->adapter.deviceType), d->window, behaviour,
                                        &copy, &dev);
    if (!GfxFailed(r)) d->d3dDevice = dev;
    return r;
}

}  // namespace

uint32_t DxDeviceApplying() { return g_applying; }
uint32_t DxDeviceVisibleWindows() { return g_visibleWindows; }

// The test for zero keeps the count from wrapping when more windows go than were counted. The last
// one to go posts the quit.
void DxDeviceWindowGone() {
    if (g_visibleWindows && --g_visibleWindows == 0) OsInputPostQuit();  // process priority: nothing to lower here
}

// A null argument puts the real clock or the real sleep back. The clock must count in units of 100
// ns, as DxCmdPresent divides by 10000 to get milliseconds.
void DxDeviceSetClock(uint64_t (*now100ns)(), void (*sleepMs)(uint32_t)) {
    g_now = now100ns ? now100ns : RealNow;
    g_sleep = sleepMs ? sleepMs : PlatSleep;
}

// The shader record keeps copies of the device's settings, and this brings them up to date, so
// shader code should get its record from here after a setting changes. It returns null before
// ShadSetup has made the record, and an unrefreshed record while there is no Direct3D device.
DxShadDevice* DxDeviceShad(DxDevice* d) {
    DxShadDevice* s = d->shad;
    if (!s || !d->d3dDevice) return s;
    s->d3d = d->d3dDevice;
    s->callbacks = DxDdiCallbacks();
    s->deviceId = d->deviceId;
    s->caps = d->adapter.capFlags;
    s->compat = d->adapter.compatFlags;
    // A stage count of 0 is taken as 1, so there is at least one texture stage to work with.
    s->textureStages = d->adapter.stageCount ? d->adapter.stageCount : 1;
    s->lost = d->lost != 0;
    s->fogOn = d->fogOn != 0;
    s->hazeOn = d->hazeOn != 0;
    s->trilinear = d->trilinear != 0;
    s->fogColour = d->fogColour;
    return s;
}

// Frees what the record itself owns. Clearing syncRing drops the pointers without releasing the
// textures, so DxCmdDestroyDevice has to run first.
void DxDeviceRecordDestroy(DxDevice* d) {
    delete d->shad;
    d->shad = nullptr;
    d->geosetCache.clear();
    d->vertexDataCache.clear();
    d->clipPlanes.clear();
    d->syncRing.clear();
    d->textures.clear();
}

// The stencil bit comes from the depth format the device really got, not from the adapter, so the
// caps are reported again after each successful creation or reset.
void DxDeviceReportCaps(DxDevice* d) {
    SetProp(d, ActiveSet(d), 19, d->adapter.capFlags | (d->hasStencil ? uint32_t(DX_CAP_STENCIL) : 0u));
}

// Creates the device, or resets it if there is one, and returns 1 on success. On failure it sets
// lost and returns 0. Direct3D refuses a reset while default-pool objects are alive, so what the
// device holds is released first and rebuilt in the common tail.
uint32_t DxDeviceCreateOrReset(DxDevice* d) {
    // 1. What does not survive a reset.
    DxCursorRelease(d);
    DxBufferReleaseAll(d);
    if (g_dxDeviceHooks.releaseShaders) g_dxDeviceHooks.releaseShaders(d);
    // False marks a reset, and DxTexturesRecreate brings the textures back further down;
    // DxCmdDestroyDevice passes true.
    DxTexturesRelease(d, false);
    Release(d->targetDepth);
    d->targetDepthWidth = d->targetDepthHeight = 0;

    // 2-3.
    ASSERT_AT(DxBindGet(), kSrc, 230);
    bool is32 = Is32(d->adapterMode.Format);
    D3DPRESENT_PARAMETERS pp{};
    const bool fullScreen = d->windowMode == 0;
    if (fullScreen) {
        uint32_t depth;
        if (!GetProp(d, 0, &depth)) depth = is32 ? 32 : 16;
        // The depth is reduced to two choices: 24 or 32 become 32, and 16 or less becomes 16. The
        // result is written back so the property shows what was asked of the device.
        is32 = depth > 16;
        SetProp(d, ActiveSet(d), 0, is32 ? 32 : 16);
        pp.BackBufferFormat = is32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
        uint32_t refresh;
        // A missing property leaves 0, which Direct3D takes as its default refresh rate.
        GetProp(d, 8, &refresh);
        pp.FullScreen_RefreshRateInHz = refresh;
        uint32_t vsync;
        if (GetProp(d, 15, &vsync))
            pp.PresentationInterval = vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    } else {
        // A windowed Direct3D 8 device does not convert colours on present, so its back buffer
        // takes the format of the desktop.
        pp.BackBufferFormat = d->adapterMode.Format;
    }
    // 4. Multisampling.
    static const D3DMULTISAMPLE_TYPE kMs[] = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_3_SAMPLES,
                                              D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_8_SAMPLES};
    uint32_t level;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    // Level 3 gives 4 samples and level 4 gives 8. A level of 5 or more, or a missing property,
    // leaves multisampling off.
    if (!(d->adapter.compatFlags & DX_COMPAT_NO_MSAA) && GetProp(d, 5, &level) && level < 5)
        pp.MultiSampleType = kMs[level];
    // 6. The rest of the parameters.
    const int32_t w = d->windowRect[2] - d->windowRect[0], h = d->windowRect[3] - d->windowRect[1];
    // An empty window rectangle still asks for 1 by 1. With 0, a windowed device would take its
    // size from the window instead.
    pp.BackBufferWidth = w < 1 ? 1 : uint32_t(w);
    pp.BackBufferHeight = h < 1 ? 1 : uint32_t(h);
    // Multisampling works with the discard swap effect alone.
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = d->window;
    pp.Windowed = fullScreen ? 0 : 1;
    pp.EnableAutoDepthStencil = 1;
    // 7.
    bool tryStencil = !(!fullScreen && (d->adapter.compatFlags & DX_COMPAT_WINDOWED_D16));
    // An existing device is reset and not created again, and this also decides whether the reset
    // message and notification at the end go out.
    const bool reset = d->d3dDevice != nullptr;
    if (reset) {
        // 8.
        SyncRelease(d);
        // References held on the back buffer or the depth surface would make Reset fail.
        Release(d->backBuffer);
        Release(d->depthSurface);
        Release(d->readBackSurface);
        d->d3dDevice->TestCooperativeLevel();
        for (;;) {
            // The first pass asks for D24S8, unless a windowed device is limited to D16. If that
            // fails, one more pass asks for D16, and then the loop gives up.
            pp.AutoDepthStencilFormat = tryStencil ? D3DFMT_D24S8 : D3DFMT_D16;
            D3DPRESENT_PARAMETERS copy = pp;
            if (!GfxFailed(d->d3dDevice->Reset(&copy))) break;
            if (!tryStencil) {
                // The device object stays in place with lost set; the next DxDeviceBeginScene
                // tries the reset again.
                d->lost = 1;
                return 0;
            }
            tryStencil = false;
        }
    } else {
        // 9-10.
        d->softwareVertexProcessing = (d->adapter.compatFlags & DX_COMPAT_SOFTWARE_VP) ? 1 : 0;
        const uint32_t behaviour =
            d->softwareVertexProcessing ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING;
        for (;;) {
            pp.AutoDepthStencilFormat = tryStencil ? D3DFMT_D24S8 : D3DFMT_D16;
            bool ok = false;
            // A HAL device is tried as a pure device first, then without that flag, then with
            // software vertex processing. With both depth formats this makes up to six attempts;
            // other device types have just the software attempt for each format.
            if (d->adapter.deviceType == D3DDEVTYPE_HAL)
                ok = !GfxFailed(TryCreate(d, behaviour | D3DCREATE_PUREDEVICE, &pp)) ||
                     !GfxFailed(TryCreate(d, behaviour, &pp));
            if (!ok && !GfxFailed(TryCreate(d, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp))) {
                ok = true;
                // Records the fallback, so the field tells how the device really processes
                // vertices even when no compat flag asked for it.
                d->softwareVertexProcessing = 1;
            }
            if (ok) break;
            if (!tryStencil) {
                d->lost = 1;
                return 0;
            }
            tryStencil = false;
        }
        // Adapter facts go into all three property sets, so they are there whichever set becomes
        // active. They do not change in a reset, so they are written at creation alone.
        for (uint32_t set = 0; set < 3; ++set) {
            SetProp(d, set, 25, DxBytes32(d->adapter.videoMemory));
            SetProp(d, set, 20, d->adapter.chipGrade1);
            SetProp(d, set, 21, d->adapter.chipGrade2);
            SetProp(d, set, 17, d->adapter.pciDeviceId);
            SetProp(d, set, 18, d->adapter.pciVendorId);
        }
        LogDeviceInfo(d);
    }
    // The loops clear tryStencil when they fall back to D16, so its final value tells whether the
    // depth format has stencil bits.
    d->hasStencil = tryStencil ? 1 : 0;
    d->lost = 0;

    // 11. Common tail.
    GfxDevice8* dev = d->d3dDevice;
    // DxCmdPresent uses this mode to estimate the memory of the screen, and DxCmdReadBack falls
    // back to its format.
    Check(dev->GetDisplayMode(&d->displayMode), 300);
    d->depthFormat = pp.AutoDepthStencilFormat;
    d->multiSampleType = pp.MultiSampleType;
    d->textureBudget = d->adapter.videoMemory;
    Check(dev->SetRenderState(D3DRS_NORMALIZENORMALS, (d->adapter.capFlags & DX_CAP_HW_TNL) ? 1 : 0), 304);
    // Dithering hides colour steps in 16-bit output; 32-bit output does not need it.
    Check(dev->SetRenderState(D3DRS_DITHERENABLE, is32 ? 0 : 1), 305);
    Check(dev->SetRenderState(D3DRS_LOCALVIEWER, 0), 306);
    D3DMATERIAL8 m{};
    m.Diffuse = {1, 1, 1, 1};
    m.Ambient = {1, 1, 1, 1};
    Check(dev->SetMaterial(&m), 310);
    // 12.
    SyncBuild(d);
    // A new or reset device has lost its states and constants. Without clearing the caches, the
    // setters would take an old value for one still on the device and skip the upload.
    DxDeviceResetStateCache(d);
    memset(d->pixelConstants, 0, sizeof d->pixelConstants);
    memset(d->vertexConstants, 0, sizeof d->vertexConstants);
    d->pixelConstantsSet = 0;
    memset(d->vertexConstantsSet, 0, sizeof d->vertexConstantsSet);
    if (g_dxDeviceHooks.setupShaders) g_dxDeviceHooks.setupShaders(d);
    DxTexturesRecreate(d);
    // 13.
    d->fogDirty = 0xF;
    DxDeviceApplyFog(d);
    DxDeviceApplyGamma(d);
    // 14.
    DxDeviceReportCaps(d);
    // 15.
    if (reset) {
        // Comes after the rebuild, so whoever is notified finds a device with its shaders,
        // textures and fog back in place.
        OsInputImeMessage(WindowId(d), 0x8001, 0, 0);
        if (Cb().DeviceNotifyReset) Cb().DeviceNotifyReset(d->deviceId);
    }
    return 1;
}

// Applies changed properties, with one bit in changes for each group. Mode and window come first,
// then the device if its parameters are affected, then the states set on the device. Returns 0
// without a window or when the device could not be made or reset.
uint32_t DxDeviceApplyChanges(DxDevice* d, uint32_t changes) {
    if (!d->window) return 0;
    // An open scene has to end before the device may be reset; the next clear opens a new one.
    if (d->inScene) {
        d->d3dDevice->EndScene();
        d->inScene = 0;
    }
    ASSERT_AT(!g_applying, kSrc, 340);
    g_applying = 1;
    if (d->windowMode == 2) DxWindowRefreshDisplay(d);
    if (d->windowMode != 1) --g_visibleWindows;
    d->windowMode = ActiveSet(d);
    // Adapters that cannot run in a window get full screen in place of mode 2. This must come
    // before the property set is selected, so that set matches the mode really used.
    if ((d->adapter.compatFlags & DX_COMPAT_NO_WINDOWED) && d->windowMode == 2) d->windowMode = 0;
    if (Cb().DeviceSelectPropSet) Cb().DeviceSelectPropSet(d->deviceId, d->windowMode, 0);
    if (d->windowMode != 1) ++g_visibleWindows;
    // The game draws the input-method windows itself while its window shows.
    if (d->window) OsImeDeviceSetOwnUi(d->windowMode != 1 ? 1 : 0);

    if (changes & 0x10000) DxWindowSetTitle(d);
    if (changes & 0x10) {
        uint32_t fps;
        // Whole milliseconds a frame should last: 60 frames per second gives 1000 / 60 = 16. 0
        // means no limit, and a rate above 1000 also ends up there.
        d->minFrameMs = GetProp(d, 3, &fps) && fps ? 1000 / fps : 0;
    }
    // These bits need new device parameters. A minimized window is left alone, and the device
    // keeps the size it had.
    if ((changes & 0x2b85) && !DxWindowIsMinimized(d)) {
        DxWindowSetStyle(d);
        DxWindowComputeRect(d);
        const uint32_t ok = DxDeviceCreateOrReset(d);
        if (d->d3dDevice) {
            GfxSurface* back = nullptr;
            memset(&d->backBufferDesc, 0, sizeof d->backBufferDesc);
            // The size is read from the back buffer itself because the device has the last word on
            // it. DxDeviceSetViewport and DxCmdReadBack rely on this description.
            if (!GfxFailed(d->d3dDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
                back->GetDesc(&d->backBufferDesc);
                back->Release();
            }
            // A failed reset leaves the old back buffer: its size is not the
            // one asked for, and reporting it would make a retry (another
            // refresh rate, another mode) ask for the old size.
            if (ok) {
                SetProp(d, ActiveSet(d), 10, d->backBufferDesc.Width);
                SetProp(d, ActiveSet(d), 11, d->backBufferDesc.Height);
            }
        } else {
            d->backBufferDesc.Width = d->backBufferDesc.Height = 0;
        }
        if (!ok) {
            ASSERT_AT(d->lost, kSrc, 372);
            // Cleared on this early way out as well, or the next call would stop at the assertion
            // on entry.
            g_applying = 0;
            return 0;
        }
        DxWindowMove(d);
        DxWindowShow(d, d->windowMode != 1);
    } else if (changes & 0x400) {
        DxWindowComputeRect(d);
        DxWindowMove(d);
    }
    if (!d->lost && d->d3dDevice) {
        // Bits 0x80 and 0x2000 appear in all five masks, so a change that resets the device
        // through one of them also restores clip planes, cursor, gamma, fog and viewport. The 0x80
        // passed by DxDeviceBeginScene takes this path. The other bits redo a single item.
        if (changes & 0x2082) DxDeviceApplyClipPlanes(d, nullptr);
        if (changes & 0x2080) DxCursorBuild(d);
        if (changes & 0x20a0) DxDeviceApplyGamma(d);
        if (changes & 0x20c0) DxDeviceApplyFog(d);
        if (changes & 0x42080) DxDeviceSetViewport(d);
    }
    if (changes & 0x24000) {
        uint32_t tri;
        const uint32_t was = d->trilinear;
        // Needs both the property and an adapter that can filter between mip levels.
        d->trilinear = (GetProp(d, 14, &tri) && tri && (d->adapter.capFlags & DX_CAP_MIP_LINEAR)) ? 1 : 0;
        // Compiled stage programs carry the mip filter they were built with:
        // a new setting compiles them again at their next use.
        if (d->trilinear != was && d->shad) DxProgramResetAll(d->shad);
        if (d->d3dDevice && !d->lost) {
            if (g_dxDeviceHooks.releaseShaders) g_dxDeviceHooks.releaseShaders(d);
            if (g_dxDeviceHooks.setupShaders) g_dxDeviceHooks.setupShaders(d);
        }
    }
    if (changes & 0x8000) {
        uint32_t base;
        GetProp(d, 13, &base);
        DxSetTextureLodBase(d, base);
    }
    g_applying = 0;
    return 1;
}

// Opens the scene at its first use in a frame; further calls return at once. A lost device is
// reset here first, and if that fails DDI_LOST tells the caller to skip its drawing.
uint32_t DxDeviceBeginScene(DxDevice* d) {
    if (d->inScene) return DDI_OK;
    if (d->lost && !DxDeviceApplyChanges(d, 0x80)) return DDI_LOST;
    ASSERT_AT(d->d3dDevice, kSrc, 410);
    Check(d->d3dDevice->BeginScene(), 411);
    d->inScene = 1;
    SyncClearStep(d);
    return DDI_OK;
}

// Turns the viewport fractions into pixels of the texture target if one is set, or else of the
// back buffer.
uint32_t DxDeviceSetViewport(DxDevice* d) {
    ASSERT_AT(d->d3dDevice, kSrc, 418);
    int64_t  w = d->backBufferDesc.Width, h = d->backBufferDesc.Height;
    uint32_t size[2];
    if (d->renderTarget != -1 && DxTextureGetSize(d, uint32_t(d->renderTarget), size)) {
        w = size[0];
        h = size[1];
    }
    if (w < 0 || h < 0) {
        LogMsgA(LOG_LEVEL_ERROR, "rt 0x%x, width %u, height %u, bb width %u, bb height %u", uint32_t(d->renderTarget),
                uint32_t(w), uint32_t(h), d->backBufferDesc.Width, d->backBufferDesc.Height);
        EdAssertFail("negative render-target size", kSrc, 428);
    }
    const float    W = float(w), H = float(h);
    // The fractions count y upwards from the bottom and Direct3D counts it downwards, hence 1 - y.
    // On 800 by 600, {0, 0.5, 1, 1} gives top 600 * 0 = 0 and bottom 600 * 0.5 = 300, the upper
    // half. Edges are rounded instead of sizes, so two viewports that share a fraction meet
    // without a gap.
    const uint32_t left = MathRoundToUnsigned(W * d->viewport[0]);
    const uint32_t top = MathRoundToUnsigned(H * (1 - d->viewport[3]));
    const uint32_t right = MathRoundToUnsigned(W * d->viewport[2]);
    const uint32_t bottom = MathRoundToUnsigned(H * (1 - d->viewport[1]));
    D3DVIEWPORT8 vp{left, top, right - left, bottom - top, 0.0f, 1.0f};
    return GfxFailed(d->d3dDevice->SetViewport(&vp)) ? DDI_NOT_AVAILABLE : DDI_OK;
}

// Sends the stored planes, four floats each, to the device, multiplied as row vectors by m or
// unchanged when m is null. The stored planes stay untransformed, so another transform can start
// from them.
uint32_t DxDeviceApplyClipPlanes(DxDevice* d, const float* m) {
    const uint32_t n = uint32_t(d->clipPlanes.size() / 4);
    d->activeClipPlanes = n;
    if (d->adapter.compatFlags & DX_COMPAT_NO_CLIP_PLANES) return DDI_OK;
    // Without a matrix the planes on the device are untransformed, which id -1 records.
    if (!m) d->clipPlaneTransform = -1;
    bool ok = true;
    for (uint32_t i = 0; i < n; ++i) {
        const float* p = &d->clipPlanes[4 * i];
        float        q[4];
        if (m) {
            for (int j = 0; j < 4; ++j) q[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + p[3] * m[12 + j];
        } else {
            memcpy(q, p, sizeof q);
        }
        ok &= !GfxFailed(d->d3dDevice->SetClipPlane(i, q));
    }
    // One enable bit for each plane: 3 planes give (1 << 3) - 1 = 7. 32 or more take the full
    // mask, as a shift by 32 is undefined.
    ok &= !GfxFailed(d->d3dDevice->SetRenderState(D3DRS_CLIPPLANEENABLE, n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1));
    return ok ? DDI_OK : DDI_NOT_AVAILABLE;
}

// The id names the matrix the planes were last sent with; -1 means none, so a null matrix is
// accepted with -1 alone.
uint32_t DxDeviceSetClipPlaneTransform(DxDevice* d, const float* m, int32_t id) {
    ASSERT_AT(m || id == -1, kSrc, 462);
    d->clipPlaneTransform = id;
    return DxDeviceApplyClipPlanes(d, m);
}

void DxDeviceSetPixelConstant(DxDevice* d, uint32_t index, const float value[4]) {
    ASSERT_AT(index < 8, kSrc, 468);
    // The set bit matters as much as the comparison: after a reset the cached copy is zero, and a
    // first value of zeros must still reach the device.
    if ((d->pixelConstantsSet >> index & 1) && !memcmp(d->pixelConstants[index], value, 16)) return;
    memcpy(d->pixelConstants[index], value, 16);
    d->pixelConstantsSet |= 1u << index;
    d->d3dDevice->SetPixelShaderConstant(index, value, 1);
}

// Skips the upload when the whole run matches what the device holds. One difference sends the full
// run: for registers 10 to 13 with just 12 changed, all four go out.
void DxDeviceSetVertexConstants(DxDevice* d, uint32_t first, const float* values, uint32_t count) {
    ASSERT_AT(first + count <= 96, kSrc, 476);
    bool same = true;
    for (uint32_t i = 0; i < count && same; ++i)
        same = d->vertexConstantsSet[first + i] && !memcmp(d->vertexConstants[first + i], values + 4 * i, 16);
    if (same) return;
    d->d3dDevice->SetVertexShaderConstant(first, values, count);
    memcpy(d->vertexConstants[first], values, 16 * size_t(count));
    memset(d->vertexConstantsSet + first, 1, count);
}

void DxDeviceResetStateCache(DxDevice* d) {
    d->stateCache = DxDrawStateCache{};
}

void DxDeviceApplyFog(DxDevice* d) {
    // Without a device the dirty bits stay set, so the changes go out in a later call.
    if (!d->d3dDevice) return;
    GfxDevice8* dev = d->d3dDevice;
    if (d->fogDirty & 2) dev->SetRenderState(D3DRS_FOGVERTEXMODE, d->fogOn ? D3DFOG_LINEAR : D3DFOG_NONE);
    uint32_t bits;
    if (d->fogDirty & 8) {
        // SetRenderState takes a 32-bit integer, so the bits of the float are passed as they are
        // and not converted.
        memcpy(&bits, &d->fogEnd, 4);
        dev->SetRenderState(D3DRS_FOGEND, bits);
    }
    if (d->fogDirty & 4) {
        memcpy(&bits, &d->fogStart, 4);
        dev->SetRenderState(D3DRS_FOGSTART, bits);
    }
    if (d->fogOn) {
        const float range = d->fogEnd - d->fogStart;
        // The last two values let a fog factor be worked out without a division, as end / range -
        // distance / range. For 100 to 300 they are 0.005 and 1.5, so distance 200 gives 1.5 - 1 =
        // 0.5.
        const float fog[4] = {d->fogStart, d->fogEnd, 1 / range, d->fogEnd / range};
        const uint32_t c = d->fogColour;
        // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000 becomes about (1,
        // 0.502, 0, 1).
        const float colour[4] = {float(c >> 16 & 255) / 255, float(c >> 8 & 255) / 255, float(c & 255) / 255, 1};
        // Shader constants by id: the shaders' constant lists place them in
        // registers and the draws upload them.
        if (DxShadDevice* s = DxDeviceShad(d)) {
            DxShadSetConst(s, DX_CONST_FOG, fog);
            DxShadSetConst(s, DX_CONST_FOG_COLOUR, colour);
            if (d->hazeOn) {
                // Above zero here, because DxCmdSetHaze turns haze on just when start is below
                // end. From 100 to 300 the constant is (100, 0.0025, 0.005, 1.5).
                const float hr = d->hazeEnd - d->hazeStart;
                const float haze[4] = {d->hazeStart, 1 / (2 * hr), 1 / hr, d->hazeEnd / hr};
                DxShadSetConst(s, DX_CONST_HAZE, haze);
            }
        }
    }
    d->fogDirty = 0;
}

void DxDeviceApplyGamma(DxDevice* d) {
    uint32_t prop;
    if (!(d->adapter.capFlags & DX_CAP_GAMMA) || !GetProp(d, 4, &prop) || !d->d3dDevice) return;
    // The property is a 16.16 fixed-point number: 0x18000 is 1.5. 0 counts as 1.0, which also
    // avoids the division by zero below.
    const double g = prop ? prop / 65536.0 : 1.0;
    D3DGAMMARAMP ramp, current;
    for (int i = 0; i < 256; ++i) {
        // Maps 0..255 onto 0..65535 through the power 1 / g. With g = 2, entry 64 is sqrt(64 /
        // 255) * 65535, rounded down to 32831; the ends stay at 0 and 65535.
        const auto v = uint16_t(std::floor(std::pow(i / 255.0, 1 / g) * 65535));
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = v;
    }
    d->d3dDevice->GetGammaRamp(&current);
    if (!memcmp(&ramp, &current, sizeof ramp)) {
        // The driver may skip a ramp equal to its own; a changed last bit makes it take it.
        ramp.red[255] ^= 1;
        ramp.green[255] ^= 1;
        ramp.blue[255] ^= 1;
    }
    d->d3dDevice->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
}

// ---------------------------------------------------------------- commands

uint32_t DxCmdCreateDevice(DxDevice* d, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdCreateDevice*>(cmd);
    // Mode 1 holds until the window exists, as DxCmdDestroyDevice asserts that a device without a
    // window is in that mode. The Direct3D device is not made here but in a later
    // DxDeviceApplyChanges.
    d->windowMode = 1;
    if (!DxBindAddRef()) return DDI_NO_RUNTIME;
    if (!DxAdapterGet(c->adapter, &d->adapter)) return DDI_NO_DEVICE;
    if (!DxWindowCreate(d)) return DDI_NO_DEVICE;
    d->frameNumber = 1;
    // -1 stands for none in these fields, since 0 could be a real id.
    d->clipPlaneTransform = -1;
    d->cursorTexture = -1;
    d->fogDirty = 0xF;
    d->windowMode = 2;
    d->renderTarget = -1;
    d->viewport[0] = d->viewport[1] = 0;
    // The viewport starts as the whole target, from (0, 0) to (1, 1).
    d->viewport[2] = d->viewport[3] = 1;
    for (int32_t& b : d->boundTextures) b = -1;
    ++g_visibleWindows;
    return DDI_OK;
}

uint32_t DxCmdResetDevice(DxDevice* d, const DdiCommand*) {
    if (!d || !d->d3dDevice) return DDI_NO_DEVICE;
    if (d->inScene) {
        d->d3dDevice->EndScene();
        d->inScene = 0;
    }
    // A lost device is left as it is and DDI_OK is returned; DxDeviceBeginScene does the recovery.
    if (!d->lost) DxDeviceCreateOrReset(d);
    return DDI_OK;
}

uint32_t DxCmdValidate(DxDevice* d, const DdiCommand* cmd) {
    if (!DxBindGet()) return DDI_NO_RUNTIME;
    if (!d || !d->window) return DDI_OK;
    // The command word is the mask of changes for DxDeviceApplyChanges.
    return DxDeviceApplyChanges(d, reinterpret_cast<const DdiCmdWord*>(cmd)->value) ? DDI_OK : DDI_PROPS_FAILED;
}

// Ends the frame: closes the scene, reports memory use, shows the picture, holds the frame limit
// and then does the end-of-frame work on buffers and textures. Surface sizes are added up before
// the references to those surfaces are released.
uint32_t DxCmdPresent(DxDevice* d, const DdiCommand* cmd) {
    if (!d || !d->d3dDevice) return DDI_NO_DEVICE;
    GfxDevice8*    dev = d->d3dDevice;
    const uint64_t now = g_now();
    const uint64_t elapsed = (now - d->lastPresentTime) / 10000;
    d->lastPresentTime = now;
    // Frames over 40 ms switch the pacing on and frames under 28 ms switch it off. Between the two
    // the setting stays, so a rate near one limit does not flip it from frame to frame.
    if (elapsed > 40) d->syncOn = 1;
    else if (elapsed < 28) d->syncOn = 0;
    if (d->inScene) {
        dev->EndScene();
        d->inScene = 0;
        SyncCopyStep(d);
    }
    // The displayed picture is estimated from the display mode; the surfaces held at this moment
    // are added with the sizes Direct3D gives.
    uint64_t surfaceBytes =
        uint64_t(d->displayMode.Width) * d->displayMode.Height * (Is32(d->displayMode.Format) ? 4 : 2);
    for (GfxSurface* s : {d->backBuffer, d->depthSurface, d->targetDepth}) {
        D3DSURFACE_DESC desc{};
        if (s && !GfxFailed(s->GetDesc(&desc))) surfaceBytes += desc.Size;
    }
    PerfAdd(16, d->frameBytes);
    PerfAdd(17, surfaceBytes + d->frameBytes);
    Release(d->backBuffer);
    Release(d->depthSurface);
    if (d->perfHud && !d->lost && g_dxDeviceHooks.drawHud) g_dxDeviceHooks.drawHud(d);
    // A nonzero word skips both the present and the frame limit, while the rest of the frame's end
    // still runs.
    if (!reinterpret_cast<const DdiCmdWord*>(cmd)->value) {
        if (dev->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) d->lost = 1;
        // With a limit of 16 ms and 10 ms since the last present, the thread sleeps for 6.
        if (d->minFrameMs > elapsed) g_sleep(uint32_t(d->minFrameMs - elapsed));
    }
    DxBufferEndFrame(d);
    DxTextureManageBudget(d, surfaceBytes);
    // The number wraps from 0xFFFFFFFF to 1, so 0 does not occur as a frame number.
    d->frameNumber = d->frameNumber == 0xFFFFFFFFu ? 1 : d->frameNumber + 1;
    d->frameBytes = 0;
    OsDestroyInputWindow(WindowId(d));
    // The flag is set when the driver reports an internal error in a copy or a target change. The
    // request goes out as a message here, at the end of the frame, and not in the middle of
    // drawing.
    if (d->needsReset) {
        d->needsReset = 0;
        OsInputImeMessage(WindowId(d), 0x8000, 0, 0);
    }
    return DDI_OK;
}

uint32_t DxCmdClear(DxDevice* d, const DdiCommand* cmd) {
    if (!d || !d->d3dDevice) return DDI_NO_DEVICE;
    auto*          c = reinterpret_cast<const DdiCmdClear*>(cmd);
    const uint32_t r = DxDeviceBeginScene(d);
    if (r) return r;
    uint32_t flags = 0;
    if (c->flags & 1) flags |= D3DCLEAR_TARGET;
    if (c->flags & 2) {
        ASSERT_AT(!d->noDepth, kSrc, 640);
        flags |= D3DCLEAR_ZBUFFER;
    }
    // A stencil clear is dropped without an error when the depth format has no stencil, because
    // Direct3D would refuse the whole call, colour and depth included.
    if ((c->flags & 4) && d->hasStencil) {
        ASSERT_AT(!d->noDepth, kSrc, 644);
        flags |= D3DCLEAR_STENCIL;
    }
    d->d3dDevice->Clear(0, nullptr, flags, c->color, 1.0f, 0);
    return DDI_OK;
}

uint32_t DxCmdSetClipPlanes(DxDevice* d, const DdiCommand* cmd) {
    if (!d || !d->d3dDevice) return DDI_NO_DEVICE;
    auto* c = reinterpret_cast<const DdiCmdClipPlanes*>(cmd);
    // The planes follow the command in memory, so the size must cover them. The sum is done in 64
    // bits, so a large count cannot wrap round and pass.
    ASSERT_AT(cmd->size >= sizeof *c + uint64_t(c->count) * sizeof(DdiPlane), kSrc, 653);
    auto* planes = reinterpret_cast<const float*>(c + 1);
    // Copied out of the command, so the planes can be applied again later, after a reset or with
    // another transform.
    d->clipPlanes.assign(planes, planes + 4 * size_t(c->count));
    if (c->applyNow && !d->lost) return DxDeviceApplyClipPlanes(d, nullptr);
    return DDI_OK;
}

uint32_t DxCmdSetFog(DxDevice* d, const DdiCommand* cmd) {
    if (!d) return DDI_NO_DEVICE;
    auto* c = reinterpret_cast<const DdiCmdFog*>(cmd);
    if (d->lost) return DDI_LOST;
    if (c->applyNow && !d->d3dDevice) return DDI_NO_DEVICE;
    // An end of 0 or an end before the start means no fog. While fog is off the other values are
    // left alone, and the next command that turns it on compares against them.
    const uint32_t on = (c->end != 0 && c->end >= c->start) ? 1 : 0;
    if (on != d->fogOn) {
        d->fogOn = on;
        d->fogDirty |= 2;
    }
    if (on) {
        if (c->color != d->fogColour) d->fogColour = c->color, d->fogDirty |= 1;
        if (c->start != d->fogStart) d->fogStart = c->start, d->fogDirty |= 4;
        if (c->end != d->fogEnd) d->fogEnd = c->end, d->fogDirty |= 8;
    }
    if (c->applyNow) DxDeviceApplyFog(d);
    return DDI_OK;
}

uint32_t DxCmdSetHaze(DxDevice* d, const DdiCommand* cmd) {
    if (!d) return DDI_NO_DEVICE;
    auto* c = reinterpret_cast<const DdiCmdHaze*>(cmd);
    if (d->adapter.compatFlags & DX_COMPAT_NO_HAZE) return DDI_OK;
    // Haze needs vertex shaders and a range above zero. The range is stored even when haze stays
    // off.
    d->hazeOn = ((d->adapter.capFlags & DX_CAP_VERTEX_SHADERS) && c->start < c->end) ? 1 : 0;
    d->hazeStart = c->start;
    d->hazeEnd = c->end;
    if (c->applyNow && !d->lost && d->d3dDevice) DxDeviceApplyFog(d);
    return DDI_OK;
}

uint32_t DxCmdSetViewport(DxDevice* d, const DdiCommand* cmd) {
    if (!d) return DDI_NO_DEVICE;
    auto* c = reinterpret_cast<const DdiCmdViewport*>(cmd);
    if (c->applyNow && !d->d3dDevice) return DDI_NO_DEVICE;
    d->viewport[0] = c->x0;
    d->viewport[1] = c->y0;
    d->viewport[2] = c->x1;
    d->viewport[3] = c->y1;
    // While the device is lost the values are just stored; DxDeviceApplyChanges sends them after
    // the reset.
    if (c->applyNow && !d->lost) return DxDeviceSetViewport(d);
    return DDI_OK;
}

uint32_t DxCmdDisableCaps(DxDevice* d, const DdiCommand* cmd) {
    if (!d) return DDI_NO_DEVICE;
    uint32_t bits = reinterpret_cast<const DdiCmdWord*>(cmd)->value;
    ASSERT_AT(bits & (DX_CAP_VERTEX_SHADERS | DX_CAP_VERTEX_SHADERS_2 | DX_CAP_PIXEL_SHADERS), kSrc, 700);
    // Taking away the basic vertex shaders takes the second level with them, so the caps do not
    // claim the higher level alone.
    if (bits & DX_CAP_VERTEX_SHADERS) bits |= DX_CAP_VERTEX_SHADERS_2;
    d->adapter.capFlags &= ~bits;
    DxDeviceReportCaps(d);
    return DDI_OK;
}

uint32_t DxCmdDriverInfo(DxDevice* d, const DdiCommand* cmd) {
    if (!d) return DDI_NO_DEVICE;
    auto* c = reinterpret_cast<const DdiCmdDriverInfo*>(cmd);
    if (auto* current = DdiAddrAs<uint32_t>(c->outCurrent))
        *current = (d->adapter.compatFlags & DX_COMPAT_OUTDATED_DRIVER) ? 0 : 1;
    auto* buffer = DdiAddrAs<char16_t>(c->buffer);
    if (buffer && c->chars) {
        uint32_t i = 0;
        // Leaves room for the closing zero and cuts a longer name: with chars = 4, "ABCDE" becomes
        // "ABC".
        for (; i + 1 < c->chars && d->adapter.familyName[i]; ++i) buffer[i] = d->adapter.familyName[i];
        buffer[i] = 0;
    }
    return DDI_OK;
}

uint32_t DxCmdCopyToTexture(DxDevice* d, const DdiCommand* cmd) {
    if (!d || !d->d3dDevice) return DDI_NO_DEVICE;
    if (d->lost) return DDI_LOST;
    auto* c = reinterpret_cast<const DdiCmdTexture*>(cmd);
    if (d->inScene) {
        d->d3dDevice->EndScene();
        d->inScene = 0;
    }
    // The source is the back buffer, so no texture target may be set.
    ASSERT_AT(d->renderTarget == -1, kSrc, 730);
    GfxSurface* back = nullptr;
    Check(d->d3dDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), 732);
    uint32_t    format = 0, size[2] = {0, 0};
    GfxSurface* surface = nullptr;
    DxTextureGetRenderSurface(d, c->textureId, 0, 0, &format, size, &surface);
    uint32_t r = DDI_NOT_AVAILABLE;
    D3DSURFACE_DESC bd{}, sd{};
    back->GetDesc(&bd);
    // CopyRects does not stretch, so a texture of another size gets DDI_NOT_AVAILABLE.
    if (surface && size[0] == bd.Width && size[1] == bd.Height) {
        const HRESULT hr = d->d3dDevice->CopyRects(back, nullptr, 0, surface, nullptr);
        if (!GfxFailed(hr)) {
            r = DDI_OK;
        } else if (hr == D3DERR_DEVICELOST) {
            d->lost = 1;
            r = DDI_LOST;
        } else if (hr == D3DERR_DRIVERINTERNALERROR) {
            d->needsReset = 1;
            r = DDI_NEEDS_RESET;
        } else {
            surface->GetDesc(&sd);
            LogMsgA(LOG_LEVEL_ERROR, "Failed to copy %u to %u.\n", uint32_t(bd.Format), uint32_t(sd.Format));
        }
    }
    Release(surface);
    Release(back);
    return r;
}

// Hands the pixels of the current target to the caller's callback, from a texture target directly
// or from the back buffer through a copy in system memory. The command is read before the device
// is tested because the failure path needs the callback too.
uint32_t DxCmdReadBack(DxDevice* d, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdReadBack*>(cmd);
    auto  callback = reinterpret_cast<DdiReadBackFn>(DdiAddrGet(c->callback));
    // Every read-back that cannot deliver pixels tells its caller so, with
    // no source pixels, rather than leaving it with whatever it held.
    auto fail = [&](uint32_t r, uint32_t format, const uint32_t* size) {
        static const uint32_t none[2] = {0, 0};
        if (callback) callback(DdiAddrGet(c->pixels), c->format, &c->width, nullptr, format, size ? size : none, 0);
        return r;
    };
    if (!d || !d->d3dDevice) return fail(DDI_NO_DEVICE, 0, nullptr);
    if (d->lost) return fail(DDI_LOST, 0, nullptr);
    if (d->inScene) {
        d->d3dDevice->EndScene();
        d->inScene = 0;
    }
    if (d->perfHud && g_dxDeviceHooks.drawHud) g_dxDeviceHooks.drawHud(d);
    uint32_t    r = DDI_OK;
    GfxSurface* surface = nullptr;
    uint32_t    format = 0, size[2] = {0, 0};
    if (d->renderTarget != -1) {
        r = DxTextureGetRenderSurface(d, uint32_t(d->renderTarget), 1, 1, &format, size, &surface);
        if (r) {
            Release(surface);
            return fail(r, format, size);
        }
        // An empty target is no error: the callback hears of it without pixels and the result is
        // DDI_OK.
        if (!size[0] || !size[1]) {
            Release(surface);
            return fail(DDI_OK, format, size);
        }
    } else {
        size[0] = d->backBufferDesc.Width;
        size[1] = d->backBufferDesc.Height;
        if (!size[0] || !size[1]) return fail(DDI_OK, 0, size);
        // The description is all zero until a back buffer has been read, and the display format
        // stands in for it.
        const uint32_t bbFormat = d->backBufferDesc.Format ? uint32_t(d->backBufferDesc.Format) : d->displayMode.Format;
        format = BackBufferImgFormat(bbFormat);
        // The system-memory surface is kept between calls and made again when the size or format
        // changes, since CopyRects needs matching formats.
        if (!d->readBackSurface || d->readBackWidth != size[0] || d->readBackHeight != size[1] ||
            d->readBackFormat != bbFormat) {
            Release(d->readBackSurface);
            const HRESULT hr = d->d3dDevice->CreateImageSurface(size[0], size[1], D3DFORMAT(bbFormat), &d->readBackSurface);
            if (hr == D3DERR_INVALIDCALL) LogMsgA(LOG_LEVEL_ERROR, "(%u, %u, %u)\n", size[0], size[1], bbFormat);
            Check(hr, 800);
            d->readBackWidth = size[0];
            d->readBackHeight = size[1];
            d->readBackFormat = bbFormat;
        }
        GfxSurface* back = nullptr;
        Check(d->d3dDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), 806);
        const HRESULT hr = d->d3dDevice->CopyRects(back, nullptr, 0, d->readBackSurface, nullptr);
        back->Release();
        if (hr == D3DERR_DEVICELOST) r = DDI_LOST;
        else if (hr == D3DERR_NOTAVAILABLE) r = DDI_NOT_AVAILABLE;
        else if (GfxFailed(hr)) r = DDI_REFUSED;
        surface = d->readBackSurface;
        // An extra reference, so the release at the end suits both paths and the kept surface
        // survives it.
        surface->AddRef();
    }
    D3DLOCKED_RECT lr{};
    if (surface && r == DDI_OK && !GfxFailed(surface->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
        // The pixels are valid until UnlockRect, so the callback has to finish with them before it
        // returns. Rows are Pitch bytes apart, which may be more than the width needs.
        if (callback) callback(DdiAddrGet(c->pixels), c->format, &c->width, lr.pBits, format, size, uint32_t(lr.Pitch));
        Check(surface->UnlockRect(), 822);
    } else {
        // The copy failed (or nothing could be locked): the surface holds an
        // older picture, so the caller is told that nothing was read.
        fail(r, format, size);
    }
    Release(surface);
    return r;
}

uint32_t DxCmdSetRenderTarget(DxDevice* d, const DdiCommand* cmd) {
    if (!d || !d->d3dDevice) return DDI_NO_DEVICE;
    if (d->lost) return DDI_LOST;
    auto*       c = reinterpret_cast<const DdiCmdRenderTarget*>(cmd);
    GfxDevice8* dev = d->d3dDevice;
    if (!d->backBuffer) Check(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &d->backBuffer), 838);
    // Taken before the switch below, as this call returns whatever depth surface is bound at the
    // moment.
    if (!d->depthSurface) dev->GetDepthStencilSurface(&d->depthSurface);
    d->renderTarget = int32_t(c->textureId);
    if (d->renderTarget == -1) {
        d->noDepth = 0;
        dev->SetRenderTarget(d->backBuffer, d->depthSurface);
        // SetRenderTarget reset the viewport to the full surface, so the fractions are applied
        // again.
        DxDeviceSetViewport(d);
        return DDI_OK;
    }
    uint32_t    format = 0, size[2] = {0, 0};
    GfxSurface* surface = nullptr;
    uint32_t    r = DxTextureGetRenderSurface(d, c->textureId, 0, 1, &format, size, &surface);
    if (!surface) return r;
    d->noDepth = c->depth ? 0 : 1;
    GfxSurface* depth = nullptr;
    if (c->depth || (d->adapter.compatFlags & DX_COMPAT_RT_ALWAYS_DEPTH)) {
        // A depth surface must be at least as large as the target and agree with it in
        // multisampling. With a plain 800 by 600 back buffer, a 512 by 512 target shares its
        // depth, but a 1024 by 512 one needs the separate surface.
        if (size[0] <= d->backBufferDesc.Width && size[1] <= d->backBufferDesc.Height &&
            d->multiSampleType == D3DMULTISAMPLE_NONE) {
            depth = d->depthSurface;
        } else if (d->targetDepth && size[0] <= d->targetDepthWidth && size[1] <= d->targetDepthHeight) {
            depth = d->targetDepth;
        } else {
            Release(d->targetDepth);
            // Passing 0 evicts the managed resources from video memory, to make room for the new
            // surface.
            dev->ResourceManagerDiscardBytes(0);
            // The surface grows to the larger of old and new on each side: 1024 by 512 followed by
            // 512 by 1024 gives 1024 by 1024, which then serves both without being made again.
            const uint32_t w = size[0] > d->targetDepthWidth ? size[0] : d->targetDepthWidth;
            const uint32_t h = size[1] > d->targetDepthHeight ? size[1] : d->targetDepthHeight;
            const HRESULT  hr = dev->CreateDepthStencilSurface(w, h, D3DFORMAT(d->depthFormat), D3DMULTISAMPLE_NONE,
                                                               &d->targetDepth);
            if (hr == D3DERR_OUTOFVIDEOMEMORY) {
                // The target is still set, without depth, and the result tells the caller of the
                // shortage.
                r = DDI_OUT_OF_VIDEO_MEMORY;
                d->targetDepth = nullptr;
                d->targetDepthWidth = d->targetDepthHeight = 0;
            } else {
                Check(hr, 872);
                d->targetDepthWidth = w;
                d->targetDepthHeight = h;
            }
            depth = d->targetDepth;
        }
    }
    const HRESULT hr = dev->SetRenderTarget(surface, depth);
    // The device holds its own reference to a bound target, so this one can go.
    surface->Release();
    if (hr == D3DERR_DRIVERINTERNALERROR) {
        d->needsReset = 1;
        return DDI_NEEDS_RESET;
    }
    return r;
}

// Takes the Direct3D side and the window down, while the record itself remains for
// DxDeviceRecordDestroy. The objects go before the device that made them, and the runtime is
// released last. A null device counts as already destroyed.
uint32_t DxCmdDestroyDevice(DxDevice* d, const DdiCommand*) {
    if (!d) return DDI_OK;
    ASSERT_AT(!g_applying, kSrc, 890);
    g_applying = 1;
    DxCursorRelease(d);
    DxBufferReleaseAll(d);
    if (g_dxDeviceHooks.releaseShaders) g_dxDeviceHooks.releaseShaders(d);
    DxTexturesRelease(d, true);
    Release(d->targetDepth);
    SyncRelease(d);
    Release(d->backBuffer);
    Release(d->depthSurface);
    Release(d->readBackSurface);
    if (d->perfHud && g_dxDeviceHooks.destroyHud) g_dxDeviceHooks.destroyHud(d);
    if (d->d3dDevice) d->d3dDevice->Release();
    d->d3dDevice = nullptr;
    if (d->window) {
        DxWindowDestroy(d);
        ASSERT_AT(!d->window, kSrc, 906);
    } else {
        ASSERT_AT(d->windowMode == 1, kSrc, 908);
    }
    g_applying = 0;
    DxBindRelease();
    return DDI_OK;
}
