// Mission progress ("MissionProgress", game-view child 84, made for a
// player): one entry per progress record of the mission client, each a
// name over a bar with the record's description as its tooltip. Entries
// fade in when the mission client adds a record and fade out and go when it
// removes one, and line up along the screen edge nearest to the widget. On
// map 467 the bars glide to a new value on a critically damped spring.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_MISSION_PROGRESS_CHILD_ID = 84,
    GM_MISSION_PROGRESS_TITLE    = 742,
    GM_MISSION_PROGRESS_BORDER   = 143005,  // the entry's border image
    GM_MISSION_PROGRESS_SMOOTH_MAP = 467,   // the map whose bars glide
    GM_MISSION_PROGRESS_MSG_ORIENT = 70,    // entries and bars: 0 stacked, 1 side by side
    GM_MISSION_PROGRESS_BAR_MAX  = 2048,    // the bar control's maximum
};
constexpr float GM_MISSION_PROGRESS_FADE_IN = 0.2f;
constexpr float GM_MISSION_PROGRESS_FADE_OUT = 0.3f;
constexpr float GM_MISSION_PROGRESS_SMOOTHING = 0.5f;  // seconds

uint32_t GmMissionProgressProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmMissionProgressEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmMissionProgressBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The game view's widget.
void GmViewCreateMissionProgress(FrameId view);

// One step of the bar's spring: the shown value and its velocity move
// toward the target over dt seconds (no overshoot).
void GmMissionProgressSpring(float* shown, float* velocity, float target, float dt);

// Inspection for tests: a bar's shown value and target (false for a frame
// that is no bar).
bool GmMissionProgressBarGet(FrameId bar, float* shown, float* target);
