// The placement container: an invisible, mouse-transparent frame that
// creates children on request and aligns all of them to the container edge
// nearest to where the container itself lies in its parent. The frame queue
// (UiFrameQueue.h) builds on it. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Anchor bits of the container (and of UiPlaceChooseAnchor): no horizontal
// bit means centred horizontally, no vertical bit centred vertically.
enum UiPlaceAnchor : uint32_t {
    UI_PLACE_LEFT = 0x2, UI_PLACE_BOTTOM = 0x4, UI_PLACE_RIGHT = 0x8, UI_PLACE_TOP = 0x10,
};

// Per axis the edge the rectangle {origin, size} lies nearer to in a
// container of `container` size: left or bottom on a tie; unless `keepEdges`
// is set, no bit on an axis whose centre is strictly nearer to the
// container's centre than to both edges.
uint32_t UiPlaceChooseAnchor(FramePoint origin, FrameSize size, FrameSize container, uint32_t keepEdges);

// Messages of the container.
enum UiPlacementMsg : uint32_t {
    UI_PLACEMENT_CREATE_CHILD  = 70,  // wparam: const UiPlacementChild*; lparam: FrameId* or null
    UI_PLACEMENT_DESTROY_CHILD = 71,  // wparam: child id (must exist)
    UI_PLACEMENT_GET_CHILD     = 72,  // wparam: child id; lparam: FrameId* (mandatory)
};
struct UiPlacementChild {
    uint32_t  style;
    uint32_t  childId;
    FrameProc proc;
    uintptr_t userData;  // the child's creation parameter
};

// Children get FRAME_STYLE_QUEUE_PARENT and FRAME_STYLE_PLACE_PARENT added
// to the style they are given.
constexpr uint32_t UI_PLACEMENT_CHILD_STYLE = FRAME_STYLE_QUEUE_PARENT | FRAME_STYLE_PLACE_PARENT;

uint32_t UiPlacementContainerProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

FrameId UiPlacementContainerAddChild(FrameId container, uint32_t style, uint32_t childId, FrameProc proc,
                                     uintptr_t userData);
FrameId UiPlacementContainerGetChild(FrameId container, uint32_t childId);
