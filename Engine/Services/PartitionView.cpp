/*
 * Finds the partition cells around a point that visibility tables mark as seen, then lists the
 * objects filed in them. Setup derives the radius and level that the window and gather steps read.
 * A gather leaves cell pointers in the partition's result list and a mark in each gathered cell;
 * collecting reads both, so it must follow the gather it belongs to.
 */
#include "Engine/Services/PartitionView.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Engine/Services/Partition.h"

namespace {
const char kSrc[] = "Partition";
}

namespace {
// The point in units of 96 from the rectangle's left and top edges.
void SampleOf(const Partition* p, const Vec3& point, int32_t* fx, int32_t* fy) {
    // Pulls an outside point to the edge; stopping 1 unit short of x1 keeps it off the excluded
    // far edge.
    const float x = std::clamp(point.x, p->x0, p->x1 - 1.0f);
    const float y = std::clamp(point.y, p->y0, p->y1 - 1.0f);
    *fx = int32_t(std::floor((x - p->x0) * 0.010416667f));
    *fy = int32_t(std::floor((p->y1 - y) * 0.010416667f));
}
}  // namespace

PartitionViewWindow PartitionGetViewWindow(const Partition* p, const Vec3& point) {
    int32_t fx, fy;
    SampleOf(p, point, &fx, &fy);
    const uint32_t level = p->viewLevel;
    // Shifting treats a cell as 2^(level + 1) samples wide: at level 2, sample 37 lies in column
    // 37 >> 3 = 4.
    const int32_t cx = fx >> (level + 1), cy = fy >> (level + 1);
    const int32_t r = int32_t(std::min(p->viewRadius, 255u));
    return {std::max({cx - r, 0, int32_t(p->firstColumn)}), std::max({cy - r, 0, int32_t(p->firstRow)}),
            std::min(cx + r, int32_t(p->columnEnd)), std::min(cy + r, int32_t(p->rowEnd))};
}

void PartitionGatherCells(Partition* p, const Vec3& point, const uint32_t* a, const uint32_t* b) {
    ASSERT_AT(p && p->setUp && p->viewLevel <= 4 && (a != nullptr) == (b != nullptr), kSrc, __LINE__);
    // Emptied before the early return, so an empty window leaves no cells from the previous
    // gather.
    ArrayTruncate(&p->result, 0);
    int32_t fx, fy;
    SampleOf(p, point, &fx, &fy);
    const int32_t bx = fx >> 5, by = fy >> 5;
    const uint32_t level = p->viewLevel;
    const auto [x0, y0, x1, y1] = PartitionGetViewWindow(p, point);
    if (x0 >= x1 || y0 >= y1) return;
    // The tables' first cell: 12 blocks before the point's block.
    const int32_t perBlock = 1 << (4 - level);
    // At level 2 a block spans 4 cells, so block 14 puts the table's first column at (14 - 12) * 4
    // = 8.
    const int32_t tx0 = (bx - 12) * perBlock, ty0 = (by - 12) * perBlock;
    const int32_t cells = int32_t(400u >> level), words = (cells + 31) / 32;
    for (int32_t row = y0; row < y1; ++row)
        for (int32_t col = x0; col < x1; ++col) {
            PartitionCell& cell = p->cells.data[uint32_t(row) * p->columns + uint32_t(col)];
            if (ListIsEmpty(&cell.tags)) continue;
            uint32_t mark = 3;
            if (a) {
                const int32_t tx = col - tx0, ty = row - ty0;
                mark = 0;
                // The window can reach beyond the tables, so this test must precede the word
                // reads.
                if (tx >= 0 && ty >= 0 && tx < cells && ty < cells) {
                    const uint32_t at = uint32_t(ty * words + tx / 32), bit = 1u << (tx % 32);
                    mark = ((a[at] & bit) ? 1u : 0u) | ((b[at] & bit) ? 2u : 0u);
                }
            }
            if (!mark) continue;
            // Cells skipped above keep an older mark, so marks hold only for cells in the result
            // list.
            cell.mark = mark;
            ArrayAdd(&p->result, &cell);
        }
}

void PartitionSetupView(Partition* p, const float rect[4], uint32_t n, uint32_t m, float viewDistance) {
    ASSERT_AT(p && rect && m && n >= m, kSrc, __LINE__);
    p->queryStamp = 0;
    PartitionInit(p, rect, n);
    p->viewRadius = MathCeilToUnsigned(std::max(viewDistance, 0.0f) * p->invCellSize);
    // With n = 8 and m = 2 the level is 3 - 1 = 2; n >= m keeps the unsigned difference from
    // wrapping.
    p->viewLevel = MathHighBit(n) - MathHighBit(m);
}

void PartitionCollectTagged(Partition* p, Array<void*>* list1, Array<void*>* list2) {
    ASSERT_AT(p && p->entryOf && list1 && list2, kSrc, __LINE__);
    const uint32_t stamp = ++p->queryStamp;
    for (PartitionCell* cell : p->result) {
        for (IPartition::Tag* t = PartitionCellFirst(cell); t; t = PartitionCellNext(cell, t)) {
            PartitionEntry* e = p->entryOf(t->object);
            // Separate stamps let an object met in several cells enter each list once, even when
            // different cells feed the two lists.
            if ((cell->mark & 1) && e->stampA != stamp) {
                e->stampA = stamp;
                ArrayAdd(list1, t->object);
            }
            if ((cell->mark & 2) && e->stampB != stamp) {
                e->stampB = stamp;
                ArrayAdd(list2, t->object);
            }
        }
    }
}
