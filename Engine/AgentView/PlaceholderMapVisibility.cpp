/*
 * Finds the point's cell, walks the block of cells around it and collects the occupied ones that
 * touch the view wedge, replacing the previous result.
 */
#include "Engine/AgentView/PlaceholderMapVisibility.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Engine/Services/Partition.h"

void PartitionMarkVisible(Partition* p, const Vec3& point, const Vec2& dir) {
    ASSERT(p->setUp);
    ArrayTruncate(&p->result, 0);
    // The point clamped into the world rectangle, in units of 96 counted
    // from its left edge and down from its top (largest y) edge.
    const float x = std::clamp(point.x, p->x0, p->x1 - 1.0f);
    const float y = std::clamp(point.y, p->y0, p->y1 - 1.0f);
    const int32_t fx = int32_t(std::floor((x - p->x0) * 0.010416667f));
    const int32_t fy = int32_t(std::floor((p->y1 - y) * 0.010416667f));
    // Each shift halves the 96-unit index: at viewLevel 1, index 13 becomes 13 >> 2 = 3.
    const int32_t cx = fx >> (p->viewLevel + 1), cy = fy >> (p->viewLevel + 1);
    const int32_t r = int32_t(p->viewRadius);
    const int32_t x0 = std::max(cx - r, int32_t(p->firstColumn)), x1 = std::min(cx + r, int32_t(p->columnEnd));
    const int32_t y0 = std::max(cy - r, int32_t(p->firstRow)), y1 = std::min(cy + r, int32_t(p->rowEnd));
    const float reach = p->cellSize * 0.70710678f;  // half a cell's diagonal
    for (int32_t row = y0; row < y1; ++row)
        for (int32_t col = x0; col < x1; ++col) {
            PartitionCell& cell = p->cells.data[uint32_t(row) * p->columns + uint32_t(col)];
            if (ListIsEmpty(&cell.tags)) continue;
            const float dx = (cell.x0 + cell.x1) * 0.5f - point.x, dy = (cell.y0 + cell.y1) * 0.5f - point.y;
            const float along = dx * dir.x + dy * dir.y, side = std::fabs(dx * dir.y - dy * dir.x);
            // Treats the cell as a circle of radius reach; dir must have length 1. With cellSize
            // 100, reach is 70.7 and the side limit is along + 100, so a cell at along -50, side
            // 40 stays and one at side 60 goes.
            if (along < -reach || side > along + reach * 1.41421356f) continue;
            cell.mark = 1;
            ArrayAdd(&p->result, &cell);
        }
}
