// Desktop input for the client sessions that run the client's own entry:
// SDL events pushed to the game window, which the window layer, the event
// system and the frame system take as they take a player's, placed by the
// frames' places on the screen.
#pragma once
#include <SDL2/SDL.h>

#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Shell/Evt.h"

namespace pushedinput {

// The first frame under `parent` (depth first) with `proc` among its handlers.
inline FrameId Find(FrameId parent, FrameProc proc) {
    for (FrameId c = FrameEnumChild(parent, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(parent, FRAME_REL_NEXT, c)) {
        if (FrameHasHandler(c, proc)) return c;
        if (const FrameId f = Find(c, proc)) return f;
    }
    return 0;
}
inline FrameId Find(FrameProc proc) { return Find(FrameGetRoot(), proc); }

// The game window: the first window SDL knows.
inline SDL_Window* Window() {
    for (uint32_t id = 1; id < 16; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

// A point in UI units (y up) as the window's pixel, by the client size the
// event system reads the desktop's pointer against (a display mode changes
// it).
inline void ToPixel(float x, float y, int* px, int* py) {
    uint32_t w = 0, h = 0;
    EvtGetWindowSize(&w, &h);
    const FrameSize s = FrameGetScreenSize();
    *px = int(x / s.width * float(w));
    *py = int((1.0f - y / s.height) * float(h)) - 1;
}

inline void Push(SDL_Event e) { SDL_PushEvent(&e); }

inline void KeyEvent(uint32_t type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(Window());
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    Push(e);
}

inline void Key(SDL_Scancode code) {
    KeyEvent(SDL_KEYDOWN, code);
    KeyEvent(SDL_KEYUP, code);
}

// The pointer moved to (x, y), with the left button held or not.
inline void Motion(float x, float y, bool held = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(Window());
    ToPixel(x, y, &e.motion.x, &e.motion.y);
    e.motion.state = held ? SDL_BUTTON_LMASK : 0;
    Push(e);
}

inline void Button(float x, float y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(Window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    ToPixel(x, y, &e.button.x, &e.button.y);
    Push(e);
}

inline FramePoint Centre(FrameId f) {
    const FrameRect r = FrameGetOuterRect(f);
    return {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
}

// A frame that exists, is not going away and is shown.
inline bool Up(FrameId f) { return f && FrameIsValid(f) && !FrameIsDestroying(f) && FrameIsShown(f); }

// Clicks `f` once the frame system has the pointer over it (or over
// `holder`, the frame that takes the clicks for it): the pointer is moved
// onto it until then. True when the click went out.
inline bool Press(FrameId f, FrameId holder = 0) {
    if (!Up(f) || !FrameIsEnabledInTree(f)) return false;
    const FramePoint at = Centre(f);
    const FrameId over = FrameGetMouseFrame();
    if (over != f && !(over && FrameIsAncestorOf(f, over)) && !(holder && over == holder)) {
        Motion(at.x, at.y);
        return false;
    }
    Button(at.x, at.y, true);
    Button(at.x, at.y, false);
    return true;
}

}  // namespace pushedinput
