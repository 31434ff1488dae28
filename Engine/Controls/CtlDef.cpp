// The control base procedures, the focus walk and the accessor family.
#include "Engine/Controls/CtlDef.h"

#include "Base/rtl/Assert.h"

namespace {

bool IsFocusGroup(FrameId frame) { return FrameHasHandler(frame, CtlFocusChromeProc); }

// The frame takes the focus when it is a control that can have it now.
bool TakesFocus(FrameId frame) {
    if (!FrameHasHandler(frame, CtlDefProc) || !FrameIsShown(frame) || !FrameIsEnabledInTree(frame)) return false;
    if (!FrameTestStyle(frame, CTL_STYLE_TAB_STOP)) return false;
    FrameSetFocus(frame);
    return true;
}

enum class Found { None, Focus, Stop };

// Depth first in walk order, every frame's children before the frame
// itself. Reaching `stop` ends the search without moving the focus: the walk
// has come back to where it began.
Found Search(FrameId frame, FrameId stop, bool forward) {
    if (frame == stop) return Found::Stop;
    const uint32_t first = forward ? FRAME_REL_FIRST : FRAME_REL_LAST;
    const uint32_t next = forward ? FRAME_REL_NEXT : FRAME_REL_PREV;
    for (FrameId c = FrameEnumChild(frame, first, 0); c; c = FrameEnumChild(frame, next, c)) {
        if (const Found r = Search(c, stop, forward); r != Found::None) return r;
    }
    return TakesFocus(frame) ? Found::Focus : Found::None;
}

// The first tab stop below a focus group (its first child's subtree, then
// the group's other children, wrapping back to that first child).
void FocusFirstBelow(FrameId group) {
    if (const FrameId first = FrameEnumChild(group, FRAME_REL_FIRST, 0)) CtlFocusNext(first, true, false);
}

bool FocusIsInside(FrameId frame) { return FrameIsAncestorOf(frame, FrameGetFocus()); }

// Shows or hides every descendant that is not a popup, leaving popups and
// everything below them alone.
void ShowTree(FrameId frame, bool show) {
    for (FrameId c = FrameEnumChild(frame, FRAME_REL_FIRST, 0); c;) {
        const FrameId next = FrameEnumChild(frame, FRAME_REL_NEXT, c);
        if (!FrameTestStyle(c, FRAME_STYLE_POPUP)) {
            FrameShow(c, show);
            if (FrameIsValid(c)) ShowTree(c, show);
        }
        if (!FrameIsValid(frame)) return;
        c = next && FrameIsValid(next) ? next : 0;
    }
}

uintptr_t Get(FrameId frame, uint32_t msg, uintptr_t value) {
    uintptr_t out = 0;
    FrameSendMessage(frame, msg, value, reinterpret_cast<uintptr_t>(&out));
    return out;
}

void Send(FrameId frame, uint32_t msg, uintptr_t value) { FrameSendMessage(frame, msg, value, 0); }

}  // namespace

bool CtlIsInFocusGroup(FrameId frame) {
    for (FrameId p = FrameGetParent(frame); p; p = FrameGetParent(p)) {
        if (IsFocusGroup(p)) return true;
    }
    return false;
}

bool CtlFocusNext(FrameId start, bool forward, bool skipStart) {
    if (!skipStart && Search(start, 0, forward) == Found::Focus) return true;
    const uint32_t first = forward ? FRAME_REL_FIRST : FRAME_REL_LAST;
    const uint32_t next = forward ? FRAME_REL_NEXT : FRAME_REL_PREV;
    FrameId at = start;
    for (;;) {
        // The frame after `at` in walk order, climbing out of frames whose
        // children are done; a focus group wraps around to its first child.
        // A frame climbed into comes after its children, so it is a
        // target on the way out.
        FrameId parent = FrameGetParent(at);
        FrameId cand = parent ? FrameEnumChild(parent, next, at) : 0;
        while (!cand) {
            if (!parent) return false;  // past the top of the tree
            if (IsFocusGroup(parent)) {
                cand = FrameEnumChild(parent, first, 0);
                break;
            }
            if (TakesFocus(parent)) return true;
            at = parent;
            parent = FrameGetParent(at);
            cand = parent ? FrameEnumChild(parent, next, at) : 0;
        }
        if (cand == start) return false;
        if (const Found r = Search(cand, start, forward); r != Found::None) return r == Found::Focus;
        at = cand;
    }
}

uint32_t CtlDefProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_PAINT_LAYER:
        // The first word of the paint record is its element kind; kind 0 is
        // the frame's backdrop, which a control paints itself or not at all.
        if (reinterpret_cast<const FramePaintRecord*>(wparam)->layer == 0) return 0;
        break;
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = FrameBaseProc;
        break;
    case FRAME_MSG_CREATE:
        ASSERT(FrameHasHandler(rec->frame, CtlDefProc));
        break;
    case FRAME_MSG_KEY_DOWN: {
        const auto* key = reinterpret_cast<const FrameKeyRecord*>(wparam);
        if (key->code == CTL_KEY_TAB && (key->modifiers == 0 || key->modifiers == CTL_MOD_SHIFT) &&
            CtlIsInFocusGroup(rec->frame)) {
            CtlFocusNext(rec->frame, key->modifiers == 0, true);
        }
        break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* mouse = reinterpret_cast<const FrameMouseRecord*>(wparam);
        if (mouse->button == FRAME_BUTTON_LEFT && (rec->style & CTL_STYLE_TAB_STOP)) FrameSetFocus(rec->frame);
        break;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t CtlFocusChromeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_POPUP_ACTIVATE:
        if (wparam && !FocusIsInside(frame)) FocusFirstBelow(frame);
        break;
    case FRAME_MSG_CREATE:
        ASSERT(FrameHasHandler(frame, CtlFocusChromeProc));
        break;
    case FRAME_MSG_VISIBILITY:
        ShowTree(frame, wparam != 0);
        break;
    case FRAME_MSG_FOCUS:
        if (wparam == 1) {
            FocusFirstBelow(frame);
            // A focus group never keeps the focus itself.
            if (FrameIsValid(frame) && FrameHasFocus(frame)) FrameSetFocus(0);
        }
        break;
    case FRAME_MSG_MOUSE_DOWN:
        if (!FocusIsInside(frame)) FocusFirstBelow(frame);
        break;
    default: break;
    }
    if (!FrameIsValid(frame) && frame) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

void      CtlCmd70(FrameId f) { Send(f, 70, 0); }
uintptr_t CtlGet71(FrameId f) { return Get(f, 71, 0); }
void      CtlSet71(FrameId f, uintptr_t v) { Send(f, 71, v); }
void      CtlCmd72(FrameId f) { Send(f, 72, 0); }
uintptr_t CtlGet72(FrameId f) { return Get(f, 72, 0); }
void      CtlSet72(FrameId f, uintptr_t v) { Send(f, 72, v); }
void      CtlCmd73(FrameId f) { Send(f, 73, 0); }
uintptr_t CtlGet73(FrameId f) { return Get(f, 73, 0); }
void      CtlSet73(FrameId f, uintptr_t v) { Send(f, 73, v); }
void      CtlSet73Ref(FrameId f, uintptr_t v) {
    uintptr_t copy = v;
    Send(f, 73, reinterpret_cast<uintptr_t>(&copy));
}
void      CtlSet74(FrameId f, uintptr_t v) { Send(f, 74, v); }
uintptr_t CtlGet74At(FrameId f, uintptr_t v) { return Get(f, 74, v); }
void      CtlSet75(FrameId f, uintptr_t v) { Send(f, 75, v); }
uintptr_t CtlGet75At(FrameId f, uintptr_t v) { return Get(f, 75, v); }
void      CtlSet76(FrameId f, uintptr_t v) { Send(f, 76, v); }
uintptr_t CtlGet76At(FrameId f, uintptr_t v) { return Get(f, 76, v); }
void      CtlSet77(FrameId f, uintptr_t v) { Send(f, 77, v); }
uintptr_t CtlGet77(FrameId f) { return Get(f, 77, 0); }
void      CtlSet78(FrameId f, uintptr_t v) { Send(f, 78, v); }
uintptr_t CtlGet78At(FrameId f, uintptr_t v) { return Get(f, 78, v); }
void      CtlCmd79(FrameId f) { Send(f, 79, 0); }
void      CtlSet79(FrameId f, uintptr_t v) { Send(f, 79, v); }
void      CtlCmd80(FrameId f) { Send(f, 80, 0); }
void      CtlSet81(FrameId f, uintptr_t v) { Send(f, 81, v); }
void      CtlSet82(FrameId f, uintptr_t v) { Send(f, 82, v); }
void      CtlSet83(FrameId f, uintptr_t v) { Send(f, 83, v); }
void      CtlSet84(FrameId f, uintptr_t v) { Send(f, 84, v); }
void      CtlCmd86(FrameId f) { Send(f, 86, 0); }
void      CtlSet88(FrameId f, uintptr_t v) { Send(f, 88, v); }
