// The page control: several pages, each a child frame, and one tab button
// per page; exactly one page is current and only it is enabled (drawn and
// given input). Clicking a tab makes its page current. The tabs lie in a
// strip along the top, shrinking to fit or (style 0x20000) wrapping into
// rows; the pages fill the area below. A handler above the control restyles
// it by answering the metrics query (78). UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum CtlPageStyle : uint32_t {
    CTL_PAGE_SINGLE_TAB = 0x2000,      // one page: no tab, the page fills the control
    CTL_PAGE_CURRENT_HEIGHT = 0x8000,  // the size answer's height is the current page's
    CTL_PAGE_CURRENT_WIDTH = 0x10000,  // the size answer's width is the current page's
    CTL_PAGE_WRAP = 0x20000,           // tabs wrap into further rows instead of shrinking
};

enum CtlPageMsg : uint32_t {
    CTL_PAGE_MSG_ADD = 70,           // wParam const CtlPageCreate*, lParam FrameId* or null
    CTL_PAGE_MSG_HIDE_TAB = 71,      // wParam page id
    CTL_PAGE_MSG_SHOW_TAB = 72,      // wParam page id
    CTL_PAGE_MSG_GET_CURRENT = 73,   // lParam uintptr_t* receiving the page id (-1 before the first page)
    CTL_PAGE_MSG_GET_PAGE = 74,      // wParam page id, lParam uintptr_t* receiving the page frame (0 when absent)
    CTL_PAGE_MSG_TAB_TO_PAGE = 75,   // wParam a tab's child id (below 0), lParam uintptr_t* receiving the page id
    CTL_PAGE_MSG_TAB_VISIBLE = 76,   // wParam page id, lParam uintptr_t* receiving 0 or 1
    CTL_PAGE_MSG_SET_CURRENT = 77,   // wParam page id; no notification
    CTL_PAGE_MSG_METRICS = 78,       // wParam the single-tab flag, lParam CtlPageMetrics* to fill
};

// Notifications to the parent.
enum CtlPageNotify : uint32_t {
    CTL_PAGE_NOTIFY_CHOSEN = 6,  // wParam the page id the player made current
    CTL_PAGE_NOTIFY_PAGE = 7,    // wParam const CtlPageNotice*: a page's own notification
};

struct CtlPageCreate {
    uintptr_t buttonParam;  // creation parameter of the tab button
    uint32_t  pageStyle;    // 0x200 is added
    int32_t   pageId;       // 0 or greater
    FrameProc pageProc;
    uintptr_t pageParam;
};

struct CtlPageNotice {
    int32_t   pageId;
    uint32_t  code;
    uintptr_t value;
};

// The answer to message 78; the control's own answer is {null, null, 0, 1,
// 0, 20, 0}.
struct CtlPageMetrics {
    FrameProc pageProc;   // pushed on every page frame (none when null)
    FrameProc tabProc;    // pushed on every tab button (none when null)
    float     stripLeft;  // left margin of the tab strip
    float     tabGap;     // gap after each tab
    float     pageGap;    // gap between the tab strip and the pages
    float     rowHeight;  // tab row height
    float     minTabWidth;
};

// A tab's child id is the complement of its page's id.
constexpr uint32_t CtlPageTabChildId(int32_t pageId) { return uint32_t(~pageId); }

uint32_t CtlPageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Adds a page and its tab; returns the page frame.
FrameId  CtlPageAddPage(FrameId control, uintptr_t buttonParam, uint32_t pageStyle, int32_t pageId,
                        FrameProc pageProc, uintptr_t pageParam);
