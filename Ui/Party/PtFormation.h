// The party window's pane in an outpost or town: the own party's roster
// under an invitation line, the buttons that start the mission (or enter
// and leave its queue), remove the selected member and leave the party, the
// party-mode selector, and, for a leader with invitations, the join pane.
// It carries the game view's start requests and answers the window's state
// query. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    PT_FORM_CHILD_START = 0,
    PT_FORM_CHILD_REMOVE = 1,
    PT_FORM_CHILD_LEAVE = 2,
    PT_FORM_CHILD_ACTION = 4,
    PT_FORM_CHILD_SEPARATOR = 6,
    PT_FORM_CHILD_MODE = 7,
    PT_FORM_CHILD_INVITE = 8,
    PT_FORM_CHILD_JOIN = 9,
    PT_FORM_CHILD_CONFIRM_TEXT = 10,  // the server's start confirmation
    PT_FORM_CHILD_CONFIRM_SMALL = 11, // a party below the map's warning size

    PT_FORM_MSG_STATE = 70,        // wParam: u32* reply (2 normal, 3 no party, 4 join pane shown)
    PT_FORM_MSG_INVITE_HEIGHT = 71,  // wParam: float* reply
    PT_FORM_MSG_ENTER_MAP = 72,    // wParam: const u32 {map id, value}
    PT_FORM_MSG_WAITING = 73,      // wParam: pointer (waiting for a proposal) or null

    PT_FORM_STATE_PROPOSAL = 0x1,  // waiting for a mission-entry proposal
    PT_FORM_STATE_STARTING = 0x2,  // a start request is out

    PT_FORM_NOTIFY_PROPOSAL = 6,   // to the window: the proposal record
    PT_FORM_NOTIFY_JOIN = 7,       // to the window: const float* height of the join pane
    PT_FORM_NOTIFY_LAYOUT = 8,

    PT_NOTE_QUEUED = 0x10000115,        // {queued flag}
    PT_NOTE_PROPOSAL = 0x1000012B,      // proposal record
    PT_NOTE_START_CONFIRM = 0x10000137, // {code, kind, encoded text}
    PT_NOTE_QUEUE_CHOICE = 0x100001A1,  // {choice}
    PT_NOTE_QUEUE_ANSWER = 0x100001A2,  // {1 queued, 0 choice sent}
    PT_NOTE_MODE_SELECTOR = 0x10000035,
    PT_NOTE_TARGET = 0x10000020,

    PT_MAP_FLAG_WARN_SMALL = 0x100,
    PT_MAP_FLAG_NO_HEROES = 0x4000000,
    PT_MAP_FLAG_PROPOSAL = 0x100000,
    PT_MAP_FLAG_START_ALT = 0x40000,
    PT_MAP_TYPE_ARENA = 9,

    PT_FORM_TEXT_PROPOSAL = 1214,
    PT_FORM_TEXT_QUEUE_4 = 61767,
    PT_FORM_TEXT_QUEUE_15 = 61768,
    PT_FORM_TEXT_ARENA = 36701,
    PT_FORM_TEXT_START = 31437,
    PT_FORM_TEXT_START_ALT = 31436,
    PT_FORM_TEXT_SMALL_PARTY = 1223,  // {map name, maximum size, members}
    PT_FORM_START_MENU_SLOT = 14,

    PT_INVITE_CHILD_VIEW = 0,
    PT_INVITE_CHILD_BUTTON = 1,
    PT_INVITE_CHILD_EDIT = 2,
    PT_INVITE_TEXT_NO_NAME = 704,
    PT_INVITE_TEXT_WAIT = 1227,  // shown when an invitation comes too soon after the last
    PT_INVITE_INTERVAL_MS = 1000,
};

uint32_t PtFormationProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The invitation line and the own roster (the formation pane's child 8).
uint32_t PtInviteProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The start button's label now (0 while the button is not enabled).
uint32_t PtFormationStartLabel();
// The formation pane's state bits.
uint32_t PtFormationState(FrameId pane);
