// The group header: the heading of a collapsible group, an expand/collapse
// toggle (child 0, "CheckOpen") and the group's name (child 1, "TxtName", a
// text button). The owner keeps the group's rows; the header reports the
// toggle and lets the owner read and set its state. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum UiCtlGroupHeaderStyle : uint32_t {
    UI_GROUP_HEADER_LOCKED = 0x1000,      // the toggle disabled and the name hidden
    UI_GROUP_HEADER_NAME_NO_MOUSE = 0x2000,  // the name lets the pointer through
};
enum UiCtlGroupHeaderChild : uint32_t { UI_GROUP_HEADER_CHILD_TOGGLE = 0, UI_GROUP_HEADER_CHILD_NAME = 1 };
enum UiCtlGroupHeaderMsg : uint32_t {
    UI_GROUP_HEADER_GET_OPEN = 70,  // wParam: uint32_t* receiving the toggle's checked state
    UI_GROUP_HEADER_GET_NAME = 71,  // wParam: Array<char16_t>* receiving the shown name and its 0
    UI_GROUP_HEADER_SET_OPEN = 72,  // wParam: the checked state
    UI_GROUP_HEADER_SET_NAME = 73,  // wParam: const uint16_t* encoded name
};
// Notifications to the parent: 6 the group was opened (wParam 1) or closed
// (0); 7 the name's text was decoded (wParam the text button's cookie).
enum UiCtlGroupHeaderNotify : uint32_t { UI_GROUP_HEADER_TOGGLED = 6, UI_GROUP_HEADER_NAME_DECODED = 7 };

constexpr uint32_t UI_GROUP_HEADER_NAME_COLOUR = 0xFFFFEAB8u, UI_GROUP_HEADER_NAME_HOVER = 0xFFFFF5DFu;

// Creation data: the encoded name (or none).
uint32_t UiCtlGroupHeaderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
