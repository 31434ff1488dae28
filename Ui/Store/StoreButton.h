// The store's own button: a label beside a square state picture from one of
// five shared image lists, a hover colour, a selected state for tab-like
// buttons and an optional pulsing glow. The navigation bar's buttons and
// the category tabs use it. Its creation parameter is the label's encoded
// text.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    // Style bits choosing the image list (tested in this order): 0x1000
    // list 0, 0x10000 list 4, 0x4000 list 2, 0x2000 list 1, 0x8000 list 3,
    // none list 0. 0x1000 and 0x10000 are the tab styles.
    STORE_BUTTON_STYLE_TAB = 0x1000,
    STORE_BUTTON_STYLE_TAB_ALT = 0x10000,
    STORE_BUTTON_STYLE_PREV = 0x2000,
    STORE_BUTTON_STYLE_NEXT = 0x4000,
    STORE_BUTTON_STYLE_OTHER = 0x8000,

    STORE_BUTTON_LABEL = 0,

    STORE_BUTTON_MSG_ACTIVATE = 70,
    STORE_BUTTON_MSG_PULSE = 71,     // wParam: on
    STORE_BUTTON_MSG_SELECT = 72,    // wParam: the selected flag
    STORE_BUTTON_MSG_GET_STATE = 90,  // lParam: StoreButtonState* (tests and pages)

    STORE_BUTTON_COLOUR_HIDDEN = 0xFF808080,
    STORE_BUTTON_COLOUR_HOVER = 0xFFFFFFFF,
    STORE_BUTTON_COLOUR_NORMAL = 0xFFDCDCDC,
};

struct StoreButtonState {
    uint32_t list, cell, selected, pulse, labelColour;
    float    glow;  // the pulse spring's position
};

uint32_t StoreButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The image list (0..4) of a button style and the state cell its content shows.
uint32_t StoreButtonList(uint32_t style);
uint32_t StoreButtonCell(uint32_t style, bool visible, bool hovered, bool selected);
