// Gathering the cells of a partition that the map's ground visibility sees
// around a point, for the owners that draw what is filed in them (the agent
// views; the props layer in the same way).
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

struct Partition;

// Empties the partition's result list, then appends, row by row, every cell
// holding an object within the partition's view radius (in cells) of the
// point whose bit is set in the scene table `a` or the water table `b`,
// setting its mark to 1 (a), 2 (b) or 3 (both). The tables are one level of
// the map's visibility pyramid (MapGetIndexTable at the partition's view
// level): rows of ((400 >> level) + 31) / 32 words over the 25 x 25 blocks of
// 3072 units around the point's block. Cells outside the tables count as
// unseen. Without tables (no map) every cell in range counts as seen in both.
void PartitionGatherCells(Partition* p, const Vec3& point, const uint32_t* a, const uint32_t* b);
// The cells in range of the point that a gather looks at: columns [x0, x1)
// and rows [y0, y1), empty when x0 >= x1 or y0 >= y1.
struct PartitionViewWindow {
    int32_t x0, y0, x1, y1;
};
PartitionViewWindow PartitionGetViewWindow(const Partition* p, const Vec3& point);

// Prepares a partition for gathering around a point: cells of n x 96 units
// over the rectangle, a gather radius of ceil(view distance / cell size)
// cells and the view level log2(n) - log2(m); the collect stamp restarts.
void PartitionSetupView(Partition* p, const float rect[4], uint32_t n, uint32_t m, float viewDistance);
// Appends every object filed in the gathered cells once per list: cells
// marked 1 feed `list1`, cells marked 2 `list2` (both for 3), by the
// per-object stamps of the object's entry.
void PartitionCollectTagged(Partition* p, Array<void*>* list1, Array<void*>* list2);
