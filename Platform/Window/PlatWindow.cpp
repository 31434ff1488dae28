// SDL2 windows and FreeType text.
#include "Platform/Window/PlatWindow.h"

#include "Base/rtl/Log.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <unistd.h>

struct PlatWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    uint32_t      glUsers = 0;  // attaches of the context
};

struct PlatFont {
    FT_Face face = nullptr;
    int     height = 0;
    int     ascent = 0;
    bool    underline = false;
};

namespace {

// Copies a text of the window system into a record's field, cut to fit and
// always terminated.
void CopyText(char* out, size_t size, const char* text) {
    const size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

std::mutex s_initLock;
bool       s_videoTried, s_videoOk, s_noDisplay;
FT_Library s_ft;
bool       s_ftTried;
uint32_t   s_wakeEvent;
std::atomic<int> s_open{0};  // windows made and not destroyed

// The faces the program names and the DejaVu files that stand for them.
struct FaceFile {
    const char* regular;
    const char* bold;
};
const FaceFile kFaces[3] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"},
};

// Losing the X display. Xlib reports a broken connection to the I/O error
// handler and then calls the connection's exit handler, whose default ends
// the process with exit(1) on whatever thread noticed, in the middle of the
// program's own work. The connection SDL draws and takes events through gets
// an exit handler of ours that returns, which leaves the connection dead (its
// calls fail at once from then on) and the program free to quit in order.
std::atomic<bool>                s_displayLost{false};
std::atomic<PlatDisplayLostProc> s_displayLostProc{nullptr};
std::atomic<Display*>            s_guardedDisplay{nullptr};

void DisplayLostOnce() {
    if (s_displayLost.exchange(true)) return;
    std::fprintf(stderr, "Vy: the display closed; quitting\n");
    LogMsgA(LOG_LEVEL_ERROR, "Window: the connection to the display broke; quitting");
    if (PlatDisplayLostProc proc = s_displayLostProc.load()) proc();
}

int OnDisplayIoError(Display* display) {
    DisplayLostOnce();
    if (display == s_guardedDisplay.load()) return 0;  // on to OnDisplayExit, which returns
    // Another connection (SDL keeps one to itself for waking a waiting
    // thread) has Xlib's own exit handler, which would end the process on
    // this thread. The thread stays here instead; the quit the loss asked for
    // ends the process.
    for (;;) pause();
}

void OnDisplayExit(Display*, void*) {}

// The SDL window of a record while the display lives. After the loss the
// window calls are left out: on the dead connection SDL's hiding, showing
// and destroying would wait for the server's answers for ever.
SDL_Window* Live(PlatWindow* window) { return window && !s_displayLost.load() ? window->window : nullptr; }

// Gives the connection behind an X11 window the exit handler that returns;
// SDL opens its connection at its start and shows it only through a window.
void GuardDisplayOf(SDL_Window* window) {
    if (s_guardedDisplay.load()) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    std::lock_guard<std::mutex> g(s_initLock);
    if (s_guardedDisplay.load()) return;
    XSetIOErrorExitHandler(info.info.x11.display, OnDisplayExit, nullptr);
    s_guardedDisplay.store(info.info.x11.display);
}

}  // namespace

void PlatWindowOnDisplayLost(PlatDisplayLostProc proc) { s_displayLostProc.store(proc); }

bool PlatWindowDisplayLost() { return s_displayLost.load(); }

bool PlatWindowInit() {
    std::lock_guard<std::mutex> g(s_initLock);
    if (!s_videoTried) {
        s_videoTried = true;
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // A window's picture goes straight to the display's own framebuffer.
        // Otherwise SDL draws it through an OpenGL renderer, and to get one it
        // re-creates the window on its first present: the window vanishes and
        // comes back, and with no window manager it takes the keyboard focus
        // (and an input method's composition) from the window that had it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // A click that comes with the keyboard focus (the one that brings the
        // window forward, or one right after the window took the focus back)
        // is the person's click: SDL drops a click it reads within a few
        // milliseconds of the focus arriving, so a client busy with a long
        // frame, which reads both at once, lost it.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (s_noDisplay) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        else if (const char* driver = PlatWindowVideoDriverChoice(std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"),
                                                                   std::getenv("WAYLAND_DISPLAY")))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        s_videoOk = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        if (!s_videoOk) LogMsgA(LOG_LEVEL_ERROR, "Window: no video device (%s)", SDL_GetError());
        else {
            if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) XSetIOErrorHandler(OnDisplayIoError);
            s_wakeEvent = SDL_RegisterEvents(1);
            // Typed text and an input method's compositions arrive as text
            // events.
            SDL_StartTextInput();
        }
    }
    return s_videoOk;
}

void PlatWindowUseNoDisplay() {
    std::lock_guard<std::mutex> g(s_initLock);
    if (s_videoTried && !s_noDisplay)
        LogMsgA(LOG_LEVEL_ERROR, "Window: video already started; windows may show on the display");
    s_noDisplay = true;
}

bool PlatWindowDriverOnDisplay(const char* driver, const char* display, const char* waylandDisplay) {
    if (!driver) return false;
    if (std::strcmp(driver, "x11") == 0) return display && display[0];
    if (std::strcmp(driver, "wayland") == 0) return waylandDisplay && waylandDisplay[0];
    return false;
}

const char* PlatWindowVideoDriverChoice(const char* sdlVideoDriver, const char* display, const char* waylandDisplay) {
    const auto named = [](const char* v) { return v && v[0]; };
    if (named(sdlVideoDriver) || named(display) || named(waylandDisplay)) return nullptr;
    return "offscreen";
}

bool PlatWindowOnDisplay() {
    if (!PlatWindowInit()) return false;
    return PlatWindowDriverOnDisplay(SDL_GetCurrentVideoDriver(), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
}

bool PlatWindowScreenSize(int* width, int* height) {
    SDL_DisplayMode mode;
    if (!PlatWindowInit() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    *width = mode.w;
    *height = mode.h;
    return true;
}

bool PlatPointerGet(int* x, int* y) {
    *x = *y = 0;
    if (!PlatWindowInit() || s_displayLost.load()) return false;
    SDL_GetGlobalMouseState(x, y);
    return true;
}

bool PlatPointerWarp(int x, int y) {
    if (!PlatWindowInit() || s_displayLost.load()) return false;
    return SDL_WarpMouseGlobal(x, y) == 0;
}

void PlatPointerShow(bool show) {
    if (PlatWindowInit() && !s_displayLost.load()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

namespace {

void AskForGl33Core() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

}  // namespace

PlatWindow* PlatWindowCreate(const char* title, int x, int y, int width, int height, uint32_t flags) {
    if (!PlatWindowInit()) return nullptr;
    if (s_displayLost.load()) {
        LogMsgA(LOG_LEVEL_ERROR, "Window: no window after the display closed");
        return nullptr;
    }
    // SDL always offers the close button; a window without one ignores the
    // request.
    uint32_t sdlFlags = SDL_WINDOW_SHOWN;
    if (flags & PLAT_WINDOW_OPENGL) {
        AskForGl33Core();
        sdlFlags |= SDL_WINDOW_OPENGL;
    }
    SDL_Window* w = SDL_CreateWindow(title, x, y, width, height, sdlFlags);
    if (!w) {
        LogMsgA(LOG_LEVEL_ERROR, "Window: cannot create a window (%s)", SDL_GetError());
        return nullptr;
    }
    GuardDisplayOf(w);
    auto* p = new PlatWindow;
    p->window = w;
    SDL_SetWindowData(w, "plat", p);
    ++s_open;
    return p;
}

bool PlatWindowGlAttach(PlatWindow* window) {
    if (!Live(window)) return false;
    if (!window->gl) {
        if (!(SDL_GetWindowFlags(window->window) & SDL_WINDOW_OPENGL)) return false;
        AskForGl33Core();
        window->gl = SDL_GL_CreateContext(window->window);
        if (!window->gl) {
            LogMsgA(LOG_LEVEL_ERROR, "Window: no OpenGL 3.3 core context (%s)", SDL_GetError());
            return false;
        }
    } else if (!PlatWindowGlMakeCurrent(window)) {
        return false;
    }
    ++window->glUsers;
    return true;
}

void PlatWindowGlDetach(PlatWindow* window) {
    if (!window || !window->glUsers || --window->glUsers) return;
    if (!window->window) {
        delete window;  // destroyed while in use
        return;
    }
    if (!window->gl) return;
    if (Live(window)) {
        SDL_GL_MakeCurrent(window->window, nullptr);
        SDL_GL_DeleteContext(window->gl);
    }
    window->gl = nullptr;
}

PlatWindow* PlatWindowCreateGl(const char* title, int width, int height) {
    PlatWindow* p = PlatWindowCreate(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                     PLAT_WINDOW_OPENGL);
    if (p && !PlatWindowGlAttach(p)) {
        PlatWindowDestroy(p);
        return nullptr;
    }
    return p;
}

bool PlatWindowGlMakeCurrent(PlatWindow* window) {
    if (!Live(window) || !window->gl) return false;
    // SDL keeps the current window of each thread, and forgets it when
    // another window is made or destroyed there (a dialog): asked, not
    // remembered.
    if (SDL_GL_GetCurrentWindow() == window->window && SDL_GL_GetCurrentContext() == window->gl) return true;
    return SDL_GL_MakeCurrent(window->window, window->gl) == 0;
}

void PlatWindowGlSwap(PlatWindow* window) {
    if (Live(window) && window->gl) SDL_GL_SwapWindow(window->window);
}

void PlatWindowGlSize(PlatWindow* window, int* width, int* height) {
    *width = *height = 0;
    if (window && window->window) SDL_GL_GetDrawableSize(window->window, width, height);
}

void PlatWindowDestroy(PlatWindow* window) {
    if (!window || !window->window) return;
    if (Live(window)) {
        if (window->gl) SDL_GL_DeleteContext(window->gl);
        SDL_DestroyWindow(window->window);
    }
    window->gl = nullptr;
    window->window = nullptr;
    // A device drawing into the window may outlive it: the record stays,
    // drawing nothing, until its last OpenGL user lets it go.
    if (!window->glUsers) delete window;
    --s_open;
    // SDL keeps per-thread data (its error text) for a thread it did not
    // start and never frees it when that thread ends: a window's thread lets
    // it go with the window (SDL makes it again when needed).
    SDL_TLSCleanup();
}

bool PlatWindowAnyOpen() { return s_open.load() > 0; }

uint32_t PlatWindowId(PlatWindow* window) { return window ? SDL_GetWindowID(window->window) : 0; }

PlatWindow* PlatWindowFromId(uint32_t id) {
    if (!id || !PlatWindowInit() || s_displayLost.load()) return nullptr;
    SDL_Window* w = SDL_GetWindowFromID(id);
    return w ? static_cast<PlatWindow*>(SDL_GetWindowData(w, "plat")) : nullptr;
}

void PlatWindowPresent(PlatWindow* window, const uint8_t* bgr, int width, int height, int pitch) {
    if (!Live(window)) return;
    SDL_Surface* screen = SDL_GetWindowSurface(window->window);
    if (!screen) return;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(bgr), width, height, 24, pitch,
                                                              SDL_PIXELFORMAT_BGR24);
    if (picture) {
        SDL_BlitSurface(picture, nullptr, screen, nullptr);
        SDL_FreeSurface(picture);
    }
    SDL_UpdateWindowSurface(window->window);
}

void PlatWindowMove(PlatWindow* window, int x, int y) {
    if (Live(window)) SDL_SetWindowPosition(window->window, x, y);
}

void PlatWindowResize(PlatWindow* window, int width, int height) {
    if (Live(window)) SDL_SetWindowSize(window->window, std::max(1, width), std::max(1, height));
}

void PlatWindowGetSize(PlatWindow* window, int* width, int* height) {
    *width = *height = 0;
    if (Live(window)) SDL_GetWindowSize(window->window, width, height);
}

void PlatWindowSetFrame(PlatWindow* window, bool bordered, bool resizable) {
    if (!Live(window)) return;
    SDL_SetWindowBordered(window->window, bordered ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window->window, resizable ? SDL_TRUE : SDL_FALSE);
}

void PlatWindowShow(PlatWindow* window, bool show) {
    if (!Live(window)) return;
    if (show)
        SDL_ShowWindow(window->window);
    else
        SDL_HideWindow(window->window);
}

void PlatWindowSetTitle(PlatWindow* window, const char* title) {
    if (Live(window)) SDL_SetWindowTitle(window->window, title ? title : "");
}

struct PlatCursor {
    SDL_Cursor* cursor = nullptr;
};

PlatCursor* PlatCursorCreate(const uint32_t* argb, int width, int height, int hotX, int hotY) {
    if (!PlatWindowInit() || !argb || width <= 0 || height <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32, width * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        LogMsgA(LOG_LEVEL_ERROR, "Window: cannot make a cursor picture (%s)", SDL_GetError());
        return nullptr;
    }
    SDL_Cursor* c = SDL_CreateColorCursor(s, hotX, hotY);
    SDL_FreeSurface(s);
    if (!c) {
        LogMsgA(LOG_LEVEL_NOTICE, "Window: no colour cursor (%s)", SDL_GetError());
        return nullptr;
    }
    auto* p = new PlatCursor;
    p->cursor = c;
    return p;
}

void PlatCursorSet(PlatCursor* cursor) {
    if (!PlatWindowInit()) return;
    SDL_SetCursor(cursor ? cursor->cursor : SDL_GetDefaultCursor());
}

void PlatCursorDestroy(PlatCursor* cursor) {
    if (!cursor) return;
    SDL_FreeCursor(cursor->cursor);
    delete cursor;
}

void PlatWindowGetPosition(PlatWindow* window, int* x, int* y) {
    *x = *y = 0;
    if (window) SDL_GetWindowPosition(window->window, x, y);
}

bool PlatWindowIsMinimized(PlatWindow* window) {
    return window && (SDL_GetWindowFlags(window->window) & SDL_WINDOW_MINIMIZED);
}
void PlatWindowMinimize(PlatWindow* window) {
    if (Live(window)) SDL_MinimizeWindow(window->window);
}
void PlatWindowRestore(PlatWindow* window) {
    if (!Live(window)) return;
    SDL_RestoreWindow(window->window);
    // The window comes back for the person to use: in front and with the
    // keyboard, which a window that was covered (a dialog's) gave to no one
    // where no window manager hands it on.
    SDL_RaiseWindow(window->window);
    SDL_SetWindowInputFocus(window->window);
}

uint32_t PlatWindowScanFromUsb(uint32_t usage) {
    // USB keyboard usages (SDL's scan codes) to set-1 scan codes; 0x100
    // marks the keys that come with the 0xE0 prefix.
    static const uint16_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                          0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    // 0x1E to 0x38: digits 1..0, enter, escape, backspace, tab, space,
    // - = [ ] \ (0x32, the non-US hash, as \) ; ' ` , . /
    static const uint16_t kMain[27] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x1C, 0x01, 0x0E, 0x0F,
                                       0x39, 0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x2B, 0x27, 0x28, 0x29, 0x33, 0x34, 0x35};
    // 0x39 to 0x63: caps lock, F1..F12, print screen, scroll lock, pause,
    // insert, home, page up, delete, end, page down, right, left, down, up,
    // num lock, keypad / * - + enter 1..9 0 .
    static const uint16_t kRest[43] = {0x3A,  0x3B,  0x3C,  0x3D,  0x3E,  0x3F,  0x40,  0x41,  0x42,  0x43,  0x44,
                                       0x57,  0x58,  0x137, 0x46,  0x45,  0x152, 0x147, 0x149, 0x153, 0x14F, 0x151,
                                       0x14D, 0x14B, 0x150, 0x148, 0x145, 0x135, 0x37,  0x4A,  0x4E,  0x11C, 0x4F,
                                       0x50,  0x51,  0x4B,  0x4C,  0x4D,  0x47,  0x48,  0x49,  0x52,  0x53};
    // 0xE0 to 0xE7: left control, shift, alt, system; right control,
    // shift, alt, system.
    static const uint16_t kModifiers[8] = {0x1D, 0x2A, 0x38, 0x15B, 0x11D, 0x36, 0x138, 0x15C};
    if (usage >= 0x04 && usage <= 0x1D) return kLetters[usage - 0x04];
    if (usage >= 0x1E && usage <= 0x38) return kMain[usage - 0x1E];
    if (usage >= 0x39 && usage <= 0x63) return kRest[usage - 0x39];
    if (usage == 0x64) return 0x56;   // the key beside left shift on non-US keyboards
    if (usage == 0x65) return 0x15D;  // application (menu)
    if (usage >= 0xE0 && usage <= 0xE7) return kModifiers[usage - 0xE0];
    return 0;
}

bool PlatWindowPollEvent(PlatEvent* out, uint32_t waitMs) {
    *out = PlatEvent{};
    if (!PlatWindowInit() || s_displayLost.load()) return false;
    SDL_Event e;
    for (;;) {
        int got = waitMs ? SDL_WaitEventTimeout(&e, int(waitMs)) : SDL_PollEvent(&e);
        if (!got) return false;
        switch (e.type) {
        case SDL_WINDOWEVENT:
            out->window = e.window.windowID;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) out->kind = PLAT_EVENT_CLOSE;
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) out->kind = PLAT_EVENT_EXPOSE;
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) out->kind = PLAT_EVENT_FOCUS_GAINED;
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) out->kind = PLAT_EVENT_FOCUS_LOST;
            else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                out->kind = PLAT_EVENT_SIZE;
                out->x = e.window.data1;
                out->y = e.window.data2;
            } else continue;
            return true;
        case SDL_MOUSEMOTION:
            *out = PlatEvent{PLAT_EVENT_MOUSE_MOVE, e.motion.windowID, e.motion.x, e.motion.y, 0, 0, {}};
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // A press carries how many quick presses in one place it ends
            // (the desktop's double-click time and distance).
            *out = PlatEvent{e.type == SDL_MOUSEBUTTONDOWN ? PLAT_EVENT_BUTTON_DOWN : PLAT_EVENT_BUTTON_UP,
                             e.button.windowID, e.button.x, e.button.y, e.button.button,
                             e.type == SDL_MOUSEBUTTONDOWN ? uint32_t(e.button.clicks) : 0u, {}};
            return true;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) continue;
            int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            notches = std::clamp(notches, -100, 100);
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            *out = PlatEvent{PLAT_EVENT_WHEEL, e.wheel.windowID, x, y, 0, uint32_t(notches), {}};
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const uint32_t key = PlatWindowScanFromUsb(uint32_t(e.key.keysym.scancode));
            if (!key) continue;  // a key the keyboard layer has no code for
            // A held key repeats as presses without releases between them;
            // they are marked, so that a repeat is never taken for a new
            // press (walking would take a quick second press for autorun).
            *out = PlatEvent{e.type == SDL_KEYDOWN ? PLAT_EVENT_KEY_DOWN : PLAT_EVENT_KEY_UP, e.key.windowID, 0, 0,
                             e.type == SDL_KEYDOWN && e.key.repeat ? 1u : 0u, key, {}};
            return true;
        }
        case SDL_TEXTEDITING:
            *out = PlatEvent{PLAT_EVENT_TEXT_EDITING, e.edit.windowID, e.edit.start, 0, 0, 0, {}};
            CopyText(out->text, sizeof out->text, e.edit.text);
            return true;
        case SDL_TEXTINPUT:
            *out = PlatEvent{PLAT_EVENT_TEXT_INPUT, e.text.windowID, 0, 0, 0, 0, {}};
            CopyText(out->text, sizeof out->text, e.text.text);
            return true;
        default:
            if (e.type == s_wakeEvent) return false;
            if (waitMs) return false;  // something else woke us: let the caller look again
            continue;
        }
    }
}

const char* PlatFontFile(PlatFontFace face, bool bold) {
    const FaceFile& f = kFaces[face <= PLAT_FACE_FIXED ? face : PLAT_FACE_DEFAULT];
    return bold ? f.bold : f.regular;
}

PlatFont* PlatFontOpen(PlatFontFace face, int heightPx, bool bold, bool underline) {
    {
        std::lock_guard<std::mutex> g(s_initLock);
        if (!s_ftTried) {
            s_ftTried = true;
            if (FT_Init_FreeType(&s_ft) != 0) s_ft = nullptr;
        }
    }
    if (!s_ft || heightPx <= 0) return nullptr;
    FT_Face f;
    if (FT_New_Face(s_ft, PlatFontFile(face, bold), 0, &f) != 0) {
        LogMsgA(LOG_LEVEL_ERROR, "Window: font file %s cannot be read", PlatFontFile(face, bold));
        return nullptr;
    }
    // The cell height (ascender + descender) is the requested height.
    const long unitsCell = f->ascender - f->descender;
    const int ppem = std::max(1, int((long(heightPx) * f->units_per_EM + unitsCell / 2) / unitsCell));
    FT_Set_Pixel_Sizes(f, 0, FT_UInt(ppem));
    auto* p = new PlatFont;
    p->face = f;
    p->height = heightPx;
    p->ascent = int((f->size->metrics.ascender + 63) >> 6);
    p->underline = underline;
    return p;
}

void PlatFontClose(PlatFont* font) {
    if (!font) return;
    FT_Done_Face(font->face);
    delete font;
}

int PlatFontHeight(const PlatFont* font) { return font ? font->height : 0; }

int PlatFontMeasure(PlatFont* font, const uint32_t* text, size_t count) {
    if (!font) return 0;
    long width = 0;
    for (size_t i = 0; i < count; ++i)
        if (FT_Load_Char(font->face, text[i], FT_LOAD_DEFAULT) == 0) width += (font->face->glyph->advance.x + 32) >> 6;
    return int(width);
}

void PlatFontDraw(PlatFont* font, uint8_t* bgr, int width, int height, int pitch, int x, int top,
                  const uint32_t* text, size_t count, const uint8_t color[3], const int clip[4]) {
    if (!font) return;
    const int left = std::max(0, clip[0]), right = std::min(width, clip[2]);
    const int clipTop = std::max(0, clip[1]), bottom = std::min(height, clip[3]);
    const int baseline = top + font->ascent;
    int pen = x;
    const int penStart = x;
    for (size_t i = 0; i < count; ++i) {
        if (FT_Load_Char(font->face, text[i], FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = font->face->glyph;
        const FT_Bitmap& b = g->bitmap;
        for (unsigned row = 0; row < b.rows; ++row) {
            const int py = baseline - g->bitmap_top + int(row);
            if (py < clipTop || py >= bottom) continue;
            for (unsigned col = 0; col < b.width; ++col) {
                const int px = pen + g->bitmap_left + int(col);
                if (px < left || px >= right) continue;
                const unsigned a = b.buffer[row * unsigned(b.pitch) + col];
                if (!a) continue;
                uint8_t* d = bgr + py * pitch + px * 3;
                for (int c = 0; c < 3; ++c) d[c] = uint8_t((d[c] * (255 - a) + color[c] * a + 127) / 255);
            }
        }
        pen += int((g->advance.x + 32) >> 6);
    }
    if (font->underline) {
        const int py = baseline + 1;
        if (py >= clipTop && py < bottom)
            for (int px = std::max(left, penStart); px < std::min(right, pen); ++px) {
                uint8_t* d = bgr + py * pitch + px * 3;
                d[0] = color[0];
                d[1] = color[1];
                d[2] = color[2];
            }
    }
}
