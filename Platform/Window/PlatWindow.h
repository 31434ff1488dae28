// The window layer over SDL2: top-level windows that show a 24-bit picture
// the program drew itself, the events they receive, the screen size, and
// text through FreeType with the DejaVu fonts. The simple windows use it now
// and the game window of the graphics back ends later. SDL's headers stay
// inside this layer. Headless runs use SDL_VIDEODRIVER=offscreen or dummy.
#pragma once
#include <cstddef>
#include <cstdint>

struct PlatWindow;

// Starts the video part of SDL once; false when there is no video device.
bool PlatWindowInit();
// Before the first PlatWindowInit: the windows opened are kept off the
// display (SDL's offscreen driver, whatever the environment names), for a
// run without the interface.
void PlatWindowUseNoDisplay();
// True when the windows opened appear on a display a person can see, so that
// a window waiting for a click can get one. SDL also opens windows with no
// screen behind them (its offscreen, dummy and evdev drivers; offscreen is
// its choice when no display is reachable), and a run from a terminal, a
// service or CI must then report and go on instead of waiting.
bool PlatWindowOnDisplay();
// The rule PlatWindowOnDisplay applies to the video driver in use and the
// DISPLAY and WAYLAND_DISPLAY variables (null when unset): an X11 window with
// an X display named, or a Wayland window with a compositor named.
bool PlatWindowDriverOnDisplay(const char* driver, const char* display, const char* waylandDisplay);
// The video driver the window layer asks SDL for, given SDL_VIDEODRIVER,
// DISPLAY and WAYLAND_DISPLAY (null when unset): null leaves SDL its own
// order (the user named a driver, or a display is named); with no display
// named, "offscreen", where SDL's search would end, without first trying a
// Wayland connection whose library prints its failure on stderr.
const char* PlatWindowVideoDriverChoice(const char* sdlVideoDriver, const char* display, const char* waylandDisplay);
bool PlatWindowScreenSize(int* width, int* height);

enum : uint32_t {
    PLAT_WINDOW_CLOSE_BOX = 1,  // the title bar offers a close button
    PLAT_WINDOW_OPENGL = 2,     // OpenGL may draw it (PlatWindowGlAttach)
};
PlatWindow* PlatWindowCreate(const char* titleUtf8, int x, int y, int width, int height, uint32_t flags);
void        PlatWindowDestroy(PlatWindow* window);
uint32_t    PlatWindowId(PlatWindow* window);
// The open window of an id (null when none is).
PlatWindow* PlatWindowFromId(uint32_t id);
// Shows rows of 3-byte blue, green, red pixels, top row first.
void        PlatWindowPresent(PlatWindow* window, const uint8_t* bgr, int width, int height, int pitch);
void        PlatWindowMove(PlatWindow* window, int x, int y);
void        PlatWindowGetPosition(PlatWindow* window, int* x, int* y);
bool        PlatWindowIsMinimized(PlatWindow* window);
void        PlatWindowMinimize(PlatWindow* window);
// Restores a minimized window, in front and with the keyboard focus.
void        PlatWindowRestore(PlatWindow* window);
// Sizes the window's drawing area (client size), at least 1 x 1.
void        PlatWindowResize(PlatWindow* window, int width, int height);
// The drawing area's size in window coordinates (0 x 0 for no window).
void        PlatWindowGetSize(PlatWindow* window, int* width, int* height);
// A title bar and borders or none; whether the person may resize the window
// (a window manager's handles; without the flag the window manager is asked
// to hold the size).
void        PlatWindowSetFrame(PlatWindow* window, bool bordered, bool resizable);
void        PlatWindowShow(PlatWindow* window, bool show);
void        PlatWindowSetTitle(PlatWindow* window, const char* titleUtf8);

// The desktop's pointer, in screen pixels: where it is (false when the video
// driver cannot say), a move to a place of the screen (false when the driver
// cannot move it), and whether it shows over the program's windows.
bool PlatPointerGet(int* x, int* y);
bool PlatPointerWarp(int x, int y);
void PlatPointerShow(bool show);

// Colour cursors: 32-bit ARGB pixels, top row first, alpha 0 transparent.
// Null when the video driver has no cursors (the reason is logged).
struct PlatCursor;
PlatCursor* PlatCursorCreate(const uint32_t* argb, int width, int height, int hotX, int hotY);
// Shows the cursor over the program's windows; null puts the system's back.
void        PlatCursorSet(PlatCursor* cursor);
void        PlatCursorDestroy(PlatCursor* cursor);

// Windows drawn by OpenGL (the game window): created with an OpenGL 3.3 core
// context of their own, current on the calling thread after creation.
// Null when the video driver offers no OpenGL (the reason is logged).
PlatWindow* PlatWindowCreateGl(const char* titleUtf8, int width, int height);
// Gives a window created with PLAT_WINDOW_OPENGL its OpenGL 3.3 core context,
// current on the calling thread; the context is shared by every attach and
// deleted with the last detach (or the window). False, logged, when the
// window cannot take one. A window destroyed while attached draws nothing
// more, and its record goes with the last detach.
bool        PlatWindowGlAttach(PlatWindow* window);
void        PlatWindowGlDetach(PlatWindow* window);
bool        PlatWindowGlMakeCurrent(PlatWindow* window);
void        PlatWindowGlSwap(PlatWindow* window);
// The drawable size in pixels.
void        PlatWindowGlSize(PlatWindow* window, int* width, int* height);

enum PlatEventKind : uint32_t {
    PLAT_EVENT_NONE = 0,
    PLAT_EVENT_CLOSE,        // the user asked to close the window
    PLAT_EVENT_EXPOSE,       // the window needs its picture again
    PLAT_EVENT_MOUSE_MOVE,
    PLAT_EVENT_BUTTON_DOWN,  // button: 1 left, 2 middle, 3 right
    PLAT_EVENT_BUTTON_UP,
    PLAT_EVENT_KEY_DOWN,     // key: scan code (set 1), 0x100 for the keys with the 0xE0 prefix; button 1: a repeat of a held key
    PLAT_EVENT_KEY_UP,
    PLAT_EVENT_FOCUS_GAINED,
    PLAT_EVENT_FOCUS_LOST,
    PLAT_EVENT_TEXT_EDITING,  // an input method's composition: text, caret in x (code points)
    PLAT_EVENT_TEXT_INPUT,    // text typed or committed by an input method: text
    PLAT_EVENT_SIZE,          // the drawing area's new size: x by y
    PLAT_EVENT_WHEEL,         // the wheel turned: key notches (signed, away from the user positive) at the pointer x, y
};
struct PlatEvent {
    PlatEventKind kind;
    uint32_t      window;  // PlatWindowId
    int32_t       x, y;
    uint32_t      button;
    uint32_t      key;       // a key's scan code; a button press's count of quick presses (2: a double click)
    char          text[32];  // UTF-8, terminated
};
// Whether any window is open (events can only come for one).
bool PlatWindowAnyOpen();
// The set-1 scan code of a USB keyboard usage (0x100: the 0xE0 prefix), 0
// for a key without one.
uint32_t PlatWindowScanFromUsb(uint32_t usage);
// Takes the next event; with waitMs it blocks up to that long for one.
bool PlatWindowPollEvent(PlatEvent* event, uint32_t waitMs);

// Losing the display (the X server went away under the program) is a quit
// request: the window layer says so on standard error once, calls `proc`
// (any thread; it must only flag and wake, as a signal handler would) and
// from then on touches the display no more: events stop, presents and swaps
// draw nothing. Without a proc the loss is only reported.
using PlatDisplayLostProc = void (*)();
void PlatWindowOnDisplayLost(PlatDisplayLostProc proc);
// True once the display was lost.
bool PlatWindowDisplayLost();

// Fonts: the faces the program names, mapped to DejaVu files in one table.
enum PlatFontFace : uint32_t {
    PLAT_FACE_DIALOG = 0,     // the dialog face of small windows
    PLAT_FACE_DEFAULT = 1,    // no face named: the system's proportional face
    PLAT_FACE_FIXED = 2,      // the fixed-pitch face of text boxes
};
struct PlatFont;
// heightPx: the font's cell height in pixels.
PlatFont* PlatFontOpen(PlatFontFace face, int heightPx, bool bold, bool underline);
void      PlatFontClose(PlatFont* font);
int       PlatFontHeight(const PlatFont* font);
// Advance width of UTF-32 text in pixels.
int       PlatFontMeasure(PlatFont* font, const uint32_t* text, size_t count);
// Draws text with its cell top at (x, top) into a BGR picture, blending the
// glyphs' coverage with the colour, clipped to the clip rectangle
// {left, top, right, bottom} and the picture.
void      PlatFontDraw(PlatFont* font, uint8_t* bgr, int width, int height, int pitch, int x, int top,
                       const uint32_t* text, size_t count, const uint8_t colorBgr[3], const int clip[4]);
// The table of face files (for the set-up checks and tests).
const char* PlatFontFile(PlatFontFace face, bool bold);
