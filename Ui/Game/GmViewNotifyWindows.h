// The game view's notifications that open its windows through the registry:
// the tournament, hair style, mercenary roster, help guide and vote windows,
// the skill capture, skill place and skill tome dialogs, and the request
// for the account store's hero page (broadcast 0x1000017d {1}); and a
// changed placement preference places its pane again. A request
// that needs a record and comes without one, or a skill tome without its
// item, is logged and refused. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_VIEW_NOTE_OPEN_AUTO_TOURN    = 0x10000041u,  // parameter
    GM_VIEW_NOTE_OPEN_HAIR_STYLE    = 0x10000043u,  // none
    GM_VIEW_NOTE_OPEN_MERCENARIES   = 0x10000044u,  // none
    GM_VIEW_NOTE_HERO_PAGE          = 0x10000045u,  // none
    GM_VIEW_NOTE_SKILL_CAPTURE      = 0x10000052u,  // GmSkCaptureParams*
    GM_VIEW_NOTE_OPEN_VOTE          = 0x1000006du,  // {a, b}
    GM_VIEW_NOTE_SKILL_PLACE        = 0x100000a2u,  // {skill, agent, owned} (GmSkPlaceParams)
    GM_VIEW_NOTE_SKILL_TOME         = 0x10000100u,  // GmSkTomeParams* {item, profession, one per bar}
    GM_VIEW_NOTE_TOGGLE_AUTO_TOURN  = 0x10000169u,  // none
    GM_VIEW_NOTE_AUTO_TOURN_VALUE   = 0x10000186u,  // value, sent on as user message 70
    GM_VIEW_NOTE_OPEN_HAIR_STYLE_B  = 0x10000192u,  // none
    GM_VIEW_NOTE_OPEN_HELP_GUIDE    = 0x10000195u,  // none
    GM_VIEW_NOTE_BROADCAST_HERO_PAGE = 0x1000017du,  // {1}, what 0x10000045 becomes
    GM_VIEW_NOTE_PLACEMENT_CHANGED  = 0x10000140u,  // {placement index, const PrWindowRecord*}
};

void GmViewNotifyWindowsSubscribe(FrameId view, bool on);
// True when the message was one of these, with the result in *result.
bool GmViewNotifyWindowsMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
