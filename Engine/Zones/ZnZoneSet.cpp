// The zone set: the zones' polygons, trees and placement masks in shared
// pools, and the partition that finds the zones of a cell.
#include <cmath>
#include <cstring>
#include <new>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Engine/Zones/ZnInternal.h"

namespace {
// Builds and queries a set of zone polygons whose vertices, tree nodes and mask bytes sit in pools
// shared by the whole set. Zones address vertices and mask bytes by offset, so those pools may
// move as they grow. Creation copies the polygon, builds its tree and then computes or adopts a
// mask; placing the zone in the partition is a separate call. The mask keeps two bits per 192-unit
// square, filled by the square classifier and read back through a bounds-checked lookup.
const char kSource[] = "IZones::Zone";

// The partition hands objects back as void pointers, so only zones may be placed in it.
PartitionEntry* EntryOf(void* object) { return &static_cast<IZones::Zone*>(object)->entry; }

template <class T>
void Trim(Array<T>* a) {
    ArrayAdjustSize(a, a->count, a->count);
}
}  // namespace

void ZnZoneSetInit(ZnZoneSet* set, const float rect[4], bool withPartition) {
    for (int i = 0; i < 4; ++i) set->rect[i] = rect[i];
    PartitionConstruct(&set->partition, EntryOf);
    if (withPartition) {
        PartitionInit(&set->partition, rect, 16);
        // ZnZoneSetClear reads this flag before it takes zones out of the partition.
        set->hasPartition = true;
    }
}

IZones::Zone* ZnZoneCreate(ZnZoneSet* set, ZnDefTable* table, uint32_t defId, uint32_t n, const Vec2* vertices,
                           uint32_t seed, float waterHeight, uint32_t maskOffset, const int32_t maskRect[4]) {
    ASSERT_AT(n >= 3 && n <= kZnMaxVertices, kSource, __LINE__);
    ZoneDef* def = nullptr;
    if (defId != 0) {
        // The lookup comes before any allocation, so an unknown id returns null and leaves the set
        // unchanged. Id 0 makes a zone without a definition.
        def = ZnDefLookup(table, defId);
        if (!def) return nullptr;
    }
    auto* z = new (MemAlloc(sizeof(IZones::Zone), 0, kSource, __LINE__)) IZones::Zone{};
    z->def = nullptr;
    z->seed = seed;
    z->waterHeight = waterHeight;
    z->vertexCount = n;
    // Read before the append raises the count: with 10 vertices in the pool and n = 4, the zone
    // owns 10 to 13.
    z->firstVertex = set->vertices.count;
    Vec2* dst = ArrayAppend(&set->vertices, n);
    for (uint32_t i = 0; i < n; ++i) dst[i] = vertices[i];
    // The mask builder queries this tree, so it has to exist first.
    ZnBspBuild(set, z);
    // maskRect is read only when the caller supplies an offset into the stored mask bytes.
    if (maskOffset == kZnComputeMask) {
        ZnZoneBuildMask(set, z);
    } else {
        z->maskOffset = maskOffset;
        z->maskX0 = maskRect[0];
        z->maskY0 = maskRect[1];
        z->maskX1 = maskRect[2];
        z->maskY1 = maskRect[3];
    }
    if (def) {
        z->def = def;
        // ZnZoneSetClear gives this reference back.
        ZnDefAddRef(def);
    }
    ArrayAdd(&set->zones, z);
    return z;
}

void ZnZoneAddToPartition(ZnZoneSet* set, IZones::Zone* zone) {
    const Vec2* v = set->vertices.data + zone->firstVertex;
    float r[4] = {v[0].x, v[0].y, v[0].x, v[0].y};
    for (uint32_t i = 1; i < zone->vertexCount; ++i) {
        r[0] = std::fmin(r[0], v[i].x);
        r[1] = std::fmin(r[1], v[i].y);
        r[2] = std::fmax(r[2], v[i].x);
        r[3] = std::fmax(r[3], v[i].y);
    }
    PartitionPlaceRect(&set->partition, zone, r);
}

void ZnZoneSetSetMask(ZnZoneSet* set, const uint8_t* bytes, uint32_t size) {
    // Replaces the whole pool; the mask offsets of existing zones then address the new bytes.
    ArrayTruncate(&set->masks, 0);
    if (size) memcpy(ArrayAppend(&set->masks, size), bytes, size);
}

void ZnZoneSetCompact(ZnZoneSet* set) {
    Trim(&set->nodes);
    Trim(&set->masks);
    Trim(&set->vertices);
}

void ZnZoneSetClear(ZnZoneSet* set, ZnDefTable* table) {
    ZnDefPurge(table);
    for (IZones::Zone* z : set->zones) {
        if (z->def) ZnDefRelease(z->def);
        // The entry is embedded in the zone, so it must leave the partition before the memory is
        // freed.
        if (set->hasPartition) PartitionRemove(&set->partition, z);
        z->~Zone();
        MemFree(z);
    }
    ArrayTruncate(&set->zones, 0);
}

// Returns 3 when all four sides are wholly inside, 1 when the boundary touches the square, and 0
// when no side has a part inside and the top-right corner is outside too.
uint32_t ZnZoneClassifySquare(ZnZoneSet* set, const IZones::Zone* zone, int32_t x, int32_t y) {
    const float fx = float(x) * 192.0f, fy = float(y) * 192.0f;
    // Each side is a start point and an extent, not two end points.
    const Vec2 sides[4][2] = {
        {{fx, fy}, {192.0f, 0.0f}},
        {{fx, fy + 192.0f}, {192.0f, 0.0f}},
        {{fx, fy + 192.0f}, {0.0f, -192.0f}},
        {{fx + 192.0f, fy + 192.0f}, {0.0f, -192.0f}},
    };
    bool allSides = true, someSide = false;
    for (const auto& s : sides) {
        bool all = false;
        const bool some = ZnBspSegmentTest(set, zone, s[0], s[1], &all);
        if (some && !all) return 1;
        if (!all) allSides = false;
        someSide = someSide || some;
    }
    if (allSides) return 3;
    // Sides wholly inside next to sides on the boundary (a zone whose edges
    // run along the squares' sides): the boundary touches the square, which
    // is not outside even when its top-right corner lies on an edge.
    if (someSide) return 1;
    return ZnBspPointInside(set, zone, Vec2{fx + 192.0f, fy + 192.0f}) ? 1 : 0;
}

void ZnZoneBuildMask(ZnZoneSet* set, IZones::Zone* zone) {
    const Vec2* v = set->vertices.data + zone->firstVertex;
    float b[4] = {v[0].x, v[0].y, v[0].x, v[0].y};
    for (uint32_t i = 1; i < zone->vertexCount; ++i) {
        b[0] = std::fmin(b[0], v[i].x);
        b[1] = std::fmin(b[1], v[i].y);
        b[2] = std::fmax(b[2], v[i].x);
        b[3] = std::fmax(b[3], v[i].y);
    }
    const float cx0 = std::fmax(b[0], set->rect[0]), cy0 = std::fmax(b[1], set->rect[1]);
    const float cx1 = std::fmin(b[2], set->rect[2]), cy1 = std::fmin(b[3], set->rect[3]);
    const int32_t x0 = int32_t(std::floor(cx0 / 192.0f)), y0 = int32_t(std::floor(cy0 / 192.0f));
    int32_t x1 = int32_t(std::ceil(cx1 / 192.0f));
    const int32_t y1 = int32_t(std::ceil(cy1 / 192.0f));
    zone->maskOffset = set->masks.count;
    // A zone off the map gets an empty rectangle, which ZnZoneMaskAt reads as 0 everywhere.
    if (x1 <= x0 || y1 <= y0) {
        zone->maskX0 = zone->maskY0 = zone->maskX1 = zone->maskY1 = 0;
        return;
    }
    // Rows are padded to whole bytes: 5 squares become 8, or 2 bytes a row.
    const int32_t w = ((x1 - x0 + 3) / 4) * 4;
    x1 = x0 + w;
    zone->maskX0 = x0;
    zone->maskY0 = y0;
    zone->maskX1 = x1;
    zone->maskY1 = y1;
    const uint32_t bytes = uint32_t(y1 - y0) * uint32_t(w) / 4;
    uint8_t* m = ArrayAppend(&set->masks, bytes);
    memset(m, 0, bytes);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const uint32_t value = ZnZoneClassifySquare(set, zone, x, y);
            const uint32_t i = uint32_t(y - y0) * uint32_t(w) + uint32_t(x - x0);
            // The first square takes the top bits: i = 5 goes to byte 1, shifted by 4. The OR
            // needs the bytes cleared beforehand.
            set->masks.data[zone->maskOffset + i / 4] |= uint8_t(value << (6 - 2 * (i & 3)));
        }
}

uint32_t ZnZoneMaskAt(const ZnZoneSet* set, const IZones::Zone* zone, int32_t x, int32_t y) {
    if (x < zone->maskX0 || x >= zone->maskX1 || y < zone->maskY0 || y >= zone->maskY1) return 0;
    // The 64-bit sums keep a large supplied rectangle or offset from wrapping past the pool check
    // below.
    const uint64_t w = uint64_t(int64_t(zone->maskX1) - zone->maskX0);
    const uint64_t i = uint64_t(int64_t(y) - zone->maskY0) * w + uint64_t(int64_t(x) - zone->maskX0);
    const uint64_t byte = uint64_t(zone->maskOffset) + i / 4;
    if (byte >= set->masks.count) return 0;
    return (set->masks.data[byte] >> (6 - 2 * (i & 3))) & 3u;
}
