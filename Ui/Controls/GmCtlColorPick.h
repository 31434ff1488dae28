// The colour picker: a grid of colour swatches, each a radio button whose
// face is a small template image tinted with its colour; the swatch under
// the pointer, focused or selected grows smoothly to full size while the
// others rest at 85 percent. A pick tells the parent code 6 with the index.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Creation data: the colour words (they must outlive the call), the colour
// mode (0 item colour words, 1 dye colour words), the no-colour-first flag
// (swatch 0 shows no colour), the number of swatches, the number of rows and
// the index selected at first (-1: none).
struct GmCtlColorPickParams {
    const uint32_t* colours;
    uint32_t        mode, noColourFirst, count, rows;
    int32_t         selected;
};

enum : uint32_t {
    GM_COLOR_PICK_MSG_GET_SELECTED = 70,  // wparam: int32_t* out
    GM_COLOR_PICK_MSG_SELECT = 71,        // wparam: index below the count
    GM_COLOR_PICK_MSG_SET_COLOURS = 72,   // wparam: const GmCtlColorPickColours*
    GM_COLOR_PICK_NOTIFY_CHOSEN = 6,
    GM_COLOR_PICK_MODE_ITEM = 0,
    GM_COLOR_PICK_MODE_DYE = 1,
    GM_COLOR_PICK_FILE = 175123,          // 128 x 32 sheet of four 32 x 32 cells
    GM_COLOR_SWATCH_MSG_SET_LISTS = 81,
    GM_COLOR_SWATCH_MSG_SET_CELL = 82,
};
struct GmCtlColorPickColours {
    const uint32_t* colours;
    int32_t         select;
};

uint32_t GmCtlColorPickProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmCtlColorSwatchProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The selected index of a picker (-1: none, or not a picker).
int32_t  GmCtlColorPickGetSelected(FrameId frame);

// The scale smoothing of a swatch: a critically damped spring towards the
// target over `smoothing` seconds.
struct GmColorSwatchScale {
    float current, target, velocity;
};
void GmColorSwatchSmooth(GmColorSwatchScale* s, float smoothing, float dt);
// A swatch's state, for checks (false for another frame).
struct GmColorSwatchState {
    GmColorSwatchScale scale;
    uint32_t           cell, noColour;
    bool               highlighted;
};
bool GmCtlColorSwatchGet(FrameId swatch, GmColorSwatchState* out);
