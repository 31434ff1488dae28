// The mission status pane ("MissionStatus", game-view child 85, inside a
// placement container, layer 4): up to three status lines of the current
// map (the party's, the mission's and the mission clock's), each with its
// text, an optional countdown, count-up or clock, and up to three buttons;
// above them the match's score history chart while neither the party nor
// the mission line stands. The mission and party clients' notifications
// make and remove the lines. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_MISSION_STATUS_CHILD_ID = 85,
    GM_MISSION_STATUS_TITLE    = 59866,
    GM_MISSION_STATUS_LAYER    = 4,
    GM_MISSION_STATUS_WAITING  = 59834,  // argument 10: the leader's name
    GM_MISSION_STATUS_NO_NAME  = 3,
    // Children of the pane.
    GM_MISSION_STATUS_CHART = 0,
    GM_MISSION_STATUS_PARTY = 1,
    GM_MISSION_STATUS_MISSION = 2,
    GM_MISSION_STATUS_CLOCK = 3,
    // Children of a line.
    GM_STATUS_LINE_BUTTON_A = 0,  // text 1210, flag 0x2
    GM_STATUS_LINE_BUTTON_B = 1,  // text 24, flag 0x8
    GM_STATUS_LINE_BUTTON_C = 2,  // text 63139, flag 0x40
    GM_STATUS_LINE_TIME = 3,
    GM_STATUS_LINE_TEXT = 4,
    GM_STATUS_LINE_LABEL_A = 1210,
    GM_STATUS_LINE_LABEL_B = 24,
    GM_STATUS_LINE_LABEL_C = 63139,
    // Line flags.
    GM_STATUS_LINE_TINT = 0x1,
    GM_STATUS_LINE_HAS_A = 0x2,
    GM_STATUS_LINE_BLINK = 0x4,
    GM_STATUS_LINE_HAS_B = 0x8,
    GM_STATUS_LINE_BOXED = 0x10,
    GM_STATUS_LINE_HAS_C = 0x40,
    // Time modes.
    GM_STATUS_MODE_NONE = 0,
    GM_STATUS_MODE_COUNTDOWN = 1,
    GM_STATUS_MODE_COUNT_UP = 2,
    GM_STATUS_MODE_CLOCK = 3,
    GM_STATUS_LINE_MSG_SETUP = 70,  // wparam: const GmStatusLineSetup*
    GM_STATUS_LINE_TINT_COLOUR = 0x40FF0000u,
};
constexpr float GM_STATUS_LINE_BLINK_SECONDS = 0.5f;
constexpr float GM_STATUS_LINE_TICK_SECONDS = 0.25f;
constexpr uint32_t GM_STATUS_LINE_BLINK_FROM = 30;  // seconds left

// The setup of a line (message 70): the countdown's start in seconds (mode
// 1 only), a reserved word, the line flags, the encoded text (null or empty
// for none), the time mode and the value its buttons broadcast.
struct GmStatusLineSetup {
    uint32_t        seconds;
    uint32_t        reserved;
    uint32_t        flags;
    const uint16_t* text;
    uint32_t        mode;
    uint32_t        id;
};

uint32_t GmMissionStatusPaneProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmMissionStatusLineProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The game view's pane, in its placement container.
void GmViewCreateMissionStatus(FrameId view);

// Inspection for tests: a line's flags, mode and time value.
struct GmStatusLineState {
    uint32_t flags, mode, id;
    double   time;
};
bool GmMissionStatusLineGet(FrameId line, GmStatusLineState* out);
