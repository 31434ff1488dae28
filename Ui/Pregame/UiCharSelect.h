// The character select screen ("UiCharSelect"): the account's characters and
// free slots as cards on the character selector, the selected character's
// info panel, and the buttons to play, create, delete, rename, edit the
// account and log out. The pre-game frame creates it as its child 1; the
// screen tells that parent every decision by notification and talks to the
// login layer for the list and the play and delete requests, whose results
// arrive as application messages. A result that arrives after the screen
// is gone (a logout during a wait) reaches nothing. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum UiCharSelectChild : uint32_t {
    UI_CHAR_SELECT_TITLE = 0,
    UI_CHAR_SELECT_ACCT_RESTRICT = 1,  // "TxtAcctRestrict"
    UI_CHAR_SELECT_CHAR_RESTRICT = 2,  // "TxtCharRestrict"
    UI_CHAR_SELECT_PANEL_A = 3,        // frames the parent or the form puts there
    UI_CHAR_SELECT_PANEL_B = 4,
    UI_CHAR_SELECT_LOGOUT = 6,
    UI_CHAR_SELECT_PLAY = 7,
    UI_CHAR_SELECT_PLAY_NO_CHAR = 8,
    UI_CHAR_SELECT_PURCHASE = 9,
    UI_CHAR_SELECT_CREATE = 10,
    UI_CHAR_SELECT_CREATE_NO_CHAR = 11,
    UI_CHAR_SELECT_DELETE = 12,
    UI_CHAR_SELECT_EDIT_ACCT = 13,
    UI_CHAR_SELECT_INFO = 14,
    UI_CHAR_SELECT_DELETE_DIALOG = 15,
    UI_CHAR_SELECT_RENAME = 16,
    UI_CHAR_SELECT_STATUS = 17,       // "StatusOverride"
    UI_CHAR_SELECT_PAID_RENAME_DIALOG = 19,
    UI_CHAR_SELECT_RENAME_DIALOG = 20,
    UI_CHAR_SELECT_SELECTOR = 21,
    UI_CHAR_SELECT_SLOT_COUNT = 22,
    UI_CHAR_SELECT_SORT = 23,
    UI_CHAR_SELECT_DELETE_WAIT = 24,
    UI_CHAR_SELECT_PLAY_WAIT = 25,
    UI_CHAR_SELECT_ERROR = 26,
};

// Commands.
enum : uint32_t {
    UI_CHAR_SELECT_MSG_GET_SLOT = 70,  // answers the selected slot index
    UI_CHAR_SELECT_MSG_PLAY = 71,      // wparam: name; selects it quietly and plays it
    UI_CHAR_SELECT_MSG_SELECT = 72,    // wparam: name or null; selects it quietly
};
// Broadcasts it answers.
enum : uint32_t {
    UI_CHAR_SELECT_BROADCAST_ACCOUNT = 0x10000006,  // the account's access changed
    UI_CHAR_SELECT_BROADCAST_OFFER = 0x1000017E,    // wparam: uint32_t[3] out {0, offer value, 0}
    UI_CHAR_SELECT_BROADCAST_PLAYING = 0x10000050,  // sent as a play request goes out
};

// Notifications to the parent.
enum : uint32_t {
    UI_CHAR_SELECT_NOTIFY_EDIT_ACCOUNT = 6,
    UI_CHAR_SELECT_NOTIFY_ADD_CARD = 7,    // const UiPregameSlotRecord* (a free slot: no name, no model)
    UI_CHAR_SELECT_NOTIFY_CREATE = 8,      // slot index
    UI_CHAR_SELECT_NOTIFY_REFILL = 9,
    UI_CHAR_SELECT_NOTIFY_DELETED = 10,    // const char16_t* name
    UI_CHAR_SELECT_NOTIFY_LOGOUT = 11,
    UI_CHAR_SELECT_NOTIFY_STORE = 12,      // const uint32_t[3] {session value 0, offer value, promotion 0}
    UI_CHAR_SELECT_NOTIFY_RENAMED = 13,    // const UiPregameRename*
    UI_CHAR_SELECT_NOTIFY_PLAY = 14,       // const UiCharPlayInfo*
    UI_CHAR_SELECT_NOTIFY_SELECTED = 15,   // const char16_t* name (empty: a free slot)
};

// Flags of the screen.
enum : uint32_t {
    UI_CHAR_SELECT_FLAG_ACCOUNT_RESTRICTED = 0x01,
    UI_CHAR_SELECT_FLAG_CHAR_RESTRICTED = 0x02,
};

// What the parent gets to enter the game with a character.
struct UiCharPlayInfo {
    uint8_t  characterId[16];
    char16_t name[20];
    uint32_t dataSize;
    uint8_t  data[64];
    uint32_t status;  // the "StatusOverride" choice, 0..3
};
static_assert(sizeof(UiCharPlayInfo) == 128);

// Archive files.
enum : uint32_t {
    UI_CHAR_SELECT_SOUND_CLICK = 175328,
    UI_CHAR_SELECT_INFO_BACKDROP = 296984,
};

uint32_t UiCharSelectProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The sort control: a label (child 1) and a drop list of the three modes
// (child 0); the creation parameter is the mode to select. It passes its
// list's notifications to its parent as its own.
uint32_t UiCharSortProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Plays the selected character, as the Play button does.
void     UiCharSelectPlay(FrameId screen);

// The text of the account restriction for that account type and features,
// and the character restriction's for a campaign (the campaign's title
// text for 1..5 in *campaignText, else 0).
uint32_t UiCharSelectAccountRestrictionText(uint32_t accountType, uint32_t feature68, uint32_t feature70);
uint32_t UiCharSelectCharRestrictionText(uint32_t campaign, uint32_t* campaignText);

// State for tests.
uint32_t        UiCharSelectGetFlags(FrameId screen);
uint32_t        UiCharSelectGetSortMode(FrameId screen);
const char16_t* UiCharSelectGetName(FrameId screen);
