// The obstacle grid: building from the zones' records, the sub-chunk's
// reader and writer, the point test and the circle sweep.
#include "Engine/Path/PathObstacle.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/ZnCollectRecord.h"
#include "Engine/Services/Partition.h"

namespace IPath::IBuild {
// A circle while the grid is being built, in the list of one cell.
struct Obstacle {
    float    x, y, radius;
    // A link can sit in one list at a time, so a circle that covers several cells gets a separate
    // node for each.
    ListLink link;
};
}  // namespace IPath::IBuild

namespace {

constexpr const char* kSrc = "PathObstacle";
using IPath::IBuild::Obstacle;
using ObstacleList = TList<Obstacle, &Obstacle::link>;

// At contact, the centre of a moving circle is no farther from the obstacle's centre than both
// radii together. For a moving radius of up to 100 units that point lies inside the widened
// square, so the cell it is in lists the obstacle.
constexpr float kWiden = 100.0f;
// The most cells a built grid may have (a map of 2048 x 2048 cells, far
// beyond any map the partition can file); a larger rectangle gets no grid.
constexpr double kMaxCells = double(1u << 22);

struct BuildCell {
    ObstacleList list;
    uint32_t     count = 0;
};

bool Finite(float v) { return std::isfinite(v); }

// Cells of the grid over the map rectangle: whole 1024-unit cells from the
// left and top edges.
bool GridSize(const float rect[4], uint32_t* columns, uint32_t* rows) {
    *columns = *rows = 0;
    // Written as negated comparisons so that a NaN edge is refused along with an empty or reversed
    // rectangle.
    if (!(rect[0] < rect[2]) || !(rect[1] < rect[3])) return false;
    // Rounded up so that a partial cell at the right or bottom edge still counts: a width of 3000
    // gives 3 columns.
    const double c = std::ceil((double(rect[2]) - rect[0]) / kPathObstacleCellSize);
    const double r = std::ceil((double(rect[3]) - rect[1]) / kPathObstacleCellSize);
    // Columns and rows must each fit the 16-bit fields of the file. The limit on the product also
    // keeps columns * rows within 32 bits in the build.
    if (c > 65535.0 || r > 65535.0 || c * r > kMaxCells) return false;
    *columns = uint32_t(c);
    *rows = uint32_t(r);
    return true;
}

// Stores the low byte first whatever the machine's byte order. Higher bits are dropped, so
// PathObstacleWrite asserts the ranges before it calls this.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// The cell index of a coordinate offset q (in units from the grid's edge):
// false when it lies before the grid or at or beyond `limit` cells.
bool CellOf(float q, uint32_t limit, uint32_t* index) {
    // Also false for NaN, which must not reach the conversion to an integer.
    if (!(q >= 0.0f)) return false;
    const float c = q / kPathObstacleCellSize;
    if (!(c < float(limit))) return false;
    *index = MathFloorToUnsigned(c);
    if (*index >= limit) return false;  // rounding at the last edge
    return true;
}

}  // namespace

PathObstacleGrid* PathObstacleGridCreate() { return new PathObstacleGrid(); }

void PathObstacleGridDestroy(PathObstacleGrid* grid) {
    if (!grid) return;
    PathObstacleGridClear(grid);
    delete grid;
}

// Build and Read both begin with this, so a call that fails early leaves an empty grid and not the
// previous one.
void PathObstacleGridClear(PathObstacleGrid* grid) {
    ASSERT_AT(grid, kSrc, 10);
    ArrayDestroy(&grid->cells);
    ArrayDestroy(&grid->entries);
    grid->columns = grid->rows = 0;
}

// Works in two passes: circles are first collected in a list per cell, then copied into one flat
// array with a run for each cell. The lists are needed because a cell's final count is unknown
// until the last record has been placed.
uint32_t PathObstacleBuild(const float rect[4], uint32_t count, const ZnCollectRecord* records,
                           PathObstacleGrid* grid) {
    ASSERT_AT(grid && rect, kSrc, 20);
    ASSERT_AT(count == 0 || records, kSrc, 21);
    PathObstacleGridClear(grid);
    uint32_t columns = 0, rows = 0;
    // Without a grid every record counts as left out, including those of radius 0.
    if (!GridSize(rect, &columns, &rows)) {
        if (count) LogMsg(LOG_LEVEL_ERROR, u"PathObstacle: map rectangle %d,%d-%d,%d cannot hold an obstacle grid",
                          int32_t(rect[0]), int32_t(rect[1]), int32_t(rect[2]), int32_t(rect[3]));
        return count;
    }
    const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];

    Pool pool;
    const uint32_t cellCount = columns * rows;
    BuildCell* cells = new BuildCell[cellCount];
    uint32_t total = 0, refused = 0, overflow = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const ZnCollectRecord& rec = records[i];
        const float x = rec.position[0], y = rec.position[1], r = rec.radius;
        // A radius of 0 means no obstacle and is not counted as left out. NaN is not equal to 0
        // and goes on to the test below.
        if (r == 0.0f) continue;
        if (!Finite(x) || !Finite(y) || !Finite(r) || r < 0.0f) {
            ++refused;
            continue;
        }
        // The circle's square widened by 100 units, clipped to the map.
        float left = x - r - kWiden, right = x + r + kWiden;
        float bottom = y - r - kWiden, top = y + r + kWiden;
        // Clipping first keeps the offsets below from going negative, which the unsigned
        // conversions rely on.
        if (left < x0) left = x0;
        if (right > x1) right = x1;
        if (bottom < y0) bottom = y0;
        if (top > y1) top = y1;
        if (!(left < right) || !(bottom < top)) continue;  // outside the map or without area
        // The cell ranges are half open, and rows count down from y1, so the top edge gives the
        // first row. In a map from 0 to 4096 both ways, a circle at (1000, 3000) of radius 50
        // spans x 850 to 1150 and y 2850 to 3150: columns 0 and 1, rows 0 and 1, four entries.
        const uint32_t c0 = MathFloorToUnsigned((left - x0) / kPathObstacleCellSize);
        uint32_t c1 = MathCeilToUnsigned((right - x0) / kPathObstacleCellSize);
        const uint32_t r0 = MathFloorToUnsigned((y1 - top) / kPathObstacleCellSize);
        uint32_t r1 = MathCeilToUnsigned((y1 - bottom) / kPathObstacleCellSize);
        if (c1 > columns) c1 = columns;
        if (r1 > rows) r1 = rows;
        if (c0 >= c1 || r0 >= r1) continue;
        // The file counts a cell's entries in a byte and the grid's in 16
        // bits: a circle that does not fit is left out whole.
        bool fits = total + (c1 - c0) * (r1 - r0) <= kPathObstacleEntryLimit;
        // Every cell is tested before anything is inserted. Otherwise a circle could end up in
        // some of its cells only, and queries would see it or not depending on the cell they look
        // at.
        for (uint32_t row = r0; fits && row < r1; ++row)
            for (uint32_t c = c0; fits && c < c1; ++c) fits = cells[row * columns + c].count < kPathObstacleCellLimit;
        if (!fits) {
            ++overflow;
            continue;
        }
        for (uint32_t row = r0; row < r1; ++row)
            for (uint32_t c = c0; c < c1; ++c) {
                auto* node = new (PoolAlloc(&pool, sizeof(Obstacle), "IPath::IBuild::Obstacle")) Obstacle();
                node->x = x;
                node->y = y;
                node->radius = r;
                BuildCell& cell = cells[row * columns + c];
                cell.list.PushBack(node);
                ++cell.count;
                ++total;
            }
    }

    // Flatten in row-major order, each cell's circles in list order.
    grid->columns = columns;
    grid->rows = rows;
    ArrayAdjustSize(&grid->cells, cellCount, cellCount);
    ArrayAdjustSize(&grid->entries, total, total);
    uint32_t next = 0;
    for (uint32_t i = 0; i < cellCount; ++i) {
        BuildCell& cell = cells[i];
        // Each run starts where the one before ended: counts of 2, 0 and 3 give starts 0, 2 and 2.
        // The entry limit above keeps every start within 16 bits.
        grid->cells[i] = {cell.count, next};
        // Takes nodes from the front, which keeps their order. Each is copied, then unlinked, and
        // only then destroyed and returned to the pool; the lists are thus empty when the cells
        // are deleted.
        while (Obstacle* node = cell.list.Head()) {
            grid->entries[next++] = {node->x, node->y, node->radius};
            cell.list.Unlink(node);
            node->~Obstacle();
            PoolFree(&pool, node);
        }
    }
    delete[] cells;
    PoolDestroy(&pool);
    if (refused)
        LogMsg(LOG_LEVEL_ERROR, u"PathObstacle: %u obstacle records with a bad position or radius left out", refused);
    if (overflow) LogMsg(LOG_LEVEL_ERROR, u"PathObstacle: %u obstacles left out: their cells are full", overflow);
    // Circles outside the map and records of radius 0 are in neither count.
    return refused + overflow;
}

// Writes 6 bytes of counts, 3 bytes for each cell and 12 for each entry: a 2 x 2 grid with 5
// entries takes 6 + 12 + 60 = 78 bytes. The asserts guard the narrow fields, where a larger value
// would be cut off silently.
void PathObstacleWrite(const PathObstacleGrid* grid, Array<uint8_t>* out) {
    ASSERT_AT(grid && out, kSrc, 30);
    const uint32_t cellCount = grid->columns * grid->rows;
    ASSERT_AT(grid->cells.count == cellCount, kSrc, 31);
    ASSERT_AT(grid->columns <= 0xFFFF && grid->rows <= 0xFFFF, kSrc, 32);
    ASSERT_AT(grid->entries.count <= kPathObstacleEntryLimit, kSrc, 33);
    uint8_t* p = ArrayAppend(out, 6 + 3 * cellCount + 12 * grid->entries.count);
    Put16(p, grid->columns);
    Put16(p + 2, grid->rows);
    Put16(p + 4, grid->entries.count);
    p += 6;
    for (const PathObstacleCell& c : grid->cells) {
        ASSERT_AT(c.count <= kPathObstacleCellLimit && c.first <= 0xFFFF, kSrc, 34);
        p[0] = uint8_t(c.count);
        Put16(p + 1, c.first);
        p += 3;
    }
    for (const PathObstacleEntry& e : grid->entries) {
        std::memcpy(p, &e.x, 4);
        std::memcpy(p + 4, &e.y, 4);
        std::memcpy(p + 8, &e.radius, 4);
        p += 12;
    }
}

// The cells are checked against the entry count and the entries for being circles, so the queries
// can index both arrays without checks of their own.
bool PathObstacleRead(PathObstacleGrid* grid, const uint8_t** cursor, const uint8_t* end) {
    ASSERT_AT(grid && cursor && end >= *cursor, kSrc, 40);
    PathObstacleGridClear(grid);
    const uint8_t* p = *cursor;
    const uint64_t left = uint64_t(end - p);
    if (left < 6) {
        LogMsg(LOG_LEVEL_ERROR, u"PathObstacle: the obstacle grid ends inside its counts");
        return false;
    }
    const uint32_t columns = Get16(p), rows = Get16(p + 2), n = Get16(p + 4);
    const uint64_t cellCount = uint64_t(columns) * rows;
    // Computed in 64 bits, since three bytes for each of up to 65535 x 65535 cells do not fit 32.
    // Passing this test also bounds both allocations below by the data actually present.
    if (left < 6 + 3 * cellCount + 12 * uint64_t(n)) {
        LogMsg(LOG_LEVEL_ERROR,
               u"PathObstacle: the obstacle grid of %u x %u cells and %u entries runs past its sub-chunk", columns,
               rows, n);
        return false;
    }
    p += 6;
    ArrayAdjustSize(&grid->cells, uint32_t(cellCount), uint32_t(cellCount));
    for (uint32_t i = 0; i < cellCount; ++i, p += 3) {
        const uint32_t c = p[0], first = Get16(p + 1);
        // An empty cell may carry any start, as it is never used. With 10 entries, a run of 2 from
        // entry 8 passes and a run of 3 is refused.
        if (c && first + c > n) {
            LogMsg(LOG_LEVEL_ERROR, u"PathObstacle: cell %u names entries %u to %u of %u", i, first, first + c - 1, n);
            PathObstacleGridClear(grid);
            return false;
        }
        grid->cells[i] = {c, first};
    }
    ArrayAdjustSize(&grid->entries, n, n);
    for (uint32_t i = 0; i < n; ++i, p += 12) {
        PathObstacleEntry& e = grid->entries[i];
        std::memcpy(&e.x, p, 4);
        std::memcpy(&e.y, p + 4, 4);
        std::memcpy(&e.radius, p + 8, 4);
        if (!Finite(e.x) || !Finite(e.y) || !Finite(e.radius) || e.radius < 0.0f) {
            LogMsg(LOG_LEVEL_ERROR, u"PathObstacle: entry %u is not a circle", i);
            PathObstacleGridClear(grid);
            return false;
        }
    }
    // The dimensions are set last, together with the cursor, so a grid that reports cells has all
    // of them read and checked.
    grid->columns = columns;
    grid->rows = rows;
    *cursor = p;
    return true;
}

// The rectangle must be the one the grid was built over, since cell positions are measured from
// its left and top edges. One cell is enough because each circle is listed in every cell it
// touches.
bool PathObstacleHitPoint(const PathObstacleGrid* grid, const float rect[4], float x, float y) {
    ASSERT_AT(grid && rect, kSrc, 50);
    if (!(rect[0] < x && x < rect[2] && rect[1] < y && y < rect[3])) return false;
    uint32_t column = 0, row = 0;
    // An empty grid has a limit of 0 columns, which CellOf refuses, so the cell array is not
    // touched.
    if (!CellOf(x - rect[0], grid->columns, &column) || !CellOf(rect[3] - y, grid->rows, &row)) return false;
    const PathObstacleCell& cell = grid->cells[row * grid->columns + column];
    for (uint32_t i = 0; i < cell.count; ++i) {
        const PathObstacleEntry& e = grid->entries[cell.first + i];
        const float dx = e.x - x, dy = e.y - y;
        // Compares squares to avoid a root. A point exactly on the circle is not a hit.
        if (e.radius * e.radius > dx * dx + dy * dy) return true;
    }
    return false;
}

// Treats the moving circle as a point and enlarges each obstacle by its radius, then solves for
// the fraction s at which start + s * motion reaches that larger circle.
float PathSweepCircle(const PathObstacleGrid* grid, const float rect[4], Vec2 start, Vec2 motion, float radius,
                      const float bounds[4], Vec2* centre, float* obstacleRadius) {
    ASSERT_AT(grid && rect && bounds && centre && obstacleRadius, kSrc, 60);
    *centre = {INFINITY, INFINITY};
    *obstacleRadius = 0.0f;
    // Without motion there is no contact to report, even from inside an obstacle. This also keeps
    // the divisor a from being 0 for plain zero input.
    if (motion.x == 0.0f && motion.y == 0.0f) return INFINITY;
    if (!grid->columns || !grid->rows) return INFINITY;
    if (!Finite(start.x) || !Finite(start.y) || !Finite(motion.x) || !Finite(motion.y) || !Finite(radius))
        return INFINITY;
    // The walker runs over whole 1024-unit cells from the map's left and top
    // edges, so that its cells are the grid's even when a side of the map is
    // not a multiple of 1024.
    const float area[4] = {rect[0], rect[3] - kPathObstacleCellSize * float(grid->rows),
                           rect[0] + kPathObstacleCellSize * float(grid->columns), rect[3]};
    PartitionWalker walker;
    PartitionWalkerInit(&walker, area, grid->columns, grid->rows);
    if (!PartitionWalkerStartRay(&walker, start, motion, bounds)) return INFINITY;
    const float a = motion.x * motion.x + motion.y * motion.y;
    float best = INFINITY;
    const PathObstacleEntry* hit = nullptr;
    do {
        const PathObstacleCell& cell = grid->cells[uint32_t(walker.row) * grid->columns + uint32_t(walker.column)];
        for (uint32_t i = 0; i < cell.count; ++i) {
            const PathObstacleEntry& e = grid->entries[cell.first + i];
            const Vec2 o = {start.x - e.x, start.y - e.y};
            // The dot product is negative only when the motion leads towards the obstacle's
            // centre. Skipping the rest lets a circle that already overlaps an obstacle move away
            // from it.
            const float t = o.x * motion.x + o.y * motion.y;
            if (t >= 0.0f) continue;  // not approached
            const float reach = radius + e.radius;
            const float gap = (o.x * o.x + o.y * o.y) - reach * reach;
            if (gap < 0.0f) {  // touching already, rounding included
                *centre = {e.x, e.y};
                *obstacleRadius = e.radius;
                return 0.0f;
            }
            // The equation is a * s * s + 2 * t * s + gap = 0, with the factor 2 cancelled. A
            // discriminant of 0 is a mere graze and gives no contact.
            const float disc = t * t - a * gap;
            float time = INFINITY;
            if (disc > 0.0f) {
                // The smaller root is the entry point. From (0, 0) with motion (100, 0) and radius
                // 10, against a circle of radius 20 at (60, 0): t = -6000, gap = 3600 - 900 =
                // 2700, disc = 9000000, so s = (6000 - 3000) / 10000 = 0.3. The centres are then
                // 30 apart, the sum of the radii.
                const float s = (-t - std::sqrt(disc)) / a;
                if (s >= 0.0f) time = s;
            }
            // Strictly smaller, so of two equal contacts the earlier entry stays, and an infinite
            // time never sets hit.
            if (time < best) {
                best = time;
                hit = &e;
            }
        }
        // Tested only after the whole cell, because its entries are not sorted by distance.
        if (hit) break;
    } while (PartitionWalkerNext(&walker));
    if (hit) {
        *centre = {hit->x, hit->y};
        *obstacleRadius = hit->radius;
    }
    return best;
}
