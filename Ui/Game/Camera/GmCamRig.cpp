/*
 * Eases a rig's current yaw, pitch, distance and height offset towards their wanted values and
 * turns the result into two eyes, a target and a field of view. The setters, the default drag and
 * the wheel mainly change wanted values; GmCamRigUpdate then clamps them, steps the current ones,
 * bends the pitch over the terrain, corrects the eyes and feeds three position smoothers.
 * GmCamRigSetDirect bypasses that path and writes the smoothers itself, leaving yaw, pitch and
 * distance alone. Ground and sight questions go through s_world, one table shared by the whole
 * process. GmCamRigReset unsets the smoothers, so the next update places eyes and target without
 * easing.
 */
#include "Ui/Game/Camera/GmCamRig.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Client/State/CharCliAgentState.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapTerrainGrid.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Path/PathPoint.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
// 54 degrees, the limit on both sides for a pitch changed through GmCamRigAddWantedPitch. It stays
// well short of 90 degrees, where the tangent in TerrainPitch grows without bound.
constexpr float kMaxPitch = 0.9424779f;
constexpr float kNoLimit = __builtin_inff();
constexpr float kLiftRadius = 50.0f;
// Height above the eye from which LiftAboveTerrain drops its sphere. Ground further above the eye
// than this is not found.
constexpr float kLiftStart = 10000.0f;
constexpr float kSampleSpacing = 96.0f;

float Clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }
// If the limits cross, hi wins, because the upper bound is applied last.
float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(const Vec3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length2(const Vec3& a) { return Dot(a, a); }

// ---------------------------------------------------------------- the installed map
bool MapExtents(float rect[4]) {
    if (!MapIsLoaded()) return false;
    MapGetExtents(rect);
    return true;
}

// The eye may lie outside the map; the ground under it is asked at the
// nearest point inside, which the map would otherwise log as a fault.
float MapAltitude(float x, float y) {
    float r[4];
    if (!MapExtents(r)) return 0.0f;
    PathPoint p{Clamp(x, r[0], r[2]), Clamp(y, r[1], r[3]), 0, 0};
    return MapGetAltitude(p, 0.0f);
}

void MapTerrainLine(const Vec2& from, const Vec2& to, Array<Vec3>* out) { MapQueryTerrainLine(from, to, out); }

bool MapSight(const Vec3& from, const Vec3& to, uint32_t flags, float* fraction) {
    return MapTraceSight(from, to, flags, fraction, 0.0f);
}

bool MapSampleGrid(uint32_t* across, uint32_t* down) {
    MapTerrainGrid grid;
    if (!MapGetTerrainGrid(&grid)) return false;
    *across = grid.across;
    *down = grid.down;
    return true;
}

// The entries stand in the member order of GmCamWorld; initialization is by position, so a member
// moved there must move here too.
const GmCamWorld kMapWorld = {MapAltitude, MapTerrainLine, MapSight, MapExtents, MapSampleGrid, MapGetTerrainSample};
const GmCamWorld* s_world = &kMapWorld;

// ---------------------------------------------------------------- angles
// Values beyond 3 pi are first brought near the circle with the floating
// remainder, so that the wrap below needs at most one step.
float Reduce(float a) {
    if (std::fabs(a) > 3 * kPi) a = std::fmod(a, kTwoPi);
    return GmCamWrapAngle(a);
}

// Goes the short way round. From 3.0 to -3.0 the difference of -6.0 wraps to about +0.28, so a
// full step ends at 3.28. The result may thus lie just outside -pi..pi; the next call reduces it
// again.
float Towards(float current, float wanted, float k) {
    const float a = Reduce(current), b = Reduce(wanted);
    return a + k * GmCamWrapAngle(b - a);
}

// Shifts the current yaw by whole turns until it lies within pi of the wanted one, which leaves
// the direction unchanged. With yaw 3.1 and wanted -3.1 the yaw becomes about -3.18. Unset values
// are skipped because subtracting turns from infinity would never end the loop.
void Unwrap(GmCamRig* rig) {
    if (GmCamIsUnset(rig->yaw) || GmCamIsUnset(rig->wantedYaw)) return;
    while (rig->yaw - rig->wantedYaw > kPi) rig->yaw -= kTwoPi;
    while (rig->yaw - rig->wantedYaw < -kPi) rig->yaw += kTwoPi;
}

// Copies the wanted view, not the smoothed one. While the flag is clear the remembered values stay
// frozen, so a mode can impose its own view and GmCamRigRestoreView can bring the earlier one
// back.
void Remember(GmCamRig* rig) {
    if (!(rig->flags & GM_CAM_RIG_REMEMBER_VIEW)) return;
    rig->rememberedYaw = rig->wantedYaw;
    rig->rememberedPitch = rig->wantedPitch;
    rig->rememberedDistance = rig->wantedDistance;
}

// ---------------------------------------------------------------- terrain pitch
// The pitch that keeps the eye at distance r from T along -D over the
// terrain, which counts 40 units higher at the far end; p when nothing
// needs it.
float TerrainPitch(GmCamRig* rig, const Vec2& d, float p, float r, const Vec3& t) {
    if ((d.x == 0 && d.y == 0) || (rig->flags & GM_CAM_RIG_NO_TERRAIN)) return p;
    // s is the change of z per horizontal unit along the line from target to eye. Up is negative
    // z, so a smaller s means a higher eye, and a positive pitch gives a negative s.
    float s = -std::tan(p);
    bool changed = false;
    ArrayTruncate(&rig->samples, 0);
    s_world->terrainLine({t.x, t.y}, {t.x - r * d.x, t.y - r * d.y}, &rig->samples);
    const uint32_t n = rig->samples.count;
    ASSERT(n >= 2);
    auto u = [&](uint32_t i) { return std::hypot(rig->samples[i].x - t.x, rig->samples[i].y - t.y); };
    // Height of sample i relative to the target, raised in proportion to its distance. With r 400,
    // a sample 200 away and 100 above the target counts as -100 - 20 = -120.
    auto v = [&](uint32_t i, float ui) { return rig->samples[i].z - 40.0f * ui / r - t.z; };
    uint32_t stop = n;
    for (uint32_t i = 1; i < n; ++i) {
        const float ui = u(i), vi = v(i, ui);
        const float h = std::min(s * ui, vi);
        // Takes the higher of sight line and terrain at this sample. Once that point is r or more
        // from the target, the eye's circle is crossed between this sample and the one before, and
        // the code after the loop handles that piece.
        if (ui * ui + h * h >= r * r) {
            stop = i;
            break;
        }
        // Terrain on or above the line lifts the line to the sample. In the example above a level
        // line goes from s 0 to -120 / 200 = -0.6, a pitch of about 0.54. Samples nearer than 25
        // are left out, since a small bump divided by a tiny distance would give an extreme slope.
        if (ui >= 25 && vi / ui <= s) {
            s = vi / ui;
            changed = true;
        }
    }
    // Samples at the same distance as their predecessor are passed over first, because the slope m
    // below divides by u1 - u0.
    if (stop < n) {
        while (stop < n && u(stop) == u(stop - 1)) ++stop;
        if (stop < n) {
            const float u1 = u(stop), v1 = v(stop, u1);
            const float u0 = u(stop - 1), v0 = v(stop - 1, u0);
            ASSERT(u1 > u0);
            if (v1 < s * u1) {
                // The terrain between the two samples is the line m * u + b, and x is where the
                // sight line meets it. Only a meeting point inside the circle of radius r matters:
                // there the ground rises through the line before the eye is reached. For parallel
                // lines u1 stands in for x and avoids a division by zero.
                const float m = (v1 - v0) / (u1 - u0), b = v1 - m * u1;
                const float x = m == s ? u1 : b / (s - m);
                if (x * x + (s * x) * (s * x) < r * r) {
                    // Puts m * w + b into w * w + z * z = r * r and takes the larger root, the
                    // point where the terrain leaves the circle. The new slope aims the eye at
                    // that point.
                    const float qa = m * m + 1, qb = 2 * b * m, qc = b * b - r * r;
                    const float disc = qb * qb - 4 * qa * qc;
                    if (disc >= 0) {
                        const float w = (-qb + std::sqrt(disc)) / (2 * qa);
                        if (w > 0) {
                            s = (m * w + b) / w;
                            changed = true;
                        }
                    }
                }
            }
        }
    }
    // An untouched pitch is returned as it came, without a round trip through tan and atan.
    return changed ? -std::atan(s) : p;
}

// ---------------------------------------------------------------- terrain lift
bool InsideTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n) {
    // n must agree with the winding of a, b, c, otherwise the signs turn round and inner points
    // fail. Points on an edge count as inside.
    return Dot(Cross(Sub(b, a), Sub(p, a)), n) >= 0 && Dot(Cross(Sub(c, b), Sub(p, b)), n) >= 0 &&
           Dot(Cross(Sub(a, c), Sub(p, c)), n) >= 0;
}

Vec3 NearestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = Sub(b, a);
    // A segment of zero length yields a instead of dividing by zero.
    const float len2 = Length2(ab);
    const float k = len2 > 0 ? Clamp01(Dot(Sub(p, a), ab) / len2) : 0.0f;
    return Add(a, Scale(ab, k));
}

// The distance along +z at which the sphere of radius R starting at s first
// touches the triangle; kNoLimit when it does not.
float SweepDown(const Vec3& s, float radius, const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 n = Cross(Sub(b, a), Sub(c, a));
    const float len = std::sqrt(Length2(n));
    // A triangle without area has no normal and cannot be hit; the negated test also catches NaN.
    if (!(len > 0)) return kNoLimit;
    n = Scale(n, 1.0f / len);
    if (n.z > 0) n = Scale(n, -1.0f);  // the face the sphere comes from
    if (n.z == 0) return kNoLimit;
    // The sphere's lowest point along -n meets the plane.
    const float distance = Dot(Sub(s, a), n);
    // The centre must end one radius from the plane, and each unit of fall along +z closes -n.z of
    // the gap. For level ground at z 0, radius 50 and a start at -10000 this gives 9950.
    const float tPlane = (distance - radius) / -n.z;
    const Vec3 touch = Sub(Add(s, {0, 0, tPlane}), Scale(n, radius));
    Vec3 q;
    if (InsideTriangle(touch, a, b, c, n)) {
        // A negative value means the sphere already reaches past the plane at its start, so this
        // is no first contact and the point is checked again below.
        if (tPlane >= 0) return tPlane;
        q = touch;
    } else {
        const Vec3 e[3] = {NearestOnSegment(touch, a, b), NearestOnSegment(touch, b, c), NearestOnSegment(touch, c, a)};
        q = e[0];
        for (const Vec3& p : e)
            if (Length2(Sub(p, touch)) < Length2(Sub(q, touch))) q = p;
    }
    // Contact with the single point q: the centre comes to rest sqrt(R * R - h2) above it. If q is
    // further away sideways than the radius, the sphere falls past it.
    const float h2 = (s.x - q.x) * (s.x - q.x) + (s.y - q.y) * (s.y - q.y);
    if (h2 > radius * radius) return kNoLimit;
    const float t = q.z - s.z - std::sqrt(radius * radius - h2);
    return t >= 0 ? t : kNoLimit;
}

// Raises the point until a sphere of radius 50 around it clears the terrain, and never lowers it.
// Over level ground at z 0 an eye at -20 starts the sweep at -10020, touches after 9970 and moves
// by -30 to -50. Points outside the map, or a map without terrain, leave it as it is.
void LiftAboveTerrain(Vec3* q) {
    float r[4];
    uint32_t across = 0, down = 0;
    if (!s_world->extents(r) || !(q->x >= r[0] && q->x <= r[2] && q->y >= r[1] && q->y <= r[3])) return;
    if (!s_world->sampleGrid(&across, &down) || across < 2 || down < 2) return;
    const float x0 = r[0], y1 = r[3];
    // Only cells the sphere can reach are visited. Rows count downwards from the top edge y1, and
    // the last index is the sample count minus 2 because each cell also reads the samples at i + 1
    // and j + 1.
    const int32_t i0 = std::max(int32_t(std::floor((q->x - kLiftRadius - x0) / kSampleSpacing)), 0);
    const int32_t i1 = std::min(int32_t(std::floor((q->x + kLiftRadius - x0) / kSampleSpacing)), int32_t(across) - 2);
    const int32_t j0 = std::max(int32_t(std::floor((y1 - q->y - kLiftRadius) / kSampleSpacing)), 0);
    const int32_t j1 = std::min(int32_t(std::floor((y1 - q->y + kLiftRadius) / kSampleSpacing)), int32_t(down) - 2);
    const Vec3 start{q->x, q->y, q->z - kLiftStart};
    float best = kNoLimit;
    auto corner = [&](int32_t i, int32_t j) {
        return Vec3{x0 + kSampleSpacing * float(i), y1 - kSampleSpacing * float(j), s_world->sample(uint32_t(i), uint32_t(j))};
    };
    for (int32_t j = j0; j <= j1; ++j)
        for (int32_t i = i0; i <= i1; ++i) {
            const float cx0 = x0 + kSampleSpacing * float(i), cy1 = y1 - kSampleSpacing * float(j);
            // Horizontal gap from the point to the cell, zero when it lies within; cells beyond
            // the radius are skipped before their heights are read.
            const float dx = std::max({cx0 - q->x, 0.0f, q->x - (cx0 + kSampleSpacing)});
            const float dy = std::max({(cy1 - kSampleSpacing) - q->y, 0.0f, q->y - cy1});
            if (dx * dx + dy * dy > kLiftRadius * kLiftRadius) continue;
            const Vec3 c0 = corner(i, j), cx = corner(i + 1, j), cy = corner(i, j + 1), cxy = corner(i + 1, j + 1);
            // Each cell is split along the diagonal from cx to cy. Both triangles list their
            // corners so that the normal points up (negative z), as InsideTriangle needs.
            best = std::min({best, SweepDown(start, kLiftRadius, c0, cx, cy), SweepDown(start, kLiftRadius, cy, cx, cxy)});
        }
    if (best < kLiftStart) q->z += best - kLiftStart;
}

// ---------------------------------------------------------------- smoothers
void AngularStep(GmCamPosSmoother* s, float dt, const Vec3& target, const Vec3& wanted) {
    // A first call, or a wanted point that jumped 500 units or more since the last one, is taken
    // over at once instead of sweeping the view across the map.
    if (GmCamIsUnset(s->lastWanted.x) || GmCamIsUnset(s->current.x) ||
        Length2(Sub(wanted, s->lastWanted)) >= 250000.0f) {
        GmCamPosSmootherSet(s, wanted);
        return;
    }
    s->lastWanted = wanted;
    // Radius, yaw and elevation are eased separately about the target, so the eye swings round it
    // on an arc; easing x, y and z would cut straight through. At radius zero the elevation is set
    // to 0 to avoid a division by zero.
    auto polar = [&](const Vec3& p, float* radius, float* yaw, float* elevation) {
        const Vec3 d = Sub(p, target);
        *radius = std::sqrt(Length2(d));
        *yaw = std::atan2(d.y, d.x);
        *elevation = *radius > 0 ? std::asin(Clamp(d.z / *radius, -1.0f, 1.0f)) : 0.0f;
    };
    float r0, y0, e0, r1, y1, e1;
    polar(s->current, &r0, &y0, &e0);
    polar(wanted, &r1, &y1, &e1);
    const float k = Clamp01(10.0f * dt);
    const float r = r0 + k * (r1 - r0), yaw = y0 + k * GmCamWrapAngle(y1 - y0), e = e0 + k * (e1 - e0);
    s->current = {target.x + r * std::cos(e) * std::cos(yaw), target.y + r * std::cos(e) * std::sin(yaw),
                  target.z + r * std::sin(e)};
}

void FovStep(GmCamFovSmoother* s, float dt, float wanted) {
    s->wanted = wanted;
    s->current += Clamp01(10.0f * dt) * (s->wanted - s->current);
}

}  // namespace

// Needs a finite angle: infinity would loop forever, so callers test for unset values first. Both
// -pi and pi are left as they are.
float GmCamWrapAngle(float a) {
    while (a > kPi) a -= kTwoPi;
    while (a < -kPi) a += kTwoPi;
    return a;
}

// Only the pointer is kept, so the table must outlive its use here.
void GmCamRigSetWorld(const GmCamWorld* world) { s_world = world ? world : &kMapWorld; }
const GmCamWorld& GmCamRigWorld() { return *s_world; }

void GmCamPosSmootherSet(GmCamPosSmoother* s, const Vec3& point) {
    s->current = point;
    s->lastWanted = point;
}

void GmCamPosSmootherStep(GmCamPosSmoother* s, float dt, float speedLimit, float rate, const Vec3& wanted, bool snap) {
    // The jump is measured between successive wanted points, not from the current one, so a
    // smoother that merely lags behind does not snap. An unset lastWanted is infinitely far away
    // and snaps too. Without snap the smoother must have been set before, or the step computes
    // with infinity.
    if (snap && Length2(Sub(wanted, s->lastWanted)) >= 250000.0f) {
        GmCamPosSmootherSet(s, wanted);
        return;
    }
    s->lastWanted = wanted;
    const Vec3 candidate = Add(s->current, Scale(Sub(wanted, s->current), Clamp01(rate * dt)));
    const Vec3 move = Sub(candidate, s->current);
    // The step is cut to the speed limit but keeps its direction. With dt 0.1 and a limit of 100,
    // a step of 25 becomes 10.
    const float len = std::sqrt(Length2(move)), limit = dt * speedLimit;
    if (len <= limit) s->current = candidate;
    else s->current = Add(s->current, Scale(move, limit / len));
}

float GmCamRigCurvePitch(const GmCamRig* rig, float d) {
    // The exponent makes the pitch change fastest close in. With the rig's default curve, distance
    // 25 gives -0.39, distance 900 gives 0.52, and 400 already gives about 0.26, some 72 percent
    // of the way.
    const float a = std::pow(d - rig->nearDistance + 1, 0.35f);
    const float top = std::pow(rig->farDistance - rig->nearDistance + 1, 0.35f);
    float e;
    // Negated so that the NaN from a distance more than 1 below the near distance also ends at the
    // near pitch.
    if (!(a > 1)) e = 0;
    else if (a >= top) e = 1;
    else e = (a - 1) / (top - 1);
    return rig->nearPitch + e * (rig->farPitch - rig->nearPitch);
}

void GmCamRigReset(GmCamRig* rig) {
    // Only the current and the remembered yaw are unset. The wanted yaw survives, and the next
    // update starts the current yaw on it without a turn.
    rig->yaw = kGmCamUnset;
    rig->rememberedYaw = kGmCamUnset;
    rig->followRate = 6;
    rig->wantedHeightOffset = 0;
    rig->flags &= ~GM_CAM_RIG_FREE_LOOK;
    rig->timers[GM_CAM_TIMER_LIFE] = 0;
    rig->fov.current = rig->fov.wanted = GmCamGetFov();
    rig->eye = GmCamPosSmoother{};
    rig->mirroredEye = GmCamPosSmoother{};
    rig->target = GmCamPosSmoother{};
}

void GmCamRigUpdate(GmCamRig* rig, float dt, float rate, const Vec3& p, const Vec2& f, float fov) {
    // 1. Unset yaws start from the facing.
    if (GmCamIsUnset(rig->wantedYaw)) rig->wantedYaw = std::atan2(f.y, f.x);
    // The wanted yaw has to be filled before this line, since both this value and the remembered
    // one are copied from it.
    if (GmCamIsUnset(rig->yaw)) rig->yaw = rig->wantedYaw;
    if (GmCamIsUnset(rig->rememberedYaw)) rig->rememberedYaw = rig->wantedYaw;
    // 2. The default rate is approached, any other applies at once.
    if (rate == 6) {
        // Coming from another rate, the rig drifts back to 6 rather than jumping: from 0 with dt
        // 0.5 the rate is 3. Controllers select this by passing exactly 6.
        rig->followRate += (6 - rig->followRate) * Clamp01(dt);
        rate = rig->followRate;
    } else {
        rig->followRate = rate;
    }
    // 3.
    rig->wantedDistance = Clamp(rig->wantedDistance, rig->minDistance, rig->maxDistance);
    // Runs after the distance clamp, so the curve sees a distance within the limits, and before
    // Remember, so the stored pitch is the one in use. On the curve any wanted pitch set elsewhere
    // is overwritten here.
    if (rig->kind == GM_CAM_RIG_KIND_CURVE) rig->wantedPitch = GmCamRigCurvePitch(rig, rig->wantedDistance);
    Remember(rig);
    // 4.
    const float k = Clamp01(rate * dt);
    // One k drives all four values, so they settle together. Once rate * dt reaches 1 they land on
    // the wanted values in that frame.
    rig->yaw = Towards(rig->yaw, rig->wantedYaw, k);
    rig->pitch = Towards(rig->pitch, rig->wantedPitch, k);
    rig->distance += k * (rig->wantedDistance - rig->distance);
    rig->heightOffset += k * (rig->wantedHeightOffset - rig->heightOffset);
    // 5. Below the target the eye stays within 60 units under it.
    if (rig->kind == GM_CAM_RIG_KIND_FREE && rig->pitch < 0)
        rig->distance = std::max(std::min(rig->distance, 60.0f / std::max(std::cos(rig->pitch + kPi / 2), 0.001f)),
                                 rig->minDistance);
    // 6.
    Vec3 t{p.x, p.y, p.z + rig->heightOffset};
    if (t.z > -20) t.z = -20;
    // 7.
    const float cy = std::cos(rig->yaw), sy = std::sin(rig->yaw), d = rig->distance;
    float pitchA = rig->pitch, pitchB = rig->pitch;
    // Each eye gets its own pitch, as the ground differs on the two sides of the target. The bent
    // pitch is not written back, so the rig returns to its own once the terrain allows it.
    if (!(rig->flags & (GM_CAM_RIG_ABOVE_GROUND | GM_CAM_RIG_NO_TERRAIN))) {
        pitchA = TerrainPitch(rig, {cy, sy}, rig->pitch, d, t);
        pitchB = TerrainPitch(rig, {-cy, -sy}, rig->pitch, d, t);
    }
    // 8.
    Vec3 eyeA{t.x - d * std::cos(pitchA) * cy, t.y - d * std::cos(pitchA) * sy, t.z - d * std::sin(pitchA)};
    Vec3 eyeB{t.x + d * std::cos(pitchB) * cy, t.y + d * std::cos(pitchB) * sy, t.z - d * std::sin(pitchB)};
    // 9.
    if ((rig->flags & GM_CAM_RIG_ABOVE_GROUND) && !(rig->flags & GM_CAM_RIG_NO_TERRAIN)) {
        // The smaller z is the higher one, so min lifts an eye that is too low and leaves a higher
        // one alone.
        eyeA.z = std::min(eyeA.z, s_world->altitude(eyeA.x, eyeA.y) - 100);
        eyeB.z = std::min(eyeB.z, s_world->altitude(eyeB.x, eyeB.y) - 100);
    }
    // 10. Both eyes at least 20 over the zero plane.
    const float shift = std::max({eyeA.z + 20, eyeB.z + 20, 0.0f});
    // Both eyes and the target move by the same amount, which keeps the viewing direction. An eye
    // at z -5 gives a shift of 15 and ends at -20.
    if (shift > 0) {
        eyeA.z -= shift;
        eyeB.z -= shift;
        t.z -= shift;
    }
    // 11. Sight blockers, then the terrain.
    if (!(rig->flags & GM_CAM_RIG_NO_SIGHT_TEST) && rig->distance > 55) {
        float fraction = 1;
        // The eye is pulled towards the target to the last unobstructed point. The lift must
        // follow, because the pulled-in eye stands over different ground. The mirrored eye takes
        // part in neither.
        if (s_world->traceSight(t, eyeA, 4, &fraction)) eyeA = Add(t, Scale(Sub(eyeA, t), Clamp01(fraction)));
        LiftAboveTerrain(&eyeA);
    }
    // 12.
    GmCamPosSmootherStep(&rig->eye, dt, kNoLimit, 10, eyeA, true);
    GmCamPosSmootherStep(&rig->mirroredEye, dt, kNoLimit, 10, eyeB, true);
    GmCamPosSmootherStep(&rig->target, dt, kNoLimit, 10, t, true);
    FovStep(&rig->fov, dt, fov);
    // 13.
    for (float& timer : rig->timers) timer += dt;
}

void GmCamRigSetDirect(GmCamRig* rig, float dt, const Vec3& eye, const Vec3& target, float fov, bool blend) {
    // The eye turned half round the vertical axis through the target, at its own height.
    const Vec3 mirrored{2 * target.x - eye.x, 2 * target.y - eye.y, eye.z};
    if (!blend) {
        GmCamPosSmootherSet(&rig->eye, eye);
        GmCamPosSmootherSet(&rig->mirroredEye, mirrored);
        GmCamPosSmootherSet(&rig->target, target);
        rig->fov.current = rig->fov.wanted = fov;
        return;
    }
    AngularStep(&rig->eye, dt, target, eye);
    AngularStep(&rig->mirroredEye, dt, target, mirrored);
    GmCamPosSmootherStep(&rig->target, dt, kNoLimit, 10, target, true);
    FovStep(&rig->fov, dt, fov);
}

void GmCamRigSetWantedYaw(GmCamRig* rig, float yaw, bool snap) {
    // An unset or invalid yaw is dropped and the previous wish stays.
    if (!std::isfinite(yaw)) return;
    rig->wantedYaw = Reduce(yaw);
    if (snap) rig->yaw = rig->wantedYaw;
    else Unwrap(rig);
    Remember(rig);
}

void GmCamRigAddWantedYaw(GmCamRig* rig, float delta, bool snap) {
    if (GmCamIsUnset(rig->wantedYaw)) return;  // nothing to turn before the first update
    GmCamRigSetWantedYaw(rig, rig->wantedYaw + delta, snap);
}

void GmCamRigSetWantedYawFrom(GmCamRig* rig, const Vec2& v, bool snap) {
    GmCamRigSetWantedYaw(rig, std::atan2(v.y, v.x), snap);
}

void GmCamRigAddWantedPitch(GmCamRig* rig, float delta, bool snap) {
    rig->wantedPitch = Clamp(rig->wantedPitch + delta, -kMaxPitch, kMaxPitch);
    // Without leaving the curve, the next update would replace this pitch with the one for the
    // distance.
    rig->kind = GM_CAM_RIG_KIND_FREE;
    if (snap) rig->pitch = rig->wantedPitch;
    Remember(rig);
}

void GmCamRigAddWantedDistance(GmCamRig* rig, float delta, bool snap) {
    rig->wantedDistance = Clamp(rig->wantedDistance + delta, rig->minDistance, rig->maxDistance);
    if (snap) rig->distance = rig->wantedDistance;
    Remember(rig);
}

// The limits are only stored; the wanted distance is brought inside them by the next update or
// distance change.
void GmCamRigSetMinDistance(GmCamRig* rig, float value) { rig->minDistance = value; }
void GmCamRigSetMaxDistance(GmCamRig* rig, float value) { rig->maxDistance = value; }
void GmCamRigSetWantedHeightOffset(GmCamRig* rig, float value) { rig->wantedHeightOffset = value; }

void GmCamRigSetCurve(GmCamRig* rig, float nearPitch, float farPitch, float nearDistance, float farDistance) {
    rig->nearPitch = nearPitch;
    rig->farPitch = farPitch;
    rig->nearDistance = nearDistance;
    rig->farDistance = farDistance;
    rig->kind = GM_CAM_RIG_KIND_CURVE;
}

void GmCamRigMakeKindFree(GmCamRig* rig) {
    // The wanted pitch keeps the last value from the curve, so the view does not jump.
    if (rig->kind == GM_CAM_RIG_KIND_CURVE) rig->kind = GM_CAM_RIG_KIND_FREE;
}

void GmCamRigRestoreView(GmCamRig* rig) {
    rig->wantedDistance = rig->rememberedDistance;
    rig->flags |= GM_CAM_RIG_REMEMBER_VIEW;
    // The wanted pitch is not touched here. A remembered yaw that is still unset makes the wanted
    // yaw unset as well, and the next update then takes it from the facing.
    rig->wantedYaw = rig->rememberedYaw;
    Unwrap(rig);
}

void GmCamRigSetViewAndForget(GmCamRig* rig, float yaw, float distance) {
    rig->wantedYaw = Reduce(yaw);
    rig->wantedDistance = distance;
    // Clearing the flag protects the remembered view from the values just set. The yaw must be
    // finite; the distance is clamped by the next update.
    rig->flags &= ~GM_CAM_RIG_REMEMBER_VIEW;
    Unwrap(rig);
}

int GmCamRigHeadingAligned(const GmCamRig* rig) {
    float x, y;
    CharCliGetControlledWantedFacing(&x, &y);
    if (GmCamIsUnset(rig->wantedYaw)) return 0;
    // Wrapping the difference makes headings on either side of the seam compare properly: 179.8
    // and -179.8 degrees are 0.4 apart and count as aligned.
    return std::fabs(GmCamWrapAngle(rig->wantedYaw - std::atan2(y, x))) <= 0.017453293f ? 1 : 0;
}

void GmCamRigSteerCharacter(const GmCamRig* rig) {
    if (GmCamIsUnset(rig->wantedYaw)) return;
    CharCliSetFacingDirection(std::cos(rig->wantedYaw), std::sin(rig->wantedYaw));
}

void GmCamRigRestartTimer(GmCamRig* rig, GmCamTimer timer) {
    ASSERT(timer < GM_CAM_TIMER_COUNT);
    rig->timers[timer] = 0;
}

void GmCamRigDefaultDrag(GmCamRig* rig, uint32_t flags, float dx, float dy) {
    // 0.08 degrees per unit of drag, times the rotation factor; with factor 1 a dx of 100 turns
    // the yaw by -8 degrees. The changes below snap, so the current values follow the drag without
    // easing.
    const float k = GmCamGetRotationFactor() * -0.0013962634f;
    if (flags & GM_CAM_DRAG_TURN) {
        if (dx != 0) GmCamRigAddWantedYaw(rig, dx * k, true);
        if (dy != 0) GmCamRigAddWantedPitch(rig, dy * k, true);
    } else if ((flags & GM_CAM_DRAG_ZOOM) && dy != 0) {
        // A negative dy moves out at full speed, while moving in slows down near the target:
        // factor 1 from distance 400 up, 0.5 at 212.5 and 0.2 from 100 down. A dy of 0.1 at 212.5
        // thus moves in by 37.5.
        const float factor = dy < 0 ? 1.0f : Clamp((rig->wantedDistance - 25) * 0.0026666666f, 0.2f, 1.0f);
        GmCamRigAddWantedDistance(rig, dy * factor * -750.0f, true);
        GmCamRigRestartTimer(rig, GM_CAM_TIMER_ZOOM);
    }
}

void GmCamRigDefaultWheel(GmCamRig* rig, int32_t notches) {
    if (!notches) return;
    // A positive notch moves in: one notch at distance 400 gives 306.25, within the limits. Zero
    // notches return early, so they do not restart the zoom timer.
    GmCamRigAddWantedDistance(rig, float(-notches) * 93.75f, true);
    GmCamRigRestartTimer(rig, GM_CAM_TIMER_ZOOM);
}
