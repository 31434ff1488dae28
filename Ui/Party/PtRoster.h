// The party roster: the members of one party grouped by kind (players,
// henchmen, pets, other minions) and, in an outpost, the parties linked to
// it by invitations. It is the content of a scrolling view, keeps one
// selection and reports it to its parent (code 7 with the selection record)
// and tells its parent when it gains its first counted member (code 6 with
// 1) and loses its last (code 6 with 0). Creation parameter: a pointer to
// the u32 party id (0 the own party). UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Party/PtUtil.h"

enum : uint32_t {
    PT_ROSTER_STYLE_MINION_FLAG_ONLY = 0x1000,
    PT_ROSTER_STYLE_TITLE_DIM = 0x4000,
    PT_ROSTER_STYLE_INVITATIONS = 0x8000,
    PT_ROSTER_STYLE_TITLE = 0x10000,
    PT_ROSTER_ITEM_STYLE_MASK = 0x7FFF,

    PT_ROSTER_LIST_PLAYERS = 0,
    PT_ROSTER_LIST_HENCHMEN = 1,
    PT_ROSTER_LIST_INVITING = 2,
    PT_ROSTER_LIST_PETS = 3,
    PT_ROSTER_LIST_MINIONS = 4,
    PT_ROSTER_LIST_INVITED = 5,
    PT_ROSTER_HEADER_MINIONS = 7,
    PT_ROSTER_HEADER_PETS = 8,
    PT_ROSTER_CHILD_TITLE = 9,

    PT_ROSTER_TEXT_PETS = 51862,
    PT_ROSTER_TEXT_MINIONS = 56559,

    PT_ROSTER_MSG_SELECTION = 70,  // wParam: PtSelection* reply
    PT_ROSTER_MSG_CHANGED = 71,    // wParam: u32* reply; the flag is cleared
    PT_ROSTER_NOTIFY_COUNT = 6,
    PT_ROSTER_NOTIFY_SELECTION = 7,

    PT_NOTE_MINION_ADDED = 0x10000138,    // {party, minion entry}
    PT_NOTE_MINION_REMOVED = 0x10000139,  // {party, agent}
};

uint32_t PtRosterProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

