// The PvP/PvE choice ("CharCreate-PvpPvm"): before a new character is
// created, the pre-game frame asks with two cards on the card carousel
// whether it is for role-playing (card 0) or player-versus-player only
// (card 1). A card the account's chapter masks leave closed is dimmed and
// cannot be picked; pointing at it shows its restriction notice. The frame
// tells its parent UI_PVP_CHOICE_NOTIFY_BACK or UI_PVP_CHOICE_NOTIFY_CARD
// with the selected card (-1 when none could be selected). The pre-game
// frame creates it as its child 2 (style 128, no creation parameter) and
// destroys it. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum UiPvpChoiceChild : uint32_t {
    UI_PVP_CHOICE_TITLE = 1,
    UI_PVP_CHOICE_CARDS = 2,
    UI_PVP_CHOICE_BACK = 3,
    UI_PVP_CHOICE_NEXT = 4,
    UI_PVP_CHOICE_PVE_NOTICE = 5,  // "TxtPvmRestrict"
    UI_PVP_CHOICE_PVP_NOTICE = 6,  // "TxtPvpRestrict"
};

// Notifications to the parent: back pressed; a card chosen (wparam: the
// card index as a signed value, -1 none).
enum : uint32_t { UI_PVP_CHOICE_NOTIFY_BACK = 6, UI_PVP_CHOICE_NOTIFY_CARD = 7 };
enum : int32_t { UI_PVP_CHOICE_CARD_PVE = 0, UI_PVP_CHOICE_CARD_PVP = 1 };

// Archive files: the two card pictures and the buttons' sound.
enum : uint32_t {
    UI_PVP_CHOICE_PICTURE_PVE = 164471,
    UI_PVP_CHOICE_PICTURE_PVP = 164473,
    UI_PVP_CHOICE_SOUND = 175328,
};

uint32_t UiPvpChoiceProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
