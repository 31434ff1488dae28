// The agent grid: which agents are near which 2048-unit cells.
#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Engine/Map/Map.h"
#include "Engine/Agent/agint.h"

// The rectangle is half open: x1 and y1 are one past the last cell. With 2048-unit cells, x 3000
// and r 100 give cells 1 to 2, so only cell 1. An edge exactly on a cell line takes in the cells
// on both sides of it.
AgCellRect AgCellRectOf(float x, float y, float r) {
    // Clamped before the conversion: a huge radius from the server covers
    // the whole grid, it never wraps.
    auto b = [](float v) { return (int8_t)std::clamp(v, -128.0f, 127.0f); };
    auto lo = [](float v) { return std::ceil(v / AG_CELL) - 1; };
    auto hi = [](float v) { return std::floor(v / AG_CELL) + 1; };
    return AgCellRect{b(lo(x - r)), b(lo(y - r)), b(hi(x + r)), b(hi(y + r))};
}

int AgMapSetExtent(AgMap* map, const float bounds[4]) {
    double c[4] = {std::floor(bounds[0] / AG_CELL), std::floor(bounds[1] / AG_CELL),
                   std::floor(bounds[2] / AG_CELL) + 1, std::floor(bounds[3] / AG_CELL) + 1};
    // Tested as doubles, before the narrowing to signed bytes, and written so that a NaN fails as
    // well. Nothing in the map has changed yet when this refuses.
    for (double v : c)
        if (!(v >= -128 && v <= 127)) return 0;
    AgCellRect e{(int8_t)c[0], (int8_t)c[1], (int8_t)c[2], (int8_t)c[3]};
    if (e.x0 > e.x1 || e.y0 > e.y1) return 0;
    for (auto& layer : map->layers) {
        // Cells are stored row by row, so a new width moves each index. The overlap of old and new
        // extents is carried over cell by cell, and what lies outside the new one is dropped.
        std::vector<std::vector<uint32_t>> grown((size_t)(e.x1 - e.x0) * (e.y1 - e.y0));
        const AgCellRect& o = map->extent;
        for (int cy = std::max(o.y0, e.y0); cy < std::min(o.y1, e.y1); ++cy)
            for (int cx = std::max(o.x0, e.x0); cx < std::min(o.x1, e.x1); ++cx)
                grown[(size_t)(cy - e.y0) * (e.x1 - e.x0) + (cx - e.x0)] =
                    std::move(layer[(size_t)(cy - o.y0) * (o.x1 - o.x0) + (cx - o.x0)]);
        layer = std::move(grown);
    }
    // Set only after both layers are moved, since the loop above still indexes the old cells
    // through it.
    map->extent = e;
    return 1;
}

// A rectangle wholly outside collapses to an empty one: with an extent of 0 to 5, cells 7 to 8
// become 5 to 5.
static AgCellRect Clamp(const AgMap* map, AgCellRect r) {
    const AgCellRect& e = map->extent;
    ASSERT(r.x0 <= r.x1 && r.y0 <= r.y1);
    r.x0 = std::clamp(r.x0, e.x0, e.x1);
    r.x1 = std::clamp(r.x1, e.x0, e.x1);
    r.y0 = std::clamp(r.y0, e.y0, e.y1);
    r.y1 = std::clamp(r.y1, e.y0, e.y1);
    return r;
}

template <class F>
static void ForCells(AgMap* map, uint32_t layer, AgCellRect r, F f) {
    const AgCellRect& e = map->extent;
    // Only the part inside the extent has cells (a stored rectangle may
    // reach past an extent that shrank since).
    r.x0 = std::max(r.x0, e.x0); r.x1 = std::min(r.x1, e.x1);
    r.y0 = std::max(r.y0, e.y0); r.y1 = std::min(r.y1, e.y1);
    for (int cy = r.y0; cy < r.y1; ++cy)
        for (int cx = r.x0; cx < r.x1; ++cx)
            f(map->layers[layer][(size_t)(cy - e.y0) * (e.x1 - e.x0) + (cx - e.x0)]);
}

// Moves an agent's bit from the stored rectangle to the new one and answers whether anything
// changed. The stored rectangle must be the one last written for this id and layer, or old bits
// stay behind.
int AgMapMove(AgMap* map, uint32_t layer, AgentId id, AgCellRect* stored, AgCellRect rect) {
    if (!rect.Empty()) rect = Clamp(map, rect);
    // Empty rectangles are brought to one form, so that two of them compare equal below.
    if (rect.Empty()) rect = AgCellRect{};
    if (rect == *stored) return 0;
    ForCells(map, layer, *stored, [id](std::vector<uint32_t>& bits) {
        // One bit per agent id: id 70 is bit 6 of word 2. Trailing zero words are dropped
        // afterwards, which keeps the cells short for queries.
        if (id / 32 < bits.size()) bits[id / 32] &= ~(1u << (id % 32));
        while (!bits.empty() && bits.back() == 0) bits.pop_back();
    });
    ForCells(map, layer, rect, [id](std::vector<uint32_t>& bits) {
        if (bits.size() <= id / 32) bits.resize(id / 32 + 1, 0);
        bits[id / 32] |= 1u << (id % 32);
    });
    *stored = rect;
    return 1;
}

// Joins the bits of the touched cells, so an agent that spans several cells appears once. The
// output is cleared even for an empty rectangle.
void AgMapQuery(const AgMap* map, uint32_t layer, AgCellRect rect, std::vector<uint32_t>* out) {
    out->clear();
    if (rect.Empty()) return;
    rect = Clamp(map, rect);
    ForCells(const_cast<AgMap*>(map), layer, rect, [out](std::vector<uint32_t>& bits) {
        if (out->size() < bits.size()) out->resize(bits.size(), 0);
        for (size_t i = 0; i < bits.size(); ++i) (*out)[i] |= bits[i];
    });
}

// Returns the squared distance at which two agents count as touching. Different kinds with radii
// 12 and 20 give 32 squared, 1024. Allies of one kind that do not target each other may overlap
// down to twice the smaller inner radius. Others of one kind add the margin: 56 + 12 + 12 is 80,
// squared 6400.
float AgSpacing2(const AgAgent* a, const AgAgent* b) {
    float s;
    if (a->kind != b->kind) {
        s = a->radius + b->radius;
    } else if (a->allegiance != 0 && a->allegiance == b->allegiance && a->target != b->id && b->target != a->id) {
        s = 2 * std::min(a->innerRadius, b->innerRadius);
    } else {
        s = AgWorldGet()->clients[a->kind].margin + a->radius + b->radius;
    }
    return s * s;
}

uint32_t AgCheckDelay(float ms) {
    // NaN and overflowed products (huge speeds or radii from the server)
    // wait the longest delay, like any far contact.
    if (!(ms < 60000.0f)) return 60000;
    // Rounded up and never 0, so a check is always set at least 1 ms ahead: 0.2 gives 1 and 2.3
    // gives 3.
    return ms <= 1.0f ? 1 : (uint32_t)std::ceil(ms);
}

float AgContactTime(float d2, float dv2, float ddv, float s2) {
    if (dv2 == 0) return AG_INF;
    ASSERT(!(d2 < s2));
    // Solves for the time when the squared distance equals s2, and the smaller root is the moment
    // of entry. For agents 100 apart closing head on at 50 with spacing 20, d2 is 10000, dv2 2500,
    // ddv -5000 and s2 400; the root is 1000 and t is 1.6 seconds. A miss or a mere graze gives
    // AG_INF.
    float disc = ddv * ddv - dv2 * (d2 - s2);
    if (disc <= 0) return AG_INF;
    float t = (-ddv - std::sqrt(disc)) / dv2;
    return t >= 0 ? t : AG_INF;  // also for NaN
}

int AgGridRefresh(AgAgent* agent, uint32_t a, const PathPoint& p) {
    AgMap* map = &AgWorldGet()->tables[agent->table].map;
    // Stays 0, meaning no refresh is due, unless a moving axis below finds a cell change ahead.
    agent->gridRefreshTime = 0;
    // Each agent carries half the margin, so the reaches of two agents of one kind meet exactly at
    // the widest spacing AgSpacing2 gives them.
    float R = 0.5f * AgWorldGet()->clients[agent->kind].margin + agent->radius;
    AgCellRect r1{}, r0{};
    bool positioned = (agent->flags & AGF_POSITIONED) && AgIsSet(p);
    if (positioned) {
        r1 = AgCellRectOf(p.x, p.y, R);
        // Layer 0 holds the agents that can be bumped into, layer 1 also the passable ones. An
        // unplaced agent keeps both rectangles empty, which takes it out of the grid.
        if (!(agent->flags & AGF_PASSABLE)) r0 = r1;
    }
    int changed = AgMapMove(map, 0, agent->id, &agent->cells[0], r0);
    changed |= AgMapMove(map, 1, agent->id, &agent->cells[1], r1);
    if (!positioned) return changed;
    uint32_t best = 0;
    const float* bounds = AgWorldGet()->bounds;
    const AgCellRect& e = map->extent;
    const double dt = (double)(int32_t)(a - agent->timeBase) * 0.001;
    auto axis = [&](float v, float pos, float start, float low, float high, int8_t AgCellRect::*lo,
                    int8_t AgCellRect::*hi) {
        if (v == 0) return;
        // A position is clamped to the world's bounds. Held at the edge it
        // heads for, the agent goes no further this way and never crosses a
        // cell; held at the edge behind it, it stays there until its track
        // comes back inside. Asking again at once would fire the agent every
        // few milliseconds for the rest of its move.
        float wait = 0;
        if (pos >= high || pos <= low) {
            if ((v > 0) == (pos >= high)) return;
            // The unclamped track shows how far the agent still has to go before it is back
            // inside: a track 300 units beyond the edge adds 300 units to the distance.
            wait = (float)std::fabs((v > 0 ? low : high) - (start + v * dt));
        }
        float dist = AG_INF;
        for (const AgCellRect& c : agent->cells) {
            if (c.Empty()) continue;
            // The rectangle changes when its leading edge enters the next
            // cell; once that edge lies on the grid's edge, only the
            // trailing edge leaving its cell changes it.
            float d = v > 0 ? (c.*hi < e.*hi ? (c.*hi) * AG_CELL - (pos + R) : (c.*lo + 1) * AG_CELL - (pos - R))
                            : (c.*lo > e.*lo ? (pos - R) - (c.*lo) * AG_CELL : (pos + R) - (c.*hi - 1) * AG_CELL);
            dist = std::min(dist, wait + std::max(d, 0.0f));
        }
        if (dist == AG_INF) return;
        // With position 3000, R 100 and an upper cell edge at 4096, 996 units remain, which at
        // speed 250 is 3984 ms.
        uint32_t ms = AgCheckDelay(dist * 1000 / std::fabs(v));
        // A delay is at least 1, so 0 in best can stand for no axis yet; the sooner axis wins.
        best = best ? std::min(best, ms) : ms;
    };
    axis(agent->velX, p.x, agent->start.x, bounds[0], bounds[2], &AgCellRect::x0, &AgCellRect::x1);
    axis(agent->velY, p.y, agent->start.y, bounds[1], bounds[3], &AgCellRect::y0, &AgCellRect::y1);
    if (best) agent->gridRefreshTime = (a + best) ? a + best : 1;
    return changed;
}

namespace {
std::vector<uint32_t> s_scratch;  // queries never nest

template <class F>
void ForEachIn(const std::vector<uint32_t>& bits, AgentId self, F f) {
    for (size_t w = 0; w < bits.size(); ++w)
        for (uint32_t m = bits[w]; m; m &= m - 1) {
            AgentId id = (AgentId)(w * 32 + (uint32_t)__builtin_ctz(m));
            if (id != self) f(id);
        }
}

uint32_t Ms(float t) { return AgCheckDelay(t * 1000.0f); }
}  // namespace

// Checks a moving agent against the solid agents its reach touches, handles a contact that already
// exists, and stores the time of the next expected one. AgNeighbourUpdate does the converse, when
// the other agent is the one that changed.
int AgOwnCollisionCheck(AgAgent* agent, uint32_t a, const PathPoint& p, bool forced, bool receding) {
    AgTable& table = AgWorldGet()->tables[agent->table];
    float due = AG_INF;
    // Unless forced, the time already set is kept as an upper limit, so this check can only bring
    // it forward.
    if (!forced && agent->collisionCheckTime) due = (float)(int32_t)(agent->collisionCheckTime - a) * 0.001f;
    int result = 0;
    std::vector<AgentId> ids;
    AgMapQuery(&table.map, 0, agent->cells[1], &s_scratch);
    // Copied to a list of its own, because the side step below runs AgMovementTest, which queries
    // into the same scratch buffer.
    ForEachIn(s_scratch, agent->id, [&](AgentId id) { ids.push_back(id); });
    for (size_t i = 0; i < ids.size(); ++i) {
        AgAgent* o = AgGet(agent->table, ids[i]);
        ASSERT(!(o->flags & AGF_PASSABLE));
        // Worked out again for each neighbour, since a new leg or a stop further down can change
        // the motion in mid-scan.
        bool moving = agent->velX != 0 || agent->velY != 0;
        if (!moving || !(agent->flags & AGF_SOLID) || !(o->flags & AGF_SOLID)) continue;
        PathPoint q = AgSamplePosition(o, a);
        float dx = q.x - p.x, dy = q.y - p.y, dvx = o->velX - agent->velX, dvy = o->velY - agent->velY;
        float ddv = dx * dvx + dy * dvy;
        float d2 = dx * dx + dy * dy;
        // A positive product means the two are drawing apart. Equal positions give no direction
        // and would divide by zero below.
        if ((ddv > 0 && !receding) || d2 == 0) continue;
        float sp = std::sqrt(agent->velX * agent->velX + agent->velY * agent->velY);
        // Only neighbours less than 60 degrees off the direction of travel can block. Moving along
        // x, one at offset (30, 60) has a cosine of about 0.45 and is passed over.
        if ((agent->velX * dx + agent->velY * dy) / (sp * std::sqrt(d2)) <= 0.5f) continue;
        float L = AgSpacing2(o, agent);
        if (d2 > L) {
            float t = AgContactTime(d2, dvx * dvx + dvy * dvy, ddv, L);
            if (t < due) due = t;
            continue;
        }
        // In contact: the target is reached; anything else is stepped
        // around, up to six times in one move, or ends the move.
        if (o->id == agent->target) {
            if (agent->table == AG_TABLE_CLIENT) {
                AgQueueEvent(AG_NOTIFY_ARRIVED, agent, o, agent->movementValue);
                agent->movementValue = 0;
            }
        } else {
            bool arrivedAlready = agent->start.x == agent->finalDest.x && agent->start.y == agent->finalDest.y;
            PathPoint step;
            // The counter rises even when no side step is found, but not when the move began at
            // its final destination.
            if (!arrivedAlready && agent->sideSteps++ < 6 && AgSideStepPoint(agent, p, q, L, &step)) {
                AgStartLeg(agent, step, true, false);
                // The new leg has its own velocity, so the obstacle and grid times are worked out
                // again before the scan goes on.
                AgObstacleCheck(agent, a, p);
                AgGridRefresh(agent, a, p);
                result = 1;
                // The loop's increment wraps this back to 0, so all neighbours are tested again
                // against the new motion.
                i = (size_t)-1;
                continue;
            }
            if (agent->table == AG_TABLE_CLIENT) {
                AgQueueEvent(AG_NOTIFY_MOVE_ENDED, agent, nullptr, agent->movementValue);
                agent->movementValue = 0;
            }
        }
        AgStopAt(agent, p);
        result = 1;
        i = (size_t)-1;  // restart the scan
    }
    // Zero means no contact is expected; a sum that wraps to 0 is stored as 1 to keep the two
    // apart.
    agent->collisionCheckTime = due == AG_INF ? 0 : ((a + Ms(due)) ? a + Ms(due) : 1);
    return result;
}

// After an agent has changed, finds the moving agents whose reach covers it and brings their
// collision checks forward. It handles no contact itself; that is left to each mover's own check.
void AgNeighbourUpdate(AgAgent* agent, uint32_t a, const PathPoint& p, bool forced, bool receding) {
    if ((agent->flags & AGF_PASSABLE) && !forced) return;
    AgTable& table = AgWorldGet()->tables[agent->table];
    std::vector<AgentId> ids;
    AgMapQuery(&table.map, 1, agent->cells[0], &s_scratch);
    ForEachIn(s_scratch, agent->id, [&](AgentId id) { ids.push_back(id); });
    for (AgentId id : ids) {
        AgAgent* h = AgGet(agent->table, id);
        bool moving = h->velX != 0 || h->velY != 0;
        if (!moving || !(agent->flags & AGF_SOLID) || !(h->flags & AGF_SOLID)) continue;
        PathPoint q = AgSamplePosition(h, a);
        float dx = p.x - q.x, dy = p.y - q.y, dvx = agent->velX - h->velX, dvy = agent->velY - h->velY;
        float ddv = dx * dvx + dy * dvy, d2 = dx * dx + dy * dy;
        if ((ddv > 0 && !receding) || d2 == 0) continue;
        float G = AgSpacing2(agent, h);
        // A pair already within spacing gets time 0, which becomes the shortest delay of 1 ms.
        float t = d2 > G ? AgContactTime(d2, dvx * dvx + dvy * dvy, ddv, G) : 0;
        // An existing check is only replaced by an earlier one; without one, any finite contact
        // time will do.
        bool sooner = h->collisionCheckTime ? t < (float)(int32_t)(h->collisionCheckTime - a) * 0.001f
                                            : t != AG_INF;
        if (!sooner) continue;
        h->collisionCheckTime = (a + Ms(t)) ? a + Ms(t) : 1;
        AgReschedule(h, a);
    }
}

namespace {
void LayerRect(const AgAgent* agent, float rect[4]) {
    const AgCellRect& c = agent->cells[0];
    // The upper cell is exclusive, so its index times the cell size is the far edge: cells 1 to 2
    // span 2048 to 4096.
    rect[0] = c.x0 * AG_CELL;
    rect[1] = c.y0 * AG_CELL;
    rect[2] = c.x1 * AG_CELL;
    rect[3] = c.y1 * AG_CELL;
}
}  // namespace

void AgWorldRectOfCells(const AgAgent* agent, float rect[4]) { LayerRect(agent, rect); }

// Answers whether the agent can set out from p1 towards p2. Neighbours are tested first, then the
// map is swept with the agent's circle.
int AgMovementTest(AgAgent* agent, const PathPoint& p1, const PathPoint& p2) {
    AgTable& table = AgWorldGet()->tables[agent->table];
    std::vector<AgentId> ids;
    AgMapQuery(&table.map, 0, agent->cells[0], &s_scratch);
    ForEachIn(s_scratch, agent->id, [&](AgentId id) { ids.push_back(id); });
    float ex = p2.x - p1.x, ey = p2.y - p1.y;
    float elen = std::sqrt(ex * ex + ey * ey);
    for (AgentId id : ids) {
        AgAgent* o = AgGet(agent->table, id);
        ASSERT(!(o->flags & AGF_PASSABLE));
        PathPoint q = AgSamplePosition(o, table.timer.clock);
        float qx = q.x - p1.x, qy = q.y - p1.y;
        float qlen = std::sqrt(qx * qx + qy * qy);
        float cosine = elen > 0 && qlen > 0 ? (ex * qx + ey * qy) / (elen * qlen) : 0;
        // Only a neighbour ahead and already within spacing refuses the step. One further off does
        // not, as the collision check deals with it under way.
        if (cosine > 0.5f && qx * qx + qy * qy <= AgSpacing2(agent, o)) return 0;
    }
    float speed = agent->baseSpeed * agent->speedFactor;
    // Only the direction of p2 goes into the sweep, at the agent's own speed; two equal points
    // give no velocity.
    float vx = elen > 0 ? ex / elen * speed : 0, vy = elen > 0 ? ey / elen * speed : 0;
    float rect[4];
    LayerRect(agent, rect);
    PathPoint contact;
    float cd;
    float t = MapSweepCircle(p1, vx, vy, agent->radius, rect, &contact, &cd);
    ASSERT(t >= 0);
    return t >= 0.0005f;
}

bool AgSideStepPoint(AgAgent* agent, const PathPoint& p, const PathPoint& q, float L, PathPoint* out) {
    const PathPoint& D = agent->finalDest;
    ASSERT(AgIsSet(D));
    // Already at the destination there is no line to step off, and the division by nlen below
    // would be by zero.
    if (D.x == p.x && D.y == p.y) return false;
    float dqx = D.x - q.x, dqy = D.y - q.y;
    // The blocker stands within spacing of the destination itself, so going round it would not
    // help.
    if (dqx * dqx + dqy * dqy < L) return false;
    float nx = D.y - p.y, ny = p.x - D.x;
    float nlen = std::sqrt(nx * nx + ny * ny);
    nx /= nlen;
    ny /= nlen;
    // The signed distance of the blocker from the line between p and the destination; the sign
    // tells which side it is on.
    float s = nx * q.x + ny * q.y - (nx * p.x + ny * p.y);
    float r = std::sqrt(L);
    if (!(s <= r + 1)) return false;  // rounding at huge reaches: no step
    // Just long enough to pass 10 units clear. With L 1024, r is 32; a blocker 5 units off the
    // line gives a step of 37, which leaves 42 units sideways between them.
    float k = r + 10 - std::fabs(s);
    // At right angles to the velocity, on the side away from the blocker. Moving along +x with the
    // blocker at y -5, s is 5 and the step goes towards +y.
    float wx = s >= 0 ? -agent->velY : agent->velY, wy = s >= 0 ? agent->velX : -agent->velX;
    float wlen = std::sqrt(wx * wx + wy * wy);
    if (!(wlen > 0)) return false;
    PathPoint Q{p.x + wx / wlen * k, p.y + wy / wlen * k, p.plane, 0};
    if (!MapLocatePathPoint(&Q) || !AgMovementTest(agent, p, Q)) return false;
    uint32_t count = 0;
    PathPoint crossed[4];
    const float step[2] = {Q.x - p.x, Q.y - p.y};
    MapWalkDirection(p, step, false, 4, &count, crossed);
    // Even when the end point is good, a step that crosses into another plane on the way is
    // refused.
    for (uint32_t i = 0; i < count; ++i)
        if (crossed[i].plane != p.plane) return false;
    *out = Q;
    return true;
}
