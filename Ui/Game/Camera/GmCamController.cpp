/*
 * Each frame a controller's Update turns the state of the followed agent into a target point, a
 * wanted yaw and zoom limits, and hands them to GmCamRigUpdate; the cinematic camera feeds the rig
 * directly instead. Update returns 0, leaving the rig as it was, when the agent it needs is not
 * valid, and 1 when it produced a view. The rig outlives the controllers and carries the view and
 * its timers from one mode to the next. Constructors therefore take over the present view, and the
 * Detach methods put back limits and flags that the next mode must not inherit. The first-person
 * state also lives outside the controllers.
 */
#include "Ui/Game/Camera/GmCamController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliAgentState.h"
#include "Client/State/CharCliCamera.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CommCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvCharData.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Map/MapViewApi.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Camera/GmCamInternal.h"

namespace {

constexpr float kPi = 3.14159265f;
// Passed by the observe camera as the limit of its smoother step, where the group camera passes
// one computed from its zoom.
constexpr float kNoLimit = __builtin_inff();
// Radians per unit of drag. The sign makes a positive drag lower the yaw: 100 units at a rotation
// factor of 1 add about -0.14.
constexpr float kTurnFactor = -0.0013962634f;
constexpr uint32_t kAllegianceNonCombatant = (uint32_t('n') << 24) | (uint32_t('o') << 16) | (uint32_t('n') << 8) | 'c';
constexpr uint32_t kFreeFlyPrintChannel = 10, kFreeFlyPrintText = 8;
constexpr uint32_t kPrefSteerKeepsView = 91;

// Agent id 0 means no agent and is settled before the view is asked. Ids can go stale between
// frames, so each Update that needs an agent checks again.
bool AgentOk(uint32_t agent) { return agent && AvIsAgentValid(agent); }

Vec3 Position(uint32_t agent) {
    Vec3 p;
    AvGetAgentPosition(agent, &p);
    return p;
}

Vec2 Facing(uint32_t agent) {
    float f[2];
    AvGetAgentFacingDir(agent, f);
    return {f[0], f[1]};
}

// The controlled character's heading; false without one.
bool Heading(Vec2* out) {
    // A zero vector stands for no heading, so callers may use the result only after true.
    CharCliGetControlledWantedFacing(&out->x, &out->y);
    return out->x != 0 || out->y != 0;
}

void YawFromHeading(GmCamRig* rig) {
    Vec2 h;
    if (Heading(&h)) GmCamRigSetWantedYawFrom(rig, h, false);
}

void YawFrom(GmCamRig* rig, const Vec2& v, bool snap) {
    // A zero vector has no direction; the wanted yaw then stays as it was. This happens in LookAt
    // when both agents stand on the same spot.
    if (v.x != 0 || v.y != 0) GmCamRigSetWantedYawFrom(rig, v, snap);
}

// The direction the rig looks now, eye to target.
bool ViewDirection(const GmCamRig* rig, Vec2* out) {
    // Testing x alone is enough to tell whether the rig has a point yet. The result can also be
    // false later, when the eye is straight above or below the target and no horizontal direction
    // is left.
    if (GmCamIsUnset(rig->eye.current.x) || GmCamIsUnset(rig->target.current.x)) return false;
    *out = {rig->target.current.x - rig->eye.current.x, rig->target.current.y - rig->eye.current.y};
    return out->x != 0 || out->y != 0;
}

float Timer(const GmCamRig* rig, GmCamTimer t) { return rig->timers[t]; }

// The automatic turns of the walk, mouse walk and pair cameras wait for this, so a view turned by
// hand is not pulled away at once.
bool TimersSettled(const GmCamRig* rig) {
    return Timer(rig, GM_CAM_TIMER_TURN) >= 0.25f && Timer(rig, GM_CAM_TIMER_LIFE) >= 0.25f;
}

// The player turned the character with the turn keys more recently than
// the camera was last turned or the pointer last clicked.
bool SwingBehind(const GmCamRig* rig) {
    // A smaller timer means a more recent event. With walk 0.5, turn 2 and click 3 the camera may
    // swing; with turn 0.2 it may not. A tie counts as no swing.
    return Timer(rig, GM_CAM_TIMER_WALK) < Timer(rig, GM_CAM_TIMER_TURN) &&
           Timer(rig, GM_CAM_TIMER_WALK) < Timer(rig, GM_CAM_TIMER_CLICK);
}

void SetLimits(GmCamRig* rig, float lo, float hi) {
    GmCamRigSetMaxDistance(rig, hi);
    GmCamRigSetMinDistance(rig, lo);
}

// Called on every frame by the modes that track buffs, so a buff that comes or goes changes the
// limits without further bookkeeping. Detach passes false for firstPersonCase, so the next mode
// starts with ordinary limits even while first person is still on.
void ZoomLimits(GmCamRig* rig, const GmCamFollowState& buffs, bool firstPersonCase) {
    if (firstPersonCase && GmCamIsFirstPerson()) SetLimits(rig, 1, 2);
    else if (buffs.raised) SetLimits(rig, 400, 550);
    else SetLimits(rig, 25, 900);
}

// Up is negative z. Normally the target is 0.92 of the agent's height above its position, so 92
// units for a height of 100; in follow mode state flag 0x2000 lowers that to 33. The raised buff
// wins over the lifted one and also moves the target 150 units ahead of the agent.
Vec3 FollowTarget(uint32_t agent, const GmCamFollowState& buffs, bool followMode) {
    Vec3 p = Position(agent);
    if (buffs.raised) {
        const Vec2 f = Facing(agent);
        p.x += 150 * f.x;
        p.y += 150 * f.y;
        p.z += -180;
    } else if (buffs.lifted) {
        p.z += -80;
    } else {
        const float k = followMode && (AvCharGetStateFlags(agent) & 0x2000) ? 0.33f : 0.92f;
        p.z -= k * AvGetAgentHeight(agent);
    }
    return p;
}

// These are flags, not counts: adding the same skill twice leaves the flag set, and one removal
// clears it.
void TrackAdded(GmCamFollowState* s, uint32_t skill) {
    if (skill == kGmCamSkillRaised) s->raised = true;
    else if (skill == kGmCamSkillLifted) s->lifted = true;
}

void TrackRemoved(GmCamFollowState* s, uint32_t skill) {
    if (skill == kGmCamSkillRaised) s->raised = false;
    else if (skill == kGmCamSkillLifted) s->lifted = false;
}

// The look-at target's direction from the camera's agent; false when there
// is none to look at.
bool LookAt(GmCamRig* rig, uint32_t agent, uint32_t lookAt, float* rate) {
    // On false the rate is left alone, so the caller's own value stays in force: 6 for follow, 0.7
    // for steer.
    if (!lookAt || !AgentOk(agent) || !AgentOk(lookAt)) return false;
    const Vec3 a = Position(agent), b = Position(lookAt);
    YawFrom(rig, {b.x - a.x, b.y - a.y}, false);
    *rate = 3;
    return true;
}

// After a minute without a click or an interaction the camera creeps in to 275 at 5 units per
// second, from 900 in 125 seconds. A zoom timer that holds a value keeps this off. The min stops
// the last step at 275 exactly.
void AutoZoomIn(GmCamRig* rig, float dt) {
    if (Timer(rig, GM_CAM_TIMER_CLICK) > 60 && Timer(rig, GM_CAM_TIMER_INTERACT) > 60 &&
        GmCamIsUnset(Timer(rig, GM_CAM_TIMER_ZOOM)) && rig->wantedDistance > 275)
        GmCamRigAddWantedDistance(rig, -std::min(5 * dt, rig->wantedDistance - 275), false);
}

// Modes 0 and 5: three notches outwards leave first person.
void FirstPersonStep(CGmCamController* self, GmCamRig* rig, float dt) {
    if (!GmCamIsFirstPerson()) return;
    // The counter gathers outward notches and loses 0.5 per second. Three quick notches give 3 and
    // leave first person; two give 2, which is not enough and fades to 0 in four seconds.
    const float counter = GmCamGetFirstPersonCounter();
    if (counter > 2) {
        GmCamSetFirstPerson(false, 0);
        // The state must be cleared first: while it is set, Wheel would only count this notch
        // instead of zooming out.
        self->Wheel(rig, -1);
    } else if (counter > 0) {
        GmCamSetFirstPerson(true, std::max(counter - 0.5f * dt, 0.0f));
    }
}

void FirstPersonWheel(int32_t notches) {
    // Outward notches are negative, so subtracting them raises the counter: 0.5 and -2 give 2.5.
    // Inward notches have no effect here.
    if (notches < 0) GmCamSetFirstPerson(true, GmCamGetFirstPersonCounter() - float(notches));
}

void DetachLikeMouseWalk(GmCamRig* rig, const GmCamFollowState& buffs) {
    Vec2 v;
    // Steer and mouse walk turn slowly, so the wanted yaw can be far from what is on screen.
    // Snapping it to the present view stops the unfinished turn from running on in the next mode.
    if (ViewDirection(rig, &v)) GmCamRigSetWantedYawFrom(rig, v, true);
    ZoomLimits(rig, buffs, false);
}

// The mean position of the agents of the query within [inner, outer] of
// the centre horizontally (leaving out one allegiance when asked); the
// centre when none is.
Vec3 MeanAround(Array<uint32_t>* agents, uint32_t query, const Vec3& centre, float inner, float outer,
                bool skip = false, uint32_t skipAllegiance = 0) {
    // The caller's array is reused from call to call; emptying it keeps earlier results out of the
    // mean.
    ArrayTruncate(agents, 0);
    AvFindAgents(query, agents);
    Vec3 sum{0, 0, 0};
    uint32_t n = 0;
    for (uint32_t i = 0; i < agents->count; ++i) {
        const uint32_t id = (*agents)[i];
        if (!AvIsAgentValid(id)) continue;
        if (skip && AgGetAgentAllegiance(id) == skipAllegiance) continue;
        const Vec3 p = Position(id);
        // A cheap box test before the square root; it never drops an agent that lies within the
        // outer radius.
        if (std::fabs(p.x - centre.x) > outer || std::fabs(p.y - centre.y) > outer) continue;
        const float d = std::hypot(p.x - centre.x, p.y - centre.y);
        if (d < inner || d > outer) continue;
        sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
        ++n;
    }
    if (!n) return centre;
    return {sum.x / float(n), sum.y / float(n), sum.z / float(n)};
}

float Distance(const Vec3& a, const Vec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The goal of the observer cameras without an agent: the marker on the
// ground. A marker the character client does not hold (the id comes from
// the server) is logged and the camera keeps looking where it looks.
Vec3 MarkerGoal(const GmCamRig* rig, uint32_t marker) {
    CharCliMarkerInfo info{};
    if (!CharCliMarkerGet(marker, &info)) {
        LogMsgA(2, "Camera: observer marker %u is unknown; the camera stays where it looks\n", marker);
        if (!GmCamIsUnset(rig->target.current.x)) return rig->target.current;
        return {0, 0, 0};
    }
    // Only x and y are taken from the marker. The height comes from the terrain, and the goal is
    // put 100 units above it.
    return {info.x, info.y, GmCamRigWorld().altitude(info.x, info.y) - 100};
}

void ObserveCreate(GmCamRig* rig, uint32_t agent, uint32_t marker, float lo, float hi, float nearPitch,
                   float farPitch, float forgetDistance, Vec3* markerGoal, GmCamPosSmoother* smoother) {
    SetLimits(rig, lo, hi);
    rig->flags |= GM_CAM_RIG_NO_SIGHT_TEST | GM_CAM_RIG_ABOVE_GROUND;
    // Without this flag the rig keeps its curve, height offset and view, and only the limits and
    // flags above change.
    if (rig->flags & GM_CAM_RIG_REMEMBER_VIEW) {
        GmCamRigSetCurve(rig, nearPitch, farPitch, lo, hi);
        GmCamRigSetWantedHeightOffset(rig, 0);
        Vec2 v;
        const float yaw = ViewDirection(rig, &v) ? std::atan2(v.y, v.x) : rig->wantedYaw;
        GmCamRigSetViewAndForget(rig, GmCamIsUnset(yaw) ? 0.0f : yaw, forgetDistance);
    }
    Vec3 goal;
    if (agent) {
        // An agent that is not valid yet does not stop the camera: it starts from the point it
        // already looks at, or from the origin when it has none.
        goal = AgentOk(agent) ? Position(agent) : (GmCamIsUnset(rig->target.current.x) ? Vec3{0, 0, 0} : rig->target.current);
        goal.z -= 100;
    } else {
        goal = MarkerGoal(rig, marker);
        *markerGoal = goal;
    }
    // Starting from the present target makes the camera glide to its goal instead of jumping. The
    // goal also goes into lastWanted, which the group camera uses as its centre when it has no
    // agent.
    smoother->current = GmCamIsUnset(rig->target.current.x) ? goal : rig->target.current;
    smoother->lastWanted = goal;
}

void ObserveDetach(GmCamRig* rig) {
    SetLimits(rig, 25, 900);
    rig->flags &= ~(GM_CAM_RIG_NO_SIGHT_TEST | GM_CAM_RIG_ABOVE_GROUND);
}

}  // namespace

// ---------------------------------------------------------------- base
void CGmCamController::BuffAdded(uint32_t) {}
void CGmCamController::Detach(GmCamRig*) {}
void CGmCamController::Drag(GmCamRig* rig, uint32_t flags, const float delta[2]) {
    GmCamRigDefaultDrag(rig, flags, delta[0], delta[1]);
}
void CGmCamController::Wheel(GmCamRig* rig, int32_t notches) { GmCamRigDefaultWheel(rig, notches); }
void CGmCamController::BuffRemoved(uint32_t) {}

void CGmCamFollowBase::BuffAdded(uint32_t skill) { TrackAdded(&buffs, skill); }
void CGmCamFollowBase::BuffRemoved(uint32_t skill) { TrackRemoved(&buffs, skill); }

// ---------------------------------------------------------------- follow (0)
CGmCamFollow::CGmCamFollow(GmCamRig* rig, uint32_t lookAtAgent) : lookAt(lookAtAgent) {
    GmCamRigRestoreView(rig);
    if (TimersSettled(rig)) YawFromHeading(rig);
}

int CGmCamFollow::Update(GmCamRig* rig, float dt, uint32_t agent) {
    if (!AgentOk(agent)) return 0;
    FirstPersonStep(this, rig, dt);
    const Vec3 p = FollowTarget(agent, buffs, true);
    const Vec2 facing = Facing(agent);
    float rate = 6;
    if (!LookAt(rig, agent, lookAt, &rate)) {
        if (SwingBehind(rig)) {
            // During a swing this latches: once view and heading have met it stays true, though
            // the character turns on. Until then neither the facing is sent nor the yaw moved.
            // Outside a swing it is measured anew each frame.
            aligned = aligned || GmCamRigHeadingAligned(rig);
            if (aligned) {
                CharCliSetFacingDirection(facing.x, facing.y);
                if (CharCliRecentlyMoved()) YawFrom(rig, facing, false);
            }
        } else {
            aligned = GmCamRigHeadingAligned(rig) != 0;
        }
    }
    ZoomLimits(rig, buffs, true);
    GmCamRigUpdate(rig, dt, rate, p, facing, GmCamGetFov());
    return 1;
}

void CGmCamFollow::Detach(GmCamRig* rig) { ZoomLimits(rig, buffs, false); }

void CGmCamFollow::Drag(GmCamRig* rig, uint32_t flags, const float delta[2]) {
    GmCamRigDefaultDrag(rig, flags, delta[0], delta[1]);
    // In free look only the camera turns; otherwise the character is turned along with it.
    if (!(rig->flags & GM_CAM_RIG_FREE_LOOK)) GmCamRigSteerCharacter(rig);
}

void CGmCamFollow::Wheel(GmCamRig* rig, int32_t notches) {
    if (GmCamIsFirstPerson()) {
        FirstPersonWheel(notches);
        return;
    }
    GmCamRigDefaultWheel(rig, notches);
    GmCamRigSteerCharacter(rig);
    // 25 is the lower limit that ZoomLimits sets, hence the exact comparison. The two values must
    // change together, or zooming in would no longer enter first person. The counter is passed
    // through unchanged.
    if (rig->wantedDistance == 25) GmCamSetFirstPerson(true, GmCamGetFirstPersonCounter());
}

// ---------------------------------------------------------------- cinematic (1)
int CGmCamCinematic::Update(GmCamRig* rig, float dt, uint32_t) {
    Vec3 eye, target;
    float fov = 0;
    uint32_t flags = 0;
    CiCliCameraGet(&eye, &target, dt, &fov, &flags);
    // The field of view comes from the cinematic's data: one that is not a
    // positive number would stop the view, so the default takes its place.
    if (!std::isfinite(fov) || !(fov > 0)) {
        if (!fovLogged)
            LogMsgA(2, "Camera: the cinematic gives the field of view %g; the default %g is used\n", double(fov),
                    double(kGmCamDefaultFov));
        fovLogged = true;
        fov = kGmCamDefaultFov;
    }
    // The view is set before the end is reported, so the last frame of the cinematic still reaches
    // the rig.
    GmCamRigSetDirect(rig, dt, eye, target, fov, (flags & 2) != 0);
    if (flags & 1) GmCamCinematicFinished();
    return 1;
}

// ---------------------------------------------------------------- orbit (2)
CGmCamOrbit::CGmCamOrbit(GmCamRig* rig, const Vec2& facing) {
    startFacing = std::atan2(facing.y, facing.x);
    Vec2 v;
    const float viewYaw = ViewDirection(rig, &v) ? std::atan2(v.y, v.x) : startFacing;
    // The sign picks the shorter way from the view to the character's facing. Facing 1 and view
    // 0.5 give +1. Facing 3 and view -3 differ by 6, more than half a turn, so the result is -1
    // and the yaw goes through the wrap.
    direction = ((viewYaw < startFacing) == (std::fabs(startFacing - viewYaw) < kPi)) ? 1.0f : -1.0f;
    GmCamRigSetMinDistance(rig, 150);
    GmCamRigSetCurve(rig, 0.2617994f, 0.7853982f, 150, 700);
    GmCamRigSetWantedHeightOffset(rig, 0);
    GmCamRigSetViewAndForget(rig, viewYaw, 700);
}

int CGmCamOrbit::Update(GmCamRig* rig, float dt, uint32_t agent) {
    if (!AgentOk(agent)) return 0;
    // At 0.04 radians per second a full circle takes about 157 seconds. A drag or a wheel notch
    // clears orbiting, and nothing here sets it again.
    if (orbiting != 0) GmCamRigAddWantedYaw(rig, dt * direction * 0.04f, false);
    CharDataMeterInfo health{};
    AvCharGetHealth(agent, &health);
    const float goal = (health.stateFlags & 0x10) ? 0.0f : -0.92f * AvGetAgentHeight(agent);
    const float step = 100 * dt;
    // The offset moves by at most 100 units per second, so a change of the state flag raises or
    // lowers the view smoothly: 92 units take 0.92 seconds. The agent's position is passed on
    // unraised because this offset carries the height.
    heightOffset += std::min(std::max(goal - heightOffset, -step), step);
    GmCamRigSetWantedHeightOffset(rig, heightOffset);
    GmCamRigUpdate(rig, dt, 0.2f, Position(agent), Facing(agent), GmCamGetFov());
    return 1;
}

void CGmCamOrbit::Drag(GmCamRig* rig, uint32_t flags, const float delta[2]) {
    orbiting = 0;
    GmCamRigMakeKindFree(rig);
    GmCamRigDefaultDrag(rig, flags, delta[0], delta[1]);
}

void CGmCamOrbit::Wheel(GmCamRig* rig, int32_t notches) {
    orbiting = 0;
    GmCamRigMakeKindFree(rig);
    GmCamRigDefaultWheel(rig, notches);
}

void CGmCamOrbit::Detach(GmCamRig* rig) { GmCamRigSetMinDistance(rig, 25); }

// ---------------------------------------------------------------- free fly (3)
CGmCamFreeFly::CGmCamFreeFly(GmCamRig* rig) {
    // The flight starts from where the eye was, not from the point it looked at.
    focus = GmCamIsUnset(rig->eye.current.x) ? Vec3{0, 0, 0} : rig->eye.current;
    GmCamRigSetWantedHeightOffset(rig, 0);
    GmCamRigRestoreView(rig);
    rig->flags |= GM_CAM_RIG_NO_SIGHT_TEST | GM_CAM_RIG_NO_TERRAIN;
    // The free camera sees farther than the game camera: the terrain
    // builds the larger range while it flies.
    MapSetTerrainViewRange(kMapTerrainViewFar);
}

void CGmCamFreeFly::Detach(GmCamRig* rig) {
    rig->flags &= ~(GM_CAM_RIG_NO_SIGHT_TEST | GM_CAM_RIG_NO_TERRAIN);
    MapSetTerrainViewRange(kMapTerrainViewNear);
}

int CGmCamFreeFly::Update(GmCamRig* rig, float dt, uint32_t agent) {
    if (!AgentOk(agent)) return 0;
    const float k = GmCamGetFreeFlySpeedScale();
    const uint32_t keys = GmCamGetFreeFlyKeys();
    const float turn = dt * turnSpeed * 0.0008726647f;
    if (keys & 0x80) GmCamRigAddWantedYaw(rig, turn, true);
    if (keys & 0x100) GmCamRigAddWantedYaw(rig, -turn, true);
    if (keys & 0x200) GmCamRigAddWantedPitch(rig, turn, true);
    if (keys & 0x400) GmCamRigAddWantedPitch(rig, -turn, true);
    Vec3 v{0, 0, 0};
    // Without a view, or with eye and target on one point, the direction is zero: the forward,
    // back and sideways keys then do nothing, while the vertical ones still work.
    if (!GmCamIsUnset(rig->eye.current.x) && !GmCamIsUnset(rig->target.current.x)) {
        v = {rig->target.current.x - rig->eye.current.x, rig->target.current.y - rig->eye.current.y,
             rig->target.current.z - rig->eye.current.z};
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        v = len > 0 ? Vec3{v.x / len, v.y / len, v.z / len} : Vec3{0, 0, 0};
    }
    const float move = moveSpeed * dt;
    if (keys & 0x1) focus = {focus.x + v.x * move, focus.y + v.y * move, focus.z + v.z * move};
    if (keys & 0x2) focus = {focus.x - v.x * move, focus.y - v.y * move, focus.z - v.z * move};
    // The sideways step is the view direction turned a quarter circle in the plane. It keeps only
    // the horizontal part, so it gets shorter the steeper the camera looks.
    if (keys & 0x4) focus = {focus.x - v.y * move, focus.y + v.x * move, focus.z};
    if (keys & 0x8) focus = {focus.x + v.y * move, focus.y - v.x * move, focus.z};
    if (keys & 0x10) focus.z -= move * 0.2f;
    if (keys & 0x20) focus.z += move * 0.2f;
    // Speed builds up while a key of the group is held and falls twice as fast after release. At
    // scale 1 it goes from 50 to 5000 in about 2.8 seconds and back in 1.4. The mask 0x3f covers
    // the six move keys, 0x780 the four turn keys.
    moveSpeed = (keys & 0x3f) ? std::min(moveSpeed + 1750 * k * dt, 5000 * k) : std::max(moveSpeed - 3500 * k * dt, 50 * k);
    turnSpeed = (keys & 0x780) ? std::min(turnSpeed + 1750 * k * dt, 5000 * k) : std::max(turnSpeed - 3500 * k * dt, 50 * k);
    SetLimits(rig, 25, 900);
    if (keys & 0x40) {
        // The printed flag gives one line per key press, however many frames the key is held.
        if (!printed) Print(rig);
        printed = true;
    } else {
        printed = false;
    }
    GmCamRigUpdate(rig, dt, 6, focus, {1, 0}, kGmCamDefaultFov);
    return 1;
}

void CGmCamFreeFly::Print(const GmCamRig* rig) {
    const Vec3 t = rig->target.current, e = rig->eye.current;
    const float dx = t.x - e.x, dy = t.y - e.y, dz = t.z - e.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The half turn makes this the angle from target to eye: a camera looking along +x prints 180.
    // The result lies between -360 and 0 before the correction below.
    float yaw = (std::atan2(dy, dx) - kPi) * 57.295776f;
    if (yaw < 0) yaw += 360;
    // Rounding can push the ratio just past 1, where asin gives no number, hence the clamp.
    const float pitch = distance > 0 ? std::asin(std::min(std::max(dz / distance, -1.0f), 1.0f)) * 57.295776f : 0.0f;
    char line[256];
    std::snprintf(line, sizeof line,
                  "TargetPos: (%.0f, %.0f, %.0f)    CameraPos: (%.0f, %0.f, %0.f)    Angle: (%.0f, %.0f)    "
                  "ViewDistance: (%.0f)    Fov: (%.0f)",
                  double(t.x), double(t.y), double(t.z), double(e.x), double(e.y), double(e.z), double(yaw),
                  double(pitch), double(distance), double(rig->fov.current * 57.295776f));
    char16_t wide[256];
    uint32_t i = 0;
    for (; line[i] && i + 1 < 256; ++i) wide[i] = char16_t(uint8_t(line[i]));
    wide[i] = 0;
    CommCliPostText(kFreeFlyPrintChannel, TextEncodeIdArgs(kFreeFlyPrintText, TEXT_PARAM_STR1, wide, TEXT_PARAM_END));
}

void CGmCamFreeFly::Drag(GmCamRig* rig, uint32_t flags, const float delta[2]) {
    GmCamRigDefaultDrag(rig, flags, delta[0], delta[1]);
    if (!(rig->flags & GM_CAM_RIG_FREE_LOOK)) GmCamRigSteerCharacter(rig);
}

void CGmCamFreeFly::Wheel(GmCamRig* rig, int32_t notches) {
    GmCamRigDefaultWheel(rig, notches);
    GmCamRigSteerCharacter(rig);
}

// ---------------------------------------------------------------- steer (4)
namespace {
// Before the preferences are loaded the flag reads as clear.
bool SteerKeepsView(const GmCamRig* rig) {
    return (PrIsLoaded() && PrGetFlag(kPrefSteerKeepsView)) || Timer(rig, GM_CAM_TIMER_TURN) < 1 || Timer(rig, GM_CAM_TIMER_LIFE) < 1;
}
}  // namespace

CGmCamSteer::CGmCamSteer(GmCamRig* rig, uint32_t lookAtAgent) : lookAt(lookAtAgent) {
    GmCamRigRestoreView(rig);
    keepView = SteerKeepsView(rig);
}

int CGmCamSteer::Update(GmCamRig* rig, float dt, uint32_t agent) {
    if (!AgentOk(agent)) return 0;
    const Vec3 p = FollowTarget(agent, buffs, false);
    const Vec2 facing = Facing(agent);
    float rate = 0.7f;
    if (!LookAt(rig, agent, lookAt, &rate)) {
        const bool keep = SteerKeepsView(rig);
        // Only the change from turning to keeping snaps the wanted yaw to the view on screen,
        // which ends a turn still under way. Later frames must not repeat it, or they would cancel
        // the player's own drags.
        if (keep && !keepView) {
            Vec2 v;
            if (ViewDirection(rig, &v)) GmCamRigSetWantedYawFrom(rig, v, true);
        }
        if (keep) rate = 8;
        else YawFrom(rig, facing, false);
        keepView = keep;
    }
    ZoomLimits(rig, buffs, true);
    GmCamRigUpdate(rig, dt, rate, p, facing, GmCamGetFov());
    return 1;
}

void CGmCamSteer::Drag(GmCamRig* rig, uint32_t, const float delta[2]) {
    // While a look-at target is set, Update writes the yaw on every frame.
    if (lookAt) return;
    const float k = GmCamGetRotationFactor() * kTurnFactor;
    GmCamRigAddWantedYaw(rig, delta[0] * k, false);
    GmCamRigAddWantedPitch(rig, delta[1] * k, false);
}

void CGmCamSteer::Detach(GmCamRig* rig) { DetachLikeMouseWalk(rig, buffs); }

// ---------------------------------------------------------------- walk (5)
CGmCamWalk::CGmCamWalk(GmCamRig* rig) { GmCamRigRestoreView(rig); }

int CGmCamWalk::Update(GmCamRig* rig, float dt, uint32_t agent) {
    if (!AgentOk(agent)) return 0;
    FirstPersonStep(this, rig, dt);
    const Vec3 p = FollowTarget(agent, buffs, false);
    if (TimersSettled(rig) && !(rig->flags & GM_CAM_RIG_FREE_LOOK)) YawFromHeading(rig);
    seconds += dt;
    AutoZoomIn(rig, dt);
    ZoomLimits(rig, buffs, true);
    Vec2 heading;
    // A character without a wanted heading still has a facing, so the rig gets a usable direction.
    if (!Heading(&heading)) heading = Facing(agent);
    GmCamRigUpdate(rig, dt, 8, p, heading, GmCamGetFov());
    return 1;
}

void CGmCamWalk::Drag(GmCamRig* rig, uint32_t flags, const float delta[2]) {
    GmCamRigDefaultDrag(rig, flags, delta[0], delta[1]);
    if (!(rig->flags & GM_CAM_RIG_FREE_LOOK)) GmCamRigSteerCharacter(rig);
}

void CGmCamWalk::Wheel(GmCamRig* rig, int32_t notches) {
    // This mode does not enter first person by itself; it only counts notches while that state is
    // already on.
    if (GmCamIsFirstPerson()) FirstPersonWheel(notches);
    else GmCamRigDefaultWheel(rig, notches);
}

void CGmCamWalk::Detach(GmCamRig* rig) { ZoomLimits(rig, buffs, false); }

// ---------------------------------------------------------------- mouse walk (6)
CGmCamMouseWalk::CGmCamMouseWalk(GmCamRig* rig) { GmCamRigRestoreView(rig); }

int CGmCamMouseWalk::Update(GmCamRig* rig, float dt, uint32_t agent) {
    if (!AgentOk(agent)) return 0;
    const Vec3 p = FollowTarget(agent, buffs, false);
    const Vec2 facing = Facing(agent);
    if (TimersSettled(rig)) YawFrom(rig, facing, false);
    AutoZoomIn(rig, dt);
    ZoomLimits(rig, buffs, true);
    GmCamRigUpdate(rig, dt, 0.7f, p, facing, GmCamGetFov());
    return 1;
}

void CGmCamMouseWalk::Detach(GmCamRig* rig) { DetachLikeMouseWalk(rig, buffs); }

// ---------------------------------------------------------------- observe (7)
void CGmCamObserverBase::Detach(GmCamRig* rig) { ObserveDetach(rig); }

CGmCamObserve::CGmCamObserve(GmCamRig* rig, uint32_t agentId, uint32_t marker) {
    agent = agentId;
    ObserveCreate(rig, agentId, marker, 150, 1400, 0.2617994f, 0.6283185f, 700, &markerGoal, &smoother);
}

int CGmCamObserve::Update(GmCamRig* rig, float dt, uint32_t cameraAgent) {
    // The agent is fixed for the life of the controller; following another one takes a new
    // controller.
    ASSERT(cameraAgent == agent);
    Vec3 goal = markerGoal;
    if (agent) {
        if (!AgentOk(agent)) return 0;
        goal = Position(agent);
        goal.z -= 100;
    }
    GmCamPosSmootherStep(&smoother, dt, kNoLimit, 2.5f, goal, false);
    GmCamRigUpdate(rig, dt, 6, smoother.current, {0, 1}, GmCamGetFov());
    return 1;
}

// ---------------------------------------------------------------- observe group (8)
CGmCamObserveGroup::CGmCamObserveGroup(GmCamRig* rig, uint32_t agentId, uint32_t marker) {
    agent = agentId;
    ObserveCreate(rig, agentId, marker, 500, 2250, 0.3926991f, 0.7853982f, 500, &markerGoal, &smoother);
}

int CGmCamObserveGroup::Update(GmCamRig* rig, float dt, uint32_t cameraAgent) {
    ASSERT(cameraAgent == agent);
    if (agent && !AgentOk(agent)) return 0;
    // 1, 2: the fight around the agent.
    const Vec3 c0 = agent ? Position(agent) : smoother.lastWanted;
    Vec3 c1 = MeanAround(&agents, 0x88, c0, 0, 168);
    // With no agent and nobody near, c1 is lastWanted itself, which already has the lift of 100.
    // Lifting it again would make the target climb on every frame.
    if (c1.x != smoother.lastWanted.x || c1.y != smoother.lastWanted.y || c1.z != smoother.lastWanted.z) c1.z -= 100;
    // 3: the far side leads the view.
    const Vec3 c2 = MeanAround(&agents, 0x88, c1, 1000, 2000, agent != 0, agent ? AgGetAgentAllegiance(agent) : 0);
    Vec2 lead{0, 0};
    // Distant agents spread all around average out near the centre; the lead is used only when
    // their mean is itself more than 1000 away. With none found, c2 equals c1 and there is no
    // lead.
    if (std::hypot(c2.x - c1.x, c2.y - c1.y) > 1000) {
        const float step = kPi / 4;
        // Rounding to eighths of a circle keeps small movements of the far group from swinging the
        // view: 50 degrees becomes 45, a lead of about (424, 424).
        const float a = std::round(std::atan2(c2.y - c1.y, c2.x - c1.x) / step) * step;
        lead = {600 * std::cos(a), 600 * std::sin(a)};
    }
    // 4: the goals.
    const float distanceGoal = Distance(c1, smoother.current) >= 2000 ? 2250.0f : 500.0f;
    float yawGoal = rig->wantedYaw;
    if (!GmCamIsUnset(rig->eye.current.x))
        yawGoal = std::atan2(c1.y + lead.y - rig->eye.current.y, c1.x + lead.x - rig->eye.current.x);
    const float pitchGoal = GmCamRigCurvePitch(rig, distanceGoal);
    // 5: a user who turned lately keeps the view for a while.
    const float yawError = GmCamIsUnset(yawGoal) || GmCamIsUnset(rig->wantedYaw) ? 0.0f
                                                                                 : GmCamWrapAngle(yawGoal - rig->wantedYaw);
    // The turn eases in and out: the speed grows by 1 per second up to 2 while the error is above
    // about 11 degrees, and fades to 0 below that.
    yawSpeed = std::fabs(yawError) > 0.19634955f ? std::min(yawSpeed + dt, 2.0f) : std::max(yawSpeed - dt, 0.0f);
    const float turn = Timer(rig, GM_CAM_TIMER_TURN);
    // No automatic movement for 2 seconds after a turn by hand, then a linear rise to full
    // strength at 7; 4.5 seconds give 0.5.
    const float u = turn >= 7 ? 1.0f : std::max(turn - 2, 0.0f) * 0.2f;
    // Capping the share at 1 keeps a long frame from overshooting the goal.
    GmCamRigAddWantedYaw(rig, std::min(u * yawSpeed * dt, 1.0f) * yawError, false);
    GmCamRigAddWantedPitch(rig, std::min(u * dt, 1.0f) * (pitchGoal - rig->wantedPitch), false);
    GmCamRigAddWantedDistance(rig, std::min(u * dt, 1.0f) * (distanceGoal - rig->wantedDistance), false);
    // 6: the target glides towards the centre.
    targetSpeed = Distance(smoother.current, c1) > 168 ? std::min(targetSpeed + dt, 2.0f) : std::max(targetSpeed - dt, 0.0f);
    const float zoom = rig->wantedDistance * 0.002f;
    // The limit grows with the square of the zoom: 300 at distance 500, and 1800 at 2250, where
    // 20.25 is cut to 6.
    GmCamPosSmootherStep(&smoother, dt, std::min(zoom * zoom, 6.0f) * 300, targetSpeed * 0.8f, c1, false);
    GmCamRigUpdate(rig, dt, 6, smoother.current, {0, 1}, GmCamGetFov());
    return 1;
}

// ---------------------------------------------------------------- pair (9)
CGmCamPair::CGmCamPair(GmCamRig* rig) {
    GmCamRigRestoreView(rig);
    SetLimits(rig, 25, 900);
}

int CGmCamPair::Update(GmCamRig* rig, float dt, uint32_t agent) {
    if (!AgentOk(agent)) return 0;
    Array<uint32_t> found{16};
    uint32_t special = 0;
    AvFindAgents(0x80, &found);
    // The first match is taken, not the nearest. Only when no valid non-combatant turns up does
    // the second query supply any valid agent.
    for (uint32_t i = 0; i < found.count && !special; ++i)
        if (AvIsAgentValid(found[i]) && AgGetAgentAllegiance(found[i]) == kAllegianceNonCombatant) special = found[i];
    if (!special) {
        ArrayTruncate(&found, 0);
        AvFindAgents(8, &found);
        for (uint32_t i = 0; i < found.count && !special; ++i)
            if (AvIsAgentValid(found[i])) special = found[i];
    }
    Vec3 p = Position(agent);
    p.z -= 0.92f * AvGetAgentHeight(agent);
    const bool swing = SwingBehind(rig);
    aligned = swing ? (aligned || GmCamRigHeadingAligned(rig)) : GmCamRigHeadingAligned(rig) != 0;
    const Vec2 facing = Facing(agent);
    if (!special) {
        if (swing && aligned) CharCliSetFacingDirection(facing.x, facing.y);
        SetLimits(rig, 25, 900);
        GmCamRigUpdate(rig, dt, 6, p, facing, GmCamGetFov());
        return 1;
    }
    SetLimits(rig, 600, 800);
    Vec3 o = Position(special);
    o.z -= 0.92f * AvGetAgentHeight(special);
    const Vec3 mid{(p.x + o.x) / 2, (p.y + o.y) / 2, (p.z + o.z) / 2};
    // Turns the direction from the agent to its partner by about -11.5 degrees, so the camera
    // looks slightly across the line between them: (100, 0) becomes about (98, -20).
    const float c = std::cos(-0.2007129f), s = std::sin(-0.2007129f);
    const Vec2 d{o.x - p.x, o.y - p.y};
    const Vec2 pairFacing{d.x * c - d.y * s, d.x * s + d.y * c};
    if (swing && TimersSettled(rig)) YawFrom(rig, pairFacing, false);
    GmCamRigUpdate(rig, dt, 6, mid, pairFacing, GmCamGetFov());
    return 1;
}

void CGmCamPair::Drag(GmCamRig* rig, uint32_t flags, const float delta[2]) {
    GmCamRigMakeKindFree(rig);
    GmCamRigDefaultDrag(rig, flags, delta[0], delta[1]);
}

void CGmCamPair::Wheel(GmCamRig* rig, int32_t notches) {
    GmCamRigMakeKindFree(rig);
    GmCamRigDefaultWheel(rig, notches);
}
