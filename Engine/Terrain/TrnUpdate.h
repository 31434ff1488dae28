// The terrain's active window of chunks around the camera and the five task
// lists that do every piece of chunk work (loading and meshing, evaluation,
// decimation and stitching, lighting, texturing) under one per-frame work
// budget. Tasks carry the generation they were queued in and run generation
// by generation; within one, Build tasks first, then Predecimate, Decimate,
// Light and Texture. What one generation makes appears together: the pending
// chunks are committed when the run reaches a new smallest key.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/IntRect.h"
#include "Base/rtl/List.h"
#include "Engine/Terrain/TrnGeo.h"
#include "Engine/Terrain/TrnLod.h"

struct Terrain;
struct TerrainChunk;

enum TrnTaskKind : uint32_t {
    kTrnTaskBuild = 0,
    kTrnTaskPredecimate = 1,
    kTrnTaskDecimate = 2,
    kTrnTaskLight = 3,
    kTrnTaskTexture = 4,
    kTrnTaskKinds = 5,
};

namespace ITerrain {
struct TaskNode {
    uint32_t key;
    ListLink link;
};
struct BuildTask : TaskNode {
    uint32_t column, row;
    uint32_t stage;  // 0 load, 1 mesh
};
struct PredecimateTask : TaskNode {
    uint32_t column, row;
};
struct DecimateTask : TaskNode {
    uint32_t phase;  // 0 split, 1 stitch, 2 finish
};
struct LightTask : TaskNode {
    uint32_t column, row;
};
struct TextureTask : TaskNode {
    uint32_t column, row;
    uint32_t stage;     // 0 to 5
    uint32_t progress;  // the stage's place inside the chunk
};
}  // namespace ITerrain

struct TrnTaskList {
    List     list;
    uint32_t count;
    uint32_t headKey;  // 0 when empty
};

struct TerrainTaskLists {
    TrnTaskList lists[kTrnTaskKinds];
    Pool        pools[kTrnTaskKinds];
    uint32_t    smallestKey;
    uint32_t    current;  // 5: to be recomputed (idle)
    uint32_t    total;
};

// Update flags.
constexpr uint32_t kTrnUpdateNearUpgrade = 0x1;
constexpr uint32_t kTrnUpdateDisabled = 0x2;
constexpr uint32_t kTrnUpdateRescan = 0x4;
constexpr uint32_t kTrnUpdateKeepBoost = 0x8;

struct TerrainUpdate {
    uint32_t currentKey;
    IntRect  window;  // chunk indices, half-open
    uint32_t generation;
    uint32_t boost;
    uint32_t modeAmount;
    int32_t  cachedColumn, cachedRow;  // chunk whose low-detail vertices are in the scratch array
    float    camera[3];
    int32_t  cameraChunk[2];
    int32_t  cameraCell[2];  // 1536-unit cells
    uint32_t flags;
    Array<TrnChunkCell>  pending{32};
    Array<TrnChunkCell>  candidates{32};
    uint32_t             candidateAt;
    Array<TrnStitchItem> items{21};
    uint32_t             itemAt;
    Array<TrnChunkCell>  affected{32};
    uint32_t             affectedAt;
    TrnLowVertex         lowVertices[kTrnLowDetailVertices];
    TrnHighVertex*       highVertices;  // owned until handed to a geoset
    uint32_t             viewRadius;    // chunks
    int32_t              budget;        // work units left in the running run
    uint32_t             boundHits;     // loops stopped by their bound (logged)
};

void TrnTaskInit(TerrainTaskLists* lists);
void TrnTaskDestroy(TerrainTaskLists* lists);
// Kinds 0, 1, 3 and 4 with a chunk; the Decimate task with phase 0.
void TrnTaskAdd(TerrainTaskLists* lists, uint32_t kind, uint32_t key, uint32_t column, uint32_t row);
void TrnTaskAddDecimate(TerrainTaskLists* lists, uint32_t key);
void TrnTaskFindMin(TerrainTaskLists* lists);
uint32_t TrnTaskNextKey(TerrainTaskLists* lists);
void TrnTaskPop(TerrainTaskLists* lists, uint32_t kind);
void TrnTaskAdvance(TerrainTaskLists* lists);
void TrnTaskRemoveChunk(TerrainTaskLists* lists, uint32_t kind, uint32_t column, uint32_t row);
ITerrain::TaskNode* TrnTaskHead(const TerrainTaskLists* lists, uint32_t kind);

void TrnUpdateInit(Terrain* terrain);
void TrnUpdateDestroy(Terrain* terrain);
// The camera step, then (run flag nonzero) a run with budget argument 0,
// whose result is returned.
uint32_t TrnUpdateFrame(Terrain* terrain, const float eye[3], const float target[3], uint32_t run);
void     TrnUpdateCamera(Terrain* terrain, const float eye[3], uint32_t run);
// Runs tasks under a budget of 1000 x units (units = the argument, or the
// larger of mode amount and boost when 0); 1 when the last step was done,
// 0 when the budget did not cover it.
uint32_t TrnUpdateRun(Terrain* terrain, uint32_t units);
void     TrnUpdateMoveWindow(Terrain* terrain);
void     TrnUpdateQueueRect(Terrain* terrain, const IntRect& rect, uint32_t flags);
void     TrnUpdateRequeueRect(Terrain* terrain, const IntRect& rect, uint32_t flags);
void     TrnUpdateRequestRect(Terrain* terrain, const IntRect& rect, uint32_t flags);
void     TrnUpdateRefreshRect(Terrain* terrain, const IntRect& rect, uint32_t flags);
void     TrnUpdateReleaseRect(Terrain* terrain, const IntRect& rect);
void     TrnUpdateRescan(Terrain* terrain);
void     TrnUpdateFlush(Terrain* terrain);
// Runs tasks until the chunk's edges are refreshed (bit 0x800 clear), within
// a bound; the update's flags are restored afterwards.
void TrnUpdateEnsureChunk(Terrain* terrain, TerrainChunk* chunk, uint32_t units);
// Appends the models of the visible loaded window chunks. `mask` is the
// 25 x 25 visibility mask around the camera chunk (row dy + 12, bit dx + 12),
// or null when everything counts as visible.
void TrnUpdateCollectModels(Terrain* terrain, uint32_t view, const uint32_t* mask, Array<Handle>* out);
void TrnUpdateSetMode(Terrain* terrain, uint32_t mode);
void TrnUpdateSetEnabled(Terrain* terrain, uint32_t enabled);
void TrnUpdateSetViewDistance(Terrain* terrain, float distance);
void TrnUpdateSetRadiusScale(uint32_t factor);
uint32_t TrnUpdateRadiusScale();
// The window rectangle [c - r, c + r + 1) around a chunk, limited to the grid.
IntRect TrnUpdateWindowRect(const Terrain* terrain, int32_t column, int32_t row, uint32_t radius);
// Charges a cost kind (2 to 7) with an optional size; false when refused.
bool TrnUpdateChargeCost(Terrain* terrain, uint32_t kind, uint32_t size);
bool TrnUpdateCharge(Terrain* terrain, uint32_t units);
TerrainChunk* TrnUpdateChunk(const Terrain* terrain, uint32_t column, uint32_t row);
