// Placeholder of the slider until its own issue builds it: CtlSliderProc
// names CtlDefProc beneath itself and passes every message on. The skin
// record is what a skin above the slider answers to user message 70
// (lParam the record): the procedures pushed on its thumb and its track.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t CTL_SLIDER_MSG_SKINS = 70;

struct CtlSliderSkins {
    FrameProc thumb, track;
};

uint32_t CtlSliderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
