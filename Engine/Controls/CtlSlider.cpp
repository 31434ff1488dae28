/*
 * Turns mouse, key and timer messages into a position on a track and tells the parent when the
 * whole value it stands for changes. CtlSliderProc dispatches to the helpers, which share one
 * heap-allocated Slider whose address sits in the frame's user data from create to destroy.
 * Position changes go through SetPosition, which clamps, repaints and notifies. Paint stores the
 * thumb size and travel that the pointer code reads later, so until the first paint the travel is
 * 0 and a pointer maps to position 0. Notifying the parent can end the frame, so code that
 * continues afterwards checks FrameIsValid first.
 */
#include "Engine/Controls/CtlSlider.h"

#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Gr/GrProc.h"

namespace {

constexpr uint32_t kLayerTrack = CTL_SLIDER_LAYER_TRACK, kLayerThumb = CTL_SLIDER_LAYER_THUMB;
constexpr uint32_t kMaskTrack = 1u << kLayerTrack, kMaskThumb = 1u << kLayerThumb;
constexpr uint32_t kTrackColour = 0xFFC8C8C8u, kThumbColour = 0xFF808080u, kMaterialFlags = 992;
constexpr uint32_t kTimerPaging = 0;
constexpr float    kFirstPagingDelay = 0.25f;
constexpr CtlSliderMetrics kDefaultMetrics{4, 16, 8};

struct Slider {
    explicit Slider(FrameId f) : frame(f) {}
    FrameId frame;
    bool    dragging = false;
    float   grab = 0;  // pointer minus thumb centre along the axis, at the start of a drag
    int32_t minimum = 0, maximum = 0;
    float   position = 0;  // 0..1
    float   target = 0;    // 0..1, the position under the pointer while paging
    float   thumbWidth = kDefaultMetrics.thumbWidth, thumbHeight = kDefaultMetrics.thumbHeight;
    // Written by Paint. Zero or negative when the thumb fills the frame, which PositionAt takes as
    // no travel.
    float   travelX = 0, travelY = 0;  // frame size minus thumb size

    bool    Vertical() const { return FrameTestStyle(frame, CTL_SLIDER_VERTICAL) != 0; }
    // The number of steps between the ends; 0 for a one-value range. In 64
    // bits: the ends may be any two 32-bit values.
    int64_t Span() const { return int64_t(maximum) - int64_t(minimum); }
    // Rounds to the nearest whole step: in the range 10..20, 0.26 gives 2.6 steps, rounded to 3,
    // so 13. The product is formed in double because the span may not fit 32 bits.
    int32_t ValueAt(float p) const {
        return int32_t(int64_t(std::llround(double(Span()) * double(p))) + minimum);
    }
    int32_t Value() const { return ValueAt(position); }
    // The inverse of ValueAt for a whole value: 13 in 10..20 gives 0.3. The span test avoids
    // dividing by zero.
    float   PositionOf(int32_t v) const {
        const int64_t span = Span();
        return span > 0 ? float(double(int64_t(v) - minimum) / double(span)) : 0.0f;
    }
    float   Travel() const { return Vertical() ? travelY : travelX; }
    // Offset of the thumb along the axis: on the whole value shown, at the
    // start of the track when the range has one value.
    float   ThumbOffset() const {
        // Goes through Value(), so the thumb sits on whole steps: position 0.26 in 10..20 with a
        // travel of 100 gives 30, not 26.
        const int64_t span = Span();
        return span > 0 ? float(double(int64_t(Value()) - minimum) * double(Travel()) / double(span)) : 0.0f;
    }
    // The position of a pointer coordinate along the axis.
    float   PositionAt(float along) const {
        // The coordinate stands for the thumb's centre, so half a thumb is taken off first. With a
        // thumb 8 wide and a travel of 100, 54 maps to (54 - 4) / 100 = 0.5.
        const float half = Vertical() ? thumbHeight / 2 : thumbWidth / 2;
        const float travel = Travel();
        if (!(travel > 0)) return 0;
        const float p = (along - half) / travel;
        // Written as a negated test so that a NaN also ends at 0.
        if (!(p > 0)) return 0;
        return p >= 1 ? 1.0f : p;
    }
    float   Along(const FrameMouseRecord& m) const { return Vertical() ? m.y : m.x; }
};

// Valid only between create and destroy; outside that the slot is empty and the assertion fires.
Slider* Get(const FrameMsgRecord* rec) {
    ASSERT(rec->userData && *rec->userData);
    return reinterpret_cast<Slider*>(*rec->userData);
}

// Sent to the slider's own frame so that a handler above can answer first; with none,
// CtlSliderProc fills in the defaults.
CtlSliderMetrics AskMetrics(FrameId frame) {
    CtlSliderMetrics m = kDefaultMetrics;
    FrameSendMessage(frame, CTL_SLIDER_METRICS, 0, reinterpret_cast<uintptr_t>(&m));
    return m;
}

// Stores a new position; the thumb is repainted when the value it shows
// changes. The frame system sets every model's transform from the frame's
// origin when it paints or moves the frame, so the thumb is moved by
// painting its layer again at its new place rather than by translating the
// model.
void SetPosition(Slider* s, float x, bool notify) {
    // Callers may pass a position beyond either end, as a paging step near the end can.
    x = x <= 0 ? 0.0f : (x >= 1 ? 1.0f : x);
    if (x == s->position) return;
    const int32_t old = s->Value();
    // The fraction is kept even when the whole value stays the same: in 0..10, going from 0.31 to
    // 0.34 shows 3 both times and neither repaints nor notifies.
    s->position = x;
    const int32_t now = s->Value();
    if (now != old) FrameInvalidateLayers(s->frame, kMaskThumb);
    // Must stay last: the parent may destroy the frame in its handler, and that deletes s.
    if (notify && now != old) FrameNotifyParent(s->frame, CTL_SLIDER_CHANGED, uintptr_t(intptr_t(now)), 0);
}

// One step of n values toward the target, taken only when it brings the
// position nearer. A one-value range has nowhere to go.
bool StepTowardTarget(Slider* s, uint32_t n) {
    const int64_t span = s->Span();
    if (span <= 0) return false;
    const double d = double(n) / double(span);
    const double candidate = s->target > s->position ? s->position + d : s->position - d;
    // Ends the walk instead of swinging around the target. In 0..10 at 0.3 with target 0.34, the
    // step to 0.4 would be 0.06 away instead of 0.04, so it is refused; callers set the timer
    // again only after a step was taken.
    if (!(std::fabs(candidate - s->target) < std::fabs(double(s->position) - s->target))) return false;
    SetPosition(s, float(candidate), true);
    return true;
}

void StepValue(Slider* s, int32_t delta) {
    // Added in 64 bits so that a step at the 32-bit limits cannot overflow. A step past an end is
    // dropped, not clamped.
    const int64_t v = int64_t(s->Value()) + delta;
    if (v < s->minimum || v > s->maximum) return;
    SetPosition(s, s->PositionOf(int32_t(v)), true);
}

void Paint(Slider* s, const FrameContentRecord& c) {
    // Measured afresh at each paint and kept in s, whichever layers are asked for, since the mouse
    // code needs the same sizes between paints.
    const CtlSliderMetrics m = AskMetrics(s->frame);
    s->thumbWidth = m.thumbWidth;
    s->thumbHeight = m.thumbHeight;
    s->travelX = c.width - m.thumbWidth;
    s->travelY = c.height - m.thumbHeight;
    const float w = c.width, h = c.height;
    const bool vertical = s->Vertical();
    if (c.layers & kMaskThumb) {
        const float off = s->ThumbOffset();
        // The order is left, bottom, right, top with y upwards, so a vertical thumb rises with the
        // value; across the axis it is centred.
        const FrameRect thumb =
            vertical ? FrameRect{w / 2 - m.thumbWidth / 2, off, w / 2 + m.thumbWidth / 2, off + m.thumbHeight}
                     : FrameRect{off, h / 2 - m.thumbHeight / 2, off + m.thumbWidth, h / 2 + m.thumbHeight / 2};
        FramePaint(s->frame, thumb, CTL_SLIDER_ELEM_THUMB, nullptr);
    }
    if (c.layers & kMaskTrack) {
        const float t = m.trackThickness;
        const FrameRect track = vertical ? FrameRect{w / 2 - t / 2, 0, w / 2 + t / 2, h}
                                         : FrameRect{0, h / 2 - t / 2, w, h / 2 + t / 2};
        FramePaint(s->frame, track, CTL_SLIDER_ELEM_TRACK, nullptr);
    }
}

void OnMouseDown(Slider* s, const FrameMouseRecord& m) {
    // Copied because s may be gone once the parent has been notified.
    const FrameId frame = s->frame;
    FrameNotifyParent(frame, CTL_SLIDER_PRESSED, 0, 0);
    if (!FrameIsValid(frame)) return;
    const bool vertical = s->Vertical();
    const float p = s->position * s->Travel();
    const FrameRect thumb = vertical ? FrameRect{0, p, s->thumbWidth, p + s->thumbHeight}
                                     : FrameRect{p, 0, p + s->thumbWidth, s->thumbHeight};
    if (m.x >= thumb.left && m.x < thumb.right && m.y >= thumb.bottom && m.y < thumb.top) {
        const float centre = vertical ? (thumb.bottom + thumb.top) / 2 : (thumb.left + thumb.right) / 2;
        // Keeps the thumb from jumping to the pointer. With position 0.5, travel 100 and a thumb 8
        // wide, the centre is 54; a press at 56 gives grab 2, and moving to 66 gives (66 - 2 - 4)
        // / 100 = 0.6.
        s->grab = s->Along(m) - centre;
        SetPosition(s, s->PositionAt(s->Along(m) - s->grab), true);
        // Set after the notification, and only if the frame, and with it s, survived.
        if (FrameIsValid(frame)) s->dragging = true;
        return;
    }
    // A press off the thumb pages: one step at once, the next after the longer first delay, then
    // at the timer's own pace.
    s->target = s->PositionAt(s->Along(m));
    if (StepTowardTarget(s, 1) && FrameIsValid(frame)) FrameSetTimer(frame, kTimerPaging, kFirstPagingDelay);
}

void OnMouseUp(Slider* s, const FrameMouseRecord& m) {
    const FrameId frame = s->frame;
    int32_t value;
    if (s->dragging) {
        value = s->ValueAt(s->PositionAt(s->Along(m) - s->grab));
        // Settles the position on the whole value: in 0..10, a release at 0.34 leaves 0.3. No
        // change notification here, as the release notification below carries the value.
        SetPosition(s, s->PositionOf(value), false);
        s->dragging = false;
    } else {
        FrameKillTimer(frame, kTimerPaging);
        value = s->Value();
    }
    FrameNotifyParent(frame, CTL_SLIDER_RELEASED, uintptr_t(intptr_t(value)), 0);
}

}  // namespace

uint32_t CtlSliderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlDefProc;
        break;
    case FRAME_MSG_PAINT_LAYER: {
        // Track and thumb when no handler above paints them: plain quads.
        auto* paint = reinterpret_cast<FramePaintRecord*>(wparam);
        // This field carries the element number given to FramePaint, not a content layer.
        const uint32_t element = paint->layer;
        if (element != CTL_SLIDER_ELEM_TRACK && element != CTL_SLIDER_ELEM_THUMB) break;
        const uint32_t colour =
            element == CTL_SLIDER_ELEM_TRACK || !FrameIsVisible(rec->frame) ? kTrackColour : kThumbColour;
        HGrMaterial   material = GrBuildColorMaterial(colour, kMaterialFlags, 0);
        HandleRecord* model = nullptr;
        FrameAddImage(rec->frame, {paint->left, paint->bottom, paint->right, paint->top}, material, {1, 1}, {0, 0},
                      element == CTL_SLIDER_ELEM_TRACK ? kLayerTrack : kLayerThumb, paint->model ? &model : nullptr);
        HandleClose(material);
        if (paint->model) {
            // The caller gets a pointer without a reference of its own, usable only while the
            // layer keeps the model.
            paint->model = model;
            HandleClose(model);  // the layer holds its own reference
        }
        return 0;
    }
    case FRAME_MSG_CREATE: {
        ASSERT(*rec->userData == 0);
        auto* s = new Slider(rec->frame);
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        if (const auto* r = reinterpret_cast<const CtlSliderRange*>(wparam)) {
            ASSERT(r->minimum <= r->maximum);
            // The position is still 0, so a new slider starts at its minimum.
            s->minimum = r->minimum;
            s->maximum = r->maximum;
        }
        break;
    }
    case FRAME_MSG_DESTROY:
        if (rec->userData && *rec->userData) {
            delete reinterpret_cast<Slider*>(*rec->userData);
            *rec->userData = 0;
        }
        break;
    case FRAME_MSG_PAINT: Paint(Get(rec), *reinterpret_cast<const FrameContentRecord*>(wparam)); break;
    case FRAME_MSG_KEY_DOWN: {
        Slider* s = Get(rec);
        switch (reinterpret_cast<const FrameKeyRecord*>(wparam)->code) {
        case CTL_SLIDER_KEY_UP_A:
        case CTL_SLIDER_KEY_UP_B: StepValue(s, 1); break;
        case CTL_SLIDER_KEY_DOWN_A:
        case CTL_SLIDER_KEY_DOWN_B: StepValue(s, -1); break;
        default: break;
        }
        break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        if (m->button == FRAME_BUTTON_LEFT) OnMouseDown(Get(rec), *m);
        break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
        Slider* s = Get(rec);
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        // A drag moves the thumb directly. With the button held but no drag, only the target
        // follows the pointer and the timer does the walking.
        if (s->dragging) SetPosition(s, s->PositionAt(s->Along(*m) - s->grab), true);
        else if (m->held & FRAME_MOUSE_LEFT) s->target = s->PositionAt(s->Along(*m));
        break;
    }
    case FRAME_MSG_MOUSE_UP: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        if (m->button == FRAME_BUTTON_LEFT) OnMouseUp(Get(rec), *m);
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        Slider* s = Get(rec);
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        const CtlSliderMetrics m = AskMetrics(rec->frame);
        // Asks for half the bar's thickness per step: a horizontal 0..20 with default metrics is
        // max(4, 16) = 16 high and 16 * 10 = 160 wide. A one-value range asks for length 0.
        const float half = float(double(s->Span()) * 0.5);
        if (s->Vertical()) {
            q->answer[0] = std::fmax(m.trackThickness, m.thumbWidth);
            q->answer[1] = q->answer[0] * half;
        } else {
            q->answer[1] = std::fmax(m.trackThickness, m.thumbHeight);
            q->answer[0] = q->answer[1] * half;
        }
        break;
    }
    case FRAME_MSG_TEXT_STYLE:
        Get(rec);
        FrameUpdateLayout(rec->frame);
        break;
    case FRAME_MSG_TIMER: {
        Slider* s = Get(rec);
        if (reinterpret_cast<const FrameTimerInfo*>(wparam)->timerId != kTimerPaging) break;
        const FrameId frame = rec->frame;
        // Each step sets the timer for the next one, 1/span seconds on: a range of 0..20 steps
        // every 0.05 s.
        if (StepTowardTarget(s, 1) && FrameIsValid(frame))
            FrameSetTimer(frame, kTimerPaging, float(1.0 / double(s->Span())));
        break;
    }
    case CTL_SLIDER_SET_RANGE: {
        Slider* s = Get(rec);
        const auto* r = reinterpret_cast<const CtlSliderRange*>(wparam);
        ASSERT(r && r->minimum <= r->maximum);
        // The fraction is kept, so the value scales with the range: 5 in 0..10 becomes 50 in
        // 0..100. The parent is not notified.
        s->minimum = r->minimum;
        s->maximum = r->maximum;
        FrameInvalidateLayers(rec->frame, kMaskThumb);
        // The size answer depends on the span, so the layout has to be asked again.
        FrameUpdateLayout(rec->frame);
        return 0;
    }
    case CTL_SLIDER_SET_VALUE: {
        Slider* s = Get(rec);
        const int32_t v = int32_t(intptr_t(wparam));
        ASSERT(v >= s->minimum && v <= s->maximum);
        SetPosition(s, s->PositionOf(v), false);
        return 0;
    }
    case CTL_SLIDER_GET_VALUE: {
        Slider* s = Get(rec);
        ASSERT(lparam != 0);
        *reinterpret_cast<uintptr_t*>(lparam) = uintptr_t(intptr_t(s->Value()));
        return 0;
    }
    case CTL_SLIDER_METRICS:
        // Overwrites the whole record, so a handler above must not fill it first and then pass the
        // message on.
        ASSERT(lparam != 0);
        *reinterpret_cast<CtlSliderMetrics*>(lparam) = kDefaultMetrics;
        return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
