// Point location, point tests and the route search with its funnel pass.
#include <cmath>
#include <cstring>
#include <limits>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Path/Path.h"
#include "Engine/Path/PathObstacle.h"

using IPath::PathNode;

namespace {

// Locates points in a path map and searches routes across its trapezoids. PathFindRoute places
// start and goal, then runs a best-first search in which Enter queues neighbouring trapezoids in a
// binary heap. Reverse turns the parent links towards the goal, and RunFunnel walks them to pull
// the route tight, writing bends and portal crossings. Search, funnel and lookups keep scratch
// data in PathWorld, so calls on one world must not overlap, and ClearSearch must follow a search
// before the next one starts.
const char kSource[] = "PathFind";
constexpr uint32_t kPassLimit = 49999;
// How far, in map units, a point may lie outside a trapezoid and still be matched to it; exactly
// 50 is too far.
constexpr float kBuffer = 50.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kFunnelSteps = 3000;
constexpr uint32_t kNotQueued = 0xFFFFFFFF;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
float FastDist(float dx, float dy) { return MathFastSqrtOf(dx * dx + dy * dy); }

PathMap* MapOf(PathWorld* world, uint32_t plane) {
    return plane < world->set->maps.size() ? &world->set->maps[plane] : nullptr;
}

// Squared distance from p to the segment a -> a + d.
float SegmentDistSq(float px, float py, float ax, float ay, float dx, float dy) {
    const float len = dx * dx + dy * dy;
    float t = 0;
    if (len != 0) t = Clamp(((px - ax) * dx + (py - ay) * dy) * MathFastRecipOf(len), 0, 1);
    const float ex = ax + t * dx - px, ey = ay + t * dy - py;
    return ex * ex + ey * ey;
}

// ---------------------------------------------------------------- the open list

bool Above(const PathNode* a, const PathNode* b) { return a->key > b->key; }

void HeapSet(std::vector<PathNode*>& h, uint32_t i, PathNode* n) {
    h[i] = n;
    n->heapIndex = i;
}

// Holds n aside while parents with smaller keys slide down, then drops it into the gap. The
// highest key sits at index 0, and since keys are negated route estimates, that is the shortest
// one.
void HeapUp(std::vector<PathNode*>& h, uint32_t i) {
    PathNode* n = h[i];
    while (i > 0) {
        const uint32_t parent = (i - 1) / 2;
        if (!Above(n, h[parent])) break;
        HeapSet(h, i, h[parent]);
        i = parent;
    }
    HeapSet(h, i, n);
}

void HeapDown(std::vector<PathNode*>& h, uint32_t i) {
    PathNode* n = h[i];
    const uint32_t size = static_cast<uint32_t>(h.size());
    for (;;) {
        const uint32_t l = 2 * i + 1, r = l + 1;
        if (l >= size) break;
        uint32_t c = l;
        if (r < size && Above(h[r], h[l])) c = r;
        if (Above(n, h[c])) break;
        HeapSet(h, i, h[c]);
        i = c;
    }
    HeapSet(h, i, n);
}

void HeapPush(std::vector<PathNode*>& h, PathNode* n) {
    h.push_back(n);
    HeapUp(h, static_cast<uint32_t>(h.size() - 1));
}

PathNode* HeapPop(std::vector<PathNode*>& h) {
    PathNode* top = h[0];
    PathNode* last = h.back();
    h.pop_back();
    if (!h.empty()) {
        HeapSet(h, 0, last);
        HeapDown(h, 0);
    }
    top->heapIndex = kNotQueued;
    return top;
}

void HeapRemove(std::vector<PathNode*>& h, PathNode* n) {
    const uint32_t i = n->heapIndex;
    PathNode* last = h.back();
    h.pop_back();
    n->heapIndex = kNotQueued;
    if (last == n) return;
    HeapSet(h, i, last);
    // The node moved into the gap may have a key too high or too low for slot i, so both
    // directions are tried. HeapUp may move it, hence HeapDown starts from its current index.
    HeapUp(h, i);
    HeapDown(h, last->heapIndex);
}

// ---------------------------------------------------------------- search state

PathNode* NodeOf(PathWorld* world, const PathTrapezoid* t) { return world->nodeTable[t->id]; }

// Reuses nodes given back by ClearSearch before growing nodeStore, whose elements must not move,
// as pointers to them are kept. The caller must set entry at once, because ClearSearch finds the
// table slot through entry.trapezoid.
PathNode* NewNode(PathWorld* world, PathTrapezoid* t) {
    PathNode* n;
    if (!world->nodeFree.empty()) {
        n = world->nodeFree.back();
        world->nodeFree.pop_back();
    } else {
        world->nodeStore.emplace_back();
        n = &world->nodeStore.back();
    }
    *n = PathNode{};
    n->heapIndex = kNotQueued;
    world->nodeTable[t->id] = n;
    world->nodeList.push_back(n);
    return n;
}

// Resets just the table slots this search filled, found through nodeList, instead of wiping the
// whole table. The nodes are recycled, so no PathNode pointer may be kept past this call.
void ClearSearch(PathWorld* world) {
    world->open.clear();
    for (PathNode* n : world->nodeList) {
        PathTrapezoid* t = PathTrapezoidOf(world, n->entry.trapezoid);
        if (t) world->nodeTable[t->id] = nullptr;
        world->nodeFree.push_back(n);
    }
    world->nodeList.clear();
    world->crossings.clear();
}

struct Search {
    PathWorld* world;
    PathPoint  goal;  // G'
    float      limit;
};

// Offers trapezoid n a route through e that enters it at (ex, ey). Callers leave out closed
// trapezoids, so a node that already exists here is still waiting in the open list.
void Enter(Search* s, PathNode* e, PathTrapezoid* n, float ex, float ey, uint32_t plane) {
    const float cost = e->cost + FastDist(ex - e->entry.x, ey - e->entry.y);
    if (cost >= s->limit) return;
    const PathPoint& g = s->goal;
    // The estimate is the distance from the goal to the nearer of n's horizontal edges. Edges at y
    // 0 and 10 under a goal at y 14 give 14 and 4, so 4 counts. It does not depend on the entry
    // point, so two offers for one trapezoid differ in cost alone.
    const float db = FastDist(Clamp(g.x, n->bottomLeftX, n->bottomRightX) - g.x, n->bottomY - g.y);
    const float dt = FastDist(Clamp(g.x, n->topLeftX, n->topRightX) - g.x, n->topY - g.y);
    float estimate = db < dt ? db : dt;
    if (n->bottomY <= g.y && g.y <= n->topY) estimate -= 0.01f;
    const float f = cost + estimate;
    PathNode* node = NodeOf(s->world, n);
    if (node) {
        // A higher key is a shorter route: an old key of -30 beats an offer with f = 32, as -30 >
        // -32. An equal offer replaces the old one.
        if (node->key > -f) return;
        // Changing the key inside the heap would break its order, so the node leaves, is rewritten
        // and is pushed again.
        if (node->heapIndex != kNotQueued) HeapRemove(s->world->open, node);
    } else {
        node = NewNode(s->world, n);
    }
    node->closed = false;
    node->cost = cost;
    node->key = -f;
    node->parent = e;
    node->entry = PathPoint{ex, ey, plane, PathHandleOf(n)};
    HeapPush(s->world->open, node);
}

bool Closed(PathWorld* world, const PathTrapezoid* t) {
    const PathNode* n = NodeOf(world, t);
    return n && n->closed;
}

// Entry on a horizontal edge at height y from x0 to x1.
void EnterEdge(Search* s, PathNode* e, PathTrapezoid* n, float y, float x0, float x1) {
    // Aims along the straight line from the entry point to the goal and clamps the crossing to the
    // shared stretch. With p = (0, 0), goal = (10, 20) and y = 5, t is 0.25 and x is 2.5; a
    // stretch from 4 to 8 moves the entry to 4.
    const PathPoint& p = e->entry;
    const PathPoint& g = s->goal;
    if (g.y != p.y) {
        const float t = (y - p.y) * MathFastRecipOf(g.y - p.y);
        if (t >= 0) {
            Enter(s, e, n, Clamp(p.x + t * (g.x - p.x), x0, x1), y, p.plane);
            return;
        }
    }
    // The line runs level or leads away from the edge, so the entry blends the points nearest to p
    // and to the goal. With p.x = 0, g.x = 10 and a stretch from 2 to 12, that is 0.9 * 2 + 0.1 *
    // 10 = 2.8.
    const float w = 0.9f, v = 1.0f - 0.9f;
    Enter(s, e, n, w * Clamp(p.x, x0, x1) + v * Clamp(g.x, x0, x1), y, p.plane);
}

// Entry on a portal overlap from A to B.
void EnterSide(Search* s, PathNode* e, PathTrapezoid* n, float ax, float ay, float bx, float by, uint32_t plane) {
    const PathPoint& p = e->entry;
    const PathPoint& g = s->goal;
    const Vec2 dp{g.x - p.x, g.y - p.y}, d{bx - ax, by - ay};
    float r, t;
    if (Vec2LineIntersect(Vec2{p.x, p.y}, dp, Vec2{ax, ay}, d, &r, &t) && t >= 0) {
        const float k = t < 1 ? t : 1;
        Enter(s, e, n, ax + k * d.x, ay + k * d.y, plane);
        return;
    }
    const float inv = MathFastRecipOf(d.x * d.x + d.y * d.y);
    const float u = Clamp(((p.x - ax) * d.x + (p.y - ay) * d.y) * inv, 0, 1);
    const float v = Clamp(((g.x - ax) * d.x + (g.y - ay) * d.y) * inv, 0, 1);
    const float k = 0.9f * u + (1.0f - 0.9f) * v;
    Enter(s, e, n, ax + k * d.x, ay + k * d.y, plane);
}

// The overlap of T's right side with N's left side (right = true), or of
// T's left side with N's right side.
void PortalOverlap(const PathTrapezoid* t, const PathTrapezoid* n, bool right, float* ax, float* ay, float* bx,
                   float* by) {
    // A is the lower of the two tops and B the higher of the two bottoms, each taken from the
    // trapezoid that sets it. If T spans y 0 to 10 and N spans 4 to 20, A is T's corner at 10 and
    // B is N's corner at 4. Sides that do not meet put A below B, which EnterPortal checks.
    if (t->topY >= n->topY) {
        *ax = right ? n->topLeftX : n->topRightX;
        *ay = n->topY;
    } else {
        *ax = right ? t->topRightX : t->topLeftX;
        *ay = t->topY;
    }
    if (t->bottomY > n->bottomY) {
        *bx = right ? t->bottomRightX : t->bottomLeftX;
        *by = t->bottomY;
    } else {
        *bx = right ? n->bottomLeftX : n->bottomRightX;
        *by = n->bottomY;
    }
}

// The number indexes the portals of the plane e was entered on. A portal with flag 4 set, a
// disabled target plane or no link offers nothing; otherwise the trapezoids of the linked run that
// share part of t's side are entered on the linked plane.
void EnterPortal(Search* s, PathNode* e, PathTrapezoid* t, uint16_t number, bool right) {
    if (number == kPathNoPortal) return;
    PathMap* m = MapOf(s->world, e->entry.plane);
    if (!m || number >= m->portalCount) return;
    const PathPortal* portal = &m->portals[number];
    if ((portal->flags & 4) || PathMapIsDisabled(s->world, portal->targetPlane) || !portal->linked) return;
    const PathPortal* linked = portal->linked;
    PathMap* lm = MapOf(s->world, linked->ownerPlane);
    for (uint32_t i = 0; i < linked->trapezoidCount; ++i) {
        PathTrapezoid* n = lm->list[linked->firstTrapezoid + i];
        if (Closed(s->world, n)) continue;
        float ax, ay, bx, by;
        PortalOverlap(t, n, right, &ax, &ay, &bx, &by);
        if (ay >= by) EnterSide(s, e, n, ax, ay, bx, by, linked->ownerPlane);
    }
}

// ---------------------------------------------------------------- funnel

struct Side {
    // One bound of the funnel: a corner point, the trapezoid entered there with its plane, and the
    // offset from the apex. A zero offset means the bound is unset or sits on the apex.
    float          x, y;
    uint32_t       plane;
    PathTrapezoid* trapezoid;
    // Length of world->crossings when this side was made, so that a later corner here can cut off
    // what was recorded beyond it.
    uint32_t       crossings;
    float          dx, dy;
};

// Positive when b lies counter-clockwise of a. A zero vector gives 0, so an unset funnel side
// accepts whatever end comes next.
float Cross(float ax, float ay, float bx, float by) {
    if ((ax == 0 && ay == 0) || (bx == 0 && by == 0)) return 0;
    const float c = ax * by - ay * bx;
    if (c > -0.01f && c < 0.01f) return 0;
    // Small products are judged by the sine of the angle, so nearly parallel directions count as
    // parallel. For (10, 0) and (10, 0.05), c is 0.5 but the sine is about 0.005, which gives 0.
    if (c > -1 && c < 1) {
        const float la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
        const float u = (ax / la) * (by / lb) - (ay / la) * (bx / lb);
        if (u > -0.01f && u < 0.01f) return 0;
    }
    return c;
}

// State of one pass. The apex is the last fixed point of the route, and left and right bound the
// directions still open from it. plane follows the chain step being walked and can differ from
// apexPlane once a portal has been crossed.
struct Funnel {
    PathWorld*     world;
    float          ax, ay;
    uint32_t       apexPlane;
    PathTrapezoid* apexTrapezoid;
    uint32_t       plane;
    Side           left, right;
    float          lastX, lastY;
    int64_t        lastPlane;
    PathPoint*     out;
    uint32_t       count;
    uint32_t       room;
};

// Drops an exact repeat, and lets a point at the same position on another plane replace the
// previous one, so a corner lying on a portal gives one point with the later plane. Once room is
// used up, further points are dropped silently.
void Write(Funnel* f, float x, float y, uint32_t plane, PathTrapezoid* t) {
    if (x == f->lastX && y == f->lastY && int64_t(plane) == f->lastPlane) return;
    f->lastX = x;
    f->lastY = y;
    f->lastPlane = plane;
    const PathPoint p{x, y, plane, PathHandleOf(t)};
    if (f->count > 0 && f->out[f->count - 1].x == x && f->out[f->count - 1].y == y) {
        f->out[f->count - 1] = p;
    } else if (f->count < f->room) {
        f->out[f->count++] = p;
    }
}

// Writes the leg from the apex to q, first adding a point for each pending portal where the leg
// meets it. The apex itself is not written, so the output starts after the start point.
void Emit(Funnel* f, float qx, float qy, uint32_t plane, PathTrapezoid* t) {
    const float sx = qx - f->ax, sy = qy - f->ay;
    for (const PathCrossing& c : f->world->crossings) {
        if (f->count >= f->room) break;
        float px = c.x, py = c.y;
        if (c.dx != 0 || c.dy != 0) {
            float u, v;
            if (!Vec2LineIntersect(Vec2{c.x, c.y}, Vec2{c.dx, c.dy}, Vec2{f->ax, f->ay}, Vec2{sx, sy}, &u, &v)) u = 0;
            // Parallel lines use the portal's first end. A meeting point more than 0.01 outside
            // snaps to the nearer end: u = 1.3 becomes 1, while 1.005 is kept.
            if (u < -0.01f) u = 0;
            else if (u > 1.01f) u = 1;
            px = c.x + u * c.dx;
            py = c.y + u * c.dy;
        }
        Write(f, px, py, c.plane, c.trapezoid);
    }
    f->world->crossings.clear();
    Write(f, qx, qy, plane, t);
}

// Emits the corner and moves the apex onto it.
void Corner(Funnel* f, const Side& corner) {
    // Portals recorded after this corner's side was made belong to a later leg, so they are cut
    // before the leg up to the corner is written.
    if (f->world->crossings.size() > corner.crossings) f->world->crossings.resize(corner.crossings);
    Emit(f, corner.x, corner.y, corner.plane, corner.trapezoid);
    f->ax = corner.x;
    f->ay = corner.y;
    f->apexPlane = corner.plane;
    f->apexTrapezoid = corner.trapezoid;
    f->plane = corner.plane;
    f->left.dx = f->left.dy = f->right.dx = f->right.dy = 0;
}

// o is the trapezoid beyond the edge. For a portal, f->plane and the crossings list must be
// updated first, because the side records both.
Side Make(Funnel* f, float x, float y, PathTrapezoid* o) {
    return Side{x, y, f->plane, o, static_cast<uint32_t>(f->world->crossings.size()), x - f->ax, y - f->ay};
}

bool IsNeighbour(PathTrapezoid* const (&links)[2], const PathTrapezoid* o) { return links[0] == o || links[1] == o; }

bool InRun(PathWorld* world, const PathPortal* linked, const PathTrapezoid* o) {
    if (!linked) return false;
    PathMap* lm = MapOf(world, linked->ownerPlane);
    for (uint32_t i = 0; i < linked->trapezoidCount; ++i)
        if (lm->list[linked->firstTrapezoid + i] == o) return true;
    return false;
}

const PathPortal* PortalIn(Funnel* f, uint16_t number) {
    if (number == kPathNoPortal) return nullptr;
    PathMap* m = MapOf(f->world, f->plane);
    ASSERT_AT(m && number < m->portalCount, kSource, __LINE__);
    return m->portals[number].linked;
}

// Runs the pass from `first` towards `target` (in `targetNode`'s trapezoid).
uint32_t RunFunnel(PathWorld* world, PathNode* first, PathNode* targetNode, const PathPoint& target,
                   const PathPoint& start, uint32_t n, PathPoint* out) {
    // Expects a chain already turned round by Reverse, so h->parent is the next trapezoid towards
    // the target. Corners send the walk back through nodeTable, so this must finish before
    // ClearSearch, and the loop needs kFunnelSteps because the chain's length does not bound it.
    Funnel f{};
    f.world = world;
    f.ax = first->entry.x;
    f.ay = first->entry.y;
    f.apexPlane = first->entry.plane;
    f.apexTrapezoid = PathTrapezoidOf(world, first->entry.trapezoid);
    f.plane = f.apexPlane;
    f.left = Side{f.ax, f.ay, f.plane, f.apexTrapezoid, 0, 0, 0};
    f.right = f.left;
    f.lastX = f.lastY = kInf;
    f.lastPlane = -1;
    f.out = out;
    f.room = n;
    world->crossings.clear();
    PathTrapezoid* targetTrapezoid = PathTrapezoidOf(world, target.trapezoid);

    PathNode* h = first;
    for (uint32_t steps = 1;; ++steps) {
        if (steps >= kFunnelSteps) {
            if (!PathIsPlayback()) {
                uint32_t sx, sy, tx, ty;
                std::memcpy(&sx, &start.x, 4);
                std::memcpy(&sy, &start.y, 4);
                std::memcpy(&tx, &target.x, 4);
                std::memcpy(&ty, &target.y, 4);
                LogMsgA(LOG_LEVEL_NOTICE, "PathFind: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x,%d)",
                        int(PathCurrentMapId()), sx, sy, int(start.plane), tx, ty, int(target.plane));
            }
            break;  // the points gathered so far stand
        }
        if (!h) break;  // a corner off the chain: the points so far stand
        PathTrapezoid* m = PathTrapezoidOf(world, h->entry.trapezoid);
        if (h->parent && h != targetNode) {
            // Finds the edge between m and the next trapezoid o and orders its ends as seen when
            // walking through: going up, left is the smaller x; going down, the larger x; going
            // right, the upper end; going left, the lower end. The narrowing below depends on
            // this.
            PathTrapezoid* o = PathTrapezoidOf(world, h->parent->entry.trapezoid);
            float lx, ly, rx, ry;
            const PathPortal* link;
            if (IsNeighbour(m->top, o)) {
                lx = std::fmax(m->topLeftX, o->bottomLeftX), ly = m->topY;
                rx = std::fmin(m->topRightX, o->bottomRightX), ry = m->topY;
            } else if (IsNeighbour(m->bottom, o)) {
                lx = std::fmin(m->bottomRightX, o->topRightX), ly = m->bottomY;
                rx = std::fmax(m->bottomLeftX, o->topLeftX), ry = m->bottomY;
            } else if (InRun(world, link = PortalIn(&f, m->rightPortal), o)) {
                float ax, ay, bx, by;
                PortalOverlap(m, o, true, &ax, &ay, &bx, &by);
                f.plane = link->ownerPlane;
                // The whole overlap is stored, not a point, because where the route crosses it is
                // known only when Emit has both ends of the leg.
                world->crossings.push_back(PathCrossing{ax, ay, bx - ax, by - ay, f.plane, o});
                lx = ax, ly = ay, rx = bx, ry = by;
            } else if (InRun(world, link = PortalIn(&f, m->leftPortal), o)) {
                float ax, ay, bx, by;
                PortalOverlap(m, o, false, &ax, &ay, &bx, &by);
                f.plane = link->ownerPlane;
                world->crossings.push_back(PathCrossing{ax, ay, bx - ax, by - ay, f.plane, o});
                lx = bx, ly = by, rx = ax, ry = ay;
            } else {
                if (!PathIsPlayback()) LogMsgA(LOG_LEVEL_NOTICE, "Next pathing trapezoid not found");
                break;
            }
            // Narrowing.
            const float ax = lx - f.ax, ay = ly - f.ay, bx = rx - f.ax, by = ry - f.ay;
            // A new end is taken only if it does not widen the funnel. With the old left at (-5,
            // 10) from the apex, a new left at (-2, 10) gives -2 * 10 - 10 * -5 = 30, so it is
            // taken. The right side is the mirror case.
            const Side l = Cross(ax, ay, f.left.dx, f.left.dy) >= 0 ? Make(&f, lx, ly, o) : f.left;
            const Side r = Cross(bx, by, f.right.dx, f.right.dy) > 0 ? f.right : Make(&f, rx, ry, o);
            if ((f.left.dx != 0 || f.left.dy != 0) && Cross(l.dx, l.dy, r.dx, r.dy) > 0) {
                const bool leftMoved = l.x != f.left.x || l.y != f.left.y;
                const bool rightMoved = r.x != f.right.x || r.y != f.right.y;
                Side corner;
                if (leftMoved && rightMoved) {
                    const float dl = (l.x - f.ax) * (l.x - f.ax) + (l.y - f.ay) * (l.y - f.ay);
                    const float dr = (r.x - f.ax) * (r.x - f.ax) + (r.y - f.ay) * (r.y - f.ay);
                    corner = dr <= dl ? f.right : f.left;
                } else if (leftMoved) {
                    // The left side swung past the standing right one, so no straight line gets
                    // through and the route bends at the right corner. The walk resumes at the
                    // trapezoid entered there and narrows again from the new apex.
                    f.left = f.right;
                    corner = f.right;
                    h = NodeOf(world, corner.trapezoid);
                } else {
                    f.right = f.left;
                    corner = f.left;
                    h = NodeOf(world, corner.trapezoid);
                }
                Corner(&f, corner);
                continue;
            }
            f.left = l;
            f.right = r;
            h = h->parent;
            continue;
        }
        // Final step towards the target.
        const float dx = target.x - f.ax, dy = target.y - f.ay;
        // A target between both sides can be reached straight from the apex. Otherwise the side it
        // lies beyond becomes a corner, and the walk goes back to it.
        const bool insideLeft = Cross(dx, dy, f.left.dx, f.left.dy) >= 0;
        if (insideLeft && !(Cross(dx, dy, f.right.dx, f.right.dy) > 0)) {
            Emit(&f, target.x, target.y, target.plane, targetTrapezoid);
            break;
        }
        Side corner;
        if (insideLeft) {
            f.left = f.right;
            corner = f.right;
        } else {
            f.right = f.left;
            corner = f.left;
        }
        h = NodeOf(world, corner.trapezoid);
        Corner(&f, corner);
    }
    return f.count;
}

// Reverses the parent chain ending at `last`; returns the first node.
PathNode* Reverse(PathNode* last) {
    // Afterwards parent means next, and other nodes may hang on links that no longer lead to the
    // start, so the search cannot continue after this.
    PathNode* next = nullptr;
    PathNode* n = last;
    for (;;) {
        PathNode* parent = n->parent;
        n->parent = next;
        if (!parent) return n;
        next = n;
        n = parent;
    }
}

}  // namespace

// Returns 0 for a point inside. The height test is strict, so points level with the top or bottom
// edge go through the segment distances. For a square from (0, 0) to (10, 10), the point (13, 5)
// gives 9.
float PathTrapezoidDistanceSq(const PathTrapezoid& t, float x, float y) {
    if (t.bottomY < y && y < t.topY) {
        const float lx = t.bottomLeftX - t.topLeftX, ly = t.bottomY - t.topY;
        const float rx = t.bottomRightX - t.topRightX, ry = t.bottomY - t.topY;
        const float cl = lx * (y - t.topY) - ly * (x - t.topLeftX);
        const float cr = rx * (y - t.topY) - ry * (x - t.topRightX);
        if (cl >= 0 && cr <= 0) return 0;
    }
    float best = SegmentDistSq(x, y, t.topLeftX, t.topY, t.topRightX - t.topLeftX, 0);
    const float e1 = SegmentDistSq(x, y, t.topRightX, t.topY, t.bottomRightX - t.topRightX, t.bottomY - t.topY);
    const float e2 = SegmentDistSq(x, y, t.bottomRightX, t.bottomY, t.bottomLeftX - t.bottomRightX, 0);
    const float e3 = SegmentDistSq(x, y, t.bottomLeftX, t.bottomY, t.topLeftX - t.bottomLeftX, t.topY - t.bottomY);
    if (e1 < best) best = e1;
    if (e2 < best) best = e2;
    if (e3 < best) best = e3;
    return best;
}

// Descends the lookup graph to the leaf holding p. A point exactly on a dividing element queues
// both children, and the second is tried if the first leads to nothing. Gives null for an unknown
// plane, when no leaf is reached, or at the pass limit.
PathTrapezoid* FindTrapezoid(PathWorld* world, const PathPoint& p) {
    PathMap* m = MapOf(world, p.plane);
    if (!m) return nullptr;
    auto& stack = world->lookupStack;
    stack.clear();
    stack.push_back(m->root);
    uint32_t passes = 0;
    while (!stack.empty()) {
        if (++passes > kPassLimit) {
            LogMsgA(LOG_LEVEL_NOTICE, "Path: FindTrapezoid loop count exceeded");
            stack.clear();
            return nullptr;
        }
        PathLookupNode* n = stack.back();
        stack.pop_back();
        if (!n) continue;
        switch (n->kind) {
        case PATH_NODE_LEAF:
            stack.clear();
            return n->trapezoid;
        case PATH_NODE_POINT: {
            const float d = p.y - n->y;
            if (d > 0) {
                stack.push_back(n->a);
            } else if (d < 0) {
                stack.push_back(n->b);
            } else {
                const float e = p.x - n->x;
                if (e > 0) {
                    stack.push_back(n->a);
                } else if (e < 0) {
                    stack.push_back(n->b);
                } else {
                    stack.push_back(n->b);
                    stack.push_back(n->a);
                }
            }
            break;
        }
        case PATH_NODE_LINE: {
            // Positive when p lies left of the line's direction. For a line from (0, 0) with
            // direction (0, 10), p = (3, 5) gives 5 * 0 - 3 * 10 = -30, so a is followed.
            const float c = (p.y - n->y) * n->dx - (p.x - n->x) * n->dy;
            if (c > 0) {
                stack.push_back(n->b);
            } else if (c < 0) {
                stack.push_back(n->a);
            } else {
                stack.push_back(n->a);
                stack.push_back(n->b);
            }
            break;
        }
        default:
            ASSERT_AT(false, kSource, __LINE__);
        }
    }
    return nullptr;
}

// Finds the trapezoid holding p, or else the closest one within the buffer. Both branches are
// followed wherever p lies within 50 units of a dividing element, so several leaves can be
// compared.
PathTrapezoid* FindBufferTrapezoid(PathWorld* world, const PathPoint& p) {
    PathMap* m = MapOf(world, p.plane);
    if (!m) return nullptr;
    // visited is shared scratch: nodes left in it from an earlier call would be skipped here, so
    // it is cleared again before returning.
    ASSERT_AT(world->visited.empty(), kSource, __LINE__);
    auto& stack = world->lookupStack;
    stack.clear();
    stack.push_back(m->root);
    float best = kInf;
    PathTrapezoid* candidate = nullptr;
    uint32_t passes = 0;
    while (!stack.empty()) {
        if (++passes > kPassLimit) {
            LogMsgA(LOG_LEVEL_NOTICE, "Path: FindBufferTrapezoid loop count exceeded");
            candidate = nullptr;
            break;
        }
        PathLookupNode* n = stack.back();
        stack.pop_back();
        if (!n || !world->visited.insert(n->id).second) continue;
        if (n->kind == PATH_NODE_POINT) {
            const float d = p.y - n->y;
            if (d > kBuffer) {
                stack.push_back(n->a);
            } else {
                stack.push_back(n->b);
                if (d >= -kBuffer) stack.push_back(n->a);
            }
        } else if (n->kind == PATH_NODE_LINE) {
            const float s =
                ((p.y - n->y) * n->dx - (p.x - n->x) * n->dy) * MathFastInvSqrtOf(n->dx * n->dx + n->dy * n->dy);
            if (s > kBuffer) {
                stack.push_back(n->b);
            } else {
                stack.push_back(n->a);
                if (s >= -kBuffer) stack.push_back(n->b);
            }
        } else if (n->kind == PATH_NODE_LEAF) {
            const float q = PathTrapezoidDistanceSq(*n->trapezoid, p.x, p.y);
            // Nothing can be closer than a trapezoid that holds the point. The kinds are tested
            // with if, not switch, so this break leaves the loop.
            if (q == 0) {
                candidate = n->trapezoid;
                break;
            }
            if (q < best && q < kBuffer * kBuffer) {
                best = q;
                candidate = n->trapezoid;
            }
        } else {
            ASSERT_AT(false, kSource, __LINE__);
        }
    }
    stack.clear();
    world->visited.clear();
    return candidate;
}

namespace {

// The nearest point of t to (x, y), ends of wide edges pulled 0.01 inwards.
void NearestPoint(const PathTrapezoid& t, float x, float y, float* ox, float* oy) {
    float tl = t.topLeftX, tr = t.topRightX, bl = t.bottomLeftX, br = t.bottomRightX;
    if (tr - tl >= 0.02f) tl += 0.01f, tr -= 0.01f;
    if (br - bl >= 0.02f) bl += 0.01f, br -= 0.01f;
    float bestX = Clamp(x, tl, tr), bestY = t.topY;
    float best = (bestX - x) * (bestX - x) + (bestY - y) * (bestY - y);
    auto consider = [&](float cx, float cy) {
        const float q = (cx - x) * (cx - x) + (cy - y) * (cy - y);
        if (q < best) {
            best = q;
            bestX = cx;
            bestY = cy;
        }
    };
    consider(Clamp(x, bl, br), t.bottomY);
    auto side = [&](float ax, float ay, float bx, float by) {
        const float dx = bx - ax, dy = by - ay;
        const float len = dx * dx + dy * dy;
        float s = 0;
        if (len != 0) s = Clamp(((x - ax) * dx + (y - ay) * dy) / len, 0, 1);
        consider(ax + s * dx, Clamp(ay + s * dy, t.bottomY, t.topY));
    };
    // For a square from (0, 0) to (10, 10) and the point (-5, 5), the left side wins with (0.01,
    // 5). On a tie the earlier candidate stays.
    side(tr, t.topY, br, t.bottomY);
    side(tl, t.topY, bl, t.bottomY);
    *ox = bestX;
    *oy = bestY;
}

}  // namespace

// An exact hit keeps the coordinates, and a near miss moves them to the nearest point of the
// trapezoid found. With neither, out gets the input with handle 0 and the result is null.
PathTrapezoid* PathLocatePoint(PathWorld* world, const PathPoint& in, PathPoint* out) {
    PathPoint p = in;
    PathTrapezoid* t = FindTrapezoid(world, in);
    if (t) {
        p.trapezoid = PathHandleOf(t);
    } else if ((t = FindBufferTrapezoid(world, in))) {
        NearestPoint(*t, in.x, in.y, &p.x, &p.y);
        p.trapezoid = PathHandleOf(t);
    } else {
        p.trapezoid = 0;
    }
    *out = p;
    return t;
}

bool PathIsOnMap(PathWorld* world, const PathPoint& p) {
    PathPoint out;
    return PathLocatePoint(world, p, &out) != nullptr;
}

bool PathIsPointClear(PathWorld* world, const float rect[4], const PathPoint& p) {
    PathPoint out;
    if (!PathLocatePoint(world, p, &out) || out.x != p.x || out.y != p.y) return false;
    return !PathObstacleHitPoint(world->set->obstacles, rect, p.x, p.y);
}

// Tries three answers in turn: a route into the goal's trapezoid, a route into a reached trapezoid
// that covers the goal's x and y, and last a straight walk from the start towards the goal. If
// start and goal share a trapezoid, the goal is the single point.
void PathFindRoute(PathWorld* world, const PathPoint& start, const PathPoint& goalIn, float limit, uint32_t n,
                   uint32_t* count, PathPoint* out) {
    ASSERT_AT(n != 0 && count && out, kSource, __LINE__);
    *count = 0;
    // The start may lie inside the buffer zone, yet the route still begins at its given
    // coordinates. No node exists yet, so the early returns need no ClearSearch.
    PathTrapezoid* startTrapezoid = FindBufferTrapezoid(world, start);
    if (!startTrapezoid) return;
    PathPoint goal;
    PathTrapezoid* goalTrapezoid = PathLocatePoint(world, goalIn, &goal);
    if (goalTrapezoid == startTrapezoid) {
        out[0] = goal;
        *count = 1;
        return;
    }
    Search s{world, goal, limit};
    PathNode* first = NewNode(world, startTrapezoid);
    first->cost = 0;
    first->key = -0.0f;
    first->entry = PathPoint{start.x, start.y, start.plane, PathHandleOf(startTrapezoid)};
    HeapPush(world->open, first);
    float best = kInf;
    PathTrapezoid* bestTrapezoid = nullptr;
    uint32_t bestPlane = 0;
    bool done = false;
    while (!world->open.empty()) {
        PathNode* e = HeapPop(world->open);
        e->closed = true;
        PathTrapezoid* t = PathTrapezoidOf(world, e->entry.trapezoid);
        // Tested when a node leaves the heap, not when it is queued, so a cheaper way in can still
        // replace the first one found. A null goalTrapezoid matches nothing, and the search runs
        // until the heap is empty.
        if (t == goalTrapezoid) {
            PathNode* head = Reverse(e);
            *count = RunFunnel(world, head, e, goal, start, n, out);
            done = true;
            break;
        }
        // The distance uses x and y only, so 0 means this trapezoid covers the goal's position,
        // perhaps on another plane.
        const float q = PathTrapezoidDistanceSq(*t, goal.x, goal.y);
        if (q < best) {
            best = q;
            bestTrapezoid = t;
            bestPlane = e->entry.plane;
        }
        for (PathTrapezoid* nb : t->top) {
            if (!nb || Closed(world, nb)) continue;
            EnterEdge(&s, e, nb, nb->bottomY, std::fmax(t->topLeftX, nb->bottomLeftX),
                      std::fmin(t->topRightX, nb->bottomRightX));
        }
        for (PathTrapezoid* nb : t->bottom) {
            if (!nb || Closed(world, nb)) continue;
            EnterEdge(&s, e, nb, nb->topY, std::fmax(t->bottomLeftX, nb->topLeftX),
                      std::fmin(t->bottomRightX, nb->topRightX));
        }
        EnterPortal(&s, e, t, t->leftPortal, false);
        EnterPortal(&s, e, t, t->rightPortal, true);
    }
    if (!done) {
        if (bestTrapezoid && best == 0) {
            PathNode* last = NodeOf(world, bestTrapezoid);
            const PathPoint target{goal.x, goal.y, bestPlane, PathHandleOf(bestTrapezoid)};
            PathNode* head = Reverse(last);
            *count = RunFunnel(world, head, last, target, start, n, out);
        } else {
            const float dx = goalIn.x - start.x, dy = goalIn.y - start.y;
            const float lengthSq = dx * dx + dy * dy;
            const float inv = lengthSq > 0 ? MathFastInvSqrtOf(lengthSq) : 0;
            const float dir[2] = {dx * inv, dy * inv};
            // Nodes and crossings are given back before the walk uses the same world; the call at
            // the end then finds empty lists.
            ClearSearch(world);
            PathWalkDirection(world, start, dir, limit, true, n, count, out);
        }
    }
    ClearSearch(world);
}
