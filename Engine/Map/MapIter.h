// Grids stored as 32 x 32 tiles behind an array of tile pointers, and the
// iterator that walks a rectangle of such a grid run by run. A run is a stretch
// of one row inside one tile, so its elements are contiguous in memory.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

constexpr uint32_t kTileGridShift = 5;
constexpr uint32_t kTileGridSize = 1u << kTileGridShift;  // 32
constexpr uint32_t kTileGridMask = kTileGridSize - 1;

template <class T>
struct TileGrid {
    uint32_t      tilesPerRow;
    ArrayFixed<T*> tiles;  // row-major; each tile holds 32 x 32 elements, row-major
};

template <class T>
struct TileGridIter {
    const TileGrid<T>* grid;
    uint32_t x0, y0;   // first column and row of the rectangle
    uint32_t x1, y1;   // end column and row, exclusive
    uint32_t x, y;     // column and row of the current run's first element
    T* const* tileSlot;
    uint32_t run;
    T* cur;
    T* last;
};

namespace map_detail {
inline uint32_t RunLength(uint32_t x, uint32_t x1) {
    const uint32_t toEnd = x1 - x;  // wraps when x lies beyond x1: the run is then the rest of the tile row
    const uint32_t toEdge = kTileGridSize - (x & kTileGridMask);
    return toEnd < toEdge ? toEnd : toEdge;
}

template <class T>
void SetRun(TileGridIter<T>* it, uint32_t index, uint32_t x, uint32_t y) {
    it->x = x;
    it->y = y;
    it->run = RunLength(x, it->x1);
    it->tileSlot = ArrayAtConst(&it->grid->tiles, index);
    it->cur = *it->tileSlot + ((y & kTileGridMask) << kTileGridShift) + (x & kTileGridMask);
    it->last = it->cur + it->run - 1;
}
}  // namespace map_detail

// Positions the iterator at grid element (x, y), or at (0, 0) when that
// element's tile lies past the tile array.
template <class T>
void TileGridIterSeek(TileGridIter<T>* it, uint32_t x, uint32_t y) {
    uint32_t index = it->grid->tilesPerRow * (y >> kTileGridShift) + (x >> kTileGridShift);
    if (index >= it->grid->tiles.count) {
        x = 0;
        y = 0;
        index = 0;
    }
    map_detail::SetRun(it, index, x, y);
}

// Moves to the next run: the rest of the row in the next tile to the right,
// or the start of the rectangle's next row (wrapping to (0, 0) past the grid).
template <class T>
void TileGridIterNext(TileGridIter<T>* it) {
    it->x += it->run;
    if (it->x < it->x1) {
        ++it->tileSlot;
        it->run = map_detail::RunLength(it->x, it->x1);
        it->cur = *it->tileSlot + ((it->y & kTileGridMask) << kTileGridShift);
        it->last = it->cur + it->run - 1;
        return;
    }
    const uint32_t y = it->y + 1;
    const uint32_t index = it->grid->tilesPerRow * (y >> kTileGridShift) + (it->x0 >> kTileGridShift);
    if (index >= it->grid->tiles.count) {
        TileGridIterSeek(it, 0, 0);
        return;
    }
    map_detail::SetRun(it, index, it->x0, y);
}
