// The agent doll: a character doll (GmDoll.h) that shows a live agent of
// the world (the player's character, a hero, a pet or any other agent) and
// keeps itself up to date from the item and character notifications; it
// applies the guild emblem and the player's equipment-visibility choices,
// takes items dropped on it (to equip them) and stored gold (to withdraw
// it). Its owners give it an agent with message 84; messages 70 to 83 are
// the inner doll's own and are never sent to the agent doll.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Game/GmDoll.h"

enum : uint32_t {
    GM_AGENT_DOLL_MSG_AGENT = 84,     // wparam: the agent shown (0: none)
    GM_AGENT_DOLL_MSG_COLOUR = 85,    // wparam: const GmDollGlowRecord* (style 0x1000)
    GM_AGENT_DOLL_MSG_FORWARD = 86,   // wparam: overlay flag bit 0 (the hover border)
    GM_AGENT_DOLL_MSG_SELECTED = 87,  // wparam: overlay flag bit 1 (the selection border)
    GM_AGENT_DOLL_MSG_CAMERA = 88,    // wparam: const GmDollInteractRecord*
    GM_AGENT_DOLL_MSG_EMBLEM = 89,    // wparam: const GmDollEmblem*, or null
    GM_AGENT_DOLL_MSG_POSE = 90,      // wparam: const GmDollPresetRecord*
    // Notifications to the parent: the inner doll's mouse down and hover.
    GM_AGENT_DOLL_NOTIFY_CLICK = 8,
    GM_AGENT_DOLL_NOTIFY_ASK = 9,
};
enum : uint32_t {
    GM_AGENT_DOLL_STYLE_GLOW = 0x1000, GM_AGENT_DOLL_STYLE_BORDER = 0x2000, GM_AGENT_DOLL_STYLE_TIP = 0x4000,
};
enum : uint32_t { GM_AGENT_DOLL_CHILD_BORDER = 0, GM_AGENT_DOLL_CHILD_DOLL = 1, GM_AGENT_DOLL_CHILD_OVERLAY = 2 };
// Broadcast when an item is dropped on the doll to be equipped: {item, agent}.
constexpr uint32_t GM_AGENT_DOLL_EQUIP_BROADCAST = 0x1000009Cu;

struct GmAgentDollView {
    uint32_t   agent;
    uint32_t   overlay;  // flag bits 0 and 1
    bool       emblem;   // an emblem record is stored
    FrameId    inner;
    GmDollView doll;     // the inner doll's state
};

uint32_t GmAgentDollProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// False for a frame that is no agent doll.
bool GmAgentDollGetView(FrameId frame, GmAgentDollView* out);

// The display options of the controlled character's doll (message 81's set
// mask): visibility word v, instance type t, map flags, and whether an
// emblem record is stored.
uint32_t GmAgentDollDisplayOptions(uint32_t visibility, uint32_t instanceType, uint32_t mapFlags, bool emblem);
