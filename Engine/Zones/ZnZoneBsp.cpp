// The tree over a zone polygon's edges: point inside, disc wholly inside and
// the parts of a segment inside. The inside lies on the front side of every
// edge. Insertion order comes from a fixed-seed shuffle, so every machine
// builds the same tree and the disc test near edges answers the same.
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Rand.h"
#include "Engine/Zones/ZnInternal.h"

namespace {
const char kSource[] = "ZnZoneBsp";

// Cross product of the edge direction with the offset to p: positive is the front. For an edge
// running along +y, a point at larger x is in front. The value grows with edge length, so only its
// sign is meaningful here.
inline float Side(const ZnBspNode& n, Vec2 p) { return (p.x - n.x) * n.dy - (p.y - n.y) * n.dx; }

// Returns an index, not a pointer, because adding nodes can move the array. A child of -1 means
// that side is still empty.
int32_t NewNode(ZnZoneSet* set, Vec2 o, Vec2 d) {
    ZnBspNode node{o.x, o.y, d.x, d.y, -1, -1};
    return int32_t(ArrayAdd(&set->nodes, node)) - 1;
}

// Splits s at t; the part whose origin lies on the front side (on the line
// counts as front) is the front part.
void Split(const ZnBspNode& n, Vec2 o, Vec2 d, float t, ZnSegItem* front, ZnSegItem* back) {
    // Both pieces keep the direction of s and leave node at -1, so the caller must set it before
    // stacking one. For o = (0,0), d = (10,0) and t = 0.3 the pieces are (0,0) with (3,0) and
    // (3,0) with (7,0).
    const Vec2 mid{o.x + t * d.x, o.y + t * d.y};
    const Vec2 end{o.x + d.x, o.y + d.y};
    const ZnSegItem a{-1, o, {mid.x - o.x, mid.y - o.y}};
    const ZnSegItem b{-1, mid, {end.x - mid.x, end.y - mid.y}};
    if (Side(n, o) >= 0.0f) {
        *front = a;
        *back = b;
    } else {
        *front = b;
        *back = a;
    }
}

void Insert(ZnZoneSet* set, int32_t root, Vec2 o, Vec2 d) {
    Array<ZnSegItem>& stack = set->segStack;
    // The stack belongs to the set and is shared with ZnBspSegmentTest, so the two must not run at
    // the same time on one set.
    ArrayTruncate(&stack, 0);
    ArrayAdd(&stack, ZnSegItem{root, o, d});
    while (stack.count) {
        ZnSegItem s = ArrayPopBack(&stack);
        int32_t k = s.node;
        for (;;) {
            // Copied by value, since NewNode below may move the array. For the same reason child
            // links are written through set->nodes.data[k].
            const ZnBspNode n = set->nodes.data[k];
            float t, u;
            // A crossing at the very end of the segment does not split it. Neighbouring edges
            // share a vertex, and cutting there would leave slivers of almost no length.
            if (Vec2LineIntersect(s.o, s.d, Vec2{n.x, n.y}, Vec2{n.dx, n.dy}, &t, &u) && t > 0.0001f &&
                t < 0.9999f) {
                ZnSegItem f, b;
                Split(n, s.o, s.d, t, &f, &b);
                if (n.front == -1) {
                    const int32_t c = NewNode(set, f.o, f.d);
                    set->nodes.data[k].front = c;
                } else {
                    f.node = n.front;
                    ArrayAdd(&stack, f);
                }
                if (set->nodes.data[k].back == -1) {
                    const int32_t c = NewNode(set, b.o, b.d);
                    set->nodes.data[k].back = c;
                } else {
                    b.node = set->nodes.data[k].back;
                    ArrayAdd(&stack, b);
                }
                break;
            }
            // An unsplit segment may still touch the line with one end, so its midpoint chooses
            // the side. A segment lying on the line gives zero and goes to the back.
            const Vec2 mid{s.o.x + 0.5f * s.d.x, s.o.y + 0.5f * s.d.y};
            if (Side(n, mid) > 0.0f) {
                if (n.front == -1) {
                    const int32_t c = NewNode(set, s.o, s.d);
                    set->nodes.data[k].front = c;
                    break;
                }
                k = n.front;
            } else {
                if (n.back == -1) {
                    const int32_t c = NewNode(set, s.o, s.d);
                    set->nodes.data[k].back = c;
                    break;
                }
                k = n.back;
            }
        }
    }
}
}  // namespace

void ZnBspBuild(ZnZoneSet* set, IZones::Zone* zone) {
    const uint32_t n = zone->vertexCount;
    ASSERT_AT(n >= 3, kSource, __LINE__);
    const Vec2* v = set->vertices.data + zone->firstVertex;
    uint32_t order[kZnMaxVertices];
    ASSERT_AT(n <= kZnMaxVertices, kSource, __LINE__);
    // Only the first n - 1 edges are shuffled. The closing edge from the last vertex to vertex 0
    // is inserted last: a square shuffles edges 0, 1 and 2, then adds 3.
    for (uint32_t i = 0; i + 1 < n; ++i) order[i] = i;
    RandLcg g;
    RandLcgSeed(&g, 0);
    for (uint32_t p = 0; p + 1 < n; ++p) {
        // Each position swaps with one drawn from the whole range. The seed, the draw order and
        // this modulo together fix the tree shape, so changing one can change the answers of
        // ZnBspCircleInside.
        const uint32_t q = RandLcgNext(&g) % (n - 1);
        const uint32_t tmp = order[p];
        order[p] = order[q];
        order[q] = tmp;
    }
    auto edge = [&](uint32_t i, Vec2* o, Vec2* d) {
        const Vec2 a = v[i], b = v[(i + 1) % n];
        *o = a;
        *d = Vec2{b.x - a.x, b.y - a.y};
    };
    Vec2 o, d;
    edge(order[0], &o, &d);
    const int32_t root = NewNode(set, o, d);
    zone->bspRoot = root;
    for (uint32_t i = 1; i + 1 < n; ++i) {
        edge(order[i], &o, &d);
        Insert(set, root, o, d);
    }
    edge(n - 1, &o, &d);
    Insert(set, root, o, d);
}

bool ZnBspPointInside(const ZnZoneSet* set, const IZones::Zone* zone, Vec2 p) {
    int32_t k = zone->bspRoot;
    for (;;) {
        const ZnBspNode& n = set->nodes.data[k];
        // A missing front child means inside and a missing back child means outside. A point
        // exactly on a line goes to the back.
        if (Side(n, p) > 0.0f) {
            if (n.front == -1) return true;
            k = n.front;
        } else {
            if (n.back == -1) return false;
            k = n.back;
        }
    }
}

bool ZnBspCircleInside(ZnZoneSet* set, const IZones::Zone* zone, Vec2 p, float r) {
    Array<int32_t>& stack = set->nodeStack;
    ArrayTruncate(&stack, 0);
    ArrayAdd(&stack, zone->bspRoot);
    const float r2 = r * r;
    while (stack.count) {
        int32_t f = ArrayPopBack(&stack);
        while (f != -1) {
            const ZnBspNode& n = set->nodes.data[f];
            const float qx = p.x - n.x, qy = p.y - n.y;
            const float dot = qx * n.dx + qy * n.dy;
            // Squared distance from the centre to the edge's endless line, not just to the edge
            // itself. For an edge direction (10,0) and an offset (3,4) it is 25 - 30 * 30 / 100 =
            // 16, so a radius of 5 reaches the line and a radius of 3 does not.
            const float dist2 = (qx * qx + qy * qy) - dot * dot * MathFastRecipOf(n.dx * n.dx + n.dy * n.dy);
            if (dist2 < r2) {
                // A disc that reaches the line has to pass on both sides, so both children are
                // followed. If either one is missing, the answer is false at once.
                if (n.front == -1 || n.back == -1) {
                    ArrayTruncate(&stack, 0);
                    return false;
                }
                ArrayAdd(&stack, n.front);
                ArrayAdd(&stack, n.back);
                break;
            }
            // The disc is clear of the line, so its centre decides for all of it. An empty front
            // ends this branch with -1, but branches still on the stack must pass as well.
            if (Side(n, p) > 0.0f) {
                f = n.front;
            } else {
                if (n.back == -1) {
                    ArrayTruncate(&stack, 0);
                    return false;
                }
                f = n.back;
            }
        }
    }
    return true;
}

// Returns whether some part lies inside and sets *allInside when no part ends outside. Pieces cut
// at node lines are followed separately, so a segment that crosses the zone returns true with
// *allInside false.
bool ZnBspSegmentTest(ZnZoneSet* set, const IZones::Zone* zone, Vec2 o, Vec2 d, bool* allInside) {
    Array<ZnSegItem>& stack = set->segStack;
    ArrayTruncate(&stack, 0);
    ArrayAdd(&stack, ZnSegItem{zone->bspRoot, o, d});
    bool some = false, all = true;
    while (stack.count) {
        ZnSegItem s = ArrayPopBack(&stack);
        int32_t k = s.node;
        while (k != -1) {
            const ZnBspNode n = set->nodes.data[k];
            const float a = Side(n, s.o);
            const float b = Side(n, Vec2{s.o.x + s.d.x, s.o.y + s.d.y});
            // Both signs must be strict, so a segment that only touches the line with an end is
            // not cut and goes whole to one side.
            if ((a < 0.0f && b > 0.0f) || (a > 0.0f && b < 0.0f)) {
                // t starts at the midpoint so that Split has a defined value even if the
                // intersection call leaves it unwritten.
                float t = 0.5f, u;
                Vec2LineIntersect(s.o, s.d, Vec2{n.x, n.y}, Vec2{n.dx, n.dy}, &t, &u);
                ZnSegItem f, bk;
                Split(n, s.o, s.d, t, &f, &bk);
                if (n.front == -1) {
                    some = true;
                } else {
                    f.node = n.front;
                    ArrayAdd(&stack, f);
                }
                if (n.back == -1) {
                    all = false;
                } else {
                    bk.node = n.back;
                    ArrayAdd(&stack, bk);
                }
                break;
            }
            // In front when neither end is behind and not both lie on the
            // line: a side that starts on an edge's line (a grid-aligned
            // zone's corner) and runs inward is inside.
            if (a >= 0.0f && b >= 0.0f && (a > 0.0f || b > 0.0f)) {
                if (n.front == -1) {
                    some = true;
                    break;
                }
                k = n.front;
            } else {
                // A segment with both ends on the line also comes here, so one running along the
                // zone's border counts as behind that edge.
                if (n.back == -1) {
                    all = false;
                    break;
                }
                k = n.back;
            }
        }
    }
    *allInside = all;
    return some;
}
