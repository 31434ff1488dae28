// The pet commander window (window kinds 30..37 of the registry: the
// player's pet and the pets of the heroes in commander slots 0..6): the pet
// as a doll with its effects and status, and three behaviour buttons. The
// first button locks the pet onto the current foe (pressed again, it
// releases the lock and keeps the behaviour). The window mirrors the pet's
// behaviour and locked target from the character client's notifications.
// Also the game view's share of the pet commander notifications, which
// open and close these windows. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_PET_COMMANDER_MSG_GET_PET = 70,  // wparam: uint32_t* receiving the pet agent
    // Children.
    GM_PET_COMMANDER_CHILD_BEHAVIOUR = 0,  // 0..2
    GM_PET_COMMANDER_CHILD_DOLL = 4,
    GM_PET_COMMANDER_CHILD_EFFECTS = 5,
    GM_PET_COMMANDER_CHILD_STATUS = 6,
    GM_PET_COMMANDER_CHILD_UPKEEP = 7,
    // Questions of a behaviour button to its window (the reply through the
    // notification's lparam, a uint32_t*).
    GM_PET_ASK_PET = 6,
    GM_PET_ASK_BEHAVIOUR = 7,  // wparam non-zero: 0 while a target is locked
    GM_PET_ASK_TARGET = 8,
    GM_PET_TELL_TARGET = 9,    // wparam: the new locked target
    // Broadcasts.
    GM_PET_COMMANDER_NOTE_NUMBER = 0x100001A3u,   // const GmCommanderQuery*: the pet's commander number
    GM_PET_COMMANDER_NOTE_CLOSE = 0x100001A9u,    // {pet}: close its windows
    GM_PET_COMMANDER_NOTE_CLOSED = 0x100001AAu,   // {pet}
    GM_PET_COMMANDER_NOTE_IS_OPEN = 0x100001ABu,  // const GmCommanderQuery*
    GM_PET_COMMANDER_NOTE_OPEN = 0x100001ACu,     // {pet}: open its owner's window
    GM_PET_COMMANDER_NOTE_OPENED = 0x100001ADu,   // {pet}
    GM_PET_COMMANDER_NOTE_TOGGLE = 0x100001AEu,   // pet
    // Texts.
    GM_PET_COMMANDER_TEXT_TITLE = 63271,  // (number, name)
    GM_PET_BEHAVIOUR_TEXT_LOCK = 58774,   // the first button's fall-back
    GM_PET_BEHAVIOUR_TEXT_FIRST = 58775,  // 58775, 58776 for behaviours 1 and 2
};

uint32_t GmPetCommanderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmPetBehaviorBtnProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// What a pet commander window holds: its pet, the behaviour it shows and
// the locked target (false for a frame that is no such window).
struct GmPetCommanderState {
    uint32_t pet;
    int32_t  behaviour;
    uint32_t target;
};
bool GmPetCommanderGetState(FrameId window, GmPetCommanderState* out);

// A pet behaviour button's press: locks or releases the target (behaviour
// 0) and sets the behaviour, telling the window first.
void GmPetApply(FrameId button);

// The game view's pet commander notifications (close, open, toggle); true
// when the message was one of them.
bool GmPetCommanderViewMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
void GmPetCommanderSubscribe(FrameId view, bool on);
