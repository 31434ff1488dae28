// What the parts of the device module (device, window, screen state) share.
#pragma once
#include <cstdint>

#include "Engine/Dx9/Dx9Device.h"

// Window messages the game window handles (Windows' numbers).
enum : uint32_t {
    DX9_WM_CREATE = 0x1, DX9_WM_DESTROY = 0x2, DX9_WM_MOVE = 0x3, DX9_WM_SIZE = 0x5, DX9_WM_CLOSE = 0x10,
    DX9_WM_ERASEBKGND = 0x14, DX9_WM_ACTIVATEAPP = 0x1C, DX9_WM_SETCURSOR = 0x20, DX9_WM_DISPLAYCHANGE = 0x7E,
    DX9_WM_NCHITTEST = 0x84, DX9_WM_CHAR = 0x102, DX9_WM_SYSCHAR = 0x106, DX9_WM_SYSCOMMAND = 0x112,
    DX9_WM_MOUSEMOVE = 0x200,
    DX9_SC_MAXIMIZE = 0xF030, DX9_SC_KEYMENU = 0xF100,
    DX9_SIZE_RESTORED = 0, DX9_SIZE_MINIMIZED = 1, DX9_SIZE_MAXIMIZED = 2,
};
// Window styles.
enum : uint32_t {
    DX9_WS_OVERLAPPED = 0, DX9_WS_OVERLAPPEDWINDOW = 0x00CF0000, DX9_WS_POPUP = 0x80000000u,
    DX9_WS_CHILD = 0x40000000, DX9_WS_VISIBLE = 0x10000000, DX9_WS_SYSMENU = 0x00080000,
};

// Device properties.
enum : uint32_t {
    DX9_PROP_DEPTH = 0, DX9_PROP_DIALOG = 2, DX9_PROP_FPS = 3, DX9_PROP_GAMMA = 4, DX9_PROP_AA = 5, DX9_PROP_X = 6,
    DX9_PROP_Y = 7, DX9_PROP_REFRESH = 8, DX9_PROP_SHADER_QUALITY = 9, DX9_PROP_WIDTH = 10, DX9_PROP_HEIGHT = 11,
    DX9_PROP_HIGH_QUALITY_FILTER = 12, DX9_PROP_TEX_DETAIL = 13, DX9_PROP_TRILINEAR = 14, DX9_PROP_VSYNC = 15,
    DX9_PROP_WINDOW_MODE = 16,
    DX9_PROP_PCI_DEVICE = 17, DX9_PROP_PCI_VENDOR = 18, DX9_PROP_CAPS = 19, DX9_PROP_TIER_A = 20,
    DX9_PROP_TIER_B = 21, DX9_PROP_DESKTOP_REFRESH = 22, DX9_PROP_VIDEO_MEMORY = 25,
};

bool     Dx9Prop(Dx9Device* d, uint32_t prop, uint32_t* value);
uint32_t Dx9PropOr(Dx9Device* d, uint32_t prop, uint32_t fallback);
void     Dx9SetProp(Dx9Device* d, uint32_t set, uint32_t prop, uint32_t value, uint32_t mark);
void     Dx9DeviceReadDesktopMode(Dx9Device* d);
void     Dx9DevicePostInput(Dx9Device* d, uint32_t message);

// Window (Dx9DevWindow.cpp).
uint32_t Dx9DeviceCreateWindow(Dx9Device* d);
void     Dx9DeviceSetWindowStyle(Dx9Device* d);
void     Dx9DevicePlaceWindow(Dx9Device* d, uint32_t mask);
void     Dx9DeviceMoveWindow(Dx9Device* d);
// The smallest window the person may size the game's window to.
constexpr int DX9_MIN_WINDOW_WIDTH = 640, DX9_MIN_WINDOW_HEIGHT = 480;
// A windowed device whose window the person resized takes the window's size
// (between frames: after a present).
void     Dx9DeviceFollowWindowSize(Dx9Device* d);
void     Dx9DeviceShowWindow(Dx9Device* d, bool show);
bool     Dx9DeviceWindowMinimized(Dx9Device* d);
void     Dx9DeviceSetWindowTitle(Dx9Device* d, const char* title);
void     Dx9DeviceDestroyWindowNow(Dx9Device* d);
uint32_t Dx9WindowId(const Dx9Window* w);
extern uint32_t g_dx9Busy;
extern uint32_t g_dx9ShownDevices;

// Screen state (Dx9DevScreen.cpp).
uint32_t Dx9DeviceApplyClipPlanes(Dx9Device* d, const float* matrix);
void     Dx9DeviceBuildCursor(Dx9Device* d);
void     Dx9DeviceDestroyCursor(Dx9Device* d);
void     Dx9DeviceApplyGamma(Dx9Device* d);
uint32_t Dx9DeviceApplyViewport(Dx9Device* d);
void     Dx9DeviceCacheSurfaces(Dx9Device* d);
void     Dx9DeviceReleaseCachedSurfaces(Dx9Device* d);
