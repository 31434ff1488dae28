// The small numbered toggle button of the own heroes' and pets' party rows:
// its label is the commander number (heroes 1 to 7, pets after them), its
// toggle state whether that companion's commander is open in the game view.
// The rows set the label with button message 76 (text 4 with the number)
// and the state with 71; a click notifies the row 7, a double click 8. All
// commander buttons share two image lists, made on the procedure's first
// use and released when the frame system's last frame goes. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/Frame.h"

enum : uint32_t {
    PT_COMMANDER_FACE_FILE = 229442,   // two 20 x 20 cells: off, on
    PT_COMMANDER_HOVER_FILE = 134700,  // one 32 x 32 cell
    PT_COMMANDER_LABEL_TEXT = 4,       // {number}
};
constexpr float PT_COMMANDER_BUTTON_SIZE = 20.0f;

uint32_t PtCommanderButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The face cell the button draws now: 1 while toggled on, else 0.
uint32_t PtCommanderButtonFaceCell(FrameId button);
// The shared lists (no new reference; null outside their lifetime).
HFrameImageList PtCommanderButtonFaceList();
HFrameImageList PtCommanderButtonHoverList();
