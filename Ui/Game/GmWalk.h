// Keyboard, mouse and analog walking of the controlled character: held
// movement keys (forward, backward, sideways, turning, autorun), the left
// mouse button held on the ground, the analog steering axes and walks to a
// point become movement requests of the character client. The module keeps
// the character's heading in step with the camera, turns it with the turn
// keys and raises the camera requests that select the walking camera modes
// (3 steering, 4 key walking, 6 mouse walking). The character client owns
// the movement itself and the messages to the server; this module decides
// direction, timing and when to resend. One instance; UI thread only.
//
// Screen points are the view's normalised coordinates (x and y in -1..1,
// y upwards), as the agent views' pick takes them. Held-button masks use the
// frame system's bits (FRAME_MOUSE_LEFT 0x1, FRAME_MOUSE_MIDDLE 0x2,
// FRAME_MOUSE_RIGHT 0x4).
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Path/PathPoint.h"

// The walking actions, bound to the game view in this order.
enum GmWalkAction : uint32_t {
    GM_WALK_ACTION_SIDE_MINUS  = 145,
    GM_WALK_ACTION_SIDE_PLUS   = 146,
    GM_WALK_ACTION_TURN_PLUS   = 162,
    GM_WALK_ACTION_TURN_MINUS  = 163,
    GM_WALK_ACTION_BACKWARD    = 172,
    GM_WALK_ACTION_TURN_AROUND = 177,
    GM_WALK_ACTION_FORWARD     = 173,
    GM_WALK_ACTION_AUTORUN     = 183,
};
constexpr uint32_t GM_WALK_ACTION_COUNT = 8;
extern const uint32_t kGmWalkActions[GM_WALK_ACTION_COUNT];
// The key binding flag the walking actions are bound with.
constexpr uint32_t GM_WALK_BIND_FLAGS = FRAME_BIND_ANY_MODIFIERS;

// Mode flags.
enum : uint32_t { GM_WALK_MODE_DOUBLE_TAP = 0x1, GM_WALK_MODE_SUSPENDED = 0x2 };
// Double-tap pending slots (1 forward, 2 backward) and the highest slot
// number a timer may carry.
enum : uint32_t { GM_WALK_SLOT_FORWARD = 1, GM_WALK_SLOT_BACKWARD = 2, GM_WALK_SLOT_MAX = 6 };
// Mouse button flags of the module: bit 0 the left button walks; the
// other two bits are the held mask's middle and right bits.
enum : uint32_t { GM_WALK_MOUSE_WALKS = FRAME_MOUSE_LEFT, GM_WALK_MOUSE_OTHERS = FRAME_MOUSE_MIDDLE | FRAME_MOUSE_RIGHT };

// Distances of a move request: a walk step, and the turn-around's.
constexpr float GM_WALK_DISTANCE = 768.0f;
constexpr float GM_WALK_TURN_AROUND_DISTANCE = 2.0f;
// Timings (seconds and milliseconds).
constexpr float    GM_WALK_DOUBLE_TAP_SECONDS = 0.2f;
constexpr uint32_t GM_WALK_MOUSE_HOLD_MS = 750, GM_WALK_MOUSE_REPEAT_MS = 100;
constexpr uint32_t GM_WALK_STEER_REPEAT_MS = 15, GM_WALK_STOP_HOLD_MS = 500;
// Turn speed at rate 1 (radians per second, 120 degrees).
constexpr float GM_WALK_TURN_SPEED = 2.0943952f;

// The module's state (GmWalk). Held flags are 0 or 1.
struct GmWalk {
    int32_t  autorun = 0, forward = 0, backward = 0, sideMinus = 0, sidePlus = 0, turnPlus = 0, turnMinus = 0;
    uint32_t mode = 0;
    float    turnRampTime = 0;     // +infinity: full speed
    bool     steering = false;     // camera request 3 raised
    uint32_t player = 0;           // 0: walking inactive
    bool     walkRequest = false;  // camera request 4 raised
    Vec2     mouse{0, 0};          // the last mouse position over the world view
    PathPoint lastTarget{__builtin_inff(), __builtin_inff(), 0, 0};  // plane -1: remembered by this module
    bool     pending[GM_WALK_SLOT_MAX + 1] = {};  // double-tap slots 1 and 2
    uint32_t lastSendMs = 0;
    float    lastSentTurn = 0;
    float    steerX = 0, steerY = 0;
    uint32_t lastSteerMs = 0;
    uint32_t mousePressMs = 0;     // 0 none
    bool     turnAroundPending = false;
    uint32_t stopMs = 0;           // 0 none
    uint32_t mouseButtons = 0;     // GM_WALK_MOUSE_WALKS | held middle and right bits
    bool     mouseWalking = false; // camera request 6 raised
    int32_t  lastForward = 0, lastSide = 0;
    float    lastTurn = 0;
};
// The plane word of a target this module remembered.
constexpr uint32_t GM_WALK_REMEMBERED = 0xFFFFFFFFu;

// The state, for the game view's checks and the tests.
const GmWalk& GmWalkGetState();

// Whether a key the key table maps to the input action is held.
bool GmWalkIsActionKeyDown(uint32_t action);

// Binds the eight walking actions to the game view frame (flags 4).
void GmWalkBindActions(FrameId view);
// The action handlers; *handled is set when the action was one of walking's.
void GmWalkActionDown(uint32_t action, bool* handled);
void GmWalkActionUp(uint32_t action, bool* handled);
// Every frame, with the elapsed seconds.
void GmWalkUpdate(float elapsed);

// Resets and stores the player number (0: walking inactive).
void GmWalkSetPlayer(uint32_t player);
// Clears the held flags, pending slots, turn-around, stop stamp, mouse
// state and steering; lowers the camera requests this module raised.
void GmWalkReset();
// Reset, mode flags 0, player 0, and every remembered request back to its
// start (game view creation and destruction).
void GmWalkClear();
void GmWalkSetDoubleTap(bool on);
void GmWalkSuspend();
void GmWalkResume();
void GmWalkStopAutorun();
// The analog movement axes (two floats: x, y).
void GmWalkSetSteer(const float* axes);

// Mouse input of the world view.
void GmWalkClickGround(const Vec2& screen);
void GmWalkMouseDown();
void GmWalkMouseMove(const Vec2& screen);
void GmWalkMouseButtons(uint32_t held, bool resume);
void GmWalkMouseUp();

// Suspends key walking and walks to the point (the agent actions).
void GmWalkGoTo(const PathPoint& point);
// Asks the character client to move to the point when it differs from
// the last move target.
void GmWalkMoveToPoint(const PathPoint& point);

// Developer key: the ground point under the screen point, sent as a map
// point.
void GmWalkDevSendPoint(const Vec2& screen);
// Developer keys: entry `index` of the map's point list of kind 1, sent as a
// map point on the ground; nothing for an index past the list.
void GmWalkDevSendListPoint(uint32_t index);

// The ray from the camera through the screen point against the map (near
// to far depth of the current view and projection); true on a hit.
bool GmWalkPickGround(const Vec2& screen, PathPoint* hit);

// The double-tap timers of the event system: tests replace them (null
// puts the event system's back).
using GmWalkTimerAdd = void (*)(void (*callback)(const struct EvtTimerInfo*), uint32_t user, float seconds);
using GmWalkTimerRemove = void (*)(void (*callback)(const struct EvtTimerInfo*), uint32_t user);
void GmWalkSetTimers(GmWalkTimerAdd add, GmWalkTimerRemove remove);
// The expiry of a pending slot; a slot above GM_WALK_SLOT_MAX is a caller
// error.
void GmWalkSlotExpired(const struct EvtTimerInfo* info);
