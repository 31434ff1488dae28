// The UI module: start-up with the graphics device and the frame system,
// the root frame's creation, shut-down, and the frame-rate cap rule the
// shell applies whenever the window's activity changes.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Base/rtl/Handle.h"

struct StartupBlock;

// Called once by the shell's init callback after the downloader and the
// login layer started: 1 on success; 0 when the device could not be set up
// or the player declined the video card warning (the main context is then
// quitting).
uint32_t UiInit(const StartupBlock& block);
// Creates the root frame "Root" and applies the form "SCREEN".
void     UiStart();
// Tears the UI down (nothing when UiInit never ran or failed).
void     UiShutdown();
// The main context's frame rate for a requested cap (0 = no request).
void     UiSetFrameCap(uint32_t requestedFps);

// Defines the 120 fonts of the game constants' font table and its 15 text
// styles (colour opaque) in the frame system; part of UiInit.
void     UiDefineFontsAndTextStyles();

// The rule behind UiSetFrameCap: fpsOption is the command-line number "fps"
// (0 when not given), fpsLimit the FpsLimit choice, monitorRate device
// property 22 (0 = unknown, taken as 60), verticalSync device property 15.
// 0 means unlimited.
uint32_t UiFrameCap(uint32_t requestedFps, uint32_t fpsOption, int32_t fpsLimit, uint32_t monitorRate,
                    uint32_t verticalSync);

// The display modes of an adapter: the sorted distinct refresh rates
// reported for each (width, height, bit depth).
class UiDisplayModes {
public:
    void Add(uint32_t width, uint32_t height, uint32_t depth, uint32_t refresh);
    // Null when the mode was never reported.
    const std::vector<uint32_t>* Find(uint32_t width, uint32_t height, uint32_t depth) const;

private:
    struct Key {
        uint32_t width, height, depth;
        bool operator<(const Key& o) const {
            if (width != o.width) return width < o.width;
            if (height != o.height) return height < o.height;
            return depth < o.depth;
        }
    };
    std::map<Key, std::vector<uint32_t>> modes_;
};

// The full-screen mode from the saved size and refresh rate: 800 x 600 at
// the driver's rate (0) when the size has no 24-bit mode or the keys were
// held at start; otherwise the saved size, with the saved rate only when
// the mode lists it.
struct UiScreenMode {
    uint32_t width, height, refresh;
};
UiScreenMode UiChooseScreenMode(const UiDisplayModes& modes, uint32_t width, uint32_t height, uint32_t refresh,
                                bool keysHeld);

// The video card check's verdict for a device: true when the player is to
// be warned. A device not met before (id other than *lastDevice) is stored
// in *lastDevice; the always-warn cards are warned about every time.
bool UiVideoCardWarns(uint32_t vendor, uint32_t device, uint32_t* lastDevice);

// The UI context, one per process while the UI runs.
struct UiContext {
    uint8_t  accountKey[16];
    uint32_t playStartMinute;
    uint32_t lastNoticeMinute;
};
// Null before UiInit and after UiShutdown.
UiContext* UiGetContext();
// The login account data's account id: for another account than the last
// one the district counts are cleared, the game view's context is reset,
// the key is replaced and the play time starts again at this minute.
void UiContextSetAccount(const uint8_t accountId[16]);
// Tests: a record of their own serves as the UI context without a UI
// started (null: none again).
void UiTestSetContext(UiContext* context);
// The UI's copy of the start-up block, null before UiInit and after
// UiShutdown; read-only but for the password, which the automatic login
// takes once (UiForgetStartupPassword).
const StartupBlock* UiGetStartupBlock();
// Wipes the password of the UI's copy: it served one automatic login, and a
// later logout returns to an empty password box.
void UiForgetStartupPassword();
// Tests: a copy of `block` serves as the UI's copy without a UI started
// (null: none again).
void UiTestSetStartupBlock(const StartupBlock* block);

// Preference entries the start-up and the root frame read and store.
enum UiPrefIndex : uint32_t {
    UI_PR_CHOICE_MULTI_SAMPLE = 1,
    UI_PR_CHOICE_SHADER_QUALITY = 3,
    UI_PR_FLAG_WINDOWED = 46,
    UI_PR_FLAG_VERTICAL_SYNC = 65,
    UI_PR_FLAG_WARN_URL_GENERIC = 67,
    UI_PR_FLAG_WARN_URL_WIKI = 68,
    UI_PR_FLAG_WINDOWED_FULLSCREEN = 83,
    UI_PR_VALUE_FULLSCREEN_GAMMA = 8,
    UI_PR_VALUE_LAST_DEVICE = 12,
    UI_PR_VALUE_REFRESH = 13,
    UI_PR_VALUE_SCREEN_SIZE_X = 14,
    UI_PR_VALUE_SCREEN_SIZE_Y = 15,
    UI_PR_VALUE_TEX_FILTER_MODE = 23,
    UI_PR_VALUE_WINDOW_POS_X = 30,
    UI_PR_VALUE_WINDOW_POS_Y = 31,
    UI_PR_VALUE_WINDOW_SIZE_X = 32,
    UI_PR_VALUE_WINDOW_SIZE_Y = 33,
    UI_PR_VALUE_CAMERA_FOV = 36,
    UI_PR_VALUE_CAMERA_ROTATION_SPEED = 37,
    UI_PR_VALUE_SCREEN_BORDERLESS = 38,
};
