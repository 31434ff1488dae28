// The game view's party children that the party library above it builds:
// the redirect notice (child 90, "DlgRedirect"), made again whenever the
// party client announces a redirect offer (0x1000012C). The party library
// binds the notice's procedure at start-up; until then no notice is made.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_VIEW_CHILD_REDIRECT = 90,
    GM_VIEW_REDIRECT_LAYER = 2,
    GM_VIEW_NOTE_REDIRECT = 0x1000012C,
};

void GmViewSetRedirectProc(FrameProc proc);
void GmViewPartySubscribe(FrameId view, bool on);
bool GmViewPartyMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
