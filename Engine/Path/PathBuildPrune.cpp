// Pruning of a plane's trapezoidal map: zero-height trapezoids go, then only
// what the seeds reach through neighbour links stays. Walls stop the flood,
// since trapezoids meet walls only with their sides, which carry no links.
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PathBuildInternal.h"

#include <limits>

namespace {
using Trap = IPath::IBuild::Trapezoid;
using Node = IPath::IBuild::QueryNodeContainer;
using namespace IPath::IBuild;

bool PortalSide(const PathBuildSegment* s) { return s && s->portal != -1; }

bool IsFlat(const Trap* t) {
    return t->topY == t->bottomY && !t->upper[1] && !t->lower[1] && !PortalSide(t->left) && !PortalSide(t->right);
}

bool FlatLeaf(const Node* n) { return n->kind == NODE_LEAF && n->trapezoid && IsFlat(n->trapezoid); }

// The leaf of the first trapezoid that is not flat along the chosen links,
// starting from t.
Node* FirstNotFlat(const PathBuilder* b, Trap* t, bool down) {
    for (uint32_t steps = 0; t && steps <= b->trapCount; ++steps) {
        if (!IsFlat(t)) return t->leaf;
        t = down ? t->lower[0] : t->upper[0];
    }
    return nullptr;
}

void Visit(PathBuilder* b, Node* child) {
    if (child && !(child->flags & NODE_FLAT_SEEN)) ArrayAdd(&b->stack, child);
}
}  // namespace

bool PathBuildRemoveFlat(PathBuilder* b) {
    ArrayTruncate(&b->stack, 0);
    ArrayTruncate(&b->scratch, 0);
    Array<Node*> visited(65536);
    ArrayAdd(&b->stack, b->root);
    while (b->stack.count) {
        Node* n = ArrayPopBack(&b->stack);
        if (n->flags & NODE_FLAT_SEEN) continue;
        n->flags |= NODE_FLAT_SEEN;
        ArrayAdd(&visited, n);
        if (n->kind == NODE_LEAF) continue;
        Node** children[2] = {&n->a, &n->b};
        for (int i = 0; i < 2; ++i) {
            Node* c = *children[i];
            if (c && FlatLeaf(c)) {
                if (!(c->flags & NODE_FLAT_SEEN)) {
                    c->flags |= NODE_FLAT_SEEN;
                    ArrayAdd(&visited, c);
                    ArrayAdd(&b->scratch, c);
                }
                if (n->kind == NODE_LINE) {
                    *children[i] = nullptr;
                } else {
                    *children[i] = FirstNotFlat(b, c->trapezoid, i == 0);
                }
            } else {
                Visit(b, c);
            }
        }
    }
    if (!b->scratch.count) return false;
    for (Node* n : visited) n->flags &= uint8_t(~NODE_FLAT_SEEN);
    for (Node* leaf : b->scratch) {
        if (leaf == b->root) continue;
        Trap* t = leaf->trapezoid;
        if (t->upper[0]) PathBuildRelink(t->upper[0]->lower, t, t->lower[0]);
        if (t->lower[0]) PathBuildRelink(t->lower[0]->upper, t, t->upper[0]);
        t->leaf = nullptr;
        leaf->trapezoid = nullptr;
        PathBuildFreeTrapezoid(b, t);
        PathBuildFreeNode(b, leaf);
    }
    return true;
}

namespace {

bool Unbounded(const Trap* t) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    return t->topLeftX == -kInf || t->bottomLeftX == -kInf || t->topRightX == kInf || t->bottomRightX == kInf ||
           t->topY == kInf || t->bottomY == -kInf;
}

}  // namespace

// What each seed reaches stays. A seed whose region is open to the outside
// (no wall closes it: the terrain flood drops the loops round pockets too
// small to walk) is left out with a log line; the plane is built from the
// others.
void PathBuildFlood(PathBuilder* b) {
    Array<Trap*> stack(1024);
    Array<Trap*> reached(1024);
    for (const PathSeedRecord& seed : b->seeds) {
        Trap* start = PathBuildLocate(b, seed.x, seed.y);
        if (!start || (start->leaf->flags & NODE_REACHED)) continue;
        start->leaf->flags |= NODE_REACHED;
        ArrayTruncate(&reached, 0);
        ArrayAdd(&reached, start);
        ArrayAdd(&stack, start);
        bool open = false;
        while (stack.count) {
            Trap* t = ArrayPopBack(&stack);
            open |= Unbounded(t);
            Trap* links[4] = {t->upper[0], t->upper[1], t->lower[0], t->lower[1]};
            for (Trap* n : links) {
                if (!n || !n->live || !n->leaf || (n->leaf->flags & NODE_REACHED)) continue;
                n->leaf->flags |= NODE_REACHED;
                ArrayAdd(&reached, n);
                ArrayAdd(&stack, n);
            }
        }
        if (open) {
            LogMsgA(LOG_LEVEL_NOTICE, "PathBuildPlane: the seed at (%g, %g) of plane %u lies outside every wall; left out",
                    seed.x, seed.y, b->plane);
            for (Trap* t : reached) t->leaf->flags &= uint8_t(~NODE_REACHED);
        }
    }
}

// Post-order over the lookup DAG without recursion; a node's verdict is
// kept in its flags (dead, or settled alive) so shared subtrees are judged
// once.
bool PathBuildMarkDead(PathBuilder* b, Node* node) {
    if (!node) return true;
    ArrayTruncate(&b->stack, 0);
    ArrayAdd(&b->stack, node);
    auto settled = [](const Node* n) { return !n || (n->flags & (NODE_DEAD | NODE_ALIVE)); };
    auto dead = [](const Node* n) { return !n || (n->flags & NODE_DEAD); };
    while (b->stack.count) {
        Node* n = b->stack.data[b->stack.count - 1];
        if (settled(n)) {
            --b->stack.count;
            continue;
        }
        if (n->kind == NODE_LEAF) {
            n->flags |= (n->flags & NODE_REACHED) ? NODE_ALIVE : NODE_DEAD;
            --b->stack.count;
            continue;
        }
        if (!settled(n->a)) {
            ArrayAdd(&b->stack, n->a);
            continue;
        }
        if (!settled(n->b)) {
            ArrayAdd(&b->stack, n->b);
            continue;
        }
        n->flags |= (dead(n->a) && dead(n->b)) ? NODE_DEAD : NODE_ALIVE;
        --b->stack.count;
    }
    return dead(node);
}

void PathBuildDropDead(PathBuilder* b) {
    ArrayTruncate(&b->stack, 0);
    ArrayTruncate(&b->scratch, 0);
    ArrayAdd(&b->stack, b->root);
    while (b->stack.count) {
        Node* n = ArrayPopBack(&b->stack);
        if (n->flags & NODE_WALKED) continue;
        n->flags |= NODE_WALKED;
        if (n->flags & NODE_DEAD) {
            ArrayAdd(&b->scratch, n);
            continue;
        }
        if (n->kind == NODE_LEAF) continue;
        for (Node** c : {&n->a, &n->b}) {
            if (!*c) continue;
            if ((*c)->flags & NODE_DEAD) {
                if (!((*c)->flags & NODE_WALKED)) {
                    (*c)->flags |= NODE_WALKED;
                    ArrayAdd(&b->scratch, *c);
                }
                *c = nullptr;
            } else {
                ArrayAdd(&b->stack, *c);
            }
        }
    }
    // Every dead node below a collected one goes too.
    for (uint32_t i = 0; i < b->scratch.count; ++i) {
        Node* n = b->scratch.data[i];
        if (n->kind == NODE_LEAF) continue;
        for (Node* c : {n->a, n->b})
            if (c && !(c->flags & NODE_WALKED)) {
                c->flags |= NODE_WALKED;
                ArrayAdd(&b->scratch, c);
            }
    }
    for (Node* n : b->scratch) {
        if (n->kind == NODE_LEAF && n->trapezoid && n->trapezoid->live) {
            n->trapezoid->leaf = nullptr;
            PathBuildFreeTrapezoid(b, n->trapezoid);
            n->trapezoid = nullptr;
        }
        PathBuildFreeNode(b, n);
    }
    for (Node* n : b->scratch) n->flags |= NODE_DEAD;
}

void PathBuildPrune(PathBuilder* b, uint32_t seedCount, const PathSeedRecord* seeds) {
    ArrayTruncate(&b->seeds, 0);
    for (uint32_t i = 0; i < seedCount; ++i) ArrayAdd(&b->seeds, seeds[i]);
    while (PathBuildRemoveFlat(b)) {
    }
    PathBuildFlood(b);
    if (PathBuildMarkDead(b, b->root)) {
        // No seed reaches the plane: nothing would be left to write.
        PathBuildFail(b, "Failure: No seed reaches the path map of plane %u", b->plane);
        return;
    }
    PathBuildDropDead(b);
}
