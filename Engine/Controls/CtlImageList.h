// The image list cell control: shows one cell of a frame-system image list
// in content layer 5, sized to the cell. Transparent to the mouse when
// created; mouse messages given back to it reach the parent as
// notifications (34 -> 7, 35 -> 6, 36 -> 8, same argument). It passes every
// message on after handling it.
#pragma once
#include <cstdint>

#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/Frame.h"

constexpr uint32_t CTL_IMAGELIST_NO_CELL = 0xFFFFFFFFu;

// User messages.
constexpr uint32_t CTL_IMAGELIST_MSG_GET = 70;       // lParam CtlImageListCell* out (a new duplicate or none)
constexpr uint32_t CTL_IMAGELIST_MSG_GET_CELL = 71;  // lParam uintptr_t* out
constexpr uint32_t CTL_IMAGELIST_MSG_SET_CELL = 72;  // wParam the cell (an image list is required)
constexpr uint32_t CTL_IMAGELIST_MSG_SET = 73;       // wParam const CtlImageListCell* (the list is required)

struct CtlImageListCell {
    HFrameImageList list;
    uint32_t        cell;
};

uint32_t CtlImageListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Sends message 70 and fills whichever out pointer is given; the caller
// closes the list handle it receives.
void CtlImageListGetImage(FrameId frame, HFrameImageList* list, uint32_t* cell);
