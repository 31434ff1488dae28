// The scrolling view: one content frame shown through a clipping frame and
// scrolled with up to two scroll bars, smoothly for arrows, pages and the
// mouse wheel; an optional auxiliary frame sits above the content. User
// messages the view does not own go on to the content, so a window can
// treat a view around a control almost like the control. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Style bits of the view's frame.
enum CtlViewStyle : uint32_t {
    CTL_VIEW_BOTTOM_ALIGN = 0x2000,  // content lower than the client area sits at its bottom
    CTL_VIEW_RIGHT_ALIGN = 0x4000,   // content narrower than the client area sits at its right
    CTL_VIEW_HBAR_BOTTOM = 0x8000,
    CTL_VIEW_HBAR_TOP = 0x40000,
    CTL_VIEW_VBAR_LEFT = 0x10000,
    CTL_VIEW_VBAR_RIGHT = 0x20000,
    CTL_VIEW_BARS_ALWAYS = 0x80000,  // the bars above exist even when the content fits
};

// Child ids below the view: the clip frame (the content is its child 0),
// the auxiliary frame and the two bars.
enum CtlViewChild : uint32_t {
    CTL_VIEW_CHILD_CLIP = 0, CTL_VIEW_CHILD_AUX = 1, CTL_VIEW_CHILD_HBAR = 2, CTL_VIEW_CHILD_VBAR = 3,
};

// The view's own user messages, at the top of the message space so that
// they never meet the content's.
enum CtlViewMsg : uint32_t {
    CTL_VIEW_MSG_ENABLE_AUX = 0x7FFFFFF3, CTL_VIEW_MSG_SET_VPOS = 0x7FFFFFF4, CTL_VIEW_MSG_SET_CONTENT = 0x7FFFFFF5,
    CTL_VIEW_MSG_SET_LINE_STEP = 0x7FFFFFF6, CTL_VIEW_MSG_SET_HPOS = 0x7FFFFFF7, CTL_VIEW_MSG_SET_AUX = 0x7FFFFFF8,
    CTL_VIEW_MSG_SCROLL_TO_RECT = 0x7FFFFFF9, CTL_VIEW_MSG_ENABLE_BARS = 0x7FFFFFFA,
    CTL_VIEW_MSG_GET_VSCROLL = 0x7FFFFFFB, CTL_VIEW_MSG_GET_CONTENT = 0x7FFFFFFC,
    // Sent by the view to its own frame before it creates a bar; a procedure
    // above the view answers with a FrameProc the view pushes on every bar.
    CTL_VIEW_MSG_BAR_PROC = 0x7FFFFFFD,
    CTL_VIEW_MSG_GET_HSCROLL = 0x7FFFFFFE, CTL_VIEW_MSG_GET_AUX = 0x7FFFFFFF,
};

// The parent hears this code after a placement that changed the content's
// size, with the address of a CtlViewLayoutNotice.
constexpr uint32_t CTL_VIEW_NOTIFY_LAYOUT = 0x7FFFFFFF;

// A frame to create: style (0x300 is added), procedure and its parameter.
struct CtlViewContent {
    uint32_t  style;
    FrameProc proc;
    uintptr_t param;
};
// A bar's state; all 0 when the bar does not exist.
struct CtlViewScrollState {
    uint32_t page, minimum, maximum, position;
};
struct CtlViewLayoutNotice {
    FrameSize          oldSize;
    CtlViewScrollState hBefore, vBefore;
    FrameSize          newSize;
    CtlViewScrollState hAfter, vAfter;
};

// The view; its creation parameter is null or the address of a CtlViewContent.
uint32_t CtlViewProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The clip frame's: passes the content's notifications (codes 6 and up) on
// to the view.
uint32_t CtlViewClipProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

void    CtlViewEnableAuxFrame(FrameId view, bool enable);
void    CtlViewSetVScrollPos(FrameId view, uint32_t position);
void    CtlViewSetHScrollPos(FrameId view, uint32_t position);
void    CtlViewSetContent(FrameId view, const CtlViewContent& content);
void    CtlViewSetAuxFrame(FrameId view, const CtlViewContent& aux);
void    CtlViewSetLineStep(FrameId view, uint32_t step);
// Brings a rectangle {x0, y0, x1, y1} of content coordinates into view.
void    CtlViewScrollToRect(FrameId view, const FrameRect& rect);
void    CtlViewEnableScrollBars(FrameId view, bool enable);
void    CtlViewGetVScroll(CtlViewScrollState* out, FrameId view);
void    CtlViewGetHScroll(CtlViewScrollState* out, FrameId view);
FrameId CtlViewGetContent(FrameId view);
FrameId CtlViewGetAuxFrame(FrameId view);
