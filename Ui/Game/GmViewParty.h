// The game view's party children that the party library above it builds:
// the redirect notice (child 90, "DlgRedirect"), made again whenever the
// party client announces a redirect offer (0x1000012C), and the party
// window (child 89, "Party"), kept while the player has a party of its own
// or, observing, while the party client's observe flag is set. The party
// library binds their procedures at start-up; until then neither is made.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_VIEW_CHILD_REDIRECT = 90,
    GM_VIEW_REDIRECT_LAYER = 2,
    GM_VIEW_NOTE_REDIRECT = 0x1000012C,
    GM_VIEW_PARTY_STYLE = 0x20,
    GM_VIEW_PARTY_MSG_MAP_PANE = 73,  // told 1 when the map pane (child 60) exists
    GM_VIEW_CHILD_MAP_PANE = 60,
    // The party notifications after which the window may come or go: the
    // observe flag, and a player joining or leaving a party.
    GM_VIEW_NOTE_OBSERVE = 0x10000128,
    GM_VIEW_NOTE_PLAYER_ADDED = 0x10000120,
    GM_VIEW_NOTE_PLAYER_REMOVED = 0x10000125,
};

void GmViewSetRedirectProc(FrameProc proc);
void GmViewSetPartyWindowProc(FrameProc proc);
// Makes the party window when the player now has a party (or observes with
// the observe flag set) and it is missing; closes it when neither holds.
void GmViewUpdatePartyWindow(FrameId view);
void GmViewPartySubscribe(FrameId view, bool on);
bool GmViewPartyMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
