// Forms: named layouts that place the children of a frame by a design size
// and anchor letters. Forms come from a form file (profile syntax: one
// section per form, "DefSize" = width, height, and one key per control:
// x, y, width, height, anchor letters, minimum width, minimum height) or are
// registered from code. Names are matched by StrHashI, not by text. Forms
// live for the whole run.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/Frame.h"

using HProfile = Handle;

// Anchor letters of a control (their own values, distinct from the
// placement's FramePlaceAnchor bits).
enum FrameFormAnchor : uint32_t {
    FRAME_FORM_BOTTOM = 0x01,   // B
    FRAME_FORM_LEFT   = 0x02,   // L
    FRAME_FORM_RIGHT  = 0x04,   // R
    FRAME_FORM_TOP    = 0x08,   // T
    FRAME_FORM_SCREEN = 0x10,   // S: relative to the screen
    FRAME_FORM_CHILD_ID = 0x80000000u,  // the control's key is a child id
};

// A control of FrameRegisterForm.
struct FrameFormControl {
    uint32_t childId;
    int32_t  x, y;
    uint32_t width, height;
    uint32_t anchors;
    uint32_t minWidth, minHeight;
};
static_assert(sizeof(FrameFormControl) == 32, "form control record");

// Reads a form file (a path or an archive file-id name) and adds its forms;
// false (and a log line) when the file cannot be read.
bool     FrameLoadForms(const char16_t* fileName);
// The loader's work on a profile already read; `source` names it in the log.
void     FrameLoadFormsFromProfile(HProfile profile, const char16_t* source);
// Binds the frame's children (0 = the root's) to the form's controls;
// returns the index one past the form's last control, 0 when no form has
// that name.
uint32_t FrameApplyForm(FrameId frame, const char16_t* formName);
// Adds the form unless one of its name hash exists, then applies it.
uint32_t FrameRegisterForm(FrameId frame, const char16_t* formName, uint32_t designWidth, uint32_t designHeight,
                           uint32_t count, const FrameFormControl* controls);

// Queries of the frame placement.
// The design size of the form applied to the frame (0, 0 when none).
FrameSize FrameFormGetDesignSize(FrameId frame);
// The bound control's size for a parent client size (a 0 component is left
// to measuring); 0, 0 when the frame is not bound.
FrameSize FrameFormGetSize(FrameId frame, FrameSize parentClient);
// The bound control's top-down position of the frame's top-left corner
// within its parent's client area; false when no control is bound.
// parentTopLeft is the parent's client top-left on the screen (top-down).
bool      FrameFormGetPosition(FrameId frame, FramePoint parentTopLeft, FrameSize parentClient, FrameSize size,
                               FramePoint* out);
FrameSize FrameFormGetMinSize(FrameId frame);

// Inspection and tests: the number of forms and controls, and forgetting
// them all (the frames' bindings are not touched).
uint32_t FrameFormCount();
uint32_t FrameFormControlCount();
void     FrameFormsReset();
