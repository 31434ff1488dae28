// The terrain object: a W x H grid of cells (W, H multiples of 32, at most
// 4096) over the terrain rectangle, samples 96 units apart, row 0 at the top
// edge (largest y). Chunk (c, r) covers samples 32c..32c+32 by 32r..32r+32.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Services/MapIter.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/TrnChunk.h"
#include "Engine/Terrain/TrnMap.h"
#include "Engine/Terrain/TrnTex.h"
#include "Engine/Terrain/TrnUpdate.h"

constexpr float    kTrnSampleSpacing = 96.0f;
constexpr float    kTrnChunkUnits = 3072.0f;
constexpr uint32_t kTrnMaxSide = 4096;

constexpr uint32_t kTrnFlagZeroPlane = 0x1;
constexpr uint32_t kTrnFlagShinyName = 0x8;
constexpr uint32_t kTrnFlagTexOption = 0x20;

struct TrnRect {
    float x0, y0, x1, y1;
};

struct Terrain {
    uint32_t          kind;  // 0 for a client terrain
    uint32_t          width, height;
    uint32_t          columns, rows;
    uint32_t          flags;
    TrnRect           rect;
    TerrainMap        map;
    uint32_t          debugBorder;
    TerrainChunkTable chunks;
    TerrainTaskLists  tasks;
    TerrainUpdate     update;
    TrnTexState       tex;
};

// W and H from a map rectangle (rounded to multiples of 32, 64 for an empty
// side) and the terrain rectangle they give (x0 and y1 kept).
void TrnCalcGridSize(const TrnRect& mapRect, uint32_t* width, uint32_t* height, TrnRect* terrainRect);

// A flat terrain at -100 with one type over the map rectangle.
Terrain* TrnCreateDefault(const TrnRect& mapRect, uint32_t flags);
// The object with its grids for W x H samples over the rectangle as given,
// nothing filled in (the import builds on it).
Terrain* TrnCreateEmpty(const TrnRect& mapRect, uint32_t flags, uint32_t width, uint32_t height);
void     TrnDestroy(Terrain* terrain);

// A terrain from a bloated Terrain payload, or null (logged). `names` is the
// chunk's texture file names: terminated names ended by an empty one.
Terrain* TrnImport(const TrnRect& mapRect, uint32_t flags, const void* payload, uint32_t size, const char16_t* names,
                   MsProgress* progress);
// Expands a stripped Terrain payload into the bloated form at the end of
// `out`; false when the payload is refused (logged by the caller).
bool TrnBloat(const TrnRect& mapRect, const void* payload, uint32_t size, MsProgress* progress, Array<uint8_t>* out);

// Iterators over the sample rectangle [i0, i1) x [j0, j1).
void TrnHeightIterBegin(const Terrain* terrain, MapIter<float>* it, const MapIterRect& rect);
void TrnTypeIterBegin(const Terrain* terrain, MapIter<uint8_t>* it, const MapIterRect& rect);
void TrnHeightIterRestart(MapIter<float>* it);

// (W+1) x (H+1) heights row by row from the top.
void TrnCopyHeights(const Terrain* terrain, Array<float>* out, uint32_t* across, uint32_t* down);
const uint32_t* TrnGetTypeSurfaces(const Terrain* terrain, uint32_t* count);
uint32_t        TrnGetSurfaceAt(const Terrain* terrain, uint32_t i, uint32_t j);

void TrnUpdateBounds(Terrain* terrain, uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1);
void TrnUpdateAllBounds(Terrain* terrain);

struct TrnBox {
    float x0, y0, z0, x1, y1, z1;
};
TrnBox TrnGetChunkBox(const Terrain* terrain, uint32_t column, uint32_t row);
