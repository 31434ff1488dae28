// The control base: the default procedure beneath every control, the focus
// group procedure beneath dialogs and windows, keyboard-focus navigation, and
// the accessors with which owners send controls their commands (user
// messages from 70 up).
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// A frame with this style bit takes the keyboard focus (a tab stop).
constexpr uint32_t CTL_STYLE_TAB_STOP = 0x1000;

// The key code of Tab in message 30, and the Shift modifier bit.
constexpr uint32_t CTL_KEY_TAB = 22;
constexpr uint32_t CTL_MOD_SHIFT = 4;

// Beneath every control: names FrameBaseProc beneath itself in the style
// query, ends paint requests of element kind 0 (the frame's own backdrop),
// moves the focus on Tab and Shift+Tab inside a focus group, and takes the
// focus on a first-button press when the frame is a tab stop.
uint32_t CtlDefProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Beneath dialogs and windows: makes the frame a focus group. Activation, a
// press and the focus itself go to the first tab stop below it; showing or
// hiding it shows or hides every non-popup descendant the same way.
uint32_t CtlFocusChromeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Moves the focus to the next (forward) or previous tab stop from `start`:
// its own subtree first unless `skipStart`, then outwards, wrapping around
// inside the innermost focus group and stopping when the walk comes back to
// `start`. Returns whether a frame took the focus.
bool CtlFocusNext(FrameId start, bool forward, bool skipStart);
// Whether an ancestor of the frame has CtlFocusChromeProc among its handlers.
bool CtlIsInFocusGroup(FrameId frame);

// ---------------------------------------------------------------- accessors
// Each is one FrameSendMessage. A value is pointer-wide: a number or the
// address of a record. A Get form returns what the control writes through
// the out pointer (0 when it writes nothing).
void      CtlCmd70(FrameId frame);
uintptr_t CtlGet71(FrameId frame);
void      CtlSet71(FrameId frame, uintptr_t value);
void      CtlCmd72(FrameId frame);
uintptr_t CtlGet72(FrameId frame);
void      CtlSet72(FrameId frame, uintptr_t value);
void      CtlCmd73(FrameId frame);
uintptr_t CtlGet73(FrameId frame);
void      CtlSet73(FrameId frame, uintptr_t value);
// Sends the address of a copy of the value.
void      CtlSet73Ref(FrameId frame, uintptr_t value);
void      CtlSet74(FrameId frame, uintptr_t value);
uintptr_t CtlGet74At(FrameId frame, uintptr_t value);
void      CtlSet75(FrameId frame, uintptr_t value);
uintptr_t CtlGet75At(FrameId frame, uintptr_t value);
void      CtlSet76(FrameId frame, uintptr_t value);
uintptr_t CtlGet76At(FrameId frame, uintptr_t value);
void      CtlSet77(FrameId frame, uintptr_t value);
uintptr_t CtlGet77(FrameId frame);
void      CtlSet78(FrameId frame, uintptr_t value);
uintptr_t CtlGet78At(FrameId frame, uintptr_t value);
void      CtlCmd79(FrameId frame);
void      CtlSet79(FrameId frame, uintptr_t value);
void      CtlCmd80(FrameId frame);
void      CtlSet81(FrameId frame, uintptr_t value);
void      CtlSet82(FrameId frame, uintptr_t value);
void      CtlSet83(FrameId frame, uintptr_t value);
void      CtlSet84(FrameId frame, uintptr_t value);
void      CtlCmd86(FrameId frame);
void      CtlSet88(FrameId frame, uintptr_t value);
