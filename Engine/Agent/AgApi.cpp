/*
 * Keeps the world of agents, where an added agent exists twice under one id, in a server table and
 * a client table that each run on their own clock. Adding and removing touch both copies, while
 * position, facing and velocity reads and the move, face, rotate and stop orders use the client
 * copy. A client kind must be registered before an agent of that kind is added, since the server
 * copy's creation calls back for its listener and record. Removal has two stages: the objects are
 * marked and an event is queued, and they are deleted once that event's listener has run.
 */
#include <algorithm>
#include <cmath>
#include <new>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Agent/agint.h"

namespace {

// The single static instance registers both functions while static objects are constructed, so no
// other code has to call for it.
struct AgSlotRegistration {
    AgSlotRegistration() {
        PropRegisterCreate(AG_WORLD_SLOT, AgWorldCreate);
        PropRegisterDestroy(AG_WORLD_SLOT, AgWorldDestroy);
    }
} s_slotRegistration;

// Deletes an object whose removal has been delivered.
void DeleteAgent(AgAgent* agent) {
    // RemoveObject must have run first: it marks the object and unplaces it, so that no live grid
    // cell should still lead to the id whose table entry is cleared below.
    ASSERT(agent->flags & AGF_REMOVED);
    ASSERT(!(agent->flags & AGF_POSITIONED));
    AgWorld* w = AgWorldGet();
    AgTable& t = w->tables[agent->table];
    t.agents[agent->id] = nullptr;
    if (agent->id < w->listeners.size()) w->listeners[agent->id] = {nullptr, 0};
    // Copied out because the tracker is told only after the object is freed. It hears of each copy
    // separately, as it did when they were added.
    AgentId id = agent->id;
    delete agent;
    AgTrackOnDeleted(id);
}

void RemoveObject(AgAgent* agent) {
    // A second removal of the same object does nothing, so the listener gets one removal event
    // however often removal is asked for.
    if (agent->flags & AGF_REMOVED) return;
    if (agent->flags & AGF_POSITIONED) {
        // The position is sampled while the motion is still intact. The flag goes before AgPlace
        // because AgGridRefresh gives an agent without it empty cell rectangles.
        PathPoint p = AgSamplePosition(agent, AgTableClock(agent));
        agent->flags &= ~AGF_POSITIONED;
        AgPlace(agent, p);
    }
    // Only the server copy reports, so an id with two copies still yields one event;
    // AgDeleteRemoved then frees both.
    if (agent->table == AG_TABLE_SERVER) AgQueueEvent(AG_NOTIFY_REMOVED, agent, nullptr, 0);
    agent->flags |= AGF_REMOVED;
}

}  // namespace

void* AgWorldCreate() { return new AgWorld(); }

// Frees the agents directly, without marking them, queuing removal events or telling the tracker.
void AgWorldDestroy(void* value) {
    auto* w = static_cast<AgWorld*>(value);
    for (AgTable& t : w->tables)
        for (AgAgent*& a : t.agents) {
            delete a;
            a = nullptr;
        }
    delete w;
}

AgWorld* AgWorldGet() {
    auto* w = static_cast<AgWorld*>(PropGetSlot(AG_WORLD_SLOT));
    ASSERT(w != nullptr);
    return w;
}

AgAgent::~AgAgent() = default;

// Ids index the table directly. Null covers both an id past the end and a gap inside; the table
// number itself is not checked.
AgAgent* AgFind(uint32_t table, AgentId id) {
    AgTable& t = AgWorldGet()->tables[table];
    return id < t.agents.size() ? t.agents[id] : nullptr;
}

AgAgent* AgGet(uint32_t table, AgentId id) {
    AgAgent* a = AgFind(table, id);
    ASSERT(a != nullptr);
    return a;
}

// The two copies of an agent can be at different times, so a sample has to use the clock of the
// copy's own table.
uint32_t AgTableClock(const AgAgent* agent) { return AgWorldGet()->tables[agent->table].timer.clock; }

void AgRegisterClient(uint32_t kind, AgCreateCallback callback) {
    ASSERT(kind >= 1 && kind < AG_CLIENT_KINDS);
    AgClientEntry& e = AgWorldGet()->clients[kind];
    e.create = callback;
    e.reserved = 0;
    // The margin widens the spacing of agents of this kind in AgSpacing2, and half of it widens
    // each agent's grid reach in AgGridRefresh.
    e.margin = 56.0f;
}

void AgSetPathDataMismatch() { AgWorldGet()->pathDataMismatch = 1; }

void AgSetMapBounds(const float rect[4]) {
    AgWorld* w = AgWorldGet();
    // The world reaches 1024 units past the map on each side, so a map from 0 to 8192 gives bounds
    // from -1024 to 9216. AgGetMapBounds takes the same amount off again.
    float b[4] = {rect[0] - 1024.0f, rect[1] - 1024.0f, rect[2] + 1024.0f, rect[3] + 1024.0f};
    // The extent is tried on a throwaway map first, so a refusal leaves both tables' grids and the
    // stored bounds as they were.
    AgMap probe;
    if (!AgMapSetExtent(&probe, b)) {
        // Cell coordinates are signed bytes; wider bounds would wrap.
        LogMsgA(LOG_LEVEL_ERROR, "AgSetMapBounds: bounds %g %g %g %g do not fit the agent grid, refused",
                rect[0], rect[1], rect[2], rect[3]);
        return;
    }
    AgMapSetExtent(&w->tables[0].map, b);
    AgMapSetExtent(&w->tables[1].map, b);
    w->bounds[0] = rect[0] - 1024.0f;
    w->bounds[1] = rect[1] - 1024.0f;
    w->bounds[2] = rect[2] + 1024.0f;
    w->bounds[3] = rect[3] + 1024.0f;
}

const char* AgCheckFinite(const float* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return "value not finite";
    return nullptr;
}

const char* AgCheckPoint(float x, float y) {
    // Both coordinates at AG_INF mean an unset point, which passes. A NaN differs from AG_INF, so
    // it counts as set and is caught by the finite check.
    const bool xSet = x != AG_INF, ySet = y != AG_INF;
    if (xSet != ySet) return "point half set";
    const float p[2] = {x, y};
    if (xSet && AgCheckFinite(p, 2)) return "point not finite";
    return nullptr;
}

// Returns the first reason for refusal, or null when the data will do. It tests as ordinary input
// several things that AgAddAgent only asserts, such as the id range, a free id and a registered
// kind.
const char* AgCheckAddInfo(const AgAddInfo& info) {
    AgWorld* w = AgWorldGet();
    if (info.id == 0) return "agent id 0";
    if (info.id > AG_MAX_AGENT_ID) return "agent id above the table bound";
    if (AgFind(AG_TABLE_SERVER, info.id) || AgFind(AG_TABLE_CLIENT, info.id)) return "agent id already in use";
    if (info.kind == 0 || info.kind >= AG_CLIENT_KINDS || !w->clients[info.kind].create)
        return "client kind not registered";
    const float radii[2] = {info.radius, info.innerRadius}, facing[2] = {info.facingX, info.facingY};
    // The finite check is needed beside the comparisons, because each comparison with a NaN is
    // false and would let it through.
    if (AgCheckFinite(radii, 2) || info.radius < 0 || info.innerRadius < 0 || info.innerRadius > info.radius)
        return "radius not a finite size";
    if (AgCheckFinite(facing, 2)) return "facing not finite";
    const bool xSet = info.position.x != AG_INF, ySet = info.position.y != AG_INF;
    if (xSet != ySet) return "position half set";
    if (xSet) {
        const float position[2] = {info.position.x, info.position.y};
        if (AgCheckFinite(position, 2)) return "position not finite";
        // Compared with the padded world bounds, edges included, and not with the map rectangle
        // itself.
        if (info.position.x < w->bounds[0] || info.position.x > w->bounds[2] ||
            info.position.y < w->bounds[1] || info.position.y > w->bounds[3])
            return "position outside the world bounds";
    }
    return nullptr;
}

void AgAddAgent(const AgAddInfo& info) {
    AgWorld* w = AgWorldGet();
    ASSERT(info.id != 0 && info.id <= AG_MAX_AGENT_ID);
    // Read once as the common reference: the message's times are on this clock, and each copy
    // shifts them by its own table's distance from it.
    uint32_t server = w->tables[AG_TABLE_SERVER].timer.clock;
    for (uint32_t table = 0; table < 2; ++table) {
        AgTable& t = w->tables[table];
        auto* a = new AgAgent(info.id);
        a->key = info.key;
        a->kind = info.kind;
        a->flags = info.flags & AGF_SERVER_MASK;
        a->table = table;
        a->allegiance = info.allegiance;
        a->radius = info.radius;
        a->innerRadius = info.innerRadius;
        a->facingX = info.facingX;
        a->facingY = info.facingY;
        a->moveType = info.moveType;
        a->baseSpeed = info.baseSpeed;
        a->speedFactor = info.speedFactor;
        // Grown to reach this id, so id 40 in an empty table makes 41 entries, the others null.
        if (t.agents.size() <= info.id) t.agents.resize(info.id + 1, nullptr);
        ASSERT(t.agents[info.id] == nullptr);
        t.agents[info.id] = a;
        AgTrackOnAdded(info.id);
        if (table == AG_TABLE_SERVER) {
            ASSERT(info.kind < AG_CLIENT_KINDS);
            AgCreateCallback create = w->clients[info.kind].create;
            ASSERT(create != nullptr);
            AgListener listener = nullptr;
            uintptr_t record = 0;
            float rf[3] = {0, 0, 0};
            uint32_t ru[3] = {0, 0, 0};
            // Called once per agent, when the server copy is already in its table. It has to
            // supply a listener; the record it leaves is what AgGetAgentData hands out.
            create(info.id, info.key, 0, &listener, &record, rf, ru);
            ASSERT(rf[0] == 0 && rf[2] == 0);
            ASSERT(listener != nullptr);
            if (w->listeners.size() <= info.id) w->listeners.resize(info.id + 1, AgListenerEntry{nullptr, 0});
            w->listeners[info.id] = {listener, record};
            AgQueueEvent(AG_NOTIFY_ADDED, a, nullptr, 0);
        }
        // An agent without a position stays out of the grid and gets no motion or check times
        // here.
        if (info.position.x == AG_INF) continue;
        // Placed from the server: its motion as the message gives it, the
        // end times and the time base moved onto this table's clock, so the
        // copy on a clock behind the server's starts where the server's
        // agent is and does not jump.
        uint32_t now = t.timer.clock;
        auto shift = [&](uint32_t end) -> uint32_t {
            if (end == 0) return 0;
            // With the server at 10000 and this table at 9800, an end at 10500 becomes 10300,
            // still 500 ms ahead. Zero means no end, so it passes through unchanged above and a
            // sum that wraps to 0 becomes 1 below.
            uint32_t e = end + (now - server);
            // An end the table clock has already passed falls due at once.
            if ((int32_t)(e - now) <= 0) e = now + 1;
            return e ? e : 1;
        };
        a->flags |= AGF_POSITIONED;
        a->start = info.position;
        a->timeBase = info.timeBase + (now - server);
        if (uint32_t end = shift(info.moveEndTime)) {
            a->target = info.target;
            a->sideSteps = info.sideSteps;
            a->velX = info.velX;
            a->velY = info.velY;
            a->legDest = info.legDest;
            a->finalDest = info.finalDest;
            a->moveEndTime = end;
            if (info.legDest.x != info.finalDest.x || info.legDest.y != info.finalDest.y ||
                info.legDest.plane != info.finalDest.plane)
                a->flags |= AGF_LEG;
        }
        a->rotationEndTime = shift(info.rotationEndTime);
        if (a->rotationEndTime) {
            // The message carries no target heading or turn rate: the turn
            // under way ends facing as the message says, not at heading 0.
            a->targetHeading = std::atan2(info.facingY, info.facingX);
            a->turnRate = 0;
        }
        // The order matters: the grid refresh fills the cell rectangles from this position, and
        // the neighbour update searches with them. Rescheduling comes last, when the check times
        // are set.
        PathPoint p = AgSamplePosition(a, now);
        AgGridRefresh(a, now, p);
        // Both checks fall due at once. Zero would read as no check, hence the 1.
        a->obstacleCheckTime = a->collisionCheckTime = now ? now : 1;
        AgNeighbourUpdate(a, now, p, true, false);
        AgReschedule(a, now);
    }
}

void AgRemoveAgent(AgentId id) {
    for (uint32_t table = 0; table < 2; ++table)
        if (AgAgent* a = AgFind(table, id)) RemoveObject(a);
}

void AgRemoveAllAgents(uint32_t advance) {
    AgWorld* w = AgWorldGet();
    // Stays raised through both advances and the marking between them, and must come back down on
    // leaving.
    ++w->removalNesting;
    if (advance) AgWorldAdvance(0);
    for (uint32_t table = 0; table < 2; ++table) {
        AgTable& t = w->tables[table];
        // RemoveObject leaves the entry in its slot, so agents already marked may be met here and
        // are passed over by it.
        for (size_t i = t.agents.size(); i-- > 0;)
            if (t.agents[i]) RemoveObject(t.agents[i]);
    }
    if (advance) AgWorldAdvance(0);
    ASSERT(w->removalNesting != 0);
    --w->removalNesting;
}

// Called for each AG_NOTIFY_REMOVED after its listener has run.
void AgDeleteRemoved(AgentId id) {
    // The server copy must exist, the client copy may be missing. Both are looked up before either
    // is deleted, and both must already be marked removed.
    AgAgent* s = AgGet(AG_TABLE_SERVER, id);
    AgAgent* c = AgFind(AG_TABLE_CLIENT, id);
    DeleteAgent(s);
    if (c) DeleteAgent(c);
}

PathPoint AgGetAgentPosition(AgentId id) {
    AgAgent* a = AgGet(AG_TABLE_CLIENT, id);
    PathPoint p = AgSamplePosition(a, AgTableClock(a));
    p.trapezoid = 0;
    const float* b = AgWorldGet()->bounds;
    // Positions on the way are clamped to the bounds, but a finished move returns its leg
    // destination as stored, so that destination has to lie inside too.
    ASSERT(p.x >= b[0] && p.x <= b[2] && p.y >= b[1] && p.y <= b[3]);
    return p;
}

void AgGetAgentPosition2d(AgentId id, float* x, float* y) {
    PathPoint p = AgGetAgentPosition(id);
    *x = p.x;
    *y = p.y;
}

void AgGetAgentFacing(AgentId id, float* x, float* y) {
    AgAgent* a = AgGet(AG_TABLE_CLIENT, id);
    AgSampleFacing(a, AgTableClock(a), x, y);
}

void AgGetAgentVelocity(AgentId id, float* x, float* y) {
    AgAgent* a = AgGet(AG_TABLE_CLIENT, id);
    *x = a->velX;
    *y = a->velY;
}

uint32_t AgGetAgentAllegiance(AgentId id) { return AgGet(AG_TABLE_CLIENT, id)->allegiance; }

int AgIsAgentValid(AgentId id) {
    AgAgent* a = AgFind(AG_TABLE_CLIENT, id);
    // A removed agent stays in the table until its event is delivered, but already counts as
    // invalid here.
    return a && !(a->flags & AGF_REMOVED);
}

int AgGetAgentData(AgentId id, uint32_t* kind, uintptr_t* record) {
    AgWorld* w = AgWorldGet();
    // Reads the server table, unlike the getters above, and does not look at the removed flag, so
    // a listener's record can still be found until the agent is deleted.
    AgAgent* a = AgFind(AG_TABLE_SERVER, id);
    if (!a || id >= w->listeners.size()) {
        *kind = 0;
        *record = 0;
        return 0;
    }
    *kind = a->kind;
    *record = w->listeners[id].record;
    return 1;
}

uint32_t AgGetServerTime() { return AgWorldGet()->tables[AG_TABLE_SERVER].timer.clock; }

int32_t AgTimerScheduleServer(AgTimerNode* node, uint32_t due) {
    return AgTimerSchedule(&AgWorldGet()->tables[AG_TABLE_SERVER].timer, node, due);
}

void AgGetMapBounds(float rect[4]) {
    const float* b = AgWorldGet()->bounds;
    rect[0] = b[0] + 1024.0f;
    rect[1] = b[1] + 1024.0f;
    rect[2] = b[2] - 1024.0f;
    rect[3] = b[3] - 1024.0f;
}

void AgMoveAgent(AgentId id, const PathPoint& point, float speedFactor, uint32_t type, uint32_t movementValue) {
    AgAgent* a = AgGet(AG_TABLE_CLIENT, id);
    const float* b = AgWorldGet()->bounds;
    ASSERT(AgIsSet(point) && point.x >= b[0] && point.x <= b[2] && point.y >= b[1] && point.y <= b[3]);
    ASSERT(speedFactor >= 0.01f && speedFactor <= 1.0f);
    // Only the low four bits count: 17 becomes 1. AgFaceAgentDirection asserts the range instead.
    type &= 15;
    AgTrackAgent(id);
    if (a->speedFactor != speedFactor || a->moveType != type) AgSetSpeedFactorAndType(a, speedFactor, type);
    // Set before the move starts, because AgOwnCollisionCheck sends it back with the arrival or
    // move-ended event and then clears it.
    a->movementValue = movementValue;
    AgMove(a, point, 0, 0xFFFFFFFFu);
}

void AgFaceAgentDirection(AgentId id, float dx, float dy, uint32_t type) {
    ASSERT(type <= 15);
    AgAgent* a = AgGet(AG_TABLE_CLIENT, id);
    AgTrackAgent(id);
    AgFace(a, dx, dy, type);
}

void AgRotateAgent(AgentId id, uint32_t rotationValue, float targetHeading, float turnRate) {
    AgAgent* a = AgGet(AG_TABLE_CLIENT, id);
    // A finite heading must already be wrapped to one turn; one that is not finite passes through
    // to AgRotate.
    ASSERT(!std::isfinite(targetHeading) || (targetHeading >= -AG_PI && targetHeading <= AG_PI));
    ASSERT(turnRate > 0);
    // The rate is in radians per second, as AgSampleHeading applies it. A rate of 100 is cut to
    // 62.831856, and a tiny one raised to 0.03141593.
    turnRate = std::clamp(turnRate, 0.03141593f, 62.831856f);
    a->rotationValue = rotationValue;
    AgRotate(a, targetHeading, turnRate);
}

void AgStopAgent(AgentId id, uint32_t movementValue) {
    AgAgent* a = AgGet(AG_TABLE_CLIENT, id);
    a->movementValue = movementValue;
    AgStop(a);
}

void AgStopAgentRotation(AgentId id, uint32_t rotationValue) {
    AgAgent* a = AgGet(AG_TABLE_CLIENT, id);
    a->rotationValue = rotationValue;
    AgStopRotation(a);
}
