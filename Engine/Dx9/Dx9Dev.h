// The device of the Direct3D 9 back end: creation and reset from the
// engine's device properties, the device update with its change mask,
// lost-device recovery at the next begin scene, and the present with its
// frame limiter. The draw module calls these.
#pragma once
#include <cstdint>

#include "Engine/Dx9/Dx9Device.h"

struct PlatWindow;

// 0, or 2 when the scene cannot begin (the device stays lost).
uint32_t  Dx9DeviceBeginScene(Dx9Device* device);
// 1 applied, 0 not (no window, or no Direct3D device could be made).
uint32_t  Dx9DeviceApplyChanges(Dx9Device* device, uint32_t mask);
// 1 ready, 0 failed (the device is then lost).
uint32_t  Dx9DeviceReset(Dx9Device* device);
void      Dx9DeviceRaiseNotice(Dx9Device* device);
// Applies the clip planes transformed by a 4 x 4 matrix for a model's draw.
uint32_t  Dx9DeviceClipPlanesForDraw(Dx9Device* device, const float matrix[16], int32_t modelId);

// The frame limiter's clock (100 ns units, monotonic) and sleep; tests
// replace them, null restores the system's.
void Dx9DeviceSetClock(uint64_t (*now)(), void (*sleep)(uint32_t ms));

// The game window's procedure: answers the message's result.
intptr_t Dx9WindowProc(Dx9Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
Dx9Window* Dx9DeviceWindow(const Dx9Device* device);

// Minimises a game window as the window system does: the visible window
// goes to the task bar and the window procedure hears a minimising size
// message. Nothing when it already is minimised.
void Dx9WindowMinimize(Dx9Window* window);
// Brings a minimised game window back: the window procedure hears a
// restoring size message with the device's size. Nothing when it is not
// minimised.
void Dx9WindowRestore(Dx9Window* window);
// The visible window of a game window record (null without a video device).
PlatWindow* Dx9WindowPlat(Dx9Window* window);

// What a test may read of a game window.
struct Dx9WindowInfo {
    uint32_t style;
    bool     visible, topmost, minimized;
    GfxRect  rect;     // outer rectangle in screen coordinates
    bool     cursorClipped;
    bool     stickyHotkeyOff;
};
bool Dx9WindowGetInfo(const Dx9Window* window, Dx9WindowInfo* info);
// The monitor the game windows are placed on (full rectangle and work area);
// without one set, the screen of the window layer, work area = screen.
void Dx9WindowSetMonitor(const GfxRect* monitor, const GfxRect* work);
// Makes the next window creations fail (tests).
void Dx9WindowFailCreation(bool fail);
// The frame border of a framed window {left, top, right, bottom}.
void Dx9WindowSetFrameBorder(const GfxRect& border);
