// The streaming grid: five levels of square cells around the view, each a
// window kept as a torus so that moving it only touches the strips that
// leave and enter. Entering cells are populated, leaving cells cleared;
// instances live in pooled blocks of their exact count with free lists.
#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Zones/ZnInternal.h"

namespace {
// The grid follows the view. ZnGridUpdate compares the old and new view cells, ZnGridMoveWindow
// shifts the windows, and their strips go through ZnGridClearRect and ZnGridPopulateRect. Each
// level stores one 32-bit word per cell, which names a block in the shared instance pools; at
// level 0 a block of 4 x 4 cells also owns a merged cluster. ZnGridBuildVisibleSets then collects
// raw pointers to instances and clusters, so the sets must be rebuilt after windows move and
// before ZnGridDraw, which asserts this through the dirty flag. Drawing also advances the fades,
// and ZnGridCollect borrows the same windows to walk the whole map.
const char kSource[] = "ZnMap";

// Cells added to a level's radius. The view cell is rounded down to one cell on levels 1 to 4 but
// to a block of four on level 0, so these margins keep the unpadded radius covered on the upper
// side of the window as well.
constexpr int32_t kAdd[kZnLevels] = {4, 1, 1, 1, 1};
// ZnGridDraw hands these out in turn, so neighbours in the list that share a model do not animate
// in lockstep.
constexpr float kTimeFactor[4] = {1.0f, 1.01f, 0.99f, 1.005f};

inline int32_t Shr(int32_t v, uint32_t n) { return v >> n; }  // arithmetic: rounds down
// Plain division would round -1 / 4 to 0 and give the blocks on both sides of zero the same
// number. Here -1 gives -((1 + 3) / 4) = -1 and -5 gives -2.
inline int32_t FloorDiv(int32_t v, int32_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }
inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// Maps a cell to its slot in the torus. The cell must lie in the level's window; offset and
// distance from the origin are then both below the width, so one subtraction is enough to wrap.
// With width 8, offset 6 and origin 10, cell 13 gives 9 and wraps to slot 1.
uint32_t* WordAt(ZnGrid* g, uint32_t level, int32_t x, int32_t y) {
    ZnGridLevel& lv = g->levels[level];
    int32_t rx = lv.offsetX + x - lv.originX;
    int32_t ry = lv.offsetY + y - lv.originY;
    if (rx >= lv.width) rx -= lv.width;
    if (ry >= lv.height) ry -= lv.height;
    ASSERT_AT(rx >= 0 && rx < lv.width && ry >= 0 && ry < lv.height, kSource, __LINE__);
    return &lv.ring.data[rx + lv.width * ry];
}

bool InWindow(const ZnGridLevel& lv, int32_t x, int32_t y) {
    return x >= lv.winX0 && x < lv.winX1 && y >= lv.winY0 && y < lv.winY1;
}

// Returns a block of n instances to the free list of its size. The model field is a handle only
// above level 0; on level 0 it is a cluster-model index and must not be closed.
void FreeBlock(ZnGrid* g, uint32_t n, uint32_t index) {
    Array<ZnInstance>& pool = g->pools[n - 1];
    ASSERT_AT(index + n <= pool.count, kSource, __LINE__);
    for (uint32_t i = 0; i < n; ++i) {
        ZnInstance& inst = pool.data[index + i];
        if (inst.level != 0 && inst.model) ModelClose(reinterpret_cast<HModel>(inst.model));
        inst.model = 0;
    }
    // The free list lives inside the freed blocks: the first four bytes of a block hold the index
    // of the next one, and -1 ends the list. This comes after the loop because the link overwrites
    // part of the first instance.
    memcpy(&pool.data[index], &g->freeHead[n - 1], 4);
    g->freeHead[n - 1] = int32_t(index);
}

void ClearCell(ZnGrid* g, uint32_t level, int32_t x, int32_t y) {
    uint32_t* w = WordAt(g, level, x, y);
    if (*w) {
        // The word packs the instance count in bits 29 to 31, a five-bit mask in bits 24 to 28 and
        // the pool index in the low 24 bits. Zero means an empty cell, which cannot clash with a
        // stored block because its count is at least 1.
        const uint32_t n = *w >> 29;
        ASSERT_AT(n >= 1 && n <= 5, kSource, __LINE__);
        FreeBlock(g, n, *w & 0xFFFFFFu);
    }
    *w = 0;
}

// Puts cell (x, y) in slot 0 of the ring. Words already stored would then belong to other cells,
// so the old window must be cleared first.
void ResetRing(ZnGridLevel& lv, int32_t x, int32_t y) {
    lv.originX = x;
    lv.originY = y;
    lv.offsetX = 0;
    lv.offsetY = 0;
}

void RecomputeDirection(ZnGrid* g) {
    const float dx = g->target.x - g->view.x, dy = g->target.y - g->view.y, dz = g->target.z - g->view.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    const float d = MathFastSqrtOf(d2);
    g->distance = d;
    // With view and target at the same point there is no direction; the zero vector avoids a
    // division by zero.
    if (d > 0.0f) {
        const float inv = MathFastRecipOf(d);
        g->dir = Vec3{dx * inv, dy * inv, dz * inv};
    } else {
        g->dir = Vec3{0.0f, 0.0f, 0.0f};
    }
}

// Distance at which an instance begins to fade. A finite impostor distance of its model can push
// the entry's own fade distance further out, but never pulls it in.
float FadeStart(const ZnInstance* inst) {
    const ZoneDefEntry* e = inst->entry;
    float f0 = e->fadeDistance;
    const float imp = e->impostor[inst->modelIndex];
    if (std::isfinite(imp) && imp > f0) f0 = imp;
    return f0;
}

// (R - d) / (R - F0) within [0, 1]; a zero band or an approximate root that
// lands outside the band cannot leave the range or give NaN.
float DistanceFade(float R, float F0, float d2) {
    // Example: R = 1000, F0 = 800 and a distance of 950 give 50 / 200 = 0.25.
    const float d = MathFastSqrtOf(d2);
    const float band = R - F0;
    // Also taken when the fade start lies beyond the range: the instance then stays opaque up to R
    // and vanishes there.
    if (!(band > 0.0f)) return d2 >= R * R ? 0.0f : 1.0f;
    float o = (R - d) / band;
    if (!(o >= 0.0f)) o = 0.0f;
    if (o > 1.0f) o = 1.0f;
    return o;
}

// Reads one bit of a square table with 400 >> level cells a side, its rows padded to whole 32-bit
// words. At level 1 a row has 200 cells in 7 words, so x = 37, y = 2 is bit 5 of word 15. Without
// a table, or outside it, the cell counts as hidden.
bool VisBit(const uint32_t* table, uint32_t level, int32_t x, int32_t y) {
    if (!table) return false;
    const int32_t cells = int32_t(400u >> level);
    if (x < 0 || y < 0 || x >= cells || y >= cells) return false;
    const uint32_t words = (uint32_t(cells) + 31) / 32;
    return (table[uint32_t(y) * words + uint32_t(x) / 32] >> (uint32_t(x) & 31)) & 1u;
}
}  // namespace

// Half the window's side in cells. The product is formed in 64 bits so that a large quality cannot
// overflow it. If quality times multiplier is 1920, level 1 with its 192-unit cells gets 10 + 1 =
// 11.
int32_t ZnGridRadius(uint32_t quality, uint32_t level) {
    const int64_t s = int64_t(96) << level;
    return int32_t(int64_t(quality) * ZnLevelMult(quality, level) / s) + kAdd[level];
}

// Draw distance in units, one cell less than the radius. On levels 1 to 4 the view may stand
// anywhere in its centre cell and still have radius - 1 whole cells up to the window's edge,
// unless the map ends sooner.
float ZnGridRange(uint32_t quality, uint32_t level) {
    return float((ZnGridRadius(quality, level) - 1) * (96 << level));
}

// Only stores the callback; the tables are asked for when the visible sets are next built.
void ZnSetVisibility(ZnZones* zn, ZnVisTableFn fn) { zn->grid.visTable = fn; }

void ZnGridInit(ZnZones* zn, const float rect[4], uint32_t mapFlags, bool build) {
    ZnGrid* g = &zn->grid;
    for (int i = 0; i < 4; ++i) g->rect[i] = rect[i];
    g->mapFlags = mapFlags;
    // The view starts one map width to the left of the map and one map height above it, so a first
    // update with a view on the map counts as a move and fills the empty windows. A map from 0 to
    // 3072 on both axes starts at (-3072, 6144).
    g->view = Vec3{rect[0] - (rect[2] - rect[0]), rect[3] + (rect[3] - rect[1]), 0.0f};
    g->target = Vec3{0.0f, 0.0f, 0.0f};
    g->quality = ZnGetQuality();
    RecomputeDirection(g);
    g->dirty = true;
    g->built = build;
    // Without a build the levels and clusters are left alone; the cell queries and moves test the
    // built flag before they touch the rings.
    if (!build) return;
    for (uint32_t L = 0; L < kZnLevels; ++L) {
        ZnGridLevel& lv = g->levels[L];
        const float s = float(96u << L);
        lv.mapX0 = int32_t(std::nearbyint(rect[0] / s));
        lv.mapY0 = int32_t(std::nearbyint(rect[1] / s));
        lv.mapX1 = int32_t(std::nearbyint(rect[2] / s));
        lv.mapY1 = int32_t(std::nearbyint(rect[3] / s));
        const int32_t side = 2 * ZnGridRadius(g->quality, L);
        lv.width = lv.height = side;
        ArrayTruncate(&lv.ring, 0);
        // The words must start at zero, since any other value would be read as a block in the
        // pools.
        memset(ArrayAppend(&lv.ring, uint32_t(side * side)), 0, uint32_t(side * side) * 4);
        lv.winX0 = lv.winY0 = lv.winX1 = lv.winY1 = 0;
        ResetRing(lv, 0, 0);
    }
    const ZnGridLevel& l0 = g->levels[0];
    ArrayTruncate(&g->clusters, 0);
    const uint32_t blocks = uint32_t((l0.width / 4) * (l0.height / 4));
    // One cluster per 4 x 4 block of ring slots. The array keeps this size while windows move, so
    // the visible sets can hold pointers into it.
    for (uint32_t i = 0; i < blocks; ++i) ArrayAdd(&g->clusters, ZnCluster{});
}

// Finds the cluster through the ring slot, not the map position, so a block keeps its cluster
// while the window moves around it. With width 8, slot 21 is column 5, row 2 and so cluster 1.
// This needs level 0 to move in whole blocks; otherwise one block would spread over several
// clusters.
ZnCluster* ZnGridClusterAt(ZnGrid* g, int32_t x, int32_t y) {
    const ZnGridLevel& lv = g->levels[0];
    const uint32_t at = uint32_t(WordAt(g, 0, x, y) - lv.ring.data);
    const uint32_t rx = at % uint32_t(lv.width), ry = at / uint32_t(lv.width);
    const uint32_t index = uint32_t(lv.width / 4) * (ry / 4) + rx / 4;
    ASSERT_AT(index < g->clusters.count, kSource, __LINE__);
    return &g->clusters.data[index];
}

void ZnGridDestroy(ZnZones* zn) {
    ZnGrid* g = &zn->grid;
    // The windows are cleared while rings, pools and clusters still exist, because closing the
    // model handles reads all three. The arrays go last.
    if (g->built)
        for (uint32_t L = 0; L < kZnLevels; ++L) {
            const ZnGridLevel& lv = g->levels[L];
            if (lv.winX0 < lv.winX1 && lv.winY0 < lv.winY1)
                ZnGridClearRect(zn, L, lv.winX0, lv.winY0, lv.winX1, lv.winY1);
        }
    ZnClusterReleaseAll(zn);
    ZnClusterReleasePrograms(g);
    for (uint32_t L = 0; L < kZnLevels; ++L) ArrayDestroy(&g->levels[L].ring);
    for (auto& pool : g->pools) ArrayDestroy(&pool);
    ArrayDestroy(&g->viewList);
    ArrayDestroy(&g->reflList);
    ArrayDestroy(&g->viewClusters);
    ArrayDestroy(&g->reflClusters);
    ArrayDestroy(&g->clusters);
}

// Returns the index of a block of n instances whose contents are undefined until the caller fills
// them. Each pool grows only in steps of n, so a freed block fits any later request of that size
// exactly.
uint32_t ZnGridAllocBlock(ZnGrid* g, uint32_t n) {
    ASSERT_AT(n >= 1 && n <= 5, kSource, __LINE__);
    Array<ZnInstance>& pool = g->pools[n - 1];
    if (g->freeHead[n - 1] != -1) {
        const uint32_t index = uint32_t(g->freeHead[n - 1]);
        // Pops the head: the free block's first bytes hold the next index, or -1 when this was the
        // last one.
        memcpy(&g->freeHead[n - 1], &pool.data[index], 4);
        return index;
    }
    const uint32_t index = pool.count;
    // The index has only 24 bits in the cell word; a larger one would run into the mask.
    ASSERT_AT(index + n <= 0xFFFFFFu, kSource, __LINE__);
    ArrayAppend(&pool, n);
    return index;
}

void ZnGridStoreBlock(ZnZones* zn, uint32_t level, int32_t cx, int32_t cy, uint32_t n, uint32_t mask,
                      const ZnInstance* instances) {
    ZnGrid* g = &zn->grid;
    // The cell must be empty, because its word is overwritten without freeing the old block. The
    // model handles in the copied instances now belong to the pool and are closed by FreeBlock.
    // Index 6, mask 5 and count 3 give the word 0x65000006.
    const uint32_t index = ZnGridAllocBlock(g, n);
    memcpy(&g->pools[n - 1].data[index], instances, n * sizeof(ZnInstance));
    *WordAt(g, level, cx, cy) = index | (mask & 31u) << 24 | n << 29;
}

uint32_t ZnGridCellWord(const ZnGrid* g, uint32_t level, int32_t x, int32_t y) {
    // The window test has to come first: WordAt accepts only cells inside the window, and slots
    // outside a window clipped by the map belong to no cell.
    if (!g->built || !InWindow(g->levels[level], x, y)) return 0;
    return *WordAt(const_cast<ZnGrid*>(g), level, x, y);
}

// The pointer leads straight into a pool, so use it before cells are populated or cleared again.
// An empty or outside cell gives null and a count of 0.
const ZnInstance* ZnGridCellInstances(const ZnGrid* g, uint32_t level, int32_t x, int32_t y, uint32_t* n) {
    const uint32_t w = ZnGridCellWord(g, level, x, y);
    *n = 0;
    if (!w) return nullptr;
    *n = w >> 29;
    ASSERT_AT(*n >= 1 && *n <= 5, kSource, __LINE__);
    const Array<ZnInstance>& pool = g->pools[*n - 1];
    ASSERT_AT((w & 0xFFFFFFu) + *n <= pool.count, kSource, __LINE__);
    return &pool.data[w & 0xFFFFFFu];
}

void ZnGridPopulateRect(ZnZones* zn, uint32_t level, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) ZnPopulateCell(zn, level, x, y);
    // Clusters are built in a second pass because each one reads all 16 cells of its block. The
    // steps of four assume that the rectangle starts on a block corner. While a collector is set
    // no clusters are made.
    if (level == 0 && !zn->set.collector)
        for (int32_t by = y0; by < y1; by += 4)
            for (int32_t bx = x0; bx < x1; bx += 4) ZnClusterBuild(zn, bx, by, ZnGridClusterAt(&zn->grid, bx, by));
}

void ZnGridClearRect(ZnZones* zn, uint32_t level, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Cluster and cell lookups both go through the current ring mapping, so a rectangle must be
    // cleared before its window moves.
    if (level == 0)
        for (int32_t by = y0; by < y1; by += 4)
            for (int32_t bx = x0; bx < x1; bx += 4) ZnClusterRelease(ZnGridClusterAt(&zn->grid, bx, by));
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) ClearCell(&zn->grid, level, x, y);
}

// Centres a level's window on cell (cx, cy), clipped to the map. The old and new windows are the
// same square clipped to the same map, so on each axis both edges move the same way or stay, and
// cells leave on one side and enter on the other. The origin stays equal to the window's low
// corner throughout.
void ZnGridMoveWindow(ZnZones* zn, uint32_t level, int32_t cx, int32_t cy) {
    ZnGridLevel& lv = zn->grid.levels[level];
    const int32_t radius = lv.width / 2;
    int32_t nx0 = Max(cx - radius, lv.mapX0), ny0 = Max(cy - radius, lv.mapY0);
    int32_t nx1 = Min(cx + radius, lv.mapX1), ny1 = Min(cy + radius, lv.mapY1);
    const bool newEmpty = nx0 >= nx1 || ny0 >= ny1;
    if (newEmpty) nx0 = ny0 = nx1 = ny1 = 0;
    const int32_t cx0 = lv.winX0, cy0 = lv.winY0, cx1 = lv.winX1, cy1 = lv.winY1;
    if (nx0 == cx0 && ny0 == cy0 && nx1 == cx1 && ny1 == cy1) return;
    const bool curEmpty = cx0 >= cx1 || cy0 >= cy1;
    const int32_t ox0 = Max(cx0, nx0), oy0 = Max(cy0, ny0), ox1 = Min(cx1, nx1), oy1 = Min(cy1, ny1);
    if (!curEmpty && !newEmpty && ox0 < ox1 && oy0 < oy1) {
        // Cells leaving along x go over the full old height. The strips along y below cover only
        // the columns kept, so the corner is not visited twice. An edge that only grows gives an
        // empty rectangle here.
        if (cx0 != nx0 || cx1 != nx1) {
            if (cx0 != ox0) ZnGridClearRect(zn, level, cx0, cy0, ox0, cy1);
            else ZnGridClearRect(zn, level, ox1, cy0, cx1, cy1);
        }
        if (cy0 != ny0 || cy1 != ny1) {
            if (cy0 != oy0) ZnGridClearRect(zn, level, ox0, cy0, ox1, oy0);
            else ZnGridClearRect(zn, level, ox0, oy1, ox1, cy1);
        }
        // Origin and offset shift by the same amount, so a cell in both windows keeps its slot and
        // its word need not be copied. The double modulo handles negative steps: width 8, offset 1
        // and a step of -3 give 6.
        lv.originX += nx0 - cx0;
        lv.originY += ny0 - cy0;
        lv.offsetX = ((lv.offsetX + (nx0 - cx0)) % lv.width + lv.width) % lv.width;
        lv.offsetY = ((lv.offsetY + (ny0 - cy0)) % lv.height + lv.height) % lv.height;
        lv.winX0 = nx0;
        lv.winY0 = ny0;
        lv.winX1 = nx1;
        lv.winY1 = ny1;
        // Entering cells are filled only now, since their slots follow from the new origin and
        // window. They reuse the slots the leaving cells have just emptied.
        if (nx0 != ox0) ZnGridPopulateRect(zn, level, nx0, ny0, ox0, ny1);
        else if (ox1 != nx1) ZnGridPopulateRect(zn, level, ox1, ny0, nx1, ny1);
        if (ny0 != oy0) ZnGridPopulateRect(zn, level, ox0, ny0, ox1, oy0);
        else if (oy1 != ny1) ZnGridPopulateRect(zn, level, ox0, oy1, ox1, ny1);
        return;
    }
    // Without overlap nothing can be kept, so the old window is emptied and the ring starts again
    // at offset 0.
    if (!curEmpty) ZnGridClearRect(zn, level, cx0, cy0, cx1, cy1);
    ResetRing(lv, nx0, ny0);
    lv.winX0 = nx0;
    lv.winY0 = ny0;
    lv.winX1 = nx1;
    lv.winY1 = ny1;
    if (!newEmpty) ZnGridPopulateRect(zn, level, nx0, ny0, nx1, ny1);
}

void ZnGridRepopulate(ZnZones* zn) {
    ZnGrid* g = &zn->grid;
    if (!g->built) return;
    // Rebuilds the windows in place, so the ring mapping stays as it is. Levels run from coarse to
    // fine, the order ZnGridUpdate also uses.
    for (int32_t L = kZnLevels - 1; L >= 0; --L) {
        const ZnGridLevel& lv = g->levels[L];
        if (lv.winX0 >= lv.winX1 || lv.winY0 >= lv.winY1) continue;
        ZnGridClearRect(zn, uint32_t(L), lv.winX0, lv.winY0, lv.winX1, lv.winY1);
        ZnGridPopulateRect(zn, uint32_t(L), lv.winX0, lv.winY0, lv.winX1, lv.winY1);
    }
}

// Shifts a cell rectangle, counted from the map's top left corner, into a visibility table where
// the view's chunk has index 12 of 25 on both axes. With k = 0 a chunk is 16 cells: cell 37 with
// the view in chunk 1 gives 5 + (2 - 1 + 12) * 16 = 213. The size of the rectangle does not
// change.
void ZnVisRebase(const int32_t rect[4], const int32_t viewChunk[2], uint32_t k, int32_t out[4]) {
    const uint32_t sh = 4 - k;
    const int32_t mask = (1 << sh) - 1;
    auto conv = [&](int32_t c, int32_t vc) { return (c & mask) + (((c >> sh) - vc + 12) * (1 << sh)); };
    out[0] = conv(rect[0], viewChunk[0]);
    out[1] = conv(rect[1], viewChunk[1]);
    out[2] = out[0] + (rect[2] - rect[0]);
    out[3] = out[1] + (rect[3] - rect[1]);
}

void ZnGridBuildVisibleSets(ZnZones* zn) {
    ZnGrid* g = &zn->grid;
    const float* M = g->rect;
    const float vx = std::fmin(std::fmax(g->view.x, M[0]), M[2]);
    const float vy = std::fmin(std::fmax(g->view.y, M[1]), M[3]);
    // A chunk is 32 level-0 cells, or 3072 units. Rows count downwards from the map's top edge, as
    // in the tables, while grid cells count upwards, which explains the flipped y in the loops
    // below. The view is clamped first so that one outside the map still gets tables near its
    // edge.
    const int32_t chunk[2] = {int32_t(std::floor((vx - M[0]) / 96.0f)) >> 5,
                              int32_t(std::floor((M[3] - vy) / 96.0f)) >> 5};
    ArrayTruncate(&g->viewList, 0);
    ArrayTruncate(&g->reflList, 0);
    ArrayTruncate(&g->viewClusters, 0);
    ArrayTruncate(&g->reflClusters, 0);
    if (g->built) {
        // Level 0: 4 x 4 blocks (384-unit squares) against the tables of index 1.
        const ZnGridLevel& l0 = g->levels[0];
        if (l0.winX0 < l0.winX1 && l0.winY0 < l0.winY1) {
            // In blocks of four cells; adding 3 rounds the far edges up so that a partial block at
            // the end is included.
            const int32_t top[4] = {(l0.winX0 - l0.mapX0) >> 2, (l0.mapY1 - l0.winY1) >> 2,
                                    (l0.winX1 - l0.mapX0 + 3) >> 2, (l0.mapY1 - l0.winY0 + 3) >> 2};
            int32_t vis[4];
            ZnVisRebase(top, chunk, 1, vis);
            const uint32_t* t0 = g->visTable ? g->visTable(0, 1) : nullptr;
            const uint32_t* t1 = g->visTable ? g->visTable(1, 1) : nullptr;
            for (int32_t by = l0.winY0; by < l0.winY1; by += 4)
                for (int32_t bx = l0.winX0; bx < l0.winX1; bx += 4) {
                    ZnCluster* c = ZnGridClusterAt(g, bx, by);
                    if (!c->model) continue;
                    const int32_t tx = vis[0] + ((bx - l0.winX0) >> 2);
                    // The top row of the window comes first. With a window 8 cells high, the block
                    // at its upper half gives 3 >> 2 = 0 and the lower one 7 >> 2 = 1.
                    const int32_t ty = vis[1] + ((l0.winY1 - 1 - by) >> 2);
                    if (VisBit(t0, 1, tx, ty)) ArrayAdd(&g->viewClusters, c);
                    if (VisBit(t1, 1, tx, ty)) ArrayAdd(&g->reflClusters, c);
                }
        }
    }
    if (g->built)
        for (uint32_t L = 1; L < kZnLevels; ++L) {
            const ZnGridLevel& lv = g->levels[L];
            if (lv.winX0 >= lv.winX1 || lv.winY0 >= lv.winY1) continue;
            const int32_t top[4] = {lv.winX0 - lv.mapX0, lv.mapY1 - lv.winY1, lv.winX1 - lv.mapX0, lv.mapY1 - lv.winY0};
            int32_t vis[4];
            ZnVisRebase(top, chunk, L - 1, vis);
            ASSERT_AT(vis[2] - vis[0] == top[2] - top[0] && vis[3] - vis[1] == top[3] - top[1], kSource, __LINE__);
            const uint32_t* t0 = g->visTable ? g->visTable(0, L - 1) : nullptr;
            const uint32_t* t1 = g->visTable ? g->visTable(1, L - 1) : nullptr;
            for (int32_t y = lv.winY0; y < lv.winY1; ++y)
                for (int32_t x = lv.winX0; x < lv.winX1; ++x) {
                    const int32_t tx = vis[0] + (x - lv.winX0);
                    const int32_t ty = vis[1] + (lv.winY1 - 1 - y);
                    const bool b0 = VisBit(t0, L - 1, tx, ty), b1 = VisBit(t1, L - 1, tx, ty);
                    // Most of the saving is here: a cell hidden in both tables is dropped before
                    // its instances are looked up.
                    if (!b0 && !b1) continue;
                    uint32_t n = 0;
                    const ZnInstance* inst = ZnGridCellInstances(g, L, x, y, &n);
                    for (uint32_t i = 0; i < n; ++i) {
                        auto* p = const_cast<ZnInstance*>(&inst[i]);
                        if (b0) ArrayAdd(&g->viewList, p);
                        if (b1) ArrayAdd(&g->reflList, p);
                    }
                }
        }
    // Cleared even when the grid was not built; the lists are then empty and ZnGridDraw may still
    // run.
    g->dirty = false;
}

void ZnGridUpdate(ZnZones* zn, const Vec3& view, const Vec3& target) {
    ZnGrid* g = &zn->grid;
    if (view.x != g->view.x || view.y != g->view.y) {
        g->dirty = true;
        const int32_t ox = int32_t(std::floor(g->view.x / 96.0f)), oy = int32_t(std::floor(g->view.y / 96.0f));
        g->view = view;
        const int32_t nx = int32_t(std::floor(view.x / 96.0f)), ny = int32_t(std::floor(view.y / 96.0f));
        if (g->built && (ox != nx || oy != ny)) {
            // Widened to 64 bits so that the difference of two distant cells cannot overflow.
            const int64_t mx = int64_t(nx) - ox, my = int64_t(ny) - oy;
            if (mx > 32 || mx < -32 || my > 32 || my < -32) {
                // After a jump of more than 32 cells every level is moved without comparing.
                // ZnGridMoveWindow returns early when a window does not change, so this differs
                // from the other branch only in the work done.
                for (int32_t L = 4; L >= 1; --L) ZnGridMoveWindow(zn, uint32_t(L), Shr(nx, L), Shr(ny, L));
                ZnGridMoveWindow(zn, 0, FloorDiv(nx, 4) * 4, FloorDiv(ny, 4) * 4);
            } else {
                // A level moves only when the view enters another of its cells. From level-0 cell
                // 33 to 34, level 1 goes from 16 to 17, while level 2 stays at 8 and the level-0
                // block stays at 8 too.
                for (int32_t L = 4; L >= 1; --L)
                    if (Shr(ox, L) != Shr(nx, L) || Shr(oy, L) != Shr(ny, L))
                        ZnGridMoveWindow(zn, uint32_t(L), Shr(nx, L), Shr(ny, L));
                if (FloorDiv(ox, 4) != FloorDiv(nx, 4) || FloorDiv(oy, 4) != FloorDiv(ny, 4))
                    ZnGridMoveWindow(zn, 0, FloorDiv(nx, 4) * 4, FloorDiv(ny, 4) * 4);
            }
        }
    } else if (target.x != g->target.x || target.y != g->target.y || target.z != g->target.z) {
        g->target = target;
        g->dirty = true;
    }
    if (g->dirty) {
        RecomputeDirection(g);
        ZnGridBuildVisibleSets(zn);
    }
}

// Starting opacity from distance alone, so a new instance appears at its proper strength.
// Occlusion takes part only later, in ZnInstanceUpdateFade.
float ZnInstanceInitFade(const ZnGrid* g, const ZnInstance* inst) {
    const float R = ZnGridRange(g->quality, inst->level);
    const float F0 = FadeStart(inst);
    const float dx = g->view.x - inst->pos[0], dy = g->view.y - inst->pos[1];
    const float d2 = dx * dx + dy * dy;
    if (d2 >= R * R) return 0.0f;
    if (d2 <= F0 * F0) return 1.0f;
    return DistanceFade(R, F0, d2);
}

namespace {
// Tells whether an instance stands between view and target. The flat test of the line of sight
// against the bounding circle is cheap and rejects most candidates before the models themselves
// are tested.
bool Occluded(ZnZones* zn, ZnInstance* inst, const Handle* models, uint32_t count) {
    ZnGrid* g = &zn->grid;
    if (g->occlusionFadeOff) return false;
    const auto* file = static_cast<const ZnModelFile*>(inst->entry->models[inst->modelIndex]);
    if (!file || file->noOcclusion || !(file->boundingRadius > 36.0f)) return false;
    const Circle c{inst->pos[0], inst->pos[1], file->boundingRadius};
    float t1, t2;
    const Vec2 d{g->target.x - g->view.x, g->target.y - g->view.y};
    if (!Vec2RayCircleIntersect(c, Vec2{g->view.x, g->view.y}, d, &t1, &t2)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // Reset for each model, because the call receives its address and a changed value must not
        // affect the next test.
        float best = g->distance;
        if (GrModelIntersectRay(models[i], g->view, g->dir, 0.0f, &best, 0)) return true;
    }
    return false;
}
}  // namespace

void ZnInstanceUpdateFade(ZnZones* zn, ZnInstance* inst, float dt, const Handle* models, uint32_t count) {
    ZnGrid* g = &zn->grid;
    const float before = inst->opacity;
    const float R = ZnGridRange(g->quality, inst->level);
    const float F0 = FadeStart(inst);
    const float dx = g->view.x - inst->pos[0], dy = g->view.y - inst->pos[1];
    const float d2 = dx * dx + dy * dy;
    // Beyond the fade start distance alone decides, and the occlusion timer rests. Within it level
    // 1 is simply opaque, and the other levels run the occlusion fade below.
    if (d2 > F0 * F0) {
        inst->opacity = d2 >= R * R ? 0.0f : DistanceFade(R, F0, d2);
    } else if (inst->level == 1) {
        inst->opacity = 1.0f;
    } else if (Occluded(zn, inst, models, count)) {
        // The timer delays the change. Once it has run down to exactly 0, opacity falls by 2 per
        // unit of time to 0.2, so a full fade takes 0.4.
        if (inst->fadeTimer != 0.0f) {
            inst->fadeTimer = std::fmax(inst->fadeTimer - dt, 0.0f);
        } else if (inst->opacity > 0.2f) {
            inst->opacity = std::fmax(inst->opacity - 2.0f * dt, 0.2f);
        }
    } else if (inst->fadeTimer < 0.5f) {
        inst->fadeTimer = std::fmin(inst->fadeTimer + dt, 0.5f);
    } else if (inst->opacity < 1.0f) {
        inst->opacity += 4.0f * dt;
        if (inst->opacity >= 1.0f) {
            inst->opacity = 1.0f;
            inst->fadeTimer = 1.5f;
        }
    }
    // A negative or NaN time step must not carry the opacity out of range.
    if (!(inst->opacity >= 0.0f)) inst->opacity = 0.0f;
    if (inst->opacity > 1.0f) inst->opacity = 1.0f;
    ASSERT_AT(inst->opacity >= 0.0f && inst->opacity <= 1.0f, kSource, __LINE__);
    // The model is told only about a real change, with opacity scaled to 0 to 255.
    if (inst->opacity != before && inst->model)
        ModelSetOpacity(reinterpret_cast<HModel>(inst->model), uint32_t(std::nearbyint(inst->opacity * 255.0f)));
}

void ZnGridDraw(ZnZones* zn, uint32_t pass, float dt, float rate, uint32_t frame, Array<Handle>* list) {
    ZnGrid* g = &zn->grid;
    // The lists hold raw pointers into pools and clusters, so they must be current.
    ASSERT_AT(!g->dirty, kSource, __LINE__);
    Array<ZnInstance*>& insts = pass == 1 ? g->reflList : g->viewList;
    uint32_t k = (frame + 1) & 3;
    for (ZnInstance* inst : insts) {
        ASSERT_AT(inst->level != 0, kSource, __LINE__);
        if (pass == 0) {
            const float R = ZnGridRange(g->quality, inst->level);
            const float dx = g->view.x - inst->pos[0], dy = g->view.y - inst->pos[1];
            if (!(R * R > dx * dx + dy * dy)) continue;
        }
        float advance = 0.0f;
        // Time advances only on an instance's first draw in a frame, so one seen in both the
        // reflection and the main view does not animate twice. In frame 2 the factors start at
        // index 3 and go on with 0, 1 and 2.
        if (inst->frame != frame) {
            advance = dt * kTimeFactor[k & 3];
            ++k;
        }
        const uint32_t before = list->count;
        if (inst->model) ModelDraw(reinterpret_cast<HModel>(inst->model), list, advance, pass == 1 ? 2 : 0);
        // The fade comes after the draw because the occlusion test needs the handles the model has
        // just appended. Their address is taken afterwards, as the list may have grown.
        if (pass == 0) ZnInstanceUpdateFade(zn, inst, dt, list->data + before, list->count - before);
        inst->frame = frame;
    }
    for (ZnCluster* c : pass == 1 ? g->reflClusters : g->viewClusters) {
        // The fade runs first so that a cluster that has just reached opacity 0 is left out of the
        // list.
        ZnClusterUpdateFade(g, c);
        if (c->flags & 2) ZnClusterLightTransform(c);
        if (c->opacity) ArrayAdd(list, c->model);
    }
    ZnWindAdvance(g, dt, rate);
}

// Populates the whole map for levels n to 4 in tiles of one window size, so that the collector
// receives the records. The live windows are emptied for this and restored at the end; levels
// below n are not touched.
void ZnGridCollect(ZnZones* zn, uint32_t n, bool flag, Array<ZnCollectRecord>* out) {
    ZnGrid* g = &zn->grid;
    ASSERT_AT(n >= 1 && n <= 4, kSource, __LINE__);
    if (!g->built) return;
    ZnSetCollector(&zn->set, out, flag);
    int32_t saved[kZnLevels][4];
    for (int32_t L = 4; L >= int32_t(n); --L) {
        ZnGridLevel& lv = g->levels[L];
        saved[L][0] = lv.winX0;
        saved[L][1] = lv.winY0;
        saved[L][2] = lv.winX1;
        saved[L][3] = lv.winY1;
        if (lv.winX0 < lv.winX1 && lv.winY0 < lv.winY1) ZnGridClearRect(zn, uint32_t(L), lv.winX0, lv.winY0, lv.winX1, lv.winY1);
    }
    const ZnGridLevel& base = g->levels[n];
    for (int32_t by = base.mapY0; by < base.mapY1; by += base.height)
        for (int32_t bx = base.mapX0; bx < base.mapX1; bx += base.width) {
            int32_t r[kZnLevels][4];
            r[n][0] = bx;
            r[n][1] = by;
            r[n][2] = Min(bx + base.width, base.mapX1);
            r[n][3] = Min(by + base.height, base.mapY1);
            // Each coarser level covers the finer rectangle plus a margin of one cell on the low
            // sides, within the map. A tile from 10 to 20 needs 4 to 10 on the next level.
            for (uint32_t i = n + 1; i < kZnLevels; ++i) {
                const ZnGridLevel& lv = g->levels[i];
                r[i][0] = Max(Shr(r[i - 1][0], 1) - 1, lv.mapX0);
                r[i][1] = Max(Shr(r[i - 1][1], 1) - 1, lv.mapY0);
                r[i][2] = Min(Shr(r[i - 1][2] + 1, 1), lv.mapX1);
                r[i][3] = Min(Shr(r[i - 1][3] + 1, 1), lv.mapY1);
            }
            for (int32_t L = 4; L >= int32_t(n); --L) {
                ZnGridLevel& lv = g->levels[L];
                ResetRing(lv, r[L][0], r[L][1]);
                lv.winX0 = r[L][0];
                lv.winY0 = r[L][1];
                lv.winX1 = r[L][2];
                lv.winY1 = r[L][3];
                if (lv.winX0 < lv.winX1 && lv.winY0 < lv.winY1)
                    ZnGridPopulateRect(zn, uint32_t(L), lv.winX0, lv.winY0, lv.winX1, lv.winY1);
            }
            // Clearing is a separate loop so that the coarse cells stay in place until the finest
            // level of the tile is populated.
            for (int32_t L = 4; L >= int32_t(n); --L) {
                ZnGridLevel& lv = g->levels[L];
                if (lv.winX0 < lv.winX1 && lv.winY0 < lv.winY1)
                    ZnGridClearRect(zn, uint32_t(L), lv.winX0, lv.winY0, lv.winX1, lv.winY1);
            }
        }
    // The collector must be gone before the windows are refilled, or the live instances would be
    // populated in collecting mode.
    ZnSetCollector(&zn->set, nullptr, false);
    for (int32_t L = 4; L >= int32_t(n); --L) {
        ZnGridLevel& lv = g->levels[L];
        ResetRing(lv, saved[L][0], saved[L][1]);
        lv.winX0 = saved[L][0];
        lv.winY0 = saved[L][1];
        lv.winX1 = saved[L][2];
        lv.winY1 = saved[L][3];
        if (lv.winX0 < lv.winX1 && lv.winY0 < lv.winY1)
            ZnGridPopulateRect(zn, uint32_t(L), lv.winX0, lv.winY0, lv.winX1, lv.winY1);
    }
    // Clearing freed the blocks that the visible lists point to, so the sets have to be rebuilt.
    g->dirty = true;
}
