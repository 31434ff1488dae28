// The join pane of the outpost formation pane: the parties that asked to
// join up with the own party (a roster in invitation mode inside a
// scrolling view) and, for the leader, the buttons that accept or decline
// the selected one. It tells its parent when the list gains its first party
// or loses its last (code 6 with 1 or 0), so that the pane is shown only
// while someone waits for an answer. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    PT_JOIN_CHILD_VIEW = 0,
    PT_JOIN_CHILD_ACCEPT = 1,
    PT_JOIN_CHILD_DECLINE = 2,
    PT_JOIN_TEXT_ACCEPT = 1219,
    PT_JOIN_TEXT_DECLINE = 1220,
    PT_JOIN_NOTIFY_COUNT = 6,  // value 1: the list has a party, 0: it is empty
    PT_NOTE_LEADERSHIP = 0x1000011F,
};

uint32_t PtJoinProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The party id selected in the pane's list, 0 when none is.
uint32_t PtJoinSelectedParty(FrameId join);
