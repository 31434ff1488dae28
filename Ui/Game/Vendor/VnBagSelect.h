// The vendor windows' bag selector: one toggle button per bag, equipment
// first and then the five carried bags, that shows or hides the bag's group
// in the vendor inventory pane; a carried bag's choice is kept in the
// preferences. Also the bag order the pane and the selector share. UI
// thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    VN_BAG_EQUIPMENT = 21,
    VN_BAG_COUNT = 6,
    VN_BAGSEL_STYLE_EQUIPMENT = 0x1000,  // the equipment button starts pressed
    VN_BAGSEL_MSG_PRESSED = 70,          // wParam bag index, lParam uint32_t* out
    VN_BAGSEL_NOTIFY_SHOW = 6,           // wParam bag index
    VN_BAGSEL_NOTIFY_HIDE = 7,           // wParam bag index
    VN_BAGBTN_MSG_SIZE = 80,             // wParam FrameSize* out: 32 by 32
    VN_BAGBTN_MSG_SET_BAG = 81,          // wParam bag index
};

// The bag order 21, 0, 1, 2, 3, 4, around.
uint32_t VnInvBagNext(uint32_t bag);
uint32_t VnInvBagPrev(uint32_t bag);
// The bags in that order.
extern const uint32_t kVnBagOrder[VN_BAG_COUNT];

uint32_t VnBagSelectProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
