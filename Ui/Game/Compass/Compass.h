// The radar: the round map in a corner of the game screen, the game view's
// child 13 ("Compass"). It shows the surroundings of the agent the camera
// follows and turns with the camera (or keeps north up with preference
// flag 92); the player pings and draws on it and places the heroes' flags
// with its rim buttons, the hero flag keys or a drag onto the world.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Game/Compass/CompassCanvas.h"

constexpr uint32_t COMPASS_CHILD_ID = 13;
constexpr uint32_t COMPASS_TITLE_TEXT = 735;

// The compass frame's own messages.
enum : uint32_t {
    COMPASS_MSG_FLAG_FROM_VIEW = 70,  // wparam FrameDragRecord* (view point), lparam uint32_t* answer
    COMPASS_MSG_FLAG_FROM_MAP = 71,   // wparam const float[2] world point
    COMPASS_MSG_IS_ARMED = 72,        // reply 1 when a slot is armed
    COMPASS_MSG_ROUTE = 73,           // wparam const CompassRoute*
    COMPASS_MSG_FLAG_KEY = 74,        // wparam slot 0..7, 8 cancel
    COMPASS_MSG_CLEAR_FLAGS = 75,
    // 76 and 77 (armed slot, slot has a flag): CompassCanvas.h
};
// Payloads of the character client's drawing and ping notices.
struct CompassDrawingNote {
    uint32_t       sender, stroke, count;
    const int32_t* points;  // count map-unit pairs
};
struct CompassPingNote {
    int32_t  x, y;  // map units
    uint32_t colour;
};
struct CompassRoute {
    uint32_t          count;
    const CompassVec* points;
};

// Archive files of the two image lists.
constexpr uint32_t COMPASS_BUTTON_IMAGES = 256681, COMPASS_FLAG_IMAGES = 256682;
// The flag cursor of each slot and the overlay of a refused drop.
uint32_t CompassFlagCursorFile(uint32_t slot);
constexpr uint32_t COMPASS_CURSOR_REFUSED = 89820;

uint32_t CompassFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l);

// Inspection for tests and the road: the compass object's state.
struct CompassState {
    uint32_t   armed, pending;
    CompassVec heading, orientation, centre, target, velocity;
    bool       startDrag;
};
bool           CompassGetState(FrameId frame, CompassState* out);
CompassCanvas* CompassGetCanvas(FrameId frame);
struct CompassAIControl;
CompassAIControl* CompassGetAIControl(FrameId frame);
// The radar square of the last layout.
CompassRect    CompassGetRect(FrameId frame);

// The game view's radar child (13, "Compass", layer -1, title text 735).
FrameId GmViewCreateRadar(FrameId view);
