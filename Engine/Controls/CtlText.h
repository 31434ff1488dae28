// The text control: a label of one line or a wrapped block of text in one
// text style and colour, without markup. Its text normally arrives encoded
// (a text id with arguments) and is shown once the frame system has decoded
// it (message 54); a literal text is shown at once. UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/Frame.h"

// Style bits of text frames: layout flags (0x4000 centred, 0x8000 right,
// 0x20000 centred vertically, 0x10000 at the bottom, 0x80000 one line; an
// empty one-line label keeps a line of height), and tintable text.
enum CtlTextStyle : uint32_t {
    CTL_TEXT_CENTRE   = 0x4000,
    CTL_TEXT_RIGHT    = 0x8000,
    CTL_TEXT_BOTTOM   = 0x10000,
    CTL_TEXT_VCENTRE  = 0x20000,
    CTL_TEXT_SINGLE   = 0x80000,
    CTL_TEXT_TINTABLE = 0x100000,
};

// The notification a text frame sends its parent once its decoded text is
// in (wParam: the decode's cookie): a parent that lays out by its children's
// measured sizes lays out again.
constexpr uint32_t CTL_TEXT_NOTIFY_DECODED = FRAME_NOTIFY_FIRST_USER;

// The user messages of the text control (lParam or wParam as listed).
enum CtlTextMsg : uint32_t {
    CTL_TEXT_GET_SOURCE  = 70,  // lParam: Array<char16_t>* receiving the source text
    CTL_TEXT_GET_COLOUR  = 71,  // lParam: uint32_t* receiving the text colour
    CTL_TEXT_GET_TEXT    = 72,  // lParam: Array<char16_t>* receiving the displayed text
    CTL_TEXT_SET_TINT    = 73,  // wParam: const uint32_t* model colour (tintable frames only)
    CTL_TEXT_SET_COLOUR  = 74,  // wParam: const uint32_t* ARGB (0 = the style's colour)
    CTL_TEXT_SET_STYLE   = 75,  // wParam: font flags of the text
    CTL_TEXT_SET_ENCODED = 76,  // wParam: const uint16_t* encoded text
    CTL_TEXT_SET_LITERAL = 77,  // wParam: const char16_t* literal text
};

// The object in the binding slot of a text frame.
class CtlTextData {
public:
    virtual ~CtlTextData() = default;
    // Builds the content of message 8.
    virtual void Draw(FrameId frame, const FrameContentRecord* content);

    // The source text with its terminator, then (once decoded) the decoded
    // text with its terminator.
    Array<char16_t> text{128};
    // Index of the displayed text: -1 while decoding is pending or no text
    // was set, 0 for a literal text.
    int32_t  decodedStart = -1;
    uint32_t sourceEnd = 0;   // characters of the source, its terminator included
    uint32_t colour = 0;      // ARGB; 0 = the frame's text style colour
    uint32_t textStyle = 0;   // font flags set by message 75

    // The displayed text and its length (null while none).
    const char16_t* Displayed(uint32_t* count) const;
};

// Text frames created with CTL_TEXT_TINTABLE: the models of the last draw are
// kept and recoloured with the tint.
class CtlTextTintData : public CtlTextData {
public:
    ~CtlTextTintData() override;
    void Draw(FrameId frame, const FrameContentRecord* content) override;
    void Recolour();

    Array<HandleRecord*> models{64};
    uint32_t             tint = 0xFFFFFFFFu;
};

// The layout flags of the frame's style bits.
uint32_t CtlTextLayoutFlags(uint32_t style);

uint32_t CtlTextProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Copies the displayed text (empty while none) into out, which is emptied first.
void CtlTextGetText(FrameId frame, Array<char16_t>* out);
// Copies the source text (empty when none) into out, which is emptied first.
void CtlTextGetSource(FrameId frame, Array<char16_t>* out);
// An encoded text, shown once decoded.
void CtlTextSetText(FrameId frame, const uint16_t* encoded);
// A literal text, shown at once and never decoded.
void CtlTextSetLiteral(FrameId frame, const char16_t* text);
