// The animated selection frame: a band along the inside of the frame's
// rectangle whose texture runs continuously around it, placed over the item
// it marks (it takes no input). Style flag 0x1000 gives the slow, narrow
// band.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/Frame.h"

constexpr uint32_t UI_ANIM_SELECTION_NARROW  = 0x1000;
constexpr uint32_t UI_ANIM_SELECTION_TEXTURE = 164397;
constexpr float    UI_ANIM_SELECTION_PERIOD  = 0.016666668f;  // timer 0, seconds
constexpr uint32_t UI_ANIM_SELECTION_LAYER   = 9;

struct UiCtlAnimSelectionAnimator {
    FrameId frame  = 0;
    float   offset = 0;  // 0 <= offset < 1, texture lengths
    float   speed  = 0;  // texture lengths per second
    Handle  model  = nullptr;
};

float UiCtlAnimSelectionSpeed(uint32_t style);
float UiCtlAnimSelectionBandWidth(uint32_t style);  // in the frame's unit square
// Moves the texture on by `seconds` (only the fraction of a turn counts) and
// sets the model's texture transform to the new offset.
void  UiCtlAnimSelectionAdvance(UiCtlAnimSelectionAnimator* a, float seconds);
// The ten vertices {x, y, z, u, v} of one of the two band geosets (0, 1).
void  UiCtlAnimSelectionVertices(float band, uint32_t part, float out[10][5]);

uint32_t UiCtlAnimSelectionProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
FrameId  UiCtlAnimSelection(FrameId parent, uint32_t style, uint32_t childId);
// The animator of a frame made by the procedure (null for any other frame).
const UiCtlAnimSelectionAnimator* UiCtlAnimSelectionGet(FrameId frame);
