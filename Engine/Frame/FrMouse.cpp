// Mouse routing: the mouse events of the event system become frame
// messages. It decides which frame is under the pointer, which is hovered,
// which frames hold a pressed button, which frame is the drop target of a
// drag and which auto-close popup closes on a click elsewhere.
//
// Tracking slots hold frame ids, never pointers, and every message sent is
// followed by a liveness check: handlers may destroy any frame (their own
// included) from any of these messages.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrNonclient.h"

using namespace IFrame;

namespace {

// The 24-byte payload of the mouse events.
using MouseEvent = IFrame::CMouseEvent;

// Each entry is mirrored in its frame: the button's bit in mouse.held and one count in
// mouse.presses. OnPress sets all three together and TakePress undoes all three, so a change to
// one side must be made to the other.
struct Press {
    uint32_t button;
    FrameId  frame;
};

struct Drag {
    bool        active = false;
    // Goes up with each drag started. Code that sends a message compares it with a saved value
    // afterwards, since the active flag alone would not show that a handler ended this drag and
    // began another.
    uint64_t    serial = 0;
    FrameId     source = 0;
    uint32_t    button = 0, flags = 0, value = 0;
    // Points either at the caller's memory or at copy. Only copy is owned here and freed when the
    // drag ends.
    const void* data = nullptr;
    void*       copy = nullptr;
    int32_t     result = 0;
};

struct MouseState {
    std::vector<Press> presses;  // global press list, press order
    FrameId    pointer = 0, hover = 0, dropTarget = 0, autoClose = 0;
    Drag       drag;
    // The last move event received. FrMouseFrameUpdate replays it when frames change under a
    // resting pointer, and releases forced by hiding or destroying a frame take their position
    // from it.
    MouseEvent lastMove{FRAME_BUTTON_NONE, 0, 0, 0, 0, 0};
    bool       recompute = false;
};
MouseState g_m;

struct Hit {
    FrameId  frame = 0;
    uint32_t code = 0;
};

bool Live(FrameId id) { return id && FrameIsValid(id); }

// An infinite or NaN coordinate means the event has no position. Such an event hits no frame, and
// its records keep x and y at 0.
bool HasPosition(const MouseEvent& e) { return !std::isinf(e.x) && !std::isinf(e.y) && !std::isnan(e.x) && !std::isnan(e.y); }

// Goes through the order from its end, so later entries win over earlier ones. A frame qualifies
// only if its mouse mask has all the requested bits; presses and releases pass 1 << button, so
// button 1 asks for bit value 2.
Hit HitTest(uint32_t bits, const MouseEvent& e) {
    Hit h;
    if (!HasPosition(e)) return h;
    const float x = e.x * g_sys.W, y = e.y * g_sys.H;
    uint32_t n = 0;
    CFrame* const* order = FrCacheOrder(&n);
    // Handlers of messages 21 and 20 may change the tree: walk a copy.
    std::vector<FrameId> ids(n);
    for (uint32_t i = 0; i < n; ++i) ids[i] = order[i]->messages.id;
    for (uint32_t i = n; i-- > 0;) {
        CFrame* f = FrameFromIdOrNull(ids[i]);
        if (!f) continue;
        // Read before the hit test because a handler run there may destroy f; the test after it
        // must not go through the pointer again.
        const bool modal = (f->style & FRAME_STYLE_MODAL) != 0;
        if ((f->mouse.mask & bits) == bits) {
            const uint32_t code = FrRectHitTest(f, x, y);
            if (code && Live(ids[i])) {
                h.frame = ids[i];
                h.code = code;
                return h;
            }
        }
        if (modal) break;  // nothing below a modal frame can be hit
    }
    return h;
}

FrameId ShownOrNone(FrameId id) {
    CFrame* f = FrameFromIdOrNull(id);
    return f && FrIsShownInTree(f) ? id : 0;
}

// The held mask is taken at the time of the call, so callers update it first. With button 0 held
// and button 1 just pressed the record says 3; in the release of button 1 it says 1 again.
FrameMouseRecord Record(CFrame* f, const MouseEvent& e, uint32_t button, uint32_t over) {
    FrameMouseRecord r{button, e.doubleClick & 1, 0, 0, over, f->mouse.held, e.modifiers};
    if (HasPosition(e)) FrRectToLocal(f, e.x * g_sys.W, e.y * g_sys.H, true, &r.x, &r.y);
    return r;
}

// Takes an id rather than a pointer so that a frame destroyed by an earlier message is skipped;
// the answer is then 0.
uint32_t Send(FrameId id, uint32_t msg, uintptr_t w) {
    CFrame* f = FrameFromIdOrNull(id);
    return f ? FrDispatch(f, msg, w, 0) : 0;
}

// Switches the hover frame or the drop target.
void Switch(FrameId* slot, FrameId next, uint32_t flag, uint32_t msg, bool hover) {
    // The slot is emptied before the old frame hears of its loss, so a handler that asks during
    // that message finds no current frame instead of the outgoing one.
    const FrameId old = *slot;
    if (old == next) return;
    *slot = 0;
    if (CFrame* o = FrameFromIdOrNull(old)) {
        FrStateChange(o, 0, flag, 0);
        Send(old, msg, 0);
    }
    if (next) {
        // A filled slot here means that a handler of the leaving message made a switch of its own.
        // That later choice stands and this one is dropped.
        if (*slot != 0 || !Live(next)) return;
        *slot = next;
        FrStateChange(FrameFromId(next), flag, 0, 0);
        Send(next, msg, 1);
    }
    if (hover) {
        // Reads the slot again instead of using next, because the handler of the entering message
        // may have moved it on. An old frame that died meanwhile is reported as 0.
        FrameHoverRecord rec{*slot, Live(old) ? old : 0};
        FrameDeliverBroadcast(FRAME_MSG_HOVER_CHANGED, reinterpret_cast<uintptr_t>(&rec), 0);
        FrameCursorSelect(*slot);
    }
}

void SwitchHover(FrameId next) { Switch(&g_m.hover, next, FRAME_STATE_HOVERED, FRAME_MSG_HOVER, true); }
void SwitchDrop(FrameId next) { Switch(&g_m.dropTarget, next, FRAME_STATE_DROP_TARGET, FRAME_MSG_DROP_TARGET, false); }

// The meaning of result depends on the message. The drop query and the dropped message carry the
// address of g_m.drag.result, through which the target answers; the drag move and drag end
// messages carry the answer itself as a number.
FrameDragRecord DragRecord(FrameId to, const MouseEvent& e, uintptr_t result) {
    FrameDragRecord r{0, 0, g_m.drag.value, g_m.drag.data, result, e.modifiers, e.doubleClick & 1};
    CFrame* f = FrameFromIdOrNull(to);
    if (f && HasPosition(e)) FrRectToLocal(f, e.x * g_sys.W, e.y * g_sys.H, true, &r.x, &r.y);
    return r;
}

void EndDragSteps(const MouseEvent& e) {
    const FrameId source = g_m.drag.source;
    const int32_t result = g_m.drag.result;
    void* copy = g_m.drag.copy;
    // The drag is over before anyone hears of it: a handler of message 36
    // may start the next one.
    g_m.drag.active = false;
    // Source, result and copy were saved in locals above because this clears them, and a new drag
    // begun by the handler would overwrite them.
    g_m.drag.source = 0;
    g_m.drag.copy = nullptr;
    if (Live(source)) {
        FrameDragRecord r = DragRecord(source, e, uintptr_t(uint32_t(result)));
        r.data = copy ? copy : g_m.drag.data;
        Send(source, FRAME_MSG_DRAG_END, reinterpret_cast<uintptr_t>(&r));
    }
    // Freed after the end message, since the record handed to the source still points into this
    // block.
    std::free(copy);
    FrameDetachCursorFrame();
    SwitchDrop(0);
    // Hover was not followed during the drag, so the next frame update has to work it out afresh.
    g_m.recompute = true;
}

// Run on every press and release while a drag runs; true when it ended.
bool DropCheck(const MouseEvent& e) {
    // Bit 0 of the flags picks the style of drag. Without it the drag lasts while the button is
    // down: for button 0, mask 1 goes on and mask 0 ends it. With it the drag lasts while the
    // button is up, and a press ends it.
    const bool down = (e.mask >> g_m.drag.button) & 1;
    const bool goesOn = (g_m.drag.flags & 1) ? !down : down;
    if (goesOn) return false;
    const uint64_t serial = g_m.drag.serial;
    g_m.drag.result = 0;
    // The drop takes two steps: the target is asked first, and gets the dropped message only if it
    // left a non-zero result and is still the drop target.
    if (FrameId t = g_m.dropTarget) {
        FrameDragRecord r = DragRecord(t, e, reinterpret_cast<uintptr_t>(&g_m.drag.result));
        Send(t, FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&r));
        // A handler has ended or replaced the drag. The one being checked is over and has had its
        // end steps, so they must not run on its successor.
        if (!g_m.drag.active || g_m.drag.serial != serial) return true;
        if (g_m.drag.result && Live(g_m.dropTarget) && g_m.dropTarget == t) {
            FrameDragRecord d = DragRecord(t, e, reinterpret_cast<uintptr_t>(&g_m.drag.result));
            Send(t, FRAME_MSG_DROPPED, reinterpret_cast<uintptr_t>(&d));
            if (!g_m.drag.active || g_m.drag.serial != serial) return true;
        }
    }
    EndDragSteps(e);
    return true;
}

// Frames holding any of the buttons in mask, once each, in press order.
std::vector<FrameId> Holders(uint32_t mask) {
    // Returns a separate list so that callers can send messages while handlers change the press
    // list. Entries (0, A), (1, A), (0, B) with mask 3 give A, B.
    std::vector<FrameId> out;
    for (const Press& p : g_m.presses) {
        if (!((mask >> p.button) & 1)) continue;
        bool seen = false;
        for (FrameId id : out) seen = seen || id == p.frame;
        if (!seen) out.push_back(p.frame);
    }
    return out;
}

void MoveHandling(const MouseEvent& e) {
    // Cleared before any message goes out, so a change made by a handler during this pass sets it
    // again and brings another pass at the next frame update.
    g_m.recompute = false;
    // While a drag runs, only the drop target follows the pointer. Hover and the pointer frame
    // stay as they are, and the ordinary move messages are not sent.
    if (g_m.drag.active) {
        const uint64_t serial = g_m.drag.serial;
        const FrameId under = ShownOrNone(HitTest(FRAME_MOUSE_DROP, e).frame);
        FrTipSetCurrent(under);
        if (!g_m.drag.active || g_m.drag.serial != serial) return;
        SwitchDrop(Live(under) ? under : 0);
        // Reset for each move, so that with no target under the pointer the source is told 0 and
        // not the previous target's answer.
        g_m.drag.result = 0;
        if (FrameId t = g_m.dropTarget) {
            FrameDragRecord r = DragRecord(t, e, reinterpret_cast<uintptr_t>(&g_m.drag.result));
            Send(t, FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&r));
        }
        if (g_m.drag.active && g_m.drag.serial == serial && Live(g_m.drag.source)) {
            FrameDragRecord r = DragRecord(g_m.drag.source, e, uintptr_t(uint32_t(g_m.drag.result)));
            Send(g_m.drag.source, FRAME_MSG_DRAG_MOVE, reinterpret_cast<uintptr_t>(&r));
        }
        return;
    }
    const Hit hit = HitTest(FRAME_MOUSE_HOVER, e);
    FrTipSetCurrent(Live(hit.frame) ? hit.frame : 0);
    const FrameId under = Live(hit.frame) ? ShownOrNone(hit.frame) : 0;
    // With a button down the holders get the moves wherever the pointer goes, and hover and
    // pointer frame stay put. The record's over field tells a holder whether the pointer is still
    // on it.
    if (e.mask) {
        for (FrameId id : Holders(e.mask)) {
            CFrame* f = FrameFromIdOrNull(id);
            // The list was made before the loop, so a handler called for an earlier holder may
            // have destroyed this frame or released its button.
            if (!f || !(f->mouse.held & e.mask)) continue;
            FrameMouseRecord r = Record(f, e, e.button, id == under ? 1 : 0);
            Send(id, FRAME_MSG_MOUSE_MOVE, reinterpret_cast<uintptr_t>(&r));
        }
    } else {
        g_m.pointer = under;
        FrameNonclientSetPointer(g_m.pointer);
        // Only hit code 1 gives hover. With another code the frame becomes the pointer frame,
        // served by the nonclient calls, but is not hovered.
        SwitchHover(hit.code == 1 ? under : 0);
        if (CFrame* f = FrameFromIdOrNull(g_m.hover)) {
            FrameMouseRecord r = Record(f, e, e.button, 1);
            Send(g_m.hover, FRAME_MSG_MOUSE_MOVE, reinterpret_cast<uintptr_t>(&r));
        }
    }
    // The nonclient side hears of the move even when the pointer has left its frame; code 0 says
    // so.
    if (Live(g_m.pointer)) FrameNonclientMove(g_m.pointer, &e, g_m.pointer == hit.frame ? hit.code : 0);
}

bool Inside(FrameId f, FrameId popup) { return f == popup || FrameIsAncestorOf(popup, f); }

void OnPress(const MouseEvent& e) {
    if (e.button == FRAME_BUTTON_X1 || e.button == FRAME_BUTTON_X2) {
        FrKeyPress(e.button + 107, 0, e.modifiers);
        return;
    }
    if (e.button >= FRAME_BUTTON_X1) {
        LogMsg(LOG_LEVEL_ERROR, u"Frame: mouse press of unknown button %u ignored", e.button);
        return;
    }
    // A press that ends a drag is used up by it and reaches no frame as a mouse down.
    if (g_m.drag.active && DropCheck(e)) return;
    Hit hit = HitTest(1u << e.button, e);
    if (Live(hit.frame)) FrameBringToFront(hit.frame);
    // Bringing a frame to the front may run handlers that destroy it, so the hit is checked again
    // and dropped whole, code included.
    if (!Live(hit.frame)) hit = Hit{};
    if (FrameId popup = g_m.autoClose; Live(popup)) {
        const FrameId popupParent = FrameGetParent(popup);
        // The popup survives a click on itself, on anything inside it, or on its direct parent. A
        // click on any other frame, or on none, destroys it.
        if (!(hit.frame && (Inside(hit.frame, popup) || hit.frame == popupParent))) FrameDestroy(popup);
        if (!Live(hit.frame)) hit = Hit{};
    }
    // True when this is the sole button down. Further buttons pressed during a hold leave hover
    // alone, so they go to the frame that took the first one.
    if (e.mask == (1u << e.button)) {
        g_m.pointer = ShownOrNone(hit.frame);
        FrameNonclientSetPointer(g_m.pointer);
        SwitchHover(hit.code == 1 ? g_m.pointer : 0);
    }
    // The press goes to the hover frame, not to the hit frame. If the hit code was not 1, the
    // first press finds no hover frame and just the nonclient call below sees it.
    if (CFrame* f = FrameFromIdOrNull(g_m.hover)) {
        const FrameId id = g_m.hover;
        // A second press of a button the frame already holds (a record file
        // can say so; the event system never does) adds no second entry:
        // one release ends the hold.
        if (!(f->mouse.held & (1u << e.button))) {
            g_m.presses.push_back({e.button, id});
            ++f->mouse.presses;
            f->mouse.held |= 1u << e.button;
        }
        FrameMouseRecord r = Record(f, e, e.button, 1);
        Send(id, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&r));
        // The mouse down handler may have destroyed the frame. A frame without a parent has nobody
        // to notify.
        if (Live(id) && FrameFromId(id)->relation.parent)
            FrameNotify(id, FRAME_NOTIFY_MOUSE, reinterpret_cast<uintptr_t>(&r), 0);
    }
    if (Live(g_m.pointer)) FrameNonclientPress(g_m.pointer, &e, g_m.pointer == hit.frame ? hit.code : 0);
}

// Takes the first press entry matching (button, frame); frame 0 = any.
bool TakePress(uint32_t button, FrameId frame, Press* out, bool anyButton) {
    for (size_t i = 0; i < g_m.presses.size(); ++i) {
        const Press p = g_m.presses[i];
        if ((!anyButton && p.button != button) || (frame && p.frame != frame)) continue;
        // The entry is removed and the held bit cleared before the caller sends anything, so a
        // handler that gets back here cannot take the same press twice.
        g_m.presses.erase(g_m.presses.begin() + long(i));
        CFrame* f = FrameFromIdOrNull(p.frame);
        ASSERT(f != nullptr);  // entries leave with their frame
        ASSERT(f->mouse.held & (1u << p.button));
        f->mouse.held &= ~(1u << p.button);
        --f->mouse.presses;
        *out = p;
        return true;
    }
    return false;
}

void OnRelease(const MouseEvent& e) {
    if (e.button == FRAME_BUTTON_X1 || e.button == FRAME_BUTTON_X2) {
        FrKeyRelease(e.button + 107, 0, e.modifiers);
        return;
    }
    if (e.button >= FRAME_BUTTON_X1) {
        LogMsg(LOG_LEVEL_ERROR, u"Frame: mouse release of unknown button %u ignored", e.button);
        return;
    }
    g_m.drag.result = 0;
    // Unlike in OnPress the result is not used: a release that ends a drag must still reach the
    // frames holding the button, or their hold would never end.
    if (g_m.drag.active) DropCheck(e);
    const Hit hit = HitTest(1u << e.button, e);
    if (Live(g_m.pointer)) FrameNonclientRelease(g_m.pointer, &e, g_m.pointer == hit.frame ? hit.code : 0);
    Press p;
    // Searches from the start each time, as a mouse up handler may add or remove entries. The loop
    // ends when no entry for this button is left.
    while (TakePress(e.button, 0, &p, false)) {
        CFrame* f = FrameFromIdOrNull(p.frame);
        FrameMouseRecord r = Record(f, e, e.button, p.frame == hit.frame ? 1 : 0);
        Send(p.frame, FRAME_MSG_MOUSE_UP, reinterpret_cast<uintptr_t>(&r));
    }
}

// The wheel goes to the frame under the pointer that asks for wheel events, whichever frame has
// hover or holds a button.
void OnWheel(const MouseEvent& e) {
    const Hit hit = HitTest(FRAME_MOUSE_WHEEL, e);
    if (!Live(hit.frame) || !ShownOrNone(hit.frame)) return;
    FrameMouseRecord r = Record(FrameFromId(hit.frame), e, e.button, 1);
    Send(hit.frame, FRAME_MSG_MOUSE_WHEEL, reinterpret_cast<uintptr_t>(&r));
}

void OnDelta(const MouseEvent& e) {
    if (!e.mask) {
        // The event system sends relative motion only with a button held;
        // a record file that says otherwise is not followed.
        LogMsg(LOG_LEVEL_ERROR, u"Frame: relative mouse motion without a button down ignored");
        return;
    }
    CFrame* root = FrRootOrNull();
    if (!root) return;
    // The motion comes as a fraction of the root frame's size: 0.01 across a root 1000 units wide
    // gives dx = 10.
    const float dx = e.x * (root->rect.outer[2] - root->rect.outer[0]);
    const float dy = e.y * (root->rect.outer[3] - root->rect.outer[1]);
    for (FrameId id : Holders(e.mask)) {
        CFrame* f = FrameFromIdOrNull(id);
        if (!f || !(f->mouse.held & e.mask)) continue;
        // Built by hand because x and y carry the motion here, where Record would fill in a
        // position local to the frame.
        FrameMouseRecord r{e.button, e.doubleClick & 1, dx, dy, 0, f->mouse.held, e.modifiers};
        Send(id, FRAME_MSG_MOUSE_DELTA, reinterpret_cast<uintptr_t>(&r));
    }
}

// The release steps for a frame that is hidden or destroyed.
void ReleaseSteps(CFrame* f) {
    // Kept because a handler below may destroy f. Once the release loop is done, the remaining
    // steps use the id alone.
    const FrameId id = f->messages.id;
    Press p;
    // The last argument makes TakePress ignore the button, so each button held on this frame is
    // released with a mouse up of its own.
    while (Live(id) && TakePress(0, id, &p, true)) {
        FrameMouseRecord r = Record(f, g_m.lastMove, p.button, 0);
        Send(id, FRAME_MSG_MOUSE_UP, reinterpret_cast<uintptr_t>(&r));
    }
    if (g_m.drag.active && g_m.drag.source == id) FrameEndDrag();
    if (g_m.dropTarget == id) SwitchDrop(0);
    if (g_m.hover == id) SwitchHover(0);
    if (g_m.pointer == id) {
        g_m.pointer = 0;
        FrameNonclientSetPointer(0);
    }
}

}  // namespace

namespace IFrame {

void FrMouseOnCreate(CFrame* f) {
    g_m.recompute = true;
    if (!(f->style & FRAME_STYLE_AUTO_CLOSE)) return;
    const FrameId old = g_m.autoClose;
    // Set before the old popup is destroyed, so that its teardown finds the slot taken by another
    // frame and leaves it alone. A popup created inside the old one keeps the old one open.
    g_m.autoClose = f->messages.id;
    if (Live(old) && !FrameIsAncestorOf(old, f->messages.id)) FrameDestroy(old);
}

void FrMouseOnState(CFrame* f, uint32_t state, uint32_t changed) {
    // Flipping the changed bits gives back the former state: state 5 with changed 4 was 1.
    const uint32_t old = state ^ changed;
    if (((old & FRAME_STATE_NOT_INTERACTIVE) == 0) != ((state & FRAME_STATE_NOT_INTERACTIVE) == 0))
        g_m.recompute = true;
    if ((changed & FRAME_STATE_HIDDEN) && (state & FRAME_STATE_HIDDEN)) ReleaseSteps(f);
}

void FrMouseTearDown(CFrame* f) {
    ReleaseSteps(f);
    if (g_m.autoClose == f->messages.id) {
        g_m.autoClose = 0;
        // Closing a nested popup hands the role back to the nearest enclosing auto-close frame
        // that is not itself being destroyed, so the next click elsewhere can close that one.
        for (CFrame* a = f->relation.parent; a; a = a->relation.parent) {
            if ((a->style & FRAME_STYLE_AUTO_CLOSE) && !(a->state & FRAME_STATE_DESTROYING)) {
                g_m.autoClose = a->messages.id;
                break;
            }
        }
    }
}

void FrMouseOnMove(CFrame* f) {
    // The few frames the mouse holds are looked for in the moved subtree
    // (rather than the subtree walked); each found one has the release
    // steps once, as when it is destroyed.
    const FrameId top = f->messages.id;
    // Collected first, since ReleaseSteps edits the press list and the slots that are being read
    // here.
    std::vector<FrameId> held;
    const auto note = [&](FrameId id) {
        if (id && Live(id) && FrameIsAncestorOf(top, id) && std::find(held.begin(), held.end(), id) == held.end())
            held.push_back(id);
    };
    for (const Press& p : g_m.presses) note(p.frame);
    note(g_m.drag.active ? g_m.drag.source : 0);
    note(g_m.dropTarget);
    note(g_m.hover);
    note(g_m.pointer);
    for (FrameId id : held)
        if (Live(id)) ReleaseSteps(FrameFromId(id));
}

// Holds once FrMouseTearDown has run: a freed frame may not be left in any slot or have a press
// outstanding.
void FrMouseCheckFreed(CFrame* f) {
    ASSERT(f->mouse.presses == 0 && f->mouse.held == 0);
    const FrameId id = f->messages.id;
    ASSERT(g_m.hover != id && g_m.pointer != id && g_m.dropTarget != id && g_m.autoClose != id);
    ASSERT(!(g_m.drag.active && g_m.drag.source == id));
}

void FrMouseFrameUpdate() {
    if (g_m.recompute) MoveHandling(g_m.lastMove);
}

void FrMouseMarkRecompute() { g_m.recompute = true; }

// Cancels one thing per call, a drag before a popup, and returns true if it did so. With both
// present the popup needs a second call.
bool FrMouseOnEscape() {
    if (g_m.drag.active) {
        FrameEndDrag();
        return true;
    }
    if (Live(g_m.autoClose)) {
        FrameDestroy(g_m.autoClose);
        return true;
    }
    return false;
}

void FrMouseEvent(uint32_t type, uint32_t size, const void* payload) {
    // Handled before the size check because it needs no payload. Presses and a running drag are
    // kept.
    if (type == FRAME_EVT_MOUSE_LEAVE) {
        SwitchHover(0);
        return;
    }
    if (size < sizeof(MouseEvent) || !payload) {
        LogMsg(LOG_LEVEL_ERROR, u"Frame: mouse event %u of %u bytes ignored", type, size);
        return;
    }
    MouseEvent e;
    std::memcpy(&e, payload, sizeof e);
    switch (type) {
    case FRAME_EVT_MOUSE_DOWN: OnPress(e); return;
    case FRAME_EVT_MOUSE_UP: OnRelease(e); return;
    case FRAME_EVT_MOUSE_MOVE:
        if (HasPosition(e)) FrameCursorSetPosition(e.x, e.y);
        MoveHandling(e);
        g_m.lastMove = e;
        return;
    case FRAME_EVT_MOUSE_WHEEL: OnWheel(e); return;
    case FRAME_EVT_MOUSE_DELTA: OnDelta(e); return;
    default: return;
    }
}

// The copy has to be freed before the assignment, which would overwrite its only pointer. No frame
// is sent a message.
void FrMouseReset() {
    std::free(g_m.drag.copy);
    g_m = MouseState{};
    FrameNonclientReset();
}

}  // namespace IFrame

uint32_t FrameSetMouseMask(FrameId frame, uint32_t set, uint32_t clear) {
    CFrame* f = FrameFromId(frame);
    // Clears before it sets, so a bit given in both ends up set: mask 6 with set 1 and clear 3
    // becomes 4, then 5.
    f->mouse.mask = set | (f->mouse.mask & ~clear);
    g_m.recompute = true;
    return f->mouse.mask;
}

FrameId FrameGetMouseFrame() { return Live(g_m.hover) ? g_m.hover : 0; }

bool FrameIsDragging() { return g_m.drag.active; }

void FrameBeginDrag(FrameId source, uint32_t button, uint32_t flags, uint32_t value, const void* data, uint32_t size) {
    FrameFromId(source);
    if (g_m.drag.active) FrameEndDrag();
    Drag& d = g_m.drag;
    d.active = true;
    ++d.serial;
    d.source = source;
    d.button = button;
    d.flags = flags;
    d.value = value;
    d.copy = nullptr;
    d.data = data;
    // With size 0 the caller's pointer is used as it is and must stay valid until the drag has
    // ended. Otherwise the data is copied and the caller may drop its own.
    if (size) {
        ASSERT(data != nullptr);
        d.copy = std::malloc(size);
        ASSERT(d.copy != nullptr);
        std::memcpy(d.copy, data, size);
        d.data = d.copy;
    }
    d.result = -1;
    // The source takes the hover for the length of the drag, as moves do not change it until the
    // drag is over.
    SwitchHover(source);
    if (g_m.drag.active && g_m.drag.serial == d.serial) MoveHandling(g_m.lastMove);
}

// Cancels without asking or telling the drop target: the source gets the end message with result
// 0, at the last known mouse position.
void FrameEndDrag() {
    if (!g_m.drag.active) return;
    g_m.drag.result = 0;
    EndDragSteps(g_m.lastMove);
}

void FrameCaptureMouseButton(uint32_t button) {
    // The service is optional; without it the call does nothing.
    if (FrEventServices().beginRelativeMouse) FrEventServices().beginRelativeMouse(button);
}
