// The children of the account screens by state: each row names the states
// that show it. The screen's current state shows its rows (each made at its
// first showing) and hides and disables the others.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct ActChildRow {
    uint32_t        id;
    uint32_t        states;  // mask of the states that show it
    int32_t         layer;
    bool            focus, withNext;  // takes the focus; shown only while a next state exists
    FrameProc       proc;
    uint32_t        style, textId;    // a button's label, a text's or a markup text's content
    const char16_t* name;
    bool            border = false;  // the pre-game panel background under it
};

constexpr uint32_t ActStateBit(int32_t state) { return 1u << state; }

// Shows the rows of `state` under `frame` and hides the others; returns the
// shown child that takes the focus (0 for none).
FrameId ActShowStateChildren(FrameId frame, const ActChildRow* rows, size_t count, int32_t state, bool hasNext);
