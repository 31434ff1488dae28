// Entry points of the frame system for its own start-up and per-frame cycle,
// and the services it takes from the layers above it.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Creates the root frame (the first frame; id 1 after start-up) and destroys
// it with everything below it at shutdown.
FrameId FrameRootCreate();
void    FrameRootDestroy();
FrameId FrameGetRoot();

// Frees the ids of the frames destroyed since the last call: run first on
// every time event whose smoothed frame time is positive.
void    FrameReleaseDeadIds();

// Internal forms of the message machinery, without the id limits of the
// public calls: dispatch of any message but 9 and 11, notification with any
// code, broadcast of any id, and calls of a procedure outside any frame.
uint32_t FrameDispatch(FrameId frame, uint32_t msg, uintptr_t wparam, uintptr_t lparam);
uint32_t FrameNotify(FrameId frame, uint32_t code, uintptr_t wparam, uintptr_t lparam);
void     FrameDeliverBroadcast(uint32_t msg, uintptr_t wparam, uintptr_t lparam);
uint32_t FrameCallClass(FrameProc proc, uint32_t msg, uintptr_t wparam);

// The key and button state queries belong to the event system, which sits
// above the frame system; it binds them here at start-up. Unbound queries
// answer 0.
struct FrameInputQueries {
    uint32_t (*isKeyDown)(uint32_t key);
    uint32_t (*getOsKeyState)(uint32_t key);
    uint32_t (*isMouseButtonDown)(uint32_t button);
};
void FrameSetInputQueries(const FrameInputQueries* queries);

// ---------------------------------------------------------------- start-up and events
// The frame system is driven by the events of the main event context. The
// event system sits above it, so it binds what the frame system needs of it
// here before FrameInit: the subscription of the frame system's event entry
// (FrameOnEvent) for one event type, the replay query, the last window size
// reported by event 37, and its graphics binding (keeps a reference to the
// device and validates it, fatally).
struct HandleRecord;
struct FrameEventServices {
    void     (*subscribe)(uint32_t type);
    void     (*unsubscribe)(uint32_t type);
    uint32_t (*isPlayback)();
    void     (*getWindowSize)(uint32_t* width, uint32_t* height);
    void     (*setGrDevice)(HandleRecord* device);
    void     (*beginRelativeMouse)(uint32_t button);
};
void FrameSetEventServices(const FrameEventServices* services);

// Event types the frame system handles (the event system's numbers).
enum FrameEventType : uint32_t {
    FRAME_EVT_TIME = 1, FRAME_EVT_FRAME = 2, FRAME_EVT_CHAR = 3, FRAME_EVT_MOUSE_CAPTURE = 5,
    FRAME_EVT_IME_RECORD_A = 15, FRAME_EVT_IME_NOTICE_A = 16, FRAME_EVT_IME_RECORD_B = 17,
    FRAME_EVT_IME_CHAR = 18, FRAME_EVT_INPUT_MODE = 19, FRAME_EVT_IME_RECORD_C = 20,
    FRAME_EVT_IME_NOTICE_B = 21, FRAME_EVT_IME_RECORD_D = 22, FRAME_EVT_IME_RECORD_E = 23,
    FRAME_EVT_KEY_DOWN = 25, FRAME_EVT_KEY_UP = 26, FRAME_EVT_MOUSE_DELTA = 28, FRAME_EVT_MOUSE_DOWN = 29,
    FRAME_EVT_MOUSE_LEAVE = 30, FRAME_EVT_MOUSE_MOVE = 31, FRAME_EVT_MOUSE_UP = 32,
    FRAME_EVT_MOUSE_WHEEL = 33, FRAME_EVT_APP_MSG = 35, FRAME_EVT_WINDOW_SIZED = 37,
};
// The frame system's handler of every event type it subscribes to.
void FrameOnEvent(uint32_t type, uint32_t size, const void* payload);

// Start-up with the graphics device (asserted non-null, asserted once) and
// shutdown (destroys every frame).
void  FrameInit(HandleRecord* device);
void  FrameShutdown();
bool  FrameIsInitialized();
bool  FrameIsCapturing();
void  FrameSetFontSizeTier(int32_t tier);
int32_t FrameGetFontSizeTier();
bool  FrameIsFontTierAutomatic();

// Forgets the mouse and keyboard routing state (pressed keys, bindings,
// focus, drag): shutdown, and tests between runs.
void  FrameResetRouting();

// Still frames (off until turned on): a frame that would draw the picture
// already on the screen is left undrawn (its update, timers, layout and
// content pass still run, and its after-render listeners still hear of
// it); any change draws the next frame. A frame whose only changes lie in
// an area (the caret's blink) is drawn only there, over the picture the
// device keeps. The counts are of the frames drawn and left undrawn since
// start-up.
void  FrameSetStillFrames(bool on);
struct FrameDrawCounts {
    uint32_t drawn, still;
    uint32_t partial;  // of the drawn ones, those drawn only where the picture changed
};
FrameDrawCounts FrameGetDrawCounts();

// The layout pass, run by the per-frame cycle; exposed for tests of placement.
void  FrameRunLayout();
// Resets every frame's rectangles and queues them (screen size changes).
void  FrameResetAllRects();
// The timer pass with the raw frame time.
void  FrameRunTimers(float seconds);
// Screen size in UI units from a window size in pixels (as the cycle does).
void  FrameComputeScreen(uint32_t width, uint32_t height);

// ---------------------------------------------------------------- text service
// Decoding of encoded texts (zero-terminated 16-bit words) belongs to the
// text service above the frame system; it binds decode and cancel here at
// start-up. A decode completes later on the same thread with the user value
// it was given; cancel drops every pending decode of (done, user). Unbound,
// nothing is decoded.
using FrameTextDoneProc = void (*)(uintptr_t user, const char16_t* text);
struct FrameTextServices {
    void* (*decode)(const uint16_t* encoded, FrameTextDoneProc done, uintptr_t user);
    void  (*cancel)(FrameTextDoneProc done, uintptr_t user);
};
void FrameSetTextServices(const FrameTextServices* services);
const FrameTextServices& FrameGetTextServices();
