// The spatial partition: objects spread over the map filed into a uniform
// grid of square cells (n x 96 units, n a power of two from 2 to 32, at most
// 255 cells per axis), so that their owners find the objects near a point or
// in a rectangle without looking at all of them. An object covers a
// rectangle of cells and is linked into each of them by one pooled tag; a
// move touches only the cells it enters or leaves. Owners keep a
// PartitionEntry inside every object they file and walk the tags of the
// cells a query returns.
//
// Beside it: a walker that visits, in order, the cells of a grid crossed by a
// ray or a segment, and two small polygon helpers.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Base/rtl/RtlMath.h"

// A rectangle of cells as [first, end) ranges; all zero when it holds no cell.
struct PartitionCellRect {
    uint8_t x0 = 0, y0 = 0;  // first column, first row
    uint8_t x1 = 0, y1 = 0;  // column end, row end
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    bool operator==(const PartitionCellRect&) const = default;
};

namespace IPartition {
// Links one object into one cell.
struct Tag {
    void*    object = nullptr;
    uint8_t  column = 0, row = 0;
    ListLink objectLink;  // in the object's PartitionEntry::tags
    ListLink cellLink;    // in the cell's PartitionCell::tags
};
}  // namespace IPartition

// Kept by the owner inside every object it files. A copy starts out of every
// cell: tags never travel with a copied object.
struct PartitionEntry {
    List     tags;
    PartitionCellRect cells;  // all zero when in no cell
    uint32_t stampA = 0xFFFFFFFFu;
    uint32_t stampB = 0xFFFFFFFFu;

    PartitionEntry();
    PartitionEntry(const PartitionEntry&) : PartitionEntry() {}
    PartitionEntry& operator=(const PartitionEntry&) = delete;
    bool Filed() const { return !ListIsEmpty(&tags); }
};

struct PartitionCell {
    List     tags;  // IPartition::Tag through cellLink
    float    x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint32_t mark = 0;
};

struct Partition {
    uint32_t setUp = 0;
    uint32_t columns = 0, rows = 0;
    float    cellSize = 0;     // n x 96
    float    invCellSize = 0;  // 1 / (n x 96)
    uint32_t firstColumn = 0, firstRow = 0, columnEnd = 0, rowEnd = 0;  // the cell range
    float    x0 = 0, y0 = 0, x1 = 0, y1 = 0;                           // the world rectangle
    Array<PartitionCell> cells{64};  // columns x rows, row-major, row 0 at the top (largest y)
    Pool     tagPool;
    PartitionEntry* (*entryOf)(void* object) = nullptr;  // where the owner keeps the entry
    Array<PartitionCell*> result{64};  // filled by PartitionQueryRect
    uint32_t queryStamp = 0;  // raised by an owner once per gathering
    uint32_t viewRadius = 0, viewLevel = 0;

    Partition() = default;
    Partition(const Partition&) = delete;
    Partition& operator=(const Partition&) = delete;
    ~Partition();
};

void PartitionConstruct(Partition* p, PartitionEntry* (*entryOf)(void* object));
// rect = {x0, y0, x1, y1}; n a power of two from 2 to 32 (caller error
// otherwise). Clears an earlier set-up first.
void PartitionInit(Partition* p, const float rect[4], uint32_t n);
// Every object out of every cell, its entry reset; the tags go back to the pool.
void PartitionClear(Partition* p);
// The cells covering the rectangle clipped to the world rectangle.
PartitionCellRect PartitionRectToCells(const Partition* p, const float rect[4]);
// Files the object in the cells the rectangle covers (none when it lies
// outside the world); returns its new cell rectangle.
PartitionCellRect PartitionPlaceRect(Partition* p, void* object, const float rect[4]);
PartitionCellRect PartitionPlaceCircle(Partition* p, void* object, float cx, float cy, float radius);
void PartitionRemove(Partition* p, void* object);
// Fills p->result with the cells of the rectangle (clipped to the grid),
// row by row, left to right, that hold at least one tag.
void PartitionQueryRect(Partition* p, const PartitionCellRect& cells);
// The tags of a cell, in filing order: first, then next (null after the last).
IPartition::Tag* PartitionCellFirst(const PartitionCell* cell);
IPartition::Tag* PartitionCellNext(const PartitionCell* cell, const IPartition::Tag* tag);

// A cell rectangle in the coordinates of the visibility window around the
// centre cell at level a (0..4): 12 coarse cells on each side of the centre.
struct PartitionWindow {
    int32_t x0, y0, x1, y1;
};
PartitionWindow PartitionWindowRect(const PartitionCellRect& cells, uint32_t centreColumn, uint32_t centreRow,
                                    uint32_t level);

// ---------------------------------------------------------------- walker
struct PartitionWalkerEdge {
    Vec2 start, vec;
};

struct PartitionWalker {
    float    x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the area
    uint32_t columns = 0, rows = 0;
    float    w = 0, h = 0;  // cell width and height
    Vec2     point{0, 0}, dir{0, 0};
    float    remaining = 0;
    int32_t  column = 0, row = 0;
    PartitionWalkerEdge top{}, bottom{}, left{}, right{};
    bool     limited = false;
    uint32_t rangeX0 = 0, rangeY0 = 0, rangeX1 = 0, rangeY1 = 0;  // [first, end) when limited
};

void PartitionWalkerInit(PartitionWalker* w, const float area[4], uint32_t columns, uint32_t rows);
// Unlimited length; the walk stays in the cells covering the bounds
// ({x0, y0, x1, y1}) clipped to the area. True with the first cell.
bool PartitionWalkerStartRay(PartitionWalker* w, Vec2 point, Vec2 dir, const float bounds[4]);
bool PartitionWalkerStartSegment(PartitionWalker* w, Vec2 start, Vec2 end);
bool PartitionWalkerNext(PartitionWalker* w);
// The current cell's {x0, y0, x1, y1}.
void PartitionWalkerCellRect(const PartitionWalker* w, float out[4]);

// ---------------------------------------------------------------- polygons
// Winding number test; a polygon needs at least one point (caller error).
bool PartitionPointInPolygon(Vec2 point, const Vec2* polygon, uint32_t count);
// The points' mean and the largest squared distance from it.
void PartitionBoundingCircle(const Vec2* points, uint32_t count, Vec2* centre, float* radiusSquared);
