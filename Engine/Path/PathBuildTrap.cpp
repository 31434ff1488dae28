// Insertion of a plane's walls into the trapezoidal map and its lookup tree:
// the incremental construction sweeping along y, without shuffling, with a
// tolerance of 0.01 on y comparisons. The segment tree first cuts every wall
// at its meetings with the walls before it; each piece is then threaded
// through the trapezoids it crosses.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PathBuildInternal.h"
#include "Engine/Services/MsProgress.h"

namespace {
// Grows a map that starts as one unbounded trapezoid by adding walls one at a time, then hands it
// to pruning and portal resolution. Each wall piece first gets a trapezoid corner at both of its
// ends, and Thread then halves every trapezoid between them and merges halves that share both
// sides. The live trapezoid list and the lookup graph change together: a live trapezoid has one
// leaf, and a leaf whose trapezoid is split becomes an inner node in place, so its parents need no
// update. A failure sets a flag in the builder that stops the later steps.
const char kSource[] = "PathBuild";
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double TOL = kPathBuildTol;

using Trap = IPath::IBuild::Trapezoid;
using Node = IPath::IBuild::QueryNodeContainer;
using IPath::CVertex;

Node* NewNode(PathBuilder* b, uint8_t kind) {
    Node* n = b->nodePool.Alloc();
    n->kind = kind;
    n->number = ++b->nodeIds;
    ++b->nodeCount;
    return n;
}

Node* NewLeaf(PathBuilder* b, Trap* t) {
    Node* n = NewNode(b, IPath::IBuild::NODE_LEAF);
    n->trapezoid = t;
    t->leaf = n;
    return n;
}

// Appends to the live list. Neighbour links, leaf and next are not set here, so the code counts on
// the pool handing out cleared records.
Trap* NewTrap(PathBuilder* b) {
    Trap* t = b->trapPool.Alloc();
    t->id = ++b->trapIds;
    t->live = true;
    t->leftPortal = t->rightPortal = 0xFFFF;
    t->prev = b->last;
    if (b->last) {
        b->last->next = t;
    } else {
        b->first = t;
    }
    b->last = t;
    ++b->trapCount;
    return t;
}

bool Flat(const PathBuildSegment* s) { return std::fabs(s->ly - s->uy) <= TOL; }

// Shapes t from its sides and its top and bottom points.
void Shape(Trap* t, const PathBuildSegment* left, const PathBuildSegment* right, double tx, double ty, double bx,
           double by) {
    t->left = left;
    t->right = right;
    t->topX = tx;
    t->topY = ty;
    t->bottomX = bx;
    t->bottomY = by;
    if (!left) {
        t->topLeftX = t->bottomLeftX = -kInf;
    } else if (Flat(left)) {
        // A flat wall has no single x at a given height, so the corner takes the x of the top or
        // bottom point. For a wall from (5,3) to (2,3) between those two points, the top corner is
        // at 5 and the bottom one at 2.
        t->topLeftX = tx;
        t->bottomLeftX = bx;
    } else {
        t->topLeftX = PathBuildEdgeX(*left, ty);
        t->bottomLeftX = PathBuildEdgeX(*left, by);
    }
    if (!right) {
        t->topRightX = t->bottomRightX = kInf;
    } else if (Flat(right)) {
        t->topRightX = tx;
        t->bottomRightX = bx;
    } else {
        t->topRightX = PathBuildEdgeX(*right, ty);
        t->bottomRightX = PathBuildEdgeX(*right, by);
    }
}

bool WithinX(double x, double lo, double hi) { return lo - TOL <= x && x <= hi + TOL; }

// True when p passes through t's bottom edge. Points within 0.01 in y are ordered by x, the larger
// x counting as higher, so an end level with the bottom point still falls on one side. A bottom at
// minus infinity fails the test on p.ly before PathBuildEdgeX is asked for an x there.
bool CrossesBottom(const PathBuildSegment& p, const Trap* t) {
    const double yb = t->bottomY;
    if (!(std::fabs(p.ly - p.uy) > TOL)) return false;
    if (!(std::fabs(p.uy - yb) > TOL ? p.uy >= yb : p.ux > t->bottomX)) return false;
    if (!(std::fabs(p.ly - yb) > TOL ? p.ly <= yb : p.lx < t->bottomX)) return false;
    return WithinX(PathBuildEdgeX(p, yb), t->bottomLeftX, t->bottomRightX);
}

bool CrossesTop(const PathBuildSegment& p, const Trap* t) {
    const double yt = t->topY;
    if (!(std::fabs(p.ly - p.uy) > TOL)) return false;
    if (!(std::fabs(p.ly - yt) > TOL ? p.uy >= yt : p.lx < t->topX)) return false;
    if (!(std::fabs(p.uy - yt) > TOL ? p.ly <= yt : p.lx > t->topX)) return false;
    return WithinX(PathBuildEdgeX(p, yt), t->topLeftX, t->topRightX);
}

// The top is exclusive and the bottom inclusive, with ends near the bottom height ordered by x. A
// point exactly on a side wall counts as inside.
bool HoldsUpper(const PathBuildSegment& p, const Trap* t) {
    if (!(p.uy < t->topY)) return false;
    if (!(std::fabs(p.uy - t->bottomY) > TOL ? p.uy >= t->bottomY : p.ux >= t->bottomX)) return false;
    if (t->left && PathBuildSideOf(*t->left, p.ux, p.uy) < 0) return false;
    if (t->right && PathBuildSideOf(*t->right, p.ux, p.uy) > 0) return false;
    return true;
}

bool Enters(const PathBuildSegment& p, const Trap* t) {
    return CrossesTop(p, t) || CrossesBottom(p, t) || HoldsUpper(p, t);
}

Trap* FindTop(PathBuilder* b, const PathBuildSegment& p) {
    // The search starts a tenth of the way along the wall, since the end itself may be a corner
    // shared by several trapezoids. A wall from (0,10) to (5,0) is looked up at (0.5, 9), and the
    // walk then climbs towards the end.
    const double ox = 0.1 * p.dx, oy = 0.1 * p.dy;
    Trap* t = PathBuildLocate(b, p.ux + ox, p.uy + oy);
    for (uint32_t steps = 0; t && steps <= b->trapCount; ++steps) {
        Trap* next = nullptr;
        if (t->upper[0] && t->upper[1]) {
            for (Trap* u : t->upper)
                if (!next && CrossesBottom(p, u)) next = u;
            for (Trap* u : t->upper)
                if (!next && CrossesTop(p, u)) next = u;
            for (Trap* u : t->upper)
                if (!next && HoldsUpper(p, u)) next = u;
        } else if (t->upper[0] && Enters(p, t->upper[0])) {
            next = t->upper[0];
        }
        if (!next) return t;
        // If the next trapezoid starts exactly at p's upper end, it counts as above and t is
        // returned. Its top point is then already the wall end, and InsertPiece needs no split.
        const bool above = std::fabs(next->bottomY - p.uy) > TOL ? next->bottomY > p.uy : next->bottomX >= p.ux;
        if (above) return t;
        t = next;
    }
    return nullptr;  // a cycle of links: the map is inconsistent
}

Trap* FindBottom(PathBuilder* b, const PathBuildSegment& p) {
    // Mirrors FindTop from the lower end: the wall from (0,10) to (5,0) is looked up at (4.5, 1)
    // and followed downwards. The walk stops before a trapezoid whose top lies below p's lower
    // end, or level with it and not further right.
    const double ox = 0.1 * p.dx, oy = 0.1 * p.dy;
    Trap* t = PathBuildLocate(b, p.lx - ox, p.ly - oy);
    for (uint32_t steps = 0; t && steps <= b->trapCount; ++steps) {
        Trap* next = nullptr;
        if (t->lower[0] && t->lower[1]) {
            for (Trap* d : t->lower)
                if (!next && CrossesTop(p, d)) next = d;
            for (Trap* d : t->lower)
                if (!next && CrossesBottom(p, d)) next = d;
            for (Trap* d : t->lower)
                if (!next && HoldsUpper(p, d)) next = d;
        } else if (t->lower[0] && Enters(p, t->lower[0])) {
            next = t->lower[0];
        }
        if (!next) return t;
        const bool reaches = std::fabs(next->topY - p.ly) > TOL ? next->topY >= p.ly : next->topX > p.lx;
        if (!reaches) return t;
        t = next;
    }
    return nullptr;  // a cycle of links: the map is inconsistent
}

bool Zero(double a, double b) { return std::fabs(a - b) <= TOL; }

void SetPair(Trap** pair, Trap* a, Trap* c) {
    pair[0] = a;
    pair[1] = c;
    PathBuildNormalise(pair);
}

// The links of one end (top when `top`) of the last or first record of a
// thread, towards the trapezoids beyond the crossed one.
void LinkEnd(Trap* t, Trap* l, Trap* r, bool top) {
    Trap** tp = top ? t->upper : t->lower;
    Trap** lp = top ? l->upper : l->lower;
    Trap** rp = top ? r->upper : r->lower;
    const bool lz = top ? Zero(l->topLeftX, l->topRightX) : Zero(l->bottomLeftX, l->bottomRightX);
    const bool rz = top ? Zero(r->topLeftX, r->topRightX) : Zero(r->bottomLeftX, r->bottomRightX);
    Trap* n0 = tp[0];
    Trap* n1 = tp[1];
    // A half that is pinched to a point at this end touches nothing beyond it, so the other half
    // takes all the links. If both have width, the left half gets the first neighbour and the
    // right half the second, or the same one when there is just one.
    if (lz) {
        SetPair(lp, nullptr, nullptr);
        if (!rz) {
            SetPair(rp, n0, n1);
        } else {
            SetPair(rp, nullptr, nullptr);
        }
    } else if (rz) {
        SetPair(lp, n0, n1);
        SetPair(rp, nullptr, nullptr);
    } else {
        SetPair(lp, n0, nullptr);
        SetPair(rp, n1 ? n1 : n0, nullptr);
    }
    // Back links in the neighbours beyond.
    if (n0 && n1) {
        // With two neighbours beyond, the ones that a half now names get that half in their first
        // slot, replacing t.
        Trap* named[2][2] = {{lp[0], lp[1]}, {rp[0], rp[1]}};
        Trap* owners[2] = {l, r};
        for (int k = 0; k < 2; ++k)
            for (Trap* target : named[k]) {
                if (!target) continue;
                Trap** back = top ? target->lower : target->upper;
                back[0] = owners[k];
                PathBuildNormalise(back);
            }
    } else if (n0) {
        Trap** back = top ? n0->lower : n0->upper;
        // The single neighbour knew only t, so the halves that have width take its place, left
        // before right. If it has two links, only the slot that names t changes.
        if (back[0] && !back[1]) {
            if (lz) {
                SetPair(back, rz ? nullptr : r, nullptr);
            } else {
                SetPair(back, l, rz ? nullptr : r);
            }
        } else if (back[0] == t) {
            if (lz) {
                SetPair(back, back[1], nullptr);
            } else {
                back[0] = l;
            }
        } else if (back[1] == t) {
            back[1] = rz ? nullptr : r;
            PathBuildNormalise(back);
        }
    }
}
}  // namespace

void PathBuildFail(PathBuilder* b, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogMsgA(LOG_LEVEL_ERROR, "%s", text);
    // The flag is never cleared here; the insertion loops and PathBuilderRun test it before going
    // on.
    b->failed = 1;
}

double PathBuildEdgeX(const PathBuildSegment& s, double y) {
    // The exact ends are returned without arithmetic, which also keeps a horizontal wall from
    // dividing by zero at its own height. Between them x is interpolated: from (0,10) to (5,0) at
    // y 4, t is 0.6 and x is 3.
    if (y == s.uy) return s.ux;
    if (y == s.ly) return s.lx;
    ASSERT_AT(s.dy != 0, kSource, __LINE__);
    const double t = (y - s.uy) / s.dy;
    return s.ux + t * s.dx;
}

double PathBuildSideOf(const PathBuildSegment& s, double px, double py) {
    // Positive to the right of the wall, negative to the left, zero on its line. For a wall from
    // (0,10) down to (0,0) the point (3,5) gives 30. For a flat wall, whose upper end has the
    // larger x, points above count as left.
    return (py - s.uy) * s.dx - (px - s.ux) * s.dy;
}

// Coordinates are cut to hundredths towards zero, so 1.239 becomes 1.23, while 1.229 and 1.231 end
// up in different vertices. Going through int32_t turns small negatives into plain 0, so they hash
// like small positives. The scaled value must fit 32 bits, which limits coordinates to about 21
// million.
void PathBuildVertexKey(double x, double y, double* xq, double* yq, uint32_t* hash) {
    *xq = 0.01 * double(int32_t(100.0 * x));
    *yq = 0.01 * double(int32_t(100.0 * y));
    double key[2] = {*xq, *yq};
    *hash = HashBytes(key, sizeof key);
}

CVertex* PathBuildFindVertex(const PathBuilder* b, double x, double y) {
    double xq, yq;
    uint32_t hash;
    PathBuildVertexKey(x, y, &xq, &yq, &hash);
    return HashFind<CVertex>(&b->vertices, hash, [&](const CVertex* v) { return v->x == xq && v->y == yq; });
}

CVertex* PathBuildAddVertex(PathBuilder* b, double x, double y) {
    double xq, yq;
    uint32_t hash;
    PathBuildVertexKey(x, y, &xq, &yq, &hash);
    CVertex* v = HashFind<CVertex>(&b->vertices, hash, [&](const CVertex* c) { return c->x == xq && c->y == yq; });
    if (v) return v;
    v = b->vertexPool.Alloc();
    v->x = xq;
    v->y = yq;
    HashAdd(&b->vertices, v, hash);
    ++b->vertexCount;
    return v;
}

// Keeps the rule that a lone link sits in slot 0 and that the two slots never name the same
// trapezoid. LinkEnd and the searches rely on it when they take a filled slot 1 to mean two
// neighbours.
void PathBuildNormalise(Trap** pair) {
    if (!pair[0] && pair[1]) {
        pair[0] = pair[1];
        pair[1] = nullptr;
    }
    if (pair[0] && pair[0] == pair[1]) pair[1] = nullptr;
}

// Passing null as `to` removes the link, and a link left in slot 1 then moves to slot 0.
void PathBuildRelink(Trap** pair, const Trap* from, Trap* to) {
    for (int i = 0; i < 2; ++i)
        if (pair[i] == from) pair[i] = to;
    PathBuildNormalise(pair);
}

// Only takes t off the live list; neighbours and leaf are the caller's to update first or soon
// after.
void PathBuildFreeTrapezoid(PathBuilder* b, Trap* t) {
    ASSERT_AT(t->live, kSource, __LINE__);
    t->live = false;
    if (t->prev) {
        t->prev->next = t->next;
    } else {
        b->first = t->next;
    }
    if (t->next) {
        t->next->prev = t->prev;
    } else {
        b->last = t->prev;
    }
    t->prev = t->next = nullptr;
    --b->trapCount;
}

void PathBuildFreeNode(PathBuilder* b, Node* n) {
    n->flags |= IPath::IBuild::NODE_DEAD;
    n->a = n->b = nullptr;
    --b->nodeCount;
}

Trap* PathBuildLocate(const PathBuilder* b, double x, double y) {
    const Node* n = b->root;
    while (n) {
        switch (n->kind) {
            case IPath::IBuild::NODE_LEAF:
                return n->trapezoid && n->trapezoid->live ? n->trapezoid : nullptr;
            case IPath::IBuild::NODE_POINT:
                // At equal heights a larger or equal x counts as above, so the split point itself
                // belongs to the upper part.
                n = (y > n->y || (y == n->y && x >= n->x)) ? n->a : n->b;
                break;
            default:
                n = PathBuildSideOf(n->segment, x, y) > 0 ? n->b : n->a;
                break;
        }
    }
    return nullptr;
}

// Both parts keep the side walls of t and meet at q, with one link each way. The neighbours above
// are pointed at the upper part and those below at the lower one before t leaves the list.
void PathBuildSplitAtPoint(PathBuilder* b, Trap* t, double qx, double qy, Trap** upper, Trap** lower) {
    Trap* u = NewTrap(b);
    Trap* d = NewTrap(b);
    Shape(u, t->left, t->right, t->topX, t->topY, qx, qy);
    Shape(d, t->left, t->right, qx, qy, t->bottomX, t->bottomY);
    u->upper[0] = t->upper[0];
    u->upper[1] = t->upper[1];
    u->lower[0] = d;
    d->upper[0] = u;
    d->lower[0] = t->lower[0];
    d->lower[1] = t->lower[1];
    for (Trap* n : t->upper)
        if (n) PathBuildRelink(n->lower, t, u);
    for (Trap* n : t->lower)
        if (n) PathBuildRelink(n->upper, t, d);
    Node* node = t->leaf;
    node->kind = IPath::IBuild::NODE_POINT;
    node->trapezoid = nullptr;
    node->x = qx;
    node->y = qy;
    node->a = NewLeaf(b, u);
    node->b = NewLeaf(b, d);
    t->leaf = nullptr;
    PathBuildFreeTrapezoid(b, t);
    if (upper) *upper = u;
    if (lower) *lower = d;
}

namespace {
// Extends x upwards over y, which must lie directly above it between the same two walls. x keeps
// its bottom, its leaf and its id. No inner node names y's leaf yet, because Thread fills in the
// children only with surviving leaves.
void MergePair(PathBuilder* b, Trap* x, Trap* y) {
    x->topLeftX = y->topLeftX;
    x->topRightX = y->topRightX;
    x->topX = y->topX;
    x->topY = y->topY;
    x->upper[0] = y->upper[0];
    x->upper[1] = y->upper[1];
    for (Trap* n : y->upper)
        if (n) PathBuildRelink(n->lower, y, x);
    PathBuildFreeNode(b, y->leaf);
    y->leaf = nullptr;
    PathBuildFreeTrapezoid(b, y);
}

// Threads piece p (of the clipped segment sc) up from h, the lowest
// trapezoid it crosses, to the one whose top point is p's upper endpoint.
void Thread(PathBuilder* b, const PathBuildSegment* p, const PathBuildSegment& sc, Trap* h) {
    ArrayTruncate(&b->thread, 0);
    Trap* t = h;
    for (;;) {
        // Both halves of every crossed trapezoid are made before any linking, since the halves of
        // one record link to those of the next.
        Trap* l = NewTrap(b);
        Trap* r = NewTrap(b);
        ArrayAdd(&b->thread, PathThreadRecord{t, l, r});
        if (std::fabs(p->uy - t->topY) <= TOL && p->ux <= t->topX) break;
        Trap* next = (t->upper[0] && CrossesBottom(sc, t->upper[0])) ? t->upper[0] : t->upper[1];
        if (!t->upper[0] || !next || b->thread.count > b->trapCount) {
            // Only inconsistent walls get here; the parts made so far are
            // shaped as their trapezoid so the map stays walkable for
            // the destroy, and the plane fails.
            for (uint32_t k = 0; k < b->thread.count; ++k) {
                PathBuildFreeTrapezoid(b, b->thread.data[k].l);
                PathBuildFreeTrapezoid(b, b->thread.data[k].r);
            }
            PathBuildFail(b, "Failure: Wall at (%f, %f) leaves the trapezoid map", p->ux, p->uy);
            return;
        }
        t = next;
    }
    const uint32_t n = b->thread.count;
    PathThreadRecord* rec = b->thread.data;
    for (uint32_t k = 0; k < n; ++k) {
        Trap* tk = rec[k].t;
        Trap* l = rec[k].l;
        Trap* r = rec[k].r;
        Shape(l, tk->left, p, tk->topX, tk->topY, tk->bottomX, tk->bottomY);
        Shape(r, p, tk->right, tk->topX, tk->topY, tk->bottomX, tk->bottomY);
        NewLeaf(b, l);
        NewLeaf(b, r);
        if (k + 1 < n) {
            Trap* above = rec[k + 1].t;
            // The wall goes on through the left upper neighbour, so a right one lies wholly to its
            // right and belongs to the right half alone. In the other branch the left neighbour
            // goes to the left half. The downward links below follow the same pattern.
            if (above == tk->upper[0]) {
                SetPair(l->upper, rec[k + 1].l, nullptr);
                SetPair(r->upper, rec[k + 1].r, tk->upper[1]);
                if (tk->upper[1]) {
                    tk->upper[1]->lower[0] = r;
                    PathBuildNormalise(tk->upper[1]->lower);
                }
            } else {
                SetPair(l->upper, tk->upper[0], rec[k + 1].l);
                SetPair(r->upper, rec[k + 1].r, nullptr);
                if (tk->upper[0]) {
                    tk->upper[0]->lower[0] = l;
                    PathBuildNormalise(tk->upper[0]->lower);
                }
            }
        } else {
            LinkEnd(tk, l, r, true);
        }
        if (k > 0) {
            Trap* below = rec[k - 1].t;
            if (below == tk->lower[0]) {
                SetPair(l->lower, rec[k - 1].l, nullptr);
                SetPair(r->lower, rec[k - 1].r, tk->lower[1]);
                if (tk->lower[1]) {
                    tk->lower[1]->upper[0] = r;
                    PathBuildNormalise(tk->lower[1]->upper);
                }
            } else {
                SetPair(l->lower, tk->lower[0], rec[k - 1].l);
                SetPair(r->lower, rec[k - 1].r, nullptr);
                if (tk->lower[0]) {
                    tk->lower[0]->upper[0] = l;
                    PathBuildNormalise(tk->lower[0]->upper);
                }
            }
        } else {
            LinkEnd(tk, l, r, false);
        }
    }
    Trap* ls = rec[0].l;
    Trap* rs = rec[0].r;
    // Runs from bottom to top once all links stand. If two crossed trapezoids share left wall A
    // but have right walls B and C, both left halves lie between A and p and become one, while the
    // right halves stay apart. Several line nodes can then share a leaf, which makes the lookup a
    // graph rather than a tree.
    for (uint32_t k = 0; k < n; ++k) {
        Trap* tk = rec[k].t;
        Node* node = tk->leaf;
        node->kind = IPath::IBuild::NODE_LINE;
        node->trapezoid = nullptr;
        node->segment = sc;
        node->a = ls->leaf;
        node->b = rs->leaf;
        tk->leaf = nullptr;
        PathBuildFreeTrapezoid(b, tk);
        if (k + 1 < n) {
            Trap* l = rec[k + 1].l;
            Trap* r = rec[k + 1].r;
            if (l->left == ls->left && l->right == ls->right) {
                MergePair(b, ls, l);
            } else {
                ls = l;
            }
            if (r->left == rs->left && r->right == rs->right) {
                MergePair(b, rs, r);
            } else {
                rs = r;
            }
        }
    }
}

void InsertPiece(PathBuilder* b, const PathBuildSegment* p, const PathBuildSegment& sc) {
    Trap* t = FindTop(b, *p);
    if (!t) {
        PathBuildFail(b, "Failure: No trapezoid holds the wall end (%f, %f)", p->ux, p->uy);
        return;
    }
    // The split is skipped if a corner already sits exactly at the wall end. It can free the
    // trapezoid that t names, which is why the lower end is searched for afresh.
    if (!(t->topX == p->ux && t->topY == p->uy)) PathBuildSplitAtPoint(b, t, p->ux, p->uy, nullptr, nullptr);
    t = FindBottom(b, *p);
    if (!t) {
        PathBuildFail(b, "Failure: No trapezoid holds the wall end (%f, %f)", p->lx, p->ly);
        return;
    }
    // t receives the upper part, the one that ends at p's lower end, and Thread starts climbing
    // from it.
    if (!(t->bottomX == p->lx && t->bottomY == p->ly)) PathBuildSplitAtPoint(b, t, p->lx, p->ly, &t, nullptr);
    Thread(b, p, sc, t);
}
}  // namespace

void PathBuildInsertSegment(PathBuilder* b, const PathBuildSegment& s) {
    PathBuildSegment clipped;
    ArrayTruncate(&b->splits, 0);
    PathBspInsert(b->bsp, s, &clipped, &b->splits);
    if (!b->splits.count) return;
    ArrayTruncate(&b->points, 0);
    for (uint32_t i = 0; i < b->splits.count; ++i) {
        const PathBspSplit& sp = b->splits.data[i];
        // The ends are the segment's own endpoints: A + d can miss B by a
        // rounding step, which would leave a sliver beside B.
        double x = s.ux + sp.t * s.dx, y = s.uy + sp.t * s.dy;
        if (sp.t == 1) {
            x = s.lx;
            y = s.ly;
        }
        ArrayAdd(&b->points, x);
        ArrayAdd(&b->points, y);
        if (sp.fresh && !PathBuildFindVertex(b, x, y)) PathBuildAddVertex(b, x, y);
    }
    // Consecutive split points bound one piece, so the splits must come in rising t. For a wall
    // from (0,10) to (5,0), values of 0, 0.6 and 1 give the pieces (0,10) to (3,4) and (3,4) to
    // (5,0).
    for (uint32_t k = 0; k + 1 < b->splits.count && !b->failed; ++k) {
        PathBuildSegment* piece = b->pieces.Alloc();
        piece->ux = b->points.data[2 * k];
        piece->uy = b->points.data[2 * k + 1];
        piece->lx = b->points.data[2 * k + 2];
        piece->ly = b->points.data[2 * k + 3];
        piece->dx = piece->lx - piece->ux;
        piece->dy = piece->ly - piece->uy;
        piece->plane = s.plane;
        piece->portal = s.portal;
        InsertPiece(b, piece, clipped);
    }
}

void PathBuildInsertAll(PathBuilder* b, uint32_t count, const PathBuildSegment* segments, MsProgress* progress) {
    b->nodeCount = b->nodeIds = 0;
    b->trapCount = b->trapIds = 0;
    // The first trapezoid covers the whole plane and has no walls. The trapezoid list is not
    // emptied here, so the builder has to be a new one.
    Trap* t = NewTrap(b);
    t->topX = t->topY = kInf;
    t->bottomX = t->bottomY = -kInf;
    t->topLeftX = t->bottomLeftX = -kInf;
    t->topRightX = t->bottomRightX = kInf;
    b->root = NewLeaf(b, t);
    b->bsp = PathBspCreate(b->plane);
    for (uint32_t i = 0; i < count && !b->failed; ++i) {
        PathBuildInsertSegment(b, segments[i]);
        if (progress && progress->ranges.count) {
            const MsProgressRange& r = progress->ranges.data[progress->ranges.count - 1];
            // Maps the share of walls done into the innermost progress range: with a range from 0
            // to 0.8, the first of four walls gives 0.2.
            progress->current = r.start + (r.end - r.start) * float(i + 1) / float(count);
            MsProgressReport(progress, 1);
        }
    }
    PathBspDestroy(b->bsp);
    b->bsp = nullptr;
}

PathBuilder* PathBuilderInit(uint32_t plane, PathPortalRegistry* registry) {
    auto* b = new PathBuilder;
    b->plane = plane;
    b->registry = registry;
    HashInit(&b->vertices, offsetof(IPath::CVertex, link), 1024);
    b->vertices.maxBuckets = 1u << 20;
    return b;
}

void PathBuilderDestroy(PathBuilder* b) {
    if (!b) return;
    PathBspDestroy(b->bsp);
    // Every node, trapezoid, tag and vertex lives in the builder's pools,
    // which release them together.
    while (void* v = HashFirst(&b->vertices)) HashRemove(&b->vertices, v);
    // The vertices must be out of the hash table by now, because their links lie in memory that
    // goes with the pool.
    delete b;
}

bool PathBuilderRun(PathBuilder* b, uint32_t plane, uint32_t segmentCount, const PathBuildSegment* segments,
                    uint32_t portalCount, const PathBuildPortal* portals, uint32_t seedCount,
                    const PathSeedRecord* seeds, MsProgress* progress, PathPortalRegistry* registry) {
    b->plane = plane;
    b->registry = registry;
    if (progress) MsProgressPush(progress, 0.8f);
    PathBuildInsertAll(b, segmentCount, segments, progress);
    // Kept apart so that a failed insertion can be told from a failure in a later phase. The
    // progress pushes and pops run even after a failure, which keeps them paired.
    b->insertFailed = b->failed;
    if (progress) MsProgressPop(progress);
    if (progress) MsProgressPush(progress, 0.1f);
    if (!b->failed) PathBuildPrune(b, seedCount, seeds);
    if (progress) MsProgressPop(progress);
    if (progress) MsProgressPush(progress, 0.1f);
    if (!b->failed) PathBuildPortals(b, portalCount, portals);
    if (progress) MsProgressPop(progress);
    return !b->failed;
}
