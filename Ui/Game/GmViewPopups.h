// The game view's pop-ups: the notices, announcements, hints and unlock
// blurbs its notifications raise, and the areas they queue in. Every
// payload comes from a client module fed by the server: one that is absent
// or out of range is logged and dropped. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The pop-up areas the view makes at its creation (the hint area only for
// a player, not an observer).
void GmViewCreatePopupAreas(FrameId view, bool observing);
// Subscribes the view to (or unsubscribes it from) the notifications below.
void GmViewPopupsSubscribe(FrameId view, bool on);
// True when the message was one of the pop-ups' (result in *result).
bool GmViewPopupMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
