// The selectable text item: a one-line text (encoded or literal) behind an
// optional number label, with a background by its highlighted and hover
// state. It asks its parent to select it (notification 7) or activate it
// (notification 8); the owner decides the highlight (messages 70 and 71).
// Also the natural comparison of texts with which lists of such items are
// sorted. UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/Frame.h"

enum CtlTextSelectableStyle : uint32_t {
    CTL_TEXTSEL_ON_RELEASE  = 0x2000,  // activate on mouse up instead of mouse down
    CTL_TEXTSEL_KEEP_LINE   = 0x4000,  // an empty item keeps one line of height
    CTL_TEXTSEL_HOVER_SELECTS = 0x8000,  // moving the pointer over the item asks to select it
};

enum CtlTextSelectableMsg : uint32_t {
    CTL_TEXTSEL_UNHIGHLIGHT   = 70,
    CTL_TEXTSEL_HIGHLIGHT     = 71,
    CTL_TEXTSEL_GET_LABEL     = 72,  // lParam: CtlTextSelectableLabel* receiving the label
    CTL_TEXTSEL_GET_ENABLED   = 73,  // lParam: uintptr_t*
    CTL_TEXTSEL_GET_HIGHLIGHT = 74,  // lParam: uintptr_t*
    CTL_TEXTSEL_GET_TEXT      = 75,  // lParam: Array<char16_t>* receiving the shown text
    CTL_TEXTSEL_SET_LABEL     = 76,  // wParam: const CtlTextSelectableLabel*
    CTL_TEXTSEL_SET_ENABLED   = 77,  // wParam: 0 or 1
    CTL_TEXTSEL_SET_ENCODED   = 78,  // wParam: const uint16_t* encoded text, or null to clear
    CTL_TEXTSEL_SET_LITERAL   = 79,  // wParam: const char16_t* literal text, or null to clear
    CTL_TEXTSEL_DRAW_TEXT     = 80,  // to the item: FrameTextDrawRecord of the text
    CTL_TEXTSEL_DRAW_LABEL    = 81,  // to the item: FrameTextDrawRecord of the label
    CTL_TEXTSEL_BACKGROUND    = 82,  // to the item: wParam the FrameContentRecord
};

// Notification codes to the parent.
enum CtlTextSelectableNotify : uint32_t {
    CTL_TEXTSEL_LOST      = 6,  // hidden or disabled while highlighted
    CTL_TEXTSEL_SELECT    = 7,  // asks to be highlighted
    CTL_TEXTSEL_ACTIVATE  = 8,  // wParam: the FrameMouseRecord of the click
    CTL_TEXTSEL_DECODED   = 9,  // wParam: the decoding cookie
};

struct CtlTextSelectableLabel {
    int32_t number;  // -1 = no label
    float   width;   // UI units
};

constexpr uint32_t CTL_TEXTSEL_DISABLED_COLOUR = 0xFF808080u;

// The state in the binding slot of an item.
struct CtlTextSelectableData {
    bool            highlighted = false;
    bool            enabled = true;
    Array<char16_t> text{128};      // the encoded text and terminator, then the decoded one; or the literal
    uint32_t        sourceEnd = 0;  // characters of the encoded text with its terminator; 0 for a literal
    int32_t         shown = -1;     // start of the shown text: -1 none or pending, 0 a literal
    uint32_t        layoutFlags = 0;
    CtlTextSelectableLabel label{-1, 0};
};

uint32_t CtlTextSelectableProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

bool CtlTextSelectableIsEnabled(FrameId frame);
bool CtlTextSelectableIsHighlighted(FrameId frame);
// The shown text (empty while nothing is decoded) into out, terminated.
void CtlTextSelectableGetText(FrameId frame, Array<char16_t>* out);
void CtlTextSelectableSetLabel(FrameId frame, int32_t number, float width);
// 1 when the shown text of a sorts after that of b, else 0.
uint32_t CtlTextSelectableSortProc(FrameId a, FrameId b);

// Compares two texts with their runs of the digits 0-9 read as decimal
// numbers of any length: -1, 0 or 1. A number is compared when both texts
// reach their next digit run or their ends with equal characters in
// between, so a difference right after the numbers decides first.
int32_t CtlTextNaturalCompare(const char16_t* a, const char16_t* b);
