/*
 * Chooses how finely each terrain chunk is drawn and turns that choice into triangle lists without
 * cracks. TrnChunkClassify sets the detail flags, and TrnChunkPredecimate splits a quadtree by
 * distance and error and lists the chunks to rebuild. TrnChunkDecimate then triangulates each leaf
 * with a binary tree of right triangles, and the stitch calls carry forced splits into
 * neighbouring chunks. TrnChunkBuildIndices and TrnChunkCommit come last, once no stitches are
 * pending. trees[0] is the current state and trees[1] the previous one, and only one of them may
 * own the leaf chain. The stitch pool, pending queue and index buffer are shared by all chunks, so
 * this work cannot run on two threads at once.
 */
#include "Engine/Terrain/TrnLod.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnChunk.h"
#include "Engine/Terrain/TrnTable.h"

namespace {

constexpr const char* kSource = "TrnChunkLod";
// These bits share chunk->flags with the kTrnChunk flags used below, so a new value must not
// overlap either set.
constexpr uint32_t    kLoaded = 0x10;
constexpr uint32_t    kCandidate = 0x2;
constexpr uint32_t    kAffected = 0x4;
constexpr uint32_t    kPendingCommit = 0x8;
constexpr uint32_t    kAllEdges = 0x800;
constexpr uint32_t    kMeshMade = 0x1000;
constexpr uint32_t    kModelHigh = 0x400;
constexpr uint32_t    kFull = 0x4000;
constexpr uint32_t    kUpgrade = 0x1;

float gRecipScale = 1.0f;
float gThreshold[5];
bool  gThresholdReady = false;

// Stitch lists: nodes {value, next} in one process-wide pool (node 0 is none).
struct StitchNode {
    uint32_t value, next;
};
// Lists refer to nodes by index because the vector may move when it grows. Freed nodes are chained
// through `next` from gStitchFree, and gStitchUsed counts those still on a list.
std::vector<StitchNode> gStitchPool;
uint32_t                gStitchFree = 0;
uint32_t                gStitchUsed = 0;
TrnStitchList           gOldLists[4];

struct PendingSplit {
    uint32_t node, edgeType;
};
// Splits requested inside the chunk being worked on. WorkOffPending empties the queue before
// another chunk's turn.
Array<PendingSplit> gPending{32};

// A chunk at full resolution has 32 x 32 x 2 triangles, which is 6144 indices, so the buffer holds
// any chunk's list.
uint16_t gIndexBuffer[6168];

TrnLodDumpSink gDumpSink = nullptr;
void*          gDumpContext = nullptr;

// Hypotenuse lookup over the 32-square bintree: segment key -> nodes.
std::vector<std::pair<uint32_t, uint16_t>> gByHypotenuse;

// The ends are ordered first, so a segment has the same key in both directions. Vertex numbers
// stay below 1089, which makes the key unique and its maximum 1089 * 1089 - 1.
uint32_t SegmentKey(uint32_t ax, uint32_t ay, uint32_t bx, uint32_t by) {
    uint32_t a = ay * 33 + ax, b = by * 33 + bx;
    if (a > b) std::swap(a, b);
    return a * 1089 + b;
}

void BuildHypotenuseIndex() {
    if (!gByHypotenuse.empty()) return;
    const TrnTable& t = TrnTables();
    gByHypotenuse.reserve(kTrnBinNodes);
    for (uint32_t n = 0; n < kTrnBinNodes; ++n) {
        const uint16_t l = t.triangle[n][1], r = t.triangle[n][2];
        gByHypotenuse.push_back({SegmentKey(t.vertexX[l], t.vertexY[l], t.vertexX[r], t.vertexY[r]), uint16_t(n)});
    }
    std::sort(gByHypotenuse.begin(), gByHypotenuse.end());
}

// A node whose hypotenuse is the segment (32-square coordinates), or -1.
int32_t NodeByHypotenuse(uint32_t ax, uint32_t ay, uint32_t bx, uint32_t by) {
    // Two triangles can share a hypotenuse, and the search returns the lower-numbered one. Either
    // serves, because BinSplit also splits the triangle on the other side.
    BuildHypotenuseIndex();
    const uint32_t key = SegmentKey(ax, ay, bx, by);
    auto it = std::lower_bound(gByHypotenuse.begin(), gByHypotenuse.end(), std::pair<uint32_t, uint16_t>{key, 0});
    if (it == gByHypotenuse.end() || it->first != key) return -1;
    return it->second;
}

// Nodes 0 and 1 are the roots and node m has children 2m + 2 and 2m + 3, so level k starts at
// 2^(k+1) - 2. Node 7 is on level 2, which holds nodes 6..13.
uint32_t BinLevel(uint32_t n) {
    uint32_t k = 0;
    while ((2u << (k + 1)) - 2 <= n) ++k;
    return k;
}

uint32_t Log2(uint32_t w) {
    uint32_t b = 0;
    while ((1u << b) < w) ++b;
    return b;
}

bool LodBitGet(const uint8_t* bytes, uint32_t bit) { return bytes[bit >> 3] & (1u << (bit & 7)); }
void LodBitSet(uint8_t* bytes, uint32_t bit) { bytes[bit >> 3] = uint8_t(bytes[bit >> 3] | (1u << (bit & 7))); }
void LodBitClear(uint8_t* bytes, uint32_t bit) { bytes[bit >> 3] = uint8_t(bytes[bit >> 3] & ~(1u << (bit & 7))); }

TrnChain& ChainPool(const ChunkLodTree* tree) { return tree->table->chain; }

// The quadtree node of size w whose top-left sample is (x, y).
uint32_t QuadNodeAt(uint32_t x, uint32_t y, uint32_t w) {
    // Each step halves the square and picks a child: 1 for the right half plus 2 for the lower
    // half. For (16, 8) at size 8 it goes from node 0 to 2 and then to 4 * 2 + 1 + 2 = 11.
    uint32_t node = 0;
    for (uint32_t size = 32; size > w; size /= 2) {
        const uint32_t half = size / 2;
        const uint32_t k = ((x & half) ? 1 : 0) | ((y & half) ? 2 : 0);
        node = 4 * node + 1 + k;
    }
    return node;
}

// -- Stitch lists ---------------------------------------------------------

uint32_t StitchAlloc() {
    // Node 0 is set aside on first use because 0 marks the end of a list.
    if (gStitchPool.empty()) gStitchPool.push_back({0, 0});
    uint32_t n = gStitchFree;
    if (n) {
        gStitchFree = gStitchPool[n].next;
    } else {
        n = uint32_t(gStitchPool.size());
        gStitchPool.push_back({0, 0});
    }
    ++gStitchUsed;
    return n;
}

bool StitchContains(const TrnStitchList& list, uint32_t value) {
    for (uint32_t n = list.head; n; n = gStitchPool[n].next)
        if (gStitchPool[n].value == value) return true;
    return false;
}

// Duplicates are dropped, and TrnChunkDecimate depends on that when it compares list lengths.
void StitchPush(TrnStitchList* list, uint32_t value) {
    if (StitchContains(*list, value)) return;
    const uint32_t n = StitchAlloc();
    gStitchPool[n] = {value, list->head};
    list->head = n;
    ++list->count;
}

}  // namespace

// Hands the nodes back to the free list and leaves the list empty. A list that was copied must
// have its source reset, or the same nodes would be freed twice.
void TrnStitchListClear(TrnStitchList* list) {
    uint32_t n = list->head;
    while (n) {
        const uint32_t next = gStitchPool[n].next;
        gStitchPool[n].next = gStitchFree;
        gStitchFree = n;
        --gStitchUsed;
        n = next;
    }
    *list = {};
}

// -- Trees ------------------------------------------------------------------

void ChunkLodTreeInit(ChunkLodTree* tree, TerrainChunkTable* table) {
    // An existing bit buffer is kept, so `bits` must be null or valid on entry. The reset then
    // drops the chain number without freeing the chain.
    if (!tree->bits) tree->bits = static_cast<uint8_t*>(MemAlloc(kTrnLodBitBytes, MEM_FLAG_ZERO, kSource, __LINE__));
    tree->table = table;
    ChunkLodTreeReset(tree);
}

// Returns the tree to one unsplit leaf with its two root triangles present. The chain is
// forgotten, not released, so it must already be freed or owned by another tree.
void ChunkLodTreeReset(ChunkLodTree* tree) {
    ASSERT_AT(tree->bits, kSource, __LINE__);
    std::memset(tree->bits, 0, kTrnLodBitBytes);
    tree->bits[0] = 255;
    tree->binBits = tree->bits + kTrnLodBinBitsAt;
    LodBitSet(tree->binBits, 0);
    LodBitSet(tree->binBits, 1);
    tree->leafCount = 1;
    tree->leaves[0] = 0;
    tree->leaves[1] = tree->leaves[2] = tree->leaves[3] = 0;
    tree->chain = 0;
    tree->cursor = 0;
    tree->leafTotal = 1;
    tree->leavesRead = 0;
    tree->hash = 0;
}

void ChunkLodTreeFreeBits(ChunkLodTree* tree) {
    MemFree(tree->bits);
    tree->bits = nullptr;
    tree->binBits = nullptr;
}

// Gives the leaf chain back to the table's pool. Calling it on a tree without a chain does
// nothing.
void ChunkLodTreeFreeChain(ChunkLodTree* tree) {
    if (tree->chain && tree->table) TrnChainFreeList(&ChainPool(tree), tree->chain);
    tree->chain = 0;
}

bool ChunkLodTreeIsPresent(const ChunkLodTree* tree, uint32_t node) {
    ASSERT_AT(node < kTrnQuadNodes, kSource, __LINE__);
    // The root has no bit of its own; node n > 0 is bit n - 1, counted from the second byte.
    return node == 0 || LodBitGet(tree->bits + 1, node - 1);
}

// A split sets all four child bits together, so testing the first child is enough. The smallest
// squares are never split.
bool ChunkLodTreeIsSplit(const ChunkLodTree* tree, uint32_t node) {
    return node < kTrnQuadSplittable && ChunkLodTreeIsPresent(tree, 4 * node + 1);
}

// The node must be present and not yet split, otherwise leafCount would grow by 3 twice. The hash
// mixes in the running leaf count, so it depends on the order of splits: splitting the root of a
// fresh tree gives 0 ^ 4 = 4. Trees are comparable only when their splits were made in the same
// order, as SelectSplits does.
void ChunkLodTreeSplit(ChunkLodTree* tree, uint32_t node) {
    ASSERT_AT(node < kTrnQuadSplittable, kSource, __LINE__);
    ASSERT_AT(ChunkLodTreeIsPresent(tree, node), kSource, __LINE__);
    for (uint32_t k = 1; k <= 4; ++k) LodBitSet(tree->bits + 1, 4 * node + k - 1);
    tree->leafCount += 3;
    tree->hash = int32_t(uint32_t(tree->hash) + ((node ^ tree->leafCount) | (node << 16)));
}

// Afterwards both trees name the same chain, so the caller must clear one of them before either is
// freed. `binBits` is left alone since it points into the target's own buffer, whose contents are
// copied.
void ChunkLodTreeCopy(ChunkLodTree* to, const ChunkLodTree* from) {
    if (to->chain && to->chain != from->chain) ChunkLodTreeFreeChain(to);
    to->leafCount = from->leafCount;
    std::memcpy(to->leaves, from->leaves, sizeof to->leaves);
    to->chain = from->chain;
    to->cursor = 0;
    to->leafTotal = from->leafTotal;
    to->leavesRead = 0;
    to->hash = from->hash;
    std::memcpy(to->bits, from->bits, kTrnLodBitBytes);
}

// Copies the tree and passes ownership of the leaf chain with it, leaving `from` without one.
void ChunkLodTreeMove(ChunkLodTree* to, ChunkLodTree* from) {
    if (to->chain == from->chain) to->chain = 0;
    ChunkLodTreeCopy(to, from);
    from->chain = 0;
}

bool ChunkLodTreeEqual(const ChunkLodTree* a, const ChunkLodTree* b) {
    // The bits themselves are not compared; leaf count and hash stand for the split state.
    return a->leafCount == b->leafCount && a->hash == b->hash;
}

// Walks the quadtree depth first and stores the leaves in that order, the first 4 in the tree and
// the rest in pool nodes of 16. With 25 leaves, two pool nodes hold 16 and 5, and the unused
// values are 0.
void ChunkLodTreeBuildLeaves(ChunkLodTree* tree) {
    const TrnTable& t = TrnTables();
    ChunkLodTreeFreeChain(tree);
    uint16_t list[kTrnLodMaxLeaves];
    uint32_t n = 0;
    uint32_t node = 0;
    for (;;) {
        if (ChunkLodTreeIsSplit(tree, node)) {
            node = t.firstChild[node];
            continue;
        }
        ASSERT_AT(n < kTrnLodMaxLeaves, kSource, __LINE__);
        list[n++] = uint16_t(node);
        // After a leaf, go to the next sibling, or climb until an ancestor has one. Reaching the
        // root ends the walk.
        for (;;) {
            if (node == 0) goto done;
            if (t.nextSibling[node] >= 0) {
                node = uint32_t(t.nextSibling[node]);
                break;
            }
            node = (node - 1) >> 2;
        }
    }
done:
    for (uint32_t i = 0; i < 4; ++i) tree->leaves[i] = i < n ? list[i] : 0;
    tree->leafTotal = uint16_t(n);
    uint16_t head = 0, tail = 0;
    for (uint32_t i = 4; i < n; i += 16) {
        const uint16_t c = TrnChainAlloc(&ChainPool(tree));  // may grow the pool: index it afresh
        TrnChainNode& cn = ChainPool(tree).nodes[c];
        cn.next = 0;
        for (uint32_t k = 0; k < 16; ++k) cn.values[k] = i + k < n ? list[i + k] : 0;
        if (tail) ChainPool(tree).nodes[tail].next = c;
        else head = c;
        tail = c;
    }
    tree->chain = head;
    tree->cursor = 0;
    tree->leavesRead = 0;
}

uint16_t ChunkLodTreeLeaf(const ChunkLodTree* tree, uint32_t i) {
    ASSERT_AT(i < tree->leafTotal, kSource, __LINE__);
    if (i < 4) return tree->leaves[i];
    uint16_t c = tree->chain;
    // Leaf 25 is at position 21 behind the inline four: one hop along the chain, then value 5.
    for (uint32_t k = (i - 4) / 16; k; --k) c = tree->table->chain.nodes[c].next;
    ASSERT_AT(c != 0, kSource, __LINE__);
    return tree->table->chain.nodes[c].values[(i - 4) % 16];
}

// Needed before ChunkLodTreeNext once the list is rebuilt, because ChunkLodTreeBuildLeaves leaves
// the cursor at 0 and not at the head of the chain.
void ChunkLodTreeRewind(ChunkLodTree* tree) {
    tree->cursor = tree->chain;
    tree->leavesRead = 0;
}

bool ChunkLodTreeNext(ChunkLodTree* tree, uint16_t* leaf) {
    const uint32_t i = tree->leavesRead;
    if (i >= tree->leafTotal) return false;
    if (i < 4) {
        *leaf = tree->leaves[i];
    } else {
        const TrnChainNode& cn = tree->table->chain.nodes[tree->cursor];
        *leaf = cn.values[(i - 4) % 16];
        // Leaf 19 is the last value of the first pool node, so the cursor moves on right after it
        // is read.
        if ((i - 4) % 16 == 15) tree->cursor = cn.next;
    }
    ++tree->leavesRead;
    return true;
}

// Climbs to the nearest present ancestor. A node that is present itself is returned as it is, even
// when split, so callers that need a leaf must rule that out first.
uint32_t ChunkLodTreeFindLeaf(const ChunkLodTree* tree, uint32_t node) {
    while (node && !ChunkLodTreeIsPresent(tree, node)) node = (node - 1) >> 2;
    return node;
}

bool ChunkLodTreeBinPresent(const ChunkLodTree* tree, uint32_t leaf, uint32_t m) {
    return LodBitGet(tree->binBits, TrnTables().splitBitBase[leaf] + m);
}

// -- Metric and split selection ---------------------------------------------

float TrnLodMetric(const float c[3], float x, float y, float z) {
    const float dx = c[0] - x, dy = c[1] - y, dz = c[2] - z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    const float d = MathFastSqrtOf(d2);
    const float r = MathFastRecipOf(5000.0f * gRecipScale);
    // Nearly linear close by, while the fourth-power term takes over far away. At scale 1,
    // distance 5000 gives about 1.01 and distance 30000 about 22.
    return (1e-13f * d2 * d2 + d) * r;
}

// Evaluates the metric at the chunk's corners only, in the order top left, top right, bottom left,
// bottom right. 3072 is the chunk's side, 32 cells of 96.
void TrnChunkCornerMetrics(const TerrainChunk* chunk, const float camera[3], float m[4]) {
    const float x0 = chunk->originX, y1 = chunk->originY;
    m[0] = TrnLodMetric(camera, x0, y1, chunk->corners[0]);
    m[1] = TrnLodMetric(camera, x0 + 3072.0f, y1, chunk->corners[1]);
    m[2] = TrnLodMetric(camera, x0, y1 - 3072.0f, chunk->corners[2]);
    m[3] = TrnLodMetric(camera, x0 + 3072.0f, y1 - 3072.0f, chunk->corners[3]);
}

// Interpolates the four corner values bilinearly, with x and y in samples 0..32 and y counted
// downward. This spares a distance computation for every square.
float TrnLodMetricAt(const float m[4], float x, float y) {
    const float a = m[0] + (x / 32.0f) * (m[1] - m[0]);
    const float b = m[2] + (x / 32.0f) * (m[3] - m[2]);
    return a + (b - a) * (y / 32.0f);
}

namespace {

int32_t ErrorOf(const TerrainChunk* chunk, uint32_t node) {
    return node < kTrnQuadSplittable ? chunk->errors[node] : 0;
}

// New split state of the current tree; returns whether it differs from the
// previous tree, with the chunk edges whose split state changed.
bool SelectSplits(TerrainChunk* chunk, const float camera[3], uint32_t* changedEdges) {
    const TrnTable& t = TrnTables();
    ChunkLodTree* cur = &chunk->trees[0];
    const ChunkLodTree* prev = &chunk->trees[1];
    cur->chain = 0;  // handed to the previous tree
    ChunkLodTreeReset(cur);
    float m[4];
    TrnChunkCornerMetrics(chunk, camera, m);
    uint32_t stack[kTrnQuadSplittable + 8];
    uint32_t top = 0;
    stack[top++] = 0;
    while (top) {
        const uint32_t c = stack[--top];
        const uint32_t d = t.quadSize[c];
        ASSERT_AT(d >= 2, kSource, __LINE__);
        const float    metric = TrnLodMetricAt(m, float(t.quadX[c]), float(t.quadY[c]));
        const float    e23 = std::floor(2.0f / 3.0f * metric);
        // The cap keeps the conversion from float within range; the doubling below is done in 64
        // bits for the same reason.
        const uint32_t e = e23 <= 0.0f ? 0u : e23 >= 4.0e9f ? 0x7FFFFFFFu : uint32_t(e23);
        const uint64_t target = 2ull * e + 1;
        // The wanted square size is the largest power of two up to 2e + 1, limited to the node's
        // own size. A metric of 5 gives e = 3 and size 4; a metric of 22 gives e = 14 and size 16.
        uint32_t f = 1;
        while (uint64_t(f) * 2 <= target && f < d) f *= 2;
        if (f > d) f = d;
        if (f < d) {
            // Now the size is raised again where detail gains little. Starting from the node's
            // top-left descendant of size f, a parent replaces its four children unless its error
            // exceeds one of theirs by more than 6. With a parent at 20, children at 15 are merged
            // but a child at 13 stops the climb. Reaching d means that the node stays whole even
            // close to the camera.
            uint32_t q = c;
            for (uint32_t s = d; s > f; s /= 2) q = 4 * q + 1;
            while (f < d) {
                const uint32_t p = (q - 1) >> 2;
                bool stop = false;
                for (uint32_t k = 0; k < 4; ++k)
                    if (ErrorOf(chunk, p) - ErrorOf(chunk, q + k) > 6) stop = true;
                if (stop) break;
                f *= 2;
                q = p;
            }
        } else if (ErrorOf(chunk, c) > 40) {
            f /= 2;
        }
        if (f < d) {
            // Only one level is split here. The children go on the stack and are judged by the
            // metric at their own position, except at d = 2, whose children are single cells.
            if (!ChunkLodTreeIsSplit(cur, c)) ChunkLodTreeSplit(cur, c);
            if (!ChunkLodTreeIsSplit(prev, c)) *changedEdges |= t.edgeMask[c];
            if (d > 2)
                for (uint32_t k = 1; k <= 4; ++k) stack[top++] = 4 * c + k;
        } else if (ChunkLodTreeIsSplit(prev, c)) {
            *changedEdges |= t.edgeMask[c];
        }
    }
    return !ChunkLodTreeEqual(cur, prev);
}

// Marks every square down to single cells as present. The hash -1 records this state, so a second
// call reports no change. The triangle bits stay untouched because single-cell leaves never
// consult them.
bool SetFull(ChunkLodTree* tree, uint32_t* changedEdges) {
    const bool was = tree->hash == -1;
    std::memset(tree->bits, 255, kTrnLodBinBitsAt);
    tree->leafCount = kTrnLodMaxLeaves;
    tree->hash = -1;
    if (was) return false;
    *changedEdges = 15;
    return true;
}

// The flag keeps a chunk from being listed twice; callers test it before they call.
void AddCandidate(TerrainChunk* c, Array<TrnChunkCell>* candidates) {
    c->flags |= kCandidate;
    ArrayAdd(candidates, TrnChunkCell{c->column, c->row});
}

}  // namespace

// Saves the current tree as the previous one and selects new splits. If something changed, the old
// tree goes on being drawn until TrnChunkDecimate finishes the new one. If nothing changed, the
// old tree is moved back, which also restores its triangle bits and leaf chain.
void TrnChunkPredecimate(TerrainChunk* chunk, const float camera[3], Array<TrnChunkCell>* candidates) {
    ASSERT_AT(chunk && candidates, kSource, __LINE__);
    ChunkLodTree* cur = &chunk->trees[0];
    ChunkLodTree* prev = &chunk->trees[1];
    ChunkLodTreeCopy(prev, cur);
    cur->chain = 0;  // the previous tree holds the leaf list now
    uint32_t edges = 0;
    bool     changed = (chunk->flags & kFull) ? SetFull(cur, &edges) : SelectSplits(chunk, camera, &edges);
    // Left-over stitch requests refer to the old triangulation, so each one must have been applied
    // or cleared before this point.
    ASSERT_AT(chunk->pendingStitchMask == 0, kSource, __LINE__);
    if (chunk->flags & kMeshMade) {
        changed = true;
        chunk->flags &= ~kMeshMade;
    }
    if (chunk->flags & kAllEdges) edges = 15;
    if (changed) {
        chunk->drawTree = prev;
        if (!(chunk->flags & kCandidate)) AddCandidate(chunk, candidates);
    } else {
        ChunkLodTreeMove(cur, prev);
        chunk->drawTree = cur;
    }
    // A neighbour shares the border vertices, so it has to be rebuilt when the splits along that
    // edge change, even if its own splits do not.
    for (uint32_t d = 0; d < 4; ++d) {
        if (!(edges & (1u << d))) continue;
        TerrainChunk* n = chunk->neighbours[d];
        if (n && (n->flags & kLoaded) && !(n->flags & kCandidate)) AddCandidate(n, candidates);
    }
}

// -- Stitching ----------------------------------------------------------------

namespace {

struct StitchContext {
    TerrainChunk*         chunk;
    uint32_t              columns, rows;
    Array<TrnStitchItem>* items;
};

// Directions are 0 left, 1 right, 2 up and 3 down, with row 0 at the top.
bool AtMapEdge(const StitchContext& s, uint32_t d) {
    const TerrainChunk* c = s.chunk;
    return (d == 0 && c->column == 0) || (d == 1 && c->column + 1 == s.columns) || (d == 2 && c->row == 0) ||
           (d == 3 && c->row + 1 == s.rows);
}

// Whether the node of g's size across g's edge in direction d is split.
bool EdgeNeighbourSplit(const StitchContext& s, uint32_t g, uint32_t d) {
    const TrnTable& t = TrnTables();
    // The table gives the same-size node across the edge. If it lies in the next chunk, the number
    // applies to that chunk's tree. At the map's edge, or next to a chunk that is not loaded,
    // nothing counts as split.
    const uint32_t e = t.neighbour[g][d];
    if (t.neighbourAcross[g] & (1u << d)) {
        if (AtMapEdge(s, d)) return false;
        const TerrainChunk* n = s.chunk->neighbours[d];
        if (!n || !(n->flags & kLoaded)) return false;
        return ChunkLodTreeIsSplit(&n->trees[0], e);
    }
    return ChunkLodTreeIsSplit(&s.chunk->trees[0], e);
}

// A split across the leaf's border: the neighbour region (in this chunk or
// the next) must take the hypotenuse's midpoint too.
void StitchQueue(const StitchContext& s, uint32_t segX, uint32_t segY, uint32_t length, uint32_t d) {
    const TrnTable& t = TrnTables();
    const uint32_t e = QuadNodeAt(segX, segY, length);
    const uint32_t across = t.neighbour[e][d];
    const uint32_t u = TrnEdgeType(TrnOpposite(d));
    if (!(t.neighbourAcross[e] & (1u << d))) {
        // If the square across is already split, it has the midpoint as a corner and needs no
        // request.
        if (!ChunkLodTreeIsSplit(&s.chunk->trees[0], across)) ArrayAdd(&gPending, PendingSplit{across, u});
        return;
    }
    if (AtMapEdge(s, d)) return;
    TerrainChunk* c = s.chunk;
    // The split is recorded even when the neighbour is not loaded. The mask bit set below makes
    // sure that each edge is listed only once, however many splits it carries.
    StitchPush(&c->stitches[d], across);
    TerrainChunk* n = c->neighbours[d];
    if (n && (n->flags & kLoaded)) {
        n->edgeMask = uint8_t(n->edgeMask | (1u << TrnOpposite(d)));
        if (!(c->pendingStitchMask & (1u << d))) {
            c->pendingStitchMask = uint8_t(c->pendingStitchMask | (1u << d));
            ArrayAdd(s.items, TrnStitchItem{c->column, c->row, d});
        }
    }
}

// Leaf-local geometry of bintree node m: vertex v in chunk samples.
struct LeafFrame {
    uint32_t leaf, x, y, w, shift;  // shift = 5 - log2(w)
    uint32_t VX(uint16_t v) const { return x + (TrnTables().vertexX[v] >> shift); }
    uint32_t VY(uint16_t v) const { return y + (TrnTables().vertexY[v] >> shift); }
};

LeafFrame FrameOf(uint32_t leaf) {
    const TrnTable& t = TrnTables();
    const uint32_t w = t.quadSize[leaf];
    return {leaf, t.quadX[leaf], t.quadY[leaf], w, 5 - Log2(w)};
}

bool BinIsPresent(const ChunkLodTree* tree, const LeafFrame& f, uint32_t m) {
    return LodBitGet(tree->binBits, TrnTables().splitBitBase[f.leaf] + m);
}

bool BinIsSplit(const ChunkLodTree* tree, const LeafFrame& f, uint32_t m) {
    return BinIsPresent(tree, f, 2 * m + 2);
}

// Splits bintree node m of the leaf, first making it present (its parent
// split) and keeping the triangulation conforming: the base neighbour is
// split too, inside the leaf directly, across the leaf's border by request.
void BinSplit(const StitchContext& s, const LeafFrame& f, uint32_t m) {
    const TrnTable& t = TrnTables();
    ChunkLodTree* tree = &s.chunk->trees[0];
    if (BinIsSplit(tree, f, m)) return;
    // Two levels of the bintree halve the square once, so a leaf of size w ends at level 2 *
    // log2(w). With w = 8 only levels 0..5 can be split.
    ASSERT_AT(BinLevel(m) < 2 * (5 - f.shift), kSource, __LINE__);
    if (!BinIsPresent(tree, f, m)) BinSplit(s, f, (m - 2) >> 1);
    const uint32_t base = t.splitBitBase[f.leaf];
    // The children are marked before the base neighbour is visited. The neighbour's own base
    // neighbour is this node, and the test at the top then ends the mutual recursion.
    LodBitSet(tree->binBits, base + 2 * m + 2);
    LodBitSet(tree->binBits, base + 2 * m + 3);
    const uint16_t l = t.triangle[m][1], r = t.triangle[m][2];
    const uint32_t lx = t.vertexX[l], ly = t.vertexY[l], rx = t.vertexX[r], ry = t.vertexY[r];
    int32_t d = -1;
    if (lx == rx && lx == 0) d = 0;
    else if (lx == rx && lx == 32) d = 1;
    else if (ly == ry && ly == 0) d = 2;
    else if (ly == ry && ly == 32) d = 3;
    if (d < 0) {
        BinSplit(s, f, t.baseNeighbour[m]);
        return;
    }
    // The hypotenuse on the leaf's border: the same-size square across it.
    const uint32_t length = (lx == rx ? (ly > ry ? ly - ry : ry - ly) : (lx > rx ? lx - rx : rx - lx)) >> f.shift;
    // The segment starts at its smaller coordinates. On the right and lower borders that point is
    // already outside the leaf, so it is moved back by the length to name the square inside. For a
    // leaf of size 8 and a right-hand segment of length 4, sx is f.x + 8 - 4.
    uint32_t sx = f.x + (std::min(lx, rx) >> f.shift), sy = f.y + (std::min(ly, ry) >> f.shift);
    if (d == 1) sx -= length;
    if (d == 3) sy -= length;
    StitchQueue(s, sx, sy, length, uint32_t(d));
}

// The child of bintree node m whose hypotenuse lies on the leaf-local line
// of the edge in direction d (32-square coordinates).
uint32_t ChildOnEdge(uint32_t m, uint32_t d) {
    const TrnTable& t = TrnTables();
    for (uint32_t c = 2 * m + 2; c <= 2 * m + 3; ++c) {
        const uint16_t l = t.triangle[c][1], r = t.triangle[c][2];
        const bool on = d == 0   ? t.vertexX[l] == 0 && t.vertexX[r] == 0
                        : d == 1 ? t.vertexX[l] == 32 && t.vertexX[r] == 32
                        : d == 2 ? t.vertexY[l] == 0 && t.vertexY[r] == 0
                                 : t.vertexY[l] == 32 && t.vertexY[r] == 32;
        if (on) return c;
    }
    // For the first split of a root both children touch the border.
    return (d < 2) ? 2 * m + 2 : 2 * m + 3;
}

// One edge still to examine: bintree node `t` has a short side along the edge `type` of quadtree
// square `g`.
struct StitchWork {
    uint32_t t, g, type;
};

// Rebuilds the triangles of one leaf from its two roots and then follows each of its four borders.
// Where the square across is split, the border gets a midpoint, and the two halves are queued to
// be checked against squares half the size. Clearing first also discards splits that neighbours
// had forced earlier, which is why TrnChunkQueueNeighbours has to ask for them again.
void LeafStitch(const StitchContext& s, uint32_t leaf) {
    const TrnTable& t = TrnTables();
    ChunkLodTree* tree = &s.chunk->trees[0];
    const LeafFrame f = FrameOf(leaf);
    const uint32_t base = t.splitBitBase[leaf], span = 4 * f.w * f.w;
    for (uint32_t b = 0; b < span; ++b) LodBitClear(tree->binBits, base + b);
    LodBitSet(tree->binBits, base);
    LodBitSet(tree->binBits, base + 1);
    if (f.w == 1) return;
    StitchWork work[256];
    uint32_t   count = 0;
    work[count++] = {0, leaf, 17};
    work[count++] = {0, leaf, 36};
    work[count++] = {1, leaf, 18};
    work[count++] = {1, leaf, 40};
    for (uint32_t i = 0; i < count; ++i) {
        const StitchWork w = work[i];
        const uint32_t d = TrnEdgeDirection(w.type);
        if (!EdgeNeighbourSplit(s, w.g, d)) continue;
        BinSplit(s, f, w.t);
        const uint32_t c = ChildOnEdge(w.t, d);
        // The child's hypotenuse is the edge, whose far side is finer.
        if (!BinIsSplit(tree, f, c)) {
            // The bits are set directly, without BinSplit, because the finer far side already has
            // this midpoint and needs no request.
            LodBitSet(tree->binBits, base + 2 * c + 2);
            LodBitSet(tree->binBits, base + 2 * c + 3);
        }
        // A half of size 1 has no midpoint, so the descent ends here. From size 32, an edge adds
        // at most 1 + 2 + 4 + 8 + 16 = 31 entries, 124 for all four, which fits the array.
        if (t.quadSize[w.g] <= 2) continue;
        // The grandchildren lie along the two halves of g's edge: pair each
        // with the child square of g that holds it.
        for (uint32_t gc = 2 * c + 2; gc <= 2 * c + 3; ++gc) {
            const uint16_t* v = t.triangle[gc];
            const uint32_t cx = (t.vertexX[v[0]] + t.vertexX[v[1]] + t.vertexX[v[2]]) >> f.shift;
            const uint32_t cy = (t.vertexY[v[0]] + t.vertexY[v[1]] + t.vertexY[v[2]]) >> f.shift;
            // Centroid x 3 in leaf samples; the child square of g it falls in.
            const uint32_t half = t.quadSize[w.g] / 2;
            const uint32_t gx = f.x * 3 + cx, gy = f.y * 3 + cy;
            const uint32_t kx = gx >= (t.quadX[w.g] + half) * 3 ? 1 : 0, ky = gy >= (t.quadY[w.g] + half) * 3 ? 1 : 0;
            ASSERT_AT(count < 256, kSource, __LINE__);
            work[count++] = {gc, 4 * w.g + 1 + kx + 2 * ky, w.type};
        }
    }
}

}  // namespace

// Gives one edge of `node` a midpoint vertex. The square may be smaller than the leaf that covers
// it, so the edge is translated into that leaf's bintree, where the triangle having it as
// hypotenuse is split. A square that is already split needs nothing.
void TrnForceSplit(TerrainChunk* chunk, uint32_t columns, uint32_t rows, uint32_t node, uint32_t edgeType,
                   Array<TrnStitchItem>* items) {
    const TrnTable& t = TrnTables();
    const StitchContext s{chunk, columns, rows, items};
    const uint32_t d = TrnEdgeDirection(edgeType);
    ChunkLodTree* tree = &chunk->trees[0];
    if (ChunkLodTreeIsPresent(tree, node) && ChunkLodTreeIsSplit(tree, node)) return;
    const uint32_t leaf = ChunkLodTreeFindLeaf(tree, node);
    const LeafFrame f = FrameOf(leaf);
    // The node's edge in leaf-local 32-square coordinates.
    const uint32_t w = t.quadSize[node], x = t.quadX[node], y = t.quadY[node];
    uint32_t ax = x, ay = y, bx = x, by = y;
    if (d == 0) by = y + w;
    else if (d == 1) ax = bx = x + w, by = y + w;
    else if (d == 2) bx = x + w;
    else ay = by = y + w, bx = x + w;
    // In a leaf of size 16 at x = 0 the shift is 1, so a square of size 4 at x = 8 has an upper
    // edge from 16 to 24.
    auto local = [&](uint32_t v, uint32_t origin) { return (v - origin) << f.shift; };
    if (w == 1 && f.w == 1) return;  // a cell's edge has no midpoint
    const int32_t m = NodeByHypotenuse(local(ax, f.x), local(ay, f.y), local(bx, f.x), local(by, f.y));
    ASSERT_AT(m >= 0, kSource, __LINE__);
    BinSplit(s, f, uint32_t(m));
}

namespace {
void WorkOffPending(TerrainChunk* chunk, uint32_t columns, uint32_t rows, Array<TrnStitchItem>* items) {
    // Forced splits can append to this queue while it is being read. The loop therefore checks the
    // count each time, and it works on a copy of the entry because the array may move.
    for (uint32_t i = 0; i < gPending.count; ++i) {
        const PendingSplit p = gPending[i];
        TrnForceSplit(chunk, columns, rows, p.node, p.edgeType, items);
    }
    ArrayTruncate(&gPending, 0);
}
}  // namespace

// Builds the final leaf list and triangulation of a candidate. Splits needed across its borders go
// to `items`, and neighbours that must be rebuilt go to `candidates`, which can grow during the
// call.
void TrnChunkDecimate(TerrainChunk* chunk, uint32_t columns, uint32_t rows, Array<TrnChunkCell>* candidates,
                      Array<TrnStitchItem>* items) {
    ASSERT_AT(chunk->flags & kCandidate, kSource, __LINE__);
    ChunkLodTree* cur = &chunk->trees[0];
    ChunkLodTreeBuildLeaves(cur);
    for (uint32_t d = 0; d < 4; ++d) {
        TrnStitchListClear(&gOldLists[d]);
        // The old lists are moved aside, not copied, and kept for the comparison below. The
        // neighbours' edge bits are cleared too; StitchQueue sets them again where a demand
        // remains.
        gOldLists[d] = chunk->stitches[d];
        chunk->stitches[d] = {};
        if (TerrainChunk* n = chunk->neighbours[d]) n->edgeMask = uint8_t(n->edgeMask & ~(1u << TrnOpposite(d)));
    }
    const StitchContext s{chunk, columns, rows, items};
    // In a full chunk all squares are single cells, so no neighbour can be finer and there is
    // nothing to split.
    if (!(chunk->flags & kFull)) {
        for (uint32_t i = 0; i < cur->leafTotal; ++i) LeafStitch(s, ChunkLodTreeLeaf(cur, i));
        WorkOffPending(chunk, columns, rows, items);
    }
    for (uint32_t d = 0; d < 4; ++d) {
        TerrainChunk* n = chunk->neighbours[d];
        if (n && (n->flags & kLoaded) && !(n->flags & kCandidate)) {
            // Stitching can only add triangles to a neighbour. If a split asked for earlier is no
            // longer wanted, the neighbour must be triangulated afresh to lose it. Lists hold no
            // duplicates, so a shorter new list already proves a loss.
            bool lost = gOldLists[d].count > chunk->stitches[d].count;
            for (uint32_t k = gOldLists[d].head; k && !lost; k = gStitchPool[k].next)
                lost = !StitchContains(chunk->stitches[d], gStitchPool[k].value);
            if (lost) AddCandidate(n, candidates);
        }
        TrnStitchListClear(&gOldLists[d]);
    }
    chunk->drawTree = cur;
    chunk->flags &= ~(kCandidate | kAllEdges);
    // The previous tree's leaves can go only now that drawTree no longer points to it.
    ChunkLodTreeFreeChain(&chunk->trees[1]);
}

// Rebuilding this chunk erased the splits its neighbours had forced on it. The edge mask tells
// which neighbours hold such a list, and their stitching is queued again unless it is already
// waiting.
void TrnChunkQueueNeighbours(TerrainChunk* chunk, Array<TrnStitchItem>* items) {
    for (uint32_t d = 0; d < 4; ++d) {
        if (!(chunk->edgeMask & (1u << d))) continue;
        TerrainChunk* n = chunk->neighbours[d];
        const uint32_t back = TrnOpposite(d);
        if (!n || !(n->flags & kLoaded) || (n->pendingStitchMask & (1u << back))) continue;
        n->pendingStitchMask = uint8_t(n->pendingStitchMask | (1u << back));
        ArrayAdd(items, TrnStitchItem{n->column, n->row, back});
    }
}

// Applies the chunk's recorded splits for border d to the neighbour on that side. These can spread
// inside the neighbour through the pending queue, and across its other borders as new items.
void TrnChunkStitchEdge(TerrainChunk* chunk, uint32_t columns, uint32_t rows, TerrainChunk* neighbour, uint32_t d,
                        Array<TrnStitchItem>* items) {
    ASSERT_AT(d <= 3, kSource, __LINE__);
    // The shared border is the opposite edge seen from the neighbour: the chunk's left border is
    // the neighbour's right one.
    static constexpr uint32_t kFacing[4] = {18, 17, 40, 36};
    for (uint32_t k = chunk->stitches[d].head; k; k = gStitchPool[k].next)
        TrnForceSplit(neighbour, columns, rows, gStitchPool[k].value, kFacing[d], items);
    chunk->pendingStitchMask = uint8_t(chunk->pendingStitchMask & ~(1u << d));
    WorkOffPending(neighbour, columns, rows, items);
}

// Drops a request without carrying it out, for example so that the mask is 0 when the chunk is
// predecimated again.
void TrnChunkClearPendingStitch(TerrainChunk* chunk, uint32_t d) {
    chunk->pendingStitchMask = uint8_t(chunk->pendingStitchMask & ~(1u << d));
}

// -- Index lists and commit -----------------------------------------------------

void TrnBuildQuadIndexTable(uint16_t* out) {
    // Two triangles for each cell, over the four vertices that TrnGeoFillHighDetail writes for it.
    // Cell 2 gives 8, 9, 10 and 10, 9, 11; the last cell reaches vertex 4095.
    for (uint32_t i = 0; i < 1024; ++i) {
        const uint16_t v = uint16_t(4 * i);
        const uint16_t q[6] = {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3)};
        std::memcpy(out + 6 * i, q, sizeof q);
    }
}

// Turns the finished tree into an index list, which waits in pendingIndices until the commit. The
// previous list must have been committed first. A high-detail chunk gets only its fixed index
// count, with no list of its own.
void TrnChunkBuildIndices(TerrainChunk* chunk) {
    ASSERT_AT(chunk->flags & kAffected, kSource, __LINE__);
    ASSERT_AT(!chunk->pendingIndices, kSource, __LINE__);
    chunk->flags &= ~kAffected;
    if (chunk->flags & kTrnChunkHighDetail) {
        chunk->indexCount = kTrnHighDetailIndices;
        return;
    }
    const TrnTable& t = TrnTables();
    const ChunkLodTree* tree = &chunk->trees[0];
    uint32_t n = 0, largest = 0;
    for (uint32_t i = 0; i < tree->leafTotal; ++i) {
        const LeafFrame f = FrameOf(ChunkLodTreeLeaf(tree, i));
        uint32_t stack[64];
        uint32_t top = 0;
        // Root 1 is pushed first so that root 0 is drawn first; children are pushed in reverse for
        // the same reason.
        stack[top++] = 1;
        stack[top++] = 0;
        while (top) {
            const uint32_t m = stack[--top];
            // A leaf of size w has 4 w^2 - 2 bintree nodes.
            if (2 * m + 2 < 4 * f.w * f.w - 2 && BinIsPresent(tree, f, 2 * m + 2)) {
                stack[top++] = 2 * m + 3;
                stack[top++] = 2 * m + 2;
                continue;
            }
            ASSERT_AT(n + 3 <= sizeof gIndexBuffer / sizeof gIndexBuffer[0], kSource, __LINE__);
            for (uint32_t k = 0; k < 3; ++k) {
                const uint16_t v = t.triangle[m][k];
                const uint16_t s = t.sampleVertex[f.VY(v) * 33 + f.VX(v)];
                gIndexBuffer[n++] = s;
                largest = std::max<uint32_t>(largest, s);
            }
        }
    }
    chunk->pendingIndices = static_cast<uint16_t*>(MemAlloc(n * 2, 0, kSource, __LINE__));
    std::memcpy(chunk->pendingIndices, gIndexBuffer, n * 2);
    chunk->indexCount = n;
    // One past the largest vertex used, which may be fewer than the mesh holds.
    chunk->vertexCount = largest + 1;
}

namespace {
// Tells whether two flags are both set or both clear.
bool SameKind(uint32_t flags, uint32_t a, uint32_t b) { return bool(flags & a) == bool(flags & b); }
void Close(Handle* h) {
    if (*h) HandleClose(*h);
    *h = nullptr;
}
}  // namespace

// Puts finished parts in place. A pending geoset or material enters the existing model only if it
// is of the model's kind, high or low detail. Otherwise it waits until both are there in the same
// kind, and then a new model replaces the old one. A model thus never mixes the two kinds, and the
// old one stays in use meanwhile.
void TrnChunkCommit(TerrainChunk* chunk, Terrain* terrain) {
    bool placedGeoset = false;
    if (chunk->pendingGeoset && chunk->model && SameKind(chunk->flags, kTrnChunkPendingGeosetHigh, kModelHigh)) {
        // TrnChunkDebugModel returns early while a border model exists, so closing it here is what
        // lets the border follow the new mesh.
        Close(&chunk->border);
        GrModelSetGeoset(chunk->model, 0, chunk->pendingGeoset);
        Close(&chunk->geoset);
        chunk->geoset = chunk->pendingGeoset;
        chunk->pendingGeoset = nullptr;
        placedGeoset = true;
    }
    if (chunk->pendingMaterial && chunk->model && SameKind(chunk->flags, kTrnChunkPendingMaterialHigh, kModelHigh)) {
        GrModelSetMaterial(chunk->model, 0, chunk->pendingMaterial);
        Close(&chunk->material);
        chunk->material = chunk->pendingMaterial;
        chunk->pendingMaterial = nullptr;
    }
    if (!placedGeoset && chunk->pendingGeoset && chunk->pendingMaterial &&
        SameKind(chunk->flags, kTrnChunkPendingGeosetHigh, kTrnChunkPendingMaterialHigh)) {
        Close(&chunk->geoset);
        Close(&chunk->material);
        Close(&chunk->border);
        Close(&chunk->model);
        chunk->geoset = chunk->pendingGeoset;
        chunk->material = chunk->pendingMaterial;
        chunk->pendingGeoset = chunk->pendingMaterial = nullptr;
        chunk->model = GrModelCreate(1, &chunk->geoset, &chunk->material, nullptr, nullptr);
        GrTransIdentity(GR_STACK_MODEL);
        GrModelSetTransform(chunk->model, 0);
        GrModelSetLayer(chunk->model, 5);
        if (chunk->flags & kTrnChunkPendingGeosetHigh) chunk->flags |= kModelHigh;
        else chunk->flags &= ~kModelHigh;
    }
    if (chunk->pendingIndices) {
        // The list numbers low-detail vertices, so it is discarded when the model or the chunk is
        // high detail. In the other branch the buffer is passed to the geoset and not freed here.
        if ((chunk->flags & (kModelHigh | kTrnChunkHighDetail)) || !chunk->geoset) {
            MemFree(chunk->pendingIndices);
        } else {
            if (gDumpSink) gDumpSink(gDumpContext, chunk, chunk->pendingIndices, chunk->indexCount);
            GrGeosetSetIndices(chunk->geoset, chunk->indexCount, chunk->pendingIndices, chunk->vertexCount, 1);
            chunk->triangles = chunk->indexCount / 3;
        }
        chunk->pendingIndices = nullptr;
    }
    chunk->flags &= ~(kUpgrade | kPendingCommit);
    // This comes last because the transform belongs to the model, which may have just been
    // created.
    if (chunk->model && terrain->tex.mode == 1) TrnChunkSetLightTransform(chunk, terrain);
}

// Maps the chunk's texture coordinates to its share of a texture spanning the whole terrain. The
// offset is reduced by 1 / (64 * cols), half a cell. For column 2 of 4 the offset is 0.5 - 1/256
// and the scale 0.25.
void TrnChunkSetLightTransform(TerrainChunk* chunk, const Terrain* terrain) {
    ASSERT_AT(terrain->tex.mode == 1, kSource, __LINE__);
    const float cols = float(terrain->columns), rows = float(terrain->rows);
    GrTransIdentity(GR_STACK_TEXTURE);
    GrTransTranslate(GR_STACK_TEXTURE, Vec3{float(chunk->column) / cols - 1.0f / (64.0f * cols),
                                            float(chunk->row) / rows - 1.0f / (64.0f * rows), 0.0f});
    GrTransScale3(GR_STACK_TEXTURE, Vec3{1.0f / cols, 1.0f / rows, 1.0f});
    GrModelSetTexTransform(chunk->model, 0);
}

// -- Classification and scale ---------------------------------------------------

uint32_t TrnChunkClassify(TerrainChunk* chunk, const Terrain* terrain, const float camera[3]) {
    if (!gThresholdReady) {
        const float v[5] = {1535.6929f, 1535.6929f, 3071.6929f, 3071.6929f, 3071.6929f};
        std::memcpy(gThreshold, v, sizeof v);
        gThresholdReady = true;
    }
    const float x0 = chunk->originX, y1 = chunk->originY;
    // Distance to the chunk's rectangle along each axis, 0 while the camera is within its span.
    // Height plays no part, and the larger of the two axes counts.
    const float dx = camera[0] < x0 ? x0 - camera[0] : camera[0] > x0 + 3072.0f ? camera[0] - x0 - 3072.0f : 0.0f;
    const float dy = camera[1] < y1 - 3072.0f ? y1 - 3072.0f - camera[1] : camera[1] > y1 ? camera[1] - y1 : 0.0f;
    const float g = std::max(dx, dy) * gRecipScale;
    chunk->lodDistance = g;
    const uint32_t quality = terrain->tex.quality;
    ASSERT_AT(quality <= 4, kSource, __LINE__);
    int32_t level = 0;
    // At quality 2 the threshold is 3071.6929: a distance of 3000 gives level 0, 5000 gives 1 and
    // 10000 gives 3, the maximum.
    if (g != 0.0f) level = std::min<int32_t>(3, int32_t(std::ceil(std::max(0.0f, g - gThreshold[quality]) / 3072.0f)));
    const bool levelChanged = level != chunk->lodTextureLevel;
    chunk->lodTextureLevel = level;
    const uint32_t before = chunk->flags;
    // At quality 0 and 1 the nearest chunks get the full low-detail mesh but never the high-detail
    // one.
    if (quality <= 1) {
        chunk->flags &= ~(kUpgrade | kTrnChunkHighDetail | kFull);
        if (level == 0) chunk->flags |= kFull;
        return levelChanged ? 2 : 0;
    }
    if (level == 0) {
        // The upgrade bit is set only on entering high detail. It is cleared when the chunk is
        // committed or drops back.
        if (!(before & kTrnChunkHighDetail)) chunk->flags |= kUpgrade;
        chunk->flags |= kTrnChunkHighDetail | kFull;
        return (before & kFull) ? 0 : 1;
    }
    chunk->flags &= ~(kUpgrade | kTrnChunkHighDetail | kFull);
    if (before & kFull) return 1;
    return levelChanged ? 2 : 0;
}

// Scales below 0.1 are raised to it, which keeps the reciprocal at about 10 or less. With a null
// terrain the scale is still stored, but no update is requested.
void TrnSetLodScale(Terrain* terrain, float scale) {
    if (scale < 0.1f) scale = 0.1f;
    gRecipScale = MathFastRecipOf(scale);
    if (terrain) {
        ASSERT_AT(terrain->kind == 0, kSource, __LINE__);
        terrain->update.flags |= 4;
    }
}

float TrnLodReciprocalScale() { return gRecipScale; }

void TrnLodFreeScratch() {
    for (TrnStitchList& l : gOldLists) TrnStitchListClear(&l);
    // Chunks may still hold lists in the pool, and their node numbers would become invalid. It is
    // therefore released only when no node is in use, and the free list is reset with it.
    if (gStitchUsed == 0) {
        gStitchPool.clear();
        gStitchPool.shrink_to_fit();
        gStitchFree = 0;
    }
    ArrayDestroy(&gPending);
}

// The sink sees each low-detail index list just before it is set on the geoset; null turns it off.
void TrnLodSetDumpSink(TrnLodDumpSink sink, void* context) {
    gDumpSink = sink;
    gDumpContext = context;
}

// -- Debug borders ----------------------------------------------------------------

namespace {

struct BorderVertex {
    float x, y, z;
    uint32_t colour;
};

float HeightAt(const Terrain* terrain, uint32_t i, uint32_t j) {
    MapIter<float> it;
    TrnHeightIterBegin(terrain, &it, MapIterRect{i, j, i + 1, j + 1});
    return *it.cur;
}

// A ridge along a line of 32 cells from sample (i, j) stepping (di, dj).
void AddRidge(const Terrain* terrain, uint32_t i, uint32_t j, int di, int dj, uint32_t colour,
              std::vector<BorderVertex>* out) {
    // The offset is at right angles to the line. Each cell gets two faces that fall 50 units while
    // moving 12 units to either side, 12 vertices in all.
    const float ox = di ? 0.0f : 12.0f, oy = di ? 12.0f : 0.0f;
    for (uint32_t k = 0; k < 32; ++k) {
        const uint32_t ia = i + k * uint32_t(di), ja = j + k * uint32_t(dj);
        const uint32_t ib = ia + uint32_t(di), jb = ja + uint32_t(dj);
        const float ax = terrain->rect.x0 + 96.0f * float(ia), ay = terrain->rect.y1 - 96.0f * float(ja);
        const float bx = terrain->rect.x0 + 96.0f * float(ib), by = terrain->rect.y1 - 96.0f * float(jb);
        const float az = HeightAt(terrain, ia, ja), bz = HeightAt(terrain, ib, jb);
        for (float side : {-1.0f, 1.0f}) {
            const BorderVertex a{ax, ay, az, colour}, b{bx, by, bz, colour};
            const BorderVertex a2{ax + side * ox, ay + side * oy, az - 50.0f, colour};
            const BorderVertex b2{bx + side * ox, by + side * oy, bz - 50.0f, colour};
            out->insert(out->end(), {a, b, a2, a2, b, b2});
        }
    }
}

}  // namespace

// Builds the border lines once while the terrain's debug switch is on and closes them when it is
// off. Only the upper and left borders are drawn, since the other two belong to the next chunks.
void TrnChunkDebugModel(TerrainChunk* chunk, Terrain* terrain) {
    if (!terrain->debugBorder) {
        Close(&chunk->border);
        return;
    }
    if (chunk->border) return;
    const uint32_t c = chunk->column, r = chunk->row, i0 = 32 * c, j0 = 32 * r;
    std::vector<BorderVertex> edge, middle;
    AddRidge(terrain, i0, j0, 1, 0, 0xFFFFFF00u, &edge);
    AddRidge(terrain, i0, j0, 0, 1, 0xFFFFFF00u, &edge);
    const bool firstOrLastRow = r == 0 || r + 1 == terrain->rows;
    const bool firstOrLastCol = c == 0 || c + 1 == terrain->columns;
    // Middle lines appear only in chunks one step inside the map's outer ring, and not in the ring
    // itself.
    if ((c == 1 || c + 2 == terrain->columns) && !firstOrLastRow) AddRidge(terrain, i0 + 16, j0, 0, 1, 0xFFFF0000u, &middle);
    if ((r == 1 || r + 2 == terrain->rows) && !firstOrLastCol) AddRidge(terrain, i0, j0 + 16, 1, 0, 0xFF0000FFu, &middle);
    constexpr Fvf kFvf = FvfPosition | FvfColor;
    Handle geosets[2];
    HGrMaterial materials[2];
    uint32_t parts = 0;
    const uint32_t colours[2] = {0xFFFFFF00u, 0xFFFF4000u};  // edges yellow, middle strips orange
    for (std::vector<BorderVertex>* v : {&edge, &middle}) {
        if (v->empty()) continue;
        // `edge` is never empty, so it is part 0 and takes the first colour; `middle`, if present,
        // is part 1.
        geosets[parts] = GrGeosetCreate(uint32_t(v->size()), kFvf, v->data(), 0, nullptr, 0);
        HGrTexture    texture = GrBuildColorTexture(colours[parts], 0);
        const int32_t op = 0;
        materials[parts] = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
        HandleClose(texture);
        ++parts;
    }
    chunk->border = GrModelCreate(parts, geosets, materials, nullptr, nullptr);
    GrTransIdentity(GR_STACK_MODEL);
    GrModelSetTransform(chunk->border, 0);
    GrModelSetLayer(chunk->border, 5);
    for (uint32_t k = 0; k < parts; ++k) {
        HandleClose(geosets[k]);
        HandleClose(materials[k]);
    }
}
