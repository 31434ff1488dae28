// Portal resolution of a plane: the trapezoid sides that lie on a portal edge
// are gathered per portal into one run, top to bottom, and the runs leading
// to other planes are registered so that later planes clip their own sides
// of the same portal to the stretch both planes share.
#include <algorithm>
#include <cstddef>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PathBuildInternal.h"

namespace {
// Turns the portal edges of a pruned plane into ordered runs, in three passes led by
// PathBuildPortals. Sides that face a plane already in the registry are cut to the stretch
// registered there, the sides still on a portal edge are tagged to their record, and the tags of a
// record become a slice of runList. Clipping has to precede tagging, since it replaces trapezoids
// and turns sides into walls. The registry outlives one plane's pass, so the result depends on the
// order in which planes are built.
const char kSource[] = "PathBuildPortal";
constexpr uint32_t kRunLimit = 1024;

using Trap = IPath::IBuild::Trapezoid;
using Tag = IPath::IBuild::TrapezoidTag;
}  // namespace

// A registered run, keyed by portal id | (plane << 16).
struct PathPortalLink {
    // The registering plane puts its own number in the high half, and a later plane looks up its
    // target's number with the same id. Id 7 on plane 2 gives 0x20007.
    uint32_t key;
    double   topX, topY;
    double   bottomX, bottomY;
    HashLink link;
};

struct PathPortalRegistry {
    Hash links;
};

PathPortalRegistry* PathPortalRegistryCreate() {
    auto* r = new PathPortalRegistry;
    HashInit(&r->links, offsetof(PathPortalLink, link), 16);
    return r;
}

void PathPortalRegistryDestroy(PathPortalRegistry* registry) {
    if (!registry) return;
    HashDeleteAll<PathPortalLink>(&registry->links);
    delete registry;
}

namespace {
void PortalLink(PathPortalRegistry* registry, uint32_t key, double tx, double ty, double bx, double by) {
    auto* l = new PathPortalLink{key, tx, ty, bx, by, {}};
    HashAdd(&registry->links, l, HashU32(key));
}

void FreeTags(PathBuilder* b, PathBuildSide* side) {
    for (Tag* t = side->tags; t;) {
        Tag* next = t->next;
        b->tagPool.Free(t);
        t = next;
    }
    side->tags = nullptr;
    side->count = 0;
}

void AddTag(PathBuilder* b, PathBuildSide* side, Trap* t) {
    Tag* tag = b->tagPool.Alloc();
    tag->trapezoid = t;
    tag->next = side->tags;
    side->tags = tag;
    ++side->count;
}

// Returned by reference so that ClipToPortal can clear the pointer. Shape has already worked out
// the corner x values, so the outline stays when the segment goes.
const PathBuildSegment*& SideSegment(Trap* t, uint32_t side) { return side ? t->left : t->right; }

// Clips T's side (1 = left, 0 = right) on a portal edge to the stretch of
// the run that the target plane registered; the rest of the side becomes a
// wall. Returns the trapezoid that now holds the overlap (or T).
Trap* ClipToPortal(PathBuilder* b, const PathBuildPortalRecord& r, uint32_t side, Trap* t) {
    if (!b->registry) return t;
    const uint32_t key = (uint32_t(r.target) << 16) | r.id;
    auto* link = static_cast<PathPortalLink*>(HashFindKey4(&b->registry->links, key));
    if (!link) return t;
    // The interval shrinks from both ends to the overlap. A side from y 10 to 0 against a run from
    // 7 to 3 is split at 7 and at 3; the parts 10 to 7 and 3 to 0 lose their segment and the
    // middle part is returned.
    double topX = t->topX, topY = t->topY, botX = t->bottomX, botY = t->bottomY;
    if (link->topY < t->topY) {
        topX = link->topX;
        topY = link->topY;
    }
    if (link->bottomY > t->bottomY) {
        botX = link->bottomX;
        botY = link->bottomY;
    }
    // No overlap: a side from 10 to 6 against a run from 5 to 1 gives topY 5 and botY 6, so the
    // whole side becomes a wall without a split.
    if (topY < botY) {
        SideSegment(t, side) = nullptr;
        return t;
    }
    if (topY != t->topY) {
        Trap *upper, *lower;
        PathBuildSplitAtPoint(b, t, topX, topY, &upper, &lower);
        PathBuildAddVertex(b, topX, topY);
        SideSegment(upper, side) = nullptr;
        t = lower;
    }
    if (botY != t->bottomY) {
        Trap *upper, *lower;
        PathBuildSplitAtPoint(b, t, botX, botY, &upper, &lower);
        PathBuildAddVertex(b, botX, botY);
        SideSegment(lower, side) = nullptr;
        t = upper;
    }
    return t;
}

void SplitSelfPortal(PathBuilder* b, uint32_t i) {
    PathBuildPortalRecord& rec = b->portals.data[i];
    if (rec.target != b->plane) {
        const Trap* t = rec.side[1].tags->trapezoid;
        PathBuildFail(b, "Failure: Dual-sided portal singleton at (%f, %f)", t->topLeftX, t->topY);
        return;
    }
    const uint32_t n = b->portals.count;
    if (n >= 0xFFFF) {
        PathBuildFail(b, "Failure: More than %u portals on plane %u", 0xFFFEu, b->plane);
        return;
    }
    // The old record keeps side 0 and the copy takes side 1 with its tags. Both are finished
    // before the append, because rec refers into the array that grows.
    PathBuildPortalRecord copy = rec;
    rec.side[1] = PathBuildSide{};
    copy.side[0] = PathBuildSide{};
    const bool bit1 = rec.sides & 1, bit2 = rec.sides & 2;
    // With only bit 1 set, side 0 stays open and the copy is closed; with only bit 2 it is the
    // other way round. With both or neither, the two records keep the same bits.
    if (bit1 != bit2) {
        if (bit1) {
            copy.sides = 4;
        } else {
            rec.sides = 4;
        }
    }
    for (Tag* tag = copy.side[1].tags; tag; tag = tag->next) tag->trapezoid->leftPortal = uint16_t(n);
    ArrayAdd(&b->portals, copy);
}

void PortalRun(PathBuilder* b, uint32_t i, uint32_t sideIndex) {
    PathBuildPortalRecord& rec = b->portals.data[i];
    PathBuildSide& side = rec.side[sideIndex];
    const uint32_t start = b->runList.count;
    for (Tag* tag = side.tags; tag; tag = tag->next) ArrayAdd(&b->runList, tag->trapezoid);
    FreeTags(b, &side);
    Trap** run = b->runList.data + start;
    const uint32_t appended = b->runList.count - start;
    if (appended > 1) {
        std::stable_sort(run, run + appended, [](const Trap* x, const Trap* y) {
            if (x->topY != y->topY) return x->topY > y->topY;
            return x->topX > y->topX;
        });
    }
    // The run ends at the first gap above 0.01. A bottom at 5.0 followed by a top at 4.995
    // continues it, a top at 4.9 ends it, and the entries from there on are cut off the list.
    uint32_t length = appended ? 1 : 0;
    while (length < appended && run[length - 1]->bottomY - run[length]->topY <= kPathBuildTol) ++length;
    ArrayTruncate(&b->runList, start + length);
    if (length >= kRunLimit || start > 0xFFFF) {
        // The file holds a run's first entry in 16 bits, and runs stay short
        // with consistent walls.
        PathBuildFail(b, "Failure: Portal run of %u trapezoids from entry %u on plane %u", length, start, b->plane);
        return;
    }
    side.count = length;
    side.first = start;
    // The stored stretch goes from the top trapezoid's upper corner to the last one's lower
    // corner, on the side that touches the portal. Portals from the plane to itself are not
    // registered, so ClipToPortal leaves their sides whole.
    if (rec.target != b->plane && length && b->registry) {
        const Trap* top = run[0];
        const Trap* bottom = run[length - 1];
        PortalLink(b->registry, uint32_t(rec.id) | (b->plane << 16), sideIndex ? top->topLeftX : top->topRightX,
                   top->topY, sideIndex ? bottom->bottomLeftX : bottom->bottomRightX, bottom->bottomY);
    }
}

uint16_t PortalNumber(const PathBuildSegment* s) { return s && s->portal != -1 ? uint16_t(s->portal) : 0xFFFF; }
}  // namespace

void PathBuildPortals(PathBuilder* b, uint32_t portalCount, const PathBuildPortal* portals) {
    ArrayTruncate(&b->portals, 0);
    for (uint32_t i = 0; i < portalCount; ++i) {
        PathBuildPortalRecord rec{};
        rec.target = portals[i].target;
        rec.id = portals[i].id;
        rec.sides = portals[i].sides;
        ArrayAdd(&b->portals, rec);
    }
    if (b->plane != 0 && b->first) {
        for (Trap* t = b->first; t;) {
            // Read before clipping, because a split frees t and that clears its list links.
            Trap* next = t->next;
            if (t->left && t->left->portal != -1) t = ClipToPortal(b, b->portals.data[t->left->portal], 1, t);
            if (t->right && t->right->portal != -1) t = ClipToPortal(b, b->portals.data[t->right->portal], 0, t);
            // Splitting appends the parts at the end of the list; they are
            // seen again there.
            t = next;
        }
    }
    for (Trap* t = b->first; t; t = t->next) {
        t->leftPortal = PortalNumber(t->left);
        t->rightPortal = PortalNumber(t->right);
        if (t->leftPortal != 0xFFFF) AddTag(b, &b->portals.data[t->leftPortal].side[1], t);
        if (t->rightPortal != 0xFFFF) AddTag(b, &b->portals.data[t->rightPortal].side[0], t);
    }
    for (uint32_t i = 0; i < b->portals.count; ++i) {
        PathBuildPortalRecord& rec = b->portals.data[i];
        if (b->failed) {
            FreeTags(b, &rec.side[0]);
            FreeTags(b, &rec.side[1]);
            continue;
        }
        if (rec.side[0].tags && rec.side[1].tags) {
            SplitSelfPortal(b, i);
            // The record is visited again, now with side 0 alone, or to free its tags if the split
            // failed. At record 0 the unsigned counter wraps and the loop's increment brings it
            // back to 0.
            --i;
            continue;
        }
        if (rec.side[0].tags) {
            PortalRun(b, i, 0);
        } else if (rec.side[1].tags) {
            PortalRun(b, i, 1);
        }
    }
    ASSERT_AT(b->portals.count <= 0xFFFF, kSource, __LINE__);
}
