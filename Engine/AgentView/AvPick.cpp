#include "Engine/AgentView/AvPick.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/List.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/AgentView/ItemView.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Services/Partition.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647f;
constexpr float kPi = 3.14159265358979323f;
constexpr uint32_t kPickAhead = 16;

// ---------------------------------------------------------------- picking

void DropHoverFlag(AgentView* v) { AgentViewSetFlags(v, AVF_HOVER_LIST, 0); }

// ---------------------------------------------------------------- cycling

struct Cycle {
    AgentView* current = nullptr;
    uint32_t   filter = 0;
    Vec2       refPosition{0, 0};
    float      refAngle = 0.0f;
    List       visited;  // through AgentView::cycleLink
    bool       linked = false;
};
Cycle g_cycle;

void EnsureOffset(AgentView* v) {
    if (g_cycle.linked) return;
    ListSetLinkOffset(&g_cycle.visited,
                      uint32_t(reinterpret_cast<uintptr_t>(&v->cycleLink) - reinterpret_cast<uintptr_t>(v)));
    g_cycle.linked = true;
}
AgentView* Head() { return g_cycle.linked ? static_cast<AgentView*>(ListHead(&g_cycle.visited)) : nullptr; }
AgentView* Tail() { return g_cycle.linked ? static_cast<AgentView*>(ListTail(&g_cycle.visited)) : nullptr; }
AgentView* Next(AgentView* v) { return static_cast<AgentView*>(ListNext(&g_cycle.visited, v)); }
AgentView* Prev(AgentView* v) { return static_cast<AgentView*>(ListPrev(&g_cycle.visited, v)); }
bool       Visited(const AgentView* v) { return ListLinkIsLinked(&v->cycleLink); }
void       Append(AgentView* v) {
    EnsureOffset(v);
    ListInsert(&g_cycle.visited, v, LIST_BEFORE, nullptr);
}
void Prepend(AgentView* v) {
    EnsureOffset(v);
    ListInsert(&g_cycle.visited, v, LIST_AFTER, nullptr);
}

void ResetCycle(uint32_t filter) {
    g_cycle.current = nullptr;
    while (AgentView* v = Head()) ListLinkUnlink(&v->cycleLink);
    g_cycle.filter = filter;
}

bool Qualifies(AgentView* v, float* score = nullptr) {
    float s;
    return AvCycleScore(v, g_cycle.filter, g_cycle.refPosition, g_cycle.refAngle, score ? score : &s);
}

// Starts an operation: a new filter starts a new cycle; the reference is
// the focus view's position and facing. False without a focus view.
bool Begin(uint32_t filter) {
    if (filter != g_cycle.filter) ResetCycle(filter);
    AgentView* focus = AvViewGet(AvGetFocusAgent());
    if (!focus) return false;
    g_cycle.refPosition = {focus->position.x, focus->position.y};
    float a = focus->facingAngle;
    a = std::fmod(a, kTwoPi);
    if (a < 0) a += kTwoPi;
    g_cycle.refAngle = a;
    return true;
}

// The first entry from `v` on (walking forward or back) that still
// qualifies; the ones passed that do not leave the list.
AgentView* FirstQualifying(AgentView* v, bool forward) {
    while (v) {
        AgentView* after = forward ? Next(v) : Prev(v);
        if (Qualifies(v)) return v;
        if (v == g_cycle.current) g_cycle.current = nullptr;
        ListLinkUnlink(&v->cycleLink);
        v = after;
    }
    return nullptr;
}

uint32_t Finish(AgentView* v) {
    g_cycle.current = v;
    const uint32_t agent = v ? v->agentId : 0;
    AvSetTargetAgent(agent);
    return agent;
}

// The unvisited view of the lowest (or highest) qualifying score; a later
// view wins a tie.
AgentView* BestUnvisited(bool lowest) {
    AvManager* m = AvGetManager();
    AgentView* best = nullptr;
    float      bestScore = 0;
    for (uint32_t i = 0; i < m->views.count; ++i) {
        AgentView* v = m->views.data[i];
        float      s;
        if (!v || Visited(v) || !Qualifies(v, &s)) continue;
        if (!best || (lowest ? s <= bestScore : s >= bestScore)) {
            best = v;
            bestScore = s;
        }
    }
    return best;
}

// The view's screen position: x, y and the third component.
Vec3 Project(const Vec3& p) {
    Vec3 q = p;
    GrTransTransformPoints(GR_STACK_VIEW, false, 1, &q);
    GrTransTransformPoints(GR_STACK_PROJECTION, false, 1, &q);
    if (q.z > 0.0f) {
        q.x /= q.z;
        q.y /= q.z;
    }
    return q;
}

uint32_t TargetSide(uint32_t filter, float s) {
    if (!Begin(filter)) return 0;
    if (g_cycle.current && !Qualifies(g_cycle.current)) g_cycle.current = nullptr;
    float cx = 0.0f;
    if (g_cycle.current) {
        Vec3 q = g_cycle.current->position;
        GrTransTransformPoints(GR_STACK_VIEW, false, 1, &q);
        GrTransTransformPoints(GR_STACK_PROJECTION, false, 1, &q);
        if (q.z >= 0.0f && q.z != 0.0f) cx = q.x / q.z;
        else cx = q.x;
    }
    AvManager* m = AvGetManager();
    AgentView *side = nullptr, *wrap = nullptr;
    float      sideX = s, wrapX = s;
    for (uint32_t i = 0; i < m->views.count; ++i) {
        AgentView* v = m->views.data[i];
        if (!v || v == g_cycle.current || !Qualifies(v)) continue;
        const Vec3 q = Project(v->position);
        if (!(q.z > 0.0f) || q.x < -1.0f || q.x > 1.0f || q.y < -1.0f || q.y > 1.0f) continue;
        if ((q.x - cx) * s > 0.0f) {
            if (!side || (q.x - sideX) * s < 0.0f) side = v, sideX = q.x;
        } else if (!wrap || (q.x - wrapX) * s < 0.0f) {
            wrap = v, wrapX = q.x;
        }
    }
    AgentView* result = side ? side : wrap ? wrap : g_cycle.current;
    if (result && !Visited(result)) Append(result);
    return Finish(result);
}

}  // namespace

int AgentViewRayTestModel(const AgentView* v, HandleRecord* model, const Vec3& o, const Vec3& d, float* distance) {
    if (v->alpha == 0 || !(v->flags & AVF_DRAWN)) return 0;
    return GrModelIntersectRay(model, o, d, 0.01f, distance, 0);
}

uint32_t AvPickAgentRay(uint32_t query, const Vec3& start, const Vec3& dir) {
    AvManager* m = AvGetManager();
    float      maxDist = 5000.0f;
    float      fraction = 1.0f;
    const Vec3 far{start.x + dir.x * 5000.0f, start.y + dir.y * 5000.0f, start.z + dir.z * 5000.0f};
    if (MapIntersectTerrain(start, far, &fraction)) maxDist = 5000.0f * fraction;
    float minDist = 500.0f;
    if (AgentView* focus = AvViewGet(AvGetFocusAgent())) {
        const float dx = focus->position.x - start.x, dy = focus->position.y - start.y,
                    dz = focus->position.z - start.z;
        minDist = 0.9f * std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    const bool hidden = m->hideDepth < 0;
    for (uint32_t i = 0; i < m->hoverList.count; ++i) {
        AgentView* v = m->hoverList.data[i];
        float      p;
        if (hidden || !AvViewWasVisible(v) || !v->Match(query, &p) ||
            !AgentViewRayTest(v, start, dir, maxDist, 0.125f))
            DropHoverFlag(v);
    }
    ArrayTruncate(&m->hoverList, 0);

    AgentView *cylinder = nullptr, *modelPick = nullptr;
    float      best = maxDist, bestModel = maxDist;
    // The ray's ground track: a view whose column stays farther from it than
    // its cylinder's radius widened for the hover test can neither hover nor
    // be hit, and one whose drawn models all stay farther than their reach
    // so widened (more than the model test's own widening) cannot be hit
    // through them; such a view is passed over before any of its tests.
    // (The widening grows with the ray's parameter, which is the distance
    // along the track over the track's share of the unit direction.)
    const float hh = dir.x * dir.x + dir.y * dir.y, h = std::sqrt(hh);
    const float trackLength = h * maxDist;
    const float widenAlong = hh > 0.0f ? 0.025f / h : 0.0f, widenVertical = 0.025f * maxDist;
    const Vec2  track = hh > 0.0f ? Vec2{dir.x / h, dir.y / h} : Vec2{0, 0};
    // First the pass over every view, without calls, so that it runs from
    // registers; it keeps (in order) the views the tests below must see.
    const uint32_t    count = m->views.count;
    AgentView* const* views = m->views.data;
    static std::vector<AgentView*> nearTrack;
    nearTrack.resize(count);
    uint32_t kept = 0;
    for (uint32_t id = 0; id < count; ++id) {
        AgentView* v = views[id];
        // The views lie apart in memory: fetch ahead what the pass over a
        // view reads (one line, see AgentView).
        if (id + kPickAhead < count)
            if (AgentView* ahead = views[id + kPickAhead]) __builtin_prefetch(&ahead->flags);
        if (!v) continue;
        if (!(v->flags & AVF_HOVER_LIST)) {
            const float px = v->position.x - start.x, py = v->position.y - start.y;
            // Clamped without branches: half the views lie behind the start.
            const float along = std::min(std::max(px * track.x + py * track.y, 0.0f), trackLength);
            const float qx = px - along * track.x, qy = py - along * track.y;
            // An item's cylinder is wider than its radius.
            const float radius = v->type == AV_TYPE_ITEM ? v->Radius() * IV_PICK_RADIUS_SCALE : v->Radius();
            const float own = std::max(radius, v->drawCount ? v->drawReach : 0.0f);
            const float reach = own + (hh > 0.0f ? along * widenAlong : widenVertical) + 0.01f;
            if (qx * qx + qy * qy > reach * reach) continue;
        }
        nearTrack[kept++] = v;
    }
    for (uint32_t i = 0; i < kept; ++i) {
        AgentView* v = nearTrack[i];
        float      p = 0;
        if (!AvViewWasVisible(v) || !v->Match(query, &p)) continue;
        if (!hidden) {
            if (v->flags & AVF_HOVER_LIST) {
                ArrayAdd(&m->hoverList, v);
            } else if (AgentViewRayTest(v, start, dir, maxDist, 0.025f)) {
                ArrayAdd(&m->hoverList, v);
                AgentViewSetFlags(v, AVF_HOVER_LIST, 1);
            }
        }
        float h = maxDist;
        if (v->Intersect(start, dir, &h)) {
            const float w = std::min(maxDist, p * 200.0f + h);
            if (w > minDist && w <= best) {
                cylinder = v;
                best = w;
            }
        }
        if (!cylinder && v->drawCount) {
            float hit = maxDist;
            bool  any = false;
            for (uint32_t k = 0; k < v->drawCount && v->drawFirst + k < m->drawList.count; ++k)
                any |= AgentViewRayTestModel(v, m->drawList.data[v->drawFirst + k], start, dir, &hit) != 0;
            if (any) {
                const float w = std::min(maxDist, p * 200.0f + hit);
                if (w > 20.0f && w <= bestModel) {
                    modelPick = v;
                    bestModel = w;
                }
            }
        }
    }
    if (cylinder) return cylinder->agentId;
    return modelPick ? modelPick->agentId : 0;
}

uint32_t AvPickAgent(uint32_t query, const Vec2& screen) {
    Vec3 a, b;
    GrTransUnprojectPoint(&a, false, screen.x, screen.y);
    GrTransUnprojectPoint(&b, true, screen.x, screen.y);
    Vec3        d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(len > 0.0f)) return 0;
    d = {d.x / len, d.y / len, d.z / len};
    return AvPickAgentRay(query, a, d);
}

void AvQueryArea(const float rect[4], uint32_t query, Array<uint32_t>* out) {
    Partition* p = AvGetManager()->partition;
    if (!p) return;
    PartitionQueryRect(p, PartitionRectToCells(p, rect));
    // The visit mark is the first visibility stamp; each collected view gets
    // its own back afterwards, so that a query between a draw and a pick does
    // not make the pick think the views were unseen.
    struct Visit {
        AgentView* view;
        uint32_t   stamp;
    };
    std::vector<Visit> collected;
    const uint32_t     stamp = ++p->queryStamp;
    for (uint32_t c = 0; c < p->result.count; ++c) {
        const PartitionCell* cell = p->result.data[c];
        for (IPartition::Tag* t = PartitionCellFirst(cell); t; t = PartitionCellNext(cell, t)) {
            AgentView* v = static_cast<AgentView*>(t->object);
            if (v->partitionEntry.stampA == stamp) continue;
            collected.push_back({v, v->partitionEntry.stampA});
            v->partitionEntry.stampA = stamp;
        }
    }
    for (const Visit& visit : collected) {
        float penalty;
        if (visit.view->Match(query, &penalty)) ArrayAdd(out, visit.view->agentId);
    }
    for (const Visit& visit : collected) visit.view->partitionEntry.stampA = visit.stamp;
    --p->queryStamp;
}

bool AvCycleScore(AgentView* v, uint32_t filter, const Vec2& ref, float refAngle, float* score) {
    float penalty = 0;
    if (!v->Match(filter, &penalty)) return false;
    const float dx = v->position.x - ref.x, dy = v->position.y - ref.y;
    float       a = std::atan2(dy, dx);
    if (a < 0) a += kTwoPi;
    float d = refAngle - a;
    if (d < 0) d += kTwoPi;
    if (d > kPi) d = kTwoPi - d;
    *score = d * 3.1830988f + penalty * 750.0f + std::sqrt(dx * dx + dy * dy);
    return *score <= 4500.0f;
}

uint32_t AvTargetNearest(uint32_t filter) {
    ResetCycle(filter);
    if (!Begin(filter)) return 0;
    AvManager* m = AvGetManager();
    AgentView* best = nullptr;
    float      bestScore = 0;
    for (uint32_t i = 0; i < m->views.count; ++i) {
        AgentView* v = m->views.data[i];
        float      s;
        if (!v || !Qualifies(v, &s)) continue;
        if (!best || s < bestScore) best = v, bestScore = s;
    }
    if (best) Append(best);
    return Finish(best);
}

uint32_t AvTargetNext(uint32_t filter) {
    if (!Begin(filter)) return 0;
    AgentView* start = g_cycle.current ? Next(g_cycle.current) : nullptr;
    if (AgentView* v = FirstQualifying(start, true)) return Finish(v);
    if (AgentView* v = BestUnvisited(true)) {
        Append(v);
        return Finish(v);
    }
    if (!g_cycle.current || !Head()) return Finish(nullptr);
    AgentView* v = FirstQualifying(Head(), true);
    if (v) Append(v);
    return Finish(v);
}

uint32_t AvTargetPrevious(uint32_t filter) {
    if (!Begin(filter)) return 0;
    AgentView* start = g_cycle.current ? Prev(g_cycle.current) : nullptr;
    if (AgentView* v = FirstQualifying(start, false)) return Finish(v);
    if (AgentView* v = BestUnvisited(false)) {
        Prepend(v);
        return Finish(v);
    }
    if (!g_cycle.current || !Head()) return Finish(nullptr);
    AgentView* v = FirstQualifying(Tail(), false);
    if (v) Prepend(v);
    return Finish(v);
}

uint32_t AvTargetRight(uint32_t filter) { return TargetSide(filter, 1.0f); }
uint32_t AvTargetLeft(uint32_t filter) { return TargetSide(filter, -1.0f); }

void AvTargetClear() {
    ResetCycle(0);
    AvSetTargetAgent(0);
    AvSelectSetHover(0);
}

void AvCycleRemove(AgentView* v) {
    ASSERT(Visited(v));
    if (v == g_cycle.current) {
        g_cycle.current = nullptr;
        g_cycle.current = FirstQualifying(Next(v), true);
    }
    ListLinkUnlink(&v->cycleLink);
}

uint32_t AvCycleCurrent() { return g_cycle.current ? g_cycle.current->agentId : 0; }
void     AvCycleVisited(Array<uint32_t>* out) {
    for (AgentView* v = Head(); v; v = Next(v)) ArrayAdd(out, v->agentId);
}
