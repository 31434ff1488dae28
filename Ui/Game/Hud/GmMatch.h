// The match-up display: at the start of a competitive match, one panel per
// team (its cape, name, territory and rating) on a circle round the
// display's centre, best-ranked first. The panels appear one after another,
// stay ten seconds and fade; the display goes with its last panel. The game
// view asks for it once per view, at its creation and at a cinematic's end.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_MATCH_CHILD_ID = 0,  // of the parent (shared with the animation monitor)
    GM_MATCH_STYLE = 0xA0,
    GM_MATCH_RATING_LINE = 531,       // argument 10 the rank text, parameter 1 the rating
    GM_MATCH_RATING_LINE_16 = 61746,  // the same on maps of type 16
    GM_MATCH_RANK = 4,                // parameter 1 the rank
    GM_MATCH_UNRANKED = 537,
    GM_MATCH_DEFAULT_RATING = 1000,
    // Children of a panel.
    GM_MATCH_PANEL_NAME = 0,
    GM_MATCH_PANEL_TERRITORY = 1,
    GM_MATCH_PANEL_RATING = 2,
    GM_MATCH_PANEL_DOLL = 3,
};
constexpr float GM_MATCH_PANEL_WIDTH = 300, GM_MATCH_PANEL_HEIGHT = 96, GM_MATCH_DOLL_SIZE = 96;
constexpr float GM_MATCH_SHOW_SECONDS = 10, GM_MATCH_FADE_IN = 1, GM_MATCH_FADE_OUT = 0.5f;

// Shows the display as the parent's child 0 on a match that has one: an
// explorable instance of a map of type 3, 12 or 16 with two or more teams.
void GmMatchShow(FrameId parent);

uint32_t GmMatchDisplayProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmMatchPanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The display's circle for a team count: its radius, and the delay before
// the panel of an index appears.
float GmMatchRadius(uint32_t teams);
float GmMatchDelay(uint32_t teams, uint32_t index);
