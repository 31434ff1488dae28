// PLACEHOLDER for the map world's spatial partition, until the map world
// exists: the least of it that the light zones use. A grid over a world
// rectangle with cells of n x 96 units (n a power of two, 2..32), at most 255
// cells per axis; objects are filed in the cells a circle covers and found
// again by a rectangle of cells. The map world's own partition replaces this
// file when it lands.
#pragma once
#include <cstdint>
#include <vector>

// Embedded in every object a partition files: the cells it is tagged in.
struct PartitionTags {
    std::vector<uint32_t> cells;
};

struct PartitionCellRect {
    int32_t x0, y0, x1, y1;  // inclusive; empty when x1 < x0
};

struct Partition {
    float    x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float    cell = 0;
    int32_t  columns = 0, rows = 0;
    PartitionTags* (*tagsOf)(void* object) = nullptr;  // where an object keeps its tags
    std::vector<std::vector<void*>> cells;
    std::vector<void*> result;
};

void PartitionConstruct(Partition* p, PartitionTags* (*tagsOf)(void* object));
void PartitionInit(Partition* p, const float rect[4], uint32_t n);
void PartitionClear(Partition* p);
void PartitionPlaceCircle(Partition* p, void* object, float cx, float cy, float radius);
void PartitionRemove(Partition* p, void* object);
PartitionCellRect PartitionRectToCells(const Partition* p, const float rect[4]);
void PartitionQueryRect(Partition* p, const PartitionCellRect& cells);
