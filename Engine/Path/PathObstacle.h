// The small circular obstacles of a map (trunks, rocks: the ground cover's
// models), kept apart from the path maps' walls in a coarse grid of
// 1024 x 1024-unit cells over the map rectangle. Column c covers x from
// x0 + 1024c to x0 + 1024(c + 1); row r covers y from y1 - 1024(r + 1) to
// y1 - 1024r (rows count from the top). A circle is stored once in every
// cell its square, widened by 100 units, touches, so that a point test looks
// at one cell and a sweep may stop after the first cell that gives a contact.
//
// Built once when the Path chunk is expanded, stored as its sub-chunk 13,
// read back at import and never changed while the map is loaded. Queries
// allocate nothing.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

struct ZnCollectRecord;

constexpr float    kPathObstacleCellSize = 1024.0f;
constexpr uint32_t kPathObstacleSubChunk = 13;
constexpr uint32_t kPathObstacleCellLimit = 255;     // entries of one cell (a byte in the file)
constexpr uint32_t kPathObstacleEntryLimit = 65535;  // entries of the grid (16 bits in the file)

struct PathObstacleEntry {
    float x, y, radius;
};
static_assert(sizeof(PathObstacleEntry) == 12);

// A cell's run of entries: entries[first] .. entries[first + count - 1].
struct PathObstacleCell {
    uint32_t count;
    uint32_t first;
};

struct PathObstacleGrid {
    uint32_t columns = 0, rows = 0;
    Array<PathObstacleCell>  cells{64};    // columns x rows, row-major, row 0 at the top
    Array<PathObstacleEntry> entries{64};

    PathObstacleGrid() = default;
    PathObstacleGrid(const PathObstacleGrid&) = delete;
    PathObstacleGrid& operator=(const PathObstacleGrid&) = delete;
};

PathObstacleGrid* PathObstacleGridCreate();
void PathObstacleGridDestroy(PathObstacleGrid* grid);
// Back to 0 x 0 cells and no entries.
void PathObstacleGridClear(PathObstacleGrid* grid);

// Builds the grid over the map rectangle {x0, y0, x1, y1} from every record
// whose radius is not 0. Records with a negative or non-finite radius or
// position are left out with a log, as is every circle that would take one
// of its cells past 255 entries or the grid past 65 535 (the file's limits).
// Returns the number of records left out.
uint32_t PathObstacleBuild(const float rect[4], uint32_t count, const ZnCollectRecord* records,
                           PathObstacleGrid* grid);

// Appends the body of sub-chunk 13 (its header is the caller's).
void PathObstacleWrite(const PathObstacleGrid* grid, Array<uint8_t>* out);

// Reads the body of sub-chunk 13 from *cursor, never past end. False, with a
// log and an empty grid, when it runs past the end or holds a cell whose run
// leaves the entries, or an entry that is not finite or has a negative
// radius; the cursor then stays where it was.
bool PathObstacleRead(PathObstacleGrid* grid, const uint8_t** cursor, const uint8_t* end);

// True when (x, y) lies strictly inside the map rectangle and strictly inside
// an obstacle circle of its cell.
bool PathObstacleHitPoint(const PathObstacleGrid* grid, const float rect[4], float x, float y);

// The fraction of the motion `motion` at which a circle of radius `radius`
// moving from `start` first touches an obstacle: 0 when it touches one
// already while moving towards it, +infinity when it touches none. Only the
// cells covering `bounds` ({x0, y0, x1, y1}) are searched, in the order the
// motion crosses them, stopping after the first cell that gives a contact.
// `centre` and `obstacleRadius` name the obstacle touched ((+inf, +inf) and
// 0 when none).
float PathSweepCircle(const PathObstacleGrid* grid, const float rect[4], Vec2 start, Vec2 motion, float radius,
                      const float bounds[4], Vec2* centre, float* obstacleRadius);
