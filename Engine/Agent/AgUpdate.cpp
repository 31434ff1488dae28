// Motion operations and the event step of an agent.
#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/Map.h"
#include "Engine/Agent/agint.h"

namespace {

// Fails AgIsSet, since both coordinates are infinite; stored in legDest and finalDest it means
// there is no move.
const PathPoint kNone{AG_INF, AG_INF, 0, 0};

// Leaves a zero vector as it is, so no division by zero can occur.
void Normalise(float* x, float* y) {
    float len2 = *x * *x + *y * *y;
    if (len2 <= 0) return;
    float inv = MathFastInvSqrtOf(len2);
    *x *= inv;
    *y *= inv;
}

// Only the client copy reports. The value goes out once and is then zeroed, so a later event for
// the same move or turn carries 0.
void Notify(AgAgent* agent, uint32_t kind, uint32_t* value, const AgAgent* b = nullptr) {
    if (agent->table != AG_TABLE_CLIENT) return;
    AgQueueEvent(kind, agent, b, *value);
    *value = 0;
}

// A time of 0 means "not set", so a sum that wraps to exactly 0 becomes 1 ms instead of switching
// the event off.
uint32_t NonZero(uint32_t t) { return t ? t : 1; }

}  // namespace

// The leg runs from start at timeBase. With leg true the point is only a stage and finalDest is
// kept; with leg false it is the end of the move.
void AgStartLeg(AgAgent* agent, const PathPoint& point, bool leg, bool face) {
    ASSERT(AgIsSet(point) && AgIsSet(agent->start));
    const float* b = AgWorldGet()->bounds;
    ASSERT(point.x >= b[0] && point.x <= b[2] && point.y >= b[1] && point.y <= b[3]);
    AgSettle(agent);
    // A move cancels a running turn unless the flag allows both. No event is queued for that here.
    if (!(agent->flags & AGF_TURN_WHILE_MOVING)) {
        agent->rotationEndTime = 0;
        agent->turnRate = 0;
        agent->targetHeading = 0;
    }
    if (leg) {
        agent->flags |= AGF_LEG;
    } else {
        agent->flags &= ~AGF_LEG;
        // A direct leg restores the full allowance of side-steps that AgObstacleCheck counts.
        agent->sideSteps = 0;
    }
    float dx = point.x - agent->start.x, dy = point.y - agent->start.y;
    float d2 = dx * dx + dy * dy;
    // Within one unit there is no direction worth computing: the agent jumps to the point and an
    // end time 1 ms ahead lets Fire run the arrival.
    if (d2 <= 1) {
        agent->start = point;
        agent->velX = agent->velY = 0;
        agent->moveEndTime = NonZero(agent->timeBase + 1);
        return;
    }
    float speed = agent->baseSpeed * agent->speedFactor;
    // Written as a negation so that a NaN speed stops the agent too.
    if (!(speed > 0)) {
        // Without a speed the agent cannot get anywhere: it stays put.
        AgStopAt(agent, agent->start);
        return;
    }
    float dist = std::sqrt(d2);
    // Whole milliseconds, rounded down: 500 units at speed 288 give 1736 ms. Arrival puts the
    // agent exactly on finalDest, which absorbs the lost fraction.
    double span = std::floor((double)dist * 1000.0 / (double)speed);
    agent->legDest = point;
    agent->velX = dx / dist * speed;
    agent->velY = dy / dist * speed;
    // At speed 1, a move of 5000 units would take 5000000 ms. The first leg ends after 4194303 ms,
    // about 4194.3 units along, and Arrival starts another for the remaining 805.7.
    if (span > AG_MAX_SPAN_MS) {
        // The end time holds at most AG_MAX_SPAN_MS ahead: go as far as that
        // reaches on this leg, then on to the point.
        float s = (float)AG_MAX_SPAN_MS * 0.001f;
        agent->legDest = PathPoint{agent->start.x + agent->velX * s, agent->start.y + agent->velY * s,
                                   agent->start.plane, 0};
        // Arrival continues to finalDest. If this was already a side-step, finalDest holds the
        // real destination and must not be overwritten.
        if (!(agent->flags & AGF_LEG)) agent->finalDest = point;
        agent->flags |= AGF_LEG;
        span = AG_MAX_SPAN_MS;
    }
    agent->moveEndTime = NonZero(agent->timeBase + (uint32_t)span);
    if (face) AgFace(agent, agent->velX, agent->velY, agent->moveType);
    AgTrackOnMoved(agent);
}

namespace {

void Arrival(AgAgent* agent) {
    ASSERT(AgIsSet(agent->legDest) && AgIsSet(agent->start) && AgIsSet(agent->finalDest));
    // The end of an intermediate leg is no arrival: the agent heads straight for finalDest, keeps
    // its facing and queues no event.
    if (agent->flags & AGF_LEG) {
        AgStartLeg(agent, agent->finalDest, false, false);
        return;
    }
    float dx = agent->finalDest.x - agent->legDest.x, dy = agent->finalDest.y - agent->legDest.y;
    ASSERT(dx * dx + dy * dy <= 1);
    AgStopAt(agent, agent->finalDest);
    Notify(agent, AG_NOTIFY_ARRIVED, &agent->movementValue);
}

void EndRotation(AgAgent* agent, uint32_t a) {
    // An infinite target means turning without end, so the agent keeps the heading it has at time
    // a. It is sampled before the turn's fields are cleared.
    float h = std::isfinite(agent->targetHeading) ? agent->targetHeading : AgSampleHeading(agent, a);
    agent->rotationEndTime = 0;
    AgSettle(agent);
    agent->heading = h;
    agent->facingX = std::cos(h);
    agent->facingY = std::sin(h);
    agent->turnRate = 0;
    agent->targetHeading = 0;
    Notify(agent, AG_NOTIFY_ROTATION_DONE, &agent->rotationValue);
}

}  // namespace

// A plane of 0xFFFFFFFF keeps the agent's current plane. Clearing AGF_TYPE_PENDING marks a speed
// factor and type set earlier as used by this move.
void AgMove(AgAgent* agent, const PathPoint& point, AgentId target, uint32_t plane) {
    ASSERT(agent->flags & AGF_POSITIONED);
    agent->flags &= ~AGF_TYPE_PENDING;
    if (plane != 0xFFFFFFFFu) agent->start.plane = plane;
    // Set before the leg starts, because AgStartLeg returns early on very short moves without
    // writing legDest, and Arrival asserts that both are set.
    agent->legDest = agent->finalDest = point;
    agent->target = target;
    AgStartLeg(agent, point, false, true);
    uint32_t b = agent->timeBase;
    PathPoint p = AgSamplePosition(agent, b);
    // The grid comes first because the obstacle sweep is limited to a rectangle taken from the
    // agent's cells. Rescheduling comes last, once the checks have set their times.
    AgGridRefresh(agent, b, p);
    AgObstacleCheck(agent, b, p);
    AgOwnCollisionCheck(agent, b, p, true, false);
    AgNeighbourUpdate(agent, b, p, true, false);
    AgReschedule(agent, b);
}

// Queues no event and leaves the timer alone; callers do both where needed.
void AgStopAt(AgAgent* agent, const PathPoint& point) {
    ASSERT(AgIsSet(point));
    AgSettle(agent);
    // point may refer to the agent's own finalDest, as in Arrival, so it must be copied before
    // finalDest is cleared below.
    agent->start = point;
    agent->velX = agent->velY = 0;
    agent->legDest = agent->finalDest = kNone;
    agent->target = 0;
    agent->gridRefreshTime = agent->obstacleCheckTime = agent->moveEndTime = 0;
    AgTrackOnMoved(agent);
}

void AgStop(AgAgent* agent) {
    if (!(agent->flags & AGF_POSITIONED)) return;
    // Queued even for an agent that stands still, with whatever movementValue holds.
    Notify(agent, AG_NOTIFY_MOVE_ENDED, &agent->movementValue);
    AgSettle(agent);
    AgStopAt(agent, agent->start);
    AgNeighbourUpdate(agent, agent->timeBase, agent->start, true, false);
    AgReschedule(agent, AgTableClock(agent));
}

void AgPlace(AgAgent* agent, const PathPoint& point) {
    uint32_t now = AgTableClock(agent);
    if (!(agent->flags & AGF_POSITIONED)) {
        // Out of the world: no move, no place, no checks.
        agent->timeBase = now;
        agent->velX = agent->velY = 0;
        agent->moveEndTime = 0;
        agent->start = agent->legDest = agent->finalDest = kNone;
        agent->target = 0;
        AgGridRefresh(agent, now, kNone);
        agent->gridRefreshTime = agent->obstacleCheckTime = agent->collisionCheckTime = 0;
        AgReschedule(agent, now);
        return;
    }
    // A move cut short by placing ends without an event, and movementValue is kept.
    if (agent->moveEndTime != 0) {
        AgStopAt(agent, point);
    } else {
        agent->start = point;
        agent->timeBase = now;
        AgTrackOnMoved(agent);
    }
    AgGridRefresh(agent, now, agent->start);
    agent->obstacleCheckTime = 0;
    AgOwnCollisionCheck(agent, now, agent->start, true, true);
    AgNeighbourUpdate(agent, now, agent->start, true, true);
    AgReschedule(agent, now);
}

void AgSetBaseSpeed(AgAgent* agent, float speed) {
    ASSERT(speed >= 0);
    AgSettle(agent);
    agent->baseSpeed = speed;
    // A set finalDest means a move is under way; it is restarted so that velocity and end time
    // match the new speed. Speed 0 clears finalDest, so raising the speed later does not resume
    // the move.
    if ((agent->flags & AGF_POSITIONED) && AgIsSet(agent->finalDest))
        AgMove(agent, agent->finalDest, agent->target, 0xFFFFFFFFu);
}

// The velocity of the current leg stays as it is; the new values count from the next AgStartLeg.
void AgSetSpeedFactorAndType(AgAgent* agent, float factor, uint32_t type) {
    ASSERT(factor >= 0.01f && factor <= 1.0f && type <= 15 && (agent->flags & AGF_POSITIONED));
    agent->flags |= AGF_TYPE_PENDING;
    agent->moveType = type;
    agent->speedFactor = factor;
}

// Turns the facing relative to the direction of movement. For direction (1, 0), p is (0, -1) and q
// is (0, 1): type 2 gives (2, -1), about 27 degrees off, and type 5 gives (-1, -1), 135 degrees
// off. Other types leave the facing alone.
void AgFace(AgAgent* agent, float x, float y, uint32_t type) {
    float dx = x, dy = y;
    Normalise(&dx, &dy);
    float px = dy, py = -dx, qx = -dy, qy = dx;
    float fx, fy;
    switch (type) {
    case 1: fx = dx; fy = dy; break;
    case 2: fx = 2 * dx + px; fy = 2 * dy + py; break;
    case 3: fx = 2 * dx + qx; fy = 2 * dy + qy; break;
    case 4: fx = -dx; fy = -dy; break;
    case 5: fx = -dx + px; fy = -dy + py; break;
    case 6: fx = -dx + qx; fy = -dy + qy; break;
    case 7: fx = px; fy = py; break;
    case 8: fx = qx; fy = qy; break;
    default: return;
    }
    Normalise(&fx, &fy);
    agent->facingX = fx;
    agent->facingY = fy;
    // Infinity marks the heading as outdated; AgRotate then derives it from the facing.
    agent->heading = AG_INF;
}

void AgRotate(AgAgent* agent, float targetHeading, float turnRate) {
    ASSERT(agent->flags & AGF_POSITIONED);
    if (agent->moveEndTime != 0 && !(agent->flags & AGF_TURN_WHILE_MOVING)) return;
    AgSettle(agent);
    agent->targetHeading = targetHeading;
    agent->turnRate = turnRate;
    if (agent->heading == AG_INF) agent->heading = std::atan2(agent->facingY, agent->facingX);
    // Used as it stands for an infinite target: about 6.2 days.
    uint32_t span = 0x1FFFFFFFu;
    if (std::isfinite(targetHeading)) {
        // From heading 0 to 1.5 at rate 2 this gives 750 ms.
        double ms = std::floor((double)std::fabs(AgWrap(targetHeading - agent->heading)) * 1000.0 / (double)turnRate);
        // No rate reaches the target at once; a tiny one takes the longest span.
        span = !(turnRate > 0) ? 0 : (uint32_t)std::min(ms, (double)0x1FFFFFFFu);
    }
    agent->rotationEndTime = NonZero(agent->timeBase + span);
    AgReschedule(agent, agent->timeBase);
}

void AgStopRotation(AgAgent* agent) {
    if (!(agent->flags & AGF_POSITIONED)) return;
    Notify(agent, AG_NOTIFY_ROTATION_STOPPED, &agent->rotationValue);
    AgSettle(agent);
    agent->rotationEndTime = 0;
    agent->turnRate = 0;
    agent->targetHeading = 0;
    AgReschedule(agent, AgTableClock(agent));
}

void AgSetFlags(AgAgent* agent, uint32_t value) {
    ASSERT(agent->flags & AGF_POSITIONED);
    uint32_t old = agent->flags;
    // World bits survive and cannot be set from outside: old 0x20001 with value 0x10002 gives
    // 0x20002.
    agent->flags = (old & AGF_WORLD_MASK) | (value & ~AGF_WORLD_MASK);
    // Placing the agent again refreshes its grid entry, since one layer holds only agents that
    // block others.
    if ((old ^ agent->flags) & AGF_PASSABLE) {
        ASSERT(agent->moveEndTime == 0);
        AgPlace(agent, agent->start);
    }
}

void AgSetAllegiance(AgAgent* agent, uint32_t code) {
    agent->allegiance = code;
    if (agent->table == AG_TABLE_CLIENT) AgQueueEvent(AG_NOTIFY_ALLEGIANCE, agent, nullptr, code);
}

// Sets the timer to the nearest time that is set, as a delay from a. Call it after any change to
// those times.
void AgReschedule(AgAgent* agent, uint32_t a) {
    uint32_t best = 0xFFFFFFFFu;
    bool any = false;
    auto consider = [&](uint32_t time, uint32_t d) {
        if (time == 0) return;
        best = std::min(best, d);
        any = true;
    };
    // Move and turn ends are not rounded, because Fire recognises them by exact equality.
    consider(agent->moveEndTime, std::min(agent->moveEndTime - a, 0x1FFFFFFFu));
    consider(agent->rotationEndTime, agent->rotationEndTime - a);
    // Checks wait for the last millisecond of their 64 ms block, so that several can share one
    // firing: 1000 becomes 1023, never earlier than asked.
    consider(agent->gridRefreshTime, (agent->gridRefreshTime | 63u) - a);
    consider(agent->obstacleCheckTime, (agent->obstacleCheckTime | 63u) - a);
    consider(agent->collisionCheckTime, (agent->collisionCheckTime | 63u) - a);
    if (!any) {
        AgTimerCancel(agent);
        return;
    }
    AgTimerSchedule(&AgWorldGet()->tables[agent->table].timer, agent, a + best);
}

void AgAgent::Fire(uint32_t a) {
    if (flags & AGF_TYPE_PENDING) {
        // The server set a speed factor and type and sent no move after it:
        // the values wait for the next move.
        LogMsgA(LOG_LEVEL_ERROR, "Agent %u: speed factor and movement type set without a move", id);
        flags &= ~AGF_TYPE_PENDING;
    }
    PathPoint p = AgSamplePosition(this, a);
    bool arrived = a == moveEndTime;
    if (arrived) {
        Arrival(this);
        p = start;
    }
    if (a == rotationEndTime) EndRotation(this, a);
    int g = 0;
    // The signed difference still works when the clock wraps: a = 5 against 0xFFFFFFFB gives 10,
    // so the check is due.
    if ((gridRefreshTime && (int32_t)(a - gridRefreshTime) >= 0) || arrived) g = AgGridRefresh(this, a, p);
    int o = 0;
    if ((obstacleCheckTime && (int32_t)(a - obstacleCheckTime) >= 0) || arrived || g) o = AgObstacleCheck(this, a, p);
    // The agent's own check is forced when due or on arrival. After a mere cell change it runs
    // unforced, and with nothing changed the step ends here.
    bool forced;
    if ((collisionCheckTime && (int32_t)(a - collisionCheckTime) >= 0) || arrived) forced = true;
    else if (g || o) forced = o;
    else { AgReschedule(this, a); return; }
    int c = AgOwnCollisionCheck(this, a, p, forced, false);
    if (arrived) forced = true;
    else if (g || o || c) forced = o || c;
    else { AgReschedule(this, a); return; }
    AgNeighbourUpdate(this, a, p, forced, false);
    AgReschedule(this, a);
}

// Repeats the sweep after each change of motion, until the next contact lies ahead or the agent
// stands still.
int AgObstacleCheck(AgAgent* agent, uint32_t a, const PathPoint& p) {
    int result = 0;
    for (;;) {
        if ((agent->velX == 0 && agent->velY == 0) || !(agent->flags & AGF_SOLID)) {
            agent->obstacleCheckTime = 0;
            return result;
        }
        float rect[4];
        AgWorldRectOfCells(agent, rect);
        PathPoint contact;
        float cd = 0;
        float F = MapSweepCircle(p, agent->velX, agent->velY, agent->radius, rect, &contact, &cd);
        ASSERT(F >= 0);
        // Contact less than half a millisecond away rounds to 0 and counts as touching now. The
        // cap keeps huge results within range, and at the cap no check is planned.
        uint32_t d = F > 536870.9375f ? 0x1FFFFFFFu : (uint32_t)std::lround(F * 1000.0f);
        if (d > 0) {
            agent->obstacleCheckTime = d == 0x1FFFFFFFu ? 0 : a + d;
            return result;
        }
        result = 1;
        if (!(agent->flags & AGF_EXACT_ARRIVAL)) {
            float fx = agent->finalDest.x - contact.x, fy = agent->finalDest.y - contact.y;
            float reach = cd + agent->radius;
            // The destination lies within the obstacle's reach, so the agent stops here. With cd
            // 10 and radius 12 the reach is 22, and a destination 15 from the contact ends the
            // move.
            if (fx * fx + fy * fy < reach * reach) {
                Notify(agent, AG_NOTIFY_MOVE_ENDED, &agent->movementValue);
                AgStopAt(agent, p);
                continue;
            }
        }
        PathPoint step;
        float reach = cd + agent->radius;
        // At most six tries between direct legs, so an agent cannot circle an obstacle for ever.
        if (agent->sideSteps++ < 6 && AgSideStepPoint(agent, p, contact, reach * reach, &step)) {
            AgStartLeg(agent, step, true, false);
            AgGridRefresh(agent, a, p);
            continue;
        }
        agent->obstacleCheckTime = 0;
        return 1;
    }
}
