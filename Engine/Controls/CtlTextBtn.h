// The text button: a clickable line of text without a frame of its own,
// drawn in a normal colour and in a brighter one while the pointer is over
// it. It tells its parent when it is clicked (button 0 released inside after
// a press on it) or activated with Enter, Space or keypad Enter while
// focused. Its text is encoded (shown once the frame system has decoded it)
// or literal. UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/Frame.h"

enum CtlTextBtnStyle : uint32_t {
    CTL_TEXTBTN_ON_PRESS   = 0x2000,  // the click is reported on press instead of release
    CTL_TEXTBTN_TINT_MODELS = 0x4000, // the text's models are kept and tinted
};

enum CtlTextBtnMsg : uint32_t {
    CTL_TEXTBTN_CLICK        = 70,  // notification 6 unless pressed
    CTL_TEXTBTN_GET_COLOUR   = 71,  // lParam: uintptr_t* receiving the normal colour
    CTL_TEXTBTN_GET_HOVER    = 72,  // lParam: uintptr_t* receiving the hover colour
    CTL_TEXTBTN_GET_TEXT     = 73,  // wParam: CtlTextBtnTextOut*
    CTL_TEXTBTN_GET_LENGTH   = 74,  // lParam: uintptr_t* receiving the displayed length
    CTL_TEXTBTN_SET_COLOUR   = 75,  // wParam: ARGB
    CTL_TEXTBTN_SET_FLAGS    = 76,  // wParam: const uint32_t* draw flags
    CTL_TEXTBTN_SET_HOVER    = 77,  // wParam: ARGB
    CTL_TEXTBTN_SET_TINT     = 78,  // wParam: ARGB of the kept models
    CTL_TEXTBTN_SET_ENCODED  = 79,  // wParam: const uint16_t* encoded text
    CTL_TEXTBTN_SET_LITERAL  = 80,  // wParam: const CtlTextBtnLiteral*
};

// Notification codes to the parent.
enum CtlTextBtnNotify : uint32_t {
    CTL_TEXTBTN_CLICKED = 6,  // wParam 0, or the double-click flag when reported on press
    CTL_TEXTBTN_HOVER   = 7,  // wParam 1 entered, 0 left
    CTL_TEXTBTN_DECODED = 8,  // wParam the decoding cookie
};

constexpr uint32_t CTL_TEXTBTN_COLOUR = 0xFF64BEEBu;
constexpr uint32_t CTL_TEXTBTN_HOVER_COLOUR = 0xFF78D2FFu;
constexpr uint32_t CTL_TEXTBTN_DRAW_FLAGS = 0x100;

// Message 73: the buffer holds `capacity` characters, its terminator among them.
struct CtlTextBtnTextOut {
    char16_t* buffer;
    uint32_t  capacity;
};
// Message 80: the first min(length, maxCount) characters of text are shown.
struct CtlTextBtnLiteral {
    const char16_t* text;
    uint32_t        maxCount;
};

// The object in the binding slot of a text button.
struct CtlTextBtnData {
    uint32_t             pressed = 0;   // bit 0 while button 0 or an activation key is down on it
    Array<char16_t>      text{128};     // the encoded text and terminator, then the decoded one; or the literal
    uint32_t             sourceEnd = 0; // characters of the encoded text with its terminator; 0 for a literal
    int32_t              shown = -1;    // index of the displayed text: -1 while pending, 0 for a literal
    uint32_t             colour = CTL_TEXTBTN_COLOUR;
    uint32_t             hover = CTL_TEXTBTN_HOVER_COLOUR;
    uint32_t             drawFlags = CTL_TEXTBTN_DRAW_FLAGS;
    Array<HandleRecord*> models{64};    // with CTL_TEXTBTN_TINT_MODELS only
    uint32_t             tint = 0;
};

uint32_t CtlTextBtnProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// An encoded text, shown once decoded.
void     CtlTextBtnSetText(FrameId frame, const uint16_t* encoded);
// A literal text cut to maxCount characters, shown at once and never decoded.
void     CtlTextBtnSetLiteral(FrameId frame, const char16_t* text, uint32_t maxCount);
void     CtlTextBtnSetDrawFlags(FrameId frame, uint32_t flags);
// Copies the displayed text (empty while pending) into a buffer of
// `capacity` characters, always terminated.
void     CtlTextBtnGetText(FrameId frame, char16_t* buffer, uint32_t capacity);
uint32_t CtlTextBtnGetTextLength(FrameId frame);
