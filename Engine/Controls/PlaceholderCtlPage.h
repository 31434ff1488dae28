// Placeholder of the page (tab) control until its own issue builds it:
// CtlPageProc names CtlDefProc beneath itself and passes every message on.
// The page metrics record is the one the real control asks its skin for
// with user message 78 (wParam the single-tab flag, lParam the record).
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t CTL_PAGE_MSG_METRICS = 78;

struct CtlPageMetrics {
    FrameProc pageProc;   // pushed on every page frame (none when null)
    FrameProc tabProc;    // pushed on every tab button (none when null)
    float     stripLeft;  // left margin of the tab strip
    float     tabGap;     // gap after each tab
    float     pageGap;    // gap between the tab strip and the pages
    float     rowHeight;  // tab row height
    float     minTabWidth;
};

uint32_t CtlPageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
