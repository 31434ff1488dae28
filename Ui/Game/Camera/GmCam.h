// The game camera: one process-wide manager that owns the rig, the
// controller of the current camera mode, the camera shake and the fading of
// the followed character when the camera comes too close to it. Callers never
// choose a mode: they raise or lower one of eleven request flags and the
// manager switches to the mode of the highest-priority request set. The game
// view steps it once per frame and passes the eye, target and field of view
// to the world scene. Everything runs on the thread of the main event
// context.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"
#include "Ui/Game/Camera/GmCamRig.h"

enum GmCamModeId : int32_t {
    GM_CAM_MODE_FOLLOW        = 0,
    GM_CAM_MODE_CINEMATIC     = 1,
    GM_CAM_MODE_ORBIT         = 2,
    GM_CAM_MODE_FREE_FLY      = 3,
    GM_CAM_MODE_STEER         = 4,
    GM_CAM_MODE_WALK          = 5,
    GM_CAM_MODE_MOUSE_WALK    = 6,
    GM_CAM_MODE_OBSERVE       = 7,
    GM_CAM_MODE_OBSERVE_GROUP = 8,
    GM_CAM_MODE_PAIR          = 9,
};

// Request flag indexes (GmCamRequest).
enum GmCamRequest : uint32_t {
    GM_CAM_REQUEST_CINEMATIC     = 0,   // mode 1
    GM_CAM_REQUEST_ORBIT         = 1,   // mode 2
    GM_CAM_REQUEST_FREE_FLY      = 2,   // mode 3
    GM_CAM_REQUEST_STEER         = 3,   // mode 4
    GM_CAM_REQUEST_WALK          = 4,   // mode 5
    GM_CAM_REQUEST_MOUSE_TURN    = 5,   // stored only
    GM_CAM_REQUEST_MOUSE_WALK    = 6,   // mode 6
    GM_CAM_REQUEST_OBSERVE       = 7,   // mode 7
    GM_CAM_REQUEST_OBSERVE_GROUP = 8,   // mode 8
    GM_CAM_REQUEST_OUTPOST       = 9,   // stored only
    GM_CAM_REQUEST_PAIR          = 10,  // mode 9
    GM_CAM_REQUEST_COUNT         = 11,
};

// A buff as the camera hears of it.
struct GmCamBuffRecord {
    uint32_t skillId, word, buffId;
};

// The default field of view, 75 degrees.
constexpr float kGmCamDefaultFov = 1.3089969f;

// An index above 10 is a caller error.
void    GmCamSetRequest(uint32_t index, int32_t value);
int32_t GmCamGetRequest(uint32_t index);
void    GmCamSetMode(int32_t mode);
int32_t GmCamGetMode();
void    GmCamCreateController();
// The per-frame step; the outputs are written only when the controller
// produced a view this frame (the return value says so).
bool GmCamUpdate(float dt, Vec3* eye, Vec3* target, float* fov);
void GmCamGetView(Vec3* eye, Vec3* target, float* fov);
void GmCamGetViewDirection(Vec3* out, uint32_t lookBack);
void     GmCamSetAgent(uint32_t agent);
uint32_t GmCamGetAgent();
void     GmCamSetMarker(uint32_t marker);
uint32_t GmCamGetMarker();
void     GmCamAgentRemoved(uint32_t agent);
void     GmCamToggleLookAt(uint32_t agent);
uint32_t GmCamGetLookAt();
void GmCamReset();
void GmCamSetFreeLook(bool on);
bool GmCamIsFreeLook();
void GmCamSetInvertY(bool on);
void GmCamSetTurnRate(float x, float y);
void GmCamDrag(uint32_t flags, float dx, float dy);
void GmCamWheel(int32_t notches);
void GmCamSetLookBack(bool on);
void GmCamMarkWalked();
void GmCamMarkClicked();
void GmCamMarkInteracted();
void GmCamBuffAdded(const GmCamBuffRecord& buff);
void GmCamBuffRemoved(uint32_t buffId);
// Whether a buff of that skill counts as special on the current map.
bool GmCamIsSpecialBuff(uint32_t skillId);
void GmCamShake(float amplitude, float seconds);
void GmCamShakeNoise(float amplitude, float period, float seconds);
// The shakes that fade with the distance from the focus agent: the
// amplitude less 0.0032 per unit (3-D to the source agent, 2-D to the
// point); no shake unless that stays above 0.
void GmCamShakeFromAgent(float amplitude, float seconds, uint32_t agent);
void GmCamShakeFromPoint(float amplitude, float seconds, float x, float y);
float GmCamGetShakeTime();
// The field of view setting in degrees (the preference CameraFov) and the
// rotation speed factor (the rotation-speed preference times 0.01, at least
// 0.001).
void  GmCamSetFieldOfView(float degrees);
float GmCamGetFieldOfView();
void  GmCamSetRotationSpeed(float factor);
float GmCamGetRotationSpeed();
// The camera of a point at ground level looking along yaw.
void GmCamDefaultEye(float x, float y, float yaw, Vec3* eye, Vec3* target);
// The near fade: the faded agent (0 none) and its alpha.
uint32_t GmCamGetFadedAgent();
uint8_t  GmCamGetFadedAlpha();
GmCamRig* GmCamGetRig();
// The current controller (null when none) and how many controllers the
// manager has made so far: a new one means the mode's state started again.
class CGmCamController;
CGmCamController* GmCamGetController();
uint32_t          GmCamGetControllerCount();

// The free-fly camera's keys: the game view frame is bound to them, and
// passes presses and releases here while request 2 is set.
void     GmCamBindFreeFlyKeys(uint32_t frame);
void     GmCamFreeFlyKeyDown(uint32_t code, bool* handled);
void     GmCamFreeFlyKeyUp(uint32_t code, bool* handled);
uint32_t GmCamGetFreeFlyKeys();
float    GmCamGetFreeFlySpeedScale();

// The first-person state the follow and walk cameras share.
bool  GmCamIsFirstPerson();
float GmCamGetFirstPersonCounter();
