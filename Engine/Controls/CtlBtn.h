// The button control: push button, check box and radio button. CtlBtnProc
// holds the logic (pressed and checked state, activation, radio groups,
// keyboard shortcuts, flashing, label and image); the look comes from the
// skin procedure above it, which answers the button's drawing callbacks
// (messages 80, 79 and 1). UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/Frame.h"

enum CtlBtnStyle : uint32_t {
    CTL_BTN_KEYS_ALT      = 0x2000,    // key 9 with modifier set 1
    CTL_BTN_KEYS_DIALOG   = 0x4000,    // keys 20 and 105 with modifier set 1, 21 without
    CTL_BTN_CHECKBOX      = 0x8000,
    CTL_BTN_PRESS         = 0x10000,   // activates on press instead of release
    CTL_BTN_NO_MARK       = 0x20000,   // no check mark drawn
    CTL_BTN_RADIO         = 0x40000,
    CTL_BTN_GROUP         = 0x80000,   // first radio button of a group
    CTL_BTN_WIDTH_MASK    = 0x300000,  // minimum width: 3, 4.5 or 6 times the height
    CTL_BTN_KEYS_DEFAULT  = 0x400000,  // keys 20, 105 and 21 without modifiers
};

enum CtlBtnMsg : uint32_t {
    CTL_BTN_ACTIVATE     = 70,  // activates unless pressed
    CTL_BTN_SET_CHECKED  = 71,  // wParam 0 or 1, no notification
    CTL_BTN_GET_CHECKED  = 72,  // lParam: uintptr_t* receiving 0 or 1
    CTL_BTN_GET_PRESSED  = 73,  // lParam: uintptr_t* receiving 0 or 1
    CTL_BTN_SET_CELL     = 74,  // wParam: image cell index
    CTL_BTN_SET_IMAGE    = 75,  // wParam: HFrameImageList or null (the button keeps its own handle)
    CTL_BTN_SET_ENCODED  = 76,  // wParam: const uint16_t* encoded label
    CTL_BTN_SET_FLASH    = 77,  // wParam: const float* period in seconds, or null to stop
    CTL_BTN_SET_LITERAL  = 78,  // wParam: const char16_t* literal label
    CTL_BTN_TEXT_DRAW    = 79,  // to the skin: FrameTextDrawRecord of the label
    CTL_BTN_METRICS      = 80,  // to the skin: wParam CtlBtnMetrics* to fill
};

// Paint elements the button asks for with message 1.
enum CtlBtnElement : uint32_t { CTL_BTN_ELEMENT_FACE = 0, CTL_BTN_ELEMENT_MARK = 1 };

// The skin's answer to message 80 (zeros when unanswered).
struct CtlBtnMetrics {
    float markWidth, markHeight, gap;
};

// Bit 0 of the text draw record's callerValue: the label is in its hidden
// flash phase.
constexpr uintptr_t CTL_BTN_DRAW_FLASH_OFF = 0x1;

// The object in the binding slot of a button frame.
struct CtlBtnData {
    enum : uint32_t { CHECKED = 0x1, FLASH = 0x2, PRESSED = 0x4 };
    uint32_t        state = 0;
    Array<char16_t> label{128};   // source, terminator, then the decoded label and terminator
    int32_t         decodedStart = -1;
    uint32_t        sourceEnd = 0;
    HFrameImageList image = nullptr;
    uint32_t        cell = 0;
    float           flashPeriod = 0;
    bool            tracking = false;   // between a first-button press and its release
    uint32_t        shortcut = 0;       // bound key of the label, 0 for none
};

uint32_t CtlBtnProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A style-query answer that makes a frame behave as a button: installs
// CtlBtnProc as the base procedure.
void CtlBtnSetChrome(FrameClassInfo* info);

// An encoded label, shown once decoded.
void CtlBtnSetText(FrameId frame, const uint16_t* encoded);
// A literal label, shown at once.
void CtlBtnSetLiteral(FrameId frame, const char16_t* label);
