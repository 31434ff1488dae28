// The rows of a party's players and their heroes in the party roster. A
// player row shows the player's name and status, under it a row for each
// hero the player brought (in the order they came), for the own player in
// an outpost a ready-state drop button, and an assist button outside the
// row that targets what the player last called. A hero row shows the hero's
// name and, for the own heroes, a numbered commander button tied to the
// hero's commander in the game view. Creation parameter of both: a
// PtRowParam whose entry is a player entry {player number, called agent,
// flags (bit 0 present, bit 1 ready)} or a hero entry {hero agent, owner,
// hero id}. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Engine/Frame/FrImgList.h"

enum : uint32_t {
    PT_PLAYER_CHILD_LABEL = 0,
    PT_PLAYER_CHILD_READY = 1,
    PT_PLAYER_CHILD_ASSIST = 2,
    PT_PLAYER_CHILD_HERO_FIRST = 4,  // a hero row's child id: hero agent + 4
    PT_PLAYER_HERO_SLOTS = 7,
    PT_PLAYER_FLAG_PRESENT = 0x1,
    PT_PLAYER_FLAG_READY = 0x2,
    PT_PLAYER_TEXT_READY = 65933,
    PT_PLAYER_TEXT_NOT_READY = 68603,
    PT_READY_CHOOSE_READY = 1,
    PT_READY_CHOOSE_NOT_READY = 2,
    PT_READY_FILE_A = 293022,
    PT_READY_FILE_B = 301079,
    PT_READY_FILE_C = 152636,

    PT_HERO_MSG_SLOT = 72,  // wParam: slot index 0..6
    PT_HERO_ID_NONE = 38,

    PT_NOTE_CALL = 0x10000112,           // {caller player or 0, called agent, player whose call ended or 0}
    PT_NOTE_PLAYER_PRESENT = 0x10000121,  // {party, player entry}
    PT_NOTE_PLAYER_ABSENT = 0x10000123,   // {party, player entry}
    PT_NOTE_READY = 0x10000126,          // {party, player entry}
    PT_NOTE_HERO_POOL = 0x10000039,
    PT_NOTE_HERO_OFF = 0x10000180,        // {hero agent}: its commander closed
    PT_NOTE_HERO_QUERY = 0x10000181,      // {hero agent, u32* reply}
    PT_NOTE_HERO_ON = 0x10000182,         // {hero agent}: its commander opened
    PT_NOTE_HERO_DOUBLE_CLICK = 0x10000196,  // {hero id}
    PT_NOTE_HERO_CLICK = 0x10000197,         // {hero id}
};

uint32_t PtPlayerRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t PtHeroRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The ready button's drawing procedure under the drop menu.
uint32_t PtReadyButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The hero agents of a player row in slot order (0 for a free slot), the
// called agent, and the hero slot a hero row was given.
void     PtPlayerRowHeroes(FrameId row, uint32_t out[7]);
uint32_t PtPlayerRowCalled(FrameId row);
int32_t  PtHeroRowSlot(FrameId row);
