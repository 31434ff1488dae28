// The game window of a Direct3D 9 device on the window layer: its style
// and placement for the active property set, its procedure, and the window
// commands (destroy, handle, input-method requests).
#include <algorithm>
#include <cstring>
#include <vector>

#include "Base/Os/OsInput.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx9/Dx9Dev.h"
#include "Engine/Dx9/Dx9DevPrivate.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Dx9/Dx9PerfHud.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Window/PlatWindow.h"

namespace {

// Each game window is a Dx9Window record, with a visible PlatWindow behind it if a video device
// exists. Showing a device goes through creation, style, placement and move: placement works out
// the drawing area and writes it to the active property set, and the move carries those properties
// to the window. State changes run through Dx9WindowProc, which the other functions call directly
// with Windows' message numbers. Property set 0 is full screen, 2 is windowed and 1 means that
// nothing is shown. While g_dx9Busy is set, move and size messages leave the properties alone.
constexpr const char* kSrc = "Dx9Dev";
constexpr const char* kClassName = "Corvane_Dx_Window_Class";

bool    g_failCreation = false;
// While this is false the screen size comes from the window layer, and g_monitor serves if that
// gives none.
bool    g_monitorSet = false;
GfxRect g_monitor{0, 0, 1024, 768}, g_work{0, 0, 1024, 768};
GfxRect g_frameBorder{4, 30, 4, 4};  // a framed window's border: left, caption + top, right, bottom
// Ids start at 1 because Dx9WindowId answers 0 for no window.
uint32_t g_nextId = 1;
uint32_t g_stickyFlags = 4 | 1;      // the system's sticky-keys flags (hot key active)

}  // namespace

// The record is made in Dx9DeviceCreateWindow and deleted in DestroyWindowNow. The device points
// to it and it points back; the back pointer is set by the create message, so it is null until
// then.
struct Dx9Window {
    uint32_t    id;
    const char* className;
    PlatWindow* plat;        // the visible window, when the layer has a video device
    Dx9Device*  device;      // GWL_USERDATA
    uint32_t    style;
    bool        visible, topmost, minimized, maximized;
    bool        cursorClipped;
    GfxRect     rect;        // outer rectangle
    uint32_t    stickySaved; // cbSize of the saved record: 0 none
    uint32_t    stickySavedFlags;
    char        title[257];
};

namespace {

std::vector<Dx9Window*> g_windows;

GfxRect Monitor() {
    if (!g_monitorSet) {
        int w = 0, h = 0;
        if (PlatWindowScreenSize(&w, &h) && w > 0 && h > 0) return GfxRect{0, 0, w, h};
    }
    return g_monitor;
}
GfxRect Work() {
    // Without a monitor set, g_work is ignored, so that the work area matches the real screen.
    if (!g_monitorSet) return Monitor();
    return g_work;
}

// The outer rectangle, and the drawing area, which the window layer places
// and sizes (a window manager adds its frame around it).
void SetRect(Dx9Window* w, const GfxRect& r, const GfxRect& client) {
    // The record takes the outer rectangle even if there is no visible window, so the rest of the
    // code can rely on it.
    w->rect = r;
    if (!w->plat) return;
    PlatWindowMove(w->plat, client.left, client.top);
    int pw = 0, ph = 0;
    PlatWindowGetSize(w->plat, &pw, &ph);
    const int32_t cw = client.right - client.left, ch = client.bottom - client.top;
    // The window is resized just when its size differs, which spares it a needless size change on
    // a plain move.
    if (pw != cw || ph != ch) PlatWindowResize(w->plat, cw, ch);
}

// Pictures shown in a window of the window layer: the display's mode is
// never switched, so a full-screen picture is made at the desktop's size.
bool ShownOnDesktop(const Dx9Window* w) { return w && w->plat && GfxExecutionSetting() == GfxExecution::Window; }

// The destroy message goes first, while the record is whole, because it clears the device's
// pointer to the window. The visible window, the list entry and the record follow, and the pointer
// passed in is dead afterwards.
void DestroyWindowNow(Dx9Window* w) {
    Dx9WindowProc(w, DX9_WM_DESTROY, 0, 0);
    OsImeDeviceWindowDestroyed();
    if (w->plat) PlatWindowDestroy(w->plat);
    for (size_t i = 0; i < g_windows.size(); ++i)
        if (g_windows[i] == w) g_windows.erase(g_windows.begin() + long(i));
    delete w;
}

}  // namespace

uint32_t Dx9WindowId(const Dx9Window* w) { return w ? w->id : 0; }

void Dx9WindowSetMonitor(const GfxRect* monitor, const GfxRect* work) {
    // A null monitor goes back to the window layer's screen. A monitor without a work area uses
    // its full rectangle for both.
    g_monitorSet = monitor != nullptr;
    if (monitor) g_monitor = *monitor;
    if (work) g_work = *work;
    else if (monitor) g_work = *monitor;
}
void Dx9WindowFailCreation(bool fail) { g_failCreation = fail; }
void Dx9WindowSetFrameBorder(const GfxRect& border) { g_frameBorder = border; }

bool Dx9WindowGetInfo(const Dx9Window* w, Dx9WindowInfo* info) {
    if (!w) return false;
    *info = Dx9WindowInfo{w->style, w->visible, w->topmost, w->minimized, w->rect, w->cursorClipped,
                          w->stickySaved != 0 && !(g_stickyFlags & 4)};
    return true;
}

// Makes the record, the visible window if possible, and the links to the device. It answers 0 just
// when creation is set to fail; a missing video device still gives 1.
uint32_t Dx9DeviceCreateWindow(Dx9Device* d) {
    if (g_failCreation) return 0;
    d->workArea = Work();
    auto* w = new Dx9Window{};
    w->id = g_nextId++;
    w->className = kClassName;
    w->style = DX9_WS_OVERLAPPEDWINDOW;
    const DdiCallbackTable* cb = Dx9DdiCallbacks();
    const char* title = cb->DeviceGetTitle ? cb->DeviceGetTitle(d->deviceId) : nullptr;
    // The record starts zeroed and the copy stops one byte short, so a title that is too long is
    // cut at 256 characters and stays terminated.
    strncpy(w->title, title ? title : "Untitled", sizeof w->title - 1);
    // The work area is a first rectangle; Dx9DeviceMoveWindow replaces it with the one from the
    // properties.
    w->rect = d->workArea;
    // The window layer shows the window when it has a video device; a
    // machine without one still gets the record the device renders for.
    // When the pictures go to a window, they go to this one.
    if (PlatWindowInit())
        w->plat = PlatWindowCreate(w->title, w->rect.left, w->rect.top, w->rect.right - w->rect.left,
                                   w->rect.bottom - w->rect.top,
                                   PLAT_WINDOW_CLOSE_BOX |
                                       (GfxExecutionSetting() == GfxExecution::Window ? uint32_t(PLAT_WINDOW_OPENGL) : 0u));
    g_windows.push_back(w);
    d->window = w;
    // The device travels in the last argument; the create message stores it in the record and
    // reads the desktop mode.
    Dx9WindowProc(w, DX9_WM_CREATE, 0, intptr_t(d));
    OsImeDeviceWindowCreated(w->id);
    d->border = g_frameBorder;
    return 1;
}

void Dx9DeviceSetWindowTitle(Dx9Device* d, const char* title) {
    if (!d->window) return;
    // strncpy fills the rest of the buffer with zeros, so nothing of a longer old title remains.
    strncpy(d->window->title, title ? title : "Untitled", sizeof d->window->title - 1);
    if (d->window->plat) PlatWindowSetTitle(d->window->plat, d->window->title);
}

// Builds the style anew from the active set. A parent window outranks the set and gives a child
// window; set 0 gives a topmost popup, and set 2 a framed or plain window depending on the window
// mode.
void Dx9DeviceSetWindowStyle(Dx9Device* d) {
    Dx9Window* w = d->window;
    ASSERT_AT(w, kSrc, 135);
    const uintptr_t parent = Dx9DdiCallbacks()->DeviceGetParam ? Dx9DdiCallbacks()->DeviceGetParam(d->deviceId) : 0;
    const uint32_t mode = Dx9PropOr(d, DX9_PROP_WINDOW_MODE, 0);
    // The visible bit is carried over by hand, because the assignments below replace the whole
    // style.
    const uint32_t vis = w->visible ? uint32_t(DX9_WS_VISIBLE) : 0u;
    if (d->activeSet == 2) w->cursorClipped = false;
    if (parent) {
        w->style = DX9_WS_CHILD | vis;
        w->topmost = false;
    } else if (d->activeSet == 0) {
        w->style = DX9_WS_POPUP | DX9_WS_SYSMENU | vis;
        w->topmost = true;
    } else if (d->activeSet == 2) {
        w->style = (mode == 0 ? DX9_WS_OVERLAPPEDWINDOW : DX9_WS_OVERLAPPED) | vis;
        w->topmost = false;
    }
    // A framed window may be resized; full screen and the borderless window
    // modes have no frame.
    if (w->plat) {
        // DX9_WS_OVERLAPPEDWINDOW is several bits, so all of them are compared; a style that
        // shares just some of them has no frame.
        const bool framed = (w->style & DX9_WS_OVERLAPPEDWINDOW) == DX9_WS_OVERLAPPEDWINDOW;
        PlatWindowSetFrame(w->plat, framed, framed);
    }
}

// Works out the drawing area without moving anything: it starts from the old rectangle or the
// desktop, takes the properties over it, limits the result and writes it back. Dx9DeviceMoveWindow
// has to follow for the window to change.
void Dx9DevicePlaceWindow(Dx9Device* d, uint32_t mask) {
    const uint32_t set = d->activeSet;
    // These values hold if neither the set nor the properties give a size or position.
    int32_t w = 256, h = 256, x = d->windowRect.left, y = d->windowRect.top;
    if (set == 0) {
        w = int32_t(d->desktop.Width), h = int32_t(d->desktop.Height), x = y = 0;
    } else if (set == 2) {
        w = d->windowRect.right - d->windowRect.left;
        h = d->windowRect.bottom - d->windowRect.top;
        x = int32_t(Dx9PropOr(d, DX9_PROP_X, uint32_t(x)));
        y = int32_t(Dx9PropOr(d, DX9_PROP_Y, uint32_t(y)));
    }
    uint32_t v = 0;
    // Full screen on the desktop covers it at the desktop's own size.
    const bool desktopSize = set == 0 && ShownOnDesktop(d->window);
    if (!desktopSize && Dx9Prop(d, DX9_PROP_WIDTH, &v)) w = int32_t(v);
    if (!desktopSize && Dx9Prop(d, DX9_PROP_HEIGHT, &v)) h = int32_t(v);
    const uintptr_t parent = Dx9DdiCallbacks()->DeviceGetParam ? Dx9DdiCallbacks()->DeviceGetParam(d->deviceId) : 0;
    const uint32_t mode = Dx9PropOr(d, DX9_PROP_WINDOW_MODE, 0);
    d->monitor = &g_monitor;
    if (set == 2) {
        const GfxRect mon = Monitor(), work = Work();
        if (mode == 1) {
            // Window mode 1 fills the work area and mode 2 the whole monitor; both replace the
            // size and position from the properties.
            x = work.left, y = work.top, w = work.right - work.left, h = work.bottom - work.top;
        } else if (mode == 2) {
            x = mon.left, y = mon.top, w = mon.right - mon.left, h = mon.bottom - mon.top;
        } else {
            // A child window has no frame of its own, so no room is kept for one.
            const GfxRect border = parent ? GfxRect{0, 0, 0, 0} : d->border;
            const int32_t workW = work.right - work.left, deskW = d->workArea.right - d->workArea.left;
            // The width may reach the larger of the present work area and the one recorded when
            // the window was created.
            const int32_t maxW = workW > deskW ? workW : deskW;
            if (w > maxW) w = maxW;
            // The drawing area has to leave room for the caption: with a work height of 768 and a
            // top border of 30 it is at most 738.
            if (h > work.bottom - work.top - border.top) h = work.bottom - work.top - border.top;
            // and never empty
            if (w < 1) w = 1;
            if (h < 1) h = 1;
            // This mask bit asks for the top left corner of the work area instead of the stored
            // position.
            if (mask & 0x80000) {
                x = work.left, y = work.top + border.top;
            } else {
                if (d->monitor) {
                    // A strip as wide as the top border stays on the screen. With a work area from
                    // 0 to 1024, a border of 30 and a width of 640, x is held between -610 and
                    // 994.
                    if (x < work.left + border.top - w) x = work.left + border.top - w;
                    if (x > work.right - border.top) x = work.right - border.top;
                }
                // The top edge stays low enough for the caption to be in the work area, so that
                // the window can still be dragged.
                if (y < work.top + border.top) y = work.top + border.top;
                if (y > work.bottom) y = work.bottom;
            }
        }
    }
    d->windowRect = GfxRect{x, y, x + w, y + h};
    // The limited values replace the requested ones, so later readers of the properties see what
    // the window really gets.
    Dx9SetProp(d, set, DX9_PROP_X, uint32_t(x), 0);
    Dx9SetProp(d, set, DX9_PROP_Y, uint32_t(y), 0);
    Dx9SetProp(d, set, DX9_PROP_WIDTH, uint32_t(w), 0);
    Dx9SetProp(d, set, DX9_PROP_HEIGHT, uint32_t(h), 0);
}

void Dx9DeviceMoveWindow(Dx9Device* d) {
    if (d->activeSet == 1 || !d->window) return;
    int32_t x = int32_t(Dx9PropOr(d, DX9_PROP_X, 0)), y = int32_t(Dx9PropOr(d, DX9_PROP_Y, 0));
    const int32_t w = int32_t(Dx9PropOr(d, DX9_PROP_WIDTH, 0)), h = int32_t(Dx9PropOr(d, DX9_PROP_HEIGHT, 0));
    if (d->activeSet == 0) {
        ASSERT_AT(x == 0 && y == 0, kSrc, 214);
        // The size message packs the width into the low 16 bits and the height above them: 1920 x
        // 1080 is 0x04380780. Sent as maximised, it does not write the size properties.
        Dx9WindowProc(d->window, DX9_WM_SIZE, DX9_SIZE_MAXIMIZED, intptr_t(uint32_t(w) | uint32_t(h) << 16));
        SetRect(d->window, GfxRect{0, 0, w, h}, GfxRect{0, 0, w, h});
        return;
    }
    const uintptr_t parent = Dx9DdiCallbacks()->DeviceGetParam ? Dx9DdiCallbacks()->DeviceGetParam(d->deviceId) : 0;
    const GfxRect client{x, y, x + w, y + h};
    // The properties describe the drawing area, and a framed window's outer rectangle is larger by
    // the border. With a border of 4, 30, 4, 4 the area {100, 100, 740, 580} becomes {96, 70, 744,
    // 584}.
    GfxRect r = client;
    if (!parent && Dx9PropOr(d, DX9_PROP_WINDOW_MODE, 0) == 0)
        r = GfxRect{r.left - d->border.left, r.top - d->border.top, r.right + d->border.right,
                    r.bottom + d->border.bottom};
    SetRect(d->window, r, client);
    // The input layer measures the pointer against the window's size.
    if (!d->window->minimized)
        Dx9WindowProc(d->window, DX9_WM_SIZE, DX9_SIZE_RESTORED,
                      intptr_t((uint32_t(w) & 0xFFFF) | (uint32_t(h) & 0xFFFF) << 16));
}

void Dx9DeviceFollowWindowSize(Dx9Device* d) {
    Dx9Window* w = d->window;
    // A minimised window has no useful size, and while the device is busy a difference may be its
    // own doing, so neither is followed.
    if (!w || !w->plat || g_dx9Busy || d->activeSet == 1 || w->minimized || PlatWindowIsMinimized(w->plat)) return;
    int pw = 0, ph = 0;
    PlatWindowGetSize(w->plat, &pw, &ph);
    const int32_t cw = int32_t(Dx9PropOr(d, DX9_PROP_WIDTH, 0)), ch = int32_t(Dx9PropOr(d, DX9_PROP_HEIGHT, 0));
    // An equal size ends the call, so this costs little when it runs after a present.
    if (pw <= 0 || ph <= 0 || (pw == cw && ph == ch)) return;
    if (d->activeSet == 0) {
        // Full screen keeps the screen's size, whoever resized the window.
        PlatWindowResize(w->plat, cw, ch);
        return;
    }
    // The person resized the window: the device takes the new size, at
    // least the smallest the layouts are made for (the placement also keeps
    // it within the screen; the window is sized back where either cuts it),
    // and resets its back buffer; the frame system lays out for the size
    // the input layer then reports.
    const uint32_t width = uint32_t(std::clamp(pw, DX9_MIN_WINDOW_WIDTH, 0xFFFF));
    // The upper limit is what fits in the message's 16 bits. A window dragged to 500 x 400 gives
    // 640 x 480.
    const uint32_t height = uint32_t(std::clamp(ph, DX9_MIN_WINDOW_HEIGHT, 0xFFFF));
    // The message stores the size in the properties, so it has to come before the change is
    // applied.
    Dx9WindowProc(w, DX9_WM_SIZE, DX9_SIZE_RESTORED, intptr_t(width | height << 16));
    Dx9DeviceApplyChanges(d, 0x2005);
}

void Dx9DeviceShowWindow(Dx9Device* d, bool show) {
    if (!d->window) return;
    // The flag and the style bit change together, as Dx9DeviceSetWindowStyle rebuilds the bit from
    // the flag.
    d->window->visible = show;
    if (show) d->window->style |= DX9_WS_VISIBLE;
    else d->window->style &= ~DX9_WS_VISIBLE;
}

void Dx9WindowMinimize(Dx9Window* w) {
    if (!w || w->minimized) return;
    if (w->plat) PlatWindowMinimize(w->plat);
    // The procedure sets the minimised flag, which makes a second call do nothing.
    Dx9WindowProc(w, DX9_WM_SIZE, DX9_SIZE_MINIMIZED, 0);
}

void Dx9WindowRestore(Dx9Window* w) {
    if (!w || !w->minimized) return;
    if (w->plat) PlatWindowRestore(w->plat);
    Dx9Device* d = w->device;
    const uint32_t width = d ? Dx9PropOr(d, DX9_PROP_WIDTH, 0) : 0, height = d ? Dx9PropOr(d, DX9_PROP_HEIGHT, 0) : 0;
    // The restoring message writes its size into the properties, so the device's own size is
    // passed to leave them as they were.
    Dx9WindowProc(w, DX9_WM_SIZE, DX9_SIZE_RESTORED, intptr_t((width & 0xFFFF) | (height & 0xFFFF) << 16));
}

PlatWindow* Dx9WindowPlat(Dx9Window* w) { return w ? w->plat : nullptr; }

bool Dx9DeviceWindowMinimized(Dx9Device* d) { return d->window && d->window->minimized; }

void Dx9DeviceDestroyWindowNow(Dx9Device* d) {
    if (d->window) DestroyWindowNow(d->window);
}

// Handles one message in two steps: the switch updates the record and the device, then the input
// layer is offered the message. Other functions here call it directly, so its effects are complete
// when it returns.
intptr_t Dx9WindowProc(Dx9Window* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    Dx9Device* d = w->device;
    bool handled = false;
    intptr_t result = 0;
    switch (msg) {
        case DX9_WM_CREATE:
            // Both the record and the local pointer are set, because the device was still unknown
            // when the procedure began.
            w->device = d = reinterpret_cast<Dx9Device*>(lp);
            if (d) Dx9DeviceReadDesktopMode(d);
            break;
        case DX9_WM_DESTROY:
            if (d) {
                // A set other than 1 means the device was still counted as shown. It is counted
                // down once, and the last one to go posts the quit; the test for zero keeps the
                // counter from wrapping.
                if (d->activeSet != 1) {
                    d->activeSet = 1;
                    if (g_dx9ShownDevices && --g_dx9ShownDevices == 0) OsInputPostQuit();
                }
                // Clearing the pointer here is what tells the device that its window is gone
                // before the record is deleted.
                d->window = nullptr;
                d->monitor = nullptr;
            }
            w->cursorClipped = false;
            break;
        case DX9_WM_MOVE:
            if (d && !g_dx9Busy && !w->minimized) {
                // The coordinates are signed 16-bit values, so that a window left of or above the
                // main screen works: 0xFFF6 is read as -10.
                const int32_t x = int16_t(lp & 0xFFFF), y = int16_t((lp >> 16) & 0xFFFF);
                Dx9SetProp(d, d->activeSet, DX9_PROP_X, uint32_t(x), 1);
                Dx9SetProp(d, d->activeSet, DX9_PROP_Y, uint32_t(y), 1);
            }
            break;
        case DX9_WM_SIZE:
            // The two flags follow the message even while the device is busy; just the properties
            // below are held back.
            w->minimized = wp == DX9_SIZE_MINIMIZED;
            w->maximized = wp == DX9_SIZE_MAXIMIZED;
            // A minimising message carries no real size, and a maximised one comes from full
            // screen, whose size is already in the properties.
            if (d && !g_dx9Busy && wp != DX9_SIZE_MINIMIZED && wp != DX9_SIZE_MAXIMIZED) {
                Dx9SetProp(d, d->activeSet, DX9_PROP_WIDTH, uint32_t(lp & 0xFFFF), 1);
                Dx9SetProp(d, d->activeSet, DX9_PROP_HEIGHT, uint32_t((lp >> 16) & 0xFFFF), 1);
            }
            break;
        case DX9_WM_ACTIVATEAPP:
            if (wp) {
                // Activation saves the sticky-keys flags and turns the hot key off, so that
                // repeated Shift presses do not call it up; deactivation puts them back. Flags of
                // 5 become 1 and then 5 again.
                w->stickySaved = 8;
                w->stickySavedFlags = g_stickyFlags;
                if (g_stickyFlags & 4) g_stickyFlags &= ~4u;
                // The pointer is confined in full screen and free in a window.
                w->cursorClipped = d && d->activeSet == 0;
            } else {
                if (w->stickySaved && (w->stickySavedFlags & 4)) g_stickyFlags = w->stickySavedFlags;
                w->stickySaved = 0;
                w->cursorClipped = false;
            }
            break;
        case DX9_WM_SETCURSOR:
            if (d && (d->adapter.compatFlags & 0x2)) handled = true, result = 1;
            break;
        case DX9_WM_DISPLAYCHANGE:
            if (d && d->activeSet == 2) {
                // During a change the work is left in pendingMask instead of starting a second
                // change inside the first.
                if (g_dx9Busy)
                    d->pendingMask |= 0x2005;
                else
                    Dx9DeviceApplyChanges(d, 0x2005);
            } else if (d && d->activeSet == 0) {
                // Full screen needs no new placement here, so the new desktop mode is just read.
                Dx9DeviceReadDesktopMode(d);
            }
            break;
        case DX9_WM_NCHITTEST:
            // The answer 1 is Windows' client area, so no part of a full-screen window acts as a
            // caption or border.
            if (d && d->activeSet == 0) handled = true, result = 1;
            break;
        // The answer 1 says the background is already erased, which avoids a flash between frames.
        case DX9_WM_ERASEBKGND: handled = true, result = 1; break;
        case DX9_WM_SYSCOMMAND:
            if (!d) break;
            // Windows uses the low four bits of a system command itself, so they are masked off
            // before comparing.
            if ((wp & 0xFFF0) == DX9_SC_MAXIMIZE) {
                handled = true;
                w->minimized = false;
                const uint32_t old = d->activeSet;
                Dx9DdiCallbacks()->DeviceSelectPropSet(d->deviceId, 0, 0);
                // Maximising switches to full screen. If that fails, the old set is selected and
                // applied again, so the window stays usable.
                if (!Dx9DeviceApplyChanges(d, 0x80)) {
                    Dx9DdiCallbacks()->DeviceSelectPropSet(d->deviceId, old, 0);
                    Dx9DeviceApplyChanges(d, 0x80);
                }
            } else if ((wp & 0xFFF0) == DX9_SC_KEYMENU) {
                handled = true;
                // 13 is the Enter key, so this is Alt+Enter. It switches between full screen and
                // window: set 0 goes to 2, and 2 to 0.
                if (lp == 13 && (d->activeSet == 0 || d->activeSet == 2)) {
                    const uint32_t old = d->activeSet, target = old == 0 ? 2 : 0;
                    Dx9DdiCallbacks()->DeviceSelectPropSet(d->deviceId, target, 0);
                    bool ok = Dx9DeviceApplyChanges(d, 0x80);
                    // Full screen may fail because of the requested refresh rate, so it is tried
                    // once more with 0. If that fails too, the old rate is put back before the old
                    // set returns.
                    if (!ok && target == 0) {
                        const uint32_t refresh = Dx9PropOr(d, DX9_PROP_REFRESH, 0);
                        Dx9SetProp(d, 0, DX9_PROP_REFRESH, 0, 0);
                        ok = Dx9DeviceApplyChanges(d, 0x80);
                        if (!ok) Dx9SetProp(d, 0, DX9_PROP_REFRESH, refresh, 0);
                    }
                    if (!ok) {
                        Dx9DdiCallbacks()->DeviceSelectPropSet(d->deviceId, old, 0);
                        Dx9DeviceApplyChanges(d, 0x80);
                    }
                }
            }
            break;
        case DX9_WM_CLOSE:
            // The game reads the close request through the input layer; the
            // present destroys the window once it has.
            handled = true;
            break;
        case DX9_WM_MOUSEMOVE: break;
        case DX9_WM_CHAR:
            // 9 is the Tab character, which turns the page while the performance display is on.
            if (d && d->perfHud && wp == 9) {
                Dx9PerfHudOnTab(d, OsIsKeyDown(OS_KEY_SHIFT) != 0);  // Shift pages backwards
                handled = true;
            }
            break;
        case DX9_WM_SYSCHAR:
            if (d && d->perfHud) {
                Dx9PerfHudOnSysChar(d, uint32_t(wp & 0xFF));
                handled = true;
            }
            break;
        default: break;
    }
    // The input layer hears messages while the device is shown, but not creation and destruction.
    // The set is tested after the switch, because a message may have changed it.
    if (d && d->activeSet != 1 && msg != DX9_WM_CREATE && msg != DX9_WM_DESTROY) {
        if (OsInputImeMessage(w->id, msg, uint32_t(wp), uint32_t(lp))) return result;
    }
    return handled ? result : 0;
}

// --------------------------------------------------------------- commands

uint32_t Dx9CmdDestroyWindow(Dx9Device* d, const DdiCommand*) {
    if (d && d->window) {
        DestroyWindowNow(d->window);
        // The destroy message must have cleared the device's pointer, or it would now refer to a
        // deleted record.
        ASSERT_AT(!d->window, kSrc, 349);
    }
    return DDI_OK;
}

uint32_t Dx9CmdGetWindow(Dx9Device* d, const DdiCommand* cmd) {
    if (!Dx9GetDirect3D()) return DDI_NO_RUNTIME;
    auto* c = reinterpret_cast<const DdiCmdGetWindow*>(cmd);
    // The handle given out is the record itself, and null if there is no device or no window. A
    // null output address is skipped.
    if (auto** out = DdiAddrAs<void*>(c->outWindow)) *out = d ? d->window : nullptr;
    return DDI_OK;
}

uint32_t Dx9CmdIme(Dx9Device* d, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdIme*>(cmd);
    ASSERT_AT(c->request <= 6, kSrc, 363);
    // A request without a window is accepted and has no effect.
    if (!d || !d->window) return DDI_OK;
    // The input-method module takes the request (0 disable, 1 enable, 2
    // close list, 3 select, 4 select and show first, 5 cancel, 6 complete)
    // with its two arguments through the input layer.
    OsImeDeviceCommand(c->request, c->arg1, c->arg2);
    return DDI_OK;
}
