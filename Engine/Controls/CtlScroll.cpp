// The scroll bar's controller: one class per orientation over the shared
// geometry along the bar's axis. The axis starts at the top of a vertical
// bar and at the left of a horizontal one.
#include "Engine/Controls/CtlScroll.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Gr/GrProc.h"

namespace {

constexpr uint32_t kTimerRepeat = 0;
constexpr float    kUnlimited = 100000.0f;
// Seconds a part is held before its action first repeats, then between further repeats.
constexpr float    kFirstRepeat = 0.5f, kNextRepeat = 0.1f;
constexpr uint32_t kMaterialFlags = 992;
// The thumb has a layer to itself, so moving it does not repaint the track and the arrows.
constexpr uint32_t kLayerParts = 4, kLayerThumb = 5;
constexpr uint32_t kMaskParts = 1u << kLayerParts, kMaskThumb = 1u << kLayerThumb;

// Key codes of message 30.
constexpr uint32_t kKeyPageDown = 26, kKeyPageUp = 27, kKeyDown = 28, kKeyLeft = 29, kKeyRight = 30, kKeyUp = 31;

// The ease-out of the smooth scroll over its quarter second.
double Ease(double e) {
    // Gives 0 at 0 s, 0.75 at 0.125 s and 1 at 0.25 s. Past that the curve falls again, so the
    // caller must cap the time.
    const double k = 1.0 - 4.0 * e;
    return 1.0 - k * k;
}

// Holds the range, page and position and derives the geometry from them whenever it is needed.
// Mouse, keys and smooth scrolling never write the position: they notify the parent, and the
// position changes only when a set message comes in. The subclasses supply only what depends on
// the direction.
class CScrollBar {
public:
    explicit CScrollBar(FrameId frame) : frame_(frame) {}
    virtual ~CScrollBar() = default;

    // ---- the orientation's operations
    // The coordinate along the axis of a point in the bar's client space.
    virtual float AxisOf(float x, float y) const = 0;
    // The bar's length along the axis and its thickness across it.
    virtual float Length() const = 0;
    virtual float Thickness() const = 0;
    // The rectangle of the span [a, b) along the axis.
    virtual FrameRect SpanRect(float a, float b) const = 0;
    // {across, along} as a size answer.
    virtual void Answer(float* answer, float across, float along) const = 0;
    virtual float AvailableAlong(const FrameSizeQuery& q) const = 0;

    // ---- state
    FrameId  frame_;
    // The part being pressed, or none between presses; while it is the thumb, the thumb is placed
    // by the pointer and not by the position.
    uint32_t part_ = CTL_SCROLL_PART_NONE;
    // The size at the last paint, which hit tests also use; 0 before the first one.
    float    width_ = 0, height_ = 0;
    float    pointer_ = 0;
    // Distance from the thumb's leading edge to the pointer when the thumb was pressed; it keeps
    // the thumb from jumping under the pointer.
    float    grab_ = 0;
    uint32_t page_ = 0;
    uint32_t position_ = 0;
    CtlScrollRange range_{0, 0};
    bool     animating_ = false;
    // Tracks the time broadcast apart from the animation, because the registration outlasts the
    // animation until the next tick.
    bool     subscribed_ = false;
    int32_t  distance_ = 0;
    double   elapsed_ = 0;

    uint32_t Style() const { return FrameTestStyle(frame_, 0xFFFFFFFFu); }
    bool Reversed() const { return FrameTestStyle(frame_, CTL_SCROLL_REVERSED) != 0; }

    // ---- range
    uint64_t RangeLength() const { return uint64_t(range_.maximum) - range_.minimum + 1; }
    // The last allowed position: the minimum when the page covers the range.
    uint32_t LastAllowed() const {
        // For a range of 0 to 99 and a page of 10 the last allowed position is 90. The sums are in
        // 64 bits because the full 32-bit range has 2^32 positions.
        const uint64_t n = RangeLength();
        if (page_ >= n) return range_.minimum;
        return uint32_t(uint64_t(range_.maximum) + 1 - page_);
    }
    uint32_t Clamp(int64_t p) const {
        // Takes a signed 64-bit value so that a step back past 0 stops at the minimum instead of
        // wrapping to a large position.
        return uint32_t(std::clamp<int64_t>(p, range_.minimum, LastAllowed()));
    }

    // ---- geometry along the axis
    CtlScrollMetrics Metrics() const {
        // Both values start at 0, which the callers take as no answer and replace with defaults.
        CtlScrollMetrics m{0, 0};
        FrameSendMessage(frame_, CTL_SCROLL_MSG_METRICS, 0, reinterpret_cast<uintptr_t>(&m));
        return m;
    }
    struct Geometry {
        float S, L, T, t;  // length, arrow, track, thumb
        double u;          // axis units per position unit
    };
    // Example: length 200, arrows 12, range 0 to 99, page 10. The track is 176; the thumb's share
    // would be 17.6, so it is raised to 32; a position unit is (176 - 32) / 90 = 1.6. At position
    // 90 the thumb starts at 12 + 144 = 156 and ends at 188, just where the far arrow begins.
    Geometry Geo() const {
        Geometry g{};
        g.S = std::max(0.0f, Length());
        const CtlScrollMetrics m = Metrics();
        g.L = m.arrowLength > 0 ? m.arrowLength : Thickness();
        // On a very short bar the arrows share the length equally and the track becomes 0, never
        // negative.
        g.L = std::clamp(g.L, 0.0f, g.S / 2);
        g.T = g.S - 2 * g.L;
        const uint64_t n = RangeLength();
        const uint64_t p = std::max<uint32_t>(page_, 1);
        if (p < n) {
            g.t = float(double(g.T) * double(p) / double(n));
            if (g.t < 32) g.t = std::min(g.T / 2, 32.0f);
            g.u = double(g.T - g.t) / double(n - p);
        } else {
            // The page covers the whole range: the thumb fills the track and a unit is 0, which
            // DragPosition must test before dividing.
            g.t = g.T;
            g.u = 0;
        }
        return g;
    }
    // Offset from the first allowed position (mirrored when reversed).
    uint32_t Offset() const {
        // Reversed with a range of 0 to 99 and a page of 10, position 90 gives offset 0 and
        // position 0 gives 90. Both branches guard the unsigned subtraction against going below 0.
        if (Reversed()) return LastAllowed() - std::min(position_, LastAllowed());
        return position_ > range_.minimum ? position_ - range_.minimum : 0;
    }
    float ThumbLead(const Geometry& g) const {
        // During a drag the thumb follows the pointer smoothly, between whole positions too, but
        // stays inside the track.
        if (part_ == CTL_SCROLL_PART_THUMB) return std::clamp(pointer_ - grab_, g.L, g.L + g.T - g.t);
        return float(g.L + g.u * Offset());
    }
    uint32_t HitTest(float c, float* grab) const {
        // With the numbers at Geo and position 45 the thumb starts at 84: coordinate 50 is the
        // track before it, 100 the thumb with a grab of 16, and 190 the far arrow. The grab is
        // written only for a hit on the thumb.
        const Geometry g = Geo();
        if (!(c >= 0 && c <= g.S)) return CTL_SCROLL_PART_NONE;
        if (c < g.L) return CTL_SCROLL_PART_DEC_ARROW;
        if (c >= g.S - g.L) return CTL_SCROLL_PART_INC_ARROW;
        const float lead = ThumbLead(g);
        if (c < lead) return CTL_SCROLL_PART_DEC_TRACK;
        if (c > lead + g.t) return CTL_SCROLL_PART_INC_TRACK;
        if (grab) *grab = std::fabs(lead - c);
        return CTL_SCROLL_PART_THUMB;
    }
    // The position the dragged thumb's pointer coordinate stands for.
    uint32_t DragPosition(float c) const {
        const Geometry g = Geo();
        // The inverse of ThumbLead: pointer 100 with grab 16 gives (100 - 12 - 16) / 1.6 = 45,
        // rounded to the nearest position.
        const int64_t d = g.u > 0 ? int64_t(std::llround(double(c - g.L - grab_) / g.u)) : 0;
        if (Reversed()) return Clamp(int64_t(LastAllowed()) - d);
        return Clamp(int64_t(range_.minimum) + d);
    }

    // ---- notifications
    uint32_t PartCode(uint32_t part) const {
        // Indexed by part number, so the order must match the part constants. Callers first check
        // that the part is an arrow or a track piece.
        static constexpr uint32_t kCodes[] = {0, CTL_SCROLL_STEP_FORWARD, CTL_SCROLL_STEP_BACK,
                                              CTL_SCROLL_PAGE_FORWARD, CTL_SCROLL_PAGE_BACK};
        return Swap(kCodes[part]);
    }
    uint32_t Swap(uint32_t code) const {
        // Mirrors steps and pages on a reversed bar. A set-position code passes unchanged, since
        // its value has already been mirrored by DragPosition.
        if (!Reversed()) return code;
        switch (code) {
        case CTL_SCROLL_STEP_FORWARD: return CTL_SCROLL_STEP_BACK;
        case CTL_SCROLL_STEP_BACK: return CTL_SCROLL_STEP_FORWARD;
        case CTL_SCROLL_PAGE_FORWARD: return CTL_SCROLL_PAGE_BACK;
        case CTL_SCROLL_PAGE_BACK: return CTL_SCROLL_PAGE_FORWARD;
        default: return code;
        }
    }
    // The parent may destroy the bar while handling this, which deletes the object. Code that goes
    // on afterwards must keep a copy of the frame id and check it before touching any member.
    void Notify(uint32_t code, uintptr_t value = 0) { FrameNotifyParent(frame_, code, value, 0); }

    // ---- painting
    void PaintParts(uint32_t layers) {
        const Geometry g = Geo();
        const bool arrowsOnly = FrameTestStyle(frame_, CTL_SCROLL_ARROWS_ONLY);
        if ((layers & kMaskThumb) && !arrowsOnly) {
            const float lead = ThumbLead(g);
            Paint(CTL_SCROLL_ELEM_THUMB, SpanRect(lead, lead + g.t));
        }
        if (layers & kMaskParts) {
            if (!arrowsOnly) Paint(CTL_SCROLL_ELEM_TRACK, SpanRect(g.L, g.S - g.L));
            Paint(CTL_SCROLL_ELEM_DEC_ARROW, SpanRect(0, g.L));
            Paint(CTL_SCROLL_ELEM_INC_ARROW, SpanRect(g.S - g.L, g.S));
        }
    }
    void Paint(uint32_t element, const FrameRect& r) {
        // An empty span is skipped, such as the track of a bar so short that the arrows take all
        // of it.
        if (!(r.right > r.left && r.top > r.bottom) || !FrameIsValid(frame_)) return;
        FramePaint(frame_, r, element, nullptr);
    }
    void RedrawThumb() { FrameInvalidateLayers(frame_, kMaskThumb); }
};

class CVertical final : public CScrollBar {
public:
    using CScrollBar::CScrollBar;
    // Client y grows upwards while the axis runs down from the top: at height 200, y 150 is axis
    // coordinate 50.
    float AxisOf(float, float y) const override { return height_ - y; }
    float Length() const override { return height_; }
    float Thickness() const override { return width_; }
    // The ends swap for the same reason: the span 0 to 12 at height 200 becomes bottom 188, top
    // 200.
    FrameRect SpanRect(float a, float b) const override { return {0, height_ - b, width_, height_ - a}; }
    void Answer(float* answer, float across, float along) const override {
        answer[0] = across;
        answer[1] = along;
    }
    float AvailableAlong(const FrameSizeQuery& q) const override { return q.availHeight; }
};

class CHorizontal final : public CScrollBar {
public:
    using CScrollBar::CScrollBar;
    float AxisOf(float x, float) const override { return x; }
    float Length() const override { return width_; }
    float Thickness() const override { return height_; }
    FrameRect SpanRect(float a, float b) const override { return {a, 0, b, height_}; }
    void Answer(float* answer, float across, float along) const override {
        answer[0] = along;
        answer[1] = across;
    }
    float AvailableAlong(const FrameSizeQuery& q) const override { return q.availWidth; }
};

// Null for the calls outside any frame (messages 4 to 6) and before creation.
CScrollBar* Bar(const FrameMsgRecord* rec) {
    return rec->userData ? reinterpret_cast<CScrollBar*>(*rec->userData) : nullptr;
}

uint32_t ElementColor(uint32_t element) {
    switch (element) {
    case CTL_SCROLL_ELEM_INC_ARROW:
    case CTL_SCROLL_ELEM_DEC_ARROW: return 0xFF606060u;
    case CTL_SCROLL_ELEM_TRACK: return 0xFFC8C8C8u;
    default: return 0xFF808080u;
    }
}

void OnPress(CScrollBar* b, const FrameMouseRecord& m) {
    // A press takes over from a smooth scroll still under way.
    b->animating_ = false;
    b->pointer_ = b->AxisOf(m.x, m.y);
    b->part_ = b->HitTest(b->pointer_, &b->grab_);
    FrameInvalidate(b->frame_);
    if (b->part_ >= CTL_SCROLL_PART_INC_ARROW && b->part_ <= CTL_SCROLL_PART_DEC_TRACK) {
        const FrameId frame = b->frame_;
        if (b->HitTest(b->pointer_, nullptr) == b->part_) b->Notify(b->PartCode(b->part_));
        if (FrameIsValid(frame)) FrameSetTimer(frame, kTimerRepeat, kFirstRepeat);
    }
}

void OnMove(CScrollBar* b, const FrameMouseRecord& m) {
    const float c = b->AxisOf(m.x, m.y);
    if (b->part_ != CTL_SCROLL_PART_THUMB) {
        // Only remembered: the next repeat tests this point to see whether the pointer is still on
        // the pressed part.
        b->pointer_ = c;
        return;
    }
    // Compares whole positions, so the parent hears only of real changes. At 1.6 per position a
    // move from 100 to 100.5 stays at 45 and sends nothing, yet the thumb is redrawn because it
    // follows the pointer.
    const uint32_t before = b->DragPosition(b->pointer_);
    b->pointer_ = c;
    const uint32_t after = b->DragPosition(c);
    const FrameId frame = b->frame_;
    if (after != before) b->Notify(CTL_SCROLL_SET_POSITION, after);
    if (FrameIsValid(frame)) b->RedrawThumb();
}

void OnRepeat(CScrollBar* b) {
    if (b->part_ < CTL_SCROLL_PART_INC_ARROW || b->part_ > CTL_SCROLL_PART_DEC_TRACK) return;
    const FrameId frame = b->frame_;
    // Pauses while the pointer is off the pressed part. Paging also stops once the thumb has
    // reached the pointer, as the point then no longer lies on the track piece. The timer is set
    // again either way, so coming back resumes the repeat.
    if (b->HitTest(b->pointer_, nullptr) == b->part_) b->Notify(b->PartCode(b->part_));
    if (FrameIsValid(frame)) FrameSetTimer(frame, kTimerRepeat, kNextRepeat);
}

// One step of the smooth scroll. The amount of each step is the change of
// the rounded eased distance, so the steps always add up to the requested
// distance however many frames the quarter second is cut into.
void OnTime(CScrollBar* b, float dt) {
    if (!b->animating_) {
        // The broadcast is given up on the first tick after the animation ended or a press stopped
        // it.
        if (b->subscribed_) {
            FrameUnregisterBroadcast(b->frame_, FRAME_MSG_TIME_ADVANCED);
            b->subscribed_ = false;
        }
        return;
    }
    const double e0 = b->elapsed_;
    // A negative frame time counts as 0, and the cap keeps Ease on its rising part and makes the
    // last step end exactly at the full distance.
    const double e1 = std::min(e0 + double(std::max(dt, 0.0f)), double(CTL_SCROLL_SMOOTH_SECONDS));
    const int64_t d = b->distance_;
    // For a distance of 10, reaching 0.125 s gives round(7.5) = 8, and the rest of the time gives
    // 10 - 8 = 2.
    const int64_t amount = std::llround(Ease(e1) * double(d)) - std::llround(Ease(e0) * double(d));
    b->elapsed_ = e1;
    if (e1 >= CTL_SCROLL_SMOOTH_SECONDS) b->animating_ = false;
    // Sent last, with the state already stored, because the parent may destroy the bar or start
    // another smooth scroll from here. The amount is added to the current position, so the steps
    // build up only if the parent sets each position it is told.
    b->Notify(CTL_SCROLL_SET_POSITION, b->Clamp(int64_t(b->position_) + amount));
}

void ShowSpan(CScrollBar* b, const CtlScrollSpan& s) {
    const int64_t a = s.first, last = s.last, q = b->position_, p = b->page_;
    const bool before = a < q, after = q + p < last;
    // Equal means either that the span is already in view or that it sticks out at both ends;
    // neither calls for a move.
    if (before == after) return;
    // Picks the smaller move. With position 50 and page 10, span 20 to 25 goes to 20 and span 70
    // to 75 goes to 65. A span longer than the page is shown from its nearer end: 60 to 90 goes to
    // 60, and 20 to 55 goes to 45.
    const int64_t target = (before != (p < last - a)) ? a : last - p;
    b->Notify(CTL_SCROLL_SET_POSITION, b->Clamp(target));
}

}  // namespace

uint32_t CtlScrollProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    CScrollBar* b = Bar(rec);
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE:
        if (rec->style & CTL_SCROLL_HORIZONTAL) *rec->userData = reinterpret_cast<uintptr_t>(new CHorizontal(rec->frame));
        else *rec->userData = reinterpret_cast<uintptr_t>(new CVertical(rec->frame));
        break;
    case FRAME_MSG_DESTROY:
        delete b;
        *rec->userData = 0;
        // The message still travels on below, so the deleted object must not stay reachable.
        b = nullptr;
        break;
    case FRAME_MSG_PAINT_LAYER: {
        auto* paint = reinterpret_cast<FramePaintRecord*>(wparam);
        const uint32_t element = paint->layer;
        if (element < CTL_SCROLL_ELEM_INC_ARROW || element > CTL_SCROLL_ELEM_THUMB) break;
        HGrMaterial   material = GrBuildColorMaterial(ElementColor(element), kMaterialFlags, 0);
        HandleRecord* model = nullptr;
        FrameAddImage(rec->frame, {paint->left, paint->bottom, paint->right, paint->top}, material, {1, 1}, {0, 0},
                      element == CTL_SCROLL_ELEM_THUMB ? kLayerThumb : kLayerParts, paint->model ? &model : nullptr);
        HandleClose(material);
        if (paint->model) {
            paint->model = model;
            HandleClose(model);  // the layer holds its own reference
        }
        return 0;
    }
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (b) {
            // Stored before painting, since the geometry is worked out from these members.
            b->width_ = c->width;
            b->height_ = c->height;
            b->PaintParts(c->layers);
        }
        break;
    }
    case FRAME_MSG_KEY_DOWN: {
        if (!b) break;
        uint32_t code = 0;
        switch (reinterpret_cast<const FrameKeyRecord*>(wparam)->code) {
        case kKeyPageDown: code = CTL_SCROLL_PAGE_FORWARD; break;
        case kKeyPageUp: code = CTL_SCROLL_PAGE_BACK; break;
        case kKeyDown:
        case kKeyRight: code = CTL_SCROLL_STEP_FORWARD; break;
        case kKeyLeft:
        case kKeyUp: code = CTL_SCROLL_STEP_BACK; break;
        default: break;
        }
        // Keys are translated as for a normal bar first and mirrored afterwards, so a reversed bar
        // needs no key table of its own.
        if (code) b->Notify(b->Swap(code));
        break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        // Starts only when the left button is the sole one held.
        if (b && m->button == FRAME_BUTTON_LEFT && m->held == FRAME_MOUSE_LEFT) OnPress(b, *m);
        break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        if (b && (m->held & FRAME_MOUSE_LEFT) && b->part_ != CTL_SCROLL_PART_NONE) OnMove(b, *m);
        break;
    }
    case FRAME_MSG_MOUSE_UP: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        if (b && m->button == FRAME_BUTTON_LEFT) {
            // With no part pressed, the thumb is drawn from the position again, wherever the drag
            // had left it.
            b->part_ = CTL_SCROLL_PART_NONE;
            FrameInvalidate(rec->frame);
            FrameKillTimer(rec->frame, kTimerRepeat);
        }
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        if (!b) break;
        const CtlScrollMetrics m = b->Metrics();
        const float across = m.thickness > 0 ? m.thickness : 12.0f;
        float along = m.arrowLength > 0 ? 2 * m.arrowLength : 24.0f;
        // The frame system asks with 100000 for an unlimited length.
        const float avail = b->AvailableAlong(*q);
        // Fills the length on offer but never asks for less than both arrows: 300 on offer gives
        // 300, 10 gives 24. With an unlimited offer or the arrows-only style the arrows alone
        // decide.
        if (!(rec->style & CTL_SCROLL_ARROWS_ONLY) && avail < kUnlimited) along = std::max(along, avail);
        b->Answer(q->answer, across, along);
        return 0;
    }
    case FRAME_MSG_TIMER:
        if (b && reinterpret_cast<const FrameTimerInfo*>(wparam)->timerId == kTimerRepeat) OnRepeat(b);
        break;
    case FRAME_MSG_TIME_ADVANCED:
        if (b) OnTime(b, reinterpret_cast<const FrameTimeRecord*>(wparam)->rawSeconds);
        break;
    case CTL_SCROLL_MSG_GET_PART:
    case CTL_SCROLL_MSG_GET_PAGE:
    case CTL_SCROLL_MSG_GET_POS: {
        ASSERT(lparam != 0);
        // The answer is written as a full uintptr_t, so the caller's variable must be that wide,
        // as in CtlScrollIsNeeded.
        const uint32_t v = rec->msg == CTL_SCROLL_MSG_GET_PART ? b->part_
                           : rec->msg == CTL_SCROLL_MSG_GET_PAGE ? b->page_
                                                                  : b->position_;
        *reinterpret_cast<uintptr_t*>(lparam) = v;
        return 0;
    }
    case CTL_SCROLL_MSG_GET_RANGE:
        ASSERT(lparam != 0);
        *reinterpret_cast<CtlScrollRange*>(lparam) = b->range_;
        return 0;
    case CTL_SCROLL_MSG_SMOOTH:
        // The distance is signed, negative for back. A new request replaces a running one: what
        // was left of the old distance is dropped and the time starts again.
        b->distance_ = int32_t(intptr_t(wparam));
        b->elapsed_ = 0;
        b->animating_ = true;
        if (!b->subscribed_) {
            FrameRegisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
            b->subscribed_ = true;
        }
        return 0;
    case CTL_SCROLL_MSG_SHOW_SPAN: {
        const auto* span = reinterpret_cast<const CtlScrollSpan*>(wparam);
        ASSERT(span != nullptr && span->last >= span->first);
        ShowSpan(b, *span);
        return 0;
    }
    case CTL_SCROLL_MSG_SET_PAGE:
        // A page of 0 is raised to 1. A larger page lowers the last allowed position, so the
        // position is clamped again: with range 0 to 99, going from page 10 to 20 moves position
        // 90 to 80.
        b->page_ = uint32_t(std::clamp<uintptr_t>(wparam, 1, UINT32_MAX));
        b->position_ = b->Clamp(b->position_);
        b->RedrawThumb();
        return 0;
    case CTL_SCROLL_MSG_SET_POS:
        // Set messages send no notification, so a parent can answer a position notification with
        // this one without starting a loop.
        b->position_ = b->Clamp(int64_t(std::min<uintptr_t>(wparam, UINT32_MAX)));
        b->RedrawThumb();
        return 0;
    case CTL_SCROLL_MSG_SET_RANGE: {
        const auto* r = reinterpret_cast<const CtlScrollRange*>(wparam);
        ASSERT(r != nullptr && r->maximum >= r->minimum);
        // The range has to be stored first, because Clamp reads it.
        b->range_ = *r;
        b->position_ = b->Clamp(b->position_);
        b->RedrawThumb();
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

bool CtlScrollIsNeeded(FrameId bar) {
    CtlScrollRange r{0, 0};
    CtlScrollGetRange(&r, bar);
    uintptr_t page = 0;
    FrameSendMessage(bar, CTL_SCROLL_MSG_GET_PAGE, 0, reinterpret_cast<uintptr_t>(&page));
    // A bar is needed when the page is shorter than the range: for 0 to 99, a page of 99 needs one
    // and a page of 100 does not. The length is taken in 64 bits so that the full range does not
    // come out as 0.
    return uint64_t(page) < uint64_t(r.maximum) - r.minimum + 1;
}

void CtlScrollGetRange(CtlScrollRange* out, FrameId bar) {
    ASSERT(out != nullptr);
    FrameSendMessage(bar, CTL_SCROLL_MSG_GET_RANGE, 0, reinterpret_cast<uintptr_t>(out));
}
