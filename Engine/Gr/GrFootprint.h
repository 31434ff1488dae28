// The footprint of the current view on a regular grid of cells in the x-y
// plane: the cells the view's frustum covers when projected straight down,
// as an overall cell rectangle and, row by row, the span of x cells.
#pragma once
#include <cstdint>

// rowSpans (or null): end - first pairs {x cell from, x cell to} for the rows
// first .. end - 1. rect (or null): {x0, y0, x1, y1} in cells, the low edges
// rounded down and the high edges up. Without row spans first must equal end
// and the rectangle must be asked for.
void GrCullViewFootprint(float sx, float sy, int32_t first, int32_t end, int32_t (*rowSpans)[2], int32_t rect[4]);

// The silhouette lines (a x + b y + c <= 0 inside) the current view's
// footprint is narrowed by; returns their count (at most 5).
uint32_t GrCullFootprintLines(float (*lines)[3]);
