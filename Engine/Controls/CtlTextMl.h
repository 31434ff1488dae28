// The markup text control: a frame procedure that shows formatted text in the
// tag language of CtlTextMlMarkup.h, decoded from an encoded text, with child
// frames for its images and links. Links report clicks to the parent with
// code 7 and the link value.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/Frame.h"

// Frame style bits the control reads.
constexpr uint32_t CTL_TEXTML_STYLE_TEXT_OPTION  = 0x2000;  // runs laid out with text option 16
constexpr uint32_t CTL_TEXTML_STYLE_REPORT_LINKS = 0x4000;  // links go to the parent (code 6), not shown
constexpr uint32_t CTL_TEXTML_STYLE_LINK_BUTTON  = 0x8000;  // link buttons are made with style 0x2000

// The notification the control sends its parent once its decoded text is
// laid out (wParam: the decode's cookie).
constexpr uint32_t CTL_TEXTML_NOTIFY_DECODED = 9;

// A link's text as collected for the parent (notification 6).
struct MarkupLinkRun {
    uint32_t  linkValue;
    char16_t* text;  // owned, zero-terminated
};
// Data of notification 6.
struct CtlTextMlLinks {
    const MarkupLinkRun* runs;  // null when there is none
    uint32_t             count;
};
// Message 82.
struct CtlTextMlImageText {
    const uint16_t*        encoded;
    uint32_t               imageCount;
    const char16_t* const* paths;
};
// Message 71.
struct CtlTextMlLinkQuery {
    uint32_t linkValue;
    uint32_t bufferSize;  // in characters
};

uint32_t CtlTextMlProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The bullet image of "<li" items, shared by all controls: a path (or null to
// release it), art size, view position, view size (the default bullet size)
// and offset.
void CtlTextMlSetBulletImage(const char16_t* path, const float artSize[2], const float viewPos[2],
                             const float viewSize[2], const float offset[2]);

void CtlTextMlSetText(FrameId frame, const uint16_t* encoded);       // message 81
void CtlTextMlGetText(FrameId frame, Array<char16_t>* text);         // message 72
void CtlTextMlGetSource(FrameId frame, Array<char16_t>* text);       // message 73
// Message 71: the texts of the link buttons of a link value, one after the other.
void CtlSend71Pair(FrameId frame, uint32_t linkValue, uint32_t bufferSize, char16_t* buffer);
