// Simple windows: small fixed-size, screen-centred windows of the class
// "Corvane_Dialog_Class", redrawn whole from an off-screen 24-bit picture on
// every paint. The owner object draws into the picture (pixels directly,
// text through the helpers here) and gets the window's input as translated
// input records. A cooperative pump step drives every simple window from
// the thread that created it. Headless runs (SDL_VIDEODRIVER=offscreen or
// dummy, or no display at all) paint the same pictures, which tests read
// back.
#pragma once
#include <cstdint>

struct OsInputRecord;

class OsSimpleWindow {
public:
    virtual ~OsSimpleWindow();
    virtual void OnIdle() {}
    virtual void OnInput(const OsInputRecord*) {}
    // pixels: rows top-down, blue, green, red; width pixels a row.
    virtual void OnPaint(uint8_t*, uint32_t) {}
    uint32_t slot = 0xFFFFFFFFu;
};

constexpr const char* OS_WINDOW_CLASS = "Corvane_Dialog_Class";

enum : uint32_t {
    OS_TEXT_CENTER = 0x1,
    OS_TEXT_RIGHT = 0x2,
    OS_TEXT_VCENTER = 0x4,
    OS_TEXT_BOTTOM = 0x8,
    OS_TEXT_WRAP = 0x10,
};

struct OsDrawTextArgs {
    OsSimpleWindow* self;
    uint32_t        font;
    const uint8_t*  color;  // blue, green, red
    const int32_t*  rect;   // left, top, right, bottom
    uint32_t        flags;
    const char*     text;   // narrow text in the ANSI code page
    const char**    next;   // optional: where the next line starts
};

void     OsWindowCreate(OsSimpleWindow* self, const char* title, uint32_t width, uint32_t height,
                        uint32_t withCloseBox);
void     OsWindowFree(OsSimpleWindow* self);
uint32_t OsWindowDestroy(OsSimpleWindow* self);
// Runs one message of the simple windows (with `wait`, waiting for one);
// 1 when it ran, 0 when no window is open or a quit request waits
// (OsInputCloseRequested: modal loops end then). A quit signal ends a wait
// within 50 ms.
uint32_t OsWindowPump(uint32_t wait);
// Takes the desktop's pending events without waiting: the game window's
// become messages in the input layer's ring, a simple window's wait for its
// dialog's pump. The main loop's message pump calls it.
void     OsWindowPollDesktop();
// Desktop input from a driver outside the program (the road shots' scripted
// input): each event is queued from any thread and taken by the next poll of
// the desktop as the window layer's own event for the game window `window`
// (0 in a run with no window), before the events the desktop has. x and y
// are the window's pixels; button 1 left, 2 middle, 3 right; key a set-1
// scan code (0x100: the 0xE0 prefix); a wheel's notches ride in `key`
// (signed, away from the user positive). Typed text (OS_DESKTOP_TEXT) goes
// through OsWindowPushDesktopText.
enum OsDesktopInputKind : uint32_t {
    OS_DESKTOP_MOVE,
    OS_DESKTOP_BUTTON_DOWN,
    OS_DESKTOP_BUTTON_UP,
    OS_DESKTOP_KEY_DOWN,
    OS_DESKTOP_KEY_UP,
    OS_DESKTOP_WHEEL,
    OS_DESKTOP_TEXT,
};
void     OsWindowPushDesktopInput(uint32_t window, OsDesktopInputKind kind, int32_t x, int32_t y, uint32_t button,
                                  uint32_t key);
// Typed UTF-8 text, queued as the window layer's text events (one a
// character, as typing makes them), which reach the game window as
// characters. A byte that does not start or continue a valid UTF-8
// character ends the text there, with a log line.
void     OsWindowPushDesktopText(uint32_t window, const char* utf8);
// 1 once the display the windows were on went away (the program was asked to
// quit then, and every simple window closes).
uint32_t OsWindowDisplayLost();
void     OsWindowSetTimer(OsSimpleWindow* self, uint32_t ms);
void     OsWindowKillTimer(OsSimpleWindow* self);
uint32_t OsWindowRefresh(OsSimpleWindow* self);
uint32_t OsWindowAddFont(OsSimpleWindow* self, int32_t height, uint32_t bold, uint32_t underline);
uint32_t OsWindowGetFontHeight(OsSimpleWindow* self, uint32_t font);
uint32_t OsWindowGetFontClass(OsSimpleWindow* self, uint32_t font);
void     OsWindowDrawText(const OsDrawTextArgs* args);
uint32_t OsWindowMeasureText(OsSimpleWindow* self, uint32_t font, const char* text);
uint32_t OsWindowGetCurrent();
void     OsCenterWindow(uint32_t window);
uint32_t OsMinimizeWindow(uint32_t window);
void     OsRestoreWindow(uint32_t window);

// 1 when windows can be opened at all (a video device exists).
uint32_t OsWindowAvailable();
// 1 when those windows show on a display a person can see; a window that
// waits for an answer is opened only then (or when a test answers it).
uint32_t OsWindowOnDisplay();
// Keeps every window the process opens off the display (called before the
// first window, for a run without the interface).
void     OsWindowUseNoDisplay();
// A point in screen coordinates to the window's own (0 for a window that is
// not open): the input translation's default for the wheel's position.
uint32_t OsWindowScreenToClient(uint32_t window, int32_t* point);
// And back: a window's point in screen coordinates.
uint32_t OsWindowClientToScreen(uint32_t window, int32_t* point);
// The desktop's pointer for the input translation's capture (a held button
// turning the camera): the rectangle it may move in (the screen: left, top,
// right, bottom), where it is, a move, and whether it shows. 0 when the
// window layer cannot say or do it.
uint32_t OsWindowPointerClip(int32_t* rect);
uint32_t OsWindowPointerGet(int32_t* point);
void     OsWindowPointerSet(int32_t x, int32_t y);
void     OsWindowPointerShow(uint32_t show);

// The window handle of a simple window (0 once destroyed), its size and
// its picture (null before the first paint), for the owner and for tests.
uint32_t       OsWindowGetHandle(OsSimpleWindow* self);
void           OsWindowGetSize(OsSimpleWindow* self, uint32_t* width, uint32_t* height);
const uint8_t* OsWindowGetPixels(OsSimpleWindow* self);
void           OsWindowGetPosition(OsSimpleWindow* self, int32_t* x, int32_t* y);
// Queues a window message for a simple window as the window system would
// deliver it (tests, and windows that talk to each other).
void           OsWindowPostMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam);
// Number of records and free slots held (0 and 0 once every window is freed).
void           OsWindowGetStorage(uint32_t* records, uint32_t* freeSlots);

// The wrap rule of OsWindowDrawText: where the drawn part of a line ends,
// given how many bytes fit; cjk selects the rule without the space search.
const char* OsWindowWrapCut(const char* line, const char* lineEnd, uint32_t fitBytes, bool cjk);
