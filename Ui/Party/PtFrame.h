// The party window: the game view's child 89 "Party" (and, observing, the
// copies for further observed teams). It holds exactly one content pane,
// chosen once at creation: the formation pane in an outpost, a scrolling
// view of the own party's roster in an explorable area, the observe pane
// while observing. It titles itself with the member count and the map's
// party size, tints itself with the team colour and fits its size to the
// pane. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    PT_FRAME_CHILD_ROSTER = 0,     // scrolling view of the own roster (explorable area)
    PT_FRAME_CHILD_FORMATION = 1,  // outpost (or instance type 2)
    PT_FRAME_CHILD_OBSERVE = 2,    // observer mode; user value = observed team's party id

    PT_FRAME_STYLE_ROSTER = 0x20380,
    PT_FRAME_STYLE_PANE = 0x380,

    PT_FRAME_CHROME_FREE = 0x5B,    // explorable area or observing: title, resizable, close box
    PT_FRAME_CHROME_PARTY = 0x58,   // outpost whose map allows a party
    PT_FRAME_CHROME_FIXED = 0x40,   // outpost whose map allows none: title only, fixed size

    PT_FRAME_TEXT_TITLE = 1207,         // "Party"
    PT_FRAME_TEXT_TITLE_COUNT = 52068,  // {members, party size}
    PT_FRAME_ACTION_HOTKEY = 191,
    PT_FRAME_TINT_ALPHA = 0xBE,
    PT_FRAME_MIN_WIDTH = 200,
    PT_FRAME_MIN_HEIGHT = 50,
    PT_FRAME_FIXED_WIDTH = 150,

    // Window messages (the reply of 70 goes to the u32 that wParam points at).
    PT_MSG_QUERY_STATE = 70,
    PT_MSG_ENTER_MAP = 71,     // wParam: {u32 map id, u32 value}
    PT_MSG_OBSERVE_TEAM = 72,  // wParam: the game view's team record
    PT_MSG_SET_WAITING = 73,   // wParam: pointer or null
    // Pane messages: the formation pane's scrollable roster height (71) and
    // the observe pane's roster height (70), each a float written to the
    // address wParam gives; the roster view's "did the content size change"
    // (71, a u32 the same way).
    PT_PANE_MSG_OBSERVE_HEIGHT = 70,
    PT_PANE_MSG_FORMATION_HEIGHT = 71,
    PT_PANE_MSG_CONTENT_CHANGED = 71,
    PT_PANE_MSG_ENTER_MAP = 72,
    PT_PANE_MSG_OBSERVE_TEAM = 71,

    // Notifications from the panes and to the game view.
    PT_NOTIFY_CLOSE_QUERY = 6,   // to the parent, wParam the reply pointer
    PT_NOTIFY_OBSERVE_SWITCH = 7,
    PT_NOTIFY_PROPOSAL = 8,
    PT_PANE_NOTIFY_TEAM = 6,     // observe pane: the team it shows
    PT_PANE_NOTIFY_RESIZED = 8,
    PT_ROSTER_NOTIFY_LAYOUT = 0x7FFFFFFF,

    PT_NOTE_RANDOM_TINT = 0x100001A8,
};

uint32_t PtFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Rebuilds the title from the pane, the own party's member count and the
// map (see the source); also used when the party changes.
void PtFrameUpdateTitle(FrameId frame);
// Gives the window the minimum size its pane needs (never below 200 wide)
// and grows it to the pane's measured size at its current width; nothing
// while the window is still 0 wide.
void PtFrameFitToContent(FrameId frame);
// Team colour index 0 clears the tint; others tint with that party colour.
void PtFrameSetTint(FrameId frame, uint32_t colourIndex);
