// The selection highlight: a frame the mouse passes through that draws the
// common selection art around its rectangle, in the look its two state bits
// choose (bit 1 hover, bit 2 selected, as the rows that own one set them).
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct HandleRecord;

enum : uint32_t {
    GM_CTL_SELECTION_MSG_SET_BIT1 = 70,  // wparam: on (nonzero) or off
    GM_CTL_SELECTION_MSG_SET_BIT2 = 71,
};

// Draws the selection art (frame, rectangle, content layer, first look
// flag, second look flag, out model or null). The art belongs to the
// pre-game screens' library, which sits above the controls and installs it
// when it starts; until then nothing is drawn.
using GmCtlSelectionArtProc = void (*)(FrameId frame, const FrameRect& rect, uint32_t layer, uint32_t first,
                                       uint32_t second, HandleRecord** model);
void GmCtlSelectionSetArt(GmCtlSelectionArtProc proc);
// The installed art (null until the pre-game screens start); the list and
// candidate skins draw their selections with it.
GmCtlSelectionArtProc GmCtlSelectionGetArt();

uint32_t GmCtlSelectionProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The state word of a frame made with the procedure (0 for any other frame).
uint32_t GmCtlSelectionGetState(FrameId frame);
