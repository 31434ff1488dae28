// The shy text: a text that gets out of the way. It fades to 0.2 opacity
// while the pointer is over a target frame (a sibling chosen by child id)
// and back to full opacity when the pointer leaves it; creation leaves the
// opacity alone, only the transitions fade. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    UI_TEXT_SHY_SET_TARGET = FRAME_MSG_FIRST_USER + 8,  // 78: wParam the sibling's child id (-1 none)
    UI_TEXT_SHY_NO_TARGET = 0xFFFFFFFFu,
};
constexpr float UI_TEXT_SHY_FAINT = 0.2f, UI_TEXT_SHY_FADE_IN_SECONDS = 0.6f, UI_TEXT_SHY_FADE_OUT_SECONDS = 0.2f;

uint32_t UiCtlTextShyProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The divider line: a separator drawn from an archive image, a thin
// horizontal line by default, a vertical one with style 0x4000, a thick bar
// with style 0x2000. It is transparent to the mouse and answers every
// message itself.
enum : uint32_t {
    UI_DIVIDER_STYLE_ALT = 0x1000,       // the other thin line image
    UI_DIVIDER_STYLE_THICK = 0x2000,
    UI_DIVIDER_STYLE_VERTICAL = 0x4000,
};
// The archive images of the three forms.
constexpr uint32_t UI_DIVIDER_ART_THICK = 294789, UI_DIVIDER_ART_ALT = 329728, UI_DIVIDER_ART_THIN = 143760;

uint32_t UiCtlDividerProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
