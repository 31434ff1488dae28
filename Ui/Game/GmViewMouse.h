// The game view's mouse input over the world (where the pointer is over
// the view itself, not one of its children): the pointer kept for the
// hover pick, camera mouse-look on the right and middle buttons, captured
// motion to the camera, the wheel's zoom, clicks that select and interact
// with the agent under the pointer or walk to the ground point, and drops
// of dragged gold, items and other things on the world. UI thread only.
//
// Buttons and held masks are the frame system's (FRAME_BUTTON_LEFT 0,
// FRAME_BUTTON_MIDDLE 1, FRAME_BUTTON_RIGHT 2; FRAME_MOUSE_LEFT 0x1,
// FRAME_MOUSE_MIDDLE 0x2, FRAME_MOUSE_RIGHT 0x4).
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

// The agent-click requests the view handles: {kind, agent id} and
// {kind, player number}. Kind 2 a click, 3 a repeated click.
constexpr uint32_t GM_VIEW_MSG_AGENT_CLICK = 0x100000B0u;
constexpr uint32_t GM_VIEW_MSG_PLAYER_CLICK = 0x100000B1u;
enum : uint32_t { GM_VIEW_CLICK_KIND = 2, GM_VIEW_CLICK_KIND_REPEAT = 3 };
struct GmViewAgentClick {
    uint32_t kind, agent;
};

// Agent pick queries of a click, observing and playing.
constexpr uint32_t GM_VIEW_PICK_OBSERVING = 0x40026DB, GM_VIEW_PICK_PLAYING = 0x60026DB;
// The character query of the developer click that moves the camera.
constexpr uint32_t GM_VIEW_PICK_CHARACTER = 219;
// The map where clicks on the ground never walk.
constexpr uint32_t GM_VIEW_NO_WALK_MAP = 467;

// Drag kinds and drop answers of the world.
enum : uint32_t {
    GM_VIEW_DRAG_RADAR = 0, GM_VIEW_DRAG_GOLD = 3, GM_VIEW_DRAG_ITEM = 5, GM_VIEW_DRAG_BAG_ITEM = 6,
    GM_VIEW_DRAG_KIND7 = 7, GM_VIEW_DRAG_SKILL = 8, GM_VIEW_DRAG_KIND9 = 9, GM_VIEW_DRAG_KIND10 = 10,
    GM_VIEW_DRAG_ON_AGENT = 15,
};
enum : uint32_t {
    GM_VIEW_DROP_REFUSE = 0, GM_VIEW_DROP_RADAR = 1, GM_VIEW_DROP_ACCEPT = 5, GM_VIEW_DROP_AGENT = 15,
};

// The view clips its children, so the frame system gives the points of its
// mouse records in the view's normalised screen coordinates (-1..1 across
// the view, y upwards), as picking and walking read them.
// The mouse messages of GmViewProc (34 down, 42 move, 43 captured motion,
// 44 up, 45 wheel, 40 drop query, 38 drop) and the agent-click requests it
// subscribes to (GM_VIEW_MSG_AGENT_CLICK, GM_VIEW_MSG_PLAYER_CLICK): true
// when the message was one of them, with the procedure's result in *result.
// The view's stored pointer (GmViewState::pointer) is in view coordinates.
bool GmViewMouseMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

// The handlers one by one.
void GmViewMouseDown(FrameId view, const FrameMouseRecord& m);
void GmViewMouseMove(FrameId view, const FrameMouseRecord& m);
void GmViewMouseDelta(FrameId view, const FrameMouseRecord& m);
void GmViewMouseUp(FrameId view, const FrameMouseRecord& m);
void GmViewMouseWheel(FrameId view, const FrameMouseRecord& m);
void GmViewDropQuery(FrameId view, const FrameDragRecord& d);
void GmViewDrop(FrameId view, const FrameDragRecord& d);
// An agent-click request: the agent (a player's agent for
// GM_VIEW_MSG_PLAYER_CLICK) becomes the target; a member of the own party is
// reported to the server unless view flag 0x10000 is set; kind bit 1 notes
// an interaction for the camera, and unless kind bit 2 is set the agent is
// interacted with.
void GmViewAgentClickRequest(uint32_t msg, const GmViewAgentClick& request);
