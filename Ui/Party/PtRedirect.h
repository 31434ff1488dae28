// The redirect notice: a small popup of the game view (child 90,
// "DlgRedirect") telling the party that it is about to be sent elsewhere,
// with a button for the leader to confirm it. Members who do not lead see
// the waiting text and a disabled button; the notice follows a change of
// leadership while it is open. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    PT_REDIRECT_CHILD_BUTTON = 0,
    PT_REDIRECT_CHILD_TEXT = 1,
    PT_REDIRECT_TEXT_LEADER = 1224,
    PT_REDIRECT_TEXT_MEMBER = 1225,
    PT_REDIRECT_TEXT_BUTTON = 1226,
    PT_NOTE_LEADERSHIP = 0x1000011F,
};

uint32_t PtRedirectProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
