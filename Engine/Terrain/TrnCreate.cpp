// Creation and destruction of the terrain object, and its per-sample reads.
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnPrefs.h"
#include "Engine/Terrain/TrnQueryGeo.h"
#include "Engine/Terrain/TrnQueryLine.h"
#include "Engine/Terrain/TrnTable.h"

namespace {

constexpr const char* kSource = "TrnCreate";

// Samples along one side: the extent is rounded to whole spacings, then up to a multiple of 32.
// 3000 units give 31 and so 32; 3200 give 33 and so 64. An extent that rounds to no spacing at
// all, such as 10 units, gets 64.
uint32_t Side(float extent) {
    uint32_t n = uint32_t(std::lround(extent * (1.0f / 96.0f)));
    if (n == 0) return 64;
    return (n + 31) & ~31u;
}

// Every sample gets type 0, so the type arrays need their one entry; TrnGetSurfaceAt asserts that
// a type has a surface.
void TrnSetFlat(Terrain* t) {
    SampleBlockGridFill(&t->map.heights, -100.0f);
    SampleBlockGridFill<uint8_t>(&t->map.types, 0);
    ArrayAdjustSize(&t->map.typeTextures, 1, 1);
    t->map.typeTextures[0] = 0;
    ArrayAdjustSize(&t->map.typeSurfaces, 1, 1);
    t->map.typeSurfaces[0] = 0;
}

}  // namespace

// The rectangle grows or shrinks at its right and bottom edges only. With y1 = 3072 and 64 rows of
// samples, the new y0 is 3072 - 6144 = -3072.
void TrnCalcGridSize(const TrnRect& r, uint32_t* width, uint32_t* height, TrnRect* out) {
    ASSERT_AT(r.x1 >= r.x0 && r.y1 >= r.y0, kSource, __LINE__);
    const uint32_t w = Side(r.x1 - r.x0), h = Side(r.y1 - r.y0);
    ASSERT_AT(w <= kTrnMaxSide && h <= kTrnMaxSide, kSource, __LINE__);
    *width = w;
    *height = h;
    *out = {r.x0, r.y1 - 96.0f * float(h), r.x0 + 96.0f * float(w), r.y1};
}

Terrain* TrnCreateEmpty(const TrnRect& mapRect, uint32_t flags, uint32_t width, uint32_t height) {
    ASSERT_AT(width && height && width % 32 == 0 && height % 32 == 0, kSource, __LINE__);
    ASSERT_AT(width <= kTrnMaxSide && height <= kTrnMaxSide, kSource, __LINE__);
    Terrain* t = new (MemAlloc(sizeof(Terrain), MEM_FLAG_ZERO, kSource, __LINE__)) Terrain();
    t->kind = 0;
    t->width = width;
    t->height = height;
    t->columns = width / 32;
    t->rows = height / 32;
    t->flags = flags;
    t->rect = mapRect;
    TrnTablesInit();
    TerrainMapInit(&t->map, width, height);
    TrnChunkTableInit(&t->chunks, t->columns, t->rows);
    TrnTaskInit(&t->tasks);
    TrnTexInit(&t->tex, TrnPrefsGet(2));
    // This call and TrnPrefsApply receive the whole terrain, so they come after its sizes and
    // members are set up.
    TrnUpdateInit(t);
    TrnPrefsApply(t);
    // Applied last, so the flag wins over whatever option the steps above left.
    if (flags & kTrnFlagTexOption) t->tex.option = 1;
    return t;
}

Terrain* TrnCreateDefault(const TrnRect& mapRect, uint32_t flags) {
    uint32_t w, h;
    TrnRect rect;
    TrnCalcGridSize(mapRect, &w, &h, &rect);
    Terrain* t = TrnCreateEmpty(rect, flags, w, h);
    TrnSetFlat(t);
    float v = t->tex.sunSin * t->tex.diffuse + t->tex.ambient;
    // Without the clamp, a value of 1.2 would scale to 306 and wrap to 50 in the byte. Sine 0.5,
    // diffuse 0.5 and ambient 0.25 give 0.5, stored as 128.
    if (v > 1.0f) v = 1.0f;
    SampleBlockGridFill(&t->map.intensities, uint8_t(std::lround(255.0f * v)));
    ShadowTableSetEmpty(&t->map.shadows);
    t->tex.shadowColor = 0;
    return t;
}

// Takes the members down in the reverse of the order TrnCreateEmpty set them up. The object was
// built by placement new in MemAlloc memory, hence the explicit destructor call followed by
// MemFree. Null is not accepted.
void TrnDestroy(Terrain* t) {
    ASSERT_AT(t && t->kind == 0, kSource, __LINE__);
    TrnUpdateDestroy(t);
    TrnTexDestroy(&t->tex);
    TrnTaskDestroy(&t->tasks);
    TrnChunkTableFree(&t->chunks);
    TerrainMapFree(&t->map);
    TrnLodFreeScratch();
    TrnQueryLineRelease();
    TrnQueryGeoRelease();
    t->~Terrain();
    MemFree(t);
}

namespace {
template <class T>
void IterBegin(const Terrain* t, const SampleBlockGrid<T>* grid, MapIter<T>* it, const MapIterRect& r) {
    ASSERT_AT(t && t->kind == 0 && it, kSource, __LINE__);
    // Ends are exclusive and the grid has one more sample than cells each way, so a terrain 64
    // wide allows x1 up to 65.
    ASSERT_AT(r.x1 <= t->width + 1 && r.y1 <= t->height + 1 && r.x0 <= r.x1 && r.y0 <= r.y1, kSource, __LINE__);
    MapIterBegin(it, &grid->blocks, r);
}
}  // namespace

void TrnHeightIterBegin(const Terrain* t, MapIter<float>* it, const MapIterRect& r) {
    IterBegin(t, &t->map.heights, it, r);
}
void TrnTypeIterBegin(const Terrain* t, MapIter<uint8_t>* it, const MapIterRect& r) {
    IterBegin(t, &t->map.types, it, r);
}
void TrnHeightIterRestart(MapIter<float>* it) {
    // last + 1 - run is the first element of the current run, so the difference is how far the
    // iterator has moved into it. Seeking to that x on the same row sets the iterator up again at
    // its present sample.
    const uint32_t x = it->x + uint32_t(it->cur - (it->last + 1 - it->run));
    MapIterSeek(it, x, it->y);
}

// Includes the far edge samples: a 64 x 32 terrain gives 65 x 33 = 2145 heights, and the previous
// contents of the array are replaced.
void TrnCopyHeights(const Terrain* t, Array<float>* out, uint32_t* across, uint32_t* down) {
    ASSERT_AT(t && t->kind == 0 && out && across && down, kSource, __LINE__);
    const uint32_t w = t->width + 1, h = t->height + 1;
    ArrayAdjustSize(out, w * h, w * h);
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) (*out)[j * w + i] = SampleBlockGridGet(&t->map.heights, i, j);
    *across = w;
    *down = h;
}

// The count is taken from the texture list and the pointer from the surface list, so the two must
// be kept the same length. The pointer refers to the terrain's own array and must not outlive it.
const uint32_t* TrnGetTypeSurfaces(const Terrain* t, uint32_t* count) {
    ASSERT_AT(t && t->kind == 0 && count, kSource, __LINE__);
    *count = t->map.typeTextures.count;
    return t->map.typeSurfaces.data;
}

uint32_t TrnGetSurfaceAt(const Terrain* t, uint32_t i, uint32_t j) {
    ASSERT_AT(t && t->kind == 0 && i <= t->width && j <= t->height, kSource, __LINE__);
    const uint8_t type = SampleBlockGridGet(&t->map.types, i, j);
    ASSERT_AT(type < t->map.typeSurfaces.count, kSource, __LINE__);
    return t->map.typeSurfaces[type];
}

// The chunk range excludes c1 and r1, but each chunk scans 33 x 33 samples, its far edges
// included. Neighbours therefore share samples: a height changed at i = 32 affects chunk columns 0
// and 1, and both need updating.
void TrnUpdateBounds(Terrain* t, uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1) {
    ASSERT_AT(t && t->kind == 0 && c0 <= c1 && r0 <= r1 && c1 <= t->columns && r1 <= t->rows, kSource, __LINE__);
    for (uint32_t r = r0; r < r1; ++r)
        for (uint32_t c = c0; c < c1; ++c) {
            // Starting from opposite infinities lets the first sample set both limits.
            float lo = std::numeric_limits<float>::infinity(), hi = -lo;
            for (uint32_t j = 32 * r; j <= 32 * r + 32; ++j)
                for (uint32_t i = 32 * c; i <= 32 * c + 32; ++i) {
                    const float z = SampleBlockGridGet(&t->map.heights, i, j);
                    lo = z < lo ? z : lo;
                    hi = z > hi ? z : hi;
                }
            t->map.bounds[r * t->columns + c] = {lo, hi};
        }
}
void TrnUpdateAllBounds(Terrain* t) { TrnUpdateBounds(t, 0, 0, t->columns, t->rows); }

// The z range is the stored one, so after a height change it is current only once TrnUpdateBounds
// has covered the chunk. Row 0 touches the rectangle's y1, which makes y the box's upper edge.
TrnBox TrnGetChunkBox(const Terrain* t, uint32_t column, uint32_t row) {
    ASSERT_AT(t && t->kind == 0 && column < t->columns && row < t->rows, kSource, __LINE__);
    const float x = t->rect.x0 + kTrnChunkUnits * float(column), y = t->rect.y1 - kTrnChunkUnits * float(row);
    const TrnHeightBounds& b = *ArrayAtConst(&t->map.bounds, row * t->columns + column);
    return {x, y - kTrnChunkUnits, b.minimum, x + kTrnChunkUnits, y, b.maximum};
}
