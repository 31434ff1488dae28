// The spatial partition, its cell walker and the polygon helpers.
#include "Engine/Services/Partition.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "Base/rtl/AssertAt.h"

namespace {

constexpr const char* kSrc = "Partition";
using IPartition::Tag;

constexpr uint32_t kObjectLinkOffset = uint32_t(offsetof(Tag, objectLink));
constexpr uint32_t kCellLinkOffset = uint32_t(offsetof(Tag, cellLink));

void ResetEntry(PartitionEntry* e) {
    e->cells = {};
    e->stampA = e->stampB = 0xFFFFFFFFu;
}

void AddTag(Partition* p, PartitionEntry* e, void* object, uint32_t c, uint32_t r) {
    auto* t = new (PoolAlloc(&p->tagPool, sizeof(Tag), kSrc)) Tag();
    t->object = object;
    t->column = uint8_t(c);
    t->row = uint8_t(r);
    ListInsert(&e->tags, t, LIST_BEFORE, nullptr);
    ListInsert(&p->cells[r * p->columns + c].tags, t, LIST_BEFORE, nullptr);
}

// Unlinks the tag from its object and its cell and returns it to the pool;
// the entry is reset once the object is in no cell.
void RemoveTag(Partition* p, PartitionEntry* e, Tag* t) {
    ListLinkUnlink(&t->objectLink);
    ListLinkUnlink(&t->cellLink);
    t->~Tag();
    PoolFree(&p->tagPool, t);
    if (ListIsEmpty(&e->tags)) ResetEntry(e);
}

void RemoveAllTags(Partition* p, PartitionEntry* e) {
    while (auto* t = static_cast<Tag*>(ListHead(&e->tags))) RemoveTag(p, e, t);
    ResetEntry(e);
}

bool Contains(const PartitionCellRect& r, uint32_t c, uint32_t row) {
    return c >= r.x0 && c < r.x1 && row >= r.y0 && row < r.y1;
}

PartitionCellRect Intersect(const PartitionCellRect& a, const PartitionCellRect& b) {
    PartitionCellRect i;
    i.x0 = a.x0 > b.x0 ? a.x0 : b.x0;
    i.y0 = a.y0 > b.y0 ? a.y0 : b.y0;
    i.x1 = a.x1 < b.x1 ? a.x1 : b.x1;
    i.y1 = a.y1 < b.y1 ? a.y1 : b.y1;
    return i;
}

// One axis of a rectangle clipped to the world's [lo, hi]: false when
// nothing is left. A rectangle of no width (a point, a circle of radius 0)
// inside the world keeps its place, so that it is filed in the cell that
// holds it; one that only touches the world's edge is outside.
bool ClipAxis(float a0, float a1, float lo, float hi, float* out0, float* out1) {
    *out0 = a0 > lo ? a0 : lo;
    *out1 = a1 < hi ? a1 : hi;
    if (a0 == a1) return *out0 == *out1;
    return *out0 < *out1;
}

// The rectangle clipped to the world: false when nothing is left (a NaN
// coordinate leaves nothing).
bool ClipToWorld(const Partition* p, const float r[4], float out[4]) {
    for (int i = 0; i < 4; ++i)
        if (std::isnan(r[i])) return false;
    return ClipAxis(r[0], r[2], p->x0, p->x1, &out[0], &out[2]) && ClipAxis(r[1], r[3], p->y0, p->y1, &out[1], &out[3]);
}

// One axis of the cells covering [lo, hi) measured from the world's edge
// (inv: 1 / cell size; a whole number of cells times it is that number
// exactly, so a rectangle ending on a border stays out of the next cell).
// A world that is not a whole number of cells long has its sliver beyond the
// last cell counted in the last cell.
void AxisCells(float lo, float hi, float inv, uint32_t count, uint8_t* first, uint8_t* end) {
    uint32_t f = MathFloorToUnsigned(lo * inv);
    uint32_t e = MathCeilToUnsigned(hi * inv);
    if (f > count - 1) f = count - 1;
    if (e > count) e = count;
    if (e <= f) e = f + 1;
    *first = uint8_t(f);
    *end = uint8_t(e);
}

PartitionCellRect CellsOfClipped(const Partition* p, const float c[4]) {
    PartitionCellRect r;
    AxisCells(c[0] - p->x0, c[2] - p->x0, p->invCellSize, p->columns, &r.x0, &r.x1);
    AxisCells(p->y1 - c[3], p->y1 - c[1], p->invCellSize, p->rows, &r.y0, &r.y1);
    return r;
}

}  // namespace

PartitionEntry::PartitionEntry() : tags(kObjectLinkOffset) {}

Partition::~Partition() {
    PartitionClear(this);
    PoolDestroy(&tagPool);
}

void PartitionConstruct(Partition* p, PartitionEntry* (*entryOf)(void* object)) {
    ASSERT_AT(entryOf, kSrc, 10);
    PartitionClear(p);
    p->setUp = 0;
    p->columns = p->rows = 0;
    p->firstColumn = p->firstRow = p->columnEnd = p->rowEnd = 0;
    ArrayTruncate(&p->cells, 0);
    ArrayTruncate(&p->result, 0);
    p->entryOf = entryOf;
    p->queryStamp = 0;
    p->viewRadius = p->viewLevel = 0;
}

void PartitionInit(Partition* p, const float rect[4], uint32_t n) {
    ASSERT_AT((n & (n - 1)) == 0, kSrc, 20);
    ASSERT_AT(n >= 2, kSrc, 21);
    ASSERT_AT(n <= 32, kSrc, 22);
    ASSERT_AT(p->entryOf, kSrc, 23);
    PartitionClear(p);
    ArrayTruncate(&p->result, 0);
    p->x0 = rect[0];
    p->y0 = rect[1];
    p->x1 = rect[2];
    p->y1 = rect[3];
    p->cellSize = float(n * 96);
    p->invCellSize = 1.0f / p->cellSize;
    const float width = (p->x1 - p->x0) / p->cellSize;
    const float height = (p->y1 - p->y0) / p->cellSize;
    ASSERT_AT(width >= 0.0f && width < 255.5f, kSrc, 30);
    ASSERT_AT(height >= 0.0f && height < 255.5f, kSrc, 31);
    // A world smaller than half a cell still gets one cell, so that nothing
    // filed in it is lost.
    uint32_t columns = MathRoundToUnsigned(width);
    uint32_t rows = MathRoundToUnsigned(height);
    if (columns == 0) columns = 1;
    if (rows == 0) rows = 1;
    p->columns = columns;
    p->rows = rows;
    p->firstColumn = p->firstRow = 0;
    p->columnEnd = columns;
    p->rowEnd = rows;
    const uint32_t count = columns * rows;
    // One move to the final size: adding cell by cell would copy every cell
    // built so far at each growth step.
    if (p->cells.count > count) ArrayTruncate(&p->cells, count);
    if (p->cells.count < count) ArrayAdjustSizeChunked(&p->cells, count, count);
    // Growing the array copies the (empty) cells, whose copied list heads
    // carry no link offset: every cell gets it again.
    const float s = p->cellSize;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            PartitionCell& cell = p->cells[r * columns + c];
            ListSetLinkOffset(&cell.tags, kCellLinkOffset);
            cell.x0 = p->x0 + float(c) * s;
            cell.x1 = p->x0 + float(c + 1) * s;
            cell.y0 = p->y1 - float(r + 1) * s;
            cell.y1 = p->y1 - float(r) * s;
            cell.mark = 0;
        }
    p->setUp = 1;
}

void PartitionClear(Partition* p) {
    for (PartitionCell& cell : p->cells)
        while (auto* t = static_cast<Tag*>(ListHead(&cell.tags))) RemoveTag(p, p->entryOf(t->object), t);
}

PartitionCellRect PartitionRectToCells(const Partition* p, const float rect[4]) {
    float c[4];
    if (!p->setUp || !ClipToWorld(p, rect, c)) return {};
    return CellsOfClipped(p, c);
}

PartitionCellRect PartitionPlaceRect(Partition* p, void* object, const float rect[4]) {
    ASSERT_AT(p->setUp, kSrc, 60);
    PartitionEntry* e = p->entryOf(object);
    float c[4];
    if (!ClipToWorld(p, rect, c)) {
        PartitionRemove(p, object);
        return {};
    }
    const PartitionCellRect n = CellsOfClipped(p, c);
    const PartitionCellRect o = e->cells;
    if (n == o && e->Filed()) return n;
    const PartitionCellRect i = Intersect(o, n);
    if (i.Empty() || i == o) {
        // Disjoint, or the old rectangle lies inside the new one: file anew.
        RemoveAllTags(p, e);
        for (uint32_t r = n.y0; r < n.y1; ++r)
            for (uint32_t col = n.x0; col < n.x1; ++col) AddTag(p, e, object, col, r);
    } else {
        // The cells left: every tag outside the new rectangle (an object that
        // shrinks on opposite sides leaves both).
        for (auto* t = static_cast<Tag*>(ListHead(&e->tags)); t;) {
            auto* next = static_cast<Tag*>(ListNext(&e->tags, t));
            if (!Contains(n, t->column, t->row)) RemoveTag(p, e, t);
            t = next;
        }
        // The cells entered, row by row.
        for (uint32_t r = n.y0; r < n.y1; ++r)
            for (uint32_t col = n.x0; col < n.x1; ++col)
                if (!Contains(i, col, r)) AddTag(p, e, object, col, r);
    }
    e->cells = n;
    return n;
}

PartitionCellRect PartitionPlaceCircle(Partition* p, void* object, float cx, float cy, float radius) {
    const float r[4] = {cx - radius, cy - radius, cx + radius, cy + radius};
    return PartitionPlaceRect(p, object, r);
}

void PartitionRemove(Partition* p, void* object) {
    ASSERT_AT(p->setUp, kSrc, 100);
    RemoveAllTags(p, p->entryOf(object));
}

void PartitionQueryRect(Partition* p, const PartitionCellRect& c) {
    ASSERT_AT(p->setUp, kSrc, 110);
    // An empty query leaves an empty result: a caller reading the result
    // after a query of no cell must not see the cells of an earlier one.
    ArrayTruncate(&p->result, 0);
    const uint32_t x0 = c.x0 > p->firstColumn ? c.x0 : p->firstColumn;
    const uint32_t y0 = c.y0 > p->firstRow ? c.y0 : p->firstRow;
    const uint32_t x1 = c.x1 < p->columnEnd ? c.x1 : p->columnEnd;
    const uint32_t y1 = c.y1 < p->rowEnd ? c.y1 : p->rowEnd;
    for (uint32_t r = y0; r < y1; ++r)
        for (uint32_t col = x0; col < x1; ++col) {
            PartitionCell* cell = &p->cells[r * p->columns + col];
            if (!ListIsEmpty(&cell->tags)) ArrayAdd(&p->result, cell);
        }
}

IPartition::Tag* PartitionCellFirst(const PartitionCell* cell) { return static_cast<Tag*>(ListHead(&cell->tags)); }

IPartition::Tag* PartitionCellNext(const PartitionCell* cell, const IPartition::Tag* tag) {
    return static_cast<Tag*>(ListNext(&cell->tags, tag));
}

PartitionWindow PartitionWindowRect(const PartitionCellRect& cells, uint32_t centreColumn, uint32_t centreRow,
                                    uint32_t level) {
    ASSERT_AT(level <= 4, kSrc, 130);
    const int32_t s = int32_t(4 - level);
    const int32_t m = (1 << s) - 1;
    auto first = [&](int32_t f, int32_t centre) {
        const int32_t v = (f & m) + (((f >> s) - centre + 12) * (1 << s));
        return v > 0 ? v : 0;
    };
    PartitionWindow w;
    w.x0 = first(cells.x0, int32_t(centreColumn));
    w.y0 = first(cells.y0, int32_t(centreRow));
    w.x1 = int32_t(cells.x1) + w.x0 - int32_t(cells.x0);
    w.y1 = int32_t(cells.y1) + w.y0 - int32_t(cells.y0);
    return w;
}

// ---------------------------------------------------------------- walker
namespace {

// Where the path p + t d meets the edge (edge parameter in [0, 1], path
// parameter in [0, maxT]); false when they are parallel or miss.
bool Meet(Vec2 p, Vec2 d, float maxT, const PartitionWalkerEdge& e, float* t) {
    const float denom = d.x * e.vec.y - d.y * e.vec.x;
    if (denom == 0.0f) return false;
    const float qx = e.start.x - p.x, qy = e.start.y - p.y;
    const float tt = (qx * e.vec.y - qy * e.vec.x) / denom;
    const float u = (qx * d.y - qy * d.x) / denom;
    if (!(u >= 0.0f && u <= 1.0f)) return false;
    if (!(tt >= 0.0f && tt <= maxT)) return false;
    *t = tt;
    return true;
}

void Edges(float x0, float y0, float x1, float y1, PartitionWalkerEdge* top, PartitionWalkerEdge* bottom,
           PartitionWalkerEdge* left, PartitionWalkerEdge* right) {
    *top = {{x0, y1}, {x1 - x0, 0}};
    *bottom = {{x1, y0}, {x0 - x1, 0}};
    *left = {{x0, y0}, {0, y1 - y0}};
    *right = {{x1, y1}, {0, y0 - y1}};
}

void SetCellEdges(PartitionWalker* w) {
    float r[4];
    PartitionWalkerCellRect(w, r);
    Edges(r[0], r[1], r[2], r[3], &w->top, &w->bottom, &w->left, &w->right);
}

bool InWalk(const PartitionWalker* w, int32_t c, int32_t r) {
    if (c < 0 || r < 0) return false;
    if (w->limited)
        return uint32_t(c) >= w->rangeX0 && uint32_t(c) < w->rangeX1 && uint32_t(r) >= w->rangeY0 &&
               uint32_t(r) < w->rangeY1;
    return uint32_t(c) < w->columns && uint32_t(r) < w->rows;
}

bool Leave(PartitionWalker* w, const PartitionWalkerEdge& e) {
    float t;
    if (!Meet(w->point, w->dir, w->remaining, e, &t)) return false;
    w->point = {w->point.x + w->dir.x * t, w->point.y + w->dir.y * t};
    w->remaining -= t;
    return true;
}

bool FirstCell(PartitionWalker* w) {
    Vec2& p = w->point;
    const bool inside = p.x >= w->x0 && p.x < w->x1 && p.y >= w->y0 && p.y < w->y1;
    if (!inside) {
        if (w->dir.x == 0.0f && w->dir.y == 0.0f) return false;
        PartitionWalkerEdge e[4];
        Edges(w->x0, w->y0, w->x1, w->y1, &e[0], &e[1], &e[2], &e[3]);
        float best = 0.0f;
        bool found = false;
        for (const auto& edge : e) {
            float t;
            if (Meet(p, w->dir, w->remaining, edge, &t) && (!found || t < best)) best = t, found = true;
        }
        if (!found) return false;
        p = {p.x + w->dir.x * best, p.y + w->dir.y * best};
        w->remaining -= best;
    }
    p.x = p.x < w->x0 ? w->x0 : p.x > w->x1 ? w->x1 : p.x;
    p.y = p.y < w->y0 ? w->y0 : p.y > w->y1 ? w->y1 : p.y;
    int32_t c = int32_t(std::floor((p.x - w->x0) / w->w));
    int32_t r = int32_t(std::floor((w->y1 - p.y) / w->h));
    if (c > int32_t(w->columns) - 1) c = int32_t(w->columns) - 1;
    if (r > int32_t(w->rows) - 1) r = int32_t(w->rows) - 1;
    if (c < 0) c = 0;
    if (r < 0) r = 0;
    if (!InWalk(w, c, r)) return false;
    w->column = c;
    w->row = r;
    SetCellEdges(w);
    return true;
}

}  // namespace

void PartitionWalkerInit(PartitionWalker* w, const float area[4], uint32_t columns, uint32_t rows) {
    ASSERT_AT(columns > 0 && rows > 0, kSrc, 200);
    *w = PartitionWalker();
    w->x0 = area[0];
    w->y0 = area[1];
    w->x1 = area[2];
    w->y1 = area[3];
    w->columns = columns;
    w->rows = rows;
    w->w = (w->x1 - w->x0) / float(columns);
    w->h = (w->y1 - w->y0) / float(rows);
}

bool PartitionWalkerStartRay(PartitionWalker* w, Vec2 point, Vec2 dir, const float bounds[4]) {
    w->point = point;
    w->dir = dir;
    w->remaining = INFINITY;
    // The cells covering the bounds, clipped to the area.
    const float bx0 = bounds[0] > w->x0 ? bounds[0] : w->x0;
    const float by0 = bounds[1] > w->y0 ? bounds[1] : w->y0;
    const float bx1 = bounds[2] < w->x1 ? bounds[2] : w->x1;
    const float by1 = bounds[3] < w->y1 ? bounds[3] : w->y1;
    w->limited = true;
    w->rangeX0 = w->rangeY0 = w->rangeX1 = w->rangeY1 = 0;
    if (bx0 < bx1 && by0 < by1) {
        w->rangeX0 = uint32_t(std::floor((bx0 - w->x0) / w->w));
        w->rangeX1 = uint32_t(std::ceil((bx1 - w->x0) / w->w));
        w->rangeY0 = uint32_t(std::floor((w->y1 - by1) / w->h));
        w->rangeY1 = uint32_t(std::ceil((w->y1 - by0) / w->h));
        if (w->rangeX1 > w->columns) w->rangeX1 = w->columns;
        if (w->rangeY1 > w->rows) w->rangeY1 = w->rows;
    }
    return FirstCell(w);
}

bool PartitionWalkerStartSegment(PartitionWalker* w, Vec2 start, Vec2 end) {
    w->point = start;
    w->limited = false;
    const float dx = end.x - start.x, dy = end.y - start.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    w->remaining = len;
    w->dir = len > 0.0f ? Vec2{dx / len, dy / len} : Vec2{0, 0};
    return FirstCell(w);
}

bool PartitionWalkerNext(PartitionWalker* w) {
    int32_t c = w->column, r = w->row;
    bool moved = false;
    if (w->dir.y > 0.0f) {
        moved = Leave(w, w->top);
        if (moved) --r;
    } else if (w->dir.y < 0.0f) {
        moved = Leave(w, w->bottom);
        if (moved) ++r;
    }
    if (!moved) {
        if (w->dir.x > 0.0f) {
            moved = Leave(w, w->right);
            if (moved) ++c;
        } else if (w->dir.x < 0.0f) {
            moved = Leave(w, w->left);
            if (moved) --c;
        }
    }
    if (!moved || !InWalk(w, c, r)) return false;
    w->column = c;
    w->row = r;
    SetCellEdges(w);
    return true;
}

void PartitionWalkerCellRect(const PartitionWalker* w, float out[4]) {
    out[0] = w->x0 + float(w->column) * w->w;
    out[2] = w->x0 + float(w->column + 1) * w->w;
    out[1] = w->y1 - float(w->row + 1) * w->h;
    out[3] = w->y1 - float(w->row) * w->h;
}

// ---------------------------------------------------------------- polygons
bool PartitionPointInPolygon(Vec2 p, const Vec2* polygon, uint32_t count) {
    ASSERT_AT(count >= 1, kSrc, 300);
    int32_t winding = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Vec2 a = polygon[i];
        const Vec2 b = polygon[i + 1 < count ? i + 1 : 0];  // closed with the first point
        const float cross = (p.y - a.y) * (b.x - a.x) - (b.y - a.y) * (p.x - a.x);
        // Truncated towards zero: a point within one unit of the edge's line counts as on it.
        const float v = std::trunc(cross);
        if (a.y > p.y && b.y <= p.y && v < 0.0f) --winding;
        else if (a.y <= p.y && b.y > p.y && v > 0.0f) ++winding;
    }
    return winding != 0;
}

void PartitionBoundingCircle(const Vec2* points, uint32_t count, Vec2* centre, float* radiusSquared) {
    ASSERT_AT(count >= 1, kSrc, 320);
    float sx = 0, sy = 0;
    for (uint32_t i = 0; i < count; ++i) sx += points[i].x, sy += points[i].y;
    const Vec2 c = {sx / float(count), sy / float(count)};
    float best = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const float dx = points[i].x - c.x, dy = points[i].y - c.y;
        const float d = dx * dx + dy * dy;
        if (d > best) best = d;
    }
    *centre = c;
    *radiusSquared = best;
}
