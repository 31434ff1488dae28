// Level progress ("LevelProgress", game-view child 79, made for a player):
// the controlled character's experience bar over its current level, with
// a level-up button that stands while preference flag 49 is set (set on a
// level-up, kept over restarts, cleared by the button). The button's click
// goes to the game view as notification 6, which opens window kind 10.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_LEVEL_PROGRESS_CHILD_ID = 79,
    GM_LEVEL_PROGRESS_TITLE    = 739,
    GM_LEVEL_PROGRESS_LABEL    = 821,  // parameter 1: the level
    GM_LEVEL_PROGRESS_BUTTON   = 822,
    GM_LEVEL_PROGRESS_PREF     = 49,   // the level-up button stands
    GM_LEVEL_PROGRESS_WINDOW   = 10,   // the window kind the button opens
    GM_LEVEL_PROGRESS_NOTIFY_LEVEL_UP = 6,
};

uint32_t GmLevelProgressProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The game view's widget.
void GmViewCreateLevelProgress(FrameId view);

// The bar of an experience total: value and maximum over the current
// level (1 of 1 at the last level). An experience below its level's start
// (a server's word the level table does not give) is held to the level.
struct GmLevelBar {
    uint32_t value, maximum;
};
GmLevelBar GmLevelProgressBarOf(uint32_t experience, uint32_t levelStart, uint32_t nextStart);
