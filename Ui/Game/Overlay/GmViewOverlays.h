// The game view's side of the agent overlays: the agent views' overlay
// notifications become overlay frames over agents (floats, names, party
// tags), updates are forwarded to them and removals destroy them. UI
// thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Subscribes the view to (or unsubscribes it from) the notifications below.
void GmViewOverlaySubscribe(FrameId view, bool on);
// True when the message was one of the overlays' (result in *result).
bool GmViewOverlayMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
// Creates or replaces the party tag over a player's agent (when tags are
// shown on this map and the player is another one of a party).
void GmViewAddPartyTag(FrameId view, uint32_t player);
