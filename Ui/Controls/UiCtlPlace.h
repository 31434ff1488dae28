// The window placement overlay of the interface customisation mode: a
// frame laid over one movable window (its sibling, found by child id) that
// outlines it, shows its title and eight resize handles while it has the
// keyboard focus, moves it when its body is dragged, resizes it by a
// handle, nudges it one screen pixel with the arrow keys, and stores every
// change in the window placements of the preferences. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Creation parameter of the overlay frame.
struct UiCtlPlaceCreate {
    uint32_t windowChildId;  // the window inside the common parent
    uint32_t windowIndex;    // its stored placement (0..101)
};

// Broadcasts the overlays listen to.
enum : uint32_t {
    UI_PLACE_MSG_END = 0x10000173,     // customisation ended: every overlay destroys itself
    UI_PLACE_MSG_ENABLE = 0x10000174,  // wparam 1 enables, 0 disables every overlay
};

// User message: wparam uint32_t* receiving 1 while the overlay waits.
constexpr uint32_t UI_PLACE_MSG_IS_WAITING = 70;

// Drag zones of the overlay: the handles at the corners and edge middles,
// then the body.
enum UiPlaceZone : uint32_t {
    UI_PLACE_ZONE_TOP_LEFT = 4, UI_PLACE_ZONE_TOP_RIGHT = 5, UI_PLACE_ZONE_BOTTOM_RIGHT = 6,
    UI_PLACE_ZONE_BOTTOM_LEFT = 7, UI_PLACE_ZONE_TOP = 8, UI_PLACE_ZONE_RIGHT = 9, UI_PLACE_ZONE_BOTTOM = 10,
    UI_PLACE_ZONE_LEFT = 11, UI_PLACE_ZONE_MOVE = 12,
};

// Outline colours: with the focus, under the pointer, otherwise; the title.
enum : uint32_t {
    UI_PLACE_COLOUR_FOCUS = 0xFFFFFF00u, UI_PLACE_COLOUR_HOVER = 0xFFFFFFFFu, UI_PLACE_COLOUR_IDLE = 0xFFC8C8C8u,
    UI_PLACE_PATTERN_SOLID = 0xFFFFFFFFu, UI_PLACE_PATTERN_DASHED = 0x0F0F0F0Fu,
};

uint32_t UiCtlPlaceProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Creates an overlay in `parent` for the window `windowChildId` there.
FrameId  UiCtlPlace(FrameId parent, uint32_t style, uint32_t childId, uint32_t windowChildId, uint32_t windowIndex);
// The zone of a point of an overlay of size w x h (0 when none).
uint32_t UiCtlPlaceZoneAt(float x, float y, float w, float h);
// Whether the overlay is waiting for its window to exist and have a size.
bool     UiCtlPlaceIsWaiting(FrameId overlay);
