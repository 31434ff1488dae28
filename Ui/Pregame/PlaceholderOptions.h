// Placeholder of the options window (its five pages come later) and of the
// two constant-table texts the root frame shows (key names, durations).
// The window is an empty frame that keeps the style it was opened with; the
// texts are plain English literals.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Style bits the options window is opened with.
enum : uint32_t {
    UI_OPTIONS_STYLE_PREGAME = 0x1000,      // the pre-game form
    UI_OPTIONS_STYLE_CUSTOMIZE = 0x2000,    // opens on the customization page
};
uint32_t UiOptionsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The encoded name of a key code 0..116 or an action 128..306.
const uint16_t* ConstKeyGetName(uint32_t code);
// The encoded text of a duration in its largest unit ("3 hours").
const uint16_t* ConstTimeFormatSpan(uint32_t seconds, uint32_t flags);
