// The client's slider look and its heading label. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The slider's skin: installs the slider beneath it, answers its metrics
// query (track 16 units thick, thumb 32 x 32) and paints the track and the
// thumb with the client's images (another pair while the slider frame is
// hidden).
uint32_t UiCtlSliderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A plain text in text style 3.
uint32_t UiCtlHeadingTextProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

constexpr uint32_t UI_CTL_HEADING_TEXT_STYLE = 3;

// The image of a track or thumb element, for a shown or a hidden slider.
uint32_t UiCtlSliderArt(uint32_t element, bool shown);
