// The key bindings page of the in-game options window: the player picks an
// input action, presses a key in the capture field and assigns it; a second
// list shows the keys bound to the chosen action and lets the player remove
// one. Each change is stored in the 117-entry key table of the preferences
// at once (and so applied to the event system). Buttons restore the default
// table or undo everything since the page opened. Only one page exists at a
// time. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

#include "Client/Const/Const.h"

constexpr uint32_t DLG_KEY_SLOTS = CONST_KEY_MAP_COUNT;
constexpr uint32_t DLG_KEY_NEVER_BOUND = CONST_KEY_NEVER_BOUND;  // the slot no action can take
constexpr uint32_t DLG_KEY_ACTION_FIRST = CONST_KEY_BINDABLE_FIRST, DLG_KEY_ACTION_LAST = CONST_KEY_BINDABLE_LAST;

enum DlgKeyChild : uint32_t {
    DLG_KEY_HEADER = 0, DLG_KEY_TEXT_ACTIONS = 1, DLG_KEY_ACTIONS = 2, DLG_KEY_DESCRIPTION = 3,
    DLG_KEY_TEXT_BOUND = 4, DLG_KEY_BOUND = 5, DLG_KEY_TEXT_CAPTURE = 6, DLG_KEY_BINDING = 7, DLG_KEY_CAPTURE = 8,
    DLG_KEY_ASSIGN = 9, DLG_KEY_REMOVE = 10, DLG_KEY_DEFAULTS = 11, DLG_KEY_UNDO = 12,
};

// The capture field's notification: wparam the key slot captured, or -1.
constexpr uint32_t DLG_KEY_NOTIFY_CAPTURED = 12;

uint32_t DlgKeyProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The capture field (over the client edit box).
uint32_t DlgKeyCaptureProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The page's state while it exists (for the window and its checks).
bool            DlgKeyIsOpen();
const uint32_t* DlgKeyWorkingTable();  // null without a page
int32_t         DlgKeySelectedSlot();  // -1 without a selection or a page
uint32_t        DlgKeyChosenAction();  // 0 without
