// The assist button beside a party player row: it stands for the target
// that member last called (the row makes a click target it). It points to
// the screen's centre (its side flag), and while its member's call is the
// party's newest it is highlighted and shows the key bound to the assist
// action (at most two characters). All assist buttons share one image list,
// made on the procedure's first use and released with the frame system's
// last frame. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/Frame.h"

enum : uint32_t {
    PT_ASSIST_FILE = 93156,       // four 32 x 16 cells: 2 x newest + side
    PT_ASSIST_ACTION = 159,       // the input action whose key the label shows
    PT_ASSIST_TEXT_UNBOUND = 1,
    PT_ASSIST_MSG_GET_SIDE = 81,  // lparam u32* reply: the side flag
    PT_ASSIST_MSG_SET_SIDE = 82,  // wparam 0/1: the button sits right of its row
    PT_ASSIST_MSG_SET_NEWEST = 83,  // wparam 0/1: its member's call is the newest
    PT_ASSIST_FLAG_NEWEST = 0x1,
    PT_ASSIST_FLAG_RIGHT = 0x2,
};
constexpr float PT_ASSIST_WIDTH = 32.0f, PT_ASSIST_HEIGHT = 16.0f;

uint32_t PtAssistButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The image cell the button draws now (2 x newest + side).
uint32_t PtAssistButtonCell(FrameId button);
// Whether a label of that many characters is drawn under those flags.
bool PtAssistLabelShown(uint32_t flags, uint32_t characters);
// The shared list (no new reference; null outside its lifetime).
HFrameImageList PtAssistButtonImageList();
