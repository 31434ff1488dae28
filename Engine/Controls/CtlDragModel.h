// The drag model frame: shows one graphics model and nothing else, for
// example the frame that follows the pointer while something is dragged
// (FrameAttachCursorFrame with this procedure). It is the frame's only
// handler: it never passes a message on, takes no mouse input and holds its
// own duplicate of the model it shows. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Its user message: wParam points to a model handle (a null handle takes
// the model away).
constexpr uint32_t CTL_DRAG_MODEL_SET = 70;
// The content layer the model goes to, drawn when layer 5 is filled.
constexpr uint32_t CTL_DRAG_MODEL_LAYER = 4;

// The creation parameter: null, or a pointer whose first word is the model
// handle to show (or null).
uint32_t CtlDragModelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
