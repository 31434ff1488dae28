// Walking of the controlled character. Every frame the update picks one
// source of movement, in this order: the left button held on the ground
// (mouse walking), a pending turn-around, the analog steering axes, the
// movement keys. The keys give a forward axis f and a sideways axis s
// (-1..1 each, the turn keys add to s while the right button is held) and a
// turn value; the direction is worked out from the character's heading,
// and a move request goes out when f or s change, when the turn changes, or
// when the direction has drifted from the last request's target far enough
// to be worth a resend. Requests the character client would refuse (a dead
// character, suspended input) are its to refuse.
#include "Ui/Game/GmWalk.h"

#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Time.h"
#include "Client/State/CharCliAgentState.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/MapProps.h"
#include "Engine/Map/MapViewApi.h"
#include "Shell/Evt.h"
#include "Ui/Game/Camera/GmCam.h"

const uint32_t kGmWalkActions[GM_WALK_ACTION_COUNT] = {
    GM_WALK_ACTION_SIDE_MINUS, GM_WALK_ACTION_SIDE_PLUS, GM_WALK_ACTION_TURN_PLUS, GM_WALK_ACTION_TURN_MINUS,
    GM_WALK_ACTION_BACKWARD,   GM_WALK_ACTION_TURN_AROUND, GM_WALK_ACTION_FORWARD, GM_WALK_ACTION_AUTORUN,
};

namespace {

constexpr float kInf = __builtin_inff();
constexpr float kPi = 3.14159265f;
// Squared distance from the remembered target below which a held
// direction is always resent, and the drift thresholds of the resends.
constexpr float    kNearTargetSq = 65536.0f;
constexpr float    kDriftCoarse = 0.268f, kDriftFine = 0.0003f;
constexpr uint32_t kDriftCoarseMs = 250, kDriftFineMs = 500, kLooseResendMs = 49;
// The turn ramp while walking: factor by time turned.
constexpr float kRampFactor[3] = {0.425f, 0.565f, 0.752f};
constexpr float kRampEnd[3] = {0.5f, 0.75f, 1.0f};

GmWalk g;
GmWalkTimerAdd    g_addTimer = nullptr;
GmWalkTimerRemove g_removeTimer = nullptr;

uint32_t Stamp(uint32_t ms) { return ms ? ms : 1; }
bool Suspended() { return (g.mode & GM_WALK_MODE_SUSPENDED) != 0; }
bool DoubleTap() { return (g.mode & GM_WALK_MODE_DOUBLE_TAP) != 0; }

Vec2 Unit(Vec2 v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    return len > 0 ? Vec2{v.x / len, v.y / len} : Vec2{0, 0};
}
float DistSq(Vec2 a, Vec2 b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// The horizontal part of the camera's view direction, normalised.
Vec2 CameraDirection() {
    Vec3 d{0, 0, 0};
    GmCamGetViewDirection(&d, 0);
    return Unit({d.x, d.y});
}

// The character's heading: the direction its keyboard movement uses.
Vec2 Heading() {
    Vec2 h{0, 0};
    CharCliGetControlledWantedFacing(&h.x, &h.y);
    return h;
}
void SetHeading(Vec2 h) { CharCliSetFacingDirection(h.x, h.y); }

void Raise(uint32_t request, bool* flag, bool on) {
    if (*flag == on) return;
    *flag = on;
    GmCamSetRequest(request, on ? 1 : 0);
}

void AddTimer(uint32_t slot) {
    if (g_addTimer) g_addTimer(GmWalkSlotExpired, slot, GM_WALK_DOUBLE_TAP_SECONDS);
    else EvtAddTimer(GmWalkSlotExpired, slot, GM_WALK_DOUBLE_TAP_SECONDS);
}
void RemoveTimer(uint32_t slot) {
    if (g_removeTimer) g_removeTimer(GmWalkSlotExpired, slot);
    else EvtRemoveTimer(GmWalkSlotExpired, slot);
}
void SetPending(uint32_t slot, bool on) {
    ASSERT(slot >= GM_WALK_SLOT_FORWARD && slot <= GM_WALK_SLOT_BACKWARD);
    RemoveTimer(slot);
    g.pending[slot] = on;
    if (on) AddTimer(slot);
}
void ClearPending() {
    for (uint32_t slot : {GM_WALK_SLOT_FORWARD, GM_WALK_SLOT_BACKWARD})
        if (g.pending[slot]) SetPending(slot, false);
}

int32_t Sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// A move request towards the agent's position + normalise(dir) x distance.
// A remembered request stores its target; the same remembered target is not
// asked for twice in a row.
void Move(AgentId agent, Vec2 dir, float distance, int32_t f, int32_t s, bool remember) {
    const PathPoint at = AgGetAgentPosition(agent);
    const Vec2 u = Unit(dir);
    const float tx = at.x + u.x * distance, ty = at.y + u.y * distance;
    if (tx == g.lastTarget.x && ty == g.lastTarget.y && g.lastTarget.plane == GM_WALK_REMEMBERED) return;
    if (remember) g.lastTarget = PathPoint{tx, ty, GM_WALK_REMEMBERED, 0};
    // The character client derives the movement kind from the signs.
    CharCliMoveInDirection(u.x, u.y, Sign(f), distance, Sign(s), 1);
}

void Stop() {
    g.lastTarget = PathPoint{kInf, kInf, 0, 0};
    CharCliStopMoving();
}

void SendTurn(float v) {
    if (v == g.lastSentTurn) return;
    g.lastSentTurn = v;
    CharCliTurn(v);
}

// The agent stands: neither its view nor the character client moves it.
bool AtRest(AgentId agent) {
    Vec3 v{0, 0, 0};
    if (AvIsAgentValid(agent)) {
        AvGetAgentVelocity(agent, &v);
    } else {
        AgGetAgentVelocity(agent, &v.x, &v.y);
    }
    return v.x == 0 && v.y == 0 && v.z == 0 && !CharCliControlledTurnPending();
}

// Step 2: the left button held on the ground walks towards the pointer.
void MouseWalkStep(AgentId agent, uint32_t now) {
    const uint32_t wait = g.mouseWalking ? GM_WALK_MOUSE_REPEAT_MS : GM_WALK_MOUSE_HOLD_MS;
    if (now - g.mousePressMs < wait || Suspended()) return;
    PathPoint hit;
    if (GmWalkPickGround(g.mouse, &hit)) {
        const PathPoint at = AgGetAgentPosition(agent);
        Move(agent, {hit.x - at.x, hit.y - at.y}, GM_WALK_DISTANCE, 1, 0, true);
    }
    Raise(GM_CAM_REQUEST_MOUSE_WALK, &g.mouseWalking, true);
    g.mousePressMs = Stamp(now);
}

void TurnAroundStep(AgentId agent) {
    g.turnAroundPending = false;
    const Vec2 v = CameraDirection();
    const Vec2 back{-v.x, -v.y};
    SendTurn(0);
    Move(agent, back, GM_WALK_TURN_AROUND_DISTANCE, 1, 0, true);
    SetHeading(back);
}

void SteerStep(AgentId agent, uint32_t now) {
    const bool zero = g.steerX == 0 && g.steerY == 0;
    const bool allowed = !g.lastSteerMs || now - g.lastSteerMs > GM_WALK_STEER_REPEAT_MS;
    if (!Suspended() && allowed && !zero) {
        const Vec2 cam = CameraDirection();
        const float a = std::atan2(g.steerY, g.steerX) - kPi / 2 + std::atan2(cam.y, cam.x);
        Move(agent, {std::cos(a), std::sin(a)}, GM_WALK_DISTANCE, 1, 0, true);
        g.lastSteerMs = Stamp(now);
        Raise(GM_CAM_REQUEST_STEER, &g.steering, true);
    }
    if (g.steering && zero) {
        SetHeading(CameraDirection());
        Raise(GM_CAM_REQUEST_STEER, &g.steering, false);
        g.lastSteerMs = 0;
        Stop();
    }
}

// Step 5. While the character moves on its own (a walk to a point) and the
// keys were idle the last frame too, the keys leave it alone.
void KeyStep(AgentId agent, uint32_t now, float dt, bool* moving) {
    const bool sideTurn = (g.mouseButtons & FRAME_MOUSE_RIGHT) && !GmCamIsFreeLook();
    const bool bothButtons = (g.mouseButtons & GM_WALK_MOUSE_WALKS) && (g.mouseButtons & FRAME_MOUSE_RIGHT);
    const int32_t f = (g.autorun || g.forward || bothButtons ? 1 : 0) - (g.backward ? 1 : 0);
    int32_t s = g.sidePlus - g.sideMinus;
    float t = 0;
    if (sideTurn) {
        s += g.turnMinus - g.turnPlus;
    } else if (f || s || AtRest(agent)) {
        t = float(g.turnPlus - g.turnMinus);
    } else if (!g.lastForward && !g.lastSide && g.lastTurn == 0) {
        return;
    }
    if (t != 0 && g.lastTurn == 0) GmCamMarkWalked();
    *moving = f || s || t != 0;
    Vec2 h = Heading();
    if (!Suspended() && (f || s) && !g.walkRequest && !GmCamIsFreeLook()) {
        h = CameraDirection();
        SetHeading(h);
    }
    if (t == 0) {
        g.turnRampTime = 0;
    } else if (!f && !s) {
        g.turnRampTime = kInf;
    } else {
        for (int i = 0; i < 3; ++i) {
            if (g.turnRampTime < kRampEnd[i]) {
                t *= kRampFactor[i];
                break;
            }
        }
        g.turnRampTime += dt;
    }
    if (!Suspended() && t != 0) {
        const float a = std::atan2(h.y, h.x) + t * dt * GM_WALK_TURN_SPEED;
        h = {std::cos(a), std::sin(a)};
        SetHeading(h);
    }
    const Vec2 F{float(f) * h.x, float(f) * h.y};
    const Vec2 S{float(s) * h.y, -float(s) * h.x};
    Vec2 d;
    if (f && s) d = f > 0 ? Unit({2 * F.x + S.x, 2 * F.y + S.y}) : Unit({F.x + S.x, F.y + S.y});
    else if (f) d = F;
    else d = S;

    if (!Suspended()) {
        const PathPoint at = AgGetAgentPosition(agent);
        const Vec2 pos{at.x, at.y}, target{g.lastTarget.x, g.lastTarget.y};
        const bool remembered = g.lastTarget.plane == GM_WALK_REMEMBERED && std::isfinite(target.x) &&
                                std::isfinite(target.y);
        // How far the direction has drifted from the way to the remembered
        // target (none: nothing to measure).
        const float drift = remembered ? DistSq(d, Unit({target.x - pos.x, target.y - pos.y})) : -1.0f;
        const bool turnChanged = t != g.lastSentTurn;
        bool resend = false;
        if (f == g.lastForward && s == g.lastSide && (g.lastTurn == 0 || t != 0)) {
            if (turnChanged) {
                SendTurn(t);
                resend = f || s;
            } else if (!f && !s) {
                // nothing to send
            } else if (remembered && DistSq(target, pos) >= kNearTargetSq) {
                const uint32_t since = now - g.lastSendMs;
                resend = (since > kDriftCoarseMs && drift >= kDriftCoarse) || (since > kDriftFineMs && drift >= kDriftFine);
            } else {
                resend = true;
            }
        } else {
            SendTurn(t);
            resend = true;
        }
        if (resend) {
            if (f || s) Move(agent, d, GM_WALK_DISTANCE, f, s, true);
            else Stop();
        } else if ((f || s) && now - g.lastSendMs > kLooseResendMs && drift >= kDriftFine) {
            Move(agent, d, GM_WALK_DISTANCE, f, s, false);
        }
        if (resend || turnChanged) g.lastSendMs = now;
    }
    g.lastForward = f;
    g.lastSide = s;
    g.lastTurn = t;
}

void TurnAround() {
    if (g.pending[GM_WALK_SLOT_BACKWARD]) SetPending(GM_WALK_SLOT_BACKWARD, false);
    if (g.mouseButtons) return;
    g.turnAroundPending = true;
    g.stopMs = Stamp(TimeGetMs());
}

// Ends mouse walking with the heading along the camera.
void EndMouseWalk(bool stop) {
    SetHeading(CameraDirection());
    Raise(GM_CAM_REQUEST_MOUSE_WALK, &g.mouseWalking, false);
    if (stop) Stop();
}

}  // namespace

const GmWalk& GmWalkGetState() { return g; }

bool GmWalkIsActionKeyDown(uint32_t action) {
    uint32_t iterator = 0, slot = 0;
    while (FrameFindKeyTableEntry(action, &iterator, &slot))
        if (FrameIsKeyDown(slot)) return true;
    return false;
}

void GmWalkBindActions(FrameId view) {
    for (uint32_t action : kGmWalkActions) FrameBindKey(view, action, GM_WALK_BIND_FLAGS);
}

void GmWalkActionDown(uint32_t action, bool* handled) {
    *handled = true;
    switch (action) {
    case GM_WALK_ACTION_SIDE_MINUS: g.sideMinus = 1, g.sidePlus = 0; break;
    case GM_WALK_ACTION_SIDE_PLUS: g.sidePlus = 1, g.sideMinus = 0; break;
    case GM_WALK_ACTION_TURN_PLUS: g.turnPlus = 1, g.turnMinus = 0; break;
    case GM_WALK_ACTION_TURN_MINUS: g.turnMinus = 1, g.turnPlus = 0; break;
    case GM_WALK_ACTION_FORWARD:
        if (DoubleTap() && g.pending[GM_WALK_SLOT_FORWARD]) {
            g.autorun = 1, g.forward = 0, g.backward = 0;
            SetPending(GM_WALK_SLOT_FORWARD, false);
        } else {
            g.forward = 1, g.autorun = 0, g.backward = 0;
            if (DoubleTap()) SetPending(GM_WALK_SLOT_FORWARD, true);
        }
        break;
    case GM_WALK_ACTION_BACKWARD:
        if (DoubleTap() && g.pending[GM_WALK_SLOT_BACKWARD]) {
            TurnAround();
        } else {
            g.backward = 1, g.autorun = 0, g.forward = 0;
            if (DoubleTap()) SetPending(GM_WALK_SLOT_BACKWARD, true);
        }
        break;
    case GM_WALK_ACTION_TURN_AROUND: TurnAround(); break;
    case GM_WALK_ACTION_AUTORUN:
        g.autorun = !g.autorun;
        g.forward = 0, g.backward = 0;
        break;
    default: *handled = false; return;
    }
    g.mode &= ~GM_WALK_MODE_SUSPENDED;
}

void GmWalkActionUp(uint32_t action, bool* handled) {
    *handled = true;
    switch (action) {
    case GM_WALK_ACTION_SIDE_MINUS:
        g.sideMinus = 0;
        if (GmWalkIsActionKeyDown(GM_WALK_ACTION_SIDE_PLUS)) g.sidePlus = 1;
        break;
    case GM_WALK_ACTION_SIDE_PLUS:
        g.sidePlus = 0;
        if (GmWalkIsActionKeyDown(GM_WALK_ACTION_SIDE_MINUS)) g.sideMinus = 1;
        break;
    case GM_WALK_ACTION_TURN_PLUS:
        g.turnPlus = 0;
        if (GmWalkIsActionKeyDown(GM_WALK_ACTION_TURN_MINUS)) g.turnMinus = 1;
        break;
    case GM_WALK_ACTION_TURN_MINUS:
        g.turnMinus = 0;
        if (GmWalkIsActionKeyDown(GM_WALK_ACTION_TURN_PLUS)) g.turnPlus = 1;
        break;
    case GM_WALK_ACTION_FORWARD:
        g.forward = 0;
        if (GmWalkIsActionKeyDown(GM_WALK_ACTION_BACKWARD)) g.backward = 1;
        break;
    case GM_WALK_ACTION_BACKWARD:
        g.backward = 0;
        if (GmWalkIsActionKeyDown(GM_WALK_ACTION_FORWARD)) g.forward = 1;
        break;
    case GM_WALK_ACTION_TURN_AROUND:
    case GM_WALK_ACTION_AUTORUN: break;
    default: *handled = false; break;
    }
}

void GmWalkUpdate(float elapsed) {
    const uint32_t now = TimeGetMs();
    const AgentId agent = g.player ? CharCliPlayerGetAgent(g.player) : 0;
    if (!agent || !AgIsAgentValid(agent)) {
        Stop();
        return;
    }
    bool moving = false;
    if ((g.mouseButtons & GM_WALK_MOUSE_WALKS) && !(g.mouseButtons & GM_WALK_MOUSE_OTHERS) && g.mousePressMs) {
        MouseWalkStep(agent, now);
    } else if (g.turnAroundPending) {
        TurnAroundStep(agent);
    } else if (g.steering || g.steerX != 0 || g.steerY != 0) {
        SteerStep(agent, now);
    } else {
        KeyStep(agent, now, elapsed, &moving);
    }
    // The walking camera: while moving, and for a while after a turn-around
    // (also while the character then moves on its own, so that the hold
    // ends on time).
    const bool walk = moving || (g.stopMs && now - g.stopMs < GM_WALK_STOP_HOLD_MS);
    Raise(GM_CAM_REQUEST_WALK, &g.walkRequest, walk);
}

void GmWalkSetPlayer(uint32_t player) {
    GmWalkReset();
    g.player = player;
}

void GmWalkReset() {
    g.autorun = g.forward = g.backward = g.sideMinus = g.sidePlus = g.turnPlus = g.turnMinus = 0;
    ClearPending();
    g.turnAroundPending = false;
    g.stopMs = 0;
    g.mouse = {0, 0};
    g.mouseButtons = 0;
    g.mousePressMs = 0;
    g.steerX = g.steerY = 0;
    g.lastSteerMs = 0;
    Raise(GM_CAM_REQUEST_WALK, &g.walkRequest, false);
    Raise(GM_CAM_REQUEST_MOUSE_WALK, &g.mouseWalking, false);
    Raise(GM_CAM_REQUEST_STEER, &g.steering, false);
}

void GmWalkClear() {
    GmWalkReset();
    // A new view walks a new character record: nothing of the last one's
    // requests (the last turn sent, the remembered target, the last axes)
    // may keep the first requests from going out.
    g = GmWalk{};
}

void GmWalkSetDoubleTap(bool on) {
    if (on) {
        g.mode |= GM_WALK_MODE_DOUBLE_TAP;
    } else {
        g.mode &= ~GM_WALK_MODE_DOUBLE_TAP;
        ClearPending();
    }
}

void GmWalkSuspend() {
    g.mode |= GM_WALK_MODE_SUSPENDED;
    g.autorun = 0;
    GmWalkUpdate(0);
}

void GmWalkResume() { g.mode &= ~GM_WALK_MODE_SUSPENDED; }

void GmWalkStopAutorun() { g.autorun = 0; }

void GmWalkSetSteer(const float* axes) {
    g.steerX = axes[0];
    g.steerY = axes[1];
    GmWalkResume();
}

void GmWalkClickGround(const Vec2& screen) {
    GmWalkSuspend();
    GmWalkResume();
    g.mouseButtons |= GM_WALK_MOUSE_WALKS;
    g.mouse = screen;
    g.mousePressMs = Stamp(TimeGetMs());
    g.turnAroundPending = false;
    g.stopMs = 0;
    g.autorun = 0;
    PathPoint hit;
    if (!GmWalkPickGround(screen, &hit)) return;
    AvShowWalkMarker(hit);
    GmWalkMoveToPoint(PathPoint{hit.x, hit.y, hit.plane, 0});
}

void GmWalkMouseDown() {
    GmWalkResume();
    g.mouseButtons |= GM_WALK_MOUSE_WALKS;
    g.mouse = {0, 0};
    g.mousePressMs = 0;
    g.turnAroundPending = false;
    g.stopMs = 0;
    g.autorun = 0;
}

void GmWalkMouseMove(const Vec2& screen) {
    if (DistSq(screen, g.mouse) < 0.001f) return;
    g.mouse = screen;
    if (!(g.mouseButtons & GM_WALK_MOUSE_WALKS)) return;
    if (!g.mousePressMs) g.mousePressMs = Stamp(TimeGetMs());
    GmWalkResume();
    g.autorun = 0;
}

void GmWalkMouseButtons(uint32_t held, bool resume) {
    g.mouseButtons = (g.mouseButtons & GM_WALK_MOUSE_WALKS) | (held & GM_WALK_MOUSE_OTHERS);
    if (resume) GmWalkResume();
    else if (Suspended()) return;
    if ((held & GM_WALK_MOUSE_OTHERS) && g.mouseWalking) EndMouseWalk(true);
}

void GmWalkMouseUp() {
    g.mouse = {0, 0};
    g.mouseButtons &= ~GM_WALK_MOUSE_WALKS;
    g.mousePressMs = 0;
    // Mouse walking ends with the button even while walking is suspended
    // (the camera leaves its mouse-walk mode); only the stop request waits
    // for walking to be resumed.
    if (g.mouseWalking) EndMouseWalk(!Suspended());
}

void GmWalkGoTo(const PathPoint& point) {
    GmWalkSuspend();
    GmWalkMoveToPoint(point);
}

void GmWalkMoveToPoint(const PathPoint& point) {
    if (point.x == g.lastTarget.x && point.y == g.lastTarget.y && point.plane == g.lastTarget.plane) return;
    g.lastTarget = point;
    CharCliWalkToPoint(point);
}

void GmWalkDevSendPoint(const Vec2& screen) {
    PathPoint hit;
    if (GmWalkPickGround(screen, &hit)) CharCliSendMapPoint(hit.x, hit.y, hit.plane);
}

void GmWalkDevSendListPoint(uint32_t index) {
    constexpr uint32_t kDevPointList = 1;
    Vec2 point;
    if (MapGetListPoint(kDevPointList, index, &point)) CharCliSendMapPoint(point.x, point.y, 0);
}

bool GmWalkPickGround(const Vec2& screen, PathPoint* hit) {
    if (!std::isfinite(screen.x) || !std::isfinite(screen.y)) return false;
    Vec3 nearPoint, farPoint;
    GrTransUnprojectPoint(&nearPoint, false, screen.x, screen.y);
    GrTransUnprojectPoint(&farPoint, true, screen.x, screen.y);
    Vec3 dir{farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z};
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (!(len > 0) || !std::isfinite(len)) return false;
    dir = {dir.x / len, dir.y / len, dir.z / len};
    Vec3 at;
    uint32_t plane = 0;
    if (!MapRayCast(nearPoint, dir, &at, &plane)) return false;
    *hit = PathPoint{at.x, at.y, plane, 0};
    return true;
}

void GmWalkSetTimers(GmWalkTimerAdd add, GmWalkTimerRemove remove) {
    g_addTimer = add;
    g_removeTimer = remove;
}

void GmWalkSlotExpired(const EvtTimerInfo* info) {
    ASSERT(info->user <= GM_WALK_SLOT_MAX);
    if (info->user > GM_WALK_SLOT_MAX) return;
    if (DoubleTap()) g.pending[info->user] = false;
}
