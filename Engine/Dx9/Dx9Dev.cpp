// The device of the Direct3D 9 back end: its commands, creation, reset,
// device update, lazy begin scene and present.
#include "Engine/Dx9/Dx9Dev.h"
#include "Engine/Dx9/Dx9Draw.h"

#include <cstdio>
#include <cstring>

#include "Base/Exe/EdError.h"
#include "Base/Os/OsInput.h"
#include "Base/Os/OsTime.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx9/Dx9Buffer.h"
#include "Engine/Dx9/Dx9Compat.h"
#include "Engine/Dx9/Dx9DevPrivate.h"
#include "Engine/Dx9/Dx9Fvf.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Dx9/Dx9PerfHud.h"
#include "Engine/Dx9/Dx9Tex.h"
#include "Platform/Os/PlatVersion.h"
#include "Platform/Posix/PlatThread.h"

namespace {

// Keeps a Direct3D 9 device and its window in step with the engine's property sets. The create
// command acquires the runtime, adapter and window; the Direct3D device comes later from
// Dx9DeviceReset, reached through Dx9DeviceApplyChanges with a mask of what changed. Scenes open
// on demand in Dx9DeviceBeginScene and are closed by present, reset, apply and destroy. The lost
// flag links these paths: a failed reset or a Present that reports loss sets it, a successful
// reset clears it, and the next begin of a scene tries to recover.
constexpr const char* kSrc = "Dx9Dev";

uint64_t SystemNow() { return OsTimeGetPerfCounter(); }  // 10 MHz: 100 ns units
// A replacement from Dx9DeviceSetClock must count in the same units, because Dx9CmdPresent divides
// differences by 10000 to get milliseconds.
uint64_t (*g_now)() = SystemNow;
void (*g_sleep)(uint32_t) = PlatSleep;
// One flag for the whole process: devices created after the first are not logged.
bool g_infoLogged = false;

// A desktop format outside these three counts as 16-bit, which steers the default full-screen
// depth and turns dithering on.
bool Is32(D3DFORMAT f) { return f == D3DFMT_R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8; }

// Direct3D 9 refuses a Reset while resources of the default pool are still held, so they are let
// go here first. Dx9DeviceReset also calls this before the first creation, when d3dDevice is still
// null, so the device is tested before it is used.
void ReleaseVolatile(Dx9Device* d) {
    // Render-target textures are released below: the device draws into its
    // own back buffer until a target is set again.
    if (d->d3dDevice && d->renderTarget != -1) {
        GfxSurface* bb = nullptr;
        if (!GfxFailed(d->d3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb)) && bb) {
            // GetBackBuffer added a reference and SetRenderTarget takes its own, so ours is given
            // back at once; a leftover one would make the coming Reset fail.
            d->d3dDevice->SetRenderTarget(0, bb);
            bb->Release();
        }
        // Changing the render target in Direct3D 9 leaves the depth surface bound, so the
        // automatic one is put back by hand. Otherwise the device would keep a reference to
        // rtDepth after the release below.
        d->d3dDevice->SetDepthStencilSurface(d->d3dDevice->AutoDepth());
        d->renderTarget = -1;
        d->rtWithoutDepth = 0;
    }
    Dx9DeviceDestroyCursor(d);
    Dx9FvfReleaseDeclarations(d);
    Dx9BufferReleaseAll(d);
    Dx9TexReleaseAll(d, false);
    if (d->rtDepth) d->rtDepth->Release();
    d->rtDepth = nullptr;
    d->rtDepthWidth = d->rtDepthHeight = 0;
    if (d->readBack) d->readBack->Release();
    d->readBack = nullptr;
}

// Written to all three sets, because the adapter's facts hold whichever set becomes active later.
void WriteCreationProps(Dx9Device* d) {
    for (uint32_t set = 0; set < 3; ++set) {
        Dx9SetProp(d, set, DX9_PROP_VIDEO_MEMORY, GfxSaturate32(d->adapter.videoMemory), 0);
        Dx9SetProp(d, set, DX9_PROP_TIER_A, d->adapter.tierA, 0);
        Dx9SetProp(d, set, DX9_PROP_TIER_B, d->adapter.tierB, 0);
        Dx9SetProp(d, set, DX9_PROP_PCI_DEVICE, d->adapter.pciDevice, 0);
        Dx9SetProp(d, set, DX9_PROP_PCI_VENDOR, d->adapter.pciVendor, 0);
    }
}

void LogDeviceInfo(Dx9Device* d) {
    if (g_infoLogged) return;
    g_infoLogged = true;
    D3DADAPTER_IDENTIFIER9 id{};
    DX9_CHECK(Dx9GetDirect3D()->GetAdapterIdentifier(d->adapter.ordinal, 0, &id));
    const uint64_t v = id.DriverVersion;
    // Adding half a megabyte rounds to the nearest: 268,000,000 bytes are about 255.6 MB and log
    // as 256, where a plain shift would give 255.
    const uint64_t mb = (d->adapter.videoMemory + (uint64_t(1) << 19)) >> 20;
    char text[1024];
    snprintf(text, sizeof text,
             "VendorId    = 0x%04x\r\nDeviceId    = 0x%04x\r\nVersion     = %u.%u.%04u.%04u\r\nDescription = %s\r\n"
             "Compat      = 0x%08x\r\nVidMem      = %u MB\r\n",
             id.VendorId, id.DeviceId, uint32_t(v >> 48 & 0xFFFF), uint32_t(v >> 32 & 0xFFFF),
             uint32_t(v >> 16 & 0xFFFF), uint32_t(v & 0xFFFF), id.Description, d->adapter.compatFlags,
             uint32_t(mb > 0xFFFFFFFFu ? 0xFFFFFFFFu : mb));
    EdLogBlock("DirectX Device Info", text);
}

// Reset puts render states and the material back to their defaults, so Dx9DeviceReset calls this
// after each success. It must have set d->bits32 before, since dithering is meant for 16-bit
// colour.
void SetRenderStates(Dx9Device* d) {
    IDirect3DDevice9* dev = d->d3dDevice;
    DX9_CHECK(dev->SetRenderState(D3DRS_NORMALIZENORMALS, (d->adapter.caps & GR_CAPS_HW_TNL) ? 1 : 0));
    DX9_CHECK(dev->SetRenderState(D3DRS_DITHERENABLE, d->bits32 ? 0 : 1));
    DX9_CHECK(dev->SetRenderState(D3DRS_LOCALVIEWER, 0));
    D3DMATERIAL9 m{};
    m.Diffuse = {1, 1, 1, 1};
    m.Ambient = {1, 1, 1, 1};
    DX9_CHECK(dev->SetMaterial(&m));
}

// A null surface counts as zero, so optional surfaces can be summed without a test.
uint64_t SurfaceBytes(GfxSurface* s) {
    if (!s) return 0;
    D3DSURFACE_DESC desc{};
    s->GetDesc(&desc);
    return Dx9SurfaceBytes(desc.Format, desc.Width, desc.Height);
}

}  // namespace

// Set while Dx9DeviceApplyChanges or Dx9CmdDestroyDevice runs, for any device; both assert it is
// clear on entry, which catches a callback or window message that leads back in. Each return after
// it is set must clear it.
uint32_t g_dx9Busy = 0;
// Counts devices whose activeSet is not 1. Dx9CmdCreateDevice adds one, and Dx9DeviceApplyChanges
// takes the old set out of the count before it puts the new one in, so any other change of
// activeSet must adjust it too.
uint32_t g_dx9ShownDevices = 0;

void Dx9DeviceSetClock(uint64_t (*now)(), void (*sleep)(uint32_t)) {
    g_now = now ? now : SystemNow;
    g_sleep = sleep ? sleep : PlatSleep;
}

bool Dx9Prop(Dx9Device* d, uint32_t prop, uint32_t* value) {
    const DdiCallbackTable* cb = Dx9DdiCallbacks();
    return cb->DeviceGetProp && cb->DeviceGetProp(d->deviceId, prop, value) != 0;
}
uint32_t Dx9PropOr(Dx9Device* d, uint32_t prop, uint32_t fallback) {
    uint32_t v = fallback;
    // The fallback is named again because a callback may write to v and still report that the
    // property is not set.
    return Dx9Prop(d, prop, &v) ? v : fallback;
}
void Dx9SetProp(Dx9Device* d, uint32_t set, uint32_t prop, uint32_t value, uint32_t mark) {
    const DdiCallbackTable* cb = Dx9DdiCallbacks();
    if (cb->DeviceSetProp) cb->DeviceSetProp(d->deviceId, set, prop, value, mark);
}

void Dx9DeviceReadDesktopMode(Dx9Device* d) {
    IDirect3D9* d3d = Dx9GetDirect3D();
    ASSERT_AT(d3d, kSrc, 130);
    D3DDISPLAYMODE m{};
    const HRESULT r = d3d->GetAdapterDisplayMode(d->adapter.ordinal, &m);
    // The mode cannot be read while the device is lost, so a 32-bit 1024 by 768 desktop stands in
    // and the reset can still choose a format.
    if (r == D3DERR_DEVICELOST)
        m = D3DDISPLAYMODE{1024, 768, 0, D3DFMT_X8R8G8B8};
    else if (GfxFailed(r))
        Dx9FailResult(r, kSrc, 136);
    d->desktop = m;
}

void Dx9DevicePostInput(Dx9Device* d, uint32_t message) {
    if (d->window) OsInputImeMessage(Dx9WindowId(d->window), message, 0, 0);
}

// Just a mark: Dx9CmdPresent turns it into message 0x8000 at the end of the frame, so several
// notices within one frame give one message.
void      Dx9DeviceRaiseNotice(Dx9Device* d) { d->needsReset = 1; }
Dx9Window* Dx9DeviceWindow(const Dx9Device* d) { return d->window; }

// Creates the Direct3D device on the first call and resets it on later ones. Set 0 is full screen,
// other sets are windowed. The scene must be closed and windowRect up to date, since the back
// buffer takes its size from there. Returns 0 with d->lost set when no combination works; after a
// failed reset d3dDevice still exists.
uint32_t Dx9DeviceReset(Dx9Device* d) {
    ReleaseVolatile(d);
    IDirect3D9* d3d = Dx9GetDirect3D();
    ASSERT_AT(d3d, kSrc, 155);
    const uint32_t set = d->activeSet;
    D3DFORMAT format = d->desktop.Format;
    bool bits32 = Is32(format);
    uint32_t refresh = 0;
    if (set == 0) {
        const uint32_t depth = Dx9PropOr(d, DX9_PROP_DEPTH, bits32 ? 32 : 16);
        // Folded to two depths and written back, so the property shows what was asked of the
        // device: 24 becomes 32, and 16 or less becomes 16.
        bits32 = depth > 16;
        Dx9SetProp(d, 0, DX9_PROP_DEPTH, bits32 ? 32 : 16, 0);
        refresh = Dx9PropOr(d, DX9_PROP_REFRESH, 0);
        format = bits32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
    }
    uint32_t interval = D3DPRESENT_INTERVAL_DEFAULT, vsync = 0;
    // An unset property keeps the default interval; a property set to 0 asks for immediate
    // presents.
    if (Dx9Prop(d, DX9_PROP_VSYNC, &vsync)) interval = vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    D3DMULTISAMPLE_TYPE msType = D3DMULTISAMPLE_NONE;
    uint32_t msQuality = 0;
    if (!(d->adapter.compatFlags & 0x200)) {
        uint32_t level = Dx9PropOr(d, DX9_PROP_AA, 0);
        // The level indexes msQuality and the five types below, so it must not pass 4. Without the
        // quality mode, level 3 means 4 samples and level 4 means 8.
        if (level > 4) level = 4;
        if (level) {
            if (d->adapter.msQualityMode) {
                msType = D3DMULTISAMPLE_NONMASKABLE;
                msQuality = d->adapter.msQuality[level];
            } else {
                const D3DMULTISAMPLE_TYPE types[5] = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES,
                                                      D3DMULTISAMPLE_3_SAMPLES, D3DMULTISAMPLE_4_SAMPLES,
                                                      D3DMULTISAMPLE_8_SAMPLES};
                msType = types[level];
            }
        }
    }
    // The dialog-box mode is read only on systems up to version 5.
    const bool dialog = PLAT_WINDOWS_VERSION_MAJOR <= 5 && Dx9PropOr(d, DX9_PROP_DIALOG, 0) != 0;

    D3DPRESENT_PARAMETERS pp{};
    const int32_t w = d->windowRect.right - d->windowRect.left, h = d->windowRect.bottom - d->windowRect.top;
    // Zero would tell a windowed Direct3D 9 device to use the client area, so an empty or inverted
    // rectangle becomes one pixel instead.
    pp.BackBufferWidth = w > 0 ? uint32_t(w) : 1;
    pp.BackBufferHeight = h > 0 ? uint32_t(h) : 1;
    pp.BackBufferFormat = format;
    pp.BackBufferCount = 0;
    pp.MultiSampleType = msType;
    pp.MultiSampleQuality = msQuality;
    // Direct3D 9 allows multisampling with this swap effect alone.
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = Dx9WindowPlat(d->window);
    pp.Windowed = set != 0;
    pp.EnableAutoDepthStencil = 1;
    // SetDialogBoxMode, called further down, needs a back buffer that was made lockable.
    pp.Flags = dialog ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    // Direct3D 9 requires a refresh rate of zero for a windowed device.
    pp.FullScreen_RefreshRateInHz = set == 0 ? refresh : 0;
    pp.PresentationInterval = interval;

    const D3DFORMAT depths[2] = {D3DFMT_D24S8, D3DFMT_D16};
    // Compatibility bit 0x4000 leaves D24S8 out for windowed sets, which also leaves the device
    // without stencil.
    const uint32_t firstDepth = (set != 0 && (d->adapter.compatFlags & 0x4000)) ? 1 : 0;
    bool ok = false, created = false;
    if (d->d3dDevice) {
        // A reference to the back buffer or depth surface still held here would make Reset fail.
        Dx9DeviceReleaseCachedSurfaces(d);
        // Shader objects belong to the device being reset: they are made again on first use.
        Dx9ShaderDeviceGone(d, false);
        for (uint32_t i = firstDepth; i < 2 && !ok; ++i) {
            pp.AutoDepthStencilFormat = depths[i];
            d->d3dDevice->TestCooperativeLevel();
            // Direct3D may write to the parameters it is given, so each try starts from a fresh
            // copy.
            D3DPRESENT_PARAMETERS p = pp;
            if (!GfxFailed(d->d3dDevice->Reset(&p))) {
                ok = true;
                d->depthFormat = depths[i];
            }
        }
    } else {
        d->softwareVp = (d->adapter.compatFlags & 0x40) || !(d->adapter.caps & GR_CAPS_VS11);
        const uint32_t behaviour =
            d->softwareVp ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING;
        for (uint32_t i = firstDepth; i < 2 && !ok; ++i) {
            pp.AutoDepthStencilFormat = depths[i];
            // Each depth format goes through the tries in order, so D24S8 with software vertex
            // processing is preferred to D16 with hardware. An adapter whose deviceType is not
            // D3DDEVTYPE_HAL starts at the last try.
            const uint32_t tries[3] = {behaviour | D3DCREATE_PUREDEVICE, behaviour, D3DCREATE_SOFTWARE_VERTEXPROCESSING};
            for (uint32_t t = d->adapter.deviceType == D3DDEVTYPE_HAL ? 0 : 2; t < 3 && !ok; ++t) {
                D3DPRESENT_PARAMETERS p = pp;
                GfxDevice* dev = nullptr;
                if (!GfxFailed(d3d->CreateDevice(d->adapter.ordinal, D3DDEVTYPE_HAL, d->window, tries[t], &p, &dev)) &&
                    dev) {
                    ok = true;
                    created = true;
                    d->d3dDevice = dev;
                    d->depthFormat = depths[i];
                    if (t == 2) d->softwareVp = 1;
                }
            }
        }
        if (created) {
            WriteCreationProps(d);
            LogDeviceInfo(d);
        }
    }
    if (!ok) {
        // Nothing is retried here: Dx9DeviceBeginScene calls Dx9DeviceApplyChanges with 0x80,
        // which leads back to this function.
        d->lost = 1;
        return 0;
    }
    d->stencil = d->depthFormat == D3DFMT_D24S8;
    d->lost = 0;
    d->bits32 = bits32;
    d->msType = msType;
    d->msQuality = msQuality;
    IDirect3DDevice9* dev = d->d3dDevice;
    if (set == 0) DX9_CHECK(dev->SetDialogBoxMode(dialog ? 1 : 0));
    DX9_CHECK(dev->GetDisplayMode(0, &d->swapMode));
    d->videoBudget = d->adapter.videoMemory;
    SetRenderStates(d);
    Dx9ShaderDeviceReady(d);
    // A new or reset device has no buffers or textures bound. Records of the old bindings must go,
    // or a later bind could be taken for one already made.
    Dx9BufferForgetBindings(d);
    for (int32_t& s : d->boundTexture) s = -1;
    d->trackedStages = 0;
    Dx9TexRecreate(d);
    Dx9DeviceApplyGamma(d);
    // Stencil depends on the depth format obtained, not on the adapter, so it is added to the
    // published value and kept out of adapter.caps.
    Dx9SetProp(d, set, DX9_PROP_CAPS, d->adapter.caps | (d->stencil ? uint32_t(GR_CAPS_STENCIL) : 0u), 0);
    // Upper layers hear of a reset but not of a first creation.
    if (!created) {
        Dx9DevicePostInput(d, 0x8001);
        const DdiCallbackTable* cb = Dx9DdiCallbacks();
        if (cb->DeviceNotifyReset) cb->DeviceNotifyReset(d->deviceId);
    }
    return 1;
}

// Applies the properties named by mask to the window and device. Returns 0 when there is no window
// or the reset failed. A result of 1 does not promise a usable device: a minimized window skips
// the reset, and d->lost stays as it was.
uint32_t Dx9DeviceApplyChanges(Dx9Device* d, uint32_t mask) {
    if (!d->window) return 0;
    mask |= d->pendingMask;
    // Cleared before the work starts, so bits added by code called below are kept for the next
    // call.
    d->pendingMask = 0;
    if (d->inScene) {
        if (d->d3dDevice) d->d3dDevice->EndScene();
        d->inScene = 0;
    }
    ASSERT_AT(!g_dx9Busy, kSrc, 300);
    g_dx9Busy = 1;
    const DdiCallbackTable* cb = Dx9DdiCallbacks();
    if (d->activeSet != 1) --g_dx9ShownDevices;
    uint32_t set = d->activeSet;
    if (cb->DeviceGetActivePropSet) cb->DeviceGetActivePropSet(d->deviceId, &set);
    // Compatibility bit 0x40000 turns windowed set 2 into full-screen set 0; DeviceSelectPropSet
    // then tells the engine which set was really taken.
    if (set == 2 && (d->adapter.compatFlags & 0x40000)) set = 0;
    if (cb->DeviceSelectPropSet) cb->DeviceSelectPropSet(d->deviceId, set, 0);
    d->activeSet = set;
    if (set != 1) ++g_dx9ShownDevices;
    // The game draws the input-method windows itself while its window shows.
    if (d->window) OsImeDeviceSetOwnUi(set != 1 ? 1 : 0);

    // Must come before the reset, which takes the windowed back buffer format from d->desktop.
    if (set == 2 || (mask & 0x880)) {
        Dx9DeviceReadDesktopMode(d);
        Dx9SetProp(d, set, DX9_PROP_DESKTOP_REFRESH, d->desktop.RefreshRate, 0);
    }
    if (mask & 0x10000) Dx9DeviceSetWindowTitle(d, cb->DeviceGetTitle ? cb->DeviceGetTitle(d->deviceId) : nullptr);
    if (mask & 0x10) {
        const uint32_t fps = Dx9PropOr(d, DX9_PROP_FPS, 0);
        // Whole milliseconds: a limit of 60 gives 16. Zero means no limit, and so does any value
        // above 1000, which divides to 0.
        d->minFrameMs = fps ? 1000 / fps : 0;
    }
    // These bits need a new back buffer. Style and placement come first because the reset sizes
    // the buffer from the window rectangle; the window is moved and shown after the device has
    // succeeded.
    if ((mask & 0x2B8D) && !Dx9DeviceWindowMinimized(d)) {
        Dx9DeviceSetWindowStyle(d);
        Dx9DevicePlaceWindow(d, mask);
        const uint32_t ok = Dx9DeviceReset(d);
        if (d->d3dDevice && ok) {
            GfxSurface* bb = nullptr;
            DX9_CHECK(d->d3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb));
            D3DSURFACE_DESC desc{};
            bb->GetDesc(&desc);
            bb->Release();
            d->backDesc = desc;
            // Published from the buffer that was made, not from the size asked for.
            Dx9SetProp(d, set, DX9_PROP_WIDTH, desc.Width, 0);
            Dx9SetProp(d, set, DX9_PROP_HEIGHT, desc.Height, 0);
        } else {
            d->backDesc.Width = d->backDesc.Height = 0;
        }
        if (!ok) {
            ASSERT_AT(d->lost, kSrc, 336);
            // This early return has to clear the mark itself, or the next apply or destroy would
            // assert.
            g_dx9Busy = 0;
            return 0;
        }
        Dx9DeviceMoveWindow(d);
        Dx9DeviceShowWindow(d, set != 1);
    } else if (mask & 0x400) {
        Dx9DevicePlaceWindow(d, mask);
        Dx9DeviceMoveWindow(d);
    }
    if (!d->lost && d->d3dDevice) {
        // 0x80 and 0x2000 are in all four groups because they also force the reset above, which
        // loses these settings. Bit 0x20 alone applies just the gamma.
        if (mask & 0x2082) Dx9DeviceApplyClipPlanes(d, nullptr);
        if (mask & 0x2080) Dx9DeviceBuildCursor(d);
        if (mask & 0x20A0) Dx9DeviceApplyGamma(d);
        if (mask & 0x42080) Dx9DeviceApplyViewport(d);
    }
    // Trilinear filtering and shader quality are stored even for a lost device, so the reset that
    // revives it starts the shader side with current values.
    if (mask & 0x24000) d->trilinear = Dx9PropOr(d, DX9_PROP_TRILINEAR, 0) && (d->adapter.caps & GR_CAPS_MIP_LINEAR);
    if (mask & 0x1000) d->shaderQuality = Dx9PropOr(d, DX9_PROP_SHADER_QUALITY, 3);
    // Program objects are compiled with the filtering and shader-quality
    // options: they are released and the shader side starts again with the
    // new ones (a lost device does this at its reset).
    if ((mask & 0x25000) && d->d3dDevice && !d->lost && d->shader) {
        Dx9ShaderDeviceGone(d, false);
        Dx9ShaderDeviceReady(d);
    }
    if ((mask & 0x8000) && !d->lost) Dx9TexSetDetail(d, Dx9PropOr(d, DX9_PROP_TEX_DETAIL, 0));
    g_dx9Busy = 0;
    return 1;
}

uint32_t Dx9DeviceBeginScene(Dx9Device* d) {
    if (d->inScene) return DDI_OK;
    // 0x80 is one of the bits that force a reset. The lost flag is tested again afterwards,
    // because with a minimized window the apply succeeds without one.
    if (d->lost && !Dx9DeviceApplyChanges(d, 0x80)) return DDI_LOST;
    if (!d->d3dDevice || d->lost) return DDI_LOST;
    if (GfxFailed(d->d3dDevice->BeginScene())) return DDI_LOST;
    d->inScene = 1;
    return DDI_OK;
}

static void EndScene(Dx9Device* d) {
    if (d->inScene && d->d3dDevice) d->d3dDevice->EndScene();
    d->inScene = 0;
}

// ------------------------------------------------------------- commands

uint32_t Dx9CmdCreateDevice(Dx9Device* d, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdCreateDevice*>(cmd);
    // Set before anything can fail: Dx9CmdDestroyDevice asserts set 1 for a device that never got
    // its window. Set 2 follows once the window exists.
    d->activeSet = 1;
    d->clipModelId = -1;
    d->cursorTexture = -1;
    d->renderTarget = -1;
    for (int32_t& s : d->boundTexture) s = -1;
    if (!Dx9BindAcquire()) return DDI_NO_RUNTIME;
    // On a failure from here on the runtime reference stays held until Dx9CmdDestroyDevice
    // releases it.
    if (!Dx9AdapterGet(c->adapter, &d->adapter)) return DDI_NO_DEVICE;
    if (!Dx9DeviceCreateWindow(d)) return DDI_NO_DEVICE;
    d->viewport[0] = d->viewport[1] = 0;
    d->viewport[2] = d->viewport[3] = 1;
    d->frame = 1;
    d->activeSet = 2;
    d->shaderQuality = 3;
    ++g_dx9ShownDevices;
    // After 53 constants are set aside, each bone takes three: a budget of 256 leaves 203, enough
    // for 67 bones.
    if (d->adapter.caps & GR_CAPS_VS11) d->boneBudget = (d->adapter.vsConstBudget - 53) / 3;
    return DDI_OK;
}

uint32_t Dx9CmdDestroyDevice(Dx9Device* d, const DdiCommand*) {
    if (!d) return DDI_OK;
    ASSERT_AT(!g_dx9Busy, kSrc, 398);
    g_dx9Busy = 1;
    if (d->d3dDevice) {
        // What was made from the device goes before the device itself, whose own reference is
        // released last. ReleaseVolatile also needs it alive to bind the back buffer again.
        EndScene(d);
        Dx9ShaderDeviceGone(d, true);
        ReleaseVolatile(d);
        Dx9TexReleaseAll(d, true);
        Dx9DeviceReleaseCachedSurfaces(d);
        Dx9PerfHudDestroy(d);
        d->d3dDevice->Release();
        d->d3dDevice = nullptr;
    }
    if (d->window) {
        Dx9DeviceDestroyWindowNow(d);
        ASSERT_AT(!d->window, kSrc, 410);
    } else {
        ASSERT_AT(d->activeSet == 1, kSrc, 412);
    }
    g_dx9Busy = 0;
    if (Dx9BindRefCount()) Dx9BindRelease();
    return DDI_OK;
}

void Dx9DeviceRecordDestroy(Dx9Device* d) {
    // What is left when the destroy command did not run (the entry frees the
    // record in any case): memory only, no Direct3D object of a device that
    // may no longer exist.
    for (Dx9TexRecord* r : d->textures) delete r;
    d->textures.clear();
    d->mruFirst = nullptr;
    Dx9DrawDeviceDestroy(d);
}

uint32_t Dx9CmdResetDevice(Dx9Device* d, const DdiCommand*) {
    if (!d || !d->d3dDevice) return DDI_NO_DEVICE;
    EndScene(d);
    // The result is dropped because a failure shows in d->lost. A device already lost is left to
    // Dx9DeviceBeginScene, and compatibility bit 0x2000 reduces the command to closing the scene.
    if (!d->lost && !(d->adapter.compatFlags & 0x2000)) Dx9DeviceReset(d);
    return DDI_OK;
}

uint32_t Dx9CmdValidate(Dx9Device* d, const DdiCommand* cmd) {
    if (!d) return DDI_NO_RUNTIME;
    return Dx9DeviceApplyChanges(d, reinterpret_cast<const DdiCmdWord*>(cmd)->value) ? DDI_OK : DDI_PROPS_FAILED;
}

uint32_t Dx9CmdPresent(Dx9Device* d, const DdiCommand* cmd) {
    ASSERT_AT(d && d->d3dDevice, kSrc, 437);
    if (!d->window) return DDI_OK;
    // Nonzero leaves out Present and the frame limit; the end-of-frame work below still runs.
    const uint32_t skip = reinterpret_cast<const DdiCmdWord*>(cmd)->value;
    EndScene(d);
    // Widened to 64 bits before multiplying. A 32-bit 1920 by 1080 screen counts 8,294,400 bytes.
    // The surfaces are measured before the cached ones are released below.
    uint64_t estimate = uint64_t(d->bits32 ? 4 : 2) * d->swapMode.Width * d->swapMode.Height;
    estimate += SurfaceBytes(d->backBuffer) + SurfaceBytes(d->mainDepth) + SurfaceBytes(d->rtDepth);
    const DdiCallbackTable* cb = Dx9DdiCallbacks();
    if (cb->PerfAddCounter) {
        cb->PerfAddCounter(16, GfxSaturate32(d->uploadedThisFrame));
        cb->PerfAddCounter(17, GfxSaturate32(d->uploadedThisFrame + estimate));
    }
    Dx9DeviceReleaseCachedSurfaces(d);
    if (d->perfHud && !d->lost) Dx9PerfHudDraw(d);
    if (!skip) {
        if (d->d3dDevice->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) d->lost = 1;
        if (d->minFrameMs) {
            const uint64_t now = g_now();
            // From 100 ns units to whole milliseconds: 166,667 units give 16.
            const uint64_t elapsed = (now - d->lastPresent) / 10000;
            if (elapsed < d->minFrameMs) g_sleep(uint32_t(d->minFrameMs - elapsed));
            d->lastPresent = now;
        }
    }
    Dx9BufferEndFrame(d);
    Dx9TexEndFrame(d, estimate);
    // Starts at 1 and skips 0 when it wraps, so no frame has the number 0.
    if (++d->frame == 0) d->frame = 1;
    d->uploadedThisFrame = 0;
    if (d->window) OsDestroyInputWindow(Dx9WindowId(d->window));
    if (d->window && !d->lost) Dx9DeviceFollowWindowSize(d);
    if (d->needsReset) {
        d->needsReset = 0;
        Dx9DevicePostInput(d, 0x8000);
    }
    return DDI_OK;
}

uint32_t Dx9CmdClear(Dx9Device* d, const DdiCommand* cmd) {
    if (!d || !d->d3dDevice) return DDI_NO_DEVICE;
    auto* c = reinterpret_cast<const DdiCmdClear*>(cmd);
    if (Dx9DeviceBeginScene(d)) return DDI_LOST;
    uint32_t flags = 0;
    // Compatibility bit 0x80000 forces a colour clear of the device's own back buffer even when
    // the command did not ask for one.
    if ((c->flags & 1) || (d->renderTarget == -1 && (d->adapter.compatFlags & 0x80000))) flags |= D3DCLEAR_TARGET;
    if (c->flags & 2) flags |= D3DCLEAR_ZBUFFER;
    // Direct3D 9 fails the whole Clear if stencil is asked of a depth format without it, so the
    // bit is dropped for D16.
    if ((c->flags & 4) && d->stencil) flags |= D3DCLEAR_STENCIL;
    if (d->rtWithoutDepth && (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) {
        // A render target without depth (its depth surface could not be
        // made): the colour part still clears, depth and stencil are skipped.
        if (!d->depthClearSkipLogged) {
            d->depthClearSkipLogged = 1;
            LogMsgA(LOG_LEVEL_ERROR, "Depth or stencil clear of render target %d without depth skipped", d->renderTarget);
        }
        flags &= ~(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    }
    // Direct3D 9 rejects a Clear with no flags, so having nothing left to clear counts as success.
    if (!flags) return DDI_OK;
    DX9_CHECK(d->d3dDevice->Clear(0, nullptr, flags, c->color, 1.0f, 0));
    return DDI_OK;
}

uint32_t Dx9CmdDisableCaps(Dx9Device* d, const DdiCommand* cmd) {
    uint32_t bits = reinterpret_cast<const DdiCmdWord*>(cmd)->value;
    ASSERT_AT(d && (bits & 0xC08000), kSrc, 503);
    // GR_CAPS_VS_USABLE must not outlive GR_CAPS_VS11, so both are taken away together.
    if (bits & GR_CAPS_VS11) bits |= GR_CAPS_VS_USABLE;
    d->adapter.caps &= ~bits;
    Dx9SetProp(d, d->activeSet, DX9_PROP_CAPS, d->adapter.caps | (d->stencil ? uint32_t(GR_CAPS_STENCIL) : 0u), 0);
    return DDI_OK;
}

uint32_t Dx9CmdDriverInfo(Dx9Device* d, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdDriverInfo*>(cmd);
    ASSERT_AT(d, kSrc, 512);
    // Both outputs are optional, and a null address skips its part.
    if (auto* flag = DdiAddrAs<uint32_t>(c->outCurrent)) *flag = (d->adapter.compatFlags & 0x400000) ? 0 : 1;
    auto* name = DdiAddrAs<char16_t>(c->buffer);
    if (name && c->chars) {
        uint32_t i = 0;
        // Stops one short to leave room for the terminator: with chars of 4, a six-letter name is
        // cut to three letters. vendorName must not be null; an empty name gives an empty string.
        for (; i + 1 < c->chars && d->adapter.vendorName[i]; ++i) name[i] = d->adapter.vendorName[i];
        name[i] = 0;
    }
    return DDI_OK;
}
