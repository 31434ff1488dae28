// The character agents' client records. The controlled character's record
// turns movement input into legs of the agent world (at most eight waiting
// waypoints), keeps the character facing where the camera wants it, and
// reports movement and turning to the server. Facing and walk updates share
// the record's timer node on the server clock.
#include "Client/State/CharCliAgentState.h"
#include "Client/State/CharCliViewHooks.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/CharCliPool.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Map/Map.h"

using namespace chcli;

namespace {

// Infinity has two uses here: as a coordinate it marks an empty waypoint or a cleared last report,
// and as a heading its sign gives the turn direction in CharCliTurn.
constexpr float    kInf = __builtin_inff();
constexpr float    kTurnSpeed = 2.0943952f;  // radians per second at rate 1
// Both delays are added to AgGetServerTime, so they are in the server clock's unit.
constexpr uint32_t kFacingDelay = 250, kWalkDelay = 100;
// These are separate bits of timerFlags, so both updates can be pending on the one node.
constexpr uint32_t kTimerFacing = 1, kTimerWalk = 2;
const PathPoint    kUnset{kInf, kInf, 0, 0};

// One finite coordinate is enough to count as set; only a point with both at infinity is empty.
bool IsSet(const PathPoint& p) { return p.x != kInf || p.y != kInf; }

// Can be null, and the helpers that link, unlink, add or remove records test for that before using
// it.
CharCliContext* Ctx() { return static_cast<CharCliContext*>(PropGetSlot(CHARCLI_SLOT)); }

void ResetWaypoints(CharCliAgentState* s) {
    for (PathPoint& p : s->waypoints) p = kUnset;
}

// Infinity equals no finite coordinate, so no real position matches the cleared report.
void ResetLastReported() {
    CharCliContext* c = CharCliGet();
    c->lastReportedX = c->lastReportedY = kInf;
    c->lastReportedWords[0] = c->lastReportedWords[1] = 0;
}

bool Dead(const CharCliAgentState* s) { return (s->stateFlags & CHARCLI_STATE_DEAD) != 0; }
bool Controlled(const CharCliAgentState* s) { return Ctx() && Ctx()->controlled == s; }
bool Moving(AgentId id) {
    float vx, vy;
    AgGetAgentVelocity(id, &vx, &vy);
    return vx != 0 || vy != 0;
}

// Queues the node at the earlier of the scheduled update times.
void Requeue(CharCliAgentState* s) {
    // With no update pending the node must leave the queue, or it would fire for nothing.
    if (!s->timerFlags) {
        AgTimerCancel(s);
        return;
    }
    uint32_t now = AgGetServerTime(), due = 0;
    bool any = false;
    // Takes the earlier pending time. The signed difference keeps the order right when the 32-bit
    // clock wraps: 0x10 counts as later than 0xFFFFFFF0, because the difference is +0x20. The
    // first pending time is taken through `any`, since a due of 0 is a valid time and can't mean
    // "none".
    for (uint32_t bit : {kTimerFacing, kTimerWalk}) {
        if (!(s->timerFlags & bit)) continue;
        uint32_t t = bit == kTimerFacing ? s->facingDue : s->walkDue;
        if (!any || (int32_t)(t - due) < 0) due = t;
        any = true;
    }
    // An update time behind the clock (never made here, but cheap to rule
    // out) runs at the next instant rather than before the clock.
    if ((int32_t)(due - now) <= 0) due = now + 1;
    // Fire compares this with the time it is handed to learn how far the clock was moved, so it
    // must match what is scheduled.
    s->queuedDue = due;
    AgTimerScheduleServer(s, due);
}

void ScheduleFacing(CharCliAgentState* s) {
    // A pending update is not pushed back: a call at 1000 sets 1250, and another at 1200 leaves it
    // there. Frequent input therefore can't postpone the turn forever.
    if (Dead(s) || (s->roleFlags & CHARCLI_ROLE_INPUT_SUSPENDED) || !Controlled(s) || (s->timerFlags & kTimerFacing))
        return;
    s->facingDue = AgGetServerTime() + kFacingDelay;
    s->timerFlags |= kTimerFacing;
    Requeue(s);
}

void ScheduleWalk(CharCliAgentState* s) {
    // Unlike the facing update, this one is still scheduled while input is suspended.
    if (Dead(s) || !Controlled(s) || (s->timerFlags & kTimerWalk)) return;
    s->walkDue = AgGetServerTime() + kWalkDelay;
    s->timerFlags |= kTimerWalk;
    Requeue(s);
}

float Heading(AgentId id) {
    float x, y;
    AgGetAgentFacing(id, &x, &y);
    return std::atan2(y, x);
}

float Wrap(float a) {
    while (a > (float)M_PI) a -= 2 * (float)M_PI;
    while (a < -(float)M_PI) a += 2 * (float)M_PI;
    return a;
}

void SendTurn(float heading, float rate) {
    CharCliSend({70, Bits(heading), Bits(rate)});
}

// Both updates belong to the controlled character. Control moves with what
// the server says (a server value naming another character, a removal), so
// an update due on a record that lost it does nothing.
bool StillControlled(const CharCliAgentState* s) {
    // Both the record's own flag and the context's pointer must agree.
    return (s->roleFlags & CHARCLI_ROLE_CONTROLLED) && Controlled(s);
}

// Turns the character once towards the wanted direction. Fire has already cleared the facing bit,
// so ScheduleFacing can set it again from here.
void FacingUpdate(CharCliAgentState* s) {
    if (!StillControlled(s)) return;
    // These cases drop the update without a retry; a later ScheduleFacing call has to start it
    // again.
    if ((s->roleFlags & CHARCLI_ROLE_NO_FACING) || (s->wantedX == 0 && s->wantedY == 0) ||
        !(s->roleFlags & CHARCLI_ROLE_FACING_ENABLED))
        return;
    // A manual turn or movement is waited out by trying again after the delay. For a dead
    // character or suspended input ScheduleFacing itself refuses, and the update resumes when
    // CharCliAgentSetStateFlags or CharCliAgentValueEvent lifts that state.
    if (Dead(s) || (s->roleFlags & CHARCLI_ROLE_INPUT_SUSPENDED) || s->turnRate != 0 || Moving(s->agent)) {
        ScheduleFacing(s);
        return;
    }
    float wanted = std::atan2(s->wantedY, s->wantedX);
    float d = Wrap(wanted - Heading(s->agent));
    // The constant is 1.5 / pi, so the factor reaches 1 at 60 degrees and falls linearly below
    // that. At 30 degrees (0.5236) c is 0.25 and the factor 0.5, which turns at about 1.05 radians
    // per second.
    float c = std::fabs(d) * 0.47746482f;
    float factor = c >= 0.5f ? 1.0f : 2 * c;
    // A factor of 0.1 corresponds to 6 degrees; smaller differences are left as they are, with no
    // turn and no message.
    if (factor < 0.1f) return;
    AgRotateAgent(s->agent, 0, wanted, factor * kTurnSpeed);
    SendTurn(wanted, factor);
    // CharCliTurn compares against these two values to avoid sending the same turn again.
    s->sentHeading = wanted;
    s->sentRate = factor;
}

void WalkUpdate(CharCliAgentState* s) {
    if (!StillControlled(s)) return;
    uint32_t now = AgGetServerTime();
    // Move type 1 is set by CharCliWalkToPoint. Only then does the facing follow the velocity;
    // legs from DirectionPath set 0 and keep the facing their input asked for.
    if (!Dead(s) && s->legMoveType == 1 && Moving(s->agent)) {
        float vx, vy;
        AgGetAgentVelocity(s->agent, &vx, &vy);
        CharCliSetFacingDirection(vx, vy);
        s->walkBase = now;
    }
    // The update repeats until 2000 have passed since walkBase was last refreshed. With a base of
    // 5000, a run at 6950 schedules another and a run at 7050 ends the series.
    if ((int32_t)(now - s->walkBase) < 2000) ScheduleWalk(s);
}

// Leading path points within 1.0 of the start on its plane add nothing.
uint32_t DropNear(const PathPoint& start, PathPoint* points, uint32_t count) {
    // Stops at the first point that is farther away or on another plane, so near points later in
    // the path survive. The result can be 0 when the whole path lies close by.
    uint32_t first = 0;
    while (first < count && points[first].plane == start.plane &&
           MapGetPathDistance(start, points[first], 1.0f, false) <= 1.0f)
        ++first;
    // Moves the rest to the front, because callers take the first leg from index 0.
    std::copy(points + first, points + count, points);
    return count - first;
}

void StoreWaypoints(CharCliAgentState* s, const PathPoint* points, uint32_t count) {
    // Clearing first leaves the slots past count unset, which is how Arrived recognises the end of
    // the path.
    ResetWaypoints(s);
    ASSERT(count <= 8);
    std::copy(points, points + count, s->waypoints);
}

float Dot(float ax, float ay, float bx, float by) { return ax * bx + ay * by; }

void Unit(float* x, float* y) {
    float l = std::hypot(*x, *y);
    // A zero vector stays zero instead of being divided by zero.
    if (l > 0) {
        *x /= l;
        *y /= l;
    }
}

// Starts a leg along the displacement; 1 when one was started.
int DirectionPath(CharCliAgentState* s, const PathPoint& start, float dirX, float dirY, float dx, float dy,
                  uint32_t type) {
    // A character that may not move has its tracking dropped, yet the function still returns 1, so
    // CharCliMoveInDirection doesn't treat this as a failed path.
    if ((s->stateFlags & CHARCLI_STATE_IMMOBILE) || (s->roleFlags & CHARCLI_ROLE_INPUT_SUSPENDED) || Dead(s)) {
        AgUntrackAgent(s->agent);
    } else {
        PathPoint points[9];
        uint32_t count = 0;
        const float step[2] = {dx, dy};
        MapWalkDirection(start, step, false, 9, &count, points);
        // Keeps the count within the array, whatever number the map call reports.
        count = std::min(count, 9u);
        if (!count) return 0;
        count = DropNear(start, points, count);
        if (!count) return 0;
        float ddx = dirX - s->lastDirX, ddy = dirY - s->lastDirY;
        // The limit is a squared distance, about one degree between unit directions. The
        // comparison is with the last direction applied, not the last one passed in, so a slow
        // drift still adds up to a new facing.
        if (ddx * ddx + ddy * ddy >= 0.0003f || type != s->lastMoveType) {
            s->lastDirX = dirX;
            s->lastDirY = dirY;
            s->lastMoveType = type;
            AgFaceAgentDirection(s->agent, dirX, dirY, type);
        }
        s->speedFactor = CharCliMoveTypeSpeed(type);
        float ux = points[0].x - start.x, uy = points[0].y - start.y;
        Unit(&ux, &uy);
        // The more the first leg deviates from the wanted direction, the slower it runs, down to a
        // third. For a leg 60 degrees off with type 7 this gives (0.5 + 0.01) * 0.75 = 0.3825.
        float speed = std::clamp(Dot(ux, uy, dirX, dirY) + 0.01f, 0.33f, 1.0f) * s->speedFactor;
        s->legMoveType = 0;
        // The new sequence number identifies this leg; Arrived goes on to the stored waypoints
        // only when the arrival carries the same number.
        AgMoveAgent(s->agent, points[0], speed, 0, ++s->pathSeq);
        // The first point is already under way, so at most eight of the nine remain to be stored.
        StoreWaypoints(s, points + 1, std::min(count - 1, 8u));
    }
    ASSERT(Controlled(s));
    ResetLastReported();
    return 1;
}

void FailedPath(CharCliAgentState* s) {
    // Stops first, then checks whether the position can be found on the map at all; if it can't,
    // all agents are resynchronised.
    CharCliAgentStop(s);
    PathPoint p = AgGetAgentPosition(s->agent);
    if (!MapLocatePathPoint(&p)) AgResyncAllAgents();
}

void Link(CharCliAgentState* s) {
    CharCliContext* c = Ctx();
    if (!c) return;
    // Inserts at the head and relies on prev being null, as it is for a record under construction.
    s->next = c->records;
    if (c->records) c->records->prev = s;
    c->records = s;
}

void Unlink(CharCliAgentState* s) {
    CharCliContext* c = Ctx();
    if (!c) return;
    // A record without a predecessor is taken off only if it really is the head, so unlinking one
    // that was never linked leaves the list intact.
    if (s->prev) s->prev->next = s->next;
    else if (c->records == s) c->records = s->next;
    if (s->next) s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    // The destructor runs this, so the context can't keep a pointer to a deleted controlled
    // record.
    if (c->controlled == s) c->controlled = nullptr;
}

uint32_t PlayerNumber(uint32_t characterId) {
    // Ids below the player base give 0, which Added treats as no player number.
    return characterId >= CHARCLI_PLAYER_ID_BASE ? characterId - CHARCLI_PLAYER_ID_BASE : 0;
}
bool IsNpc(uint32_t id) { return id >= CHARCLI_NPC_ID_BASE && id < CHARCLI_PLAYER_ID_BASE; }
bool IsPlayer(uint32_t id) { return id >= CHARCLI_PLAYER_ID_BASE && id < CHARCLI_PLAYER_ID_BASE + 0x10000000; }

void Added(CharCliAgentState* s) {
    CharCliContext* c = Ctx();
    if (!c) return;
    // Starts with the direction the agent already faces, so the first facing update finds nothing
    // to turn.
    AgGetAgentFacing(s->agent, &s->wantedX, &s->wantedY);
    if (c->playerNumber && s->characterId == CHARCLI_PLAYER_ID_BASE + c->playerNumber) {
        // The allegiance check guards what the server says: a mismatch is
        // logged and the record still becomes the controlled one.
        if (AgGetAgentAllegiance(s->agent) != c->allegiance)
            LogMsgA(LOG_LEVEL_ERROR, "Character agent %u: controlled character's allegiance %u is not the player's %u",
                    s->agent, AgGetAgentAllegiance(s->agent), c->allegiance);
        c->controlled = s;
        s->roleFlags |= CHARCLI_ROLE_CONTROLLED;
    }
    if (IsPlayer(s->characterId)) {
        CharCliViews().AvCharCreatePlayer(s->agent, s->characterId, PlayerNumber(s->characterId));
    } else if (IsNpc(s->characterId)) {
        CharCliViews().AvCharCreateNpc(s->agent, s->characterId);
        uint32_t flags = 0;
        if (CharCliNpcDef* d = c->npcs.Find(s->characterId - CHARCLI_NPC_ID_BASE)) flags = d->info[4];
        // Moves three definition bits into the role flags: 0x1000 becomes 0x20, 0x20 becomes 0x10
        // and 0x10 becomes 0x08. For example, 0x1010 gives (0x40 | 0x10) >> 1 = 0x28. Removed
        // tests the 0x08 bit again.
        s->roleFlags |= (((flags >> 6) & 0x40) | (flags & 0x30)) >> 1;
        if (MsCliGetInstanceType() == 1 && c->teams.Find(s->agent)) s->roleFlags |= CHARCLI_ROLE_IN_TEAM;
    } else {
        // Kept, and its queries answer "unknown"; this line is the one
        // they would give.
        LogMsgA(LOG_LEVEL_ERROR, "Character agent %u: character id 0x%x is neither an NPC nor a player", s->agent,
                s->characterId);
        s->unknownLogged = true;
    }
}

// Frees the record on both paths, so the caller must not touch it afterwards.
void Removed(CharCliAgentState* s) {
    CharCliContext* c = Ctx();
    if (!c) {
        delete s;
        return;
    }
    if (c->controlled == s) {
        c->controlled = nullptr;
        ResetLastReported();
    }
    s->timerFlags = 0;
    // The node is part of the record and has to leave the timer queue before the delete.
    AgTimerCancel(s);
    // Blanks the agent's entry in place. It is kept for players, for team members, and for
    // characters with role bit 0x08 while the instance type is 0.
    if (!IsPlayer(s->characterId) && (!(s->roleFlags & 0x08) || MsCliGetInstanceType() != 0) &&
        !c->teams.Find(s->agent))
        if (CharCliAgentRecord* a = c->agents.Find(s->agent)) *a = CharCliAgentRecord{};
    if (IsPlayer(s->characterId) && AgGetAgentAllegiance(s->agent) != c->allegiance) CharCliViews().AvCharResetData(s->agent);
    CharCliViews().AvCharDestroy(s->agent);
    delete s;
}

// Bit 0 hands control to this character; bit 1 resets the last report and sets the text gender
// from bit 0 of the player's appearance, or 0 when there is no player record.
void ServerValue(CharCliAgentState* s, uint32_t v) {
    CharCliContext* c = CharCliGet();
    if (v & 2) {
        ResetLastReported();
        uint32_t appearance = 0;
        if (CharCliPlayerRecord* p = c->players.Find(PlayerNumber(s->characterId))) appearance = p->info[3];
        CharCliTextSetGender((appearance >> 0) & 1);
    }
    if (v & 1) {
        if (!IsPlayer(s->characterId)) {
            LogMsgA(LOG_LEVEL_ERROR, "Character agent %u: server value 0x%x names a character that is no player",
                    s->agent, v);
            // Clearing the bit also suppresses the 0x21 broadcast below.
            v &= ~1u;
        } else {
            s->roleFlags |= CHARCLI_ROLE_CONTROLLED;
            c->playerNumber = PlayerNumber(s->characterId);
            if (c->controlled && c->controlled != s) {
                // The former controlled character's timers end with its control.
                c->controlled->roleFlags &= ~CHARCLI_ROLE_CONTROLLED;
                c->controlled->timerFlags = 0;
                AgTimerCancel(c->controlled);
            }
            c->controlled = s;
            if (AgGetAgentAllegiance(s->agent) != c->allegiance)
                LogMsgA(LOG_LEVEL_ERROR,
                        "Character agent %u: controlled character's allegiance %u is not the player's %u", s->agent,
                        AgGetAgentAllegiance(s->agent), c->allegiance);
        }
    }
    // The broadcasts come after the context is updated, so listeners that read it see the new
    // controlled character and player number.
    if (v & 2) Broadcast(0x13, (uintptr_t)0);
    if (v & 1) Broadcast(0x21, (uintptr_t)c->playerNumber);
    CharCliViews().AvCharRebuildEquipment(s->agent);
}

void Arrived(CharCliAgentState* s, uint32_t v) {
    // The path continues only for the arrival of the current leg with a waypoint waiting; anything
    // else clears the waypoints and lets the facing update take over.
    if (v == s->pathSeq && IsSet(s->waypoints[0])) {
        PathPoint next = s->waypoints[0];
        float speed = s->speedFactor;
        // CharCliWalkToPoint zeroes the last direction, so its legs keep their full speed factor.
        // Legs from directional input are slowed by how far the next one deviates.
        if (s->lastDirX != 0 || s->lastDirY != 0) {
            PathPoint p = AgGetAgentPosition(s->agent);
            float ux = next.x - p.x, uy = next.y - p.y;
            Unit(&ux, &uy);
            speed *= std::clamp(Dot(ux, uy, s->lastDirX, s->lastDirY), 0.33f, 1.0f);
        }
        speed = std::clamp(speed, 0.01f, 1.0f);
        AgMoveAgent(s->agent, next, speed, s->legMoveType, ++s->pathSeq);
        // Shifts the queue down by one: after A becomes the leg, B and C move to slots 0 and 1.
        // The last slot must then be emptied, or the old final point would be walked twice.
        std::copy(s->waypoints + 1, s->waypoints + 8, s->waypoints);
        s->waypoints[7] = kUnset;
        return;
    }
    ResetWaypoints(s);
    ScheduleFacing(s);
}

CharCliAgentState* Controlled() {
    CharCliContext* c = Ctx();
    return c ? c->controlled : nullptr;
}

}  // namespace

CharCliAgentState::CharCliAgentState(AgentId agentId, uint32_t character)
    : AgTimerNode(agentId), agent(agentId), characterId(character) {
    // The pool is consulted only when a context exists; without a pool entry the state flags keep
    // their default.
    if (Ctx())
        if (CharCliPoolRecord* p = CharCliPoolFind(agentId)) stateFlags = p->flags;
    ResetWaypoints(this);
    Link(this);
}

CharCliAgentState::~CharCliAgentState() { Unlink(this); }

void CharCliAgentState::Fire(uint32_t due) {
    // A clock rebase moved the queued time; the update times move with it.
    uint32_t shift = due - queuedDue;
    facingDue += shift;
    walkDue += shift;
    walkBase += shift;
    uint32_t now = AgGetServerTime();
    uint32_t ready = 0;
    if ((timerFlags & kTimerFacing) && (int32_t)(facingDue - now) <= 0) ready |= kTimerFacing;
    if ((timerFlags & kTimerWalk) && (int32_t)(walkDue - now) <= 0) ready |= kTimerWalk;
    // The bits are cleared before the updates run, since the schedule helpers refuse while their
    // bit is set.
    timerFlags &= ~ready;
    AgTimerCancel(this);
    if (ready & kTimerFacing) FacingUpdate(this);
    if (ready & kTimerWalk) WalkUpdate(this);
    // If neither update queued the node again, this queues it for a bit that wasn't due yet, or
    // leaves it cancelled when none is left.
    if (!Queue()) Requeue(this);
}

uint32_t CharCliMoveType(int32_t forward, int32_t side) {
    // Rows are forward -1, 0, 1 and columns side -1, 0, 1. Forward 1 with side 0 gives 1, forward
    // -1 with side 0 gives 4, and no input at all also gives 1.
    static const uint32_t kTable[3][3] = {{5, 4, 6}, {7, 1, 8}, {2, 1, 3}};
    ASSERT(forward >= -1 && forward <= 1 && side >= -1 && side <= 1);
    return kTable[forward + 1][side + 1];
}

float CharCliMoveTypeSpeed(uint32_t type) {
    // Types 4 to 6 are the backward row of the table, 7 and 8 the purely sideways entries.
    if (type >= 4 && type <= 6) return 0.66f;
    if (type == 7 || type == 8) return 0.75f;
    return 1.0f;
}

CharCliAgentState* CharCliAgentStateFind(AgentId agent) {
    uint32_t kind;
    uintptr_t record;
    // The kind must be checked before the cast, because other kinds of agent carry other records.
    if (!AgGetAgentData(agent, &kind, &record) || kind != AG_CLIENT_CHARACTER) return nullptr;
    return reinterpret_cast<CharCliAgentState*>(record);
}

void CharCliAgentStateNotify(const AgEvent& e) {
    auto* s = reinterpret_cast<CharCliAgentState*>(e.recordA);
    ASSERT(s != nullptr);
    ASSERT(e.kind == AG_NOTIFY_ADDED || e.idA == s->agent);
    switch (e.kind) {
    case AG_NOTIFY_ADDED: Added(s); break;
    // The record is deleted in this call and must not be used after it.
    case AG_NOTIFY_REMOVED: Removed(s); break;
    case AG_NOTIFY_SERVER_VALUE: ServerValue(s, e.value); break;
    case AG_NOTIFY_ALLEGIANCE: CharCliViews().AvCharQueueRelation(s->agent, CharCliAgentGetRelation(s->agent)); break;
    case AG_NOTIFY_MOVE_ENDED:
        ResetWaypoints(s);
        ScheduleFacing(s);
        break;
    case AG_NOTIFY_ARRIVED: Arrived(s, e.value); break;
    default: break;
    }
}

void CharCliAgentStop(CharCliAgentState* s) {
    AgUntrackAgent(s->agent);
    ResetWaypoints(s);
    // Restarts the 2000 window, so walk updates keep running for a while after the stop.
    s->walkBase = AgGetServerTime();
    ScheduleWalk(s);
    if (Controlled(s)) Broadcast(0x4F, (uintptr_t)0);
}

void CharCliMoveInDirection(float dirX, float dirY, int32_t forward, float distance, int32_t side, int send) {
    CharCliAgentState* s = Controlled();
    if (!s || Dead(s)) return;
    // Read before the leg starts, so the message carries the position the movement began from.
    PathPoint p = AgGetAgentPosition(s->agent);
    float dx = dirX * distance, dy = dirY * distance;
    uint32_t type = CharCliMoveType(forward, side);
    if (!DirectionPath(s, p, dirX, dirY, dx, dy, type)) FailedPath(s);
    // Sent even when no path was found locally.
    if (send) CharCliSend({67, Bits(p.x), Bits(p.y), p.plane, Bits(dx), Bits(dy), type});
}

void CharCliWalkToPoint(const PathPoint& point) {
    float b[4];
    AgGetMapBounds(b);
    // The lower bounds are inclusive and the upper ones exclusive. Written as a negation, the test
    // also rejects NaN coordinates.
    if (!(point.x >= b[0] && point.x < b[2] && point.y >= b[1] && point.y < b[3])) return;
    CharCliAgentState* s = Controlled();
    if (!s || Dead(s)) return;
    PathPoint at = AgGetAgentPosition(s->agent);
    // At the exact target there is no direction, and a zero one would make FacingUpdate give up.
    if (point.x != at.x || point.y != at.y) {
        float ux = point.x - at.x, uy = point.y - at.y;
        Unit(&ux, &uy);
        CharCliSetFacingDirection(ux, uy);
    }
    s->walkBase = AgGetServerTime();
    ScheduleWalk(s);
    // Stays true when movement is blocked or the target is within 1.0; only a search that yields
    // no usable point counts as a failure.
    bool ok = true;
    if ((s->stateFlags & CHARCLI_STATE_IMMOBILE) || (s->roleFlags & CHARCLI_ROLE_INPUT_SUSPENDED)) {
        AgUntrackAgent(s->agent);
    } else if (MapGetPathDistance(point, at, 1.0f, false) > 1.0f) {
        PathPoint points[9];
        uint32_t count = 0;
        MapFindPath(at, point, 10000.0f, 9, &count, points);
        count = std::min(count, 9u);
        count = count ? DropNear(at, points, count) : 0;
        if (!count) {
            ok = false;
        } else {
            // The zero direction keeps Arrived from scaling the speed, and makes the next
            // directional input count as a change that sets the facing again.
            s->lastDirX = s->lastDirY = 0;
            s->lastMoveType = s->legMoveType = 1;
            s->speedFactor = 1.0f;
            AgMoveAgent(s->agent, points[0], 1.0f, 1, ++s->pathSeq);
            StoreWaypoints(s, points + 1, std::min(count - 1, 8u));
        }
    }
    ASSERT(Controlled(s));
    ResetLastReported();
    if (!ok) FailedPath(s);
    CharCliSend({68, Bits(point.x), Bits(point.y), point.plane});
}

void CharCliTurn(float rate) {
    ASSERT(rate >= -1 && rate <= 1);
    CharCliAgentState* s = Controlled();
    if (!s) return;
    if (Dead(s) || (s->roleFlags & CHARCLI_ROLE_INPUT_SUSPENDED)) {
        s->turnRate = 0;
        return;
    }
    // Returns before turnRate is stored, so the previous rate stays.
    if (s->roleFlags & CHARCLI_ROLE_NO_FACING) return;
    s->turnRate = rate;
    float heading, sendRate;
    if (rate == 0) {
        AgStopAgentRotation(s->agent, 0);
        // Read after the rotation has stopped, so the server gets the final heading, with a rate
        // of 1.
        heading = Heading(s->agent);
        sendRate = 1;
    } else {
        heading = rate > 0 ? kInf : -kInf;
        sendRate = std::fabs(rate);
        AgRotateAgent(s->agent, 0, heading, sendRate * kTurnSpeed);
    }
    // Infinity equals itself, so holding the same turn sends only one message. While moving,
    // nothing is sent or remembered.
    if (!Moving(s->agent) && (heading != s->sentHeading || sendRate != s->sentRate)) {
        SendTurn(heading, sendRate);
        s->sentHeading = heading;
        s->sentRate = sendRate;
    }
}

void CharCliSetFacingDirection(float x, float y) {
    CharCliAgentState* s = Controlled();
    if (!s) return;
    s->wantedX = x;
    s->wantedY = y;
    // The update reads the wanted direction when it runs, so several calls within the delay result
    // in one turn to the latest direction.
    ScheduleFacing(s);
}

void CharCliGetControlledWantedFacing(float* x, float* y) {
    CharCliAgentState* s = Controlled();
    *x = s ? s->wantedX : 0;
    *y = s ? s->wantedY : 0;
}

void CharCliSetFacingEnabled(int enabled) {
    CharCliAgentState* s = Controlled();
    if (!s) return;
    if (!enabled) {
        s->roleFlags &= ~CHARCLI_ROLE_FACING_ENABLED;
        return;
    }
    s->roleFlags |= CHARCLI_ROLE_FACING_ENABLED;
    // When the view answers that it took the facing, no update is scheduled.
    if (!CharCliViews().AvCharTakeFacing(s->agent)) ScheduleFacing(s);
}

void CharCliAgentSetEquippedItem(CharCliAgentState* s, uint32_t position, uint32_t item) {
    ASSERT(position < 9);
    s->equipment[position] = item;
    // Only position 0 decides the equip type: 46 when it is empty, and the item is also kept as
    // bundleItem when its type is 6.
    if (position == 0) {
        s->equipType = item ? CharCliItemType(item) : 46;
        s->bundleItem = s->equipType == 6 ? item : 0;
    }
}

void CharCliAgentSetStateFlags(CharCliAgentState* s, uint32_t flags) {
    uint32_t old = s->stateFlags;
    // Reacts to the change only, so repeating the same flags doesn't stop the agent again.
    if ((flags & CHARCLI_STATE_DEAD) && !(old & CHARCLI_STATE_DEAD)) {
        AgStopAgent(s->agent, 0);
        s->turnRate = 0;
    }
    if ((flags & CHARCLI_STATE_IMMOBILE) && !(old & CHARCLI_STATE_IMMOBILE)) AgStopAgent(s->agent, 0);
    // Must be stored before the next line, because ScheduleFacing refuses while the record still
    // reads as dead.
    s->stateFlags = flags;
    if (!(flags & CHARCLI_STATE_DEAD) && (old & CHARCLI_STATE_DEAD)) ScheduleFacing(s);
}

void CharCliAgentValueEvent(CharCliAgentState* s, uint32_t kind, AgentId other, uint32_t value) {
    switch (kind) {
    case 4:
    case 50:
        if (AgIsAgentValid(other)) {
            s->targetPos = AgGetAgentPosition(other);
            uint32_t now = AgGetServerTime();
            // Keeps 0 from ever being stored as an event time.
            s->targetEventTime = now ? now : 1;
        }
        [[fallthrough]];
    case 60: s->eventValue = 0; break;
    case 8:
        if (value) {
            s->roleFlags |= CHARCLI_ROLE_INPUT_SUSPENDED;
            // FacingUpdate waits for a zero turn rate, so a rate left over here would hold it up
            // after input returns.
            s->turnRate = 0;
        } else {
            s->roleFlags &= ~CHARCLI_ROLE_INPUT_SUSPENDED;
            ScheduleFacing(s);
        }
        break;
    case 13: s->hiddenComposites = value; break;
    default: break;
    }
}

void CharCliAgentValueEvent2(CharCliAgentState* s, uint32_t kind, uint32_t value) {
    // Sets the value that kinds 4, 50 and 60 of CharCliAgentValueEvent clear.
    if (kind == 5 || kind == 51 || kind == 61) s->eventValue = value;
}

void CharCliStopMoving() {
    CharCliAgentState* s = Controlled();
    if (!s || Dead(s) || (s->roleFlags & CHARCLI_ROLE_INPUT_SUSPENDED)) return;
    const PathPoint p = AgGetAgentPosition(s->agent);
    const float dx = p.x - s->stopX, dy = p.y - s->stopY;
    // Compares squared distance with the last stop that was carried out, so repeated calls on the
    // spot send nothing.
    if (dx * dx + dy * dy < 1.0f) return;
    s->stopX = p.x;
    s->stopY = p.y;
    AgStopAgent(s->agent, 0);
    // Without this, an arrival could go on to the next stored waypoint.
    ResetWaypoints(s);
    ResetLastReported();
    // The same message as CharCliWalkToPoint sends, here with the character's own position as the
    // target.
    CharCliSend({68, Bits(p.x), Bits(p.y), p.plane});
}
