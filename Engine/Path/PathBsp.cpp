/*
 * Cuts each new wall segment against those already stored, walking a binary space partition tree
 * whose nodes hold one segment each. PathBspInsert drives it: the walk gathers cut parameters,
 * stretches covered by collinear segments, and the empty child slots it reaches; then the cuts are
 * sorted and filtered, and a clipped segment is hung in every slot. Parameters run from 0 at (ux,
 * uy) to 1 at (lx, ly). The working lists live in the tree and are reused, so a tree handles one
 * insertion at a time.
 */
#include "Engine/Path/PathBsp.h"

#include <cmath>

#include "Base/rtl/AssertAt.h"

namespace {
const char kSource[] = "PathBsp";

using IPath::BspNode;
using IPath::RangeEntry;

void AddSplit(PathBspTree* tree, double t, uint32_t fresh) { ArrayAdd(&tree->splits, PathBspSplit{t, fresh}); }

// Clears the new-vertex flag of the split at exactly t (the first two
// records are always t = 0 and t = 1).
void ClearFlag(PathBspTree* tree, double t) {
    for (uint32_t i = 0; i < tree->splits.count; ++i) {
        if (tree->splits.data[i].t == t) {
            tree->splits.data[i].fresh = 0;
            return;
        }
    }
}

// Queues an existing child for a later visit, or remembers the address of the empty slot so that a
// node can be hung there after the walk. That address stays valid because pool records never move.
void Take(PathBspTree* tree, BspNode** child) {
    if (*child) {
        ArrayAdd(&tree->stack, *child);
    } else {
        ArrayAdd(&tree->open, child);
    }
}

void FreeRanges(PathBspTree* tree) {
    for (RangeEntry* r = tree->ranges; r;) {
        // The link must be read first: Free overwrites the record's first word, which is next.
        RangeEntry* next = r->next;
        tree->rangePool.Free(r);
        r = next;
    }
    tree->ranges = nullptr;
}

BspNode* NewNode(PathBspTree* tree, const PathBuildSegment& s, uint32_t portal) {
    // Alloc hands back a cleared record, so both children start null.
    BspNode* n = tree->nodes.Alloc();
    n->x0 = s.ux;
    n->y0 = s.uy;
    n->x1 = s.lx;
    n->y1 = s.ly;
    n->dx = s.dx;
    n->dy = s.dy;
    n->portal = portal;
    return n;
}

bool SameAsEither(double x, double y, const BspNode& n) {
    return (x == n.x0 && y == n.y0) || (x == n.x1 && y == n.y1);
}
}  // namespace

PathBspTree* PathBspCreate(uint32_t plane) {
    auto* tree = new PathBspTree;
    tree->plane = plane;
    return tree;
}

void PathBspDestroy(PathBspTree* tree) {
    if (!tree) return;
    FreeRanges(tree);
    delete tree;  // the pools release every node and range
}

// Solves for the point where the two infinite lines meet, so s and u may fall outside 0 to 1. For
// a segment (0,0)-(4,0) and a node (1,-1)-(1,3), c is 16 and both s and u are 0.25, the point
// (1,0).
PathBspHit PathBspIntersect(const PathBuildSegment& s, const BspNode& n) {
    PathBspHit hit{};
    const double c = s.dx * n.dy - s.dy * n.dx;
    if (c != 0) {
        const double wx = s.ux - n.x0, wy = s.uy - n.y0;
        hit.cross = true;
        hit.s = (n.dx * wy - n.dy * wx) / c;
        hit.u = (s.dx * wy - s.dy * wx) / c;
        // An endpoint that lies on the other line (by the same exact side
        // test the tree walks with) meets it at that endpoint: the quotients
        // above can miss 0 or 1 by a rounding step there, which would cut a
        // piece a rounding step long off the segment.
        if ((s.ux - n.x0) * n.dy - (s.uy - n.y0) * n.dx == 0) hit.s = 0;
        if ((s.lx - n.x0) * n.dy - (s.ly - n.y0) * n.dx == 0) hit.s = 1;
        if ((n.x0 - s.ux) * s.dy - (n.y0 - s.uy) * s.dx == 0) hit.u = 0;
        if ((n.x1 - s.ux) * s.dy - (n.y1 - s.uy) * s.dx == 0) hit.u = 1;
    } else {
        // The lines are parallel here, so testing one node endpoint settles whether they coincide.
        hit.collinear = (n.x1 - s.ux) * s.dy == (n.y1 - s.uy) * s.dx;
    }
    return hit;
}

void PathBspOverlap(const PathBuildSegment& s, const BspNode& n, double* tMin, double* tMax) {
    double a, b;
    // Dividing by the larger component avoids a zero divisor for axis-aligned segments; the
    // segment must have some length. The results are not clamped: a node (15,0)-(5,0) against
    // (0,0)-(10,0) gives 0.5 and 1.5.
    if (std::fabs(s.dy) >= std::fabs(s.dx)) {
        a = (n.y0 - s.uy) / s.dy;
        b = (n.y1 - s.uy) / s.dy;
    } else {
        a = (n.x0 - s.ux) / s.dx;
        b = (n.x1 - s.ux) / s.dx;
    }
    *tMin = a < b ? a : b;
    *tMax = a < b ? b : a;
}

// Keeps the list sorted and disjoint, with touching ranges merged: adding [0.2, 0.5] to [0, 0.2]
// and [0.5, 0.6] leaves the single range [0, 0.6].
void PathBspAddRange(PathBspTree* tree, double a, double b) {
    RangeEntry** link = &tree->ranges;
    while (*link && (*link)->end < a) link = &(*link)->next;
    RangeEntry* r = *link;
    if (r && r->start <= b) {
        if (a < r->start) r->start = a;
        if (b > r->end) r->end = b;
        // The widened range may now reach its successors, which are absorbed.
        while (r->next && r->next->start <= r->end) {
            RangeEntry* gone = r->next;
            if (gone->end > r->end) r->end = gone->end;
            r->next = gone->next;
            tree->rangePool.Free(gone);
        }
        return;
    }
    // No range overlaps: *link is the first range that starts after b (or
    // the end of the list).
    RangeEntry* fresh = tree->rangePool.Alloc();
    fresh->start = a;
    fresh->end = b;
    fresh->next = r;
    *link = fresh;
}

// Looking at single ranges is enough, since ranges that touch have already been merged.
bool PathBspCovered(const PathBspTree* tree, double a, double b) {
    for (const RangeEntry* r = tree->ranges; r; r = r->next)
        if (r->start <= a && b <= r->end) return true;
    return false;
}

// The bounds are strict so that the ends of a covered stretch survive as piece boundaries.
bool PathBspInRange(const PathBspTree* tree, double t) {
    for (const RangeEntry* r = tree->ranges; r; r = r->next)
        if (r->start < t && t < r->end) return true;
    return false;
}

// Quicksort by t, ascending, with an insertion sort for short runs; the
// recursion takes the smaller side so the stack stays logarithmic.
void PathBspSortSplits(PathBspSplit* a, uint32_t count) {
    while (count > 12) {
        const double pivot = a[count / 2].t;
        uint32_t i = 0, j = count - 1;
        for (;;) {
            while (a[i].t < pivot) ++i;
            while (a[j].t > pivot) --j;
            if (i >= j) break;
            const PathBspSplit tmp = a[i];
            a[i] = a[j];
            a[j] = tmp;
            ++i;
            --j;
        }
        // Nothing up to j exceeds the pivot and nothing after j is below it.
        const uint32_t left = j + 1;
        if (left < count - left) {
            PathBspSortSplits(a, left);
            a += left;
            count -= left;
        } else {
            PathBspSortSplits(a + left, count - left);
            count = left;
        }
    }
    for (uint32_t i = 1; i < count; ++i) {
        const PathBspSplit v = a[i];
        uint32_t j = i;
        while (j > 0 && a[j - 1].t > v.t) {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = v;
    }
}

void PathBspInsert(PathBspTree* tree, const PathBuildSegment& s, PathBuildSegment* clipped,
                   Array<PathBspSplit>* result) {
    ASSERT_AT(tree && clipped && result, kSource, __LINE__);
    *clipped = s;
    ArrayTruncate(result, 0);
    const uint32_t portal = s.portal != -1 ? 1 : 0;
    if (!tree->root) {
        tree->root = NewNode(tree, s, portal);
        ArrayAdd(result, PathBspSplit{0, 1});
        ArrayAdd(result, PathBspSplit{1, 1});
        return;
    }
    FreeRanges(tree);
    ArrayTruncate(&tree->open, 0);
    ArrayTruncate(&tree->stack, 0);
    ArrayTruncate(&tree->splits, 0);
    AddSplit(tree, 0, 1);
    AddSplit(tree, 1, 1);
    ArrayAdd(&tree->stack, tree->root);

    while (tree->stack.count) {
        BspNode* n = ArrayPopBack(&tree->stack);
        while (n) {
            const PathBspHit hit = PathBspIntersect(s, *n);
            if (hit.cross) {
                const bool atVertex = hit.u == 0 || hit.u == 1;
                if (hit.s == 0) {
                    // A start that touches the node between its ends stays fresh, because no
                    // vertex exists there yet.
                    if (atVertex) ClearFlag(tree, 0);
                } else if (hit.s == 1) {
                    if (atVertex) ClearFlag(tree, 1);
                } else if (hit.s > 0 && hit.s < 1) {
                    if (atVertex) {
                        // The segment passes through an existing vertex: it is cut there, but the
                        // vertex is not new.
                        AddSplit(tree, hit.s, 0);
                    } else if (hit.u > 0 && hit.u < 1) {
                        AddSplit(tree, hit.s, 1);
                    }
                    // The new segment straddles the node's line.
                    Take(tree, &n->front);
                    Take(tree, &n->back);
                    break;
                }
            } else if (hit.collinear) {
                if (SameAsEither(s.ux, s.uy, *n)) ClearFlag(tree, 0);
                if (SameAsEither(s.lx, s.ly, *n)) ClearFlag(tree, 1);
                double tMin, tMax;
                PathBspOverlap(s, *n, &tMin, &tMax);
                // Node endpoints strictly inside the segment cut it at vertices that already
                // exist.
                if (tMin > 0 && tMin < 1) AddSplit(tree, tMin, 0);
                if (tMax > 0) {
                    if (tMax < 1) AddSplit(tree, tMax, 0);
                    // The range may extend past 0 or 1. With 0.5 and 1.5, the cut at 1 later falls
                    // inside the range and is dropped, leaving 0 and 0.5.
                    if (tMin < 1) PathBspAddRange(tree, tMin, tMax);
                }
            }
            // Side test of both endpoints against the node's line.
            const double s0 = (s.ux - n->x0) * n->dy - (s.uy - n->y0) * n->dx;
            const double s1 = (s.lx - n->x0) * n->dy - (s.ly - n->y0) * n->dx;
            BspNode** next;
            if (s0 < 0 && s1 < 0) {
                next = &n->front;
            } else if (s0 > 0 && s1 > 0) {
                next = &n->back;
            } else {
                // An endpoint on the node's line, or a collinear segment, may meet walls on either
                // side, so both are searched.
                Take(tree, &n->front);
                Take(tree, &n->back);
                break;
            }
            if (!*next) {
                ArrayAdd(&tree->open, next);
                break;
            }
            n = *next;
        }
    }

    if (PathBspCovered(tree, 0, 1)) return;
    PathBspSortSplits(tree->splits.data, tree->splits.count);
    for (uint32_t i = 0; i < tree->splits.count; ++i) {
        const PathBspSplit& sp = tree->splits.data[i];
        if (PathBspInRange(tree, sp.t)) continue;
        if (result->count && result->data[result->count - 1].t == sp.t) {
            // One wall can sit in several nodes, and several walls can meet at one point, so equal
            // parameters occur. The point counts as new only if no record found an existing vertex
            // there.
            result->data[result->count - 1].fresh &= sp.fresh;
        } else {
            ArrayAdd(result, sp);
        }
    }
    if (!result->count) return;
    // Only covered ends are trimmed. With [0.3, 0.6] covered, the boundaries are 0, 0.3, 0.6 and
    // 1, and the stored segment still spans the whole length.
    const double t0 = result->data[0].t, t1 = result->data[result->count - 1].t;
    clipped->ux = s.ux + t0 * s.dx;
    clipped->uy = s.uy + t0 * s.dy;
    // The original endpoint is copied because ux + dx can round differently, and later insertions
    // compare vertices exactly.
    clipped->lx = t1 == 1 ? s.lx : s.ux + t1 * s.dx;
    clipped->ly = t1 == 1 ? s.ly : s.uy + t1 * s.dy;
    clipped->dx = clipped->lx - clipped->ux;
    clipped->dy = clipped->ly - clipped->uy;
    // Every slot gets the same full clipped segment; it is not cut at the lines of the nodes above
    // it.
    for (uint32_t i = 0; i < tree->open.count; ++i) *tree->open.data[i] = NewNode(tree, *clipped, portal);
}
