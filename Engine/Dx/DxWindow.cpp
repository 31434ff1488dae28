// The game window of a Direct3D 8 device and its texture cursor.
#include "Engine/Dx/DxWindow.h"

#include <cstring>
#include <vector>

#include "Base/Os/OsInput.h"
#include "Base/rtl/AssertAt.h"
#include "Engine/Dx/DxDevice.h"
#include "Engine/Dx/DxHandlers.h"
#include "Engine/Img/ImgFmt.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Window/PlatWindow.h"

// Doubles as the caption in DxWindowCreate when the engine supplies no title.
const char kDxWindowClass[] = "Corvane_Dx_Window_Class";

namespace {

const char kSrc[] = "DxWindow";

// Stored behind the untyped d->cursor pointer, which owns it. The mask takes one bit per pixel, so
// 32 * 32 / 8 = 128 bytes.
struct Cursor {
    PlatCursor* platform;
    uint8_t     mask[128];
};

// The windows of the back end's devices, by window id.
std::vector<std::pair<uint32_t, DxDevice*>> g_windows;

// Shared pixel buffers of the cursor build.
uint8_t  g_cursorAlpha[32 * 32];
// Both buffers are static and rewritten by each DxCursorBuild, so two builds must not run at the
// same time.
uint32_t g_cursorColour[32 * 32];

const DdiCallbackTable& Cb() { return *DxDdiCallbacks(); }

// The value is zeroed before the lookup, so a caller may ignore the result and read 0 for a
// property that could not be fetched, as DxWindowMove does. DxWindowComputeRect does look at the
// result, to keep its own default.
bool GetProp(const DxDevice* d, uint32_t prop, uint32_t* value) {
    *value = 0;
    return Cb().DeviceGetProp && Cb().DeviceGetProp(d->deviceId, prop, value);
}
// Without the callback the window mode itself serves as the set number, the same numbering
// SwitchMode uses when it selects a set.
uint32_t ActiveSet(const DxDevice* d) {
    uint32_t set = d->windowMode;
    if (Cb().DeviceGetActivePropSet) Cb().DeviceGetActivePropSet(d->deviceId, &set);
    return set;
}
// A mark of 1 is passed by the WM_MOVE and WM_SIZE handlers, for changes made to the window from
// outside. Values computed here keep the default 0.
void SetProp(const DxDevice* d, uint32_t set, uint32_t prop, uint32_t value, uint32_t mark = 0) {
    if (Cb().DeviceSetProp) Cb().DeviceSetProp(d->deviceId, set, prop, value, mark);
}
void SelectSet(const DxDevice* d, uint32_t set) {
    if (Cb().DeviceSelectPropSet) Cb().DeviceSelectPropSet(d->deviceId, set, 0);
}
// A nonzero result makes DxWindowComputeRect leave the frame borders out of its limits.
uintptr_t Parent(const DxDevice* d) { return Cb().DeviceGetParam ? Cb().DeviceGetParam(d->deviceId) : 0; }

// One entry serves the windows of all devices, so the id has to be looked up for each message. A
// message for an id that is not in g_windows still goes to the input-method code.
void WindowProcEntry(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam) {
    if (DxDevice* d = DxWindowDevice(window))
        DxWindowProc(d, message, wParam, lParam);
    else
        OsInputImeMessage(window, message, wParam, lParam);
}

// Alt+Enter and the system menu's maximise: switch the window mode, falling
// back as far as needed so that the device stays usable.
void SwitchMode(DxDevice* d, uint32_t target) {
    // Remembered before anything is applied, because it is the mode to return to when both
    // attempts fail.
    const uint32_t old = d->windowMode;
    SelectSet(d, target);
    if (DxDeviceApplyChanges(d, 0x80)) return;
    // Only a switch to mode 0 gets a second attempt, with property 8 set to 0 in that set. If that
    // fails as well, the earlier value is put back so that the property set is left as it was
    // found.
    if (target == 0) {
        uint32_t refresh = 0;
        if (Cb().DeviceGetProp) Cb().DeviceGetProp(d->deviceId, 8, &refresh);
        SetProp(d, 0, 8, 0);
        if (DxDeviceApplyChanges(d, 0x80)) return;
        SetProp(d, 0, 8, refresh);
    }
    // Last resort: select the former set and apply it again. The result is not examined, as there
    // is nothing further to fall back to.
    SelectSet(d, old);
    DxDeviceApplyChanges(d, 0x80);
}

}  // namespace

DxDevice* DxWindowDevice(uint32_t id) {
    for (auto& w : g_windows)
        if (w.first == id) return w.second;
    return nullptr;
}

uint32_t DxWindowId(const DxDevice* d) { return d->window ? PlatWindowId(d->window) : 0; }

void DxWindowRefreshDisplay(DxDevice* d) {
    GfxDirect3D8* d3d = DxBindGet();
    if (d3d) d3d->GetAdapterDisplayMode(d->adapter.ordinal, &d->adapterMode);
    // The work area is the desktop of the adapter: this system has no task bar to leave out.
    d->workArea[0] = d->workArea[1] = 0;
    // The origin is 0, 0, so the right and bottom edges equal the width and height. Without a
    // Direct3D object adapterMode keeps its former contents and the area follows those.
    d->workArea[2] = int32_t(d->adapterMode.Width);
    d->workArea[3] = int32_t(d->adapterMode.Height);
}

uint32_t DxWindowCreate(DxDevice* d) {
    // No window of another program's class is looked for: windows of other
    // programs are not ours to hide or destroy here.
    DxWindowRefreshDisplay(d);
    const char* title = Cb().DeviceGetTitle ? Cb().DeviceGetTitle(d->deviceId) : nullptr;
    // When the pictures go to a window, they go to this one.
    PlatWindow* w = PlatWindowCreate(title ? title : kDxWindowClass, d->workArea[0], d->workArea[1],
                                     d->workArea[2] - d->workArea[0], d->workArea[3] - d->workArea[1],
                                     GfxExecutionSetting() == GfxExecution::Window ? uint32_t(PLAT_WINDOW_OPENGL) : 0u);
    // Nothing has been registered yet, so a failure needs no undoing.
    if (!w) return 0;
    // The window and its list entry must be in place before the procedure is installed, since
    // WindowProcEntry finds the device through g_windows. The create message is then run by hand,
    // and DxWindowProc keeps it away from the input-method filter.
    d->window = w;
    g_windows.push_back({PlatWindowId(w), d});
    OsInputSetWindowProc(WindowProcEntry);
    OsImeDeviceWindowCreated(PlatWindowId(w));
    DxWindowProc(d, DX_WM_CREATE, 0, 0);
    memcpy(d->windowRect, d->workArea, sizeof d->windowRect);
    memset(d->frameBorders, 0, sizeof d->frameBorders);  // the window layer gives client sizes
    return 1;
}

void DxWindowDestroy(DxDevice* d) {
    if (!d->window) return;
    PlatWindow*    w = d->window;
    // The id and the pointer are saved first: the DX_WM_DESTROY handler sets d->window to null,
    // after which DxWindowId would answer 0.
    const uint32_t id = PlatWindowId(w);
    DxWindowProc(d, DX_WM_DESTROY, 0, 0);
    OsImeDeviceWindowDestroyed();
    PlatWindowDestroy(w);
    // The entry is removed only after the platform window is destroyed, so a message delivered
    // during the destruction still finds this device, by then in mode 1 with a null window.
    for (size_t i = 0; i < g_windows.size(); ++i)
        if (g_windows[i].first == id) {
            g_windows.erase(g_windows.begin() + ptrdiff_t(i));
            break;
        }
    // The procedure is shared, so it is taken out only with the last window.
    if (g_windows.empty()) OsInputSetWindowProc(nullptr);
}

void DxWindowSetTitle(DxDevice* d) {
    if (d->window && Cb().DeviceGetTitle) PlatWindowSetTitle(d->window, Cb().DeviceGetTitle(d->deviceId));
}

void DxWindowSetStyle(DxDevice* d) {
    ASSERT_AT(d->window, kSrc, 130);
    // The window layer's windows carry no style of their own: full screen and
    // windowed differ in size and place only, which DxWindowMove sets.
}

void DxWindowComputeRect(DxDevice* d) {
    // The rectangle starts from a default for the mode: the whole display for mode 0, the current
    // place and former size for mode 2, and 256 x 256 at the origin otherwise. Properties then
    // override it, the limits are applied, and the result is written both to windowRect and back
    // to the properties.
    uint32_t x = 0, y = 0, w = 256, h = 256, v;
    if (d->windowMode == 0) {
        w = d->adapterMode.Width;
        h = d->adapterMode.Height;
    } else if (d->windowMode == 2) {
        int px = 0, py = 0;
        PlatWindowGetPosition(d->window, &px, &py);
        x = uint32_t(px);
        y = uint32_t(py);
        w = uint32_t(d->windowRect[2] - d->windowRect[0]);
        h = uint32_t(d->windowRect[3] - d->windowRect[1]);
        if (GetProp(d, 6, &v)) x = v;
        if (GetProp(d, 7, &v)) y = v;
    }
    // The size properties count in every mode but the position properties only in mode 2. Mode 0
    // therefore stays at 0, 0, which DxWindowMove asserts.
    if (GetProp(d, 10, &v)) w = v;
    if (GetProp(d, 11, &v)) h = v;
    if (d->windowMode != 0) {
        int32_t b[4] = {0, 0, 0, 0};
        if (!Parent(d)) memcpy(b, d->frameBorders, sizeof b);
        const int32_t* a = d->workArea;
        // Unsigned comparisons: a window placed at a negative x (a monitor to
        // the left) reads as a large value and keeps its place.
        if (x < uint32_t(a[0] + b[0])) x = uint32_t(a[0] + b[0]);
        if (y < uint32_t(a[1] + b[1])) y = uint32_t(a[1] + b[1]);
        // With a work area of 1920 x 1080 and no borders, a width of 2500 becomes 1920. The size
        // is limited on its own, without regard to x and y.
        if (w > uint32_t((a[2] - a[0]) - b[2] - b[0])) w = uint32_t((a[2] - a[0]) - b[2] - b[0]);
        if (h > uint32_t((a[3] - a[1]) - b[3] - b[1])) h = uint32_t((a[3] - a[1]) - b[3] - b[1]);
    }
    // Unsigned wrap-around gives the right edges for negative places: x = -100 and w = 800 store
    // -100 and 700.
    d->windowRect[0] = int32_t(x);
    d->windowRect[1] = int32_t(y);
    d->windowRect[2] = int32_t(x + w);
    d->windowRect[3] = int32_t(y + h);
    // DxWindowMove reads these properties rather than windowRect, so the limited values must be
    // stored before it runs.
    const uint32_t set = ActiveSet(d);
    SetProp(d, set, 6, x);
    SetProp(d, set, 7, y);
    SetProp(d, set, 10, w);
    SetProp(d, set, 11, h);
}

void DxWindowMove(DxDevice* d) {
    // Mode 1 is the state the destroy handler leaves behind, in which there is no window to place.
    if (d->windowMode == 1 || !d->window) return;
    uint32_t x, y, w, h;
    GetProp(d, 6, &x);
    GetProp(d, 7, &y);
    GetProp(d, 10, &w);
    GetProp(d, 11, &h);
    if (d->windowMode == 0) {
        ASSERT_AT(x == 0 && y == 0, kSrc, 180);
        // Told to the procedure as a maximised size, which the WM_SIZE case does not write to the
        // properties. Width goes in the low half and height in the high half: 1024 x 768 gives
        // 0x03000400.
        DxWindowProc(d, WM_SIZE, DX_SIZE_MAXIMIZED, (w & 0xFFFF) | h << 16);
        PlatWindowMove(d->window, 0, 0);
        PlatWindowResize(d->window, int(w), int(h));
        return;
    }
    // The window layer places and sizes the client area itself, so the frame
    // borders are not added here.
    PlatWindowMove(d->window, int32_t(x), int32_t(y));
    PlatWindowResize(d->window, int(w), int(h));
}

void DxWindowShow(DxDevice* d, bool show) { PlatWindowShow(d->window, show); }

bool DxWindowIsMinimized(const DxDevice* d) { return d->window && PlatWindowIsMinimized(d->window); }

uint32_t DxWindowProc(DxDevice* d, uint32_t msg, uint32_t wParam, uint32_t lParam) {
    const uint32_t id = DxWindowId(d);
    // The input-method code sees each message first and may consume it, which ends the handling
    // with 0. Creation, destruction and mode 1 bypass it.
    if (d->windowMode != 1 && msg != DX_WM_CREATE && msg != DX_WM_DESTROY) {
        if (OsInputImeMessage(id, msg, wParam, lParam)) return 0;
    }
    switch (msg) {
        case DX_WM_CREATE: DxWindowRefreshDisplay(d); return 0;
        case DX_WM_DESTROY:
            // The mode doubles as a guard: a second destroy message finds mode 1 and does not
            // report the window gone again.
            if (d->windowMode != 1) {
                d->windowMode = 1;
                // The process learns here that its last game window is gone.
                DxDeviceWindowGone();
            }
            d->window = nullptr;
            return 0;
        case WM_MOVE:
            // Moves that arrive while the device applies its own changes are not stored, nor is
            // the place of a minimised window. Otherwise they would replace the position the
            // properties ask for.
            if (!DxDeviceApplying() && !DxWindowIsMinimized(d)) {
                const uint32_t set = ActiveSet(d);
                // Each half is a signed 16-bit coordinate. A low half of 0xFF9C is -100 and is
                // stored as 0xFFFFFF9C, which DxWindowMove turns back into -100.
                SetProp(d, set, 6, uint32_t(int32_t(int16_t(lParam & 0xFFFF))), 1);
                SetProp(d, set, 7, uint32_t(int32_t(int16_t(lParam >> 16))), 1);
            }
            return 0;
        case WM_SIZE:
            if (wParam != DX_SIZE_MINIMIZED && wParam != DX_SIZE_MAXIMIZED && !DxDeviceApplying()) {
                const uint32_t set = ActiveSet(d);
                SetProp(d, set, 10, uint32_t(int32_t(int16_t(lParam & 0xFFFF))), 1);
                SetProp(d, set, 11, uint32_t(int32_t(int16_t(lParam >> 16))), 1);
            }
            return 0;
        case DX_WM_SETCURSOR: return 0;
        case WM_CLOSE: return 0;  // the engine decides whether the window goes
        case DX_WM_ERASEBKGND: return 1;
        // In Win32 terms 1 is HTCLIENT, so in mode 0 the whole window counts as client area.
        case DX_WM_NCHITTEST: return d->windowMode == 0 ? 1 : 0;
        case DX_WM_DISPLAYCHANGE:
            if (!DxDeviceApplying() && d->windowMode == 2) {
                // The display data has to be current before the changes are applied, because
                // DxWindowComputeRect takes its limits from the work area.
                DxWindowRefreshDisplay(d);
                DxDeviceApplyChanges(d, 0x2005);
            }
            return 0;
        case WM_CHAR:
            if (wParam == 9 && d->perfHud && g_dxDeviceHooks.hudTabKey)
                g_dxDeviceHooks.hudTabKey(d, OsIsKeyDown(OS_KEY_SHIFT) != 0);  // Shift steps backwards
            return 0;
        case DX_WM_SYSCHAR:
            if (d->perfHud && g_dxDeviceHooks.hudSysChar) g_dxDeviceHooks.hudSysChar(d, wParam & 0xFF);
            return 0;
        case WM_MOUSEMOVE:
            if (d->cursor) PlatCursorSet(static_cast<Cursor*>(d->cursor)->platform);
            return 0;
        case DX_WM_SYSCOMMAND:
            // Windows uses the low four bits of the system command internally, so they are masked
            // off before comparing.
            if ((wParam & 0xFFF0) == DX_SC_MAXIMIZE) {
                if (DxWindowIsMinimized(d)) PlatWindowRestore(d->window);
                SwitchMode(d, 0);
                return 0;
            }
            if ((wParam & 0xFFF0) == DX_SC_KEYMENU) {
                // 13 is the Enter key. The modes 0 and 2 swap, and mode 1 is left alone.
                if (lParam == 13 && (d->windowMode == 0 || d->windowMode == 2)) SwitchMode(d, d->windowMode == 0 ? 2 : 0);
                return 0;
            }
            return 0;
        default: return 0;
    }
}

// ------------------------------------------------------------------ cursor

void DxCursorRelease(DxDevice* d) {
    auto* c = static_cast<Cursor*>(d->cursor);
    if (!c) return;
    // The cursor is deselected before it is destroyed, so the window layer is not left showing a
    // freed one.
    PlatCursorSet(nullptr);
    PlatCursorDestroy(c->platform);
    delete c;
    d->cursor = nullptr;
}

// The pointer leads into the cursor object and is valid only until the next DxCursorBuild or
// DxCursorRelease.
const uint8_t* DxCursorMask(const DxDevice* d) { return d->cursor ? static_cast<const Cursor*>(d->cursor)->mask : nullptr; }

void DxCursorBuild(DxDevice* d) {
    // The old cursor goes even when no new one can be built, so a texture id of -1 simply removes
    // it.
    DxCursorRelease(d);
    if (d->cursorTexture == -1 || !Cb().TextureBlt) return;
    const auto            id = uint32_t(d->cursorTexture);
    // The second number is the bytes in a row: 32 pixels of one byte here, 32 pixels of four bytes
    // for the colour below.
    const DdiTextureLevel alpha = {IMG_FMT_A8, 32, 0};
    Cb().TextureBlt(id, g_cursorAlpha, &alpha);
    // The colour is asked for as 32-bit pixels whatever the display depth:
    // the window layer's cursors take them so.
    const DdiTextureLevel colour = {IMG_FMT_ARGB8888, 128, 0};
    Cb().TextureBlt(id, g_cursorColour, &colour);
    auto* c = new Cursor{};
    memset(c->mask, 0, sizeof c->mask);
    for (uint32_t i = 0; i < 32 * 32; ++i) {
        // Alpha is cut to on or off at 128. Pixel 33, the second of row 1, sets bit 0x40 of mask
        // byte 4 when transparent. Opaque pixels get full alpha whatever the texture held.
        if (g_cursorAlpha[i] < 128) {
            g_cursorColour[i] = 0;
            c->mask[i / 8] |= uint8_t(0x80 >> (i % 8));
        } else {
            g_cursorColour[i] |= 0xFF000000u;
        }
    }
    c->platform = PlatCursorCreate(g_cursorColour, 32, 32, int(d->cursorHotspotX), int(d->cursorHotspotY));
    PlatCursorSet(c->platform);
    d->cursor = c;
}

// ---------------------------------------------------------------- commands

uint32_t DxCmdDestroyWindow(DxDevice* d, const DdiCommand*) {
    if (d && d->window) {
        DxWindowDestroy(d);
        ASSERT_AT(!d->window, kSrc, 300);
    }
    return DDI_OK;
}

uint32_t DxCmdSetCursor(DxDevice* d, const DdiCommand* cmd) {
    if (!d) return DDI_NO_DEVICE;
    auto* c = reinterpret_cast<const DdiCmdCursor*>(cmd);
    // Tested before the fields are stored, so a refused command leaves the present cursor and its
    // settings untouched.
    if (!(d->adapter.capFlags & DX_CAP_HAL)) return DDI_NOT_AVAILABLE;
    // A texture id of 0xFFFFFFFF becomes -1 here, which DxCursorBuild reads as no cursor.
    d->cursorTexture = int32_t(c->textureId);
    d->cursorHotspotX = c->hotX;
    d->cursorHotspotY = c->hotY;
    DxCursorBuild(d);
    return DDI_OK;
}

uint32_t DxCmdGetWindow(DxDevice* d, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdGetWindow*>(cmd);
    if (!DxBindGet()) return DDI_NO_RUNTIME;
    if (auto* out = DdiAddrAs<void*>(c->outWindow)) *out = d ? static_cast<void*>(d->window) : nullptr;
    return DDI_OK;
}

uint32_t DxCmdIme(DxDevice* d, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdIme*>(cmd);
    ASSERT_AT(c->request <= 6, kSrc, 330);
    // A request without a window is dropped and still reported as success.
    if (!d || !d->window) return DDI_OK;
    // The requests reach the input-method module through the input layer.
    OsImeDeviceCommand(c->request, c->arg1, c->arg2);
    return DDI_OK;
}
