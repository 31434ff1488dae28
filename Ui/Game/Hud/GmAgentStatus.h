// One agent's health and energy as meters, with regeneration arrows, an
// optional number, its name and profession, its row of condition icons and,
// for another member of the own party in an outpost, a ready mark. The game
// view shows two for the controlled character (the numeric energy and
// health bars); the commanders, the target frame and the party windows
// embed further ones. The widget reads the agent views every frame while a
// bar exists and follows the selection, state and party news. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/AgentView/AvCharData.h"
#include "Engine/Frame/Frame.h"

// User messages of the widget.
enum : uint32_t {
    GM_STATUS_MSG_SET_AGENT = 70,     // agent id (the player number becomes 0)
    GM_STATUS_MSG_SET_ENABLED = 71,   // bool
    GM_STATUS_MSG_SET_PLAYER = 72,    // player number
    GM_STATUS_MSG_SET_SELECTED = 73,  // bool
    GM_STATUS_MSG_NAME_75 = 74,       // passed on to the name label as 75
    GM_STATUS_MSG_NAME_76 = 75,       // passed on to the name label as 76
};

// Style bits of the widget frame.
enum : uint32_t {
    GM_STATUS_STYLE_NO_DOTS = 0x1000,
    GM_STATUS_STYLE_SIZED = 0x2000,  // bar thickness 8% of the long side, at least 4
    GM_STATUS_STYLE_MENU = 0x4000,
    GM_STATUS_STYLE_HIGHLIGHTS = 0x8000,
    GM_STATUS_STYLE_ENERGY = 0x10000,
    GM_STATUS_STYLE_HEALTH = 0x20000,
    GM_STATUS_STYLE_TRACK = 0x40000,
    GM_STATUS_STYLE_NUMERIC = 0x80000,  // the HUD's bars: the number on them, no name, no icons
    GM_STATUS_STYLE_TEAM_TINT = 0x100000,
    GM_STATUS_STYLE_DIM = 0x200000,
    GM_STATUS_STYLE_FULL_WITHOUT_DATA = 0x400000,
};

// State bits.
enum : uint32_t {
    GM_STATUS_DEAD = 0x01,
    GM_STATUS_DISABLED = 0x02,
    GM_STATUS_HOVERED = 0x04,
    GM_STATUS_GONE = 0x08,
    GM_STATUS_SELECTED = 0x10,
};

// Children.
enum : uint32_t {
    GM_STATUS_CHILD_MENU = 0,
    GM_STATUS_CHILD_READY = 1,
    GM_STATUS_CHILD_NAME = 2,
    GM_STATUS_CHILD_HEALTH = 3,
    GM_STATUS_CHILD_ENERGY = 4,
    GM_STATUS_CHILD_DOTS = 5,
};

constexpr uint32_t GM_STATUS_READY_FILE = 301080;  // ready mark, 3 cells of 32 x 32
constexpr uint32_t GM_STATUS_BAR_MAXIMUM = 2048;
constexpr uint32_t GM_STATUS_NOTIFY_TARGETED = 6;  // to the parent, value 1, in an outpost

// The game view's two bars of the controlled character.
enum : uint32_t {
    GM_VIEW_CHILD_STAT_ENERGY = 108,
    GM_VIEW_CHILD_STAT_HEALTH = 109,
    GM_STATUS_ENERGY_TITLE = 738,
    GM_STATUS_HEALTH_TITLE = 740,
};

// What one meter record shows on a bar: value and cap mark on the bar's
// scale of 2048, the number of its label (none without one) and its signed
// count of regeneration arrows.
struct GmStatusBarShown {
    uint32_t value, capMark;
    bool     hasLabel;
    uint32_t labelNumber;
    int32_t  pips;
};
// The look a meter record is shown with: divisor of the arrows, minimum of
// the number, factor of the scale (0 none).
struct GmStatusBarLook {
    float divisor, minimum, factor;
};
GmStatusBarShown GmAgentStatusBarValues(const CharDataMeterInfo& record, const GmStatusBarLook& look, bool numeric);

// The widget's state bits and bound agent and player (false for a frame
// without the widget).
struct GmAgentStatusInfo {
    uint32_t agent, player, state;
};
bool GmAgentStatusGetInfo(FrameId frame, GmAgentStatusInfo* out);

uint32_t GmAgentStatusProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The game view's energy (108) and health (109) bars of the controlled
// character; binding gives both the agent (the controlled one may become
// known after the view is up).
void GmViewCreateStatusBars(FrameId view);
void GmViewBindStatusBars(FrameId view, uint32_t agent);
