// The tiled grids the map and the terrain store per-sample layers in.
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

// The map code's names for the same grid and iterator.
template <class T>
using MapBlockGrid = TileGrid<T>;
template <class T>
using MapIter = TileGridIter<T>;

// A rectangle of grid elements; x1 and y1 are exclusive.
struct MapIterRect {
    uint32_t x0, y0, x1, y1;
};

// Positions the iterator at grid element (x, y), or at (0, 0) when that
// element's tile lies past the tile array.
template <class T>
void MapIterSeek(TileGridIter<T>* it, uint32_t x, uint32_t y) {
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
// The rectangle's last row is not tested: the caller stops after it.
template <class T>
void MapIterNext(TileGridIter<T>* it) {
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
        MapIterSeek(it, 0, 0);
        return;
    }
    map_detail::SetRun(it, index, it->x0, y);
}

template <class T>
void TileGridIterSeek(TileGridIter<T>* it, uint32_t x, uint32_t y) {
    MapIterSeek(it, x, y);
}
template <class T>
void TileGridIterNext(TileGridIter<T>* it) {
    MapIterNext(it);
}

// Stores the grid and the rectangle and seeks its first element.
template <class T>
void MapIterBegin(TileGridIter<T>* it, const TileGrid<T>* grid, const MapIterRect& rect) {
    it->grid = grid;
    it->x0 = rect.x0;
    it->y0 = rect.y0;
    it->x1 = rect.x1;
    it->y1 = rect.y1;
    MapIterSeek(it, rect.x0, rect.y0);
}

template <class T>
void MapIterRestart(TileGridIter<T>* it) {
    MapIterSeek(it, it->x0, it->y0);
}

// Moves to the next element: along the run, then to the next run.
template <class T>
void MapIterStep(TileGridIter<T>* it) {
    if (it->cur < it->last) {
        ++it->cur;
        return;
    }
    MapIterNext(it);
}

// Takes the elements from the current one to the end of the run off the
// counter and moves to the next run.
template <class T>
void MapIterSkipRun(TileGridIter<T>* it, int32_t* counter) {
    *counter -= int32_t(it->last - it->cur + 1);
    MapIterNext(it);
}

namespace map_detail {
// The current element's place: its tile index and its offset in the tile.
template <class T>
uint32_t TileIndex(const TileGridIter<T>* it) {
    return uint32_t(it->tileSlot - it->grid->tiles.data);
}
template <class T>
uint32_t TileOffset(const TileGridIter<T>* it) {
    return uint32_t(it->cur - *it->tileSlot);
}
// Element `offset` of tile `index`; an index past the tile array is a fatal
// assertion of the array.
template <class T>
T ReadTile(const TileGridIter<T>* it, uint32_t index, uint32_t offset) {
    return (*ArrayAtConst(&it->grid->tiles, index))[offset];
}
}  // namespace map_detail

// The neighbours of the current element, read across tile edges.
template <class T>
T MapIterLeft(const TileGridIter<T>* it) {
    const uint32_t off = map_detail::TileOffset(it);
    if (off & kTileGridMask) return it->cur[-1];
    return map_detail::ReadTile(it, map_detail::TileIndex(it) - 1, off + kTileGridMask);
}
template <class T>
T MapIterRight(const TileGridIter<T>* it) {
    const uint32_t off = map_detail::TileOffset(it);
    if ((off & kTileGridMask) != kTileGridMask) return it->cur[1];
    return map_detail::ReadTile(it, map_detail::TileIndex(it) + 1, off - kTileGridMask);
}
template <class T>
T MapIterAbove(const TileGridIter<T>* it) {
    const uint32_t off = map_detail::TileOffset(it);
    if (off >= kTileGridSize) return it->cur[-int32_t(kTileGridSize)];
    return map_detail::ReadTile(it, map_detail::TileIndex(it) - it->grid->tilesPerRow,
                                off + (kTileGridSize - 1) * kTileGridSize);
}
template <class T>
T MapIterBelow(const TileGridIter<T>* it) {
    const uint32_t off = map_detail::TileOffset(it);
    if (off < (kTileGridSize - 1) * kTileGridSize) return it->cur[kTileGridSize];
    return map_detail::ReadTile(it, map_detail::TileIndex(it) + it->grid->tilesPerRow,
                                off - (kTileGridSize - 1) * kTileGridSize);
}
