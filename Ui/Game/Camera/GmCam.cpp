/*
 * Runs the game camera: requests choose a mode, the mode chooses a controller, and the controller
 * moves a rig whose eye, target and field of view become the view. One Manager holds the rig, the
 * controller, the buff hints and the shake, beside a few file-level settings. Changing the mode,
 * agent, marker or look-at agent replaces the controller but keeps the rig. GmCamUpdate advances
 * the shake, feeds in held turning and runs the controller before ProduceView reads the rig; the
 * view getters read the same rig without advancing it.
 */
#include "Ui/Game/Camera/GmCam.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Client/State/CharCliCamera.h"
#include "Client/State/MsCli.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Frame/Frame.h"
#include "Ui/Game/Camera/GmCamController.h"
#include "Ui/Game/Camera/GmCamInternal.h"

namespace {

// Globals of the camera and their values at start.
float   s_fov = kGmCamDefaultFov;
// Degrees here, radians in s_fov; GmCamSetFieldOfView changes the two together.
float   s_fovDegrees = 75.0f;
float   s_rotation = 1.0f;
float   s_freeFlySpeedScale = 1.0f;
uint32_t s_freeFlyKeys = 0;
// Indexed by request, non-zero while wanted. Several can be set at once, and WinningMode picks
// among them.
int32_t s_requests[GM_CAM_REQUEST_COUNT] = {};
bool    s_firstPerson = false;
float   s_firstPersonCounter = 0;

// Camera shake with a smooth path through random control points.
struct Noise {
    float amplitude = 0, period = 0, phase = 0;
    Vec3  p0{0, 0, 0}, p1{0, 0, 0}, p2{0, 0, 0};
};

// One entry per buff, hashed by buffId. The skill id is kept because controllers are told about
// skills, while a removal names only the buff.
struct BuffHint {
    uint32_t buffId;  // key
    uint32_t skillId, word, buffIdAgain;
    HashLink link;
};

struct Manager {
    // At most one of agent and marker is non-zero, since each setter clears the other.
    uint32_t agent = 0;
    GmCamRig rig;
    CGmCamController* controller = nullptr;
    float turnX = 0, turnY = 0;
    uint32_t fadedAgent = 0;
    uint8_t  fadedAlpha = 255;
    uint32_t lookAt = 0;
    Vec3 lastEye{1, 1, 1}, lastTarget{0, 0, 0};
    uint32_t marker = 0;
    uint32_t lookBack = 0;
    // The shake runs while shakeTime is not 0. A non-zero noisePeriod selects the smooth noise;
    // otherwise shakeAmplitude drives plain random offsets.
    float shakeTime = 0, shakeAmplitude = 0, noisePeriod = 0;
    int32_t mode = GM_CAM_MODE_FOLLOW;
    Noise noise;
    Hash buffs;
    bool cinematicDone = false;
    uint32_t controllersMade = 0;

    Manager();
    ~Manager();
    void Reset();
};

// Built on first use, so the Manager does not depend on the start-up order of other globals.
Manager& M() {
    static Manager manager;
    return manager;
}

float Rand01() { return RandFloat(); }

void NoiseStep(Noise* n) {
    n->p0 = n->p1;
    n->p1 = n->p2;
    // Drawn x, y, z: three separate statements fix the order.
    const float x = (Rand01() - 0.5f) * n->amplitude;
    const float y = (Rand01() - 0.5f) * n->amplitude;
    const float z = (Rand01() - 0.5f) * n->amplitude;
    n->p2 = {x, y, z};
}

void NoiseInit(Noise* n, float amplitude, float period) {
    *n = Noise{};
    n->amplitude = amplitude;
    n->period = period;
    // Each step draws only p2 and shifts the others down, so three steps are needed to fill all
    // three points.
    for (int i = 0; i < 3; ++i) NoiseStep(n);
}

void NoiseAdvance(Noise* n, float dt) {
    // The period must be above 0, which GmCamShakeNoise checks. From phase 0, a dt of 0.25 with
    // period 0.1 gives 2.5: two steps are taken and 0.5 remains.
    n->phase += dt / n->period;
    if (!(n->phase >= 1.0f)) return;
    // After three steps every control point is new, so a longer jump (a
    // frame much longer than the period) draws no more than three.
    const float whole = std::floor(n->phase);
    n->phase -= whole;
    for (float i = 0; i < std::min(whole, 3.0f); ++i) NoiseStep(n);
}

// The weights add up to 1 at any phase. Phase 0 gives exactly p1 and phase 1 exactly p2, so the
// path does not jump when NoiseStep shifts the points. At 0.5 the weights are -0.09375, 0.6875 and
// 0.40625.
Vec3 NoiseSample(const Noise& n) {
    const float t = n.phase, t2 = t * t, t3 = t2 * t;
    const float w0 = 0.75f * t2 - 0.25f * t3 - 0.5f * t;
    const float w1 = 1 - 1.5f * t2 + 0.5f * t3;
    const float w2 = 0.75f * t2 - 0.25f * t3 + 0.5f * t;
    return {w0 * n.p0.x + w1 * n.p1.x + w2 * n.p2.x, w0 * n.p0.y + w1 * n.p1.y + w2 * n.p2.y,
            w0 * n.p0.z + w1 * n.p1.z + w2 * n.p2.z};
}

void DeleteController(Manager& m) {
    if (!m.controller) return;
    // Detach needs both the controller and the rig, so it runs before the delete.
    m.controller->Detach(&m.rig);
    delete m.controller;
    m.controller = nullptr;
}

Manager::Manager() {
    // The table must be set up before Reset, which empties it.
    HashInit(&buffs, uint32_t(offsetof(BuffHint, link)), 8);
    Reset();
}

Manager::~Manager() {
    delete controller;
    controller = nullptr;
    HashDeleteAll<BuffHint>(&buffs);
}

void Manager::Reset() {
    DeleteController(*this);
    agent = 0;
    HashDeleteAll<BuffHint>(&buffs);
    GmCamRigReset(&rig);
    turnX = turnY = 0;
    lastEye = {1, 1, 1};
    lastTarget = {0, 0, 0};
    // An agent left faded would stay invisible after the reset.
    if (fadedAgent && AvIsAgentValid(fadedAgent)) {
        AvSetAgentAlpha(fadedAgent, 255);
        CharCliSetCameraInside(false);
    }
    fadedAgent = 0;
    fadedAlpha = 255;
    lookAt = 0;
    marker = 0;
    lookBack = 0;
    shakeTime = shakeAmplitude = noisePeriod = 0;
    // Set directly and not through GmCamSetMode, so no controller is built. GmCamUpdate returns
    // false until a new agent, marker, look-at agent or mode creates one.
    mode = GM_CAM_MODE_FOLLOW;
    cinematicDone = false;
}

// The request rows that choose a mode, in priority order.
struct RequestMode {
    uint32_t request;
    int32_t  mode;
};
// The first row whose request is set wins: with steer and pair both set, the mode is pair. Moving
// a row changes which camera takes over.
constexpr RequestMode kPriority[] = {
    {GM_CAM_REQUEST_FREE_FLY, GM_CAM_MODE_FREE_FLY},   {GM_CAM_REQUEST_OBSERVE_GROUP, GM_CAM_MODE_OBSERVE_GROUP},
    {GM_CAM_REQUEST_OBSERVE, GM_CAM_MODE_OBSERVE},     {GM_CAM_REQUEST_CINEMATIC, GM_CAM_MODE_CINEMATIC},
    {GM_CAM_REQUEST_ORBIT, GM_CAM_MODE_ORBIT},         {GM_CAM_REQUEST_PAIR, GM_CAM_MODE_PAIR},
    {GM_CAM_REQUEST_MOUSE_WALK, GM_CAM_MODE_MOUSE_WALK}, {GM_CAM_REQUEST_STEER, GM_CAM_MODE_STEER},
    {GM_CAM_REQUEST_WALK, GM_CAM_MODE_WALK},
};

int32_t WinningMode() {
    for (const RequestMode& r : kPriority)
        if (s_requests[r.request]) return r.mode;
    return GM_CAM_MODE_FOLLOW;
}

bool HasHint(uint32_t skillId) {
    // The table is keyed by buff id, so finding a skill means walking all of it.
    for (void* e = HashFirst(&M().buffs); e; e = HashNext(&M().buffs, e))
        if (static_cast<BuffHint*>(e)->skillId == skillId) return true;
    return false;
}

// Step 4 of the update: the view the rig holds, the shake added; a view
// straight up or down gives the last good one.
void ProduceView(uint32_t lookBack, Vec3* eye, Vec3* target, float* fov) {
    Manager& m = M();
    Vec3 e = lookBack ? m.rig.mirroredEye.current : m.rig.eye.current;
    Vec3 t = m.rig.target.current;
    const float f = m.rig.fov.current;
    ASSERT(f != 0);
    if (m.shakeTime != 0) {
        Vec3 offset;
        if (m.noisePeriod != 0) {
            offset = NoiseSample(m.noise);
        } else {
            offset.z = (Rand01() - 0.5f) * m.shakeAmplitude;
            offset.y = (Rand01() - 0.5f) * m.shakeAmplitude;
            offset.x = (Rand01() - 0.5f) * m.shakeAmplitude;
        }
        // Eye and target move by the same offset, so a shake shifts the view without turning it.
        e = {e.x + offset.x, e.y + offset.y, e.z + offset.z};
        t = {t.x + offset.x, t.y + offset.y, t.z + offset.z};
    }
    // With equal x and y the view has no horizontal direction. The last good pair starts as
    // (1,1,1) and (0,0,0), so there is something to return even before the first good view. The
    // field of view still comes from the rig.
    if (e.x != t.x || e.y != t.y) {
        m.lastEye = e;
        m.lastTarget = t;
    } else {
        e = m.lastEye;
        t = m.lastTarget;
    }
    *eye = e;
    *target = t;
    *fov = f;
}

void NearFade(const Vec3& eye, const Vec3& target) {
    Manager& m = M();
    const float dx = eye.x - target.x, dy = eye.y - target.y, dz = eye.z - target.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    uint32_t agent = 0;
    uint8_t alpha = 255;
    // The limits are squares, 65 and 55 units, so the root is needed only in between. At 55 or
    // nearer the focus agent is invisible, at 60 its alpha is 128, and from 65 on no agent is
    // faded.
    if (d2 < 4225.0f) {
        agent = AvGetFocusAgent();
        alpha = d2 <= 3025.0f ? 0 : uint8_t(std::min(std::lround((std::sqrt(d2) - 55) * 0.1f * 255), 255L));
    }
    if (agent == m.fadedAgent && alpha == m.fadedAlpha) return;
    // When the focus changes or the eye moves away, the agent faded before gets its full alpha
    // back first; otherwise it would stay transparent.
    if (m.fadedAgent != agent && m.fadedAgent && AvIsAgentValid(m.fadedAgent)) {
        AvSetAgentAlpha(m.fadedAgent, 255);
        CharCliSetCameraInside(false);
    }
    if (agent && AvIsAgentValid(agent)) {
        AvSetAgentAlpha(agent, alpha);
        CharCliSetCameraInside(alpha == 0);
    }
    m.fadedAgent = agent;
    m.fadedAlpha = alpha;
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

// ---------------------------------------------------------------- shared with the controllers
float GmCamGetFov() { return s_fov; }
float GmCamGetRotationFactor() { return s_rotation; }
bool  GmCamIsFirstPerson() { return s_firstPerson; }
float GmCamGetFirstPersonCounter() { return s_firstPersonCounter; }
void  GmCamSetFirstPerson(bool on, float counter) {
    s_firstPerson = on;
    s_firstPersonCounter = counter;
}
void GmCamCinematicFinished() { M().cinematicDone = true; }

// ---------------------------------------------------------------- requests and modes
void GmCamSetRequest(uint32_t index, int32_t value) {
    ASSERT(index < GM_CAM_REQUEST_COUNT);
    s_requests[index] = value;
    // A request that loses is still stored, so it takes over once the ones above it are cleared.
    // If the winner stays the same, GmCamSetMode leaves the running controller alone.
    GmCamSetMode(WinningMode());
}

int32_t GmCamGetRequest(uint32_t index) {
    ASSERT(index < GM_CAM_REQUEST_COUNT);
    return s_requests[index];
}

void GmCamSetMode(int32_t mode) {
    Manager& m = M();
    if (mode == m.mode) return;
    m.mode = mode;
    GmCamCreateController();
}

int32_t GmCamGetMode() { return M().mode; }

namespace {
void MakeController(Manager& m) {
    GmCamRig* rig = &m.rig;
    if (m.mode == GM_CAM_MODE_FREE_FLY) {
        m.controller = new CGmCamFreeFly(rig);
        return;
    }
    if (m.mode == GM_CAM_MODE_OBSERVE || m.mode == GM_CAM_MODE_OBSERVE_GROUP) {
        // With nothing to observe the controller stays null, and GmCamUpdate reports no view.
        if (!m.agent && !m.marker) return;
        if (m.mode == GM_CAM_MODE_OBSERVE) m.controller = new CGmCamObserve(rig, m.agent, m.marker);
        else m.controller = new CGmCamObserveGroup(rig, m.agent, m.marker);
        return;
    }
    // Without a valid agent the follow camera stands in, but m.mode is kept, so the next rebuild
    // with a valid agent creates the controller of the chosen mode.
    if (!m.agent || !AvIsAgentValid(m.agent)) {
        m.controller = new CGmCamFollow(rig, m.lookAt);
        return;
    }
    bool replay = false;
    switch (m.mode) {
    case GM_CAM_MODE_CINEMATIC: m.controller = new CGmCamCinematic(); break;
    case GM_CAM_MODE_ORBIT: {
        float facing[2];
        AvGetAgentFacingDir(m.agent, facing);
        m.controller = new CGmCamOrbit(rig, {facing[0], facing[1]});
        break;
    }
    case GM_CAM_MODE_STEER: m.controller = new CGmCamSteer(rig, m.lookAt); replay = true; break;
    case GM_CAM_MODE_WALK: m.controller = new CGmCamWalk(rig); replay = true; break;
    case GM_CAM_MODE_MOUSE_WALK: m.controller = new CGmCamMouseWalk(rig); replay = true; break;
    case GM_CAM_MODE_PAIR: m.controller = new CGmCamPair(rig); break;
    default: m.controller = new CGmCamFollow(rig, m.lookAt); replay = true; break;
    }
    if (!replay) return;
    // A new controller has not heard of buffs added before it existed, so the ones still held are
    // passed to it here.
    for (void* e = HashFirst(&m.buffs); e; e = HashNext(&m.buffs, e))
        m.controller->BuffAdded(static_cast<BuffHint*>(e)->skillId);
}
}  // namespace

void GmCamCreateController() {
    Manager& m = M();
    DeleteController(m);
    MakeController(m);
    if (m.controller) ++m.controllersMade;
}

// ---------------------------------------------------------------- per frame
bool GmCamUpdate(float dt, Vec3* eye, Vec3* target, float* fov) {
    ASSERT(eye && target && fov);
    Manager& m = M();
    if (m.shakeTime != 0) {
        // Clamped to exactly 0, because the tests elsewhere compare with 0. This runs before the
        // controller check, so a shake also expires while there is no controller.
        m.shakeTime = std::max(m.shakeTime - dt, 0.0f);
        if (m.noisePeriod != 0) NoiseAdvance(&m.noise, dt);
    }
    if (m.shakeTime == 0 && m.noisePeriod != 0) {
        // Cleared once the noise shake ends, so that a later plain shake is not sampled from the
        // old noise.
        m.noisePeriod = 0;
        m.noise = Noise{};
    }
    if (!m.controller) return false;
    if (m.turnX != 0 || m.turnY != 0) {
        // Scaling by dt makes held turning independent of the frame rate: a rate of 0.5 over 0.02
        // s is a drag of 16.
        const float delta[2] = {m.turnX * dt * 1600, m.turnY * dt * 1600};
        m.controller->Drag(&m.rig, GM_CAM_DRAG_TURN, delta);
        GmCamRigRestartTimer(&m.rig, GM_CAM_TIMER_TURN);
    }
    // Drops a report left from outside this update, so only an end reported by the call below
    // clears the request.
    m.cinematicDone = false;
    const int produced = m.controller->Update(&m.rig, dt, m.agent);
    // The cinematic camera reports its end from inside its update; the
    // request is cleared here, once the controller is no longer running.
    if (m.cinematicDone) {
        m.cinematicDone = false;
        GmCamSetRequest(GM_CAM_REQUEST_CINEMATIC, 0);
    }
    if (!produced) return false;
    // The rig outlives its controller, so this holds even if the cinematic request was cleared
    // just above and the controller replaced.
    ProduceView(m.lookBack, eye, target, fov);
    // While this hint is held the near fade is not updated, and any alpha already set stays.
    if (HasHint(kGmCamSkillRaised)) return true;
    NearFade(*eye, *target);
    return true;
}

void GmCamGetView(Vec3* eye, Vec3* target, float* fov) {
    ASSERT(eye && target && fov);
    *eye = {0, 0, 0};
    *target = {0, 0, 0};
    *fov = 0;
    // A plain shake draws new offsets on each call, so two calls within one frame can give
    // different views.
    ProduceView(M().lookBack, eye, target, fov);
}

// Uses the caller's lookBack, not the stored one. The result is target minus eye and is not
// normalised.
void GmCamGetViewDirection(Vec3* out, uint32_t lookBack) {
    ASSERT(out);
    Vec3 eye, target;
    float fov;
    ProduceView(lookBack, &eye, &target, &fov);
    *out = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
}

// ---------------------------------------------------------------- agent, marker, look-at
void GmCamSetAgent(uint32_t agent) {
    M().marker = 0;
    M().agent = agent;
    GmCamCreateController();
}

uint32_t GmCamGetAgent() { return M().agent; }

void GmCamSetMarker(uint32_t marker) {
    M().agent = 0;
    M().marker = marker;
    GmCamCreateController();
}

uint32_t GmCamGetMarker() { return M().marker; }

void GmCamAgentRemoved(uint32_t agent) {
    Manager& m = M();
    if (!agent || agent != m.agent) return;
    m.agent = 0;
    // A running cinematic keeps its controller and goes on without the agent.
    if (m.mode != GM_CAM_MODE_CINEMATIC) GmCamCreateController();
}

void GmCamToggleLookAt(uint32_t agent) {
    Manager& m = M();
    // Choosing 0, the camera's own agent or the current look-at agent clears the look-at. If there
    // was none to clear, the controller is not rebuilt.
    if (agent && agent != m.agent && agent != m.lookAt) {
        m.lookAt = agent;
    } else {
        if (!m.lookAt) return;
        m.lookAt = 0;
    }
    GmCamCreateController();
}

uint32_t GmCamGetLookAt() { return M().lookAt; }

void GmCamReset() {
    // Cleared directly, since GmCamSetRequest would build controllers that the reset then deletes.
    for (int32_t& r : s_requests) r = 0;
    M().Reset();
}

// ---------------------------------------------------------------- input
void GmCamSetFreeLook(bool on) {
    if (on) M().rig.flags |= GM_CAM_RIG_FREE_LOOK;
    else M().rig.flags &= ~GM_CAM_RIG_FREE_LOOK;
}

bool GmCamIsFreeLook() { return (M().rig.flags & GM_CAM_RIG_FREE_LOOK) != 0; }

void GmCamSetInvertY(bool on) {
    if (on) M().rig.flags |= GM_CAM_RIG_INVERT_Y;
    else M().rig.flags &= ~GM_CAM_RIG_INVERT_Y;
}

void GmCamSetTurnRate(float x, float y) {
    M().turnX = x;
    // Inverted here, once; GmCamUpdate uses the stored rate as it is.
    M().turnY = (M().rig.flags & GM_CAM_RIG_INVERT_Y) ? -y : y;
}

void GmCamDrag(uint32_t flags, float dx, float dy) {
    Manager& m = M();
    if (m.rig.flags & GM_CAM_RIG_INVERT_Y) dy = -dy;
    if (!m.controller) return;
    const float delta[2] = {dx, dy};
    m.controller->Drag(&m.rig, flags, delta);
    GmCamRigRestartTimer(&m.rig, GM_CAM_TIMER_TURN);
}

void GmCamWheel(int32_t notches) {
    Manager& m = M();
    if (!m.controller) return;
    m.controller->Wheel(&m.rig, notches);
    GmCamRigRestartTimer(&m.rig, GM_CAM_TIMER_TURN);
}

void GmCamSetLookBack(bool on) {
    // Free flight refuses to turn look-back on, but turning it off still works.
    if (s_requests[GM_CAM_REQUEST_FREE_FLY] && on) return;
    M().lookBack = on ? 1 : 0;
}

void GmCamMarkWalked() { GmCamRigRestartTimer(&M().rig, GM_CAM_TIMER_WALK); }
void GmCamMarkClicked() { GmCamRigRestartTimer(&M().rig, GM_CAM_TIMER_CLICK); }
void GmCamMarkInteracted() { GmCamRigRestartTimer(&M().rig, GM_CAM_TIMER_INTERACT); }

// ---------------------------------------------------------------- buffs
bool GmCamIsSpecialBuff(uint32_t skillId) {
    const uint32_t map = MsCliGetMapId();
    // Outside maps 686 to 688 no skill counts. Inside them 2327 and 2410 do, while 2409 falls in
    // the gap.
    if (map < 686 || map > 688) return false;
    return (skillId >= 2310 && skillId <= 2327) || (skillId >= 2401 && skillId <= 2408) || skillId == 2410;
}

void GmCamBuffAdded(const GmCamBuffRecord& buff) {
    // The request goes first, so if it switches the controller, the new one is told about the buff
    // below.
    if (GmCamIsSpecialBuff(buff.skillId)) GmCamSetRequest(GM_CAM_REQUEST_PAIR, 1);
    Manager& m = M();
    auto* hint = new BuffHint{buff.buffId, buff.skillId, buff.word, buff.buffId, {}};
    HashAdd(&m.buffs, hint, HashU32(buff.buffId));
    if (m.controller) m.controller->BuffAdded(buff.skillId);
}

void GmCamBuffRemoved(uint32_t buffId) {
    Manager& m = M();
    auto* hint = static_cast<BuffHint*>(HashFindKey4(&m.buffs, buffId));
    if (!hint) return;
    // Copied because the hint is deleted before the last use of the skill.
    const uint32_t skill = hint->skillId;
    if (m.controller) m.controller->BuffRemoved(skill);
    HashRemove(&m.buffs, hint);
    delete hint;
    // Cleared last: the change of mode may replay the held hints into a new controller, and the
    // removed buff must no longer be among them.
    if (GmCamIsSpecialBuff(skill)) GmCamSetRequest(GM_CAM_REQUEST_PAIR, 0);
}

// ---------------------------------------------------------------- shakes
void GmCamShake(float amplitude, float seconds) {
    if (!Finite(amplitude) || !Finite(seconds) || seconds < 0) {
        LogMsgA(2, "Camera: a shake of amplitude %g for %g s is refused\n", double(amplitude), double(seconds));
        return;
    }
    // A new shake replaces the current values and does not add to them; 0 seconds ends the shake.
    M().shakeAmplitude = amplitude;
    M().shakeTime = seconds;
}

void GmCamShakeNoise(float amplitude, float period, float seconds) {
    // The period divides the frame time: a zero, negative or non-finite one
    // (from cinematic data) would never finish a step.
    if (!Finite(period) || !(period > 0)) {
        LogMsgA(2, "Camera: a noise shake with period %g is refused; a plain shake takes its place\n",
                double(period));
        GmCamShake(amplitude, seconds);
        return;
    }
    if (!Finite(amplitude) || !Finite(seconds) || seconds < 0) {
        LogMsgA(2, "Camera: a noise shake of amplitude %g for %g s is refused\n", double(amplitude), double(seconds));
        return;
    }
    Manager& m = M();
    NoiseInit(&m.noise, amplitude, period);
    m.shakeAmplitude = 0;
    m.shakeTime = seconds;
    m.noisePeriod = period;
}

void GmCamShakeFromAgent(float amplitude, float seconds, uint32_t agent) {
    const uint32_t focus = AvGetFocusAgent();
    if (!focus || !AvIsAgentValid(focus) || !AvIsAgentValid(agent)) return;
    Vec3 a, b;
    AvGetAgentPosition(focus, &a);
    AvGetAgentPosition(agent, &b);
    const float d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    // The strength drops by 0.0032 per unit of distance: an amplitude of 8 is 4.8 at 1000 units
    // and gives no shake from 2500 on.
    const float left = amplitude - 0.0032f * d;
    if (left > 0) GmCamShake(left, seconds);
}

void GmCamShakeFromPoint(float amplitude, float seconds, float x, float y) {
    const uint32_t focus = AvGetFocusAgent();
    if (!focus || !AvIsAgentValid(focus)) return;
    Vec3 a;
    AvGetAgentPosition(focus, &a);
    // Only the horizontal distance counts, since the point has no height.
    const float left = amplitude - 0.0032f * std::hypot(a.x - x, a.y - y);
    if (left > 0) GmCamShake(left, seconds);
}

float GmCamGetShakeTime() { return M().shakeTime; }

// ---------------------------------------------------------------- settings
void GmCamSetFieldOfView(float degrees) {
    s_fovDegrees = degrees;
    // Converts degrees to radians: 75 becomes about 1.309.
    s_fov = degrees * 0.017453292f;
}

float GmCamGetFieldOfView() { return s_fovDegrees; }

// Zero and negative factors become 0.001, so the rotation can neither stop nor reverse.
void GmCamSetRotationSpeed(float factor) { s_rotation = std::max(factor, 0.001f); }
float GmCamGetRotationSpeed() { return s_rotation; }

void GmCamDefaultEye(float x, float y, float yaw, Vec3* eye, Vec3* target) {
    ASSERT(eye && target);
    *target = {x, y, GmCamRigWorld().altitude(x, y) - 80};
    // The eye lies 400 units from the target, tilted by 0.224 radians. At yaw 0 that is about 390
    // less in x, the same y and about 89 less in z.
    const float c = std::cos(0.224f), s = std::sin(0.224f);
    *eye = {target->x - 400 * c * std::cos(yaw), target->y - 400 * c * std::sin(yaw), target->z - 400 * s};
}

uint32_t GmCamGetFadedAgent() { return M().fadedAgent; }
uint8_t  GmCamGetFadedAlpha() { return M().fadedAlpha; }
GmCamRig* GmCamGetRig() { return &M().rig; }
CGmCamController* GmCamGetController() { return M().controller; }
uint32_t GmCamGetControllerCount() { return M().controllersMade; }

// ---------------------------------------------------------------- free-fly keys
namespace {
struct FreeFlyKey {
    uint32_t code, sets, clears;
};
// Each key sets its own bit and clears that of its opposite, so the later press wins: 87 sets 0x1,
// then 83 leaves only 0x2.
constexpr FreeFlyKey kFreeFlyKeys[] = {
    {87, 0x1, 0x2},     {83, 0x2, 0x1},     {65, 0x4, 0x8},     {68, 0x8, 0x4},    {81, 0x80, 0x100},
    {69, 0x100, 0x80},  {50, 0x200, 0x400}, {90, 0x400, 0x200}, {27, 0x10, 0x20},  {26, 0x20, 0x10},
    {0, 0x40, 0},
};
// Holds the codes of the table above plus 7 and 8, which GmCamFreeFlyKeyDown handles itself.
constexpr uint32_t kBoundCodes[] = {87, 65, 83, 68, 81, 69, 50, 90, 27, 26, 0, 7, 8};

const FreeFlyKey* FindKey(uint32_t code) {
    for (const FreeFlyKey& k : kFreeFlyKeys)
        if (k.code == code) return &k;
    return nullptr;
}
}  // namespace

void GmCamBindFreeFlyKeys(uint32_t frame) {
    for (uint32_t code : kBoundCodes) FrameBindKey(frame, code, 4);
}

void GmCamFreeFlyKeyDown(uint32_t code, bool* handled) {
    ASSERT(handled);
    *handled = false;
    if (code > 90) return;
    if (code == 7 || code == 8) {
        // The two factors undo each other: 0.75 times 1.3333334 is about 1. The scale itself has
        // no limit here.
        s_freeFlySpeedScale *= code == 7 ? 0.75f : 1.3333334f;
        *handled = true;
        return;
    }
    const FreeFlyKey* k = FindKey(code);
    if (!k) return;
    // Code 0 sets its bit but is reported as not handled.
    s_freeFlyKeys = (s_freeFlyKeys | k->sets) & ~k->clears;
    *handled = code != 0;
}

void GmCamFreeFlyKeyUp(uint32_t code, bool* handled) {
    ASSERT(handled);
    *handled = false;
    if (code > 90) return;
    const FreeFlyKey* k = FindKey(code);
    if (!k) return;
    // Only the key's own bit is dropped. An opposite bit cleared by its press does not come back
    // on release.
    s_freeFlyKeys &= ~k->sets;
    *handled = code != 0;
}

uint32_t GmCamGetFreeFlyKeys() { return s_freeFlyKeys; }
float    GmCamGetFreeFlySpeedScale() { return s_freeFlySpeedScale; }

void GmCamResetGlobalsForTest() {
    // Runs before the rig is replaced, so that a live controller detaches from the rig it was
    // using.
    M().Reset();
    M().rig = GmCamRig{};  // the wanted view and its limits outlive resets
    GmCamRigReset(&M().rig);
    s_firstPerson = false;
    s_firstPersonCounter = 0;
    s_freeFlyKeys = 0;
    s_freeFlySpeedScale = 1.0f;
    s_fov = kGmCamDefaultFov;
    s_fovDegrees = 75.0f;
    s_rotation = 1.0f;
}
