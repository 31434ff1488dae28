// The formation pane's party buttons: the text buttons that remove the
// selected member, leave the party or ask the game view for one of two
// actions; the party-mode selector (a button per mode and a label naming
// the current one); and the small image toggle button that sends an
// invitation. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Engine/Frame/FrImgList.h"

// Button types (the creation parameter points at one).
enum PtPartyButtonType : uint32_t {
    PT_BUTTON_REMOVE = 0,
    PT_BUTTON_LEAVE = 1,
    PT_BUTTON_ACTION_A = 2,  // broadcasts 0x1000019E
    PT_BUTTON_ACTION_B = 3,  // broadcasts 0x100001A7
};
enum : uint32_t {
    PT_BUTTON_MSG_SELECTION = 81,  // wParam: const PtSelection*
    PT_BUTTON_MSG_ACTIVATE = 82,
    PT_BUTTON_NOTIFY_ACTIVATING = 9,
    PT_BUTTON_NOTIFY_REFRESHED = 10,
    PT_NOTE_ACTION_A = 0x1000019E,
    PT_NOTE_ACTION_B = 0x100001A7,
    PT_NOTE_SEARCH_OPENED = 0x100001A6,
    PT_NOTE_SEARCH_CLOSED = 0x100001A4,
    PT_HERO_DISMISS_ALL = 38,  // the hero id that dismisses every hero

    PT_MODE_CHILD_ALT = 0,     // the button of mode 1
    PT_MODE_CHILD_NORMAL = 1,  // the button of mode 0
    PT_MODE_CHILD_TEXT = 2,
    PT_MODE_MSG_REFRESH = 70,
    PT_MODE_TEXT_ALT = 61769,
    PT_MODE_TEXT_NORMAL = 64897,
    PT_MODE_BUTTON_SIZE = 24,
    PT_MODE_FACE_FILE = 293027,
    PT_TOGGLE_FACE_FILE = 301079,
    PT_BUTTON_HOVER_FILE = 152636,
    PT_TOGGLE_SIZE = 22,
    PT_TOGGLE_TEXT_TIP = 68602,
    PT_TOGGLE_NOTIFY_CLICKED = 9,
};

uint32_t PtPartyButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t PtModeSelectorProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Creation parameter: a pointer to the u32 mode (0 or 1).
uint32_t PtModeButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t PtImageToggleButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The label, the fixed tooltip (the remove button's changes with the
// selection) of a type; 100298 for a type past 3.
uint32_t PtPartyButtonLabel(uint32_t type);
// The tooltip text id a party button shows now.
uint32_t PtPartyButtonTooltip(FrameId button);
// The face cell of a mode button (0..5) and of the toggle button (6..8).
uint32_t PtModeButtonCell(FrameId button);
uint32_t PtImageToggleButtonCell(FrameId button);
HFrameImageList PtModeButtonFaceList();
HFrameImageList PtImageToggleFaceList();
