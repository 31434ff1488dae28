// Tracking: a short history of recent motion per agent. The client copies of
// server-driven agents follow it; for agents the player drives it is the
// local prediction that server moves are matched against.
#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Prop.h"
#include "Engine/Map/Map.h"
#include "Engine/Agent/agint.h"

namespace {

constexpr uint32_t kWindow = 250;         // ms of history around the client clock
constexpr uint32_t kRecycleAge = 5001;    // a block whose newest node is this old is reused
constexpr uint32_t kSameNodeSpan = 2500;  // an unchanged agent is not recorded again within it
constexpr uint32_t kRefreshAge = 3333;    // history is re-recorded at least this often

const PathPoint kNone{AG_INF, AG_INF, 0, 0};

AgTrack& Track() { return AgWorldGet()->track; }

AgTrackRecord& Record(AgentId id) {
    AgTrack& t = Track();
    ASSERT(id < t.records.size());
    return t.records[id];
}

bool SamePoint(const PathPoint& a, const PathPoint& b) { return a.x == b.x && a.y == b.y && a.plane == b.plane; }
bool Moving(const AgAgent* a) { return a->moveEndTime != 0; }

void ReleaseAll(AgTrack& t) {
    for (AgTrackBlock* b : t.pool) delete b;
    t.pool.clear();
    t.records.clear();
    t.records.shrink_to_fit();
    t.lastTracked = 0;
}

bool Within(const AgTrackBlock* b, const AgTrackNode* n) { return n >= b->nodes && n < b->nodes + AG_TRACK_BLOCK; }

// Hands out a blank node from the last block of the pool, whose front block is the oldest. When
// the last one is full, the front block is reused if its newest node is at least 5001 ms old;
// otherwise the pool grows. The reuse can clear the newest pointer of a record.
AgTrackNode* Allocate(uint32_t a) {
    AgTrack& t = Track();
    if (t.pool.empty() || t.pool.back()->used == AG_TRACK_BLOCK) {
        AgTrackBlock* first = t.pool.empty() ? nullptr : t.pool.front();
        if (first && first->used && (int32_t)(a - first->nodes[first->used - 1].time) >= (int32_t)kRecycleAge) {
            // Reuse the oldest block: every chain that reaches into it is cut.
            for (AgTrackBlock* b : t.pool) {
                if (b == first) continue;
                for (uint32_t i = 0; i < b->used; ++i)
                    if (b->nodes[i].older && Within(first, b->nodes[i].older)) b->nodes[i].older = nullptr;
            }
            for (AgTrackRecord& r : t.records)
                if (r.newest && Within(first, r.newest)) r.newest = nullptr;
            t.pool.erase(t.pool.begin());
            t.pool.push_back(first);
            first->used = 0;
        } else {
            t.pool.push_back(new AgTrackBlock);
        }
    }
    AgTrackBlock* b = t.pool.back();
    AgTrackNode* n = &b->nodes[b->used++];
    *n = AgTrackNode{};
    n->time = a;
    n->older = nullptr;
    return n;
}

// Keeps the history as a chain of nodes, newest first. A node starts a segment that ends at the
// position of the next newer one; the newest ends at goal and goalTime, the leg's end for a moving
// agent, its own place and the present for a standing one.
void RecordMotion(AgTrackRecord& r, AgAgent* agent) {
    if (!AgIsSet(agent->start)) return;
    uint32_t t = AgTableClock(agent);
    PathPoint p = AgSamplePosition(agent, t);
    PathPoint goal = p;
    uint32_t goalTime = t;
    if (Moving(agent)) {
        goal = agent->legDest;
        goalTime = agent->moveEndTime;
    }
    AgTrackNode* n = r.newest;
    if (n && t - n->time <= kSameNodeSpan && SamePoint(r.goal, goal) && n->velX == agent->velX &&
        n->velY == agent->velY && n->baseSpeed == agent->baseSpeed && n->speedFactor == agent->speedFactor &&
        n->moveType == agent->moveType) {
        if (Moving(agent)) return;
        ASSERT(n->velX == 0 && n->velY == 0);
        r.goal = goal;
        r.goalTime = goalTime;
        return;
    }
    r.goal = goal;
    r.goalTime = goalTime;
    AgTrackNode* node = Allocate(t);
    node->position = p;
    node->velX = agent->velX;
    node->velY = agent->velY;
    node->baseSpeed = agent->baseSpeed;
    node->speedFactor = agent->speedFactor;
    node->moveType = agent->moveType;
    // Read from the record only now: Allocate may have reused the block of the former newest node
    // and cleared this pointer.
    node->older = r.newest;
    r.newest = node;
}

float Dist2(const PathPoint& a, const PathPoint& b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Clamped parameter of x projected on the segment a to b, and the squared
// distance from x to the segment.
float Project(const PathPoint& x, const PathPoint& a, const PathPoint& b, float* d2) {
    float ex = b.x - a.x, ey = b.y - a.y;
    float len2 = ex * ex + ey * ey;
    float u = len2 > 0 ? ((x.x - a.x) * ex + (x.y - a.y) * ey) / len2 : 0;
    u = std::clamp(u, 0.0f, 1.0f);
    float px = a.x + ex * u - x.x, py = a.y + ey * u - x.y;
    if (d2) *d2 = px * px + py * py;
    return u;
}

bool Near(const PathPoint& x, const PathPoint& a, const PathPoint& b, float r) {
    if (a.x == b.x && a.y == b.y) return Dist2(x, a) < r * r;
    float d2;
    float u = Project(x, a, b, &d2);
    if (!(d2 < r * r)) return false;
    PathPoint q = u < 0.99f ? PathPoint{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.plane, 0} : b;
    return MapGetPathDistance(x, q, r, false) <= r;
}

// Decides whether a server move fits the player's own recorded motion. A start within 100 of a
// recorded segment fits. Failing that, the copies must be at most 300 apart by path and
// AgMovementTest must pass the way to the path's first point.
bool Match(AgTrackRecord& r, AgAgent* s) {
    ASSERT(r.tracked && s->table == AG_TABLE_SERVER);
    if ((Moving(s) && s->moveType == 9) || !AgIsSet(s->start)) return true;
    AgTrackNode* passed = nullptr;
    PathPoint prev = r.goal;
    for (AgTrackNode* n = r.newest; n; n = n->older) {
        // There is no break: the walk goes from new to old, so passed ends as the oldest segment
        // that fits. The history behind it is then cut, and later server moves are matched only
        // from there on.
        if (AgIsSet(prev) && Near(s->start, n->position, prev, 100)) passed = n;
        prev = n->position;
    }
    if (passed) {
        passed->older = nullptr;
        return true;
    }
    AgAgent* c = AgGet(AG_TABLE_CLIENT, s->id);
    PathPoint ps = AgSamplePosition(s, AgTableClock(s));
    PathPoint pc = AgSamplePosition(c, AgTableClock(c));
    if (MapGetPathDistance(ps, pc, 300, false) > 300) return false;
    uint32_t count = 0;
    PathPoint points[4];
    MapFindPath(ps, pc, 300, 4, &count, points);
    if (count == 0) return false;
    return AgMovementTest(s, ps, points[0]) != 0;
}

// Gives the position on a segment at time t, with velocity in units per second: a node at x 100
// with velX 200 is at 150 after 250 ms. At the end time prev itself is returned, so the end is met
// without rounding.
PathPoint Advance(const AgTrackNode* n, const PathPoint& prev, uint32_t b, uint32_t t) {
    ASSERT((int32_t)(t - n->time) >= 0);
    if (b) ASSERT((int32_t)(b - t) >= 0);
    if (b && t == b) return prev;
    float dt = (float)(int32_t)(t - n->time) * 0.001f;
    return PathPoint{n->position.x + n->velX * dt, n->position.y + n->velY * dt, n->position.plane, 0};
}

// An unset dest tells the copy to stand. The node stays null only together with an unset dest, so
// AgTrackStep does not pass null to MoveFrom.
struct FollowResult {
    PathPoint    place = kNone;
    PathPoint    dest = kNone;
    AgTrackNode* node = nullptr;
};

// Picks the point of the history where a client copy now at p belongs around time a, with 250 ms
// of play either way. Being close to p counts for more than being exact in time, so a copy
// slightly early or late needs no jump.
FollowResult Follow(AgTrackRecord& r, uint32_t a, const PathPoint& p, float vx, float vy) {
    ASSERT(r.newest != nullptr);
    FollowResult f;
    if ((int32_t)(a - r.goalTime) > (int32_t)kWindow) {
        f.place = AgIsSet(r.goal) ? r.goal : r.newest->position;
        return f;
    }
    PathPoint prev = r.goal;
    uint32_t b = r.goalTime;
    AgTrackNode* node = r.newest;
    while ((int32_t)(node->time - a) > (int32_t)kWindow) {
        if (!node->older) {
            f.place = node->position;
            f.node = node;
            return f;
        }
        prev = node->position;
        b = node->time;
        node = node->older;
    }
    float best = 625;
    bool chosen = false;
    for (; node; node = node->older) {
        uint32_t t = a;
        if ((int32_t)(a - node->time) < 0) t = node->time;
        else if (b != 0 && (int32_t)(a - b) > 0) t = b;
        ASSERT(std::abs((int32_t)(t - a)) <= (int32_t)kWindow);
        bool still = node->velX == 0 && node->velY == 0;
        // Until a segment comes within 25 of p, the choice goes by time. With a at 1000 and nodes
        // at 1100, 900 and 700, the first is taken, then replaced by the one from 900, whose span
        // holds 1000; the one from 700 ended at 900 and is passed by.
        if (best == 625 && (!chosen || (int32_t)(t - a) >= 0)) {
            chosen = true;
            f.node = node;
            f.place = AgIsSet(prev) ? Advance(node, prev, b, t) : node->position;
            f.dest = still ? kNone : prev;
        }
        if (still) {
            float d2 = Dist2(p, node->position);
            if (d2 <= best) {
                best = d2;
                f.node = node;
                f.place = node->position;
                f.dest = kNone;
            }
        } else {
            ASSERT(b != 0);
            float u = 0;
            if (AgIsSet(prev) && Dist2(node->position, prev) >= 1) u = Project(p, node->position, prev, nullptr);
            // Turns the place along the segment into a time: a node at 1000 ending at 1400 with u
            // 0.25 gives 1100. The sum is 64-bit so that the clamp to the window compares without
            // wrapping.
            int64_t t2 = (int64_t)node->time + std::llround((double)(int32_t)(b - node->time) * u);
            t2 = std::clamp<int64_t>(t2, (int64_t)a - kWindow, (int64_t)a + kWindow);
            uint32_t tt = (uint32_t)t2;
            if ((int32_t)(tt - node->time) >= 0 && (int32_t)(b - tt) >= 0) {
                PathPoint q = Advance(node, prev, b, tt);
                float d2 = Dist2(p, q);
                if (d2 <= best) {
                    best = d2;
                    f.node = node;
                    f.place = q;
                    f.dest = prev;
                }
            }
        }
        // A standing copy settles for the first segment close to it, while a moving one also
        // compares the older segments that reach into the window.
        if ((vx == 0 && vy == 0 && best < 625) || (int32_t)(a - node->time) > (int32_t)kWindow) break;
        prev = node->position;
        b = node->time;
    }
    ASSERT(chosen);
    f.node->older = nullptr;
    return f;
}

// Ends the local prediction and discards its history; a record that is not tracked keeps its
// history for AgTrackStep. lastTracked stays, so AgTrackIsDriven can still report the agent as
// driven.
void Untrack(AgentId id) {
    AgTrack& t = Track();
    if (id >= t.records.size()) return;
    AgTrackRecord& r = t.records[id];
    if (r.tracked) {
        r.tracked = 0;
        r.newest = nullptr;
    }
}

void MoveFrom(AgAgent* c, const AgTrackNode* n, const PathPoint& d) {
    AgSetSpeedFactorAndType(c, n->speedFactor, n->moveType);
    AgMove(c, d, 0, 0xFFFFFFFFu);
}

// Puts the client copy where the server copy would be at the client's time and starts it on the
// same move. With the client clock behind the server's, it is placed but not set moving.
void Copy(AgAgent* c, AgAgent* s, bool rotation) {
    uint32_t now = AgTableClock(c), server = AgTableClock(s);
    bool clockOk = (int32_t)(now - server) >= 0;
    if (Moving(c)) AgStop(c);
    PathPoint p = AgSamplePosition(s, now);
    ASSERT(AgIsSet(p));
    AgPlace(c, p);
    if (Moving(s) && clockOk && (int32_t)(s->moveEndTime - now) > 0 && AgIsSet(s->finalDest)) {
        AgSetSpeedFactorAndType(c, s->speedFactor, s->moveType);
        AgMove(c, s->finalDest, s->target, 0xFFFFFFFFu);
    }
    if (!rotation) return;
    if (c->rotationEndTime) AgStopRotation(c);
    uint32_t th = now;
    if (s->rotationEndTime && (int32_t)(th - s->rotationEndTime) > 0) th = s->rotationEndTime;
    float h = AgSampleHeading(s, th);
    c->heading = h;
    c->facingX = std::cos(h);
    c->facingY = std::sin(h);
    if (s->rotationEndTime && clockOk && (int32_t)(s->rotationEndTime - now) > 0 && (c->flags & AGF_POSITIONED))
        AgRotate(c, s->targetHeading, s->turnRate);
}

}  // namespace

AgTrack::~AgTrack() {
    for (AgTrackBlock* b : pool) delete b;
}

void AgTrackOnAdded(AgentId id) {
    AgTrack& t = Track();
    if (t.records.size() <= id) t.records.resize(id + 1, AgTrackRecord{0, nullptr, kNone, 0});
    // An id can be used again after its agent is deleted; the new agent must not count as driven
    // because of the old one.
    if (id == t.lastTracked) t.lastTracked = 0;
    ++t.count;
}

void AgTrackOnDeleted(AgentId id) {
    AgWorld* w = AgWorldGet();
    AgTrack& t = w->track;
    if (id < t.records.size()) t.records[id] = AgTrackRecord{0, nullptr, kNone, 0};
    ASSERT(t.count != 0);
    if (--t.count == 0) {
        ReleaseAll(t);
        w->stallState = 0;
        w->remainder = 0;
    }
}

void AgTrackAgent(AgentId id) {
    AgTrackRecord& r = Record(id);
    if (r.tracked) return;
    r.newest = nullptr;
    Track().lastTracked = id;
    r.tracked = 1;
}

bool AgTrackIsDriven(AgentId id) {
    AgTrack& t = Track();
    return id == t.lastTracked || (id < t.records.size() && t.records[id].tracked);
}

// The client copy feeds the history of a tracked agent, the server copy that of an untracked one.
// A server move of a tracked agent is only compared; if it doesn't fit, tracking ends, the move
// starts a server history and the client copies are set back to the server's state.
void AgTrackOnMoved(AgAgent* agent) {
    AgTrack& t = Track();
    if (agent->id >= t.records.size()) return;
    AgTrackRecord& r = t.records[agent->id];
    if (agent->table == AG_TABLE_CLIENT) {
        if (r.tracked) RecordMotion(r, agent);
        return;
    }
    if (!r.tracked) {
        RecordMotion(r, agent);
        return;
    }
    if (Match(r, agent)) return;
    Untrack(agent->id);
    RecordMotion(r, agent);
    AgResyncAllAgents();
}

void AgTrackStep(uint32_t now) {
    AgTrack& t = Track();
    for (AgentId id = 0; id < t.records.size(); ++id) {
        AgTrackRecord& r = t.records[id];
        if (r.newest && !r.tracked) {
            AgAgent* c = AgGet(AG_TABLE_CLIENT, id);
            if (!(c->flags & AGF_REMOVED) && (c->flags & AGF_POSITIONED)) {
                PathPoint p = AgSamplePosition(c, now);
                FollowResult f = Follow(r, now, p, c->velX, c->velY);
                ASSERT(AgIsSet(f.place));
                // Within 25 the copy keeps its place and at most gets a new destination or a stop;
                // beyond that it is first put on the recorded place. A destination it already
                // heads for is not given again.
                if (MapGetPathDistance(f.place, p, 25, false) <= 25) {
                    if (AgIsSet(f.dest) && !SamePoint(f.dest, p) && !SamePoint(f.dest, c->finalDest))
                        MoveFrom(c, f.node, f.dest);
                    else if (!AgIsSet(f.dest) && Moving(c))
                        AgStop(c);  // the history has it stand here: a copy still walking would run off
                } else {
                    AgPlace(c, f.place);
                    if (AgIsSet(f.dest) && !SamePoint(f.dest, f.place)) MoveFrom(c, f.node, f.dest);
                }
            }
        }
        // The step may have cut or reset the history.
        if (id < t.records.size() && t.records[id].newest && (int32_t)(now - t.records[id].newest->time) > (int32_t)kRefreshAge) {
            // The refresh age of 3333 ms lies above the 2500 ms in which RecordMotion skips an
            // unchanged agent, so with the two clocks close together a new node is made, well
            // before the old block reaches the reuse age of 5001.
            AgAgent* a = AgGet(t.records[id].tracked ? AG_TABLE_CLIENT : AG_TABLE_SERVER, id);
            RecordMotion(t.records[id], a);
        }
    }
}

void AgUntrackAgent(AgentId id) {
    AgGet(AG_TABLE_CLIENT, id);
    Untrack(id);
}

// Pointers into the blocks are cleared before the blocks are freed. The records and their tracked
// flags stay, so a driven agent goes on recording.
void AgTrackReset() {
    if (!PropGetSlot(AG_WORLD_SLOT)) return;
    AgTrack& t = Track();
    for (AgTrackRecord& r : t.records) {
        r.newest = nullptr;
        r.goal = kNone;
        r.goalTime = 0;
    }
    for (AgTrackBlock* b : t.pool) delete b;
    t.pool.clear();
}

void AgResyncAllAgents() {
    AgTable& ct = AgWorldGet()->tables[AG_TABLE_CLIENT];
    for (AgentId id = 0; id < ct.agents.size(); ++id) {
        AgAgent* c = ct.agents[id];
        if (!c || (c->flags & AGF_REMOVED)) continue;
        Untrack(id);
        // The agent the player drove last keeps its own facing; the others take heading and turn
        // from the server copy.
        Copy(c, AgGet(AG_TABLE_SERVER, id), id != Track().lastTracked);
    }
}
