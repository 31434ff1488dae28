// Placeholder of the client progress bar until the client controls exist:
// it keeps what its user messages set (the creation value is its maximum; a
// value is held to the maximum) and answers a fixed preferred size
// (UI_CTL_PROGRESS_PLACEHOLDER_HEIGHT high); it draws nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    UI_CTL_PROGRESS_MSG_GET_VALUE = 70,  // lparam: uint32_t* out
    UI_CTL_PROGRESS_MSG_GET_MAX   = 71,  // lparam: uint32_t* out
    UI_CTL_PROGRESS_MSG_SET_VALUE = 72,  // wparam: value
    UI_CTL_PROGRESS_MSG_SET_RATE  = 73,  // wparam: const float* value change per second
    UI_CTL_PROGRESS_MSG_SET_MAX   = 74,  // wparam: maximum
    UI_CTL_PROGRESS_MSG_SET_LABEL = 76,  // wparam: encoded text
    UI_CTL_PROGRESS_MSG_END_A     = 80,  // the highlight that decays from full
    UI_CTL_PROGRESS_MSG_END_B     = 81,  // wparam: const uint32_t* colour or null
    UI_CTL_PROGRESS_MSG_SET_KIND  = 82,  // wparam: 0 to 4
};
constexpr float UI_CTL_PROGRESS_PLACEHOLDER_HEIGHT = 12;

uint32_t UiCtlProgressProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

struct PlaceholderUiCtlProgressState {
    uint32_t              value = 0, maximum = 0, kind = 0;
    float                 rate = 0;
    uint32_t              colour = 0xFFFFFFFFu;  // the last colour message 81 gave
    uint32_t              flashes = 0;           // messages 80 received
    std::vector<uint16_t> label;      // the encoded label, without its terminator
    std::vector<uint32_t> sequence;   // the user messages received, in order (the newest 64)
};
// Null for a frame without the procedure.
const PlaceholderUiCtlProgressState* PlaceholderUiCtlProgressGet(FrameId frame);
