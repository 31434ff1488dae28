// The terrain's per-sample layers. A layer of (W+1) x (H+1) samples is stored
// in 32 x 32 blocks, one per chunk, behind a table of (columns+1) x (rows+1)
// block pointers; the table's last column and row point at edge strips that
// hold the samples i = W and j = H, so the map cell iterator walks every
// sample of the layer. All blocks and strips of a layer are one allocation.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Services/MapIter.h"

template <class T>
struct SampleBlockGrid {
    uint32_t    width;      // samples W (the grid holds W + 1 across)
    uint32_t    height;     // samples H
    TileGrid<T> blocks;     // tilesPerRow = block columns = columns + 1
    uint32_t    blockRows;  // rows + 1
};

struct TrnHeightBounds {
    float minimum;
    float maximum;
};

struct TrnShadowRecord {
    uint32_t       length;
    const uint8_t* coded;
    uint8_t*       cellMask;  // 128 bytes: 32 rows of 4 bytes, cell 0 in bit 7
};

struct TerrainShadowTable {
    uint32_t               columns;
    uint32_t               rows;
    Array<TrnShadowRecord> records;
    Array<uint8_t>         blobs;
    uint8_t*               cellMasks;
};

constexpr uint32_t kTrnCellMaskBytes = 128;

struct TerrainMap {
    uint32_t                 width;
    uint32_t                 height;
    SampleBlockGrid<float>   heights;
    Array<TrnHeightBounds>   bounds;
    SampleBlockGrid<uint8_t> types;
    Array<uint32_t>          typeSurfaces;
    Array<uint8_t>           typeTextures;
    SampleBlockGrid<uint8_t> intensities;
    TerrainShadowTable       shadows;
    Array<uint8_t>           variants;  // 2 bits per cell, W / 4 bytes a row, row-major
};

// Builds the three grids (zeroed), empty type lists, a shadow table of empty
// records and the zeroed variants for a W x H grid (multiples of 32).
void TerrainMapInit(TerrainMap* map, uint32_t width, uint32_t height);
void TerrainMapFree(TerrainMap* map);

template <class T>
T* SampleBlockGridAt(SampleBlockGrid<T>* grid, uint32_t i, uint32_t j) {
    T* block = *ArrayAt(&grid->blocks.tiles, (j >> kTileGridShift) * grid->blocks.tilesPerRow + (i >> kTileGridShift));
    return block + ((j & kTileGridMask) << kTileGridShift) + (i & kTileGridMask);
}
template <class T>
T SampleBlockGridGet(const SampleBlockGrid<T>* grid, uint32_t i, uint32_t j) {
    return SampleBlockGridAt(const_cast<SampleBlockGrid<T>*>(grid), i, j)[0];
}
// The full block of chunk (c, r): 1024 elements, row-major.
template <class T>
T* SampleBlockGridBlock(SampleBlockGrid<T>* grid, uint32_t c, uint32_t r) {
    return *ArrayAt(&grid->blocks.tiles, r * grid->blocks.tilesPerRow + c);
}
// Sets every sample, edge strips included. The full blocks lie back to back
// in row order at the start of the layer's allocation, so they are one run;
// only the edge samples go through the block table.
template <class T>
void SampleBlockGridFill(SampleBlockGrid<T>* grid, T value) {
    const uint32_t w = grid->width, h = grid->height;
    const uint32_t blocks = (w >> kTileGridShift) * (h >> kTileGridShift);
    if (blocks) {
        T* first = SampleBlockGridBlock(grid, 0, 0);
        std::fill(first, first + size_t(blocks) * kTileGridSize * kTileGridSize, value);
    }
    for (uint32_t j = 0; j < h; ++j) *SampleBlockGridAt(grid, w, j) = value;
    for (uint32_t i = 0; i <= w; ++i) *SampleBlockGridAt(grid, i, h) = value;
}
// Copies sample column W - 1 into column W, then row H - 1 into row H.
template <class T>
void SampleBlockGridFillEdges(SampleBlockGrid<T>* grid) {
    const uint32_t w = grid->width, h = grid->height;
    for (uint32_t j = 0; j < h; ++j) *SampleBlockGridAt(grid, w, j) = *SampleBlockGridAt(grid, w - 1, j);
    for (uint32_t i = 0; i <= w; ++i) *SampleBlockGridAt(grid, i, h) = *SampleBlockGridAt(grid, i, h - 1);
}

// A chunk's shadow bitmap (272 rows of 34 bytes) into `out`; false when it
// does not decode.
bool TrnGetChunkShadow(const TerrainShadowTable* table, uint32_t column, uint32_t row, uint8_t* out);
// A table of empty records (length 0, no bytes) and zero cell masks for a
// grid of chunks, and its release.
void ShadowTableInit(TerrainShadowTable* table, uint32_t columns, uint32_t rows);
void ShadowTableFree(TerrainShadowTable* table);
// Reads per chunk, in row order, u32 L, L coded bytes and the 128-byte cell
// mask from [*cursor, end); false, with the cursor unchanged, when a read
// would pass `end`.
bool ShadowTableRead(TerrainShadowTable* table, const uint8_t** cursor, const uint8_t* end);
// Appends the records in the same form.
void ShadowTableWrite(const TerrainShadowTable* table, Array<uint8_t>* out);
// Encodes one all-clear bitmap and points every chunk at it; zeroes the cell
// masks.
void ShadowTableSetEmpty(TerrainShadowTable* table);
