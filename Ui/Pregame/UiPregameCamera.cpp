/*
 * Moves the pre-game camera through springs that chase targets, and works out where the camera
 * will stand. Mode changes and framing write targets only, and the step then pulls the current
 * values after them; mouse input and the login turn write both, so they act at once. The extent
 * and screen-y queries read the targets, so layout can be computed before the motion has settled.
 * Framing reads the mode, distance, pitch and field-of-view targets, so it has to run after those
 * are set.
 */
#include "Ui/Pregame/UiPregameCamera.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kNear = 1.0f;

// What the mouse may do in each mode: turn, tilt and zoom.
struct ModeRights {
    bool turn, tilt, zoom;
};
// Indexed by UiPregameCameraMode, so the rows must keep that enum's order; a mode above 3 would
// read past the table.
constexpr ModeRights kRights[4] = {{false, false, false}, {true, false, false}, {true, true, true}, {true, true, true}};

Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Mul(const Vec3& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back unchanged instead of being divided by its length.
Vec3 Unit(const Vec3& a) {
    const float l = std::sqrt(Dot(a, a));
    return l > 0 ? Mul(a, 1 / l) : a;
}

float Value(const UiSpring& s, bool target) { return target ? s.target : s.current; }
// Leaves the spring no gap to close, so the value jumps at once; the velocity is not touched.
void  SetBoth(UiSpring* s, float v) { s->current = s->target = v; }

// The view direction and the screen's up direction of a pose.
void Axes(const UiPregamePose& pose, Vec3* forward, Vec3* screenUp) {
    *forward = Unit(Sub(pose.target, pose.eye));
    *screenUp = Unit(Sub(pose.up, Mul(*forward, Dot(pose.up, *forward))));
}

// Counts from the current distance, so zooming during a spring motion drops the target it was
// heading for. Two wheel steps of 120 are -13.75 each: 100 becomes 86.25, then 72.5 is clamped to
// 85.
void Zoom(UiPregameCamera* c, float amount) {
    if (!kRights[c->mode].zoom) return;
    SetBoth(&c->distance, std::clamp(c->distance.current + amount, UI_PREGAME_DISTANCE_MIN, UI_PREGAME_DISTANCE_MAX));
}

}  // namespace

// The decay factor approximates exp(-x) by a cubic, which stays stable for long frames. smoothTime
// must not be 0. With smoothTime 1 and dt 0.1, from rest at 0 towards 100: decay is 0.819, temp is
// -20, the velocity becomes 32.8 and the value 1.75.
void UiPregameSpringStep(UiSpring* s, float dt) {
    const float w = 2 / s->smoothTime;
    const float x = w * dt;
    const float decay = 1 / (1 + x + x * x / 2 + x * x * x / 6);
    const float temp = (s->velocity + w * (s->current - s->target)) * dt;
    s->velocity = (s->velocity - w * temp) * decay;
    s->current = s->target + (s->current - s->target + temp) * decay;
}

void UiPregameCameraSetModeTargets(UiPregameCamera* c, uint32_t mode) {
    ASSERT(mode <= UI_PREGAME_CAMERA_SELECT);
    const uint32_t previous = c->mode;
    c->mode = mode;
    switch (mode) {
        case UI_PREGAME_CAMERA_LOGIN:
            c->pitch.target = 0;
            c->distance.target = 100;
            c->fov.target = UI_PREGAME_FOV;
            break;
        case UI_PREGAME_CAMERA_WIDE:
            c->pitch.target = 0.0190058f;
            c->distance.target = std::nextafter(120.0f, 200.0f);
            c->fov.target = UI_PREGAME_FOV;
            break;
        case UI_PREGAME_CAMERA_CREATION:
            c->pitch.target = 0.0190058f;
            c->distance.target = 85;
            c->fov.target = UI_PREGAME_FOV_CREATION;
            c->heading.target = 0;
            break;
        case UI_PREGAME_CAMERA_SELECT:
            // Only the way in from the login screen resets the view; from the other modes the
            // pitch, distance and heading targets carry over.
            if (previous == UI_PREGAME_CAMERA_LOGIN) {
                c->pitch.target = 0.0190058f;
                c->distance.target = 100;
                c->heading.target = 0;
            }
            c->fov.target = UI_PREGAME_FOV;
            break;
        default: break;
    }
}

void UiPregameCameraStep(UiPregameCamera* c, float dt) {
    if (c->mode == UI_PREGAME_CAMERA_LOGIN) {
        float h = c->heading.current + UI_PREGAME_LOGIN_TURN * dt;
        if (h > kPi) h -= 2 * kPi;
        SetBoth(&c->heading, h);
    }
    for (UiSpring* s : {&c->pitch, &c->lookX, &c->lookY, &c->distance, &c->fov, &c->heading})
        UiPregameSpringStep(s, dt);
}

UiPregamePose UiPregameCameraPlace(const UiPregameCamera& c, const Vec3& anchor, bool targets) {
    const float p = Value(c.pitch, targets), h = Value(c.heading, targets), d = Value(c.distance, targets);
    const float x = Value(c.lookX, targets), y = Value(c.lookY, targets);
    // Despite its name this points from the target back to the eye. A positive pitch gives a
    // negative z, which lifts the eye.
    const Vec3 forward{std::sin(h) * std::cos(p), std::cos(h) * std::cos(p), -std::sin(p)};
    UiPregamePose pose;
    pose.target = Add(anchor, Vec3{x * std::sin(h), x * std::cos(h), -y});
    pose.eye = Add(pose.target, Mul(forward, d));
    pose.up = Vec3{0, 0, -1};
    return pose;
}

float UiPregameCameraVisibleExtent(const UiPregameCamera& c, const Vec3& anchor) {
    const UiPregamePose pose = UiPregameCameraPlace(c, anchor, true);
    Vec3 forward, up;
    Axes(pose, &forward, &up);
    // Half the vertical field of view as a slope: the offset from the view axis per unit of depth.
    const float slope = std::tan(c.fov.target / 2);
    // Screen points (0, -1) and (0, 1) on the near plane.
    const Vec3 q1 = Add(pose.eye, Mul(Sub(forward, Mul(up, slope)), kNear));
    const Vec3 q2 = Add(pose.eye, Mul(Add(forward, Mul(up, slope)), kNear));
    // The horizontal distance to the anchor is walked along both edge rays as a length. For a
    // level camera at distance 100, lookX 0 and a 75 degree field of view, g is 99 and the extent
    // about 122.
    const float g = std::hypot(q1.x - anchor.x, q1.y - anchor.y);
    const Vec3 e1 = Add(q1, Mul(Unit(Sub(q1, pose.eye)), g));
    const Vec3 e2 = Add(q2, Mul(Unit(Sub(q2, pose.eye)), g));
    return e1.z - e2.z;
}

void UiPregameCameraFrame(UiPregameCamera* c, const Vec3& anchor) {
    if (c->mode == UI_PREGAME_CAMERA_LOGIN) {
        c->lookX.target = -50;
        c->lookY.target = 75;
        return;
    }
    // Set before measuring, because the extent is taken from the targets and lookX changes the
    // horizontal distance.
    c->lookX.target = 0;
    c->lookY.target = 35;
    const float v = UiPregameCameraVisibleExtent(*c, anchor);
    // The wide view keeps the top of the tallest size within 80% of the half view: with v 100,
    // high 70 gives 35, high 90 gives 50. The other modes use the current height and let its top
    // touch the view's edge: v 60 and height 70 give 40.
    if (c->mode == UI_PREGAME_CAMERA_WIDE)
        c->lookY.target = v * 0.8f >= c->high ? c->high / 2 : c->high - 0.4f * v;
    else
        c->lookY.target = c->height <= v ? c->height / 2 : c->height - v / 2;
}

float UiPregameCameraScreenY(const UiPregameCamera& c, const Vec3& anchor, const Vec3& point) {
    const UiPregamePose pose = UiPregameCameraPlace(c, anchor, true);
    Vec3 forward, up;
    Axes(pose, &forward, &up);
    const Vec3 rel = Sub(point, pose.eye);
    const float depth = Dot(rel, forward);
    // Also avoids the division by zero at depth 0. Points in front but off screen are not clamped
    // and give values beyond -1..1.
    if (depth <= 0) return 0;
    return Dot(rel, up) / depth / std::tan(c.fov.target / 2);
}

void UiPregameCameraDrag(UiPregameCamera* c, float dx, float dy, bool firstButton) {
    if (!firstButton) return Zoom(c, dy * UI_PREGAME_ZOOM_PER_MOVE);
    const ModeRights& r = kRights[c->mode];
    if (r.turn) {
        float h = c->heading.current + dx * UI_PREGAME_TURN_PER_UNIT;
        // One correction is enough while a single move stays within a full turn, which is 4500
        // units.
        if (h > kPi) h -= 2 * kPi;
        else if (h < -kPi) h += 2 * kPi;
        SetBoth(&c->heading, h);
    }
    if (r.tilt)
        SetBoth(&c->pitch, std::clamp(c->pitch.current + dy * -UI_PREGAME_TURN_PER_UNIT, UI_PREGAME_PITCH_MIN,
                                      UI_PREGAME_PITCH_MAX));
}

void UiPregameCameraWheel(UiPregameCamera* c, float wheel) {
    // The wide mode ignores the wheel too, because Zoom consults the rights table.
    if (c->mode != UI_PREGAME_CAMERA_LOGIN) Zoom(c, wheel * UI_PREGAME_ZOOM_PER_WHEEL);
}
