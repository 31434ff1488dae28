// The change-e-mail dialog: the new address twice and the password. It
// checks the address (well formed, not the current one, confirmed the
// same) before anything is sent, changes it through the login layer with
// the network-wait dialog up, and tells its owner the result. The password
// box holds at most the login layer's 100 characters and is wiped when
// cleared or sent. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Children.
enum ActCtlChangeEmailChild : uint32_t {
    ACT_CTL_CHANGE_EMAIL_TITLE = 0,
    ACT_CTL_CHANGE_EMAIL_EDIT1 = 1,
    ACT_CTL_CHANGE_EMAIL_EDIT2 = 2,
    ACT_CTL_CHANGE_EMAIL_PASS = 3,
    ACT_CTL_CHANGE_EMAIL_TXT1 = 4,
    ACT_CTL_CHANGE_EMAIL_TXT2 = 5,
    ACT_CTL_CHANGE_EMAIL_TXT_PASS = 6,
    ACT_CTL_CHANGE_EMAIL_SUBMIT = 7,
    ACT_CTL_CHANGE_EMAIL_CANCEL = 8,
    ACT_CTL_CHANGE_EMAIL_WAIT = 9,
    ACT_CTL_CHANGE_EMAIL_ERROR = 10,
};

// Notifications to the owner.
enum ActCtlChangeEmailNotify : uint32_t {
    ACT_CTL_CHANGE_EMAIL_CHANGED = 6,    // wParam: const GcChangeEmailResult*
    ACT_CTL_CHANGE_EMAIL_CANCELLED = 7,
};

// The texts of the refusals before anything is sent.
enum : uint32_t {
    ACT_CTL_CHANGE_EMAIL_TEXT_BAD = 1276,
    ACT_CTL_CHANGE_EMAIL_TEXT_DIFFERS = 316,
    ACT_CTL_CHANGE_EMAIL_TEXT_SAME = 317,
};

uint32_t ActCtlChangeEmailProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
