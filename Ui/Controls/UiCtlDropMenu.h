// The drop menu: a small button (child 0) that opens a pop-up list of
// entries (child 1, while open) below itself. The owner fills the list each
// time it opens (it hears code 6 and answers with messages 70 to 72) and
// hears code 7 with the value of the entry chosen. A click that closes the
// list never reopens it. UI thread only.
//
// The arrow button draws itself through its frame's skin parts (message 1,
// FramePaint): part 1 (open) or 2 (closed) for the face, 4 (open) or 5
// (closed) for the arrow with the button's arrow value, 3 for the highlight.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum UiCtlDropMenuChild : uint32_t { UI_DROPMENU_CHILD_BUTTON = 0, UI_DROPMENU_CHILD_LIST = 1 };
enum UiCtlDropMenuMsg : uint32_t {
    UI_DROPMENU_ADD = 70,         // wParam: const UiCtlDropMenuAddRec*
    UI_DROPMENU_ADD_HIDDEN = 71,  // the same, the entry hidden
    UI_DROPMENU_ADD_SEPARATOR = 72,  // wParam: the separator's procedure or null (the divider line)
    UI_DROPMENU_GET_BUTTON = 73,  // wParam: FrameId* receiving the button
    UI_DROPMENU_REBUILD = 74,     // an open list is emptied and the parent asked to fill it again
    UI_DROPMENU_SET_ARROW = 75,   // wParam: the button's arrow value
};
// Notifications to the parent.
enum UiCtlDropMenuNotify : uint32_t { UI_DROPMENU_FILL = 6, UI_DROPMENU_CHOSEN = 7 };

// Messages and notifications of the arrow button.
enum UiCtlDropMenuButtonMsg : uint32_t {
    UI_DROPBTN_HIGHLIGHT = 70,  // wParam: 1 highlighted, 0 not
    UI_DROPBTN_SET_ARROW = 71,  // wParam: the arrow value
    UI_DROPBTN_SET_OPEN = 72,   // wParam: 1 open, 0 closed
    UI_DROPBTN_GET_ARROW = 73,  // wParam: uint32_t* receiving the arrow value
};
enum UiCtlDropMenuButtonNotify : uint32_t { UI_DROPBTN_CLOSED = 6, UI_DROPBTN_OPENED = 7 };
enum UiCtlDropMenuButtonStyle : uint32_t { UI_DROPBTN_NO_MOUSE = 0x1000 };  // no face, the pointer passes through
enum UiCtlDropMenuButtonPart : uint32_t {
    UI_DROPBTN_PART_FACE_OPEN = 1, UI_DROPBTN_PART_FACE = 2, UI_DROPBTN_PART_HIGHLIGHT = 3,
    UI_DROPBTN_PART_ARROW_OPEN = 4, UI_DROPBTN_PART_ARROW = 5,
};
constexpr float UI_DROPBTN_MAX_SIDE = 24.0f;

// The creation data of the drop menu: the button's procedure and creation value.
struct UiCtlDropMenuCreate {
    FrameProc buttonProc;
    uintptr_t buttonData;
};
// The creation data of the default entry row.
struct UiCtlDropMenuEntryData {
    FrameProc       iconProc;  // or null for no icon
    uintptr_t       iconData;
    const uint16_t* text;      // encoded, or null for no text
};
// Messages 70 and 71: the entry's value (what choosing it reports), its
// procedure (null: UiCtlDropMenuEntryProc) and the creation data it gets.
struct UiCtlDropMenuAddRec {
    uint32_t               value;
    FrameProc              entryProc;
    UiCtlDropMenuEntryData data;
};

uint32_t UiCtlDropMenuProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Creation value: the arrow value.
uint32_t UiCtlDropMenuButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A painter's style answer that puts the arrow button beneath it.
void     UiCtlDropMenuSetChrome(FrameClassInfo* info);
// The arrow value a painter draws with parts 4 and 5; the content layer
// each part goes to (face 0, arrow 1, highlight 2).
uint32_t UiCtlDropMenuButtonGetArrow(FrameId button);
uint32_t UiCtlDropMenuPartLayer(uint32_t part);
// The user value of an entry (its value given with message 70 or 71).
uint32_t UiCtlDropMenuEntryValue(FrameId entry);
