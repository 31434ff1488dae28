// The terrain flood: the walkable ground of plane 0, derived from the
// terrain's height samples when a map is expanded. A grid of 96-unit cells of
// two triangles each is laid over the samples, each triangle classed by its
// slope, the walkable triangles flooded from the seed points, the outlines of
// the flooded area traced into closed loops, simplified, and handed to the
// path map builder as the walls of plane 0. Cells crossed by link segments
// and cells holding seeds are protected: the flood always passes them and
// the simplification never cuts across them.
//
// Everything here comes from downloaded map data, so a flood that cannot
// finish (a trace that loses its way, a degenerate wall) fails with the
// reason logged and never stops the process.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Path/PathBuild.h"

struct PathWorld;

constexpr float kPathFloodCell = 96.0f;
constexpr float kPathFloodInvCell = 0.010416667f;  // 1/96 in single precision

// Triangle flags.
enum : uint32_t {
    PATH_FLOOD_BLOCKED = 0x01,
    PATH_FLOOD_STEEP = 0x02,
    PATH_FLOOD_FLOODED = 0x04,
    PATH_FLOOD_PROTECTED = 0x10,
    PATH_FLOOD_NEAR_PROTECTED = 0x20,
    PATH_FLOOD_LOOP_END = 0x40,  // the record that ends a loop
};

struct PathFloodTriangle {
    float    angle;  // slope in radians, 0 on level ground
    uint32_t flags;
};

namespace IPath {
// One boundary edge between a flooded and an unflooded triangle, oriented so
// that the flooded triangle lies on its right.
struct TraceEdge {
    int32_t    c0, r0, c1, r1;  // start and end lattice points (column, row)
    uint32_t   dir;             // direction code 0..5
    uint32_t   triangle;        // the flooded triangle it borders
    TraceEdge* next;            // hash chain
    bool       removed;
};
}  // namespace IPath

struct PathFloodPoint {
    float    x, y;
    uint32_t flags;
};

// The state of one flood: the triangle grid of (nx + 2) x (ny + 2) cells whose
// top-left corner is (x0 - 96, y1 + 96), two triangles a cell (the top-left
// half first), row by row from the top.
struct PathFlood {
    uint32_t nx = 0, ny = 0;
    uint32_t columns = 0, rows = 0;
    float    left = 0, top = 0;  // the grid's top-left corner
    float    flatLimit = 0, steepLimit = 0, stepLimit = 0;
    bool     flatAboveZero = false;
    Array<PathFloodTriangle> triangles{4096};
    Array<uint32_t>          queue{1024};
    Array<IPath::TraceEdge>  edges{1024};
    Array<IPath::TraceEdge*> hash{256};
    Array<PathFloodPoint>    loops{256};  // the current seed's loops, each closed by an end record
    const char*              failure = nullptr;

    uint32_t Index(uint32_t c, uint32_t r, uint32_t half) const { return 2 * (r * columns + c) + half; }
};

// Sets up the grid and classifies, protects and borders it: steps 1 to 4 of
// the run. False (with `failure` set) on an odd link point count.
bool PathFloodPrepare(PathFlood* flood, uint32_t buildWord, uint32_t nx, uint32_t ny, const float* heights,
                      Vec2 corner, uint32_t seedCount, const Vec2* seeds, uint32_t linkCount, const Vec2* links);
// Floods from one seed; triangles flooded for earlier seeds stay flooded.
// False when the seed lies outside the grid.
bool PathFloodFill(PathFlood* flood, Vec2 seed);
// Traces and simplifies the outlines of everything flooded so far into
// flood->loops and appends their walls to `out`.
bool PathFloodTrace(PathFlood* flood, Array<PathBuildSegment>* out);
// Simplifies one closed loop (its last point repeats the first) in place;
// a loop left with fewer than four points is emptied.
void PathFloodSimplify(const PathFlood* flood, Array<PathFloodPoint>* loop);
// The fixed shuffle of the finished wall list.
void PathFloodShuffle(Array<PathBuildSegment>* segments);

// The whole flood: appends the walls of plane 0 to `out`. False with the
// reason logged when the flood cannot be finished.
bool PathFloodRun(uint32_t buildWord, const uint32_t size[2], const float* heights, Vec2 corner, uint32_t seedCount,
                  const Vec2* seeds, uint32_t linkCount, const Vec2* links, Array<PathBuildSegment>* out);

// The walkability grid of the terrain overlay: 96-unit cells over the map
// rectangle, 1 where plane 0 does not cover the cell, 0 where it does.
// Trapezoids reaching outside the rectangle are clipped to it. False (with
// nothing written) when the world has no plane.
bool PathRasterize(const PathWorld* world, uint32_t size[2], Array<uint8_t>* out);
