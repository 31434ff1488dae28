// Writing a built plane as its ten path sub-chunks, and the entry point that
// builds one plane from its walls, seeds and portal descriptions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PathBuildInternal.h"
#include "Engine/Services/MsChunk.h"

namespace {
using Trap = IPath::IBuild::Trapezoid;
using Node = IPath::IBuild::QueryNodeContainer;
using namespace IPath::IBuild;

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr double kInf = std::numeric_limits<double>::infinity();
// Vertex keys are 100 x the coordinate truncated to 32 bits; this keeps the
// product well inside that range.
constexpr double kCoordinateLimit = 20000000.0;

void Put(Array<uint8_t>* out, const void* data, uint32_t n) {
    uint8_t* at = ArrayAppend(out, n);
    std::memcpy(at, data, n);
}
void PutU32(Array<uint8_t>* out, uint32_t v) { Put(out, &v, 4); }
void PutU16(Array<uint8_t>* out, uint16_t v) { Put(out, &v, 2); }
void PutF32(Array<uint8_t>* out, double v) {
    const float f = float(v);
    Put(out, &f, 4);
}

uint32_t Ref(const Node* n) { return n ? n->number : kNone; }

uint32_t VertexIndex(PathBuilder* b, double x, double y) {
    const IPath::CVertex* v = PathBuildFindVertex(b, x, y);
    if (!v) {
        PathBuildFail(b, "Failure: No vertex registered at (%f, %f)", x, y);
        return 0;
    }
    return v->index;
}

uint32_t LinkIndex(PathBuilder* b, const Trap* t) {
    if (!t) return kNone;
    if (!t->live) {
        PathBuildFail(b, "Failure: Trapezoid link to a removed trapezoid");
        return kNone;
    }
    return t->index;
}

bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < kCoordinateLimit; }

bool CheckInput(uint32_t plane, uint32_t segmentCount, const PathBuildSegment* segments, uint32_t portalCount,
                const PathBuildPortal* portals, uint32_t seedCount, const PathSeedRecord* seeds) {
    if ((segmentCount && !segments) || (portalCount && !portals) || (seedCount && !seeds)) {
        LogMsgA(LOG_LEVEL_ERROR, "PathBuildPlane: plane %u has counts without data", plane);
        return false;
    }
    if (portalCount >= 0xFFFF) {
        LogMsgA(LOG_LEVEL_ERROR, "PathBuildPlane: plane %u has %u portals", plane, portalCount);
        return false;
    }
    for (uint32_t i = 0; i < segmentCount; ++i) {
        const PathBuildSegment& s = segments[i];
        const char* what = nullptr;
        if (!Finite(s.ux) || !Finite(s.uy) || !Finite(s.lx) || !Finite(s.ly)) {
            what = "a coordinate not finite or out of range";
        } else if (s.dx != s.lx - s.ux || s.dy != s.ly - s.uy) {
            what = "a direction that is not lower - upper";
        } else if (s.dx == 0 && s.dy == 0) {
            what = "zero length";
        } else if (!(s.uy > s.ly || (s.uy == s.ly && s.ux > s.lx))) {
            what = "the upper endpoint below the lower";
        } else if (s.plane != plane) {
            what = "another plane";
        } else if (s.portal < -1 || (s.portal >= 0 && uint32_t(s.portal) >= portalCount)) {
            what = "a portal number without a description";
        }
        if (what) {
            LogMsgA(LOG_LEVEL_ERROR, "PathBuildPlane: segment %u of plane %u at (%g, %g) has %s", i, plane, s.ux,
                    s.uy, what);
            return false;
        }
    }
    for (uint32_t i = 0; i < seedCount; ++i) {
        if (!Finite(seeds[i].x) || !Finite(seeds[i].y)) {
            LogMsgA(LOG_LEVEL_ERROR, "PathBuildPlane: seed %u of plane %u is not finite or out of range", i, plane);
            return false;
        }
    }
    return true;
}

// Opens a sub-chunk whose size is patched when it closes (stages 0 and 2).
uint32_t Open(uint32_t stage, uint32_t id, Array<uint8_t>* out) {
    uint32_t pos = 0;
    MsChunkWrite(stage, id, 0, stage == MAP_STAGE_STRIPPED ? nullptr : &pos, out);
    return pos;
}
void Close(uint32_t stage, uint32_t pos, Array<uint8_t>* out) {
    if (stage != MAP_STAGE_STRIPPED) MsChunkEnd(stage, pos, out);
}
// A sub-chunk whose size is declared up front.
void Declare(uint32_t stage, uint32_t id, uint32_t size, Array<uint8_t>* out) {
    MsChunkWrite(stage, id, size, nullptr, out);
}
}  // namespace

bool PathBuildWrite(PathBuilder* b, Array<uint8_t>* out, uint32_t stage) {
    out->step = 131072;
    // 1: the counts, filled in as the writers go.
    Declare(stage, 0, 32, out);
    const uint32_t countsAt = out->count;
    std::memset(ArrayAppend(out, 32), 0, 32);
    uint32_t counts[8] = {};

    // 2: seeds.
    Declare(stage, 11, 16 * b->seeds.count, out);
    for (const PathSeedRecord& s : b->seeds) {
        PutF32(out, s.x);
        PutF32(out, s.y);
    }
    counts[0] = b->seeds.count;

    // 3: vertices in registration order.
    uint32_t pos = Open(stage, 1, out);
    uint32_t n = 0;
    for (auto* v = static_cast<IPath::CVertex*>(HashFirst(&b->vertices)); v;
         v = static_cast<IPath::CVertex*>(HashNext(&b->vertices, v))) {
        v->index = n++;
        PutF32(out, v->x);
        PutF32(out, v->y);
    }
    Close(stage, pos, out);
    counts[1] = n;

    // 4: trapezoids in list order.
    n = 0;
    for (Trap* t = b->first; t; t = t->next) t->index = n++;
    pos = Open(stage, 2, out);
    for (Trap* t = b->first; t; t = t->next) {
        for (const Trap* link : {t->upper[0], t->upper[1], t->lower[0], t->lower[1]}) PutU32(out, LinkIndex(b, link));
        PutU16(out, t->leftPortal);
        PutU16(out, t->rightPortal);
        double topY = t->topY, botY = t->bottomY;
        double tl = t->topLeftX, tr = t->topRightX, bl = t->bottomLeftX, br = t->bottomRightX;
        if (tl == -kInf || bl == -kInf || tr == kInf || br == kInf || topY == kInf || botY == -kInf)
            PathBuildFail(b, "Failure: Infinite trapezoid bounds");
        if (tr < tl) tr = tl;
        if (br < bl) br = bl;
        if (topY < botY) topY = botY;
        for (double v : {topY, botY, tl, tr, bl, br}) PutF32(out, v);
    }
    Close(stage, pos, out);
    counts[2] = n;

    // 5: the root's kind, then the tree numbered depth first, right or lower
    // subtree first.
    Declare(stage, 3, 1, out);
    const uint8_t rootKind = b->root ? b->root->kind : uint8_t(NODE_LEAF);
    Put(out, &rootKind, 1);
    Array<Node*> order[3] = {Array<Node*>(65536), Array<Node*>(65536), Array<Node*>(65536)};
    const uint32_t base[3] = {0, 0x40000000, 0x80000000};
    ArrayTruncate(&b->stack, 0);
    if (b->root) ArrayAdd(&b->stack, b->root);
    while (b->stack.count) {
        Node* node = ArrayPopBack(&b->stack);
        if (node->flags & NODE_NUMBERED) continue;
        node->flags |= NODE_NUMBERED;
        node->number = base[node->kind] + order[node->kind].count;
        ArrayAdd(&order[node->kind], node);
        if (node->kind == NODE_LEAF) continue;
        if (node->a && !(node->a->flags & NODE_NUMBERED)) ArrayAdd(&b->stack, node->a);
        if (node->b && !(node->b->flags & NODE_NUMBERED)) ArrayAdd(&b->stack, node->b);
    }

    // 6: line splits.
    Declare(stage, 4, 16 * order[NODE_LINE].count, out);
    for (Node* node : order[NODE_LINE]) {
        PutU32(out, VertexIndex(b, node->segment.ux, node->segment.uy));
        PutU32(out, VertexIndex(b, node->segment.lx, node->segment.ly));
        PutU32(out, Ref(node->a));
        PutU32(out, Ref(node->b));
    }
    counts[3] = order[NODE_LINE].count;
    // 7: point splits.
    Declare(stage, 5, 12 * order[NODE_POINT].count, out);
    for (Node* node : order[NODE_POINT]) {
        PutU32(out, VertexIndex(b, node->x, node->y));
        PutU32(out, Ref(node->a));
        PutU32(out, Ref(node->b));
    }
    counts[4] = order[NODE_POINT].count;
    // 8: leaves.
    Declare(stage, 6, 4 * order[NODE_LEAF].count, out);
    for (Node* node : order[NODE_LEAF]) PutU32(out, LinkIndex(b, node->trapezoid));
    counts[5] = order[NODE_LEAF].count;

    // 9: the portal run list.
    Declare(stage, 10, 4 * b->runList.count, out);
    for (const Trap* t : b->runList) PutU32(out, LinkIndex(b, t));
    counts[7] = b->runList.count;

    // 10: portal records.
    Declare(stage, 9, 9 * b->portals.count, out);
    for (const PathBuildPortalRecord& r : b->portals) {
        const PathBuildSide* s = r.side[0].count ? &r.side[0] : r.side[1].count ? &r.side[1] : nullptr;
        PutU16(out, s ? uint16_t(s->count) : 0);
        PutU16(out, s ? uint16_t(s->first) : 0);
        PutU16(out, r.target);
        PutU16(out, r.id);
        Put(out, &r.sides, 1);
    }
    counts[6] = b->portals.count;

    std::memcpy(out->data + countsAt, counts, sizeof counts);
    return !b->failed;
}

namespace {

// The walls with every group of wall end y values that lie within the
// build's tolerance of the group's lowest brought to that lowest value,
// each wall's ends put back in order and walls that shrink to a point
// dropped. False when no two ends differ in y by the tolerance or less
// without being equal (the walls would not change).
bool SnapNearY(uint32_t count, const PathBuildSegment* segments, std::vector<PathBuildSegment>* out) {
    std::vector<double> ys;
    ys.reserve(2 * size_t(count));
    for (uint32_t i = 0; i < count; ++i) ys.push_back(segments[i].uy), ys.push_back(segments[i].ly);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // to[k] is the value ys[k] becomes.
    std::vector<double> to(ys.size());
    bool changed = false;
    for (size_t k = 0, first = 0; k < ys.size(); ++k) {
        if (ys[k] - ys[first] > kPathBuildTol) first = k;
        to[k] = ys[first];
        changed |= k != first;
    }
    if (!changed) return false;
    auto snap = [&](double y) { return to[size_t(std::lower_bound(ys.begin(), ys.end(), y) - ys.begin())]; };
    out->clear();
    for (uint32_t i = 0; i < count; ++i) {
        PathBuildSegment s = segments[i];
        s.uy = snap(s.uy);
        s.ly = snap(s.ly);
        if (s.ly > s.uy || (s.ly == s.uy && s.lx > s.ux)) std::swap(s.ux, s.lx), std::swap(s.uy, s.ly);
        if (s.ux == s.lx && s.uy == s.ly) continue;
        s.dx = s.lx - s.ux;
        s.dy = s.ly - s.uy;
        out->push_back(s);
    }
    return true;
}

}  // namespace

bool PathBuildPlane(uint32_t stage, uint32_t plane, uint32_t segmentCount, const PathBuildSegment* segments,
                    uint32_t portalCount, const PathBuildPortal* portals, uint32_t seedCount,
                    const PathSeedRecord* seeds, MsProgress* progress, PathPortalRegistry* registry,
                    Array<uint8_t>* out) {
    ASSERT_AT(out, "PathBuild", __LINE__);
    if (!CheckInput(plane, segmentCount, segments, portalCount, portals, seedCount, seeds)) return false;
    PathBuilder* b = PathBuilderInit(plane, registry);
    bool ok = PathBuilderRun(b, plane, segmentCount, segments, portalCount, portals, seedCount, seeds, progress,
                             registry);
    // Wall ends that differ in y by less than the tolerance without being
    // equal can leave the insertion without a way up through the map (the
    // y comparisons see them level, the splits do not). Only then is the
    // plane built once more from walls whose near-level ends share one y:
    // every plane the walls as given build stays exactly as it was. A
    // failed insertion registered no portal runs.
    std::vector<PathBuildSegment> snapped;
    if (!ok && b->insertFailed && SnapNearY(segmentCount, segments, &snapped)) {
        LogMsgA(LOG_LEVEL_NOTICE, "PathBuild: plane %u is built again with wall ends within %g in y made level",
                plane, kPathBuildTol);
        PathBuilderDestroy(b);
        b = nullptr;
        if (CheckInput(plane, uint32_t(snapped.size()), snapped.data(), portalCount, portals, seedCount, seeds)) {
            b = PathBuilderInit(plane, registry);
            ok = PathBuilderRun(b, plane, uint32_t(snapped.size()), snapped.data(), portalCount, portals, seedCount,
                                seeds, nullptr, registry);
        }
    }
    if (ok) ok = PathBuildWrite(b, out, stage);
    if (b) PathBuilderDestroy(b);
    return ok;
}
