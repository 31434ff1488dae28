// The colour choice control: one swatch per colour of its list, in rows; a
// click selects a swatch and tells the parent (code 6, wparam = the chosen
// index). Message 71 selects an index without telling anyone.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Creation data: the colour list (it must outlive the control), two unused
// words, the number of colours, the number of rows and the index selected
// at first (-1: none).
struct GmCtlColorPickParams {
    const uint32_t* choices;
    uint32_t        unused0, unused1, count, rows;
    int32_t         selected;
};

enum : uint32_t { GM_COLOR_PICK_MSG_SELECT = 71, GM_COLOR_PICK_NOTIFY_CHOSEN = 6 };
constexpr float GM_COLOR_PICK_SWATCH = 16, GM_COLOR_PICK_GAP = 2;

uint32_t GmCtlColorPickProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The selected index of a colour control (-1: none, or not a colour control).
int32_t  GmCtlColorPickGetSelected(FrameId frame);
