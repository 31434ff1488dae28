/*
 * Plays one keyframed icon animation per frame and draws it as a single model. Creation copies the
 * caller's tracks, turns their steps into absolute times and subscribes to the frame tick. Each
 * tick advances the Floater record, re-evaluates the tracks and invalidates the frame; painting
 * then turns the stored values into a placement matrix and a model colour. At the end of the
 * longest track the tick is dropped and the parent is notified, while the record stays until the
 * frame is destroyed.
 */
#include "Ui/Game/Hud/GmEffectFloater.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Gr/GrModel.h"
#include "Ui/Game/GmLive.h"

namespace {
constexpr const char* kSource = "GmEffectFloater";
constexpr uint32_t    kContentLayer = 1;

// One record per floater frame, reached through the frame's user data by the procedure and through
// GmLive by the getters. alpha, x, y and s are the results of the last Evaluate.
struct Floater {
    FrameId                  frame = 0;
    float                    time = 0, duration = 0;
    HandleRecord*            model = nullptr;
    float                    rect[4] = {};
    float                    size[2] = {};
    std::vector<GmFloatKey>  opacity, scale;
    std::vector<GmFloatKey2> position;
    float                    alpha = 1, x = 0, y = 0, s = 1;
    float                    inherited = 1;  // the opacity the frame gets from its parents
    bool                     running = false;
};

// Step times become absolute: the first key starts at 0 with no curve.
template <class K>
std::vector<K> Absolute(const K* keys, uint32_t count) {
    std::vector<K> out(keys, keys + count);
    out[0].step = 0;
    out[0].curve = 0;
    // Steps 0.1, 0.2, 0.3 become times 0, 0.2, 0.5. Segment's binary search needs these ascending,
    // so a negative step would break it.
    for (size_t i = 1; i < out.size(); ++i) out[i].step += out[i - 1].step;
    return out;
}

// At f = 0.5 the result is 0.5 linear, 0.125 ease-in and about 0.79 ease-out. An unknown curve
// sets holds, and the callers then ignore the returned 0.
float Shape(uint32_t curve, float f, bool* holds) {
    *holds = false;
    switch (curve) {
        case GM_FLOAT_CURVE_LINEAR: return f;
        case GM_FLOAT_CURVE_EASE_IN: return f * f * f;
        case GM_FLOAT_CURVE_EASE_OUT: return std::cbrt(f);
        default: *holds = true; return 0;
    }
}

// The first key later than t and the fraction of the way to it from the
// key before; null when t is at or past the last key (its value holds).
template <class K>
const K* Segment(const std::vector<K>& keys, float t, float* shaped, bool* holds) {
    // The search passes over keys whose time equals t, so at a key's exact time its own value is
    // already in force, and of several keys sharing one time the last wins.
    const auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const K& k) { return v < k.step; });
    if (next == keys.end()) return nullptr;
    if (next == keys.begin()) {  // before the first key: its value (t below 0 never happens)
        *holds = true;
        return &*next;
    }
    const K& p = *(next - 1);
    const float span = next->step - p.step;
    const float f = span > 0 ? (t - p.step) / span : 1.0f;
    *shaped = Shape(next->curve, f, holds);
    return &*next;
}

float Eval(const std::vector<GmFloatKey>& keys, float t) {
    float f = 0;
    bool  holds = false;
    const GmFloatKey* n = Segment(keys, t, &f, &holds);
    if (!n) return keys.back().value;
    if (n == &keys.front()) return n->value;
    const float p = (n - 1)->value;
    // With value 0 at time 0 and value 1 at 0.2, linear, t = 0.05 gives f = 0.25 and the result
    // 0.25. A holding curve stays at 0 until 0.2, then jumps to 1.
    return holds ? p : p + f * (n->value - p);
}

void Eval(const std::vector<GmFloatKey2>& keys, float t, float* x, float* y) {
    float f = 0;
    bool  holds = false;
    const GmFloatKey2* n = Segment(keys, t, &f, &holds);
    if (!n) {
        *x = keys.back().x;
        *y = keys.back().y;
        return;
    }
    if (n == &keys.front()) {
        *x = n->x;
        *y = n->y;
        return;
    }
    const GmFloatKey2& p = *(n - 1);
    *x = holds ? p.x : p.x + f * (n->x - p.x);
    *y = holds ? p.y : p.y + f * (n->y - p.y);
}

void Evaluate(Floater* f) {
    f->alpha = Eval(f->opacity, f->time);
    Eval(f->position, f->time, &f->x, &f->y);
    f->s = Eval(f->scale, f->time);
}


// Builds a scale and a translation that centre the model on (x, y). For a rect from 0 to 64, a
// drawn width of 52 and x = 100, sx is 0.8125 and the translation 100 - 26 = 74, so the edges land
// at 74 and 126.
void Rows(const Floater* f, float frameW, float frameH, bool relative, float rows[3][4]) {
    float w = f->s * f->size[0], h = f->s * f->size[1], px = f->x, py = f->y;
    if (relative) {
        w *= frameW;
        h *= frameH;
        px *= frameW;
        py *= frameH;
    }
    const float ew = f->rect[2] - f->rect[0], eh = f->rect[3] - f->rect[1];
    // A model of no extent along an axis is drawn flat along it.
    const float sx = ew > 0 ? w / ew : 0.0f, sy = eh > 0 ? h / eh : 0.0f;
    const float tx = -f->rect[0] - ew / 2, ty = -f->rect[1] - eh / 2;
    const float r[3][4] = {{sx, 0, 0, px + sx * tx}, {0, sy, 0, py + sy * ty}, {0, 0, 1, 0}};
    std::copy(&r[0][0], &r[0][0] + 12, &rows[0][0]);
}

void Colour(const Floater* f) {
    // The clamp keeps the alpha within its byte before the shift. Alpha 0.5 under an inherited 0.5
    // gives 0.25, which rounds to 64: colour 0x40FFFFFF.
    const float a = std::clamp(f->alpha * f->inherited, 0.0f, 1.0f);
    const uint32_t argb = (uint32_t(std::lround(a * 255.0f)) << 24) | 0x00FFFFFFu;
    GrModelSetColor(f->model, &argb);
}

void Create(FrameMsgRecord* rec, uintptr_t param) {
    ASSERT_AT(param != 0, kSource, __LINE__);
    const auto& p = *reinterpret_cast<const GmEffectFloaterParam*>(param);
    ASSERT_AT(p.model && p.opacity && p.position && p.scale, kSource, __LINE__);
    ASSERT_AT(p.opacityCount && p.positionCount && p.scaleCount, kSource, __LINE__);
    ASSERT_AT(p.rect[0] <= p.rect[2] && p.rect[1] <= p.rect[3], kSource, __LINE__);
    auto* f = GmLive<Floater>::Add(new Floater);
    f->frame = rec->frame;
    f->model = HandleDuplicate(p.model);
    std::copy(p.rect, p.rect + 4, f->rect);
    f->size[0] = p.size[0];
    f->size[1] = p.size[1];
    f->opacity = Absolute(p.opacity, p.opacityCount);
    f->position = Absolute(p.position, p.positionCount);
    f->scale = Absolute(p.scale, p.scaleCount);
    // The longest track decides the end; a shorter one holds its last value until then.
    f->duration = std::max({f->opacity.back().step, f->position.back().step, f->scale.back().step});
    *rec->userData = reinterpret_cast<uintptr_t>(f);
    // Evaluated at time 0 so that a paint before the first tick shows the first keys, not the
    // record's defaults.
    Evaluate(f);
    FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
    // The floater's own alpha rides on the model's colour, so the frame's
    // opacity (its parents' fades) is applied there too.
    FrameSetOwnOpacity(rec->frame, true);
    f->running = true;
    FrameRegisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
}

void Tick(Floater* f, float seconds) {
    if (!f->running) return;
    f->time += seconds;
    // The negated test also ends the animation if time is not a number. Pinning time to duration
    // makes the last evaluation land on the final keys however long the tick was. Single-key
    // tracks have duration 0 and finish on the first tick.
    const bool done = !(f->time < f->duration);
    if (done) f->time = f->duration;
    Evaluate(f);
    FrameInvalidate(f->frame);
    if (!done) return;
    f->running = false;
    FrameUnregisterBroadcast(f->frame, FRAME_MSG_TIME_ADVANCED);
    // Sent last, with the record updated and the tick dropped: the parent may destroy the floater
    // in response, so f must not be touched after this.
    FrameNotifyParent(f->frame, GM_FLOATER_NOTIFY_DONE, 0, 0);
}

Floater* FromRecord(const FrameMsgRecord* rec) {
    return rec->userData ? reinterpret_cast<Floater*>(*rec->userData) : nullptr;
}
}  // namespace

uint32_t GmEffectFloaterProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Floater* f = FromRecord(rec);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            ASSERT_AT(!f, kSource, __LINE__);
            Create(rec, w);
            return 0;
        case FRAME_MSG_DESTROY:
            if (f) {
                if (f->running) FrameUnregisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
                HandleClose(f->model);
                GmLive<Floater>::Remove(f);
                *rec->userData = 0;
            }
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_TIME_ADVANCED:
            if (f && w) Tick(f, reinterpret_cast<const FrameTimeRecord*>(w)->smoothedSeconds);
            return 0;
        case FRAME_MSG_OPACITY:
            if (f && w) {
                f->inherited = reinterpret_cast<const FrameOpacityRecord*>(w)->opacity;
                Colour(f);
            }
            return 0;
        case FRAME_MSG_PAINT: {
            const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
            if (!f || !c || !(c->layers & (1u << kContentLayer))) return 0;
            ASSERT_AT(f->model, kSource, __LINE__);
            FrameAddModels(rec->frame, 1, &f->model, kContentLayer);
            float rows[3][4];
            Rows(f, c->width, c->height, (rec->style & GM_FLOATER_STYLE_RELATIVE) != 0, rows);
            FrameSetModelTransform(rec->frame, f->model, rows);
            Colour(f);
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}

bool GmEffectFloaterGetState(FrameId frame, GmFloaterState* out) {
    const Floater* f = GmLive<Floater>::Find(frame);
    if (!f) return false;
    *out = GmFloaterState{f->time, f->duration, f->alpha, f->x, f->y, f->s, f->running};
    return true;
}

bool GmEffectFloaterGetRows(FrameId frame, float width, float height, float rows[3][4]) {
    const Floater* f = GmLive<Floater>::Find(frame);
    if (!f) return false;
    // No message record exists here, so the style is asked of the frame; painting tests the same
    // bit in rec->style.
    Rows(f, width, height, FrameTestStyle(frame, GM_FLOATER_STYLE_RELATIVE) != 0, rows);
    return true;
}
