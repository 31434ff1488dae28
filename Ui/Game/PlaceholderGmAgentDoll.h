// Placeholder of the character windows' agent portrait (doll) control that
// the posse roster fills with the player's character and heroes, until the
// character windows build it: it keeps the last value of each of its
// messages so that the roster can be driven and looked at, and draws
// nothing. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_AGENT_DOLL_MSG_AGENT = 84,     // wparam: the agent shown
    GM_AGENT_DOLL_MSG_COLOUR = 85,    // wparam: const uint32_t[2] {background ARGB, at once}
    GM_AGENT_DOLL_MSG_FORWARD = 86,   // wparam: the value of a notification 9 sent back
    GM_AGENT_DOLL_MSG_SELECTED = 87,  // wparam: 0 or 1
    GM_AGENT_DOLL_MSG_CAMERA = 88,    // wparam: const uint32_t[3]
    GM_AGENT_DOLL_MSG_POSE = 90,      // wparam: const uint32_t[2]
    // Notifications to the parent.
    GM_AGENT_DOLL_NOTIFY_CLICK = 8,   // wparam: const uint32_t* (0: a plain click)
    GM_AGENT_DOLL_NOTIFY_ASK = 9,
};

struct GmAgentDollState {
    uint32_t agent, colour, colourAtOnce, selected, forwarded;
    uint32_t camera[3], pose[2];
};

uint32_t GmAgentDollProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The doll's kept values (false for a frame that is no doll).
bool GmAgentDollGet(FrameId doll, GmAgentDollState* out);
