// The window placement overlay (see UiCtlPlace.h).
#include "Ui/Controls/UiCtlPlace.h"

#include <cmath>
#include <initializer_list>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrText.h"
#include "Shell/Pr.h"
#include "Ui/Controls/UiPlacementContainer.h"

namespace {

const char kSource[] = "UiCtlPlace.cpp";
// Windows with this style always keep to the nearer edges.
constexpr uint32_t kStyleKeepEdges = 0x800;
// Half the side of a handle: each one covers 8 by 8 units centred on its point.
constexpr float kHandle = 4.0f;
// Arrow keys.
enum : uint32_t { kKeyDown = 28, kKeyLeft = 29, kKeyRight = 30, kKeyUp = 31 };

// The state of one overlay, allocated on create, reached through the frame's userData and deleted
// on destroy. The window is remembered by child id and not by frame, because it may be missing for
// a time.
struct Overlay {
    FrameId        frame = 0;
    uint32_t       windowChildId = 0;
    uint32_t       windowIndex = 0;
    // The window's record as it stood when the overlay was created, kept for the double click in
    // DragStart.
    PrWindowRecord captured{};
    // The zone of the latest press, 0 before the first. FollowDrag uses it to decide which edges
    // of the window stay put.
    uint32_t       zone = 0;
    // True exactly while the overlay is registered for FRAME_MSG_TIME_ADVANCED. Change it only
    // through StartWaiting and StopWaiting, or the two get out of step.
    bool           waiting = false;
    bool           saving = false;  // its own store is no news to it
};

// Gives null once destroy has cleared userData, which is why the message cases test the result.
Overlay* Get(FrameMsgRecord* rec) { return reinterpret_cast<Overlay*>(*rec->userData); }

struct Geometry {
    FramePoint pos;
    FrameSize  size, parent;
};
Geometry GeometryOf(FrameId f) {
    Geometry g{};
    uint32_t anchors = 0;
    FrameGetGeometry(f, &g.pos, &g.size, &g.parent, &anchors);
    return g;
}

// Looks the window up afresh on each call, as a sibling of the overlay. The result is 0 when there
// is no parent or no such child, and callers must cope with that.
FrameId Window(const Overlay& o) {
    const FrameId parent = FrameGetParent(o.frame);
    return parent ? FrameGetChild(parent, o.windowChildId) : 0;
}

uint32_t Anchors(FrameId window, FramePoint pos, FrameSize size, FrameSize parent) {
    return UiPlaceChooseAnchor(pos, size, parent, FrameTestStyle(window, kStyleKeepEdges) ? 1 : 0);
}

// The early return keeps repeated calls from registering the broadcast twice.
void StartWaiting(Overlay& o) {
    if (o.waiting) return;
    o.waiting = true;
    FrameRegisterBroadcast(o.frame, FRAME_MSG_TIME_ADVANCED);
}
void StopWaiting(Overlay& o) {
    if (!o.waiting) return;
    o.waiting = false;
    FrameUnregisterBroadcast(o.frame, FRAME_MSG_TIME_ADVANCED);
}

// Reads the placement back from the window, so the window must have been placed before the call. A
// PR_MSG_WINDOW that arrives while PrSetWindow runs finds saving set and does not start a wait.
void Save(Overlay& o, FrameId window) {
    FramePlacement p{};
    FrameGetPlacement(window, &p);
    const PrFramePlacement from{p.anchors, {p.left, p.bottom, p.right, p.top}};
    PrWindowRecord r;
    PrWindowFromPlacement(o.windowIndex, &from, &r);
    o.saving = true;
    PrSetWindow(o.windowIndex, &r);
    o.saving = false;
}

// The window's rectangle in its parent as its placement gives it, before
// the frame system narrows a reversed rectangle to nothing: a negative
// width or height stays negative here.
FrameRect PlacedRect(FrameId window, FrameSize parent) {
    FramePlacement p{};
    FrameGetPlacement(window, &p);
    const float W = parent.width, H = parent.height;
    FrameRect r{};
    // With both anchors each edge is measured from its own side; with one, both edges from that
    // side; with none, outward from the centre. For W = 1000, both with left 10 and right 20 give
    // 10 to 980, right only with 210 and 10 gives 790 to 990, and none with 50 and 50 gives 450 to
    // 550.
    switch (p.anchors & (FRAME_ANCHOR_LEFT | FRAME_ANCHOR_RIGHT)) {
    case FRAME_ANCHOR_LEFT | FRAME_ANCHOR_RIGHT: r.left = p.left; r.right = W - p.right; break;
    case FRAME_ANCHOR_LEFT: r.left = p.left; r.right = p.right; break;
    case FRAME_ANCHOR_RIGHT: r.left = W - p.left; r.right = W - p.right; break;
    default: r.left = W / 2 - p.left; r.right = W / 2 + p.right; break;
    }
    // The same scheme upward from the bottom edge: for H = 800, top only with bottom 110 and top
    // 10 gives 690 to 790.
    switch (p.anchors & (FRAME_ANCHOR_BOTTOM | FRAME_ANCHOR_TOP)) {
    case FRAME_ANCHOR_BOTTOM | FRAME_ANCHOR_TOP: r.bottom = p.bottom; r.top = H - p.top; break;
    case FRAME_ANCHOR_BOTTOM: r.bottom = p.bottom; r.top = p.top; break;
    case FRAME_ANCHOR_TOP: r.bottom = H - p.bottom; r.top = H - p.top; break;
    default: r.bottom = H / 2 - p.bottom; r.top = H / 2 + p.top; break;
    }
    return r;
}

// A placement stored on a larger screen, or a broken one with a negative
// size, puts the window partly or wholly out of reach. Such a window is
// brought back whole inside its parent, its anchors chosen again, and the
// new placement is stored in place of the old one.
bool FitOnScreen(Overlay& o, FrameId window, Geometry& g) {
    const float W = g.parent.width, H = g.parent.height;
    // Without a parent size there is nothing to measure against. Written as negated comparisons,
    // the test also turns away NaN.
    if (!(W > 0) || !(H > 0)) return false;
    const FrameRect r = PlacedRect(window, g.parent);
    const float w = r.right - r.left, h = r.top - r.bottom;
    const bool finite = std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.bottom) &&
                        std::isfinite(r.top);
    const bool bad = !finite || w < 0 || h < 0 || g.size.width > W || g.size.height > H;
    if (!bad) return false;
    LogMsg(LOG_LEVEL_ERROR, u"UiCtlPlace: window %u lay outside the screen; brought back.", o.windowIndex);
    // A reversed rectangle keeps its extent: left 300 and right 100 give w = -200 and a width of
    // 200. Broken numbers give 0, which hands the choice to the measured size below.
    FrameSize size{finite ? std::fabs(w) : 0, finite ? std::fabs(h) : 0};
    if (size.width == 0 || size.height == 0) {
        const FrameSize m = FrameMeasure(window, g.parent);
        // Only an axis that is still 0 takes the measured size, so a usable width survives a lost
        // height.
        if (size.width == 0) size.width = std::isfinite(m.width) ? m.width : 0;
        if (size.height == 0) size.height = std::isfinite(m.height) ? m.height : 0;
    }
    // The parent's size is applied last and therefore wins: 1200 in a parent of 1000 becomes 1000,
    // and a size of 0 becomes 1.
    size.width = std::fmin(std::fmax(size.width, 1.0f), W);
    size.height = std::fmin(std::fmax(size.height, 1.0f), H);
    // The smaller of the two edges is the true left or bottom even when the rectangle is reversed.
    FramePoint pos{finite ? std::fmin(r.left, r.right) : 0, finite ? std::fmin(r.bottom, r.top) : 0};
    // The size no longer exceeds the parent, so the upper limit cannot be negative. A window 200
    // wide at x 900 in a parent of 1000 moves to 800.
    pos.x = std::fmax(0.0f, std::fmin(pos.x, W - size.width));
    pos.y = std::fmax(0.0f, std::fmin(pos.y, H - size.height));
    FrameSetRectAnchored(window, pos, size, Anchors(window, pos, size, g.parent));
    Save(o, window);
    // Hands the corrected rectangle back, so that Follow lays the overlay over the new place.
    g.pos = pos, g.size = size;
    return true;
}

// Lays the overlay over its window. While the window is missing or has no size the overlay waits,
// and each FRAME_MSG_TIME_ADVANCED tries again; one positive dimension is enough to end the wait.
void Follow(Overlay& o) {
    const FrameId window = Window(o);
    if (window) {
        Geometry g = GeometryOf(window);
        FitOnScreen(o, window, g);
        if (g.size.width > 0 || g.size.height > 0) {
            FrameSetRectAnchored(o.frame, g.pos, g.size, Anchors(window, g.pos, g.size, g.parent));
            StopWaiting(o);
            return;
        }
    }
    StartWaiting(o);
}

void FollowAndSave(Overlay& o) {
    Follow(o);
    // The window may be missing, in which case Follow has started a wait and there is nothing to
    // store.
    if (const FrameId window = Window(o)) Save(o, window);
}

// Moves window and overlay one step together. The start is the overlay's rectangle and both frames
// get the same result, so they coincide afterwards; the new place is stored at once, without
// waiting for a move end.
void Nudge(Overlay& o, uint32_t key) {
    const FrameId window = Window(o);
    if (!window) return;
    const float px = FrameGetPixelSize();
    Geometry g = GeometryOf(o.frame);
    switch (key) {
    case kKeyUp: g.pos.y += px; break;
    case kKeyDown: g.pos.y -= px; break;
    case kKeyLeft: g.pos.x -= px; break;
    case kKeyRight: g.pos.x += px; break;
    default: return;
    }
    const uint32_t anchors = Anchors(window, g.pos, g.size, g.parent);
    FrameSetRectAnchored(window, g.pos, g.size, anchors);
    FrameSetRectAnchored(o.frame, g.pos, g.size, anchors);
    Save(o, window);
}

// Fits the window into the overlay's rectangle while the overlay is dragged or resized. Nothing is
// stored here; that happens in FollowAndSave when the move or resize ends.
void FollowDrag(Overlay& o, const FrameMoveInfo& m) {
    const FrameId window = Window(o);
    if (!window) return;
    FrameSize measured = FrameMeasure(window, {m.width, m.height});
    // An axis measured as 0 takes the overlay's extent instead.
    if (measured.width == 0) measured.width = m.width;
    if (measured.height == 0) measured.height = m.height;
    const uint32_t z = o.zone;
    const bool left = z == UI_PLACE_ZONE_TOP_LEFT || z == UI_PLACE_ZONE_BOTTOM_LEFT || z == UI_PLACE_ZONE_LEFT;
    const bool top = z == UI_PLACE_ZONE_TOP_LEFT || z == UI_PLACE_ZONE_TOP_RIGHT || z == UI_PLACE_ZONE_TOP;
    // The edge opposite the dragged one must hold still when the measured size differs from the
    // overlay's. Dragging the left edge with x 100, width 300 and a measured width of 250 gives x
    // 150, so the right edge stays at 400. Vertically the top edge is held unless a top zone is
    // dragged.
    const float x = left ? m.x + m.width - measured.width : m.x;
    const float y = top ? m.y : m.y + m.height - measured.height;
    FrameSetRectAnchored(window, {x, y}, measured,
                         Anchors(window, {x, y}, measured, {m.parentWidth, m.parentHeight}));
    // Paint draws the window's outline relative to the overlay, so layer 0 is out of date as soon
    // as either one changes.
    FrameInvalidateLayers(o.frame, 1u << 0);
}

void DragStart(Overlay& o, const FrameNonclientPartsRecord& r) {
    if (r.active) FrameSetFocus(o.frame);
    if ((r.doubleClick & 1) && r.active == UI_PLACE_ZONE_MOVE) {
        // A double click on the body puts the window back where it was when
        // customisation began, open or closed as it is now.
        const uint32_t open = PrGetWindowVisible(o.windowIndex);
        // saving is not set for this store, so a PR_MSG_WINDOW for it makes the overlay wait and
        // then follow the window to the restored place.
        PrSetWindow(o.windowIndex, &o.captured);
        PrSetWindowVisible(o.windowIndex, open);
    }
    o.zone = r.active;
    FrameInvalidateLayers(o.frame, 1u << 0);
}

FrameRect Around(float x, float y) { return {x - kHandle, y - kHandle, x + kHandle, y + kHandle}; }

void Paint(const Overlay& o, const FrameContentRecord& c) {
    const FrameId window = Window(o);
    if (!window) return;
    const Geometry self = GeometryOf(o.frame), win = GeometryOf(window);
    const bool focus = FrameHasFocus(o.frame);
    if (c.layers & (1u << 0)) {
        const uint32_t colour = focus                      ? UI_PLACE_COLOUR_FOCUS
                                : FrameIsMouseOver(o.frame) ? UI_PLACE_COLOUR_HOVER
                                                            : UI_PLACE_COLOUR_IDLE;
        // Window and overlay are children of the same parent, so the difference of their positions
        // is the window's place in the overlay's own coordinates.
        const float x = win.pos.x - self.pos.x, y = win.pos.y - self.pos.y;
        FrameAddOutline(o.frame, {x, y, x + win.size.width, y + win.size.height}, colour, UI_PLACE_PATTERN_SOLID,
                        0, nullptr);
        const float dw = self.size.width - win.size.width, dh = self.size.height - win.size.height;
        // 64 is 8 squared: the overlay's own rectangle appears only when the sizes differ clearly.
        // Differences of 6 and 6 give 72 and draw it, 5 and 5 give 50 and do not.
        if (dw * dw + dh * dh > 64.0f)
            FrameAddOutline(o.frame, {0, 0, c.width, c.height}, colour, UI_PLACE_PATTERN_DASHED, 0, nullptr);
        if (focus) {
            const float w = c.width, h = c.height;
            // The same points as in UiCtlPlaceZoneAt. Change both together, or the handles will
            // not be drawn where they can be grabbed.
            const FramePoint points[] = {{0, h}, {w, h}, {w, 0}, {0, 0}, {w / 2, h}, {w, h / 2}, {w / 2, 0}, {0, h / 2}};
            for (const FramePoint& p : points)
                FrameAddOutline(o.frame, Around(p.x, p.y), colour, UI_PLACE_PATTERN_SOLID, 0, nullptr);
        }
    }
    if (c.layers & (1u << 3)) {
        const char16_t* title = FrameGetTitle(window);
        if (title && *title) {
            uint32_t n = 0;
            while (title[n]) ++n;
            FrameAddText(o.frame, title, n, {1, -1, c.width + 1, c.height - 1}, 0, -1, 0, UI_PLACE_COLOUR_FOCUS,
                         nullptr, nullptr, 3);
        }
    }
}

}  // namespace

// Handles are tested before the body, so a point in both counts as a handle. The index is added to
// UI_PLACE_ZONE_TOP_LEFT, so the zone values must follow the order of the points. With w 200 and h
// 100, (2, 98) is the top left, (-3, 50) the left handle outside the body, (100, 50) a move and
// (-5, 50) gives 0.
uint32_t UiCtlPlaceZoneAt(float x, float y, float w, float h) {
    const FramePoint points[] = {{0, h}, {w, h}, {w, 0}, {0, 0}, {w / 2, h}, {w, h / 2}, {w / 2, 0}, {0, h / 2}};
    // Left and bottom edges belong to the rectangle, right and top edges do not.
    auto inside = [x, y](const FrameRect& r) { return x >= r.left && y >= r.bottom && x < r.right && y < r.top; };
    for (uint32_t i = 0; i < 8; ++i)
        if (inside(Around(points[i].x, points[i].y))) return UI_PLACE_ZONE_TOP_LEFT + i;
    return inside({0, 0, w, h}) ? uint32_t(UI_PLACE_ZONE_MOVE) : 0u;
}

uint32_t UiCtlPlaceProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(w)->style |= FRAME_STYLE_POPUP;
        break;
    case FRAME_MSG_CREATE: {
        const auto* p = reinterpret_cast<const UiCtlPlaceCreate*>(w);
        ASSERT_AT(p != nullptr, kSource, 200);
        auto* o = new Overlay;
        o->frame = frame;
        o->windowChildId = p->windowChildId;
        o->windowIndex = p->windowIndex;
        // Must come before Follow, which may correct a misplaced window and store a new record
        // over the old one.
        PrGetWindow(o->windowIndex, &o->captured);
        *rec->userData = reinterpret_cast<uintptr_t>(o);
        Follow(*o);
        for (uint32_t m : {uint32_t(UI_PLACE_MSG_END), uint32_t(UI_PLACE_MSG_ENABLE), uint32_t(PR_MSG_WINDOW)}) FrameRegisterBroadcast(frame, m);
        break;
    }
    case FRAME_MSG_PAINT:
        if (Overlay* o = Get(rec)) Paint(*o, *reinterpret_cast<const FrameContentRecord*>(w));
        break;
    case FRAME_MSG_HIT_OUTER: {
        const auto* h = reinterpret_cast<const FrameHitRecord*>(w);
        // Written only on a hit, so a miss leaves the result as it was for the handlers beneath.
        if (const uint32_t zone = UiCtlPlaceZoneAt(h->x, h->y, h->width, h->height)) *h->result = zone;
        break;
    }
    case FRAME_MSG_KEY_DOWN:
        if (Overlay* o = Get(rec)) {
            const uint32_t code = reinterpret_cast<const FrameKeyRecord*>(w)->code;
            // Relies on the four arrow codes being consecutive, 28 to 31. An arrow key is used up
            // here; other keys pass on.
            if (code >= kKeyDown && code <= kKeyUp) {
                Nudge(*o, code);
                return 0;
            }
        }
        break;
    case FRAME_MSG_FOCUS: FrameInvalidate(frame); break;
    case FRAME_MSG_NONCLIENT_PARTS:
        if (Overlay* o = Get(rec)) DragStart(*o, *reinterpret_cast<const FrameNonclientPartsRecord*>(w));
        break;
    case FRAME_MSG_MOVED:
        // While waiting, the overlay does not yet lie over its window, so its own rectangle must
        // not be forced on the window.
        if (Overlay* o = Get(rec); o && !o->waiting) FollowDrag(*o, *reinterpret_cast<const FrameMoveInfo*>(w));
        break;
    case FRAME_MSG_MOVE_END:
    case FRAME_MSG_RESIZE_END:
        if (Overlay* o = Get(rec)) FollowAndSave(*o);
        break;
    case FRAME_MSG_TIME_ADVANCED:
        if (Overlay* o = Get(rec)) {
            // The broadcast is registered only during a wait, so this message should not arrive at
            // any other time.
            ASSERT_AT(o->waiting, kSource, 242);
            Follow(*o);
        }
        break;
    case PR_MSG_WINDOW:
        if (Overlay* o = Get(rec)) {
            const auto* m = reinterpret_cast<const PrWindowMessage*>(w);
            // Only marks the overlay as waiting; the window's new place is read at the next
            // FRAME_MSG_TIME_ADVANCED. Other windows' changes and the overlay's own stores are
            // ignored.
            if (m && m->index == o->windowIndex && !o->waiting && !o->saving) StartWaiting(*o);
        }
        break;
    case UI_PLACE_MSG_END: {
        // The chain runs first, because after FrameDestroy there is no frame left for it to work
        // on.
        const uint32_t r = FrameCallNext(rec, w, l);
        FrameDestroy(frame);
        return r;
    }
    case UI_PLACE_MSG_ENABLE: FrameEnable(frame, w != 0); break;
    case UI_PLACE_MSG_IS_WAITING:
        // w is the address of the caller's uint32_t, which stays untouched when there is no state
        // to report.
        if (Overlay* o = Get(rec); o && w) *reinterpret_cast<uint32_t*>(w) = o->waiting ? 1 : 0;
        return 0;
    case FRAME_MSG_DESTROY: {
        // The older handlers see the message while the state still exists; it is deleted
        // afterwards and the pointer cleared, so that Get gives null from then on.
        const uint32_t r = FrameCallNext(rec, w, l);
        delete Get(rec);
        *rec->userData = 0;
        return r;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

FrameId UiCtlPlace(FrameId parent, uint32_t style, uint32_t childId, uint32_t windowChildId, uint32_t windowIndex) {
    // A local is enough here, since the create case copies both ids into the overlay's own state.
    const UiCtlPlaceCreate p{windowChildId, windowIndex};
    return FrameCreate(parent, style, childId, UiCtlPlaceProc, reinterpret_cast<uintptr_t>(&p), nullptr);
}

bool UiCtlPlaceIsWaiting(FrameId overlay) {
    // Starts at 0, so an overlay that gives no answer counts as not waiting.
    uint32_t waiting = 0;
    FrameSendMessage(overlay, UI_PLACE_MSG_IS_WAITING, reinterpret_cast<uintptr_t>(&waiting), 0);
    return waiting != 0;
}
