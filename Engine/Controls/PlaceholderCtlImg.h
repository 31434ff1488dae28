// Placeholder for the image control of the general controls, which a later
// control issue builds: the markup text control makes its images from it. It
// keeps what it is told to show and draws nothing yet.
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

uint32_t CtlImgProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
