// The auto-complete edit box: a handler stacked on an edit box that shows,
// while the box has the focus and the user types, a popup list of the
// owner's words that start with the typed text (case-insensitive),
// completes the first one inline with the added part selected, walks the
// matches with Up and Down and puts a chosen one into the box. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Style bit of the box: the list also shows every word for an empty box and
// opens as soon as the box gets the focus.
constexpr uint32_t CTL_AUTO_SHOW_ALL = 0x4000000;

enum CtlAutoMsg : uint32_t {
    CTL_AUTO_SET_WORDS = 82,  // wParam: const CtlAutoWords*
    CTL_AUTO_OPTIONS   = 83,  // to the box itself: wParam CtlAutoOptions*
};

// Words one after another, each ending with a zero, over `length` units.
struct CtlAutoWords {
    const char16_t* strings;
    uint32_t        reserved;
    uint32_t        length;
};

// Asked before the list is created or placed.
struct CtlAutoOptions {
    FrameProc itemProc, listProc;
    float     xOffset, extraWidth, yAbove, yBelow, maxHeight;
};

// The list is the box's child 0.
constexpr uint32_t CTL_AUTO_CHILD_LIST = 0;

uint32_t CtlEditAutoCompleteProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

void CtlAutoCompleteSetWords(FrameId box, const char16_t* strings, uint32_t length);
// The list's frame list (0 while no list is open).
FrameId CtlAutoCompleteGetList(FrameId box);
