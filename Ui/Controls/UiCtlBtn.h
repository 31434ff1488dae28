// The client's button skins over the button control (CtlBtnProc): the
// client button, the square toggle and the expand/collapse button. A skin
// answers the style query by installing the procedure beneath it, paints
// the elements the button asks for (message 1), answers the insets, the
// label drawing (79) and the metrics query (80), and passes every other
// message on. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Handler flags of UiCtlBtnProc.
enum UiCtlBtnFlag : uint32_t {
    UI_BTN_FLAT = 0x1,
    UI_BTN_MIN_100 = 0x2,   // at least 100 units wide
    UI_BTN_MIN_120 = 0x4,   // at least 120 units wide
};

// The client button; the face (element 0) is drawn for frames with style
// 0x20000, the check mark (element 1) from the six-cell check-box sheet.
uint32_t UiCtlBtnProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A square toggle over the client button.
uint32_t UiCtlToggleBtnProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The expand/collapse button: a check box over the client button that
// toggles on the press.
uint32_t UiCtlBtnExpandProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The check-mark cell of a state: active and not pressed 0 unchecked, 2
// checked; active and pressed 1 unchecked, 3 checked; inactive 4 checked,
// 5 unchecked.
uint32_t UiCtlBtnCheckCell(bool active, bool pressed, bool checked);
// The face image (UiCtlArtId) of a faced client button by its handler
// flags, style and state (down: checked or pressed).
uint32_t UiCtlBtnFaceArt(uint32_t flags, uint32_t style, bool active, bool down);
