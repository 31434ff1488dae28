// The scrolling view: placement of the bars, the auxiliary frame, the clip
// frame and the content, and the scroll offset that follows the bars.
#include "Engine/Controls/CtlView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Base/rtl/Assert.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlScroll.h"

namespace {

// Or'ed into the style of the clip frame, the content and the auxiliary frame. The bars get
// FRAME_STYLE_QUEUE_PARENT without FRAME_STYLE_PLACE_PARENT.
constexpr uint32_t kChildStyle = FRAME_STYLE_QUEUE_PARENT | FRAME_STYLE_PLACE_PARENT;
constexpr uint32_t kVBarStyle = FRAME_STYLE_QUEUE_PARENT;
constexpr uint32_t kHBarStyle = FRAME_STYLE_QUEUE_PARENT | CTL_SCROLL_HORIZONTAL;
constexpr uint32_t kHStyles = CTL_VIEW_HBAR_BOTTOM | CTL_VIEW_HBAR_TOP;
constexpr uint32_t kVStyles = CTL_VIEW_VBAR_LEFT | CTL_VIEW_VBAR_RIGHT;
// Placement flags: top, full width, consuming height; the bars' sides.
constexpr uint32_t kPlaceTop = 0x130, kPlaceBottom = 0x121, kPlaceRight = 0xC8, kPlaceLeft = 0xC4, kPlaceFill = 0x60;
constexpr uint32_t kTrimBottom = 0x1, kTrimLeft = 0x4, kTrimRight = 0x8, kTrimTop = 0x10;
// The gap between a bar and the client area.
constexpr float kBarGap = 4;
// Within this the content fits.
constexpr float kFitSlack = 0.1f;

// One per view frame: CtlViewProc allocates it on FRAME_MSG_CREATE, keeps its address in the
// frame's user data and deletes it on FRAME_MSG_DESTROY. The child frames are not cached here but
// looked up by id each time, so a destroyed bar or content leaves no stale id behind.
struct View {
    uint32_t  lineStep = 32;
    FrameId   frame = 0;
    bool      barsEnabled = true;
    // The size the view last gave the content: the frame system applies a
    // new rectangle only in its next layout pass, so the content's
    // geometry can lag behind a placement that follows at once.
    FrameSize contentSize{0, 0};
};

// Null before FRAME_MSG_CREATE has stored the object and after FRAME_MSG_DESTROY has cleared the
// slot, which is why the message cases test v before using it.
View* Obj(const FrameMsgRecord* rec) { return rec->userData ? reinterpret_cast<View*>(*rec->userData) : nullptr; }

FrameId Clip(FrameId view) { return FrameGetChild(view, CTL_VIEW_CHILD_CLIP); }
// 0 when the clip frame is missing or no content has been created yet; callers treat both as an
// empty view.
FrameId Content(FrameId view) {
    const FrameId clip = Clip(view);
    return clip ? FrameGetChild(clip, 0) : 0;
}
FrameId Aux(FrameId view) { return FrameGetChild(view, CTL_VIEW_CHILD_AUX); }
FrameId HBar(FrameId view) { return FrameGetChild(view, CTL_VIEW_CHILD_HBAR); }
FrameId VBar(FrameId view) { return FrameGetChild(view, CTL_VIEW_CHILD_VBAR); }

// A missing bar counts as position 0, so ApplyOffset brings an axis back to its start once its bar
// has been dropped.
uint32_t Position(FrameId bar) { return bar ? uint32_t(CtlGet73(bar)) : 0; }

CtlViewScrollState State(FrameId bar) {
    if (!bar) return {0, 0, 0, 0};
    CtlScrollRange r{0, 0};
    CtlScrollGetRange(&r, bar);
    return {uint32_t(CtlGet72(bar)), r.minimum, r.maximum, uint32_t(CtlGet73(bar))};
}

// A size as a bar's page or range end; sizes are finite and at least 0.
uint32_t Units(double v) { return uint32_t(std::clamp(v, 0.0, double(std::numeric_limits<int32_t>::max()))); }
// Negative ends are allowed, since a rectangle may begin outside the content. The clamp comes
// before the cast because converting an out-of-range double to an integer is undefined.
int32_t  SpanEnd(double v) {
    return int32_t(std::clamp(v, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

// Vertical coordinates grow upwards, so scrolling down has to lift the content while scrolling
// right moves it left: bars at 10 (horizontal) and 30 (vertical) give the offset {-10, 30}. It
// must run after every change of a bar's position made here, as the clip frame does not read the
// bars itself.
void ApplyOffset(FrameId view) {
    const FrameId clip = Clip(view);
    if (!clip) return;
    FrameSetScrollOffset(clip, {-float(Position(HBar(view))), float(Position(VBar(view)))});
}

bool IsAnyEnabledBar(FrameId view) {
    const FrameId h = HBar(view), v = VBar(view);
    return (h && FrameIsEnabled(h)) || (v && FrameIsEnabled(v));
}

FrameId MakeChild(FrameId parent, uint32_t childId, const CtlViewContent& c) {
    ASSERT(c.proc != nullptr);
    return FrameCreate(parent, c.style | kChildStyle, childId, c.proc, c.param, nullptr);
}

// The bar of child id `id`, created when absent, enabled by the flag.
FrameId EnsureBar(View* v, uint32_t id, uint32_t style, FrameProc skin) {
    FrameId bar = FrameGetChild(v->frame, id);
    if (!bar) {
        bar = FrameCreate(v->frame, style, id, CtlScrollProc, 0, nullptr);
        // The skin is pushed at creation only; doing it on each placement would stack the same
        // handler again and again.
        if (skin) FrameAddHandler(bar, skin, 0);
    }
    // Repeated for a bar that already exists, because this is how a changed barsEnabled reaches
    // it.
    FrameEnable(bar, v->barsEnabled);
    return bar;
}

void DropBar(FrameId view, uint32_t id) {
    if (const FrameId bar = FrameGetChild(view, id)) FrameDestroy(bar);
}

// The client extent becomes the page and the content extent the range end. The end is rounded up
// so that a last fraction of a unit can still be reached: client 100.4 and content 250.2 give page
// 100 and range 0 to 251.
void SetBar(FrameId bar, float client, float content) {
    if (!bar) return;
    CtlSet77(bar, Units(std::round(double(client))));
    CtlScrollRange r{0, Units(std::ceil(double(content)))};
    CtlSet79(bar, reinterpret_cast<uintptr_t>(&r));
}

// Lays out the whole view for a client size of W by H. One rectangle starts as the full area and
// shrinks as each bar and the auxiliary frame take their strip, and what is left goes to the clip
// frame. Measuring, creating and placing frames can run other procedures, so validity is tested
// again before v or the content is used further.
void Place(View* v, float W, float H) {
    const FrameId view = v->frame;
    const FrameId content = Content(view);
    // Without content nothing is placed, neither the bars nor the auxiliary frame.
    if (!content) return;
    const uint32_t style = FrameTestStyle(view, 0xFFFFFFFFu);
    const bool hStyle = style & kHStyles, vStyle = style & kVStyles;
    const bool always = style & CTL_VIEW_BARS_ALWAYS;
    const FrameId aux = Aux(view);
    const bool auxOn = aux && FrameIsEnabled(aux);

    // 1. The client area before the bars, less what the auxiliary frame
    // takes at the top. A view lower than that frame leaves no client area
    // (the user can make a window that small).
    FrameSize est{W, H};
    if (auxOn) {
        // A scratch rectangle: the measuring must not use up the one from which the frames are
        // really placed in step 3.
        FrameRect q{0, 0, W, H};
        FrameSize extent{0, 0};
        FramePlaceMeasure(aux, kPlaceTop, &q, nullptr, &extent);
        // A view 20 high under an auxiliary frame of 30 gives 0 here, not -10.
        est.height = std::max(0.0f, H - extent.height);
    }
    // An axis that has a bar style passes 0 instead of the available extent; the other axis passes
    // the estimated client extent.
    FrameSize csize = FrameMeasure(content, {hStyle ? 0 : est.width, vStyle ? 0 : est.height});
    // If the view died while its content was measured, v has been deleted with it and must not be
    // touched.
    if (!FrameIsValid(view)) return;

    // 2. What the parent hears about afterwards.
    const FrameSize oldSize = v->contentSize;
    // Taken before any bar is created, dropped or given a new range, since the old values cannot
    // be read back later.
    const CtlViewScrollState hBefore = State(HBar(view)), vBefore = State(VBar(view));
    FrameProc skin = nullptr;
    // The skin stays null when no procedure answers, and EnsureBar then adds no handler.
    FrameSendMessage(view, CTL_VIEW_MSG_BAR_PROC, 0, reinterpret_cast<uintptr_t>(&skin));

    // 3. The bars, then the auxiliary frame, from the whole view.
    FrameRect rect{0, 0, W, H};
    if (vStyle) {
        // With the slack of 0.1, content 200.05 high fits a client area of 200 and needs no bar,
        // while 200.2 gets one. CTL_VIEW_BARS_ALWAYS skips the test.
        if (!always && est.height + kFitSlack >= csize.height) {
            DropBar(view, CTL_VIEW_CHILD_VBAR);
        } else {
            const bool left = style & CTL_VIEW_VBAR_LEFT;
            const FrameId bar = EnsureBar(v, CTL_VIEW_CHILD_VBAR, kVBarStyle, skin);
            // Placing the bar takes its width off the rectangle and the trim takes the gap. The
            // vertical bar goes first and so gets the full height; the horizontal bar only spans
            // the width that remains.
            FramePlace(bar, left ? kPlaceLeft : kPlaceRight, &rect, nullptr);
            FrameRectTrim(left ? kTrimLeft : kTrimRight, &rect, kBarGap);
        }
    }
    if (hStyle) {
        if (!always && est.width + kFitSlack >= csize.width) {
            DropBar(view, CTL_VIEW_CHILD_HBAR);
        } else {
            const bool bottom = style & CTL_VIEW_HBAR_BOTTOM;
            const FrameId bar = EnsureBar(v, CTL_VIEW_CHILD_HBAR, kHBarStyle, skin);
            FramePlace(bar, bottom ? kPlaceBottom : kPlaceTop, &rect, nullptr);
            FrameRectTrim(bottom ? kTrimBottom : kTrimTop, &rect, kBarGap);
        }
    }
    // Placed after the bars, so it lies beside a vertical bar and not above it. Its width can
    // therefore be smaller than the one it was measured with in step 1.
    if (auxOn) FramePlace(aux, kPlaceTop, &rect, nullptr);
    if (!FrameIsValid(view) || !FrameIsValid(content)) return;

    // 4. The client area; the content measured again when it changed.
    const FrameId hbar = HBar(view), vbar = VBar(view);
    const FrameSize client{rect.right - rect.left, rect.top - rect.bottom};
    // A vertical bar 16 wide in a view of 200 leaves 200 - 16 - 4 = 180, and content that wraps
    // may need more height at that width. This time 0 is passed only for an axis whose bar really
    // exists.
    if (client.width != est.width || client.height != est.height) {
        csize = FrameMeasure(content, {hbar ? 0 : client.width, vbar ? 0 : client.height});
        if (!FrameIsValid(view) || !FrameIsValid(content)) return;
    }
    SetBar(vbar, client.height, csize.height);
    SetBar(hbar, client.width, csize.width);

    // 5. The clip frame over the client area, the content inside it.
    if (const FrameId clip = Clip(view)) FramePlace(clip, kPlaceFill, &rect, nullptr);
    const float x = (style & CTL_VIEW_RIGHT_ALIGN) && csize.width < client.width ? client.width - csize.width : 0;
    // The origin is at the bottom, so tops line up at client height minus content height. Content
    // 300 high in a client area of 100 gets y = -200 and hangs out below; content 60 high gets 40,
    // or 0 when it is aligned to the bottom.
    const float y = (style & CTL_VIEW_BOTTOM_ALIGN) && csize.height < client.height ? 0 : client.height - csize.height;
    FrameSetRect(content, {x, y}, csize);
    v->contentSize = csize;
    // Last of the geometry steps: the bars have their new page and range by now, and an axis whose
    // bar was dropped returns to offset 0.
    ApplyOffset(view);

    // 6. The wheel reaches the view only when it can scroll.
    if (v->barsEnabled && IsAnyEnabledBar(view)) FrameSetMouseMask(view, FRAME_MOUSE_WHEEL, 0);
    else FrameSetMouseMask(view, 0, FRAME_MOUSE_WHEEL);

    // The parent hears of a changed content size only; a resize that alters just the bars sends
    // nothing. The notice lies on the stack, so its address is good only during the call.
    if (csize.width != oldSize.width || csize.height != oldSize.height) {
        CtlViewLayoutNotice n{oldSize, hBefore, vBefore, csize, State(hbar), State(vbar)};
        FrameNotifyParent(view, CTL_VIEW_NOTIFY_LAYOUT, reinterpret_cast<uintptr_t>(&n), 0);
    }
}

// Hands the bar a signed distance, negative towards the start. The clamp matters because lineStep
// is unsigned and may exceed what 32 signed bits hold.
void Smooth(FrameId bar, int64_t distance) {
    CtlSet75(bar, uintptr_t(intptr_t(std::clamp<int64_t>(distance, INT32_MIN, INT32_MAX))));
}

// A page keeps one line step of the old view in sight; a view no taller
// than a line step pages by its whole height (never backwards).
int64_t PageStep(FrameId bar, int64_t line) {
    const int64_t page = int64_t(CtlGet72(bar));
    return page > line ? page - line : page;
}

// The bar reports what the user did and the view decides how far that goes. Steps and pages only
// pass on a distance; the clip frame moves when CTL_SCROLL_SET_POSITION arrives with a position.
void OnBarNotify(View* v, const FrameNotifyRecord& n) {
    const int64_t line = v->lineStep;
    switch (n.code) {
    case CTL_SCROLL_STEP_FORWARD: Smooth(n.frame, line); break;
    case CTL_SCROLL_STEP_BACK: Smooth(n.frame, -line); break;
    case CTL_SCROLL_PAGE_FORWARD: Smooth(n.frame, PageStep(n.frame, line)); break;
    case CTL_SCROLL_PAGE_BACK: Smooth(n.frame, -PageStep(n.frame, line)); break;
    case CTL_SCROLL_SET_POSITION:
        CtlSet78(n.frame, n.wparam);
        ApplyOffset(v->frame);
        break;
    default: break;
    }
}

// Jumps at once, without Smooth. A missing bar makes the request a no-op, and so does a position
// that is already set.
void SetPos(FrameId view, FrameId bar, uintptr_t value) {
    if (!bar || uintptr_t(Position(bar)) == value) return;
    CtlSet78(bar, value);
    ApplyOffset(view);
}

// Turns the rectangle into one span per existing bar, rounded outwards so that partly covered
// units are included.
void ScrollTo(FrameId view, const FrameRect& r) {
    ASSERT(r.left <= r.right && r.bottom <= r.top);
    if (const FrameId h = HBar(view)) {
        CtlScrollSpan s{SpanEnd(std::floor(double(r.left))), SpanEnd(std::ceil(double(r.right)))};
        CtlSet76(h, reinterpret_cast<uintptr_t>(&s));
    }
    if (const FrameId vb = VBar(view)) {
        CtlScrollRange range{0, 0};
        CtlScrollGetRange(&range, vb);
        // The vertical bar counts down from the content's top while rectangles count up from its
        // bottom, so the ends are mirrored at the range end: with content 300 high, bottom 250 and
        // top 280 become the span 20 to 50.
        const double M = range.maximum;
        CtlScrollSpan s{SpanEnd(M - std::ceil(double(r.top))), SpanEnd(M - std::floor(double(r.bottom)))};
        CtlSet76(vb, reinterpret_cast<uintptr_t>(&s));
    }
}

void WriteState(uintptr_t out, FrameId bar) {
    ASSERT(out != 0);
    *reinterpret_cast<CtlViewScrollState*>(out) = State(bar);
}

void WriteId(uintptr_t out, FrameId id) {
    ASSERT(out != 0);
    *reinterpret_cast<FrameId*>(out) = id;
}

}  // namespace

// Most cases break out of the switch and then go on to the next procedure; the class query and an
// answered size query return directly. Layout enters through FRAME_MSG_CLIENT_RECT, which runs
// Place, so messages that change what is shown just invalidate the layout.
uint32_t CtlViewProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    View* v = Obj(rec);
    const FrameId frame = rec->frame;
    uint32_t result = 0;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        // A bar has one side; Place picks between the two styles and cannot serve both.
        ASSERT(!((rec->style & CTL_VIEW_VBAR_LEFT) && (rec->style & CTL_VIEW_VBAR_RIGHT)));
        ASSERT(!((rec->style & CTL_VIEW_HBAR_BOTTOM) && (rec->style & CTL_VIEW_HBAR_TOP)));
        v = new View;
        v->frame = frame;
        *rec->userData = reinterpret_cast<uintptr_t>(v);
        // The clip frame must exist before any content, which is created as its child 0.
        const FrameId clip = FrameCreate(frame, kChildStyle, CTL_VIEW_CHILD_CLIP, CtlViewClipProc, 0, nullptr);
        // Clears every mouse bit on the clip frame.
        FrameSetMouseMask(clip, 0, 0xFFFFFFFFu);
        FrameSetScrollOffset(clip, {0, 0});
        if (wparam) MakeChild(clip, 0, *reinterpret_cast<const CtlViewContent*>(wparam));
        break;
    }
    case FRAME_MSG_DESTROY:
        delete v;
        *rec->userData = 0;
        break;
    case FRAME_MSG_MOUSE_WHEEL: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        FrameId bar = VBar(frame);
        // The wheel drives the horizontal bar only when there is no vertical one.
        if (!bar) bar = HBar(frame);
        if (v && bar) {
            const int64_t line = v->lineStep;
            // Only the sign of the wheel value counts: each message moves one line step, towards
            // the start when it is positive.
            Smooth(bar, int32_t(m->button) > 0 ? -line : line);
        }
        break;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        if (!v) break;
        if (n->childId == CTL_VIEW_CHILD_CLIP && n->frame == Clip(frame)) {
            // Content notifications arrive here through CtlViewClipProc and are sent on as the
            // view's own. Codes below FRAME_NOTIFY_FIRST_USER stop here.
            if (n->code >= FRAME_NOTIFY_FIRST_USER) FrameNotifyParent(frame, n->code, n->wparam, n->lparam);
        } else if ((n->childId == CTL_VIEW_CHILD_HBAR || n->childId == CTL_VIEW_CHILD_VBAR) &&
                   FrameHasHandler(n->frame, CtlScrollProc)) {
            OnBarNotify(v, *n);
        }
        break;
    }
    case FRAME_MSG_CLIENT_RECT:
        if (v) {
            const auto* c = reinterpret_cast<const FrameClientInfo*>(wparam);
            Place(v, c->width, c->height);
        }
        break;
    case FRAME_MSG_SIZE_QUERY:
        if (const FrameId content = Content(frame)) {
            const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
            const FrameSize m = FrameMeasure(content, {q->availWidth, q->availHeight});
            // The view never asks for more than it is offered, since larger content can be
            // scrolled. Without content the query goes to the next procedure.
            q->answer[0] = std::min(m.width, q->availWidth);
            q->answer[1] = std::min(m.height, q->availHeight);
            return 0;
        }
        break;
    case CTL_VIEW_MSG_ENABLE_AUX: {
        const FrameId aux = Aux(frame);
        ASSERT(aux != 0);
        FrameEnable(aux, wparam != 0);
        FrameInvalidateLayout(frame);
        break;
    }
    case CTL_VIEW_MSG_SET_VPOS: SetPos(frame, VBar(frame), wparam); break;
    case CTL_VIEW_MSG_SET_HPOS: SetPos(frame, HBar(frame), wparam); break;
    case CTL_VIEW_MSG_SET_CONTENT: {
        ASSERT(wparam != 0);
        const FrameId clip = Clip(frame);
        // The old content has to go first, because the new one takes over child id 0, where
        // Content looks for it.
        FrameDestroyChildren(clip);
        // Forgetting the old size makes the next placement notify the parent even when the new
        // content is just as large, unless it measures 0 by 0.
        if (v) v->contentSize = {0, 0};
        MakeChild(clip, 0, *reinterpret_cast<const CtlViewContent*>(wparam));
        if (FrameIsValid(frame)) FrameInvalidateLayout(frame);
        break;
    }
    case CTL_VIEW_MSG_SET_LINE_STEP:
        if (v) v->lineStep = uint32_t(wparam);
        break;
    case CTL_VIEW_MSG_SET_AUX: {
        ASSERT(wparam != 0);
        if (const FrameId old = Aux(frame)) FrameDestroy(old);
        MakeChild(frame, CTL_VIEW_CHILD_AUX, *reinterpret_cast<const CtlViewContent*>(wparam));
        if (FrameIsValid(frame)) FrameInvalidateLayout(frame);
        break;
    }
    case CTL_VIEW_MSG_SCROLL_TO_RECT:
        ASSERT(wparam != 0);
        ScrollTo(frame, *reinterpret_cast<const FrameRect*>(wparam));
        break;
    case CTL_VIEW_MSG_ENABLE_BARS:
        if (v) v->barsEnabled = wparam != 0;
        // The bars themselves are switched in the next placement, by EnsureBar.
        FrameInvalidateLayout(frame);
        break;
    case CTL_VIEW_MSG_GET_VSCROLL: WriteState(lparam, VBar(frame)); break;
    case CTL_VIEW_MSG_GET_HSCROLL: WriteState(lparam, HBar(frame)); break;
    case CTL_VIEW_MSG_GET_CONTENT: WriteId(lparam, Content(frame)); break;
    case CTL_VIEW_MSG_GET_AUX: WriteId(lparam, Aux(frame)); break;
    case CTL_VIEW_MSG_BAR_PROC: break;  // answered by procedures above the view only
    default:
        // Another user message is the content's.
        if (rec->msg >= FRAME_MSG_FIRST_USER && !(rec->msg >= CTL_VIEW_MSG_ENABLE_AUX && rec->msg <= CTL_VIEW_MSG_GET_AUX)) {
            if (const FrameId content = Content(frame)) result = FrameSendMessage(content, rec->msg, wparam, lparam);
        }
        break;
    }
    // A handler reached above may have destroyed the view, and the record must not be passed on
    // then.
    if (!FrameIsValid(frame)) return result;
    const uint32_t next = FrameCallNext(rec, wparam, lparam);
    // A nonzero answer from the content wins over the one of the next procedure.
    return result ? result : next;
}

uint32_t CtlViewClipProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_NOTIFY) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        // Sent again from the clip frame, so the view receives it under CTL_VIEW_CHILD_CLIP and
        // knows it from a bar's notification.
        if (n->code >= FRAME_NOTIFY_FIRST_USER) FrameNotifyParent(rec->frame, n->code, n->wparam, n->lparam);
    }
    return FrameCallNext(rec, wparam, lparam);
}

void CtlViewEnableAuxFrame(FrameId view, bool enable) { FrameSendMessage(view, CTL_VIEW_MSG_ENABLE_AUX, enable, 0); }
void CtlViewSetVScrollPos(FrameId view, uint32_t position) { FrameSendMessage(view, CTL_VIEW_MSG_SET_VPOS, position, 0); }
void CtlViewSetHScrollPos(FrameId view, uint32_t position) { FrameSendMessage(view, CTL_VIEW_MSG_SET_HPOS, position, 0); }
// The structure is read during the send, so it may be a temporary of the caller.
void CtlViewSetContent(FrameId view, const CtlViewContent& content) {
    FrameSendMessage(view, CTL_VIEW_MSG_SET_CONTENT, reinterpret_cast<uintptr_t>(&content), 0);
}
void CtlViewSetAuxFrame(FrameId view, const CtlViewContent& aux) {
    FrameSendMessage(view, CTL_VIEW_MSG_SET_AUX, reinterpret_cast<uintptr_t>(&aux), 0);
}
void CtlViewSetLineStep(FrameId view, uint32_t step) { FrameSendMessage(view, CTL_VIEW_MSG_SET_LINE_STEP, step, 0); }
void CtlViewScrollToRect(FrameId view, const FrameRect& rect) {
    FrameSendMessage(view, CTL_VIEW_MSG_SCROLL_TO_RECT, reinterpret_cast<uintptr_t>(&rect), 0);
}
void CtlViewEnableScrollBars(FrameId view, bool enable) { FrameSendMessage(view, CTL_VIEW_MSG_ENABLE_BARS, enable, 0); }
void CtlViewGetVScroll(CtlViewScrollState* out, FrameId view) {
    FrameSendMessage(view, CTL_VIEW_MSG_GET_VSCROLL, 0, reinterpret_cast<uintptr_t>(out));
}
void CtlViewGetHScroll(CtlViewScrollState* out, FrameId view) {
    FrameSendMessage(view, CTL_VIEW_MSG_GET_HSCROLL, 0, reinterpret_cast<uintptr_t>(out));
}
FrameId CtlViewGetContent(FrameId view) {
    // Stays 0, meaning no content, if nothing writes an answer.
    FrameId id = 0;
    FrameSendMessage(view, CTL_VIEW_MSG_GET_CONTENT, 0, reinterpret_cast<uintptr_t>(&id));
    return id;
}
FrameId CtlViewGetAuxFrame(FrameId view) {
    FrameId id = 0;
    FrameSendMessage(view, CTL_VIEW_MSG_GET_AUX, 0, reinterpret_cast<uintptr_t>(&id));
    return id;
}
