// The capture animation above a skill icon: three textured quads that turn
// and shrink while the whole fades in, holds and fades out over 3 seconds;
// then the frame destroys itself.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

uint32_t GmCtlSkCaptureProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

constexpr uint32_t GM_SK_FILE_CAPTURE = 85012;
constexpr float    GM_SK_CAPTURE_SECONDS = 3.0f;
// The colour level (0..255, every byte alike) after `elapsed` seconds.
uint32_t GmCtlSkCaptureLevel(float elapsed);
// Inspection: the elapsed time of a capture frame (false for other frames).
bool GmCtlSkCaptureGetElapsed(FrameId frame, float* elapsed);
