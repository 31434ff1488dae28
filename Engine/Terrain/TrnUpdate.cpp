/*
 * Keeps a window of terrain chunks around the camera built, decimated, lit and textured, in small
 * steps paid from a budget. A frame passes the eye position to the camera update, which moves the
 * window and queues tasks, and then to the run, which works through the task lists. A task's key
 * is the generation counter at the time it was queued; lower keys go first, and within one key the
 * kinds go in list order. A step that cannot pay returns 0 and leaves its task at the head of its
 * list for a later run. Finished geometry, indices and materials wait on their chunks and are
 * committed together when the run reaches another key.
 */
#include "Engine/Terrain/TrnUpdate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnTexBlend.h"
#include "Engine/Terrain/TrnTexIntensity.h"

namespace {

constexpr const char* kSource = "TrnUpdate";
constexpr const char* kTaskSource = "TrnTask";

// Bits of a chunk's flags. A Queued bit says that a task of that kind is waiting. kBuildStage1 and
// kTexturing mark a task that has begun; its Queued bit is cleared at that moment, so the chunk
// can be queued again behind the task in progress.
constexpr uint32_t kCandidate = 0x2;
constexpr uint32_t kAffected = 0x4;
constexpr uint32_t kPendingCommit = 0x8;
constexpr uint32_t kLoaded = 0x10;
constexpr uint32_t kBuildStage1 = 0x20;
constexpr uint32_t kLighting = 0x40;
constexpr uint32_t kTexturing = 0x80;
constexpr uint32_t kErrorTables = 0x200;
constexpr uint32_t kAllEdges = 0x800;
constexpr uint32_t kMeshMade = 0x1000;
constexpr uint32_t kHigh = 0x2000;
constexpr uint32_t kBuildQueued = 0x20000;
constexpr uint32_t kLightQueued = 0x40000;
constexpr uint32_t kPredecimateQueued = 0x80000;
constexpr uint32_t kTextureQueued = 0x100000;
constexpr uint32_t kBoundPasses = 64;         // runs of TrnUpdateEnsureChunk
constexpr uint32_t kBoundDecimateSteps = 4096;  // steps of TrnUpdateRunDecimate

// Shared by all terrains; it multiplies the view radius when a window is next computed.
uint32_t gRadiusScale = 1;

// Indexed by task kind, like the names below, so both tables have to keep the order of the kinds.
constexpr uint32_t kNodeSize[kTrnTaskKinds] = {sizeof(ITerrain::BuildTask), sizeof(ITerrain::PredecimateTask),
                                               sizeof(ITerrain::DecimateTask), sizeof(ITerrain::LightTask),
                                               sizeof(ITerrain::TextureTask)};
constexpr const char* kNodeName[kTrnTaskKinds] = {"ITerrain::BuildTask", "ITerrain::PredecimateTask",
                                                  "ITerrain::DecimateTask", "ITerrain::LightTask",
                                                  "ITerrain::TextureTask"};

// The chunk fields of a chunk task (every kind but Decimate): column and row
// follow the task node header.
struct ChunkTask : ITerrain::TaskNode {
    uint32_t column, row;
};

}  // namespace

// -- Task lists -----------------------------------------------------------------

void TrnTaskInit(TerrainTaskLists* l) {
    for (uint32_t k = 0; k < kTrnTaskKinds; ++k) {
        ListSetLinkOffset(&l->lists[k].list, offsetof(ITerrain::TaskNode, link));
        l->lists[k].count = 0;
        l->lists[k].headKey = 0;
        l->pools[k] = Pool{};
    }
    l->smallestKey = 0;
    // kTrnTaskKinds as the current list means that none is chosen; TrnTaskNextKey then looks for
    // one as soon as a task exists.
    l->current = kTrnTaskKinds;
    l->total = 0;
}

ITerrain::TaskNode* TrnTaskHead(const TerrainTaskLists* l, uint32_t kind) {
    ASSERT_AT(kind < kTrnTaskKinds, kTaskSource, __LINE__);
    return static_cast<ITerrain::TaskNode*>(ListHead(&l->lists[kind].list));
}

namespace {
// Frees the node and refreshes the cached head key, but leaves `current` and `smallestKey` alone.
// A caller that may have emptied the current list's share of the smallest key has to call
// TrnTaskAdvance afterwards.
void Unlink(TerrainTaskLists* l, uint32_t kind, ITerrain::TaskNode* node) {
    TrnTaskList& list = l->lists[kind];
    ListUnlink(&list.list, node);
    PoolFree(&l->pools[kind], node);
    --list.count;
    --l->total;
    ITerrain::TaskNode* head = TrnTaskHead(l, kind);
    list.headKey = head ? head->key : 0;
}

// Reserves the full size of the kind but constructs just the common header. The caller has to set
// the fields that follow it, such as column, row, stage or phase.
ITerrain::TaskNode* NewNode(TerrainTaskLists* l, uint32_t kind, uint32_t key) {
    void* p = PoolAlloc(&l->pools[kind], kNodeSize[kind], kNodeName[kind]);
    auto* node = new (p) ITerrain::TaskNode{};
    node->key = key;
    return node;
}

// Adds at the tail. Since keys come from a counter that grows while tasks exist, each list stays
// sorted and its head carries its smallest key, which TrnTaskFindMin relies on.
void Append(TerrainTaskLists* l, uint32_t kind, ITerrain::TaskNode* node) {
    TrnTaskList& list = l->lists[kind];
    if (!list.count) list.headKey = node->key;
    ListInsert(&list.list, node, LIST_BEFORE, nullptr);
    ++list.count;
    ++l->total;
}
}  // namespace

void TrnTaskDestroy(TerrainTaskLists* l) {
    for (uint32_t k = 0; k < kTrnTaskKinds; ++k) {
        while (ITerrain::TaskNode* n = TrnTaskHead(l, k)) Unlink(l, k, n);
        PoolDestroy(&l->pools[k]);
    }
    l->current = kTrnTaskKinds;
    l->smallestKey = 0;
}

// Decimate is refused because its node has no column and row; it is added by TrnTaskAddDecimate.
void TrnTaskAdd(TerrainTaskLists* l, uint32_t kind, uint32_t key, uint32_t column, uint32_t row) {
    if (kind == kTrnTaskDecimate || kind >= kTrnTaskKinds) EdFatal(kTaskSource, __LINE__, "Invalid task kind %u", kind);
    auto* node = static_cast<ChunkTask*>(NewNode(l, kind, key));
    node->column = column;
    node->row = row;
    if (kind == kTrnTaskBuild) static_cast<ITerrain::BuildTask*>(static_cast<ITerrain::TaskNode*>(node))->stage = 0;
    if (kind == kTrnTaskTexture) {
        auto* t = static_cast<ITerrain::TextureTask*>(static_cast<ITerrain::TaskNode*>(node));
        t->stage = 0;
        t->progress = 0;
    }
    Append(l, kind, node);
}

void TrnTaskAddDecimate(TerrainTaskLists* l, uint32_t key) {
    auto* node = static_cast<ITerrain::DecimateTask*>(NewNode(l, kTrnTaskDecimate, key));
    node->phase = 0;
    Append(l, kTrnTaskDecimate, node);
}

// Compares the list heads. The strict comparison lets the lower kind win a tie: with Build at key
// 5, Light at 4 and Texture at 4, Light is chosen and the smallest key is 4. With no tasks left
// `current` is not touched.
void TrnTaskFindMin(TerrainTaskLists* l) {
    if (l->total == 0) {
        l->smallestKey = 0;
        return;
    }
    uint32_t best = kTrnTaskKinds;
    for (uint32_t k = 0; k < kTrnTaskKinds; ++k)
        if (l->lists[k].count && (best == kTrnTaskKinds || l->lists[k].headKey < l->lists[best].headKey)) best = k;
    ASSERT_AT(best < kTrnTaskKinds, kTaskSource, __LINE__);
    l->smallestKey = l->lists[best].headKey;
    l->current = best;
}

uint32_t TrnTaskNextKey(TerrainTaskLists* l) {
    if (l->total && l->current == kTrnTaskKinds) TrnTaskFindMin(l);
    return l->smallestKey;
}

// Moves on to the next higher kind whose head still has the smallest key, and searches all lists
// again when there is none. With Build at key 3 and Texture at 2, leaving Light at key 2 goes to
// Texture first and then back to Build.
void TrnTaskAdvance(TerrainTaskLists* l) {
    ASSERT_AT(l->current < kTrnTaskKinds, kTaskSource, __LINE__);
    uint32_t i = l->current + 1;
    while (i < kTrnTaskKinds && !(l->lists[i].count && l->lists[i].headKey == l->smallestKey)) ++i;
    l->current = i;
    if (i == kTrnTaskKinds) TrnTaskFindMin(l);
}

void TrnTaskPop(TerrainTaskLists* l, uint32_t kind) {
    ITerrain::TaskNode* head = TrnTaskHead(l, kind);
    if (!head) return;
    Unlink(l, kind, head);
    const TrnTaskList& list = l->lists[kind];
    // The turn passes on only when the current list has no more tasks of the smallest key; popping
    // from another list does not disturb it.
    if (kind == l->current && (!list.count || list.headKey != l->smallestKey)) TrnTaskAdvance(l);
}

void TrnTaskRemoveChunk(TerrainTaskLists* l, uint32_t kind, uint32_t column, uint32_t row) {
    ASSERT_AT(kind < kTrnTaskKinds && kind != kTrnTaskDecimate, kTaskSource, __LINE__);
    TrnTaskList& list = l->lists[kind];
    auto* n = static_cast<ChunkTask*>(ListHead(&list.list));
    while (n) {
        // Read before the node is unlinked, because Unlink frees it. The walk goes on after a
        // match, as a chunk can have more than one task of a kind.
        auto* next = static_cast<ChunkTask*>(ListNext(&list.list, n));
        if (n->column == column && n->row == row) {
            Unlink(l, kind, n);
            if (kind == l->current && (!list.count || list.headKey != l->smallestKey)) TrnTaskAdvance(l);
        }
        n = next;
    }
}

// -- State ------------------------------------------------------------------------

namespace {

TerrainUpdate& U(Terrain* t) { return t->update; }

TerrainChunk* Slot(const Terrain* t, uint32_t c, uint32_t r) {
    // Null for a cell outside the grid as well as for a cell without a chunk, so callers can probe
    // neighbours freely.
    return c < t->columns && r < t->rows ? t->chunks.slots[r * t->columns + c] : nullptr;
}

// A chunk exists from the moment it is queued but counts as loaded only after its first build
// stage has set its cell, links and corner heights.
bool Loaded(const TerrainChunk* c) { return c && (c->flags & kLoaded); }

void CheckRect(const Terrain* t, const IntRect& r) {
    ASSERT_AT(IntRectIsValid(r) && r.x1 <= t->columns && r.y1 <= t->rows, kSource, __LINE__);
}

bool RectEmpty(const IntRect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

}  // namespace

TerrainChunk* TrnUpdateChunk(const Terrain* t, uint32_t column, uint32_t row) { return Slot(t, column, row); }

void TrnUpdateInit(Terrain* t) {
    TerrainUpdate& u = U(t);
    u.currentKey = 0;
    u.window = {0, 0, 0, 0};
    u.generation = 0;
    u.boost = 3;
    u.modeAmount = 3;
    u.cachedColumn = u.cachedRow = -1;
    u.camera[0] = -50000.0f, u.camera[1] = 50000.0f, u.camera[2] = 0.0f;
    // No real cell has this value, so the first camera update finds both the cell and the chunk
    // changed, which places the window and asks for a rescan.
    u.cameraChunk[0] = u.cameraChunk[1] = int32_t(0x80000000u);
    u.cameraCell[0] = u.cameraCell[1] = int32_t(0x80000000u);
    u.flags = 0;
    ArrayTruncate(&u.pending, 0);
    ArrayTruncate(&u.candidates, 0);
    ArrayTruncate(&u.items, 0);
    ArrayTruncate(&u.affected, 0);
    u.candidateAt = u.itemAt = u.affectedAt = 0;
    u.highVertices = nullptr;
    u.viewRadius = 8;
    u.budget = 0;
    u.boundHits = 0;
}

void TrnUpdateDestroy(Terrain* t) {
    // Runs while the arrays and chunks still exist, since the remaining tasks work on them.
    TrnUpdateFlush(t);
    TerrainUpdate& u = U(t);
    ArrayDestroy(&u.pending);
    ArrayDestroy(&u.candidates);
    ArrayDestroy(&u.items);
    ArrayDestroy(&u.affected);
    // Holds a buffer when a high-detail build got through its first stage but did not reach the
    // geoset that takes the vertices over.
    MemFree(u.highVertices);
    u.highVertices = nullptr;
}

void TrnUpdateSetMode(Terrain* t, uint32_t mode) {
    // Run units, each worth 1000 of budget. Mode 0 gives 3000000 a run; mode 2 would give
    // 5000000000 and is clamped to 0x7FFFFFFF in TrnUpdateRun.
    static constexpr uint32_t kAmount[3] = {3000, 5000, 5000000};
    ASSERT_AT(mode <= 2, kSource, __LINE__);
    U(t).modeAmount = kAmount[mode];
}

void TrnUpdateSetEnabled(Terrain* t, uint32_t enabled) {
    if (enabled) U(t).flags &= ~kTrnUpdateDisabled;
    else U(t).flags |= kTrnUpdateDisabled;
}

void TrnUpdateSetViewDistance(Terrain* t, float distance) {
    // A chunk is 3072 world units wide. A distance of 25000 gives 8.14 and so a radius of 8
    // chunks; 5000 gives 2, which is raised to 3. Only the radius is stored here: the window
    // follows when TrnUpdateMoveWindow next runs.
    const long r = std::lround(distance / 3072.0f);
    U(t).viewRadius = uint32_t(std::max(r, 3L));
}

void TrnUpdateSetRadiusScale(uint32_t factor) { gRadiusScale = factor ? factor : 1; }
uint32_t TrnUpdateRadiusScale() { return gRadiusScale; }

bool TrnUpdateCharge(Terrain* t, uint32_t units) {
    TerrainUpdate& u = U(t);
    // All or nothing. Both sides are widened because the budget can be below zero after a baked
    // material was paid for, and comparing it as unsigned would make it look huge.
    if (int64_t(units) > int64_t(u.budget)) return false;
    u.budget -= int32_t(units);
    return true;
}

bool TrnUpdateChargeCost(Terrain* t, uint32_t kind, uint32_t s) {
    // The kinds here are cost kinds, not task kinds, and `s` is a leaf count where it is used.
    // Kind 3 is about 1.4 per leaf plus 200: 100 leaves give 348100 >> 10 = 339, and from 572
    // leaves on the cap holds. The cap of 1000 equals the budget of a single run unit, so even the
    // smallest fresh run can pay for one step.
    uint32_t cost;
    switch (kind) {
    case 2: cost = 45; break;
    case 3: cost = std::min((1433u * s + 204800u) >> 10, 1000u); break;
    case 4: cost = 5; break;
    case 5: cost = std::min(s + 100u, 1000u); break;
    case 6: cost = 5; break;
    case 7: cost = 1000; break;
    default: EdFatal(kSource, __LINE__, "Invalid cost kind %u", kind);
    }
    return TrnUpdateCharge(t, cost);
}

// -- Pending commits -------------------------------------------------------------

namespace {

void PendAdd(Terrain* t, TerrainChunk* c) {
    // The flag keeps a chunk on the list once, however many steps finish something for it.
    if (!Loaded(c) || (c->flags & kPendingCommit)) return;
    c->flags |= kPendingCommit;
    ArrayAdd(&U(t).pending, TrnChunkCell{c->column, c->row});
}

// Call this only for a chunk with kPendingCommit set; a missing entry is fatal because flag and
// list would then disagree.
void PendRemove(Terrain* t, uint32_t column, uint32_t row) {
    Array<TrnChunkCell>& p = U(t).pending;
    for (uint32_t i = 0; i < p.count; ++i) {
        if (p[i].column == column && p[i].row == row) {
            ArrayRemoveAt(&p, i);
            return;
        }
    }
    EdFatal(kSource, __LINE__, "Chunk not on the pending-commit list");
}

void PendCommit(Terrain* t) {
    Array<TrnChunkCell>& p = U(t).pending;
    for (const TrnChunkCell& cell : p) {
        TerrainChunk* c = Slot(t, cell.column, cell.row);
        // The list stores cells, not pointers, so a chunk that is released has to be taken off it
        // first or this check fails.
        ASSERT_AT(Loaded(c) && (c->flags & kPendingCommit), kSource, __LINE__);
        TrnChunkCommit(c, t);
    }
    ArrayTruncate(&p, 0);
}

// -- Steps --------------------------------------------------------------------------

void LinkNeighbours(Terrain* t, TerrainChunk* c) {
    for (uint32_t d = 0; d < 4; ++d) {
        const int32_t nc = int32_t(c->column) + (d == 0 ? -1 : d == 1 ? 1 : 0);
        const int32_t nr = int32_t(c->row) + (d == 2 ? -1 : d == 3 ? 1 : 0);
        TerrainChunk* n = nc >= 0 && nr >= 0 ? Slot(t, uint32_t(nc), uint32_t(nr)) : nullptr;
        if (!Loaded(n)) {
            c->neighbours[d] = nullptr;
            continue;
        }
        const uint32_t back = TrnOpposite(d);
        c->neighbours[d] = n;
        n->neighbours[back] = c;
        // A bit in edgeMask says that the chunk across that edge has stitches on it, so each side
        // has to learn about the other's.
        if (c->stitches[d].count) n->edgeMask = uint8_t(n->edgeMask | (1u << back));
        if (n->stitches[back].count) c->edgeMask = uint8_t(c->edgeMask | (1u << d));
    }
}

ChunkTask* HeadChunkTask(Terrain* t, uint32_t kind) {
    auto* n = static_cast<ChunkTask*>(TrnTaskHead(&t->tasks, kind));
    ASSERT_AT(n, kSource, __LINE__);
    return n;
}

// Builds a chunk's geometry in two separately paid stages. The first sets up a new chunk and fills
// vertices; the second makes the error tables when asked for and creates the geoset. The stage is
// kept in the task node, so a refused charge resumes at the same point.
uint32_t BuildStep(Terrain* t) {
    auto* node = static_cast<ITerrain::BuildTask*>(static_cast<ITerrain::TaskNode*>(HeadChunkTask(t, kTrnTaskBuild)));
    TerrainChunk* c = Slot(t, node->column, node->row);
    ASSERT_AT(c, kSource, __LINE__);
    TerrainUpdate& u = U(t);
    if (node->stage == 0) {
        if (!TrnUpdateCharge(t, (c->flags & kHigh) ? 1000 : 120)) return 0;
        if (!(c->flags & kLoaded)) {
            TrnChunkSetCell(c, node->column, node->row, t->rect.x0, t->rect.y1);
            LinkNeighbours(t, c);
            const uint32_t i = 32 * node->column, j = 32 * node->row;
            // Heights of the four corner samples, 32 samples apart. Chunk (2, 1) reads (64, 32),
            // (96, 32), (64, 64) and (96, 64); the last row and column are shared with the next
            // chunks.
            const float h[4] = {SampleBlockGridGet(&t->map.heights, i, j), SampleBlockGridGet(&t->map.heights, i + 32, j),
                                SampleBlockGridGet(&t->map.heights, i, j + 32),
                                SampleBlockGridGet(&t->map.heights, i + 32, j + 32)};
            TrnChunkSetCornerHeights(c, h);
            TrnChunkClassify(c, t, u.camera);
            // Set after the cell, links and heights are in place, because other steps take it as
            // leave to use the chunk.
            c->flags |= kLoaded;
        }
        if (c->flags & kHigh) TrnGeoFillHighDetail(&u, t, node->column, node->row);
        else TrnGeoFillLowDetail(&u, t, node->column, node->row);
        c->flags = (c->flags & ~kBuildQueued) | kBuildStage1;
        node->stage = 1;
        return 1;
    }
    ASSERT_AT(c->flags & kLoaded, kSource, __LINE__);
    const bool high = c->flags & kHigh;
    // The error tables are the expensive part: without them this stage costs 130 or 100 in place
    // of 1000 or 970.
    const uint32_t cost = (c->flags & kErrorTables) ? (high ? 1000 : 970) : (high ? 130 : 100);
    if (!TrnUpdateCharge(t, cost)) return 0;
    if (c->flags & kErrorTables) {
        TrnGeoErrorTable(t, node->column, node->row);
        TrnGeoMinZTable(t, node->column, node->row);
        c->flags &= ~kErrorTables;
    }
    Handle geoset;
    if (high) {
        // `high` is read anew in this stage. If the first stage did not leave a high-detail
        // buffer, it is filled now.
        if (!u.highVertices) TrnGeoFillHighDetail(&u, t, node->column, node->row);
        auto* indices = static_cast<uint16_t*>(MemAlloc(kTrnQuadIndexCount * 2, 0, kSource, __LINE__));
        TrnBuildQuadIndexTable(indices);
        geoset = GrGeosetCreate(kTrnHighDetailVertices, kTrnHighDetailFvf, u.highVertices, kTrnQuadIndexCount, indices,
                                GR_GEOSET_ADOPT_INDICES | GR_GEOSET_ADOPT_VERTICES);
        // The geoset adopted the buffer; keeping the pointer would free it a second time in
        // TrnUpdateDestroy.
        u.highVertices = nullptr;
    } else {
        // The low-detail buffer belongs to the terrain, not to the chunk, so it is filled for this
        // chunk right before the geoset is made from it.
        TrnGeoFillLowDetail(&u, t, node->column, node->row);
        geoset = GrGeosetCreate(kTrnLowDetailVertices, kTrnLowDetailFvf, u.lowVertices, 0, nullptr, 0);
    }
    TrnChunkSetPendingGeoset(c, geoset);
    if (geoset) HandleClose(geoset);
    c->flags = (c->flags | kMeshMade) & ~kBuildStage1;
    PendAdd(t, c);
    // Frees the node, so nothing may read it after this.
    TrnTaskPop(&t->tasks, kTrnTaskBuild);
    return 1;
}

// Collects the candidates that the Decimate task of the same key works on; the order of the kinds
// lets all of that key's Predecimate tasks go first. A chunk that is not loaded just uses up its
// task.
uint32_t PredecimateStep(Terrain* t) {
    if (!TrnUpdateChargeCost(t, 2, 0)) return 0;
    ChunkTask* node = HeadChunkTask(t, kTrnTaskPredecimate);
    TerrainChunk* c = Slot(t, node->column, node->row);
    if (Loaded(c)) {
        c->flags &= ~kPredecimateQueued;
        TrnChunkPredecimate(c, U(t).camera, &U(t).candidates);
    }
    TrnTaskPop(&t->tasks, kTrnTaskPredecimate);
    return 1;
}

void MarkAffected(Terrain* t, TerrainChunk* c) {
    if (c->flags & kAffected) return;
    c->flags |= kAffected;
    ArrayAdd(&U(t).affected, TrnChunkCell{c->column, c->row});
}

// One task decimates for the whole queued batch: phase 0 reduces the candidates, phase 1 stitches
// the edges this changed, phase 2 builds index lists for each chunk touched. The positions in the
// three lists live in the update state and move on only after an entry is done, so a refused
// charge repeats that entry in the next run.
uint32_t DecimateStep(Terrain* t) {
    auto* node = static_cast<ITerrain::DecimateTask*>(TrnTaskHead(&t->tasks, kTrnTaskDecimate));
    ASSERT_AT(node, kSource, __LINE__);
    TerrainUpdate& u = U(t);
    switch (node->phase) {
    case 0:
        for (; u.candidateAt < u.candidates.count; ++u.candidateAt) {
            // Copied, not referenced: TrnChunkDecimate is handed the same list and may grow it.
            // The loop reads the count each time, so added candidates are handled in this phase
            // too.
            const TrnChunkCell cell = u.candidates[u.candidateAt];
            TerrainChunk* c = Slot(t, cell.column, cell.row);
            if (!Loaded(c) || !(c->flags & kCandidate)) continue;
            if (!TrnUpdateChargeCost(t, 3, c->trees[0].leafCount)) return 0;
            TrnChunkDecimate(c, t->columns, t->rows, &u.candidates, &u.items);
            TrnChunkQueueNeighbours(c, &u.items);
            MarkAffected(t, c);
            PendAdd(t, c);
        }
        // Without stitch items phase 1 has nothing to do and is skipped.
        node->phase = u.items.count ? 1 : 2;
        return 1;
    case 1:
        for (; u.itemAt < u.items.count; ++u.itemAt) {
            const TrnStitchItem item = u.items[u.itemAt];
            TerrainChunk* c = Slot(t, item.column, item.row);
            if (!Loaded(c)) continue;
            TerrainChunk* n = c->neighbours[item.direction];
            if (!Loaded(n)) {
                // Nothing to stitch to: the item is done.
                TrnChunkClearPendingStitch(c, item.direction);
                continue;
            }
            if (!TrnUpdateChargeCost(t, 4, 0)) return 0;
            TrnChunkStitchEdge(c, t->columns, t->rows, n, item.direction, &u.items);
            MarkAffected(t, n);
            PendAdd(t, n);
        }
        node->phase = 2;
        return 1;
    case 2:
        for (; u.affectedAt < u.affected.count; ++u.affectedAt) {
            const TrnChunkCell cell = u.affected[u.affectedAt];
            TerrainChunk* c = Slot(t, cell.column, cell.row);
            if (!Loaded(c)) continue;
            if (!TrnUpdateChargeCost(t, 5, c->trees[0].leafCount)) return 0;
            // A list from an earlier pass of the same generation is replaced.
            if (c->pendingIndices) {
                MemFree(c->pendingIndices);
                c->pendingIndices = nullptr;
            }
            TrnChunkBuildIndices(c);
        }
        TrnTaskPop(&t->tasks, kTrnTaskDecimate);
        // Lists and positions are reset together; a position left over would skip the first
        // entries of the next batch.
        ArrayTruncate(&u.candidates, 0);
        ArrayTruncate(&u.items, 0);
        ArrayTruncate(&u.affected, 0);
        u.candidateAt = u.itemAt = u.affectedAt = 0;
        return 1;
    default: EdFatal(kSource, __LINE__, "Invalid decimate phase %u", node->phase);
    }
}

uint32_t LightStep(Terrain* t) {
    if (!TrnUpdateChargeCost(t, 7, 0)) return 0;
    ChunkTask* node = HeadChunkTask(t, kTrnTaskLight);
    TerrainChunk* c = Slot(t, node->column, node->row);
    if (Loaded(c)) {
        c->flags = (c->flags & ~kLightQueued) | kLighting;
        // 33 samples a side, so the border shared with the next chunks is included: chunk (1, 0)
        // covers samples 32 to 64 across and 0 to 32 down.
        TrnTexIntensityRect(t, 32 * node->column, 32 * node->row, 32 * node->column + 33, 32 * node->row + 33);
        c->flags &= ~kLighting;
    }
    TrnTaskPop(&t->tasks, kTrnTaskLight);
    return 1;
}

// Carries one chunk through the texture stages: prepare, shadow, light, bake, mips, material. A
// high-detail chunk skips bake and mips. The progress word in the node lets the longer stages
// spread over several steps.
uint32_t TextureStep(Terrain* t) {
    auto* node = static_cast<ITerrain::TextureTask*>(TrnTaskHead(&t->tasks, kTrnTaskTexture));
    ASSERT_AT(node, kSource, __LINE__);
    TerrainChunk* c = Slot(t, node->column, node->row);
    switch (node->stage) {
    case 0:
        if (!Loaded(c)) {
            TrnTaskPop(&t->tasks, kTrnTaskTexture);
            return 1;
        }
        // Fixed for the whole task, so a later change of lodTextureLevel cannot mix two sizes in
        // one texture.
        c->textureLevel = c->lodTextureLevel;
        // From here on the shared work images belong to this chunk; kTexturing tells
        // TrnUpdateReleaseRect to drop them if the chunk goes.
        c->flags = (c->flags & ~kTextureQueued) | kTexturing;
        TrnTexPrepareChunk(&t->tex, t, node->column, node->row);
        node->stage = 1;
        return 1;
    case 1:
        if (!TrnTexShadowStep(t, c, &node->progress)) return 0;
        node->stage = 2;
        return 1;
    case 2:
        switch (TrnTexLightStep(t, c, &node->progress)) {
        case 0: return 0;
        case 1: return 1;  // more light rows, or the encode
        default: node->stage = (c->flags & kHigh) ? 5 : 3; return 1;
        }
    case 3:
        switch (TrnTexBakeStep(t, c, &node->progress)) {
        case 0: return 0;
        case 1: return 1;  // more cell rows or levels
        default: node->stage = 4; return 1;
        }
    case 4:
        if (!TrnTexBakeMips(t, c)) return 0;
        node->stage = 5;
        return 1;
    case 5: {
        ASSERT_AT(c, kSource, __LINE__);
        // the path the task took: a chunk that was baked ends baked
        Handle material = t->tex.bakeImage ? TrnTexEndBaked(t, c) : TrnTexEndDetail(t, c);
        // When the budget refuses, both endings return before handing over an image, so this stage
        // can simply be tried again.
        if (!material) return 0;
        TrnChunkSetPendingMaterial(c, material);
        HandleClose(material);
        PendAdd(t, c);
        c->flags &= ~kTexturing;
        TrnTaskPop(&t->tasks, kTrnTaskTexture);
        return 1;
    }
    default: EdFatal(kSource, __LINE__, "Invalid texture stage %u", node->stage);
    }
}

// Adds the nodes only. The caller has set the matching Queued bits and adds one Decimate task with
// the same key after its last chunk.
void AddChunkTasks(Terrain* t, uint32_t c, uint32_t r, uint32_t key, bool light) {
    TrnTaskAdd(&t->tasks, kTrnTaskBuild, key, c, r);
    TrnTaskAdd(&t->tasks, kTrnTaskPredecimate, key, c, r);
    TrnTaskAdd(&t->tasks, kTrnTaskTexture, key, c, r);
    if (light) TrnTaskAdd(&t->tasks, kTrnTaskLight, key, c, r);
}

// Repeats the running Decimate task's steps until it ends, within a bound.
void RunDecimate(Terrain* t) {
    TerrainUpdate& u = U(t);
    const int32_t saved = u.budget;
    for (uint32_t pass = 0; t->tasks.current == kTrnTaskDecimate; ++pass) {
        if (pass == kBoundDecimateSteps) {
            ++u.boundHits;
            LogMsgA(LOG_LEVEL_ERROR,
                    "Terrain: decimation did not end within %u steps; chunks keep their current detail",
                    kBoundDecimateSteps);
            break;
        }
        // Refilled before each step so that the charge does not hold the decimation up; the
        // caller's budget is put back at the end.
        u.budget = 5000000;
        DecimateStep(t);
    }
    u.budget = saved;
}

}  // namespace

// -- Rectangles --------------------------------------------------------------------

void TrnUpdateQueueRect(Terrain* t, const IntRect& rect, uint32_t flags) {
    CheckRect(t, rect);
    // Bit 0 of `flags` asks for new error tables, bit 1 for light as well. A chunk already waiting
    // for a build is left as it is, and a batch that queued anything gets a single Decimate task.
    uint32_t bits = kBuildQueued | kPredecimateQueued | kTextureQueued;
    if (flags & 2) bits |= kLightQueued;
    bool queued = false;
    const uint32_t key = U(t).generation;
    for (uint32_t r = rect.y0; r < rect.y1; ++r) {
        for (uint32_t c = rect.x0; c < rect.x1; ++c) {
            TerrainChunk* chunk = TrnChunkAcquire(&t->chunks, c, r);
            if (chunk->flags & kBuildQueued) continue;
            chunk->flags |= bits | ((flags & 1) ? kErrorTables : 0);
            AddChunkTasks(t, c, r, key, flags & 2);
            queued = true;
        }
    }
    if (queued) TrnTaskAddDecimate(&t->tasks, key);
}

void TrnUpdateRequeueRect(Terrain* t, const IntRect& rect, uint32_t flags) {
    CheckRect(t, rect);
    bool rebuilt = false;
    const uint32_t key = U(t).generation;
    for (uint32_t r = rect.y0; r < rect.y1; ++r) {
        for (uint32_t c = rect.x0; c < rect.x1; ++c) {
            TerrainChunk* chunk = Slot(t, c, r);
            if (!Loaded(chunk)) continue;
            if (flags & 2) TrnTaskAdd(&t->tasks, kTrnTaskLight, key, c, r);
            // Here bit 0 means something else than in TrnUpdateQueueRect: it rebuilds high-detail
            // chunks. Other loaded chunks are only textured again, which needs no decimation.
            if ((flags & 1) && (chunk->flags & kHigh) && !(chunk->flags & kBuildQueued)) {
                chunk->flags |= kBuildQueued | kPredecimateQueued | kTextureQueued;
                AddChunkTasks(t, c, r, key, false);
                rebuilt = true;
            } else if (!(chunk->flags & kTextureQueued)) {
                chunk->flags |= kTextureQueued;
                TrnTaskAdd(&t->tasks, kTrnTaskTexture, key, c, r);
            }
        }
    }
    if (rebuilt) TrnTaskAddDecimate(&t->tasks, key);
}

void TrnUpdateRequestRect(Terrain* t, const IntRect& rect, uint32_t flags) {
    TerrainUpdate& u = U(t);
    ++u.generation;
    TrnUpdateQueueRect(t, rect, flags);
    const IntRect& w = u.window;
    if (rect.x1 < w.x1) {
        // The two columns right of the rectangle, cut to the window, are refreshed as well. For
        // columns [4, 6) in a window ending at 12 that is [6, 8). The validity test drops the
        // strip when the rows lie outside the window.
        IntRect right{std::max(w.x0, rect.x1), std::max(w.y0, rect.y0), std::min(rect.x1 + 2, w.x1),
                      std::min(rect.y1, w.y1)};
        if (IntRectIsValid(right)) TrnUpdateRequeueRect(t, right, 1);
    }
}

void TrnUpdateRefreshRect(Terrain* t, const IntRect& rect, uint32_t flags) {
    ++U(t).generation;
    TrnUpdateRequeueRect(t, rect, flags);
}

void TrnUpdateReleaseRect(Terrain* t, const IntRect& rect) {
    CheckRect(t, rect);
    TerrainUpdate& u = U(t);
    // A decimation whose turn it is gets finished first, while the chunks it works on still exist.
    if (t->tasks.current == kTrnTaskDecimate) RunDecimate(t);
    auto inside = [&](int32_t c, int32_t r) {
        return c >= int32_t(rect.x0) && c < int32_t(rect.x1) && r >= int32_t(rect.y0) && r < int32_t(rect.y1);
    };
    if (inside(u.cachedColumn, u.cachedRow)) u.cachedColumn = -1;
    TrnTexForgetChunk(&t->tex, rect.x0, rect.y0, rect.x1, rect.y1);
    for (uint32_t r = rect.y0; r < rect.y1; ++r) {
        for (uint32_t c = rect.x0; c < rect.x1; ++c) {
            TerrainChunk* chunk = Slot(t, c, r);
            if (!chunk) continue;
            // The task in progress sits at its list's head; removing the
            // chunk's nodes takes it with the others.
            if (chunk->flags & kBuildStage1) {
                TrnTaskRemoveChunk(&t->tasks, kTrnTaskBuild, c, r);
                chunk->flags &= ~kBuildStage1;
            } else if (chunk->flags & kTexturing) {
                // The work images belong to the task in progress, so they go before its node does.
                TrnTexDropWork(&t->tex);
                TrnTaskRemoveChunk(&t->tasks, kTrnTaskTexture, c, r);
                chunk->flags &= ~kTexturing;
            }
            if (chunk->flags & kBuildQueued) TrnTaskRemoveChunk(&t->tasks, kTrnTaskBuild, c, r);
            if (chunk->flags & kPredecimateQueued) TrnTaskRemoveChunk(&t->tasks, kTrnTaskPredecimate, c, r);
            if (chunk->flags & kLightQueued) TrnTaskRemoveChunk(&t->tasks, kTrnTaskLight, c, r);
            if (chunk->flags & kTextureQueued) TrnTaskRemoveChunk(&t->tasks, kTrnTaskTexture, c, r);
            chunk->flags &= ~(kBuildQueued | kPredecimateQueued | kLightQueued | kTextureQueued);
            // Has to happen before the chunk is freed, or PendCommit would later find an empty
            // cell.
            if (chunk->flags & kPendingCommit) PendRemove(t, c, r);
            for (uint32_t d = 0; d < 4; ++d) {
                TerrainChunk* n = chunk->neighbours[d];
                if (!Loaded(n)) continue;
                // The neighbours point back at this chunk; without this they would keep a pointer
                // to freed memory and an edge bit for stitches that are gone.
                n->neighbours[TrnOpposite(d)] = nullptr;
                n->edgeMask = uint8_t(n->edgeMask & ~(1u << TrnOpposite(d)));
            }
            TrnChunkFree(&t->chunks, c, r);
        }
    }
}

IntRect TrnUpdateWindowRect(const Terrain* t, int32_t cx, int32_t cy, uint32_t radius) {
    auto clamp = [](int64_t v, uint32_t limit) { return uint32_t(std::min<int64_t>(std::max<int64_t>(v, 0), limit)); };
    const int64_t r = radius;
    // Half-open and clamped to the grid. Camera chunk 5 with radius 3 gives [2, 9), seven columns;
    // camera chunk 1 gives [0, 5). A camera far outside gives an empty rectangle.
    return {clamp(cx - r, t->columns), clamp(cy - r, t->rows), clamp(int64_t(cx) + r + 1, t->columns),
            clamp(int64_t(cy) + r + 1, t->rows)};
}

// Releases the chunks of the old window outside the new one and queues the
// chunks of the new window outside the old one, on both sides of each axis.
void TrnUpdateMoveWindow(Terrain* t) {
    TerrainUpdate& u = U(t);
    // The limit of 12 matches the visibility mask in TrnUpdateCollectModels, which reaches 12
    // chunks to each side. Radius 8 with scale 2 becomes 12, not 16.
    const uint32_t r = std::min(u.viewRadius * gRadiusScale, 12u);
    const IntRect  n = TrnUpdateWindowRect(t, u.cameraChunk[0], u.cameraChunk[1], r);
    const IntRect  w = u.window;
    if (n.x0 == w.x0 && n.y0 == w.y0 && n.x1 == w.x1 && n.y1 == w.y1) return;
    const IntRect i{std::max(w.x0, n.x0), std::max(w.y0, n.y0), std::min(w.x1, n.x1), std::min(w.y1, n.y1)};
    // The parts of `a` outside the intersection: two column strips over all
    // of a's rows, then two row strips over the intersection's columns.
    auto outside = [&](const IntRect& a, auto&& visit) {
        if (RectEmpty(a)) return;
        if (RectEmpty(i)) {
            visit(a);
            return;
        }
        // The four parts do not overlap, so no chunk is visited twice. Going from [0, 10) x [0,
        // 10) to [2, 12) x [1, 11), the old window gives up columns 0 and 1 in all its rows, and
        // row 0 for columns 2 to 9.
        const IntRect parts[4] = {{a.x0, a.y0, i.x0, a.y1}, {i.x1, a.y0, a.x1, a.y1}, {i.x0, a.y0, i.x1, i.y0},
                                  {i.x0, i.y1, i.x1, a.y1}};
        for (const IntRect& p : parts)
            if (!RectEmpty(p)) visit(p);
    };
    outside(w, [&](const IntRect& p) { TrnUpdateReleaseRect(t, p); });
    outside(n, [&](const IntRect& p) { TrnUpdateQueueRect(t, p, 0); });
    u.window = RectEmpty(n) ? IntRect{0, 0, 0, 0} : n;
}

void TrnUpdateRescan(Terrain* t) {
    TerrainUpdate& u = U(t);
    // Cleared first, as this pass answers the request.
    u.flags &= ~kTrnUpdateRescan;
    bool any = false;
    const uint32_t key = u.generation;
    for (uint32_t r = u.window.y0; r < u.window.y1; ++r) {
        for (uint32_t c = u.window.x0; c < u.window.x1; ++c) {
            TerrainChunk* chunk = Slot(t, c, r);
            if (!Loaded(chunk)) continue;
            any = true;
            // Answer 1 asks for a full rebuild, 2 for a new texture alone. Whatever the answer,
            // each loaded chunk needs a Predecimate task, since the camera has moved.
            const uint32_t answer = TrnChunkClassify(chunk, t, u.camera);
            if (answer == 1 && !(chunk->flags & kBuildQueued)) {
                chunk->flags |= kBuildQueued | kPredecimateQueued | kTextureQueued;
                AddChunkTasks(t, c, r, key, false);
            } else if (answer == 2 && !(chunk->flags & kTextureQueued)) {
                chunk->flags |= kTextureQueued;
                TrnTaskAdd(&t->tasks, kTrnTaskTexture, key, c, r);
            }
            if (!(chunk->flags & kPredecimateQueued)) {
                chunk->flags |= kPredecimateQueued;
                TrnTaskAdd(&t->tasks, kTrnTaskPredecimate, key, c, r);
            }
        }
    }
    if (any) TrnTaskAddDecimate(&t->tasks, key);
}

// -- Frame, camera and run -----------------------------------------------------------

namespace {

// Cells are half a chunk wide, so cell / 2 is the chunk and the low bit tells which half. Rows
// count downward from the rectangle's upper y edge; floor keeps positions outside the near edges
// negative.
void CameraCell(const Terrain* t, const float p[3], int32_t* col, int32_t* row) {
    *col = int32_t(std::floor((p[0] - t->rect.x0) / 1536.0f));
    *row = int32_t(std::floor((t->rect.y1 - p[1]) / 1536.0f));
}

void CheckNearChunks(Terrain* t, const float p[3]) {
    static constexpr int8_t kNear[4][4][2] = {{{-1, -1}, {0, -1}, {-1, 0}, {0, 0}},
                                              {{0, -1}, {1, -1}, {1, 0}, {0, 0}},
                                              {{-1, 0}, {-1, 1}, {0, 1}, {0, 0}},
                                              {{1, 0}, {0, 1}, {1, 1}, {0, 0}}};
    TerrainUpdate& u = U(t);
    int32_t col, row;
    CameraCell(t, p, &col, &row);
    u.flags &= ~kTrnUpdateNearUpgrade;
    if (col < 0 || row < 0) return;
    // The quarter of the chunk the camera is in picks the three neighbours closest to it. Cell (5,
    // 2) lies in chunk (2, 1), quarter 1, so chunks (2, 0), (3, 0), (3, 1) and (2, 1) are checked.
    const uint32_t q = uint32_t(col & 1) + 2 * uint32_t(row & 1);
    for (const auto& o : kNear[q]) {
        const int32_t c = col / 2 + o[0], r = row / 2 + o[1];
        if (c < 0 || r < 0) continue;
        const TerrainChunk* chunk = Slot(t, uint32_t(c), uint32_t(r));
        if (chunk && (chunk->flags & 0x1)) {
            u.flags |= kTrnUpdateNearUpgrade;
            return;
        }
    }
}

}  // namespace

void TrnUpdateCamera(Terrain* t, const float p[3], uint32_t run) {
    TerrainUpdate& u = U(t);
    CheckNearChunks(t, p);
    const float dx = u.camera[0] - p[0], dy = u.camera[1] - p[1];
    // 2359296 is 1536 squared: a jump of more than one cell since the last update gets a boost of
    // 5000, to fill the new surroundings at once.
    const uint32_t b = dx * dx + dy * dy > 2359296.0f ? 5000 : (u.flags & kTrnUpdateNearUpgrade) ? 10 : 3;
    if (u.flags & kTrnUpdateKeepBoost) {
        // The last update was not followed by a run, so its boost is still owed: after a jump the
        // 5000 survives an update that asks for 3.
        u.boost = std::max(u.boost, b);
        u.flags &= ~kTrnUpdateKeepBoost;
    } else {
        u.boost = b;
    }
    if (!run) u.flags |= kTrnUpdateKeepBoost;
    int32_t col, row;
    CameraCell(t, p, &col, &row);
    if (col != u.cameraCell[0] || row != u.cameraCell[1]) {
        u.cameraCell[0] = col;
        u.cameraCell[1] = row;
        // Tasks queued from now on get a new key, so they come after the older ones and are
        // committed apart from them.
        ++u.generation;
        const int32_t cc = int32_t(std::floor((p[0] - t->rect.x0) / 3072.0f));
        const int32_t cr = int32_t(std::floor((t->rect.y1 - p[1]) / 3072.0f));
        if (cc != u.cameraChunk[0] || cr != u.cameraChunk[1]) {
            u.cameraChunk[0] = cc;
            u.cameraChunk[1] = cr;
            TrnUpdateMoveWindow(t);
        }
        u.flags |= kTrnUpdateRescan;
    }
    // Stored last, because the jump test above needs the previous position.
    u.camera[0] = p[0], u.camera[1] = p[1], u.camera[2] = p[2];
}

uint32_t TrnUpdateFrame(Terrain* t, const float eye[3], const float /*target*/[3], uint32_t run) {
    ASSERT_AT(t && t->kind == 0, kSource, __LINE__);
    TrnTexPollArrivals(t);
    TrnUpdateCamera(t, eye, run);
    return run ? TrnUpdateRun(t, 0) : 0;
}

// Works until the budget is used up, a step is refused or no task is left. Returns 0 when updates
// are disabled, nothing is queued or the last step was refused, and 1 otherwise. A nonzero `a`
// sets the units and overrides mode and boost.
uint32_t TrnUpdateRun(Terrain* t, uint32_t a) {
    TerrainUpdate& u = U(t);
    TerrainTaskLists& l = t->tasks;
    if (u.flags & kTrnUpdateDisabled) return 0;
    if (l.total == 0) {
        if (u.flags & kTrnUpdateRescan) TrnUpdateRescan(t);
        if (l.total == 0) return 0;
    }
    const uint32_t units = a ? a : std::max(u.modeAmount, u.boost);
    const int64_t  budget = 1000 * int64_t(units);
    u.budget = int32_t(std::min<int64_t>(budget, 0x7FFFFFFF));
    // The 5000 boost lasts for one run. Others fall by one a run and stop at 3, as 10, 9, 8 and so
    // on.
    u.boost = u.boost == 5000 ? 3 : std::max(u.boost, 4u) - 1;
    if (u.budget <= 0) return 1;
    uint32_t result = 1;
    while (result && u.budget > 0) {
        const uint32_t k = TrnTaskNextKey(&l);
        if (k != u.currentKey) {
            // Everything finished under the previous key shows up together, so chunks do not
            // change one by one.
            PendCommit(t);
            u.currentKey = k;
            if (u.flags & kTrnUpdateRescan) TrnUpdateRescan(t);
            // The rescan may have added tasks to empty lists, and then a current list has to be
            // chosen before the switch.
            TrnTaskNextKey(&l);
        }
        switch (l.current) {
        case kTrnTaskBuild: result = BuildStep(t); break;
        case kTrnTaskPredecimate: result = PredecimateStep(t); break;
        case kTrnTaskDecimate: result = DecimateStep(t); break;
        case kTrnTaskLight: result = LightStep(t); break;
        case kTrnTaskTexture: result = TextureStep(t); break;
        case kTrnTaskKinds: return result;
        default: EdFatal(kSource, __LINE__, "Invalid task list %u", l.current);
        }
        if (l.total == 0) {
            // The counter may restart only with no task left, or new keys would sort before old
            // ones. The marker differs from the restarted keys, so the next pass sees a change and
            // commits what is pending.
            u.generation = 0;
            u.currentKey = 0xFFFFFFFFu;
        }
    }
    return result;
}

void TrnUpdateFlush(Terrain* t) {
    // A single run with a budget of 5000000, so a very long queue can outlast it; it does nothing
    // while updates are disabled.
    if (t->tasks.total) TrnUpdateRun(t, 5000);
}

void TrnUpdateEnsureChunk(Terrain* t, TerrainChunk* chunk, uint32_t units) {
    TerrainUpdate& u = U(t);
    const uint32_t saved = u.flags;
    // Lets the runs below work even when updates are switched off; the whole flags word is
    // restored at the end.
    u.flags &= ~kTrnUpdateDisabled;
    if (u.boost == 5000) {
        TrnUpdateRun(t, 5000);
    } else {
        for (uint32_t pass = 0; chunk->flags & kAllEdges; ++pass) {
            // No queued task can clear the bit, or it did not clear within
            // the bound: the chunk is used at its current detail.
            if (pass == kBoundPasses || t->tasks.total == 0) {
                ++u.boundHits;
                LogMsgA(LOG_LEVEL_ERROR, "Terrain: chunk %u,%u is used before its edges are refreshed", chunk->column,
                        chunk->row);
                break;
            }
            TrnUpdateRun(t, units);
        }
    }
    u.flags = saved;
}

void TrnUpdateCollectModels(Terrain* t, uint32_t /*view*/, const uint32_t* mask, Array<Handle>* out) {
    ASSERT_AT(t && t->kind == 0 && out, kSource, __LINE__);
    const TerrainUpdate& u = U(t);
    const IntRect& w = u.window;
    ASSERT_AT(IntRectIsValid(w), kSource, __LINE__);
    // Room for two handles a chunk, its model and its border.
    ArrayReserve(out, out->count + 2 * (w.x1 - w.x0) * (w.y1 - w.y0));
    for (uint32_t r = w.y0; r < w.y1; ++r) {
        for (uint32_t c = w.x0; c < w.x1; ++c) {
            TerrainChunk* chunk = Slot(t, c, r);
            if (!Loaded(chunk)) continue;
            if (mask) {
                const int64_t dx = int64_t(c) - u.cameraChunk[0], dy = int64_t(r) - u.cameraChunk[1];
                if (dx < -12 || dx > 12 || dy < -12 || dy > 12) continue;
                // The mask has a word per row and a bit per column, centred on the camera's chunk.
                // A chunk two columns right and one row up is bit 14 of mask[11]; the range test
                // above keeps both indices within 0 to 24.
                if (!(mask[dy + 12] & (1u << (dx + 12)))) continue;
            }
            TrnChunkDebugModel(chunk, t);
            if (chunk->model) ArrayAdd(out, chunk->model);
            if (chunk->border) ArrayAdd(out, chunk->border);
        }
    }
}
