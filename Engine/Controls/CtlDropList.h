// The drop list: a closed box showing the selected item's text that opens a
// panel (child 0, a column list) below or above it, from which the player
// picks an item with the mouse or the keyboard, with type-ahead for frames
// that take the keyboard. Item texts arrive encoded and are decoded
// asynchronously; a sort procedure keeps the items in order as they arrive,
// the selection staying on its item.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t CTL_DROPLIST_KEYBOARD = 0x1000;  // programmatic opens capture the keys; type-ahead
constexpr uint32_t CTL_DROPLIST_LAYOUT16 = 0x2000;  // the panel's rows get cell flag 2

constexpr uint32_t CTL_DROPLIST_CHILD_PANEL = 0;

enum CtlDropListMsg : uint32_t {
    CTL_DROPLIST_MSG_ADD = 70, CTL_DROPLIST_MSG_ADD_UNSELECTABLE = 71, CTL_DROPLIST_MSG_CLEAR = 72,
    CTL_DROPLIST_MSG_CLOSE = 73, CTL_DROPLIST_MSG_COUNT = 74, CTL_DROPLIST_MSG_PANEL = 75,
    CTL_DROPLIST_MSG_GET_SELECTION = 76, CTL_DROPLIST_MSG_GET_TEXT = 77, CTL_DROPLIST_MSG_GET_VALUE = 78,
    CTL_DROPLIST_MSG_OPEN = 79, CTL_DROPLIST_MSG_MAX_HEIGHT = 80, CTL_DROPLIST_MSG_SELECT = 81,
    CTL_DROPLIST_MSG_SORT = 82, CTL_DROPLIST_MSG_SET_VALUE = 83, CTL_DROPLIST_MSG_TEXT_DRAW = 84,
};
enum CtlDropListNotify : uint32_t {
    CTL_DROPLIST_CHANGED = 6,  // the user changed the selection: the new index
    CTL_DROPLIST_CLOSED = 7,
    CTL_DROPLIST_OPENED = 8,   // by a click or a key
};

struct CtlDropListItem {  // 70, 71
    const uint16_t* text;
    uint32_t        value;
};
struct CtlDropListText {  // 77
    uint32_t  index, maxChars;
    char16_t* buffer;
};
struct CtlDropListValue {  // 78 (out) and 83 (index −1: the last item)
    int32_t   index;
    uint32_t  value;
};
// The answer to message 75, which the drop list sends to its own frame
// before it opens or places the panel (all 0 by default).
struct CtlDropListPanel {
    FrameProc proc;  // the panel's procedure; null: the default one
    float     left, widen, below, above;
};
// Nonzero when item A belongs after item B.
using CtlDropListSortProc = int (*)(const char16_t* textA, uint32_t valueA, const char16_t* textB, uint32_t valueB);

uint32_t CtlDropListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

void     CtlDropListAddItem(FrameId list, const uint16_t* text, uint32_t value);
void     CtlDropListAddUnselectable(FrameId list, const uint16_t* text, uint32_t value);
int32_t  CtlDropListGetSelection(FrameId list);
void     CtlDropListGetItemText(FrameId list, uint32_t index, char16_t* buffer, uint32_t maxChars);
uint32_t CtlDropListGetItemValue(FrameId list, uint32_t index);
void     CtlDropListSetItemValue(FrameId list, int32_t index, uint32_t value);
void     CtlDropListSetMaxDropHeight(FrameId list, float height);
bool     CtlDropListIsOpen(FrameId list);
