// The re-authentication dialog: asks a player who is signed in for the
// current account's password again (the account box hidden, the security
// box shown only while no character is in play), runs a fresh login of
// that account and tells its owner whether it succeeded. The error
// system's re-authentication box holds it. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Children.
enum ActDlgAuthChild : uint32_t {
    ACT_DLG_AUTH_TITLE = 0,
    ACT_DLG_AUTH_CREDENTIALS = 1,
    ACT_DLG_AUTH_BTN_LOGIN = 2,
    ACT_DLG_AUTH_BTN_CANCEL = 3,
    ACT_DLG_AUTH_WAIT = 4,
    ACT_DLG_AUTH_ERROR_FOCUS = 5,    // closing it focuses the credentials
    ACT_DLG_AUTH_ERROR_AGAIN = 6,    // result 3039 shown as 247
    ACT_DLG_AUTH_ERROR_ACCOUNT = 7,  // closing it focuses the account box
};

// Notifications to the owner.
enum ActDlgAuthNotify : uint32_t {
    ACT_DLG_AUTH_DONE = 6,    // signed in again
    ACT_DLG_AUTH_CANCEL = 7,  // the player gave up
};

// Style bits the dialog adds to itself.
constexpr uint32_t ACT_DLG_AUTH_STYLE = 0x30;
// Credentials host styles: account box hidden and no remember button; with
// the security box hidden too when the character in play names it.
constexpr uint32_t ACT_DLG_AUTH_HOST_STYLE = 0x5000, ACT_DLG_AUTH_HOST_STYLE_NAMED = 0x7000;

uint32_t ActDlgAuthProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The first word of a character name into out (capacity characters); false
// when the name gives none.
bool     ActDlgAuthFirstWord(const char16_t* name, char16_t* out, uint32_t capacity);
