// Internals of the agent world shared by its source units.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Agent/AgTimer.h"
#include "Engine/Agent/Agent.h"

struct MsgConn;

constexpr uint32_t AG_WORLD_SLOT = 2;
constexpr float    AG_INF = __builtin_inff();
constexpr float    AG_PI = 3.14159265358979323846f;
// Longest leg or rotation in ms; a longer leg is cut into legs of this length.
constexpr uint32_t AG_MAX_SPAN_MS = 0x3FFFFF;

enum : uint32_t { AG_TABLE_SERVER = 0, AG_TABLE_CLIENT = 1 };

// A cell rectangle {x0, y0, x1, y1} of 2048-unit cells, x1 and y1 exclusive.
struct AgCellRect {
    int8_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const AgCellRect&) const = default;
    bool Empty() const { return x0 == x1 || y0 == y1; }
};

constexpr float AG_CELL = 2048.0f;

// The agent grid of a table: layer 1 holds every positioned agent, layer 0
// those that block others.
struct AgMap {
    AgCellRect                                      extent;
    std::vector<std::vector<uint32_t>>              layers[2];
};

class AgAgent final : public AgTimerNode {
public:
    explicit AgAgent(AgentId agentId) : AgTimerNode(agentId), id(agentId) {}
    ~AgAgent() override;
    void Fire(uint32_t due) override;

    // Identity.
    AgentId     id;
    uint32_t    reserved = 0;
    AgClientKey key = 0;
    uint32_t    kind = 0;
    uint32_t    flags = 0;
    uint32_t    table = 0;
    uint32_t    allegiance = 0;
    // Motion (times are ms of the table clock, 0 = not set).
    uint32_t  gridRefreshTime = 0;
    uint32_t  obstacleCheckTime = 0;
    uint32_t  collisionCheckTime = 0;
    uint32_t  moveEndTime = 0;
    uint32_t  rotationEndTime = 0;
    uint32_t  movementValue = 0;
    uint32_t  rotationValue = 0;
    uint32_t  timeBase = 0;
    float     baseSpeed = 0;
    float     speedFactor = 1;
    uint32_t  sideSteps = 0;
    PathPoint start{AG_INF, AG_INF, 0, 0};
    PathPoint legDest{AG_INF, AG_INF, 0, 0};
    AgentId   target = 0;
    PathPoint finalDest{AG_INF, AG_INF, 0, 0};
    float     velX = 0, velY = 0;
    float     heading = AG_INF;
    float     facingX = 1, facingY = 0;
    uint32_t  moveType = 0;
    float     turnRate = 0;
    float     targetHeading = 0;
    float     radius = 0;
    float     innerRadius = 0;
    AgCellRect cells[2];
};

struct AgTable {
    std::vector<AgAgent*> agents;
    AgMap                 map;
    AgTimer               timer;
};

// Tracking: a short history of recent motion per agent id.
struct AgTrackNode {
    uint32_t     time;
    AgTrackNode* older;
    PathPoint    position;
    float        velX, velY;
    float        baseSpeed;
    float        speedFactor;
    uint32_t     moveType;
};

constexpr uint32_t AG_TRACK_BLOCK = 256;
struct AgTrackBlock {
    uint32_t    used = 0;
    AgTrackNode nodes[AG_TRACK_BLOCK];
};

struct AgTrackRecord {
    uint32_t     tracked;
    AgTrackNode* newest;
    PathPoint    goal;
    uint32_t     goalTime;
};

struct AgTrack {
    uint32_t                    count = 0;   // live agent objects of both tables
    std::vector<AgTrackBlock*>  pool;        // oldest block first
    AgentId                     lastTracked = 0;
    std::vector<AgTrackRecord>  records;
    ~AgTrack();
};

struct AgListenerEntry {
    AgListener listener;
    uintptr_t  record;
};

struct AgWorld {
    AgClientEntry                clients[AG_CLIENT_KINDS]{};
    std::vector<AgListenerEntry> listeners;
    std::vector<AgEvent>         events[2];
    uint32_t                     filling = 0;
    uint32_t                     pathDataMismatch = 0;
    uint32_t                     removalNesting = 0;
    AgTable                      tables[2];
    float                        bounds[4] = {-AG_INF, -AG_INF, AG_INF, AG_INF};
    int32_t                      clockOffset = 0;
    uint32_t                     stallTime = 0;
    uint32_t                     stallState = 0;   // stall time at the previous advance
    uint32_t                     remainder = 0;    // 32nds of a ms carried between advances
    MsgConn*                     connection = nullptr;
    AgTrack                      track;
};

// Grid and contacts.
AgCellRect AgCellRectOf(float x, float y, float r);
// Returns 0 when bounds do not fit the signed-byte cell extent.
int        AgMapSetExtent(AgMap* map, const float bounds[4]);
int        AgMapMove(AgMap* map, uint32_t layer, AgentId id, AgCellRect* stored, AgCellRect rect);
void       AgMapQuery(const AgMap* map, uint32_t layer, AgCellRect rect, std::vector<uint32_t>* out);
float      AgSpacing2(const AgAgent* a, const AgAgent* b);
// Milliseconds of a check delay: at least 1, at most 60000.
uint32_t   AgCheckDelay(float ms);
// Earliest t >= 0 (seconds) with |d + dv t|^2 = s2; +infinity when none.
float      AgContactTime(float d2, float dv2, float ddv, float s2);
int        AgGridRefresh(AgAgent* agent, uint32_t a, const PathPoint& p);
int        AgOwnCollisionCheck(AgAgent* agent, uint32_t a, const PathPoint& p, bool forced, bool receding);
void       AgNeighbourUpdate(AgAgent* agent, uint32_t a, const PathPoint& p, bool forced, bool receding);

// Movement test: 1 when the agent can move from p1 towards p2 unblocked.
int        AgMovementTest(AgAgent* agent, const PathPoint& p1, const PathPoint& p2);
// Tests the move against the map; 1 when its motion changed.
int        AgObstacleCheck(AgAgent* agent, uint32_t a, const PathPoint& p);
void       AgWorldRectOfCells(const AgAgent* agent, float rect[4]);
// Side-step point around obstacle q with squared reach L; false when none.
bool       AgSideStepPoint(AgAgent* agent, const PathPoint& p, const PathPoint& q, float L, PathPoint* out);

// Tracking hooks of the motion operations and the world.
void AgTrackOnAdded(AgentId id);
void AgTrackOnDeleted(AgentId id);
void AgTrackOnMoved(AgAgent* agent);
void AgTrackAgent(AgentId id);
// Tracked, or the last tracked agent: the client copy is driven locally.
bool AgTrackIsDriven(AgentId id);
void AgTrackStep(uint32_t now);

AgWorld* AgWorldGet();
// Slot creator and destroyer (also used by tests to start from scratch).
void* AgWorldCreate();
void  AgWorldDestroy(void* world);

AgAgent* AgFind(uint32_t table, AgentId id);  // null when absent
AgAgent* AgGet(uint32_t table, AgentId id);   // fatal when absent
uint32_t AgTableClock(const AgAgent* agent);

void AgQueueEvent(uint32_t kind, const AgAgent* a, const AgAgent* b, uint32_t value);

inline bool AgIsSet(const PathPoint& p) { return p.x != AG_INF || p.y != AG_INF; }
float AgWrap(float a);

// Closed-form sampling at table time t.
PathPoint AgSamplePosition(const AgAgent* agent, uint32_t t);
float     AgSampleHeading(AgAgent* agent, uint32_t t);
void      AgSampleFacing(AgAgent* agent, uint32_t t, float* x, float* y);

// Motion operations (our own callers; each asserts its preconditions).
void AgSettle(AgAgent* agent);
void AgMove(AgAgent* agent, const PathPoint& point, AgentId target, uint32_t plane);
void AgStopAt(AgAgent* agent, const PathPoint& point);
void AgStop(AgAgent* agent);
// Puts the agent at a point; an agent that lost AGF_POSITIONED leaves the
// grid and its check times clear.
void AgPlace(AgAgent* agent, const PathPoint& point);
void AgSetBaseSpeed(AgAgent* agent, float speed);
void AgSetSpeedFactorAndType(AgAgent* agent, float factor, uint32_t type);
void AgFace(AgAgent* agent, float dx, float dy, uint32_t type);
void AgRotate(AgAgent* agent, float targetHeading, float turnRate);
void AgStopRotation(AgAgent* agent);
void AgSetFlags(AgAgent* agent, uint32_t value);
void AgSetAllegiance(AgAgent* agent, uint32_t code);
void AgReschedule(AgAgent* agent, uint32_t a);
// Starts a straight leg to point: moves, side-steps and arrivals.
void AgStartLeg(AgAgent* agent, const PathPoint& point, bool leg, bool face);
