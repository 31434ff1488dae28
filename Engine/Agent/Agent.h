// The agent world: every moving thing of the current game instance, kept
// twice (server table on the server clock, client table on the client clock),
// with events for the client modules that own the agents.
#pragma once
#include <cstdint>

// Positions of the world and the map are path points; unset floats hold +infinity.
#include "Engine/Path/PathPoint.h"

using AgentId = uint32_t;
using AgClientKey = uint32_t;

enum : uint32_t {
    AGF_SOLID             = 1u << 0,
    AGF_PASSABLE          = 1u << 1,
    AGF_TURN_WHILE_MOVING = 1u << 2,
    AGF_EXACT_ARRIVAL     = 1u << 3,
    AGF_REMOVED           = 1u << 16,
    AGF_POSITIONED        = 1u << 17,
    AGF_LEG               = 1u << 18,
    AGF_TYPE_PENDING      = 1u << 19,
    AGF_SERVER_MASK       = 0xFFu,
    AGF_WORLD_MASK        = 0x3F0000u,  // bits 16 to 21
};

enum : uint32_t {
    AG_NOTIFY_ADDED            = 0,
    AG_NOTIFY_REMOVED          = 1,
    AG_NOTIFY_SERVER_VALUE     = 2,
    AG_NOTIFY_ALLEGIANCE       = 3,
    AG_NOTIFY_MOVE_ENDED       = 4,
    AG_NOTIFY_ARRIVED          = 5,
    AG_NOTIFY_ROTATION_STOPPED = 6,
    AG_NOTIFY_ROTATION_DONE    = 7,
};

// Client kinds registered at start-up.
enum : uint32_t {
    AG_CLIENT_CHARACTER = 1,
    AG_CLIENT_GADGET    = 2,
    AG_CLIENT_GADGET2   = 3,
    AG_CLIENT_ITEM      = 4,
    AG_CLIENT_CINEMATIC = 5,
    AG_CLIENT_KINDS     = 9,  // entries 0 to 8; 0 is never used
};

// Largest agent id the tables accept. Ids come from the server, and a table
// holds one slot per id up to the largest, so the id space is bounded.
constexpr AgentId AG_MAX_AGENT_ID = 0xFFFF;

struct AgEvent {
    uint32_t  kind;
    AgentId   idA;
    uint32_t  kindA;
    uintptr_t recordA;
    AgentId   idB;
    uint32_t  kindB;
    uintptr_t recordB;
    uint32_t  value;
};

using AgListener = void (*)(const AgEvent& event);
// Called while a server-table agent is created: the client returns its
// per-agent record and the function that receives the agent's events. Both
// reserved arrays come in zero-filled and must come back unchanged.
using AgCreateCallback = void (*)(AgentId id, AgClientKey key, uint32_t reserved,
                                  AgListener* listener, uintptr_t* record,
                                  float reservedF[3], uint32_t reservedU[3]);

struct AgClientEntry {
    AgCreateCallback create;
    uint32_t         reserved;
    float            margin;
};

void AgRegisterClient(uint32_t kind, AgCreateCallback callback);
void AgRemoveAllAgents(uint32_t advance);
// rect: {min x, min y, max x, max y} of the map.
void AgSetMapBounds(const float rect[4]);
// The map rectangle last accepted by AgSetMapBounds ({-inf, -inf, +inf, +inf}
// before any).
void AgGetMapBounds(float rect[4]);
void AgSetPathDataMismatch();

// What an agent is made of when the server adds it.
struct AgAddInfo {
    AgentId     id;
    AgClientKey key;
    uint32_t    kind;
    uint32_t    flags;      // server bits 0 to 7
    uint32_t    allegiance;
    float       radius;
    float       innerRadius;
    float       facingX, facingY;
    PathPoint   position;   // x = y = +infinity: not positioned
    // Motion as the server has it; times are ms of the server clock.
    uint32_t    moveType = 0;
    float       baseSpeed = 0;
    float       speedFactor = 1;
    uint32_t    moveEndTime = 0;      // 0: not moving
    uint32_t    rotationEndTime = 0;  // 0: not turning
    uint32_t    timeBase = 0;
    uint32_t    sideSteps = 0;
    float       velX = 0, velY = 0;
    PathPoint   finalDest{__builtin_inff(), __builtin_inff(), 0, 0};
    AgentId     target = 0;
    PathPoint   legDest{__builtin_inff(), __builtin_inff(), 0, 0};
};

// Creates both objects of an id and queues AG_NOTIFY_ADDED. Our own callers
// only: the message handler checks the fields first (AgCheckAddInfo).
void AgAddAgent(const AgAddInfo& info);
// Returns null when the fields are acceptable, else the reason.
const char* AgCheckAddInfo(const AgAddInfo& info);
// The checks of floats from the server, shared by every module that stores
// them: null when the values may be kept, else the reason to refuse the
// message. Values must be finite; a point may also be unset (x = y =
// +infinity), never half set, NaN or -infinity.
const char* AgCheckFinite(const float* values, uint32_t count);
const char* AgCheckPoint(float x, float y);
// Starts the removal of both objects of an id.
void AgRemoveAgent(AgentId id);

// Queries of the client table.
PathPoint AgGetAgentPosition(AgentId id);
void      AgGetAgentPosition2d(AgentId id, float* x, float* y);
void      AgGetAgentFacing(AgentId id, float* x, float* y);
void      AgGetAgentVelocity(AgentId id, float* x, float* y);
uint32_t  AgGetAgentAllegiance(AgentId id);
int       AgIsAgentValid(AgentId id);
// Reads the server table; 0 with zeroed outputs when the agent is absent.
int       AgGetAgentData(AgentId id, uint32_t* kind, uintptr_t* record);

struct MsgConn;
struct MsgSendEntry;
struct MsgRecvEntry;

// Advances the client clock by a frame's milliseconds, paced against the
// server clock; sends the stall messages on the connection. Returns -1.
int32_t AgWorldAdvance(int32_t ms);
// The game connection the stall messages go to; null: none are sent.
void    AgSetConnection(MsgConn* connection);

// The agent world's share of the game channel: the client-to-server and the
// server-to-client tables. The game connection's catalogue registers them
// (AgMsgRegister does it on channel `channel`, side 0).
enum : uint32_t { AG_MSG_SEND_COUNT = 2, AG_MSG_RECV_COUNT = 18 };
const MsgSendEntry* AgMsgSendTable();
const MsgRecvEntry* AgMsgRecvTable();
void                AgMsgRegister(uint32_t channel);

// Delivers queued agent events (both queues, until empty).
void     AgDeliverEvents();
uint32_t AgGetServerTime();
// Schedules a client module's timed node on the server table's clock; the due
// time must not lie before the clock. Returns due - clock.
class AgTimerNode;
int32_t  AgTimerScheduleServer(AgTimerNode* node, uint32_t due);

// Commands on the client table, for the agents the player drives.
void AgMoveAgent(AgentId id, const PathPoint& point, float speedFactor, uint32_t type, uint32_t movementValue);
void AgFaceAgentDirection(AgentId id, float dx, float dy, uint32_t type);
void AgRotateAgent(AgentId id, uint32_t rotationValue, float targetHeading, float turnRate);
void AgStopAgent(AgentId id, uint32_t movementValue);
void AgStopAgentRotation(AgentId id, uint32_t rotationValue);
void AgUntrackAgent(AgentId id);
// Forgets the recent motion of every agent (a developer key): each record
// loses its history and goal, the history's storage is freed; which agents
// the player drives stays as it was. Nothing without an agent world.
void AgTrackReset();
// Snaps every client-table agent to its server-table state.
void AgResyncAllAgents();
