// Level of detail of the terrain chunks. A chunk's mesh follows the camera:
// a quadtree over its 33 x 33 samples decides which squares are refined,
// each leaf square is cut into right triangles of the bintree, and wherever
// a leaf borders finer leaves (in the chunk or in the neighbour chunk) its
// triangles are split further so that the mesh has no cracks. The tables of
// both trees are TrnTable's.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

struct Terrain;
struct TerrainChunk;
struct TerrainChunkTable;

constexpr uint32_t kTrnLodBitBytes = 684;   // marker, 171 quadtree bytes, 512 bintree bytes
constexpr uint32_t kTrnLodBinBitsAt = 172;  // first bintree byte
constexpr uint32_t kTrnLodMaxLeaves = 1024;
constexpr uint32_t kTrnHighDetailIndices = 4096;
constexpr uint32_t kTrnQuadIndexCount = 6144;

// The split state of one chunk: which quadtree nodes are present (a node is
// split when its four children are), the list of its leaves in leaf order,
// and which bintree nodes of each leaf are present.
struct ChunkLodTree {
    uint32_t           leafCount;  // 1 after reset, + 3 per split, 1024 at full resolution
    TerrainChunkTable* table;      // owner of the chain pool
    uint16_t           leaves[4];  // the first four leaves
    uint16_t           chain;      // leaves 5 onward, 16 per chain node (0: none)
    uint16_t           cursor;     // read cursor: the chain node being read
    uint16_t           leafTotal;  // leaves in the list
    uint16_t           leavesRead;
    uint8_t*           bits;  // kTrnLodBitBytes; byte 0 is a marker (255 after reset)
    int32_t            hash;  // 0 after reset, -1 at full resolution
    uint8_t*           binBits;  // bits + kTrnLodBinBitsAt
};

// Trees, their bit block and their leaf list. Init allocates the bit block
// when the tree has none and resets it to the root alone; FreeBits releases
// the block. A tree's chain belongs to it: Reset forgets it (the caller
// returns it to the pool first or has handed it to another tree).
void ChunkLodTreeInit(ChunkLodTree* tree, TerrainChunkTable* table);
void ChunkLodTreeReset(ChunkLodTree* tree);
void ChunkLodTreeFreeBits(ChunkLodTree* tree);
void ChunkLodTreeFreeChain(ChunkLodTree* tree);

bool ChunkLodTreeIsPresent(const ChunkLodTree* tree, uint32_t node);
bool ChunkLodTreeIsSplit(const ChunkLodTree* tree, uint32_t node);
// Marks `node` split: its four children become present, leaf count + 3 and
// the hash takes the split. A node that is not present, or above 340, is a
// fatal assertion.
void ChunkLodTreeSplit(ChunkLodTree* tree, uint32_t node);
// `to` takes over `from`'s leaf list (its chain included), counts, hash and
// bits. Copy leaves `from` holding the same chain number (its next reset
// forgets it); Move clears it in `from`.
void ChunkLodTreeCopy(ChunkLodTree* to, const ChunkLodTree* from);
void ChunkLodTreeMove(ChunkLodTree* to, ChunkLodTree* from);
bool ChunkLodTreeEqual(const ChunkLodTree* a, const ChunkLodTree* b);
// Lists the present nodes that are not split, in leaf order, into the inline
// slots and a new chain (the old one returned to the pool).
void ChunkLodTreeBuildLeaves(ChunkLodTree* tree);
// Leaf i of the list (i below leafTotal).
uint16_t ChunkLodTreeLeaf(const ChunkLodTree* tree, uint32_t i);
// Sequential reading of the leaf list: rewind, then Next until false.
void ChunkLodTreeRewind(ChunkLodTree* tree);
bool ChunkLodTreeNext(ChunkLodTree* tree, uint16_t* leaf);
// The leaf that contains quadtree node `node`: the node itself or its nearest
// present ancestor.
uint32_t ChunkLodTreeFindLeaf(const ChunkLodTree* tree, uint32_t node);
// Bintree node m of leaf `leaf` (numbered as in a square of the leaf's size).
bool ChunkLodTreeBinPresent(const ChunkLodTree* tree, uint32_t leaf, uint32_t m);

// The LOD metric at a point for the camera: about (1e-13 D^4 + D) x scale / 5000.
float TrnLodMetric(const float camera[3], float x, float y, float z);
void  TrnChunkCornerMetrics(const TerrainChunk* chunk, const float camera[3], float m[4]);
float TrnLodMetricAt(const float m[4], float x, float y);

struct TrnStitchList;
// Returns a chunk's stitch list nodes to the process-wide pool.
void TrnStitchListClear(TrnStitchList* list);

struct TrnChunkCell {
    uint32_t column, row;
};
struct TrnStitchItem {
    uint32_t column, row, direction;
};

// Evaluation: the current tree's new split state for the camera; the chunk
// and affected neighbours go to the candidate array.
void TrnChunkPredecimate(TerrainChunk* chunk, const float camera[3], Array<TrnChunkCell>* candidates);
// Leaves and stitching of a candidate chunk; the grid is {columns, rows}.
void TrnChunkDecimate(TerrainChunk* chunk, uint32_t columns, uint32_t rows, Array<TrnChunkCell>* candidates,
                      Array<TrnStitchItem>* items);
void TrnChunkQueueNeighbours(TerrainChunk* chunk, Array<TrnStitchItem>* items);
// Force-splits in `neighbour` (direction d of the chunk) every node of the
// chunk's stitch list d along the neighbour's edge facing the chunk.
void TrnChunkStitchEdge(TerrainChunk* chunk, uint32_t columns, uint32_t rows, TerrainChunk* neighbour,
                        uint32_t d, Array<TrnStitchItem>* items);
// Splits quadtree node `node` of the chunk's current tree along an edge type.
void TrnForceSplit(TerrainChunk* chunk, uint32_t columns, uint32_t rows, uint32_t node, uint32_t edgeType,
                   Array<TrnStitchItem>* items);
// A stitch item whose neighbour is gone: its pending bit is cleared.
void TrnChunkClearPendingStitch(TerrainChunk* chunk, uint32_t d);
void TrnChunkBuildIndices(TerrainChunk* chunk);
void TrnChunkCommit(TerrainChunk* chunk, Terrain* terrain);
// 0, 1 (the high-detail state changed) or 2 (the texture level changed).
uint32_t TrnChunkClassify(TerrainChunk* chunk, const Terrain* terrain, const float camera[3]);
void     TrnChunkSetLightTransform(TerrainChunk* chunk, const Terrain* terrain);
void     TrnChunkDebugModel(TerrainChunk* chunk, Terrain* terrain);
// Scale below 0.1 becomes 0.1; with a terrain, the update rescans.
void  TrnSetLodScale(Terrain* terrain, float scale);
float TrnLodReciprocalScale();
void  TrnBuildQuadIndexTable(uint16_t* out);  // kTrnQuadIndexCount indices
void  TrnLodFreeScratch();

// Test-only: a copy of every committed index list goes to `sink` as it is
// set on the chunk's geoset (null switches it off).
using TrnLodDumpSink = void (*)(void* context, const TerrainChunk* chunk, const uint16_t* indices, uint32_t count);
void TrnLodSetDumpSink(TrnLodDumpSink sink, void* context);
