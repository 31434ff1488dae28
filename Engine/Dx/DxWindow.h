// The game window of a Direct3D 8 device (on the window layer's SDL2
// windows), its window procedure, the window's style, place and size as
// the device properties and window mode say, and the cursor built from an
// engine texture.
#pragma once
#include <cstdint>

struct DxDevice;

// The name other modules find the game window by.
extern const char kDxWindowClass[];  // "Corvane_Dx_Window_Class"

uint32_t DxWindowCreate(DxDevice* device);   // 1 with `window` set, 0 on failure
void     DxWindowDestroy(DxDevice* device);  // runs WM_DESTROY; `window` becomes null
uint32_t DxWindowId(const DxDevice* device); // the window's id for the input layer
void     DxWindowRefreshDisplay(DxDevice* device);  // adapterMode and workArea
void     DxWindowSetTitle(DxDevice* device);
void     DxWindowSetStyle(DxDevice* device);
void     DxWindowComputeRect(DxDevice* device);
void     DxWindowMove(DxDevice* device);
void     DxWindowShow(DxDevice* device, bool show);
bool     DxWindowIsMinimized(const DxDevice* device);
// The device whose window has this id (null when none).
DxDevice* DxWindowDevice(uint32_t windowId);

// The window procedure: handles a message for the device's window and
// answers the message's result.
uint32_t DxWindowProc(DxDevice* device, uint32_t message, uint32_t wParam, uint32_t lParam);

void DxCursorBuild(DxDevice* device);
void DxCursorRelease(DxDevice* device);
// The 32 x 32 one-bit mask of the texture cursor (row r at bytes 4r..4r+3,
// most significant bit first, 1 transparent); null without a cursor.
const uint8_t* DxCursorMask(const DxDevice* device);

// Messages of the window procedure that the input layer does not name.
enum : uint32_t {
    DX_WM_CREATE = 0x1,
    DX_WM_DESTROY = 0x2,
    DX_WM_ERASEBKGND = 0x14,
    DX_WM_SETCURSOR = 0x20,
    DX_WM_DISPLAYCHANGE = 0x7E,
    DX_WM_NCHITTEST = 0x84,
    DX_WM_SYSCHAR = 0x106,
    DX_WM_SYSCOMMAND = 0x112,
    DX_SC_MAXIMIZE = 0xF030,
    DX_SC_KEYMENU = 0xF100,
    DX_SIZE_MINIMIZED = 1,
    DX_SIZE_MAXIMIZED = 2,
};
