// The game view's answers to notifications that update its own texts, its
// template windows and the camera:
// - the caller's label title (0x10000029, a GmLabelShowParams record, shown
//   as a label of the view like the map's title);
// - the template windows (kinds 46..52, template index i is kind 46 + i):
//   the query whether one is open, closing one, and opening the load, manage,
//   save and code windows; a load window never opens in an explorable area;
// - the camera: an agent leaving the world, the answer with the current
//   view, the focus marker and the four shakes;
// - the screen effect (0x10000034 {preset 0..8, float intensity}); a preset
//   above 8 or an intensity that is not a finite number is refused;
// - the question whether free look is on (view flag 0x10000);
// - the hover forced by a notification (an agent sets view flag 0x2 and
//   makes it the hover agent, 0 clears the flag);
// - the world labels let back on (0x100000c8, 0x100000c9): a view whose
//   labels were off shows them now, unless a cinematic holds them back.
// Records from outside are checked where they enter: a missing record or
// reply word, a template index above 6, an equipment flag other than 0 or
// 1, closing a template window that is not open and opening the manage
// window twice are logged and refused, as is the retired code 0x100000a1.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t GM_VIEW_MSG_LABEL_TEXT = 0x10000029u;

enum : uint32_t {
    GM_VIEW_NOTE_CAM_AGENT_GONE   = 0x10000008u,  // agent
    GM_VIEW_NOTE_SCREEN_EFFECT    = 0x10000034u,  // {preset, float intensity}
    GM_VIEW_NOTE_CAM_GET_VIEW     = 0x1000006eu,  // {Vec3* eye, Vec3* target, float* fov}
    GM_VIEW_NOTE_CAM_MARKER       = 0x1000006fu,  // AvFocusMarkerRecord*
    GM_VIEW_NOTE_CAM_SHAKE        = 0x10000070u,  // {float amplitude, float seconds}
    GM_VIEW_NOTE_CAM_SHAKE_NOISE  = 0x10000071u,  // {float amplitude, float period, float seconds}
    GM_VIEW_NOTE_CAM_SHAKE_AGENT  = 0x10000072u,  // {float amplitude, float seconds, agent}
    GM_VIEW_NOTE_CAM_SHAKE_POINT  = 0x10000073u,  // {float amplitude, float seconds, float x, float y}
    GM_VIEW_NOTE_RETIRED_A1       = 0x100000a1u,  // none; refused
    GM_VIEW_NOTE_FREE_LOOK_QUERY  = 0x1000019au,  // uint32_t* reply
    GM_VIEW_NOTE_LABELS_ON_A      = 0x100000c8u,  // none
    GM_VIEW_NOTE_LABELS_ON_B      = 0x100000c9u,  // none
    GM_VIEW_NOTE_HOVER_FORCED     = 0x10000184u,  // agent, or 0 to end it
    GM_VIEW_NOTE_TEMPLATE_CLOSE   = 0x100001b3u,  // template index
    GM_VIEW_NOTE_TEMPLATE_QUERY   = 0x100001b4u,  // template index, uint32_t* reply
    GM_VIEW_NOTE_TEMPLATE_LOAD    = 0x100001b5u,  // {equipment flag, agent}
    GM_VIEW_NOTE_TEMPLATE_MANAGE  = 0x100001b6u,  // {value}
    GM_VIEW_NOTE_TEMPLATE_SAVE    = 0x100001b7u,  // {equipment flag, agent}
    GM_VIEW_NOTE_TEMPLATE_CODE    = 0x100001b8u,  // GmChatTemplateClick {0, equipment flag, code, name}
};
// The number of template windows (index 0..6).
constexpr uint32_t GM_VIEW_TEMPLATE_COUNT = 7;

void GmViewNotifySubscribe(FrameId view, bool on);
// True when the message was one of these, with the result in *result.
bool GmViewNotifyMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
