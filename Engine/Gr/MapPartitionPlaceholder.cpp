// PLACEHOLDER for the map world's spatial partition (see the header).
#include "Engine/Gr/MapPartitionPlaceholder.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/AssertAt.h"

namespace {
constexpr const char* kSrc = "MapPartition";

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

int32_t CellOf(float v, float origin, float cell) {
    const float c = std::floor((v - origin) / cell);
    // Written as a negation so that NaN lands here too. Both limits come before the cast, which is
    // undefined for values outside int32_t.
    if (!(c > -1e9f)) return -1000000000;
    if (c > 1e9f) return 1000000000;
    return int32_t(c);
}
}  // namespace

void PartitionConstruct(Partition* p, PartitionTags* (*tagsOf)(void*)) {
    *p = Partition();
    p->tagsOf = tagsOf;
}

void PartitionInit(Partition* p, const float r[4], uint32_t n) {
    ASSERT_AT(n >= 2 && n < 64 && (n & (n - 1)) == 0, kSrc, 27);
    // Must run while the old cells still exist: the objects' tags hold indexes into that grid.
    PartitionClear(p);
    p->x0 = r[0];
    p->y0 = r[1];
    p->x1 = r[2];
    p->y1 = r[3];
    p->cell = float(n) * 96.0f;
    // With n = 4 a cell is 384 wide, so a width of 1000 gives 3 columns.
    p->columns = Clamp(int32_t(std::ceil((r[2] - r[0]) / p->cell)), 1, 255);
    p->rows = Clamp(int32_t(std::ceil((r[3] - r[1]) / p->cell)), 1, 255);
    p->cells.assign(size_t(p->columns) * size_t(p->rows), {});
}

void PartitionClear(Partition* p) {
    for (auto& c : p->cells) {
        for (void* o : c) p->tagsOf(o)->cells.clear();
        c.clear();
    }
}

// The object's tags name its cells, so no other cell is searched; an object that was never placed
// has none and nothing happens.
void PartitionRemove(Partition* p, void* object) {
    PartitionTags* t = p->tagsOf(object);
    for (uint32_t c : t->cells) {
        auto& v = p->cells[c];
        v.erase(std::remove(v.begin(), v.end(), object), v.end());
    }
    t->cells.clear();
}

PartitionCellRect PartitionRectToCells(const Partition* p, const float r[4]) {
    // An empty range: loops from 0 to -1 do not run, so outside rectangles place and find nothing.
    PartitionCellRect c = {0, 0, -1, -1};
    if (!p->columns || r[2] < p->x0 || r[3] < p->y0 || r[0] > p->x1 || r[1] > p->y1) return c;
    c.x0 = Clamp(CellOf(r[0], p->x0, p->cell), 0, p->columns - 1);
    c.y0 = Clamp(CellOf(r[1], p->y0, p->cell), 0, p->rows - 1);
    c.x1 = Clamp(CellOf(r[2], p->x0, p->cell), 0, p->columns - 1);
    c.y1 = Clamp(CellOf(r[3], p->y0, p->cell), 0, p->rows - 1);
    return c;
}

// Enters the object in each cell its bounding square touches. With 384-wide cells from 0, centre
// 380 and radius 10 span 370 to 390, columns 0 and 1.
void PartitionPlaceCircle(Partition* p, void* object, float cx, float cy, float radius) {
    PartitionRemove(p, object);
    const float r[4] = {cx - radius, cy - radius, cx + radius, cy + radius};
    const PartitionCellRect c = PartitionRectToCells(p, r);
    PartitionTags* t = p->tagsOf(object);
    for (int32_t y = c.y0; y <= c.y1; ++y)
        for (int32_t x = c.x0; x <= c.x1; ++x) {
            const uint32_t i = uint32_t(y * p->columns + x);
            p->cells[i].push_back(object);
            t->cells.push_back(i);
        }
}

// An object that lies in several of the cells appears once for each, so callers must expect
// duplicates. The next query overwrites the result.
void PartitionQueryRect(Partition* p, const PartitionCellRect& c) {
    ASSERT_AT(p->columns > 0, kSrc, 84);
    p->result.clear();
    for (int32_t y = c.y0; y <= c.y1; ++y)
        for (int32_t x = c.x0; x <= c.x1; ++x)
            for (void* o : p->cells[size_t(y * p->columns + x)]) p->result.push_back(o);
}
