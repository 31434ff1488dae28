// Conversions between the world and the terrain's sample and chunk grids,
// and the small per-sample reads the queries share. Samples are 96 units
// apart from the terrain rectangle's left (x0) and top (y1) edges; sample
// (i, j) lies at (x0 + 96 i, y1 - 96 j).
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"
#include "Engine/Services/MapIter.h"
#include "Engine/Terrain/TrnMap.h"

struct Terrain;
struct TerrainChunkTable;
struct TrnRect;

struct TrnSample {
    int32_t i, j;
};

// Kind 0: the chunk size (3072, 3072); kind 1: the sample spacing (96, 96).
// Any other kind is a caller error.
Vec2 TrnGetSpacing(uint32_t kind);
// The sample nearest the point when the point lies within half a sample of
// the grid (false otherwise).
bool TrnPointToSample(const Terrain* terrain, const Vec2& point, TrnSample* out);
// {0, 0, W + 1, H + 1}.
MapIterRect TrnGetSampleRect(const Terrain* terrain);
// The samples under a world rectangle {x0, y0, x1, y1} whose centre is
// snapped to the sample lattice: the rectangle of samples (end exclusive,
// clipped to the terrain, widened to multiples of `alignment`, a power of
// two), the snapped rectangle's size in samples and its centre sample.
// True when the sample rectangle is not empty.
bool TrnRectToSamples(const Terrain* terrain, const TrnRect& rect, uint32_t alignment, TrnSample* centre,
                      TrnSample* size, MapIterRect* out);
// Whether the light-map texel under the point is fully lit (255); false
// outside the terrain rectangle or where the chunk has no light map.
bool TrnIsPointLit(const Terrain* terrain, const Vec2& point);

// Height of sample (i, j): block (i / 32, j / 32), element (j mod 32) x 32 +
// i mod 32.
inline float TrnHeightAt(const SampleBlockGrid<float>* heights, uint32_t i, uint32_t j) {
    return SampleBlockGridGet(heights, i, j);
}
// column + row x columns; a cell outside the grid is a caller error.
uint32_t TrnChunkIndex(const TerrainChunkTable* table, uint32_t column, uint32_t row);
