// The row that stands for a whole party in the party window's roster lists
// (a party that invited the own party, or one the own party invited): a
// selection highlight, the leader's name and professions, the member count
// and a tooltip naming every member. A click selects the party's leader in
// the game view and reports the party to the list; targeting any player of
// the party in the world does the same. Creation parameter: a pointer to
// the u32 party id (child id = party id); a row of style 0x8000 is of the
// inviting list (selection kind 4), any other of the invited list (kind 5).
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"

enum : uint32_t {
    PT_ENTRY_CHILD_NAME = 0,
    PT_ENTRY_CHILD_SELECTION = 1,
    PT_ENTRY_CHILD_COUNT = 2,
    PT_ENTRY_TEXT_COUNT = 1221,   // {members}
    PT_ENTRY_TEXT_MEMBER = 1222,  // {profession text, name}
    PT_ENTRY_TEXT_HERO = 50540,   // {profession text, name}
    PT_ENTRY_TEXT_JOIN = 2,       // line break between members
    PT_ENTRY_PLAYER_CLICK = 0x100000B1,  // {3 double / 6 single click, player}
    PT_ENTRY_CLICK = 6,
    PT_ENTRY_DOUBLE_CLICK = 3,
};

uint32_t PtPartyEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The member list the row's tooltip shows: each player with the heroes it
// brought under it, then the henchmen, one line each.
const TextWord* PtPartyEntryTipText(uint32_t party);
