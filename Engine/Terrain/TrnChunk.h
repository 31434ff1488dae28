// The grid of chunk records. Records are made when a chunk enters the
// update's window and released when it leaves; released records wait on a
// free list for reuse and are only destroyed with the table. The table also
// owns the pool of chain nodes that the chunks' LOD trees link through.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Rand.h"
#include "Engine/Terrain/TrnLod.h"

// A pool node: the next node and 16 values. Node 0 is "none".
struct TrnChainNode {
    uint16_t next;
    uint16_t values[16];
};
static_assert(sizeof(TrnChainNode) == 34);

struct TrnChain {
    Array<TrnChainNode> nodes{0x10000};
    uint16_t            freeHead;
};

// Directions between chunks: 0 left, 1 right, 2 top, 3 bottom; the opposite
// of d is d ^ 1.
constexpr uint32_t TrnOpposite(uint32_t d) { return d ^ 1; }

struct TrnStitchList {
    uint32_t count;
    uint32_t head;
};

constexpr uint32_t kTrnChunkReleased = 0x100;
constexpr uint32_t kTrnChunkResetFlags = 0xA00;
constexpr uint32_t kTrnErrorBlockBytes = 1023;  // 341 uint16 vertices, then 341 error bytes
constexpr uint32_t kTrnErrorBytesAt = 682;

struct TerrainChunk {
    uint32_t      column, row;
    float         originX, originY;
    TerrainChunk* neighbours[4];
    float         lodDistance;
    float         corners[4];  // top-left, top-right, bottom-left, bottom-right
    uint8_t*      errors;      // errorBlock + 682
    uint32_t      indexCount, vertexCount;
    uint16_t*     pendingIndices;
    uint8_t*      errorBlock;
    float         maxHeight, minHeight;  // over the chunk's samples, from the smallest-z table
    ChunkLodTree  trees[2];  // current, previous
    ChunkLodTree* drawTree;
    uint32_t      flags;
    int32_t       lodTextureLevel, textureLevel;
    uint32_t      triangles;
    TrnStitchList stitches[4];
    uint8_t       edgeMask, pendingStitchMask;
    Handle        geoset, pendingGeoset, material, pendingMaterial, model, lightMap, border;
    TerrainChunk* freeNext;
    TerrainChunk* freePrev;
};

struct TerrainChunkTable {
    TrnChain             chain;
    Array<TerrainChunk*> slots;
    uint32_t             columns, rows;
    TerrainChunk*        freeHead;
};

void TrnChunkTableInit(TerrainChunkTable* table, uint32_t columns, uint32_t rows);
void TrnChunkTableFree(TerrainChunkTable* table);

TerrainChunk* TrnChunkAcquire(TerrainChunkTable* table, uint32_t column, uint32_t row);
void          TrnChunkFree(TerrainChunkTable* table, uint32_t column, uint32_t row);
// Stores the cell and computes the origin (x0 + 3072 column, y1 - 3072 row).
void TrnChunkSetCell(TerrainChunk* chunk, uint32_t column, uint32_t row, float x0, float y1);
void TrnChunkSetCornerHeights(TerrainChunk* chunk, const float heights[4]);
// The pending geoset and material: any pending one is closed and a duplicate
// of the new one kept; the pending-is-high-detail flag follows the chunk's
// high-detail flag at that moment.
void TrnChunkSetPendingGeoset(TerrainChunk* chunk, Handle geoset);
void TrnChunkSetPendingMaterial(TerrainChunk* chunk, Handle material);
void TrnChunkSetLightMap(TerrainChunk* chunk, Handle texture);
// Seeds a chunk's generator with (column << 16) ^ row.
void TrnChunkSeedRandom(RandLcg* generator, uint32_t column, uint32_t row);

constexpr uint32_t kTrnChunkHighDetail = 0x2000;
constexpr uint32_t kTrnChunkPendingGeosetHigh = 0x8000;
constexpr uint32_t kTrnChunkPendingMaterialHigh = 0x10000;

// Chain nodes: one node from the pool (growing it), and a whole chain back.
uint16_t TrnChainAlloc(TrnChain* chain);
void     TrnChainFreeList(TrnChain* chain, uint16_t head);
