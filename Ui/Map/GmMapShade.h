// Explored-area shading of the world map: the character's explored mask (one
// bit per 32 x 32 map-unit cell, rows of width / 32 words) turned into soft
// coverage at cell corners, the fraction of explored cells among the four
// that meet there. Detail tiles carry it in their vertices, the overview
// textures in the alpha of their DXT3 blocks. UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/Gr/grint.h"

using HGrGeoset = Handle;

// A view of an explored mask; no words means nothing is explored.
struct GmMapMask {
    const uint32_t* words = nullptr;
    size_t          wordCount = 0;
    uint32_t        width = 0;   // cells
    uint32_t        height = 0;  // cells
};

// Corner coverage of a cell, each 0, 0.25, 0.5, 0.75 or 1.
struct GmMapCorners {
    float tl, tr, bl, br;
};

// One tile vertex: plane position, tile texture coordinates and the coverage
// twice (the second pair samples the shading ramp).
struct GmMapShadeVertex {
    float x, y, z, u, v, c0, c1;
};
static_assert(sizeof(GmMapShadeVertex) == 28);

enum : uint32_t {
    GM_MAP_CELL_UNITS = 32,
    GM_MAP_TILE_UNITS = 512,
    GM_MAP_TILE_CELLS = 16,
    GM_MAP_TILE_VERTICES = 4 * GM_MAP_TILE_CELLS * GM_MAP_TILE_CELLS,
    GM_MAP_TILE_INDICES = 6 * GM_MAP_TILE_CELLS * GM_MAP_TILE_CELLS,
    GM_MAP_SHADE_FVF = 0x301,  // position and two texture coordinate pairs
    GM_MAP_DXT3_BLOCK_BYTES = 16,
};

// Nine bits for the 3 x 3 cells around (column, row), bit 3 (dr + 1) +
// (dc + 1) for cell (column + dc, row + dr); cells outside the mask count as
// unexplored. 0 for an empty mask.
uint32_t     GmMapExploredCode(const GmMapMask& mask, uint32_t column, uint32_t row);
GmMapCorners GmMapCornerCoverage(uint32_t code);

// The 16 x 16 quads of the detail tile whose upper-left corner is map point
// (x0, y0) and whose first cell is (cx, cy): four vertices and six indices a
// quad, quads row by row.
void      GmMapTileBuildVertices(float x0, float y0, const GmMapMask& mask, uint32_t cx, uint32_t cy,
                                 GmMapShadeVertex* vertices, uint16_t* indices);
HGrGeoset GmMapTileBuildGeoset(float x0, float y0, const GmMapMask& mask, uint32_t cx, uint32_t cy);

// Whether a mask of this size belongs to a continent of these grids: width =
// detail columns x 16, height = detail rows x 16, S x overview columns =
// width x 4, and the words hold the whole mask. A mask that does not fit is
// logged and the continent is shown unexplored.
bool      GmMapMaskFits(const GmMapMask& mask, uint32_t detailColumns, uint32_t detailRows, uint32_t overviewTexels,
                        uint32_t overviewColumns);
// The character's current explored mask, or an empty one when it does not
// fit the continent (see GmMapMaskFits).
GmMapMask GmMapCurrentMask(uint32_t detailColumns, uint32_t detailRows, uint32_t overviewTexels,
                           uint32_t overviewColumns);

// Texel rectangle {left, top, right, bottom}.
struct GmMapTexelRect {
    uint32_t left, top, right, bottom;
};

// The block image that re-shades overview tile (row i, column j) of S x S
// texels inside an overview of TW x TH texels for the changed texel rectangle
// `change`: its placement (left, top inside the whole overview) and its size
// (powers of two in [4, S]). False when the change misses the tile.
struct GmMapBlockImage {
    uint32_t left, top, width, height;
};
bool GmMapOverviewBlockImage(uint32_t i, uint32_t j, uint32_t overviewTexels, uint32_t totalWidth,
                             uint32_t totalHeight, const GmMapTexelRect& change, GmMapBlockImage* out);

// Writes the alpha half of every 16-byte DXT3 block of an image of `width` x
// `height` texels placed at texel (left, top) of the overview (one mask cell
// per block); the colour halves are left as they are.
void GmMapEncodeCoverageBlocks(const GmMapMask& mask, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
                               uint8_t* blocks);
