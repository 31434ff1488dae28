// The skill placement dialog (window kind 44 "DlgSkillPlace"): the player
// has gained a skill and chooses the bar slot to equip it on, or declines;
// the server waits for the answer, which also leaves when the window is
// closed by its close box. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The window's children (by name in its forms "GmSkillPlace" and
// "GmSkillPlace-NotOwned"); 9..16 are the bar's eight slots.
enum : uint32_t {
    GM_SKPLACE_CHILD_TITLE = 0,
    GM_SKPLACE_CHILD_LEARNED = 1,
    GM_SKPLACE_CHILD_INFO = 2,
    GM_SKPLACE_CHILD_NO_ROOM = 3,
    GM_SKPLACE_CHILD_LATER = 4,
    GM_SKPLACE_CHILD_EQUIP = 5,
    GM_SKPLACE_CHILD_CANCEL = 6,
    GM_SKPLACE_CHILD_BORDER = 7,
    GM_SKPLACE_CHILD_NEW_SKILL = 8,
    GM_SKPLACE_CHILD_SLOT0 = 9,
};

// The creation parameter (pointed to): the skill gained, a word the window
// does not read, and whether the skill is owned (learned for good) rather
// than lent for the mission.
struct GmSkPlaceParams {
    uint32_t skill, unused, owned;
};

// The answer when no slot is chosen.
constexpr uint32_t GM_SKPLACE_NO_SLOT = 0xFFFFFFFFu;

uint32_t GmSkPlaceProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The eight slot icons: in front of the skill icon control, giving it the
// skill tooltip, the raised layer under the pointer and the click.
uint32_t GmSkPlaceIconProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The slot chosen so far (-1 none; also for another frame).
int32_t GmSkPlaceChosenSlot(FrameId window);
