// The camera rig: the state every camera mode drives. A target point, a
// yaw, a pitch and a distance, each with a wanted and a smoothed current
// value, from which one update per frame computes the eye, the mirrored eye
// (looking back), the target and the field of view. The eye is kept out of
// the terrain and the map's sight blockers, above the ground and above the
// world's zero-height plane. Altitude grows towards negative z; angles are
// radians with yaw 0 along +x. A value holding positive infinity is unset.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

constexpr float kGmCamUnset = __builtin_inff();

inline bool GmCamIsUnset(float v) { return v == kGmCamUnset; }

enum : uint32_t {
    GM_CAM_RIG_KIND_CURVE = 0,  // the wanted pitch follows the distance curve
    GM_CAM_RIG_KIND_FREE  = 1,  // the wanted pitch is free

    GM_CAM_RIG_FREE_LOOK      = 0x01,  // set by the manager
    GM_CAM_RIG_INVERT_Y       = 0x02,  // set by the manager
    GM_CAM_RIG_NO_SIGHT_TEST  = 0x04,  // no sight test and no terrain push-up
    GM_CAM_RIG_ABOVE_GROUND   = 0x08,  // eyes kept 100 above the ground, no terrain pitch limit
    GM_CAM_RIG_NO_TERRAIN     = 0x10,  // no terrain pitch limit and no ground clamp
    GM_CAM_RIG_REMEMBER_VIEW  = 0x20,
};

// Default drag flags.
enum : uint32_t { GM_CAM_DRAG_ZOOM = 0x2, GM_CAM_DRAG_TURN = 0x4 };

// The six timers of the rig, in seconds since their last restart.
enum GmCamTimer : uint32_t {
    GM_CAM_TIMER_WALK = 0,
    GM_CAM_TIMER_TURN,
    GM_CAM_TIMER_CLICK,
    GM_CAM_TIMER_INTERACT,
    GM_CAM_TIMER_LIFE,
    GM_CAM_TIMER_ZOOM,
    GM_CAM_TIMER_COUNT,
};

struct GmCamPosSmoother {
    Vec3 current{kGmCamUnset, kGmCamUnset, kGmCamUnset};
    Vec3 lastWanted{kGmCamUnset, kGmCamUnset, kGmCamUnset};
};

struct GmCamFovSmoother {
    float current = 0, wanted = 0;
};

struct GmCamRig {
    uint32_t kind = GM_CAM_RIG_KIND_CURVE;
    // Distance curve: far pitch, near pitch, far distance, near distance.
    float farPitch = 0.5235988f, nearPitch = -0.3926991f, farDistance = 900, nearDistance = 25;
    float yaw = kGmCamUnset, pitch = 0, distance = 400, heightOffset = 0;
    uint32_t flags = 0;
    float rememberedYaw = kGmCamUnset, rememberedPitch = 0.224f, rememberedDistance = 400;
    float followRate = 6;
    float timers[GM_CAM_TIMER_COUNT] = {kGmCamUnset, kGmCamUnset, kGmCamUnset,
                                        kGmCamUnset, kGmCamUnset, kGmCamUnset};
    float wantedYaw = kGmCamUnset, wantedPitch = 0.224f, wantedDistance = 400;
    float maxDistance = 900, minDistance = 25, wantedHeightOffset = 0;
    GmCamPosSmoother eye, mirroredEye, target;
    GmCamFovSmoother fov;
    Array<Vec3> samples{64};  // terrain samples, reused by every update
};

// The map world as the rig asks it. The rig calls the installed map through
// these; a test may put its own world in their place.
struct GmCamWorld {
    // The altitude (z) of the ground under (x, y) on plane 0.
    float (*altitude)(float x, float y);
    // The terrain samples along the segment, in order from `from`.
    void (*terrainLine)(const Vec2& from, const Vec2& to, Array<Vec3>* out);
    // Non-zero when the sight blockers of `flags` cut the segment; *fraction
    // is then the unobstructed part, 0..1.
    bool (*traceSight)(const Vec3& from, const Vec3& to, uint32_t flags, float* fraction);
    // The map's extents {x0, y0, x1, y1}; false without a map.
    bool (*extents)(float rect[4]);
    // The terrain's height samples: (i, j) lies at (x0 + 96 i, y1 - 96 j) of
    // the extents, i < across and j < down; false without terrain.
    bool (*sampleGrid)(uint32_t* across, uint32_t* down);
    float (*sample)(uint32_t i, uint32_t j);
};
// Null puts the installed map back.
void              GmCamRigSetWorld(const GmCamWorld* world);
const GmCamWorld& GmCamRigWorld();

// What the rig reads of the rest of the camera and of the character client:
// the manager's field of view and rotation speed factor, and the controlled
// character's heading vector.
float GmCamGetFov();
float GmCamGetRotationFactor();

void GmCamRigReset(GmCamRig* rig);
void GmCamRigUpdate(GmCamRig* rig, float dt, float rate, const Vec3& target, const Vec2& facing, float fov);
void GmCamRigSetDirect(GmCamRig* rig, float dt, const Vec3& eye, const Vec3& target, float fov, bool blend);

void GmCamRigSetWantedYaw(GmCamRig* rig, float yaw, bool snap);
void GmCamRigAddWantedYaw(GmCamRig* rig, float delta, bool snap);
void GmCamRigSetWantedYawFrom(GmCamRig* rig, const Vec2& direction, bool snap);
void GmCamRigAddWantedPitch(GmCamRig* rig, float delta, bool snap);
void GmCamRigAddWantedDistance(GmCamRig* rig, float delta, bool snap);
void GmCamRigSetMinDistance(GmCamRig* rig, float value);
void GmCamRigSetMaxDistance(GmCamRig* rig, float value);
void GmCamRigSetWantedHeightOffset(GmCamRig* rig, float value);
void GmCamRigSetCurve(GmCamRig* rig, float nearPitch, float farPitch, float nearDistance, float farDistance);
void GmCamRigMakeKindFree(GmCamRig* rig);
void GmCamRigRestoreView(GmCamRig* rig);
void GmCamRigSetViewAndForget(GmCamRig* rig, float yaw, float distance);
// 1 when the wanted yaw lies within one degree of the controlled
// character's heading.
int  GmCamRigHeadingAligned(const GmCamRig* rig);
// The controlled character's heading becomes (cos, sin) of the wanted yaw.
void GmCamRigSteerCharacter(const GmCamRig* rig);
void GmCamRigDefaultDrag(GmCamRig* rig, uint32_t flags, float dx, float dy);
void GmCamRigDefaultWheel(GmCamRig* rig, int32_t notches);
void GmCamRigRestartTimer(GmCamRig* rig, GmCamTimer timer);

// The pitch of the distance curve at distance d.
float GmCamRigCurvePitch(const GmCamRig* rig, float d);
// Smoother steps (also used by the observer controllers).
void GmCamPosSmootherStep(GmCamPosSmoother* s, float dt, float speedLimit, float rate, const Vec3& wanted, bool snap);
void GmCamPosSmootherSet(GmCamPosSmoother* s, const Vec3& point);
// Wraps an angle into -pi..pi.
float GmCamWrapAngle(float a);
