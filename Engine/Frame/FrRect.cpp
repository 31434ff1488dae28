// Frame rectangles: anchored placement relative to the parent's client
// area, the layout queue and pass that turn placements into the outer,
// client and clip rectangles, measuring, the placement helpers for code that
// lays out controls by hand, the hit test of one frame, coordinate mapping
// and pixel snapping. UI units, origin bottom-left, y upwards; rectangles
// are {left, bottom, right, top}.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"

using namespace IFrame;

namespace {

// An edge that moves by less than this in UI units counts as unmoved: the stored rectangle keeps
// its old value and nobody is told. The comparison is against the stored value, so several small
// steps add up until they reach 0.1 and are then applied together.
constexpr float kTolerance = 0.1f;
enum { L = 0, B = 1, R = 2, T = 3 };

// The layout queue: frames in the order they were queued.
List& Queue() {
    // The list works on CRect items through the link at this offset, so ListHead yields a CRect
    // and the frame is found through its owner field.
    static List q{static_cast<uint32_t>(offsetof(CRect, queueLink))};
    return q;
}

CFrame* RectOwner(CRect* r) { return r->owner; }

bool Live(FrameId id) { return FrameIsValid(id); }

float Width(const float r[4]) { return r[R] - r[L]; }
float Height(const float r[4]) { return r[T] - r[B]; }

// A difference of exactly the tolerance counts as a change; one that is not a number does not.
bool Differs(float a, float b) { return std::fabs(a - b) >= kTolerance; }
bool RectDiffers(const float a[4], const float b[4]) {
    return Differs(a[0], b[0]) || Differs(a[1], b[1]) || Differs(a[2], b[2]) || Differs(a[3], b[3]);
}

void Screen(float out[4]) {
    out[L] = 0.0f;
    out[B] = 0.0f;
    out[R] = g_sys.W;
    out[T] = g_sys.H;
}

bool IsPopupOrOverlay(const CFrame* f) { return (f->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)) != 0; }

// The parent's client size (the screen's for the root).
void ParentClientSize(const CFrame* f, float* w, float* h) {
    const CFrame* p = f->relation.parent;
    if (!p) {
        *w = g_sys.W;
        *h = g_sys.H;
        return;
    }
    *w = Width(p->rect.client);
    *h = Height(p->rect.client);
}

// The placed rectangle relative to the parent's client origin.
void Placed(const FramePlacement& p, float W, float H, float out[4]) {
    float l, r, b, t;
    // The same two fields mean different distances by anchor. In a parent 100 wide: stretched with
    // 10 and 20 gives 10..80, left with 10 and 30 gives 10..30, right with left=30 and right=10
    // gives 70..90, centred with 20 and 20 gives 30..70. A stretched frame whose parent is too
    // narrow gets width 0, not a negative one.
    switch (p.anchors & (FRAME_ANCHOR_LEFT | FRAME_ANCHOR_RIGHT)) {
    case FRAME_ANCHOR_LEFT | FRAME_ANCHOR_RIGHT: l = p.left; r = std::max(p.left, W - p.right); break;
    case FRAME_ANCHOR_LEFT: l = p.left; r = p.right; break;
    case FRAME_ANCHOR_RIGHT: l = W - p.left; r = W - p.right; break;
    default: l = W / 2 - p.left; r = W / 2 + p.right; break;
    }
    // Vertically the high edge is the top: anchored there in a parent 100 high, bottom=30 and
    // top=10 give 70..90, both counted down from the top edge.
    switch (p.anchors & (FRAME_ANCHOR_BOTTOM | FRAME_ANCHOR_TOP)) {
    case FRAME_ANCHOR_BOTTOM | FRAME_ANCHOR_TOP: b = p.bottom; t = std::max(p.bottom, H - p.top); break;
    case FRAME_ANCHOR_BOTTOM: b = p.bottom; t = p.top; break;
    case FRAME_ANCHOR_TOP: b = H - p.bottom; t = H - p.top; break;
    default: b = H / 2 - p.bottom; t = H / 2 + p.top; break;
    }
    // An inverted pair collapses onto the right or top edge. The resulting size 0 has a meaning
    // for ComputeOuter: that axis is taken from the form or measured.
    out[L] = std::min(l, r);
    out[B] = std::min(b, t);
    out[R] = r;
    out[T] = t;
}

// Placement from a bottom-left corner and size for the given anchors.
void FromCorner(FramePlacement* p, float x, float y, float w, float h, uint32_t anchors, float W, float H) {
    // Exact inverse of Placed for rectangles that are not inverted. The whole anchor word is
    // stored, including bits the two switches ignore, such as FRAME_ANCHOR_FORM, which
    // ComputeOuter tests later.
    p->anchors = anchors;
    switch (anchors & (FRAME_ANCHOR_LEFT | FRAME_ANCHOR_RIGHT)) {
    case FRAME_ANCHOR_LEFT | FRAME_ANCHOR_RIGHT: p->left = x; p->right = W - x - w; break;
    case FRAME_ANCHOR_LEFT: p->left = x; p->right = x + w; break;
    // With W = 100, x = 70 and w = 20 this stores right = 10 and left = 30, which Placed turns
    // back into 70..90.
    case FRAME_ANCHOR_RIGHT: p->right = W - x - w; p->left = W - x; break;
    // The left field grows towards the left of the centre and the right field towards the right: x
    // = 30 and w = 40 in a width of 100 store 20 and 20.
    default: p->left = W / 2 - x; p->right = x + w - W / 2; break;
    }
    switch (anchors & (FRAME_ANCHOR_BOTTOM | FRAME_ANCHOR_TOP)) {
    case FRAME_ANCHOR_BOTTOM | FRAME_ANCHOR_TOP: p->bottom = y; p->top = H - y - h; break;
    case FRAME_ANCHOR_BOTTOM: p->bottom = y; p->top = y + h; break;
    case FRAME_ANCHOR_TOP: p->top = H - y - h; p->bottom = H - y; break;
    default: p->bottom = H / 2 - y; p->top = y + h - H / 2; break;
    }
}

// Whether a placement from a corner needs the parent's client size: every
// anchoring but to the left and bottom edges measures from the far edge or
// the centre.
bool CornerNeedsParentSize(uint32_t anchors) {
    return (anchors & (FRAME_ANCHOR_LEFT | FRAME_ANCHOR_RIGHT)) != FRAME_ANCHOR_LEFT ||
           (anchors & (FRAME_ANCHOR_BOTTOM | FRAME_ANCHOR_TOP)) != FRAME_ANCHOR_BOTTOM;
}

// A pending corner placement becomes the placement, against the parent's
// client size as it is now.
void ResolveCorner(CFrame* f) {
    // The anchors were already put into the placement when the corner was stored, so only the four
    // distances are filled in. From here on the frame follows its parent's later size changes
    // through those distances, and a second call does nothing.
    CRect& r = f->rect;
    if (!r.cornerPending) return;
    float W, H;
    ParentClientSize(f, &W, &H);
    FromCorner(&r.placement, r.corner[0], r.corner[1], r.corner[2], r.corner[3], r.placement.anchors, W, H);
    r.cornerPending = false;
}

// One axis of a pending corner {position, size} given a new size, keeping
// what the anchors keep: the low edge, the high edge or the centre; a frame
// stretched between both edges keeps its size.
void ResizeCornerAxis(float* pos, float* size, float v, uint32_t anchors, uint32_t low, uint32_t high) {
    // A negative size becomes 1 rather than 0, because 0 asks for an automatic size. SetAxis
    // follows the same rule.
    if (v < 0) v = 1;
    const uint32_t a = anchors & (low | high);
    if (a == (low | high)) return;
    // The position is moved from the old size, so the size must be written last. At position 70
    // with size 20, a new size of 30 gives position 60 when the high edge (90) is kept; at
    // position 30 with size 40, a new size of 20 gives position 40 when the centre (50) is kept.
    if (a == high) *pos += *size - v;
    else if (a != low) *pos += (*size - v) / 2;
    *size = v;
}

// The handler writes left, bottom, right and top into the zeroed array, so a frame that does not
// answer has no insets. The frame can die in the message; callers that go on using it must check
// its id first.
FrameRect Insets(CFrame* f) {
    float in[4] = {0, 0, 0, 0};
    FrDispatch(f, FRAME_MSG_INSETS_QUERY, reinterpret_cast<uintptr_t>(in), 0);
    return {in[0], in[1], in[2], in[3]};
}

// Each axis is decided alone: 0 in the frame's own minimum means unset there and lets the form's
// minimum through.
FrameSize MinSize(CFrame* f) {
    FrameSize own{float(f->rect.minSize[0]), float(f->rect.minSize[1])};
    if (own.width != 0 && own.height != 0) return own;
    const FrameSize form = FrameFormGetMinSize(f->messages.id);
    if (own.width == 0) own.width = form.width;
    if (own.height == 0) own.height = form.height;
    return own;
}

// Measuring: the frame may die in its message 52 ({0, 0} then).
FrameSize Measure(CFrame* f, FrameSize avail) {
    const FrameId id = f->messages.id;
    const FrameSize mn = MinSize(f);
    // An available size of 0 or less means no limit, expressed as 100000. A limit below the
    // minimum is raised to it, since the frame will get at least that much: 50 available with a
    // minimum of 80 is measured for 80.
    float aw = avail.width > 0 ? std::max(avail.width, mn.width) : 100000.0f;
    float ah = avail.height > 0 ? std::max(avail.height, mn.height) : 100000.0f;
    const FrameRect in = Insets(f);
    if (!Live(id)) return {0, 0};
    // The message and the layout nodes work in client units, so the insets come off here and are
    // added back to the result. A limit of 80 with insets of 5 on both sides asks for 70.
    aw = std::max(0.0f, aw - in.left - in.right);
    ah = std::max(0.0f, ah - in.bottom - in.top);
    float answer[2] = {0, 0};
    FrameSizeQuery q{aw, ah, answer};
    FrDispatch(f, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
    if (!Live(id)) return {0, 0};
    // The sources are tried in order, each filling just the axes still 0: the frame's own answer,
    // the form's design size cut to the available space, then the layout nodes.
    if (answer[0] == 0 || answer[1] == 0) {
        const FrameSize form = FrameFormGetDesignSize(id);
        if (answer[0] == 0) answer[0] = std::min(form.width, aw);
        if (answer[1] == 0) answer[1] = std::min(form.height, ah);
    }
    if (answer[0] == 0 || answer[1] == 0) {
        const FrameSize nodes = FrameLayoutNodesMeasure(id, {aw, ah});
        if (answer[0] == 0) answer[0] = nodes.width;
        if (answer[1] == 0) answer[1] = nodes.height;
    }
    return {answer[0] + in.left + in.right, answer[1] + in.bottom + in.top};
}

// The outer rectangle the layout pass gives the frame; false when the frame
// died while being measured.
bool ComputeOuter(CFrame* f, float out[4]) {
    CFrame* p = f->relation.parent;
    // The root has no placement of its own and takes the whole screen.
    if (!p) {
        Screen(out);
        return true;
    }
    // A covering frame copies the parent's client rectangle as it is: placement, minimum size and
    // scroll offset play no part.
    if (f->style & FRAME_STYLE_COVER_PARENT) {
        for (int i = 0; i < 4; ++i) out[i] = p->rect.client[i];
        return true;
    }
    const FrameId id = f->messages.id;
    ResolveCorner(f);  // the parent has been placed: its client size is known
    const float PW = Width(p->rect.client), PH = Height(p->rect.client);
    float pl[4];
    Placed(f->rect.placement, PW, PH, pl);
    const float placedH = pl[T] - pl[B];
    float w = pl[R] - pl[L], h = placedH;
    // A placed size of 0 on an axis means automatic. The form is asked first, and measuring, which
    // sends messages to the frame, is done just for what is still 0.
    if (w == 0 || h == 0) {
        const FrameSize form = FrameFormGetSize(id, {std::round(PW), std::round(PH)});
        if (w == 0) w = form.width;
        if (h == 0) h = form.height;
    }
    if (w == 0 || h == 0) {
        // A known axis is passed on as the limit, so that for example a text frame of fixed width
        // can answer the height it needs at that width. The unknown axis is limited by the screen.
        const FrameSize m = Measure(f, {w != 0 ? w : g_sys.W, h != 0 ? h : g_sys.H});
        if (!Live(id)) return false;
        if (w == 0) w = m.width;
        if (h == 0) h = m.height;
    }
    const FrameSize mn = MinSize(f);
    // The minimum is applied after every source of size, explicit placements included; measuring
    // uses it just to raise the limit.
    w = std::max(w, mn.width);
    h = std::max(h, mn.height);
    float x, y;
    if (!(f->rect.placement.anchors & FRAME_ANCHOR_FORM)) {
        x = pl[L];
        y = pl[B];
        // With no placed height, the placed bottom is really the top edge, and the frame must hang
        // down from it. In a parent 100 high with bottom = top = 10 the edge is at 90, and a found
        // height of 20 gives y = 70.
        if ((f->rect.placement.anchors & FRAME_ANCHOR_TOP) && placedH == 0) y = pl[B] - h;
    } else {
        FramePoint fp{0, 0};
        // Forms count positions from the top left downwards, so both the parent's corner handed in
        // and the answer are flipped. With PH = 200, an answer of fp.y = 10 and h = 30 gives y =
        // 160.
        const FramePoint parentTopLeft{std::round(p->rect.client[L]), std::round(g_sys.H - p->rect.client[T])};
        if (FrameFormGetPosition(id, parentTopLeft, {PW, PH}, {w, h}, &fp)) {
            x = fp.x;
            y = PH - fp.y - h;
        } else {
            x = y = 0;
        }
    }
    // A frame that is both modal and popup is centred on the screen. Its x and y are screen
    // coordinates at once, whereas the other branch has to add the parent's client origin and
    // scroll offset.
    if ((f->style & (FRAME_STYLE_MODAL | FRAME_STYLE_POPUP)) == (FRAME_STYLE_MODAL | FRAME_STYLE_POPUP)) {
        x = g_sys.W / 2 - w / 2;
        y = g_sys.H / 2 - h / 2;
    } else {
        x += p->rect.client[L] + float(p->rect.scroll[0]);
        y += p->rect.client[B] + float(p->rect.scroll[1]);
    }
    out[L] = x;
    out[B] = y;
    out[R] = x + w;
    out[T] = y + h;
    return true;
}

// Rectangles that merely touch do not overlap, but an empty one strictly inside the other does, so
// a zero-sized frame within its region is not marked clipped.
bool Overlaps(const float a[4], const float b[4]) {
    return a[L] < b[R] && a[R] > b[L] && a[B] < b[T] && a[T] > b[B];
}

// Children go to the end of the queue and are handled later in the same pass, after this frame is
// finished. No relayout is requested, so a child whose client size stays the same gets no client
// message.
void QueueChildren(CFrame* f) {
    for (auto* c = static_cast<CRelation*>(ListHead(&f->relation.created)); c;
         c = static_cast<CRelation*>(ListNext(&f->relation.created, c)))
        FrRectQueue(c->self, false);
}

// Applies an outer rectangle; false when the frame died on the way.
bool Apply(CFrame* f, float Rr[4]) {
    // The id is taken first because several steps below send messages in which the frame can die;
    // after each of them the id is tested before the frame is touched again.
    const FrameId id = f->messages.id;
    CFrame* p = f->relation.parent;
    // 1. Popups stay on the screen.
    if (f->style & FRAME_STYLE_POPUP) {
        // The popup is shifted back with its size kept, and the clamps further down cut it just
        // when it is larger than the screen. On a screen 100 wide, 50..120 becomes 30..100, while
        // 50..200 is shifted to -50..100 and then cut to 0..100.
        if (Rr[L] < 0) {
            Rr[R] -= Rr[L];
            Rr[L] = 0;
        } else if (Rr[R] > g_sys.W) {
            const float d = Rr[R] - g_sys.W;
            Rr[L] -= d;
            Rr[R] -= d;
        }
        if (Rr[B] < 0) {
            Rr[T] -= Rr[B];
            Rr[B] = 0;
        } else if (Rr[T] > g_sys.H) {
            const float d = Rr[T] - g_sys.H;
            Rr[B] -= d;
            Rr[T] -= d;
        }
        Rr[L] = std::max(Rr[L], 0.0f);
        Rr[B] = std::max(Rr[B], 0.0f);
        Rr[R] = std::min(Rr[R], g_sys.W);
        Rr[T] = std::min(Rr[T], g_sys.H);
    }
    // 2.
    CRect& r = f->rect;
    bool outerChanged = false, sizeChanged = false;
    if (RectDiffers(Rr, r.outer)) {
        outerChanged = true;
        // Must be compared before the new rectangle is stored. A pure move leaves this false,
        // which selects a different content notice below.
        sizeChanged = Differs(Width(Rr), Width(r.outer)) || Differs(Height(Rr), Height(r.outer));
        for (int i = 0; i < 4; ++i) r.outer[i] = Rr[i];
    }
    // 3. Clip test against the region the parent gives.
    float region[4];
    FrRectParentClip(f, region);
    const bool visible = Overlaps(r.outer, region);
    // Equality means the flag is out of date: visible yet marked clipped, or outside the region
    // and not marked. The state change then flips it; in the other two cases nothing is sent.
    if (visible == ((f->state & FRAME_STATE_CLIPPED) != 0)) {
        FrStateChange(f, 0, 0, FRAME_STATE_CLIPPED);
        if (!Live(id)) return false;
    }
    // 4. Client rectangle from the insets.
    const FrameRect in = Insets(f);
    if (!Live(id)) return false;
    // Insets wider than the frame would invert the client rectangle, so the low edges are pulled
    // to the high ones. A frame 0..10 with insets of 8 on both sides gets 8..2, which becomes an
    // empty 2..2.
    float a[4] = {r.outer[L] + in.left, r.outer[B] + in.bottom, r.outer[R] - in.right, r.outer[T] - in.top};
    a[L] = std::min(a[L], a[R]);
    a[B] = std::min(a[B], a[T]);
    bool clientChanged = false, clientSizeChanged = false;
    if (RectDiffers(a, r.client)) {
        clientChanged = true;
        clientSizeChanged = Differs(Width(a), Width(r.client)) || Differs(Height(a), Height(r.client));
        for (int i = 0; i < 4; ++i) r.client[i] = a[i];
    }
    // 5. Clip rectangle.
    float c[4];
    if (!p) {
        Screen(c);
    } else if ((f->style & FRAME_STYLE_CLIP_CHILDREN) || (f->state & FRAME_STATE_SCROLLED)) {
        c[L] = std::max(p->rect.clip[L], r.client[L]);
        c[B] = std::max(p->rect.clip[B], r.client[B]);
        c[R] = std::min(p->rect.clip[R], r.client[R]);
        c[T] = std::min(p->rect.clip[T], r.client[T]);
    } else if (IsPopupOrOverlay(f)) {
        Screen(c);
    } else {
        for (int i = 0; i < 4; ++i) c[i] = p->rect.clip[i];
    }
    // An empty intersection is stored as zero width or height instead of an inverted rectangle, so
    // width and height of the clip are never negative.
    c[L] = std::min(c[L], c[R]);
    c[B] = std::min(c[B], c[T]);
    bool clipChanged = false;
    if (RectDiffers(c, r.clip)) {
        clipChanged = true;
        for (int i = 0; i < 4; ++i) r.clip[i] = c[i];
        // Marks the pixel-snapped copy as stale; FrRectSnappedClip computes it again when next
        // asked.
        r.snappedFor = 0;
    }
    // 6. Content, and the children when the client or clip moved.
    FrameContentOnRect(id, sizeChanged ? 2 : 3);
    // The content gets at most one client notice, 0 for a new client size and otherwise 1 for a
    // moved client or a changed clip, in addition to the outer notice above.
    if (clientSizeChanged) FrameContentOnRect(id, 0);
    else if (clientChanged || clipChanged) FrameContentOnRect(id, 1);
    // Children are placed relative to this client rectangle and inherit this clip, so either
    // change makes their rectangles out of date. A change to the outer rectangle alone does not
    // concern them.
    if (clientChanged || clipChanged) {
        QueueChildren(f);
        FrCacheOnMoved(f, true);  // the children's frame viewports are this clip
    } else if (outerChanged) {
        FrCacheOnMoved(f, false);
    }
    // 7.
    if (clientSizeChanged || (f->state & FRAME_STATE_RELAYOUT)) {
        // The flag is cleared before the message, so that a relayout requested from inside the
        // handler sets it anew and is not lost.
        FrStateChange(f, 0, FRAME_STATE_RELAYOUT, 0);
        // After the client size come the outer edges relative to the client origin. A frame 100
        // wide with insets of 5 on both sides reports a width of 90, a left of -5 and a right of
        // 95.
        FrameClientInfo info{Width(r.client), Height(r.client), r.outer[L] - r.client[L],
                             r.outer[B] - r.client[B], r.outer[R] - r.client[L], r.outer[T] - r.client[B]};
        FrDispatch(f, FRAME_MSG_CLIENT_RECT, reinterpret_cast<uintptr_t>(&info), 0);
        if (!Live(id)) return false;
    }
    // 8 and 9.
    if (!outerChanged && (f->state & FRAME_STATE_PLACED)) return true;
    if (!p) return true;
    FrameMoveInfo move{r.outer[L] - p->rect.client[L], r.outer[B] - p->rect.client[B], Width(r.outer),
                       Height(r.outer), Width(p->rect.client), Height(p->rect.client)};
    FrDispatch(f, FRAME_MSG_MOVED, reinterpret_cast<uintptr_t>(&move), 0);
    return Live(id);
}

// Puts a whole subtree back to the unplaced state. Each parent is queued before its children, so
// the pass reaches it first and has a client rectangle ready for them. Zeroed rectangles make the
// next placement count as a change.
void ResetTree(CFrame* f) {
    FrStateChange(f, 0, FRAME_STATE_PLACED, 0);
    for (int i = 0; i < 4; ++i) f->rect.outer[i] = f->rect.client[i] = f->rect.clip[i] = 0;
    f->rect.snappedFor = 0;
    FrRectQueue(f, false);
    for (auto* c = static_cast<CRelation*>(ListHead(&f->relation.created)); c;
         c = static_cast<CRelation*>(ListNext(&f->relation.created, c)))
        ResetTree(c->self);
}

void ParentStep(CFrame* f) {
    CFrame* p = f->relation.parent;
    if (!p) return;
    // FrameUpdateLayout begins with the parent's own ParentStep, so the update climbs as long as
    // frames carry this style. It sends notifications, hence the parent is tested again before it
    // is queued.
    if (f->style & FRAME_STYLE_PLACE_PARENT) FrameUpdateLayout(p->messages.id);
    if ((f->style & FRAME_STYLE_QUEUE_PARENT) && FrameIsValid(p->messages.id)) FrRectQueue(p, true);
}

CFrame* FrameOrRoot(FrameId id) {
    if (id) return FrameFromId(id);
    CFrame* root = FrRootOrNull();
    ASSERT(root != nullptr);
    return root;
}

}  // namespace

namespace IFrame {

void FrRectOnCreate(CFrame* f) {
    // The owner must be set before the frame is queued: the pass gets from the queued record to
    // its frame through this field.
    f->rect.owner = f;
    FrRectQueue(f, false);
    ParentStep(f);
}

void FrRectOnDestroy(CFrame* f, CFrame* parent) {
    // Comes first, because a record left in the queue would lead the next pass to a frame that no
    // longer exists.
    if (ListLinkIsLinked(&f->rect.queueLink)) ListUnlink(&Queue(), &f->rect);
    // A parent that is gone or being destroyed itself is not laid out again for the loss of a
    // child.
    if (!parent || !FrameIsValid(parent->messages.id) || (parent->state & FRAME_STATE_DESTROYING)) return;
    if (f->style & FRAME_STYLE_PLACE_PARENT) FrameUpdateLayout(parent->messages.id);
    if ((f->style & FRAME_STYLE_QUEUE_PARENT) && FrameIsValid(parent->messages.id)) FrRectQueue(parent, true);
}

void FrRectOnMove(CFrame* f) {
    // Frames are placed only under placed parents (FrameRunLayout), so the
    // subtree of an unplaced frame is unplaced already: the frame alone is
    // reset and queued.
    if (f->state & FRAME_STATE_PLACED) {
        ResetTree(f);
        return;
    }
    for (int i = 0; i < 4; ++i) f->rect.outer[i] = f->rect.client[i] = f->rect.clip[i] = 0;
    f->rect.snappedFor = 0;
    FrRectQueue(f, false);
}

// Does for a parent what ParentStep does for a single child, with the style bits handed in by the
// caller instead of read from a frame.
void FrRectOnChildrenChanged(CFrame* parent, uint32_t childStyles) {
    const FrameId id = parent->messages.id;
    if (!FrameIsValid(id) || (parent->state & FRAME_STATE_DESTROYING)) return;
    if (childStyles & FRAME_STYLE_PLACE_PARENT) FrameUpdateLayout(id);
    if ((childStyles & FRAME_STYLE_QUEUE_PARENT) && FrameIsValid(id)) FrRectQueue(parent, true);
}

void FrRectQueue(CFrame* f, bool request) {
    // A frame is in the queue at most once. Queuing it again moves it to the end, behind whatever
    // was queued in the meantime.
    if (ListLinkIsLinked(&f->rect.queueLink)) ListUnlink(&Queue(), &f->rect);
    ListInsert(&Queue(), &f->rect, LIST_BEFORE, nullptr);
    // With a request the client message is sent in the next pass even if the client size stays the
    // same; without one it depends on a size change.
    if (request && !(f->state & FRAME_STATE_RELAYOUT)) FrStateChange(f, FRAME_STATE_RELAYOUT, 0, 0);
}

// Grows a rectangle outwards to whole pixels. With a pixel of 0.5 units, 10.2..20.3 becomes
// 10..20.5. The hundredth of a pixel absorbs rounding errors, so an edge that is a hair off a
// pixel line does not gain a whole extra pixel.
void FrRectSnapOut(const float in[4], float out[4]) {
    const float P = g_sys.P;
    out[L] = std::floor(in[L] / P + 0.01f) * P;
    out[B] = std::floor(in[B] / P + 0.01f) * P;
    out[R] = std::ceil(in[R] / P - 0.01f) * P;
    out[T] = std::ceil(in[T] / P - 0.01f) * P;
}

const float* FrRectSnappedClip(CFrame* f) {
    CRect& r = f->rect;
    // The copy is remembered together with the pixel size it was made for, so a changed pixel size
    // refreshes it on the next read without visiting the frames.
    if (r.snappedFor != g_sys.P) {
        FrRectSnapOut(r.clip, r.clipSnapped);
        r.snappedFor = g_sys.P;
    }
    return r.clipSnapped;
}

// This is the region used for visibility, hit testing and outer drawing. Popups and overlays
// escape the parent's clip and get the whole screen; the other children get the parent's clip
// snapped to pixels.
void FrRectParentClip(const CFrame* f, float out[4]) {
    CFrame* p = f->relation.parent;
    if (!p || IsPopupOrOverlay(f)) {
        Screen(out);
        return;
    }
    const float* s = FrRectSnappedClip(p);
    for (int i = 0; i < 4; ++i) out[i] = s[i];
}

uint32_t FrRectHitTest(CFrame* f, float x, float y) {
    const FrameId id = f->messages.id;
    float region[4];
    FrRectParentClip(f, region);
    // The low edges belong to the rectangle and the high ones do not, so a point on the border
    // between two neighbours hits one of them. Outside the region the frame is not even asked.
    if (!(x >= region[L] && x < region[R] && y >= region[B] && y < region[T])) return 0;
    const float* b = f->rect.outer;
    // The geometric answer is just a starting value: the handler can overwrite it through the
    // record's pointer, also for points outside the outer rectangle.
    uint32_t result = (x >= b[L] && x < b[R] && y >= b[B] && y < b[T]) ? 1 : 0;
    FrameHitRecord outer{x - b[L], y - b[B], Width(b), Height(b), &result};
    FrDispatch(f, FRAME_MSG_HIT_OUTER, reinterpret_cast<uintptr_t>(&outer), 0);
    if (!Live(id)) return 0;
    // The client handler is asked when the result is still the plain 1; any other code from the
    // outer handler is final.
    if (result == 1) {
        const float* a = f->rect.client;
        FrameHitRecord client{x - a[L], y - a[B], Width(a), Height(a), &result};
        FrDispatch(f, FRAME_MSG_HIT_CLIENT, reinterpret_cast<uintptr_t>(&client), 0);
        if (!Live(id)) return 0;
    }
    return result;
}

void FrRectToLocal(const CFrame* f, float x, float y, bool normalizeStyle, float* lx, float* ly) {
    const float* a = f->rect.client;
    *lx = x - a[L];
    *ly = y - a[B];
    // Frames with this style can get coordinates from -1 to 1 across the client area: in a width
    // of 200, x = 150 becomes 0.5. An empty axis yields 0 instead of dividing by zero.
    if (normalizeStyle && (f->style & FRAME_STYLE_CLIP_CHILDREN)) {
        const float w = Width(a), h = Height(a);
        *lx = w > 0 ? (*lx / w) * 2 - 1 : 0.0f;
        *ly = h > 0 ? (*ly / h) * 2 - 1 : 0.0f;
    }
}

}  // namespace IFrame

// ---------------------------------------------------------------- layout pass

void FrameRunLayout() {
    // Runs until the queue is empty, including frames queued while it runs. For each frame it
    // computes the outer rectangle, applies it (which queues the children if needed), arranges the
    // layout nodes in the new client area and marks the frame placed. A frame that dies on the way
    // is dropped.
    List& q = Queue();
    if (ListHead(&q)) FrNoteChange();
    while (auto* r = static_cast<CRect*>(ListHead(&q))) {
        // Taken out before any work, so that a handler which queues this frame again gets it
        // another turn.
        ListUnlink(&q, r);
        CFrame* f = RectOwner(r);
        const FrameId id = f->messages.id;
        CFrame* p = f->relation.parent;
        // Without a placed parent there is no client rectangle to measure from. The frame is
        // dropped from the queue, and the parent queues its children again when its own client or
        // clip changes on being placed.
        if (p && !(p->state & FRAME_STATE_PLACED)) continue;
        float outer[4];
        if (!ComputeOuter(f, outer)) continue;
        if (!Apply(f, outer)) continue;
        FrameLayoutNodesArrange(id, {Width(f->rect.client), Height(f->rect.client)});
        if (!Live(id)) continue;
        // Set last: Apply relies on the missing flag to recognise a first placement. The queued
        // children are taken up after this point, so they already find their parent placed.
        if (!(f->state & FRAME_STATE_PLACED)) FrStateChange(f, FRAME_STATE_PLACED, 0, 0);
    }
}

void FrameResetAllRects() {
    CFrame* root = FrRootOrNull();
    if (root) ResetTree(root);
}

// ---------------------------------------------------------------- setters

void FrameSetRectAnchored(FrameId frame, FramePoint pos, FrameSize size, uint32_t anchors) {
    CFrame* f = FrameFromId(frame);
    const CFrame* p = f->relation.parent;
    // The root fills the screen whatever its placement, so setting one is ignored.
    if (!p) return;
    CRect& r = f->rect;
    r.cornerPending = false;
    if (CornerNeedsParentSize(anchors) && !(p->state & FRAME_STATE_PLACED)) {
        // The parent's client rectangle is still zero: measured from its
        // right, top or centre now, the frame would land at the wrong place
        // once the parent has its size. The corner waits for that size.
        r.placement.anchors = anchors;
        r.corner[0] = pos.x;
        r.corner[1] = pos.y;
        r.corner[2] = size.width;
        r.corner[3] = size.height;
        r.cornerPending = true;
    } else {
        float W, H;
        ParentClientSize(f, &W, &H);
        FromCorner(&r.placement, pos.x, pos.y, size.width, size.height, anchors, W, H);
    }
    // The stored rectangles stay as they were until the next layout pass; queries of them return
    // the old values meanwhile.
    FrRectQueue(f, false);
}

void FrameSetRect(FrameId frame, FramePoint pos, FrameSize size) {
    FrameSetRectAnchored(frame, pos, size, FRAME_ANCHOR_LEFT | FRAME_ANCHOR_BOTTOM);
}

// The size the placement asks for, not the one the frame ended up with: an automatic axis stays 0,
// so moving the frame keeps it automatic.
static FrameSize PlacedSize(CFrame* f) {
    if (f->rect.cornerPending) return {f->rect.corner[2], f->rect.corner[3]};
    float W, H, pl[4];
    ParentClientSize(f, &W, &H);
    Placed(f->rect.placement, W, H, pl);
    return {pl[R] - pl[L], pl[T] - pl[B]};
}

void FrameSetPos(FrameId frame, FramePoint pos) {
    CFrame* f = FrameFromId(frame);
    // Must be read before the pending flag is cleared, because PlacedSize takes the size from the
    // waiting corner while that flag is set.
    const FrameSize s = PlacedSize(f);
    f->rect.cornerPending = false;
    f->rect.placement = {FRAME_ANCHOR_LEFT | FRAME_ANCHOR_BOTTOM, pos.x, pos.y, pos.x + s.width, pos.y + s.height};
    FrRectQueue(f, false);
}

void FrameSetPosTopDown(FrameId frame, FramePoint pos) {
    CFrame* f = FrameFromId(frame);
    const FrameSize s = PlacedSize(f);
    f->rect.cornerPending = false;
    // Both vertical fields count down from the parent's top. With pos.y = 10 and a height of 20,
    // top is 10 and bottom is 30, which in a parent 100 high is 70..90. Since no parent size is
    // needed, no corner has to wait.
    f->rect.placement = {FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP, pos.x, pos.y + s.height, pos.x + s.width, pos.y};
    FrRectQueue(f, false);
}

// Read from the rectangles of the last layout pass, so a position just set shows up only after the
// next one.
FramePoint FrameGetPosTopDown(FrameId frame) {
    CFrame* f = FrameFromId(frame);
    const CFrame* p = f->relation.parent;
    if (!p) return {0, 0};
    return {f->rect.outer[L] - p->rect.client[L], p->rect.client[T] - f->rect.outer[T]};
}

// Changes the size in placement form, keeping the edge or centre the anchors keep. A stretched
// axis is left alone, since its fields are margins and its size comes from the parent.
static void SetAxis(FramePlacement* p, float v, uint32_t low, uint32_t high, float* lo, float* hi) {
    if (v < 0) v = 1;
    const uint32_t a = p->anchors & (low | high);
    if (a == (low | high)) return;
    if (a == low) {
        *hi = *lo + v;
    } else if (a == high) {
        *lo = *hi + v;
    } else {
        // Half the difference of the two fields is how far the middle lies from the parent's
        // centre. With 10 and 30 that is 10; a new size of 20 gives 0 and 20, again centred 10
        // past the parent's centre.
        const float e = (*hi - *lo) / 2;
        *lo = v / 2 - e;
        *hi = e + v / 2;
    }
}

// A new size on one or both axes: on the placement, or on a corner still
// waiting for the parent's size.
static void Resize(CFrame* f, const float* width, const float* height) {
    CRect& r = f->rect;
    FramePlacement& p = r.placement;
    if (r.cornerPending) {
        if (width) ResizeCornerAxis(&r.corner[0], &r.corner[2], *width, p.anchors, FRAME_ANCHOR_LEFT, FRAME_ANCHOR_RIGHT);
        if (height)
            ResizeCornerAxis(&r.corner[1], &r.corner[3], *height, p.anchors, FRAME_ANCHOR_BOTTOM, FRAME_ANCHOR_TOP);
    } else {
        if (width) SetAxis(&p, *width, FRAME_ANCHOR_LEFT, FRAME_ANCHOR_RIGHT, &p.left, &p.right);
        if (height) SetAxis(&p, *height, FRAME_ANCHOR_BOTTOM, FRAME_ANCHOR_TOP, &p.bottom, &p.top);
    }
    FrRectQueue(f, false);
}

void FrameSetWidth(FrameId frame, float width) { Resize(FrameFromId(frame), &width, nullptr); }

void FrameSetHeight(FrameId frame, float height) { Resize(FrameFromId(frame), nullptr, &height); }

void FrameSetSize(FrameId frame, FrameSize size) { Resize(FrameFromId(frame), &size.width, &size.height); }

void FrameSetPlacement(FrameId frame, const FramePlacement& placement) {
    CFrame* f = FrameFromId(frame);
    // An explicit placement replaces a waiting corner, which would otherwise overwrite it in the
    // next pass.
    f->rect.cornerPending = false;
    f->rect.placement = placement;
    FrRectQueue(f, false);
}

void FrameGetPlacement(FrameId frame, FramePlacement* out) {
    CFrame* f = FrameFromId(frame);
    ASSERT(out != nullptr);
    *out = f->rect.placement;
    if (!f->rect.cornerPending) return;
    // Not placed yet: the placement as it would be against the parent's
    // client size as it is now.
    float W, H;
    ParentClientSize(f, &W, &H);
    const float* c = f->rect.corner;
    FromCorner(out, c[0], c[1], c[2], c[3], out->anchors, W, H);
}

// Limits are kept as 16-bit whole units: negative values become 0, large ones 65535, and fractions
// are dropped, so 20.7 is stored as 20.
static uint16_t U16(float v) { return uint16_t(std::clamp(v, 0.0f, 65535.0f)); }

void FrameSetMinSize(FrameId frame, FrameSize size) {
    CFrame* f = FrameFromId(frame);
    const uint16_t w = U16(size.width), h = U16(size.height);
    // Compared after the conversion, so sizes that differ just in their fraction do not queue the
    // frame.
    if (w == f->rect.minSize[0] && h == f->rect.minSize[1]) return;
    f->rect.minSize[0] = w;
    f->rect.minSize[1] = h;
    FrRectQueue(f, false);
}

void FrameSetMaxSize(FrameId frame, FrameSize size) {
    CFrame* f = FrameFromId(frame);
    const uint16_t w = U16(size.width), h = U16(size.height);
    if (w == f->rect.maxSize[0] && h == f->rect.maxSize[1]) return;
    f->rect.maxSize[0] = w;
    f->rect.maxSize[1] = h;
    FrRectQueue(f, false);
}

FrameSize FrameGetMinSize(FrameId frame) { return MinSize(FrameFromId(frame)); }

FrameSize FrameGetMaxSize(FrameId frame) {
    CFrame* f = FrameFromId(frame);
    return {float(f->rect.maxSize[0]), float(f->rect.maxSize[1])};
}

// A scroll offset in whole units, held to the 32-bit range (0 for one that
// is not a number).
static int32_t ScrollUnits(float v) {
    if (std::isnan(v)) return 0;
    // Done in double because the largest 32-bit integer has no exact float: clamping in float
    // would allow 2147483648, which does not fit the result.
    return int32_t(std::clamp(std::round(double(v)), double(INT32_MIN), double(INT32_MAX)));
}

void FrameSetScrollOffset(FrameId frame, FramePoint offset) {
    CFrame* f = FrameFromId(frame);
    const int32_t x = ScrollUnits(offset.x), y = ScrollUnits(offset.y);
    // The first call goes through even for a zero offset, because entering the scrolled state
    // changes how the frame's own clip is built.
    if ((f->state & FRAME_STATE_SCROLLED) && x == f->rect.scroll[0] && y == f->rect.scroll[1]) return;
    f->rect.scroll[0] = x;
    f->rect.scroll[1] = y;
    if (!(f->state & FRAME_STATE_SCROLLED)) {
        FrStateChange(f, FRAME_STATE_SCROLLED, 0, 0);
        // The frame is queued ahead of its children, so its new clip is there when they are
        // placed. Later offsets move just the children, which add them in ComputeOuter.
        FrRectQueue(f, false);
    }
    QueueChildren(f);
}

// ---------------------------------------------------------------- queries

void FrameGetGeometry(FrameId frame, FramePoint* pos, FrameSize* size, FrameSize* parentSize, uint32_t* anchors) {
    // Id 0 stands for the root. Each output pointer may be null if the caller does not want that
    // value.
    CFrame* f = FrameOrRoot(frame);
    const CFrame* p = f->relation.parent;
    if (pos) *pos = p ? FramePoint{f->rect.outer[L] - p->rect.client[L], f->rect.outer[B] - p->rect.client[B]}
                      : FramePoint{0, 0};
    if (size) *size = {Width(f->rect.outer), Height(f->rect.outer)};
    if (parentSize) *parentSize = p ? FrameSize{Width(p->rect.client), Height(p->rect.client)} : FrameSize{g_sys.W, g_sys.H};
    if (anchors) *anchors = f->rect.placement.anchors;
}

FrameRect FrameGetInsets(FrameId frame) { return Insets(FrameFromId(frame)); }

static FrameRect ToRect(const float r[4]) { return {r[L], r[B], r[R], r[T]}; }
FrameRect FrameGetOuterRect(FrameId frame) { return ToRect(FrameOrRoot(frame)->rect.outer); }
FrameRect FrameGetClientRect(FrameId frame) { return ToRect(FrameOrRoot(frame)->rect.client); }
FrameRect FrameGetClipRect(FrameId frame) { return ToRect(FrameOrRoot(frame)->rect.clip); }

FrameSize FrameMeasure(FrameId frame, FrameSize available) { return Measure(FrameFromId(frame), available); }

// Zero available space means no limit to Measure, so this is the size the frame would take if left
// free.
FrameSize FrameGetPreferredSize(FrameId frame) { return FrameMeasure(frame, {0, 0}); }

void FrameUpdateLayout(FrameId frame) {
    CFrame* f = FrameFromId(frame);
    // Ancestors that place or size themselves by their children are updated first. The steps here
    // run handlers, so the frame is checked after each of them.
    ParentStep(f);
    if (!FrameIsValid(frame)) return;
    if (f->relation.parent) FrameNotify(frame, FRAME_NOTIFY_LAYOUT, 0, 0);
    if (!FrameIsValid(frame)) return;
    const FrameSize placed = PlacedSize(f);
    const FrameSize form = FrameFormGetSize(frame, {0, 0});
    // The frame is queued just when an axis has no size from placement or form, as that axis is
    // measured and may now come out differently.
    if ((placed.width == 0 && form.width == 0) || (placed.height == 0 && form.height == 0)) FrRectQueue(f, false);
}

void FrameInvalidateLayout(FrameId frame) { FrRectQueue(FrameFromId(frame), true); }

// ---------------------------------------------------------------- manual placement

void FrameRectTrim(uint32_t flags, FrameRect* r, float a) {
    // Bits 1, 4, 8 and 0x10 trim bottom, left, right and top; at least one must be given. An edge
    // stops at the opposite one: trimming the left of 0..100 by 30 leaves 30..100, by 120 leaves
    // an empty 100..100.
    ASSERT(flags & 0x1Du);
    if (flags & 0x1) r->bottom = std::min(r->bottom + a, r->top);
    if (flags & 0x4) r->left = std::min(r->left + a, r->right);
    if (flags & 0x8) r->right = std::max(r->right - a, r->left);
    if (flags & 0x10) r->top = std::max(r->top - a, r->bottom);
}

void FrameRectTrimAccum(uint32_t flags, FrameRect* r, float a, FrameSize* extent) {
    const FrameRect before = *r;
    FrameRectTrim(flags, r, a);
    // Adds what was really removed, which is less than the amount asked for when the rectangle ran
    // out.
    extent->width += (before.right - before.left) - (r->right - r->left);
    extent->height += (before.top - before.bottom) - (r->top - r->bottom);
}

// Shared by placing and measuring: it finds the frame's size, aligns it in q, and with bits 0x80
// and 0x100 takes the used width or height off q for the next frame. Returns the width and hands
// the height back through usedH.
static float PlaceCore(FrameId frame, uint32_t pf, FrameRect* q, FramePlaceRequest* request, bool apply, float* usedH) {
    const uint32_t sf = request ? request->flags : 0;
    ASSERT(sf < 64);
    const float qw = q->right - q->left, qh = q->top - q->bottom;
    ASSERT(qw >= 0 && qh >= 0);
    const float availW = (sf & 0x1) ? request->width : qw;
    const float availH = (sf & 0x8) ? request->height : qh;
    const bool fixedW = (pf & 0x20) || (sf & 0x1), fixedH = (pf & 0x40) || (sf & 0x8);
    FrameSize m{0, 0};
    // Measuring sends messages to the frame, so it is skipped when both axes are already fixed by
    // a fill bit or an exact request.
    if (!(fixedW && fixedH)) m = FrameMeasure(frame, {availW, availH});
    float w, h;
    // Filling wins over the request. Of the request bits, 1 is an exact width, 2 an upper limit
    // and 4 a lower limit on the measured one; 8, 0x10 and 0x20 do the same for the height.
    if (pf & 0x20) w = qw;
    else if (sf & 0x1) w = request->width;
    else if (sf & 0x2) w = std::min(request->width, m.width);
    else if (sf & 0x4) w = std::max(request->width, m.width);
    else w = m.width;
    if (pf & 0x40) h = qh;
    else if (sf & 0x8) h = request->height;
    else if (sf & 0x10) h = std::min(request->height, m.height);
    else if (sf & 0x20) h = std::max(request->height, m.height);
    else h = m.height;
    float x = 0, y = 0;
    // Bit 2 centres on both axes but is tested last, so combined with 4 the frame sits at the left
    // and is centred vertically. An axis without an alignment or fill bit raises an assertion.
    if (pf & (0x4 | 0x20)) x = q->left;
    else if (pf & 0x8) x = q->right - w;
    else if (pf & 0x2) x = q->left + (qw - w) / 2;
    else EdAssertFail("No horizontal placement flags were specified.", __FILE__, __LINE__);
    if (pf & (0x1 | 0x40)) y = q->bottom;
    else if (pf & 0x10) y = q->top - h;
    else if (pf & 0x2) y = q->bottom + (qh - h) / 2;
    else EdAssertFail("No vertical placement flags were specified.", __FILE__, __LINE__);
    if (apply) FrameSetRect(frame, {x, y}, {w, h});
    if (pf & 0x80) {
        // A frame that fills the width leaves nothing, and the rest collapses to the centre line:
        // 0..100 becomes 50..50. Otherwise the used width comes off the side the frame sits on, so
        // bit 0x80 without filling needs 4 or 8, or the trim asserts.
        if (pf & 0x20) q->left = q->right = q->left + qw / 2;
        else FrameRectTrim(pf & (0x4 | 0x8), q, w);
    }
    if (pf & 0x100) {
        if (pf & 0x40) q->bottom = q->top = q->bottom + qh / 2;
        else FrameRectTrim(pf & (0x1 | 0x10), q, h);
    }
    if (request) {
        request->outX = x;
        request->outY = y;
        request->outWidth = w;
        request->outHeight = h;
    }
    *usedH = h;
    return w;
}

float FramePlace(FrameId frame, uint32_t placeFlags, FrameRect* q, FramePlaceRequest* request) {
    float h;
    return PlaceCore(frame, placeFlags, q, request, true, &h);
}

float FramePlaceMeasure(FrameId frame, uint32_t placeFlags, FrameRect* q, FramePlaceRequest* request, FrameSize* extent) {
    float h;
    const float w = PlaceCore(frame, placeFlags, q, request, false, &h);
    // An axis along which frames follow each other adds up, the other takes the largest. Two
    // frames of 30 by 20 and 50 by 25 measured with 0x80 alone give 80 by 25 from a zero extent.
    // Like FramePlace, this trims q.
    extent->width = (placeFlags & 0x80) ? extent->width + w : std::max(extent->width, w);
    extent->height = (placeFlags & 0x100) ? extent->height + h : std::max(extent->height, h);
    return w;
}

// ---------------------------------------------------------------- mapping and snapping

FramePoint FrameMapPoint(FrameId from, FramePoint point, FrameId to) {
    ASSERT(from != to);
    const CFrame* a = FrameOrRoot(from);
    const CFrame* b = FrameOrRoot(to);
    // Both points are relative to client origins, so the difference of the origins is added. From
    // a client at 100, 50 to one at 80, 20 the point 5, 5 becomes 25, 35.
    return {point.x + a->rect.client[L] - b->rect.client[L], point.y + a->rect.client[B] - b->rect.client[B]};
}

FramePoint FrameNormalizedToLocal(FrameId frame, FramePoint p) {
    const CFrame* f = FrameFromId(frame);
    // Reverses the -1 to 1 mapping of FrRectToLocal: -1 is the low edge, 0 the middle and 1 the
    // full client size.
    return {(p.x + 1) / 2 * Width(f->rect.client), (p.y + 1) / 2 * Height(f->rect.client)};
}

// Rounds up to a whole pixel, so a snapped length still holds its content. With a pixel of 0.5,
// 10.1 becomes 10.5, while 10 stays 10 thanks to the hundredth of slack.
float FrameSnapToPixel(float x) { return std::ceil(x / g_sys.P - 0.01f) * g_sys.P; }

FramePoint FrameSnapPoint(FramePoint p) {
    return {std::round(p.x / g_sys.P) * g_sys.P, std::round(p.y / g_sys.P) * g_sys.P};
}

// The point is in screen units, as the frames' rectangles are, not relative to the frame.
uint32_t FrameHitTest(FrameId frame, FramePoint p) { return FrRectHitTest(FrameFromId(frame), p.x, p.y); }

void IFrame::FrRectApplyDrawingTransform(CFrame* f, bool inner, HandleRecord* model, const float (*rows)[4]) {
    float r[4];
    if (inner) {
        const float* s = FrRectSnappedClip(f);
        std::copy(s, s + 4, r);
    } else {
        FrRectParentClip(f, r);
    }
    // With an empty region nothing is visible and the projection would have no extent; the model
    // then keeps its previous view and transform.
    if (!(r[R] > r[L] && r[T] > r[B])) return;
    const float* a = f->rect.client;
    // The origin is rounded to a whole pixel, so content laid out on pixels keeps its alignment
    // when the frame sits at a fraction.
    const Vec3 origin{std::round(a[L] / g_sys.P) * g_sys.P, std::round(a[B] / g_sys.P) * g_sys.P, 0.0f};
    // The engine's stacks are shared with the world view: everything set
    // here is undone before returning.
    for (uint32_t s : {GR_STACK_PROJECTION, GR_STACK_VIEW, GR_STACK_MODEL}) {
        GrTransPush(s);
        GrTransIdentity(s);
    }
    GrTransOrtho(GR_STACK_PROJECTION, GrRect{r[L], r[B], r[R], r[T]}, 1.0f);
    GrTransTranslate(GR_STACK_MODEL, origin);
    if (rows) GrTransMultiplyRows(GR_STACK_MODEL, rows[0], rows[1], rows[2]);
    // The model takes its view and transform while the stacks still hold this frame's matrices, so
    // both calls must come before the pops.
    GrModelSetView(model);
    GrModelSetTransform(model, 0);
    for (uint32_t s : {GR_STACK_PROJECTION, GR_STACK_VIEW, GR_STACK_MODEL}) GrTransPop(s, 1);
}

void FrameSetPerspective(FrameId frame, uint32_t kind, float fov, float nearDistance) {
    const CFrame* f = FrameFromId(frame);
    ASSERT(fov > 0 && nearDistance > 0);
    // Nothing is pushed or popped here: the projection stays in effect for the caller, as plain
    // identity when the clip is empty and there is no aspect to compute.
    GrTransIdentity(GR_STACK_PROJECTION);
    const float w = Width(f->rect.clip), h = Height(f->rect.clip);
    if (!(w > 0 && h > 0)) return;
    // A field of view of another kind is the one a 4:3 screen would show: it
    // becomes that screen's diagonal, which the projection keeps on any
    // aspect (so a 4:3 frame shows exactly the angle asked for).
    if (kind != GR_FOV_DIAGONAL) {
        fov = GrTransConvertFov(kind, GR_FOV_DIAGONAL, fov, 4.0f / 3.0f);
        kind = GR_FOV_DIAGONAL;
    }
    GrTransPerspective(GR_STACK_PROJECTION, kind, fov, nearDistance, w / h);
}
