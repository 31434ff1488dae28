// The re-authentication prompt: a panel with a text and a button that a
// window shows in place of content that needs the account password again
// (the friends list uses it). The button opens the re-authentication box of
// the error system; cancelling it brings the button back, a successful
// answer leaves it hidden (the owner reloads its content itself).
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    UI_REAUTH_CHILD_BUTTON = 0,
    UI_REAUTH_CHILD_TEXT = 1,
    UI_REAUTH_CHILD_BOX = 2,  // while the re-authentication box is open
};

uint32_t UiReauthProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
