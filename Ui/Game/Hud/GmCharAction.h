// The character action button: a button with a character's name that,
// pressed, opens a small list of up to five actions for that character
// above itself. A click on an entry, or a press, a drag onto an entry and
// a release, sends the action's index to the button's parent as
// notification 9. Windows that list characters (the friends list) embed
// one per character with the actions that character allows. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_CHAR_ACTION_COUNT = 5,
    GM_CHAR_ACTION_NONE = 5,
    GM_CHAR_ACTION_NAME_MAX = 20,  // characters of the name kept
    GM_CHAR_ACTION_NOTIFY_CHOSEN = 9,  // wparam: the action index
    GM_CHAR_ACTION_ENTRY_MSG_SELECT = 70,  // to an entry: selected (bool)
    GM_CHAR_ACTION_SELECTED_COLOUR = 0xFFFFEAB8u,
    GM_CHAR_ACTION_COLOUR = 0xFFF0F0F0u,
};
// The entry texts of actions 0..4 (each with the name as string argument 1).
constexpr uint32_t GM_CHAR_ACTION_TEXTS[GM_CHAR_ACTION_COUNT] = {443, 439, 440, 441, 442};

// The creation parameter: bits 0..4 enable actions 0..4.
struct GmCharActionParam {
    uint32_t        mask;
    const char16_t* name;
};

uint32_t GmCharActionProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmCharActionEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Inspection for tests: the open list (0 when closed) and the selected
// entry (GM_CHAR_ACTION_NONE for none).
FrameId  GmCharActionGetList(FrameId button);
uint32_t GmCharActionGetSelected(FrameId button);
