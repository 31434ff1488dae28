// Two small row kinds of the party rosters and the minion window: the
// henchman row (a name label that can be selected) and the minion row (a
// pet or other minion: a name label and, for the player's pets, a numbered
// commander button tied to the pet's commander in the game view, pets
// numbered after the active heroes). Creation parameter: a PtRowParam.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    PT_ROW_CHILD_LABEL = 0,
    PT_ROW_CHILD_COMMANDER = 1,
    PT_ROW_LABEL_SELECTED = 6,     // label code: value is the new selected state
    PT_ROW_NOTIFY_REFRESHED = 6,   // minion row to roster: {agent} after a character change
    PT_LABEL_MSG_SELECTED = 73,
    PT_NOTE_CHARACTER_CHANGED = 0x10000049,  // {agent, ...}
    PT_NOTE_PET_NUMBER = 0x100001A3,         // {pet agent, u32* reply}
    PT_NOTE_PET_CLOSED = 0x100001AA,         // {pet agent}
    PT_NOTE_PET_OPEN_QUERY = 0x100001AB,     // {pet agent, u32* reply}
    PT_NOTE_PET_OPENED = 0x100001AD,         // {pet agent}
    PT_NOTE_PET_CLICKED = 0x100001AC,        // {pet agent}
    PT_NOTE_PET_DOUBLE_CLICKED = 0x100001A9, // {pet agent}
    PT_ROW_MOUSE_MASK = 17,
};
// The payload of the two queries.
struct PtPetQuery {
    uint32_t  agent;
    uint32_t* reply;
};

uint32_t PtHenchmanRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t PtTeamAgentRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Show (message 12) of the party rows: the row takes the mouse only while
// shown, and its name label is shown with it.
void PtRowShow(FrameId row, bool shown);
