// Two small skins:
//   - the bullet (UiCtlBulletProc): a 10 x 10 image-list icon over the
//     engine's image-list cell control showing one of two bullet pictures
//     (value 0 shows picture 1, any other value picture 0), for example
//     done and not done;
//   - the bubble edit box (UiCtlBubbleEditProc): the auto-complete edit box
//     with the client edit skin whose suggestion list is drawn as a speech
//     bubble (UiCtlBubbleViewProc) pointing at the box, its tail up when the
//     list lies in the lower half of the box's frame.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    UI_ART_BULLET = 108147,  // two 13 x 13 cells on a 32 x 16 sheet
    UI_ART_BUBBLE = 142998,  // a 32 x 32 border image laid in thirds
};
// The bullet's value (0 or not).
constexpr uint32_t UI_BULLET_SET_VALUE = 74;
constexpr float    UI_BULLET_SIZE = 10;

uint32_t UiCtlBulletProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlBubbleEditProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlBubbleViewProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Whether a suggestion list is drawn mirrored (its vertical centre below
// that of the frame it belongs to).
bool UiCtlBubbleIsMirrored(FrameId list);
