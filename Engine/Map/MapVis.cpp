// The ground visibility window, its height cache, the horizon sweep, the
// pyramid of bit grids and the VisData chunk (see MapVis.h).
#include "Engine/Map/MapVis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFootprint.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Terrain/Trn.h"

struct VisData {
    uint32_t across, down;  // blocks of 3072 units
    uint32_t size;          // bytes of data
    uint8_t  data[1];       // offsets, then block records
};

namespace {

const char kSource[] = "MapVis";
const char kDataSource[] = "MapVisData";

constexpr uint32_t kCells = kMapVisCells;
constexpr uint32_t kWords = kMapVisRowWords;
constexpr uint32_t kBlocks = 25;       // blocks across the window
constexpr uint32_t kSlots = 26;        // cache slots across
constexpr uint32_t kBlockCells = 16;   // cells across a block
constexpr uint32_t kBlockSamples = 32;
constexpr uint32_t kWindowSamples = 800;
constexpr float    kSpacing = 96.0f;
constexpr float    kEyeLift = 50.0f;
constexpr uint32_t kNoRecord = 0xFFFFFFFFu;
constexpr float    kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kSecondLineSteps = 10;  // a hidden cell this near asks for the second line

struct Cell {
    float top, bottom;
};

struct CacheSlot {
    Cell     cells[kBlockCells * kBlockCells];
    float    top;
    bool     valid;
    int32_t  bx, by;
};

constexpr uint32_t LevelCells(uint32_t level) { return kCells >> level; }
constexpr uint32_t LevelWords(uint32_t level) { return (LevelCells(level) + 31) / 32; }
constexpr uint32_t LevelOffset(uint32_t level) {
    uint32_t at = 0;
    for (uint32_t i = 0; i < level; ++i) at += LevelCells(i) * LevelWords(i);
    return at;
}
constexpr uint32_t kPlaneWords = LevelOffset(kMapVisLevels);

// Everything is process-wide and fixed in size: nothing is allocated per frame.
struct State {
    CacheSlot cache[kSlots * kSlots];
    Cell      grid[kCells * kCells];
    uint32_t  sweep[2][kCells * kWords];
    uint32_t  pyramid[2][kPlaneWords];
    int32_t   spans[kCells + 4][2];
    uint16_t  pairs[65536];  // 16 bits -> the 8 OR-ed pairs
    bool      pairsReady;

    MapVisInfo info;
    bool       windowValid;
    bool       thresholdValid;
    float      threshold;
    float      sweepLevel;
    float      eyeZ;
    float      cutoff;
    float      level;

    const MapObject* lastMap;

    HGrModel   debugModel;
    HGrTexture debugTexture;
    HGrModel   debugQuad;
    uint32_t   debugSweep;
};

State* g_state = nullptr;

State& S() {
    if (!g_state) {
        // Lives for the process, like the module's arrays it replaces.
        g_state = new State();
        g_state->info.margin = kMapVisDefaultMargin;
        g_state->info.useData = true;
        g_state->debugSweep = ~0u;
    }
    return *g_state;
}

void MakePairs(State& s) {
    if (s.pairsReady) return;
    for (uint32_t v = 0; v < 65536; ++v) {
        uint32_t out = 0;
        for (uint32_t i = 0; i < 8; ++i)
            if (v & (3u << (2 * i))) out |= 1u << i;
        s.pairs[v] = uint16_t(out);
    }
    s.pairsReady = true;
}

uint32_t MapSamples(float a, float b) {
    const float n = std::round((b - a) / kSpacing);
    return n > 0 ? uint32_t(n) : 0;
}

// ---------------------------------------------------------------- VisData

// Decodes a block record's run-length list: 256 values into `out` (or just
// checks it when out is null). False when the list overruns the data or
// does not end exactly at 256 cells.
bool DecodeRecord(const VisData* d, uint32_t offset, float* base, float* scale, uint8_t* out) {
    if (offset > d->size || d->size - offset < 8) return false;
    std::memcpy(base, d->data + offset, 4);
    std::memcpy(scale, d->data + offset + 4, 4);
    uint32_t at = offset + 8, cells = 0;
    bool havePrev = false;
    uint8_t prev = 0;
    while (cells < 256) {
        if (at >= d->size) return false;
        const uint8_t v = d->data[at++];
        if (out) out[cells] = v;
        ++cells;
        if (havePrev && v == prev) {
            if (at >= d->size) return false;
            const uint32_t k = d->data[at++];
            if (k > 256 - cells) return false;
            if (out) std::memset(out + cells, v, k);
            cells += k;
            havePrev = false;
        } else {
            prev = v;
            havePrev = true;
        }
    }
    return true;
}

uint32_t BlockOffset(const VisData* d, uint32_t bx, uint32_t by) {
    uint32_t offset;
    std::memcpy(&offset, d->data + 4 * (size_t(by) * d->across + bx), 4);
    return offset;
}

// ---------------------------------------------------------------- window

void FillSlot(State& s, const MapObject* map, CacheSlot* slot, int32_t bx, int32_t by) {
    float samples[kBlockSamples + 1][kBlockSamples + 1];
    MapIter<float> it;
    const uint32_t i0 = uint32_t(bx) * kBlockSamples, j0 = uint32_t(by) * kBlockSamples;
    TrnHeightIterBegin(map->terrain, &it, {i0, j0, i0 + kBlockSamples + 1, j0 + kBlockSamples + 1});
    for (uint32_t j = 0; j <= kBlockSamples; ++j)
        for (uint32_t i = 0; i <= kBlockSamples; ++i) {
            // Ground below 0 counts as 0.
            samples[j][i] = std::min(*it.cur, 0.0f);
            MapIterStep(&it);
        }
    const float margin = s.info.margin;
    float tops[kBlockCells * kBlockCells];
    for (uint32_t v = 0; v < kBlockCells; ++v)
        for (uint32_t u = 0; u < kBlockCells; ++u) {
            float lo = samples[2 * v][2 * u], hi = lo;
            for (uint32_t dj = 0; dj < 3; ++dj)
                for (uint32_t di = 0; di < 3; ++di) {
                    const float z = samples[2 * v + dj][2 * u + di];
                    lo = std::min(lo, z);
                    hi = std::max(hi, z);
                }
            tops[v * kBlockCells + u] = lo - margin;
            slot->cells[v * kBlockCells + u].bottom = hi;
        }
    if (map->visData && s.info.useData) MapVisDataApply(map->visData, uint32_t(bx), uint32_t(by), tops);
    slot->top = kInf;
    for (uint32_t c = 0; c < kBlockCells * kBlockCells; ++c) {
        slot->cells[c].top = tops[c];
        slot->top = std::min(slot->top, tops[c]);
    }
    slot->valid = true;
    slot->bx = bx;
    slot->by = by;
}

void Gather(State& s, const MapObject* map) {
    ++s.info.gathers;
    const uint32_t samplesX = MapSamples(map->params.x0, map->params.x1);
    const uint32_t samplesY = MapSamples(map->params.y0, map->params.y1);
    // Blocks whose 33 x 33 samples lie in the map and in the terrain.
    int32_t blocksX = 0, blocksY = 0;
    if (map->terrain) {
        blocksX = int32_t(std::min(samplesX, map->terrain->width) / kBlockSamples);
        blocksY = int32_t(std::min(samplesY, map->terrain->height) / kBlockSamples);
    }
    const int32_t bx0 = s.info.windowColumn / int32_t(kBlockSamples);
    const int32_t by0 = s.info.windowRow / int32_t(kBlockSamples);
    float top = kInf;
    for (uint32_t wy = 0; wy < kBlocks; ++wy)
        for (uint32_t wx = 0; wx < kBlocks; ++wx) {
            const int32_t bx = bx0 + int32_t(wx), by = by0 + int32_t(wy);
            const bool inside = bx >= 0 && by >= 0 && bx < blocksX && by < blocksY;
            const Cell* src = nullptr;
            if (inside) {
                CacheSlot* slot = &s.cache[uint32_t(by % int32_t(kSlots)) * kSlots + uint32_t(bx % int32_t(kSlots))];
                if (!slot->valid || slot->bx != bx || slot->by != by) FillSlot(s, map, slot, bx, by);
                src = slot->cells;
                top = std::min(top, slot->top);
            }
            for (uint32_t v = 0; v < kBlockCells; ++v) {
                Cell* row = &s.grid[(wy * kBlockCells + v) * kCells + wx * kBlockCells];
                for (uint32_t u = 0; u < kBlockCells; ++u)
                    row[u] = src ? src[v * kBlockCells + u] : Cell{kMapVisOutside, kMapVisOutside};
            }
        }
    // The outer ring ends every sight line.
    for (uint32_t i = 0; i < kCells; ++i) {
        s.grid[i] = s.grid[(kCells - 1) * kCells + i] = Cell{-kInf, -kInf};
        s.grid[i * kCells] = s.grid[i * kCells + kCells - 1] = Cell{-kInf, -kInf};
    }
    s.info.windowTop = top;
}

// ---------------------------------------------------------------- sweep

void SetBit(uint32_t* plane, uint32_t x, uint32_t y) { plane[y * kWords + x / 32] |= 1u << (x % 32); }

// The cells a step of the line overlaps along one axis: from and to are the
// axis coordinates at the step's ends, scaled by n. On a grid line both
// neighbouring cells count.
void AxisCells(int64_t from, int64_t to, int64_t n, int32_t* first, int32_t* last) {
    const int64_t lo = std::min(from, to), hi = std::max(from, to);
    auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    if (lo == hi) {
        const int64_t c = floorDiv(lo, n);
        if (c * n == lo) {
            *first = int32_t(c - 1);
            *last = int32_t(c);
        } else {
            *first = *last = int32_t(c);
        }
        return;
    }
    *first = int32_t(floorDiv(lo, n));
    *last = int32_t(floorDiv(hi + n - 1, n) - 1);
}

// The nearest and farthest horizontal distance (world units) between the
// eye's cell and a cell of the window. The eye may stand anywhere in its
// cell: the module sweeps again only when it changes cell.
void CellDistances(const State& s, uint32_t x, uint32_t y, float* nearest, float* farthest) {
    auto range = [](float lo, float hi, float* n, float* f) {
        *n = lo > 0 ? lo : hi < 0 ? -hi : 0.0f;
        *f = std::max(std::fabs(lo), std::fabs(hi));
    };
    float nx, fx, ny, fy;
    range(float(x) - float(s.info.eyeColumn) - 1.0f, float(x) + 1.0f - float(s.info.eyeColumn), &nx, &fx);
    range(float(y) - float(s.info.eyeRow) - 1.0f, float(y) + 1.0f - float(s.info.eyeRow), &ny, &fy);
    *nearest = kMapVisCellSize * std::sqrt(nx * nx + ny * ny);
    *farthest = kMapVisCellSize * std::sqrt(fx * fx + fy * fy);
}

// Traces one sight line between two cell corners; returns the first step
// at which it met a hidden cell (or a large number).
//
// The line walks the cells between the corners, but its height over a
// cell is judged by distance from the eye's cell: the line is kept as a
// slope per unit of distance, a cell is hidden only when the line passes
// above its top even where the line is lowest over it, and a cell raises
// the line only as far as its bottom seen from the farthest (rising) or
// nearest (falling) reach. So the cells' extent never makes the line hide
// what a straight ray from the eye would see.
uint32_t Trace(State& s, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    const int32_t dx = bx - ax, dy = by - ay;
    const int32_t n = std::max(std::abs(dx), std::abs(dy));
    uint32_t firstHidden = ~0u;
    if (n == 0) return firstHidden;
    const float start = s.eyeZ - kEyeLift;
    float slope = kInf;  // z change per unit of distance; z grows downward
    bool water = false;
    // The lowest the line can be over a cell (the largest z).
    auto lowest = [&](float nearest, float farthest) {
        if (slope == kInf) return kInf;
        return start + slope * (slope < 0 ? nearest : farthest);
    };
    for (int32_t k = 1; k <= n; ++k) {
        int32_t x0, x1, y0, y1;
        AxisCells(int64_t(ax) * n + int64_t(k - 1) * dx, int64_t(ax) * n + int64_t(k) * dx, n, &x0, &x1);
        AxisCells(int64_t(ay) * n + int64_t(k - 1) * dy, int64_t(ay) * n + int64_t(k) * dy, n, &y0, &y1);
        x0 = std::clamp(x0, 0, int32_t(kCells) - 1);
        x1 = std::clamp(x1, 0, int32_t(kCells) - 1);
        y0 = std::clamp(y0, 0, int32_t(kCells) - 1);
        y1 = std::clamp(y1, 0, int32_t(kCells) - 1);
        // Every cell the step touches is judged by the line as it came into
        // the step. The straight ray may pass through any of them, so the
        // line rises only as far as the weakest rise among them.
        uint32_t visible[4][2];
        uint32_t count = 0;
        bool beyond = true, allOutside = true;
        float raised = -kInf;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                const Cell& c = s.grid[uint32_t(y) * kCells + uint32_t(x)];
                const bool off = c.bottom == kMapVisOutside || c.bottom == -kInf;
                allOutside = allOutside && off;
                float nearest, farthest;
                CellDistances(s, uint32_t(x), uint32_t(y), &nearest, &farthest);
                const float h = lowest(nearest, farthest);
                // Above the cut-off the line passes over all that follows.
                beyond = beyond && h <= s.cutoff;
                if (h <= c.top) {
                    firstHidden = std::min(firstHidden, uint32_t(k));
                    raised = std::max(raised, slope);
                    continue;
                }
                if (count < 4) {
                    visible[count][0] = uint32_t(x);
                    visible[count][1] = uint32_t(y);
                    ++count;
                }
                // The line over a cell it sees lies at most at the cell's bottom.
                if (!off && std::min(h, c.bottom) >= s.level) water = true;
                const float rise = c.bottom - start;
                float candidate = slope;
                if (!off && !(rise >= 0 && nearest == 0)) candidate = std::min(slope, rise / (rise < 0 ? farthest : nearest));
                raised = std::max(raised, candidate);
            }
        if (beyond && count == 0) break;
        for (uint32_t i = 0; i < count; ++i) {
            SetBit(s.sweep[0], visible[i][0], visible[i][1]);
            if (water) SetBit(s.sweep[1], visible[i][0], visible[i][1]);
        }
        if (allOutside) {
            // The line ends past the map's edge; descending, it sees the
            // horizon there.
            if (slope > 0)
                for (uint32_t i = 0; i < count; ++i) {
                    const Cell& c = s.grid[visible[i][1] * kCells + visible[i][0]];
                    if (c.bottom == kMapVisOutside) SetBit(s.sweep[1], visible[i][0], visible[i][1]);
                }
            break;
        }
        slope = raised;
    }
    return firstHidden;
}

void TraceBorderCell(State& s, int32_t x, int32_t y, bool* prevNear) {
    const int32_t ec = int32_t(s.info.eyeColumn), er = int32_t(s.info.eyeRow);
    const int32_t sx = (y < er || (y == er && x < ec)) ? 1 : 0;
    const int32_t sy = (x > ec || (x == ec && y < er)) ? 1 : 0;
    const uint32_t hidden = Trace(s, ec + 1 - sx, er + 1 - sy, x + sx, y + sy);
    const bool near = hidden <= kSecondLineSteps;
    if (near || *prevNear) Trace(s, ec + sx, er + sy, x + 1 - sx, y + 1 - sy);
    *prevNear = near;
}

void Sweep(State& s) {
    ++s.info.sweeps;
    std::memset(s.sweep, 0, sizeof s.sweep);
    s.cutoff = std::min(s.eyeZ - kEyeLift, s.info.windowTop - 1.0f);
    const int32_t last = int32_t(kCells) - 1, er = int32_t(s.info.eyeRow);
    bool prevNear = false;
    for (int32_t y = er; y <= last; ++y) TraceBorderCell(s, last, y, &prevNear);
    for (int32_t x = last - 1; x >= 0; --x) TraceBorderCell(s, x, last, &prevNear);
    for (int32_t y = last - 1; y >= 0; --y) TraceBorderCell(s, 0, y, &prevNear);
    for (int32_t x = 1; x <= last; ++x) TraceBorderCell(s, x, 0, &prevNear);
    for (int32_t y = 1; y < er; ++y) TraceBorderCell(s, last, y, &prevNear);
}

// ---------------------------------------------------------------- pyramid

// The window's columns inside the view footprint, row by row, into
// s.spans as [first, end). The footprint's cells are 192-unit cells of the
// world grid; a window row takes the union of the world rows it overlaps.
void FootprintColumns(State& s) {
    if (GrDeviceLiveCount() == 0) {
        // No view: the whole window counts.
        for (uint32_t r = 0; r < kCells; ++r) s.spans[r][0] = 0, s.spans[r][1] = int32_t(kCells);
        return;
    }
    const float ox = s.info.originX, oy = s.info.originY;
    const int32_t first = MathFloorToInt((oy - kMapVisCellSize * float(kCells)) / kMapVisCellSize) - 1;
    const int32_t end = MathCeilToInt(oy / kMapVisCellSize) + 1;
    static int32_t world[kCells + 8][2];
    const int32_t rows = std::min(end - first, int32_t(kCells + 8));
    GrCullViewFootprint(kMapVisCellSize, kMapVisCellSize, first, first + rows, world, nullptr);
    for (uint32_t r = 0; r < kCells; ++r) {
        const float yTop = oy - kMapVisCellSize * float(r), yBottom = yTop - kMapVisCellSize;
        const int32_t lo = MathFloorToInt(yBottom / kMapVisCellSize);
        const int32_t hi = MathCeilToInt(yTop / kMapVisCellSize) - 1;
        int32_t c0 = std::numeric_limits<int32_t>::max(), c1 = std::numeric_limits<int32_t>::min();
        for (int32_t w = std::max(lo, first); w <= hi && w < first + rows; ++w) {
            const int32_t* span = world[w - first];
            if (span[1] <= span[0]) continue;
            c0 = std::min(c0, span[0]);
            c1 = std::max(c1, span[1]);
        }
        if (c1 <= c0) {
            s.spans[r][0] = s.spans[r][1] = 0;
            continue;
        }
        const int32_t a = MathFloorToInt((float(c0) * kMapVisCellSize - ox) / kMapVisCellSize);
        const int32_t b = MathCeilToInt((float(c1) * kMapVisCellSize - ox) / kMapVisCellSize);
        s.spans[r][0] = std::clamp(a, 0, int32_t(kCells));
        s.spans[r][1] = std::clamp(b, 0, int32_t(kCells));
    }
}

void BuildPyramid(State& s) {
    MakePairs(s);
    for (uint32_t p = 0; p < 2; ++p) {
        uint32_t* level0 = s.pyramid[p];
        for (uint32_t r = 0; r < kCells; ++r) {
            const int32_t c0 = s.spans[r][0], c1 = s.spans[r][1];
            for (uint32_t w = 0; w < kWords; ++w) {
                uint32_t mask = 0;
                const int32_t lo = std::max(c0 - int32_t(32 * w), 0), hi = std::min(c1 - int32_t(32 * w), 32);
                if (hi > lo) mask = (hi - lo == 32 ? ~0u : ((1u << (hi - lo)) - 1)) << lo;
                level0[r * kWords + w] = s.sweep[p][r * kWords + w] & mask;
            }
        }
        for (uint32_t l = 0; l + 1 < kMapVisLevels; ++l) {
            const uint32_t* below = s.pyramid[p] + LevelOffset(l);
            uint32_t* above = s.pyramid[p] + LevelOffset(l + 1);
            const uint32_t wb = LevelWords(l), wa = LevelWords(l + 1);
            for (uint32_t r = 0; r < LevelCells(l + 1); ++r) {
                for (uint32_t w = 0; w < wa; ++w) {
                    uint32_t out = 0;
                    for (uint32_t half = 0; half < 2; ++half) {
                        const uint32_t src = 2 * w + half;
                        if (src >= wb) break;
                        const uint32_t v = below[2 * r * wb + src] | below[(2 * r + 1) * wb + src];
                        out |= (uint32_t(s.pairs[v & 0xFFFF]) | uint32_t(s.pairs[v >> 16]) << 8) << (16 * half);
                    }
                    above[r * wa + w] = out;
                }
            }
        }
    }
}

void ForgetWindow(State& s) {
    for (CacheSlot& slot : s.cache) slot.valid = false;
    s.windowValid = false;
    s.thresholdValid = false;
}

}  // namespace

// ---------------------------------------------------------------- update

void MapVisUpdate(MapObject* map, const Vec3& eye, float level, bool* rebuilt, bool* waterVisible) {
    ASSERT_AT(map && rebuilt && waterVisible, kSource, __LINE__);
    State& s = S();
    *rebuilt = false;
    *waterVisible = false;
    // A camera that is not a point keeps the last pyramid and sees no water.
    if (!std::isfinite(eye.x) || !std::isfinite(eye.y) || !std::isfinite(eye.z) || std::isnan(level)) return;
    // Another map object than the last one's: nothing cached is its own.
    if (map != s.lastMap) {
        ForgetWindow(s);
        s.lastMap = map;
    }
    const MapParams& p = map->params;
    const float ex = std::clamp(eye.x, p.x0, p.x1), ey = std::clamp(eye.y, p.y0, p.y1);
    const int32_t cx = MathFloorToInt((ex - p.x0) / kSpacing), cy = MathFloorToInt((p.y1 - ey) / kSpacing);
    const int32_t wx = (cx / 32 - 12) * 32, wy = (cy / 32 - 12) * 32;
    *rebuilt = false;
    if (!s.windowValid || wx != s.info.windowColumn || wy != s.info.windowRow) {
        s.info.windowColumn = wx;
        s.info.windowRow = wy;
        s.info.originX = p.x0 + kSpacing * float(wx);
        s.info.originY = p.y1 - kSpacing * float(wy);
        s.windowValid = true;
        *rebuilt = true;
        Gather(s, map);
        s.thresholdValid = false;
    }
    const int32_t ec = std::clamp((cx - wx) / 2, 1, int32_t(kCells) - 2);
    const int32_t er = std::clamp((cy - wy) / 2, 1, int32_t(kCells) - 2);
    ASSERT_AT(ec >= 192 && ec <= 207 && er >= 192 && er <= 207, kSource, __LINE__);
    if (uint32_t(ec) != s.info.eyeColumn || uint32_t(er) != s.info.eyeRow || !s.thresholdValid ||
        eye.z < s.threshold || level != s.sweepLevel) {
        s.info.eyeColumn = uint32_t(ec);
        s.info.eyeRow = uint32_t(er);
        s.sweepLevel = level;
        s.level = level;
        s.eyeZ = eye.z;
        s.threshold = eye.z - kEyeLift;
        s.thresholdValid = true;
        *rebuilt = true;
        Sweep(s);
    }
    FootprintColumns(s);
    BuildPyramid(s);
    const uint32_t* coarse = s.pyramid[1] + LevelOffset(kMapVisLevels - 1);
    bool water = false;
    for (uint32_t i = 0; i < LevelCells(kMapVisLevels - 1) * LevelWords(kMapVisLevels - 1); ++i) water = water || coarse[i];
    *waterVisible = water;
}

void MapVisReset() {
    State& s = S();
    ForgetWindow(s);
    s.info.margin = kMapVisDefaultMargin;
}

void MapVisSetAllVisible(MapObject*) { std::memset(S().pyramid, 0xFF, sizeof S().pyramid); }

const uint32_t* MapGetIndexTable(uint32_t plane, uint32_t level, const uint32_t** end) {
    ASSERT_AT(plane < 2 && level < kMapVisLevels, kSource, __LINE__);
    const uint32_t* first = S().pyramid[plane] + LevelOffset(level);
    if (end) *end = first + LevelCells(level) * LevelWords(level);
    return first;
}

void MapVisToggleUseData() {
    S().info.useData = !S().info.useData;
    MapVisReset();
}

const MapVisInfo& MapVisGetInfo() { return S().info; }

const uint32_t* MapVisGetSweepPlane(uint32_t plane) {
    ASSERT_AT(plane < 2, kSource, __LINE__);
    return S().sweep[plane];
}

void MapVisGetCell(uint32_t column, uint32_t row, float* top, float* bottom) {
    ASSERT_AT(column < kCells && row < kCells && top && bottom, kSource, __LINE__);
    const Cell& c = S().grid[row * kCells + column];
    *top = c.top;
    *bottom = c.bottom;
}

// ---------------------------------------------------------------- VisData

VisData* MapVisDataLoad(const MapParams& params, uint32_t size, const void* payload) {
    const auto* p = static_cast<const uint8_t*>(payload);
    if (!p || size < 16) return nullptr;
    uint32_t head[4];
    std::memcpy(head, p, 16);
    float margin;
    std::memcpy(&margin, p + 8, 4);
    if (head[0] != kMapVisDataSignature || head[1] != 0 || !std::isfinite(margin)) return nullptr;
    const uint32_t n = head[3];
    if (n > size - 16) return nullptr;
    const float across = std::floor((params.x1 - params.x0) / 3072.0f);
    const float down = std::floor((params.y1 - params.y0) / 3072.0f);
    if (!(across >= 0 && down >= 0 && across * down <= 1 << 20)) return nullptr;
    const uint32_t blocks = uint32_t(across) * uint32_t(down);
    if (uint64_t(blocks) * 4 > n) return nullptr;
    auto* d = static_cast<VisData*>(MemAlloc(offsetof(VisData, data) + std::max(n, 1u), 2, kDataSource, __LINE__));
    d->across = uint32_t(across);
    d->down = uint32_t(down);
    d->size = n;
    std::memcpy(d->data, p + 16, n);
    // Every block's list is checked here, so that the per-block reads later
    // never meet inconsistent data.
    for (uint32_t b = 0; b < blocks; ++b) {
        const uint32_t offset = BlockOffset(d, b % d->across, b / d->across);
        if (offset == kNoRecord) continue;
        float base, scale;
        if (!DecodeRecord(d, offset, &base, &scale, nullptr) || !std::isfinite(base) || !std::isfinite(scale)) {
            LogMsgA(LOG_LEVEL_ERROR, "MapVisData: block %u has an invalid record at offset %u", b, offset);
            MemFree(d);
            return nullptr;
        }
    }
    S().info.margin = margin;
    return d;
}

void MapVisDataDestroy(VisData* data) { MemFree(data); }

bool MapVisDataApply(const VisData* d, uint32_t bx, uint32_t by, float tops[256]) {
    ASSERT_AT(d && tops, kDataSource, __LINE__);
    if (bx >= d->across || by >= d->down) return false;
    const uint32_t offset = BlockOffset(d, bx, by);
    if (offset == kNoRecord) return false;
    float base, scale;
    uint8_t values[256];
    ASSERT_AT(DecodeRecord(d, offset, &base, &scale, values), kDataSource, __LINE__);  // checked at the load
    for (uint32_t c = 0; c < 256; ++c) {
        if (!values[c]) continue;
        const float h = base + float(values[c]) * scale;
        if (h < tops[c]) tops[c] = h;
    }
    return true;
}

// The VisData row of the chunk-type table: absent by default.
MAP_LAYER_DEFAULT(VisDataDefault) { (void)width, (void)height, (void)kind, (void)stage, (void)progress, (void)map; }

MAP_LAYER_DESTROY(VisDataDestroyLayer) {
    (void)stage;
    if (map->visData) MapVisDataDestroy(map->visData);
    map->visData = nullptr;
}

MAP_LAYER_IMPORT(VisDataImport) {
    (void)name, (void)kind, (void)deps, (void)progress;
    ASSERT_AT(stage == MAP_STAGE_BLOATED, kSource, __LINE__);
    map->visData = MapVisDataLoad(map->params, size, payload);
    return map->visData != nullptr;
}

// ---------------------------------------------------------------- debug view

namespace {

constexpr uint32_t kDebugPicture = 256;
constexpr int32_t  kDebugRadius = 16;  // cells around the eye drawn as boxes
constexpr uint32_t kDebugFvf = 0x0105;
// Box colours (A, R, G, B): visible, hidden, the eye cell; water in the picture.
constexpr uint32_t kDebugColours[3] = {0xFF20C020u, 0xFFC02020u, 0xFFFFFF00u};
constexpr uint16_t kDebugWater = 0x001F;

bool SweepBit(const State& s, uint32_t plane, uint32_t x, uint32_t y) {
    return (s.sweep[plane][y * kWords + x / 32] >> (x % 32)) & 1u;
}

void AddBox(std::vector<GrBuildVertex>* v, std::vector<uint16_t>* idx, const Vec3& lo, const Vec3& hi) {
    const auto base = uint16_t(v->size());
    for (uint32_t i = 0; i < 8; ++i)
        v->push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z, 0, 0, -1, 0, 0});
    static const uint16_t kFaces[36] = {0, 1, 2, 2, 1, 3, 4, 6, 5, 5, 6, 7, 0, 4, 1, 1, 4, 5,
                                        2, 3, 6, 6, 3, 7, 0, 2, 4, 4, 2, 6, 1, 5, 3, 3, 5, 7};
    for (uint16_t f : kFaces) idx->push_back(uint16_t(base + f));
}

void BuildDebugBoxes(State& s) {
    std::vector<GrBuildVertex> vertices[3];
    std::vector<uint16_t> indices[3];
    const int32_t ec = int32_t(s.info.eyeColumn), er = int32_t(s.info.eyeRow);
    for (int32_t y = std::max(er - kDebugRadius, 1); y <= std::min(er + kDebugRadius, int32_t(kCells) - 2); ++y)
        for (int32_t x = std::max(ec - kDebugRadius, 1); x <= std::min(ec + kDebugRadius, int32_t(kCells) - 2); ++x) {
            const Cell& c = s.grid[uint32_t(y) * kCells + uint32_t(x)];
            if (c.bottom == kMapVisOutside) continue;
            const uint32_t kind = (x == ec && y == er) ? 2 : SweepBit(s, 0, uint32_t(x), uint32_t(y)) ? 0 : 1;
            const float x0 = s.info.originX + kMapVisCellSize * float(x);
            const float y1 = s.info.originY - kMapVisCellSize * float(y);
            AddBox(&vertices[kind], &indices[kind], {x0, y1 - kMapVisCellSize, c.top},
                   {x0 + kMapVisCellSize, y1, c.bottom});
        }
    std::vector<Handle> geosets;
    std::vector<HGrMaterial> materials;
    for (uint32_t k = 0; k < 3; ++k) {
        if (indices[k].empty()) continue;
        const Handle g = GrGeosetCreate(uint32_t(vertices[k].size()), kDebugFvf, vertices[k].data(),
                                        uint32_t(indices[k].size()), indices[k].data(), 0);
        ASSERT_AT(g, kSource, __LINE__);
        geosets.push_back(g);
        materials.push_back(GrBuildColorMaterialDefault(kDebugColours[k]));
    }
    if (s.debugModel) HandleClose(s.debugModel);
    s.debugModel = nullptr;
    if (!geosets.empty()) {
        s.debugModel = GrModelCreate(uint32_t(geosets.size()), geosets.data(), materials.data(), nullptr, nullptr);
        ASSERT_AT(s.debugModel, kSource, __LINE__);
        GrTransIdentity(GR_STACK_MODEL);
        GrModelSetTransform(s.debugModel, 0);
    }
    for (Handle g : geosets) HandleClose(g);
    for (HGrMaterial m : materials) HandleClose(m);
}

// The window by terrain type, water where the ground lies at or below the
// level, darkened where the sweep found the cell hidden.
void BuildDebugPicture(State& s, const MapObject* map) {
    const ImgSize size{kDebugPicture, kDebugPicture};
    ImgLevels* bits = GrImageAllocBits(IMG_FMT_RGB565, size, 1, nullptr);
    auto* px = reinterpret_cast<uint16_t*>(bits[0]);
    const uint32_t samplesX = map->terrain ? map->terrain->width : 0, samplesY = map->terrain ? map->terrain->height : 0;
    for (uint32_t py = 0; py < kDebugPicture; ++py)
        for (uint32_t pxl = 0; pxl < kDebugPicture; ++pxl) {
            const uint32_t cx = pxl * kCells / kDebugPicture, cy = py * kCells / kDebugPicture;
            const int32_t i = s.info.windowColumn + int32_t(pxl * kWindowSamples / kDebugPicture);
            const int32_t j = s.info.windowRow + int32_t(py * kWindowSamples / kDebugPicture);
            uint16_t colour = 0;
            if (i >= 0 && j >= 0 && uint32_t(i) < samplesX && uint32_t(j) < samplesY) {
                const float z = SampleBlockGridGet(&map->terrain->map.heights, uint32_t(i), uint32_t(j));
                if (z >= s.level) {
                    colour = kDebugWater;
                } else {
                    const uint32_t t = SampleBlockGridGet(&map->terrain->map.types, uint32_t(i), uint32_t(j));
                    const uint32_t hash = (t + 1) * 2654435761u;
                    colour = uint16_t(((hash >> 8) & 0xF7DE) | 0x0821);
                }
                // Halving each channel darkens hidden cells.
                if (!SweepBit(s, 0, cx, cy)) colour = uint16_t((colour >> 1) & 0x7BEF);
            }
            px[py * kDebugPicture + pxl] = colour;
        }
    if (s.debugQuad) HandleClose(s.debugQuad);
    if (s.debugTexture) HandleClose(s.debugTexture);
    s.debugTexture = GrTextureCreate(bits, IMG_FMT_RGB565, size, 1, 0);
    GrImageFreeBits(bits);
    ASSERT_AT(s.debugTexture, kSource, __LINE__);
    const int32_t op = 0;
    const HGrMaterial material = GrMaterialCreate(1, &s.debugTexture, &op, nullptr, nullptr, nullptr, 0, 0);
    ASSERT_AT(material, kSource, __LINE__);
    // Laid over the window, above its highest ground.
    const float rect[4] = {s.info.originX, s.info.originY - kMapVisCellSize * float(kCells),
                           s.info.originX + kMapVisCellSize * float(kCells), s.info.originY};
    const float z = std::isfinite(s.info.windowTop) ? s.info.windowTop - 100.0f : -100.0f;
    s.debugQuad = GrBuildQuadModel(rect, 0, z, material);
    HandleClose(material);
    ASSERT_AT(s.debugQuad, kSource, __LINE__);
}

}  // namespace

void MapVisDebugUpdate(MapObject* map) {
    ASSERT_AT(map, kSource, __LINE__);
    State& s = S();
    if (!s.windowValid || s.debugSweep == s.info.sweeps + (s.info.gathers << 16)) return;
    s.debugSweep = s.info.sweeps + (s.info.gathers << 16);
    BuildDebugBoxes(s);
    BuildDebugPicture(s, map);
}

void MapVisDebugAppendBoxes(MapObject* map, Array<Handle>* list) {
    ASSERT_AT(map && list, kSource, __LINE__);
    if (S().debugModel) ArrayAdd(list, S().debugModel);
}

void MapVisDebugAppendQuad(MapObject* map, Array<Handle>* list) {
    ASSERT_AT(map && list, kSource, __LINE__);
    if (S().debugQuad) ArrayAdd(list, S().debugQuad);
}

void MapVisDebugRelease() {
    if (!g_state) return;
    State& s = *g_state;
    for (Handle* h : {&s.debugModel, &s.debugQuad, &s.debugTexture}) {
        if (*h) HandleClose(*h);
        *h = nullptr;
    }
    s.debugSweep = ~0u;
}

bool MapVisDebugExists() { return g_state && g_state->debugModel && g_state->debugQuad; }
