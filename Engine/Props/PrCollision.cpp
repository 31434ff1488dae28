// The collision outlines of props, made once per bloat: each prop's model
// file lists outline elements in model space (chunk 4004) and a collision
// radius (chunk 4007); the build places them in the world, drops points
// that add nothing to a wall, hands out region and link ids across the
// whole map, and writes each record's partition radius.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Props/Props.h"
#include "Engine/Services/MsPathPack.h"
#include "Engine/Services/MsProgress.h"

namespace {
const char kSource[] = "PrCollision";

struct PrCollisionModelInfo {
    char16_t* name = nullptr;  // the key, owned
    uint32_t  first = 0, count = 0;
    float     radius = 0;
    HashLink  link{};
    ~PrCollisionModelInfo() { MemFree(name); }
};

struct PrCollisionBuilder {
    uint32_t regionBase = 0;
    Array<uint16_t> owners{128};
    Array<PropOutlinePoint> regionPoints{64};
    Array<PropOutlinePoint> plainPoints{64};
    uint32_t linkBase = 0;
    MsProgress* progress = nullptr;
    Array<ModelCollElement> elements{64};
    Hash cache;
    Array<ModelInfoRecord> records{8};
    Array<ModelCollElement> merged{64};

    PrCollisionBuilder() {
        HashInit(&cache, offsetof(PrCollisionModelInfo, link), 16);
        // Region id 0 is the plain obstacles' and names no prop; its entry
        // is there even when no prop adds a region, so the table's length
        // is always the number of planes the path build must make.
        ArrayAdd(&owners, uint16_t(0));
    }
    ~PrCollisionBuilder() {
        HashDeleteAll<PrCollisionModelInfo>(&cache);
        HashDestroy(&cache);
    }
};

// False when the model is named by an archive id the archive lacks: a map
// downloaded before its models arrived is not bloated yet.
bool GetModelInfo(PrCollisionBuilder* b, const char16_t* name, uint32_t* count, const ModelCollElement** elements,
                  float* radius) {
    auto* info = static_cast<PrCollisionModelInfo*>(HashFindString(&b->cache, name));
    if (!info) {
        if (const uint32_t id = FileIdFromName(name); id && !FileHasStream(nullptr, id, 0)) {
            LogMsgA(LOG_LEVEL_ERROR, "Prop FileExists: %08x", id);
            return false;
        }
        info = new PrCollisionModelInfo;
        const uint32_t n = StrLen(name) + 1;
        info->name = static_cast<char16_t*>(MemAlloc(n * sizeof(char16_t), 0, kSource, __LINE__));
        std::memcpy(info->name, name, n * sizeof(char16_t));
        info->first = b->elements.count;
        HashAdd(&b->cache, info, StrHashI(name));
        if (HandleRecord* file = ModelOpenBloatedFile(name, nullptr)) {
            ArrayTruncate(&b->records, 0);
            if (!ModelFileReadInfo(file, nullptr, nullptr, &b->elements, &b->records)) {
                // A damaged model contributes nothing rather than a part of it.
                ArrayTruncate(&b->elements, info->first);
                ArrayTruncate(&b->records, 0);
            }
            HandleClose(file);
            info->count = b->elements.count - info->first;
            const ModelInfoRecord* r = nullptr;
            for (const ModelInfoRecord& rec : b->records)
                if (rec.kind == 0) {
                    r = &rec;
                    break;
                }
            if (!r && b->records.count) r = &b->records.data[b->records.count - 1];
            info->radius = r ? r->a : 0.0f;
        }
    }
    *count = info->count;
    *elements = info->count ? &b->elements.data[info->first] : nullptr;
    *radius = info->radius;
    return true;
}

// Drops the middle points of runs that lie within 2 units of the line
// between their neighbours, for wall corners of one kind, link and flags.
void MergeRun(PrCollisionBuilder* b, const ModelCollElement* e, uint32_t count) {
    uint32_t i = 0;
    while (i < count) {
        const ModelCollElement& p = e[i];
        ArrayAdd(&b->merged, p);
        if (p.flags & 3) {
            ++i;
            continue;
        }
        uint32_t q = i + 1, r = i + 2;
        while (r < count && !(e[q].flags & 2) && e[q].flags == p.flags && e[q].kind == p.kind && e[q].link == p.link) {
            Vec2 n{e[r].y - p.y, p.x - e[r].x};
            float len2 = n.x * n.x + n.y * n.y;
            if (!(len2 > 0.0f)) break;
            const float inv = MathFastInvSqrtOf(len2);
            n.x *= inv, n.y *= inv;
            const float dist = std::fabs((n.x * e[q].x + n.y * e[q].y) - (n.x * p.x + n.y * p.y));
            if (!(dist < 2.0f)) break;
            q = r;
            ++r;
        }
        i = q;
    }
}

// Rounds to the nearest integer; values beyond the rounding range are refused
// by the caller's check first.
float RoundCoord(float v) { return float(MathRoundToInt(v)); }

bool AddShapes(PrCollisionBuilder* b, uint32_t index, uint32_t count, const ModelCollElement* elements,
               const Vec3& position, float fx, float fy, float scale) {
    ArrayTruncate(&b->merged, 0);
    MergeRun(b, elements, count);
    const float inf = std::numeric_limits<float>::infinity();
    Vec3 previous{inf, inf, inf};
    uint32_t previousKind = 255, largestLink = 0, largestKind = 0;
    bool previousLast = false;
    for (const ModelCollElement& e : b->merged) {
        const float wx = scale * (e.x * fy + e.y * fx) + position.x;
        const float wy = scale * (fy * e.y - e.x * fx) + position.y;
        if (!(std::fabs(wx) < 2097151.0f) || !(std::fabs(wy) < 2097151.0f)) return false;
        const Vec3 w{RoundCoord(wx), RoundCoord(wy), scale * e.z + position.z};
        if (w.x == previous.x && w.y == previous.y && w.z == previous.z && e.kind == previousKind && !previousLast)
            continue;
        previous = w;
        previousKind = e.kind;
        previousLast = (e.flags & 2) != 0;
        PropOutlinePoint o{w.x, w.y, w.z, e.kind ? b->regionBase + e.kind : 0, e.flags, 0, 0};
        if (e.link) {
            o.link = uint16_t(b->linkBase + e.link);
            o.region2 = uint16_t(e.second ? b->regionBase + e.second : 0);
            o.flags |= 4;
            largestLink = std::max<uint32_t>(largestLink, e.link);
        }
        ArrayAdd(e.kind ? &b->regionPoints : &b->plainPoints, o);
        largestKind = std::max<uint32_t>(largestKind, e.kind);
    }
    ArrayTruncate(&b->merged, 0);
    b->linkBase += largestLink;
    if (largestKind) {
        const uint32_t old = b->owners.count;
        const uint32_t want = b->regionBase + largestKind + 1;
        if (want > old) {
            uint16_t* added = ArrayAppend(&b->owners, want - old);
            for (uint32_t k = 0; k < want - old; ++k) added[k] = 0;
        }
        for (uint32_t k = 1; k <= largestKind; ++k) b->owners.data[b->regionBase + k] = uint16_t(index);
        b->regionBase += largestKind;
    }
    return true;
}

void Report(MsProgress* p, float fraction) {
    if (!p || !p->ranges.count) return;
    const MsProgressRange& r = p->ranges.data[p->ranges.count - 1];
    p->current = r.start + (r.end - r.start) * fraction;
    MsProgressReport(p, 1);
}
}  // namespace

bool PrCollisionBuild(uint32_t count, uint32_t size, uint8_t* records, const char16_t* names, MsProgress* progress,
                      PrCollisionResult* out) {
    ASSERT_AT(out && (records || !size), kSource, __LINE__);
    if (count && !names) return false;
    PrCollisionBuilder b;
    b.progress = progress;
    Array<uint32_t> offsets(64);
    MsPathPackOffsets(names, &offsets);
    uint64_t at = 0;
    float fraction = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < sizeof(PropRecord)) return false;
        PropRecord r;
        std::memcpy(&r, records + at, sizeof r);
        const uint64_t pointsAt = at + sizeof(PropRecord);
        if ((size - pointsAt) / sizeof(PropPoint) < r.points) return false;
        const char16_t* name = MsPathPackName(names, offsets, r.name);
        if (!name || !*name) return false;
        uint32_t n = 0;
        const ModelCollElement* elements = nullptr;
        float radius = 0.0f;
        if (!GetModelInfo(&b, name, &n, &elements, &radius)) return false;
        for (uint32_t k = 0; k < r.points; ++k) {
            PropPoint pt;
            std::memcpy(&pt, records + pointsAt + k * sizeof(PropPoint), sizeof pt);
            ArrayAdd(&b.plainPoints, PropOutlinePoint{pt.x, pt.y, 0, 0, k + 1 == r.points ? 2u : 0u, 0, 0});
        }
        r.radius = radius * r.scale;
        std::memcpy(records + at + offsetof(PropRecord, radius), &r.radius, sizeof r.radius);
        if (!(r.flags & PROP_NO_OUTLINE) && n) {
            const Vec3 position{r.position[0], r.position[1], r.position[2]};
            if (!AddShapes(&b, i, n, elements, position, r.forward[0], r.forward[1], r.scale)) return false;
        }
        at = pointsAt + uint64_t(r.points) * sizeof(PropPoint);
        fraction += 1.0f / float(count);
        Report(progress, fraction);
    }
    ArrayTruncate(&out->outline, 0);
    ArrayTruncate(&out->owners, 0);
    ArrayTruncate(&out->links, 0);
    for (const PropOutlinePoint& p : b.plainPoints) ArrayAdd(&out->outline, p);
    for (const PropOutlinePoint& p : b.regionPoints) ArrayAdd(&out->outline, p);
    for (uint16_t o : b.owners) ArrayAdd(&out->owners, o);
    for (uint32_t i = 0; i < b.plainPoints.count; ++i) {
        const PropOutlinePoint& p = b.plainPoints.data[i];
        if (!(p.flags & 4)) continue;
        ArrayAdd(&out->links, Vec3{p.x, p.y, p.z});
        // A link on a chain's last plain point pairs with itself: there is no
        // point after it to close the segment.
        const PropOutlinePoint& next = i + 1 < b.plainPoints.count ? b.plainPoints.data[i + 1] : p;
        ArrayAdd(&out->links, Vec3{next.x, next.y, next.z});
    }
    return true;
}
