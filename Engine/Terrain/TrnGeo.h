// Vertex data of the chunk meshes and the per-chunk tables the level of
// detail reads, made from the height samples. Chunk (c, r) covers samples
// 32c..32c+32 by 32r..32r+32.
#pragma once
#include <cstdint>

#include "Base/rtl/Rand.h"
#include "Engine/Services/MapIter.h"

struct Terrain;
struct TerrainUpdate;

constexpr uint32_t kTrnLowDetailFvf = 261;    // position, normal, one texture coordinate
constexpr uint32_t kTrnHighDetailFvf = 3845;  // position, normal, four texture coordinates
constexpr uint32_t kTrnLowDetailVertices = 33 * 33;
constexpr uint32_t kTrnHighDetailVertices = 4096;

struct TrnLowVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(TrnLowVertex) == 32);

struct TrnHighVertex {
    float x, y, z;
    float nx, ny, nz;
    float blend[3][2];
    float u, v;
};
static_assert(sizeof(TrnHighVertex) == 56);

struct TrnNormal {
    float x, y, z;
};

// t[k] = 1/2048 + (k / 32)(2047/2048 - 1/2048).
const float* TrnGeoTexCoords();

// The chunk's 1089 low-detail vertices into the update's scratch array,
// unless they are there already.
void TrnGeoFillLowDetail(TerrainUpdate* update, const Terrain* terrain, uint32_t column, uint32_t row);
// A new high-detail buffer of 4096 vertices for the chunk in the update.
void TrnGeoFillHighDetail(TerrainUpdate* update, Terrain* terrain, uint32_t column, uint32_t row);
// The chunk's 341 error bytes; its 341 smallest-z vertex numbers with its
// height bounds. The chunk record must exist.
void TrnGeoErrorTable(Terrain* terrain, uint32_t column, uint32_t row);
void TrnGeoMinZTable(Terrain* terrain, uint32_t column, uint32_t row);
// ((right - left) / 96, (up - down) / 96, -2) at sample (i, j); a missing
// neighbour at the terrain's edge is the sample itself.
TrnNormal TrnGeoSampleNormal(const Terrain* terrain, uint32_t i, uint32_t j);
