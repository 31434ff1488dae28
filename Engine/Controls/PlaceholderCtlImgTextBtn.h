// Placeholder for the image control and the text button of the general
// controls, which a later control issue builds: the markup text control makes
// its images and link buttons from them. The image control keeps what it is
// told to show; the text button keeps its literal text and colours, copies
// its text on message 73 and notifies its parent with code 6 on a left press.
// Neither draws anything yet.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct HandleRecord;

// Image control message 72.
struct CtlImgShow {
    HandleRecord* material;
    float         viewScale[2];   // view size / art size
    float         viewOrigin[2];  // view position / art size
    float         size[2];
};
// Text button message 80.
struct CtlTextBtnLiteral {
    const char16_t* text;
    uint32_t        count;
};

uint32_t CtlImgProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t CtlTextBtnProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Copies the button's text into the buffer (cut, always terminated) and
// returns the characters copied.
uint32_t CtlTextBtnCopyText(FrameId button, char16_t* buffer, uint32_t size);
