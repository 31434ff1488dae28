// Placeholder of the re-authentication dialog until the account screens
// build it: a message box with one button that reports
// UI_REAUTH_RESULT_CANCEL, so the re-authentication box can be dismissed.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Notification codes of the re-authentication dialog to its parent.
enum : uint32_t {
    UI_REAUTH_RESULT_DONE = 6,    // signed in again
    UI_REAUTH_RESULT_CANCEL = 7,  // the player gave up
};

uint32_t UiReauthDlgProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
