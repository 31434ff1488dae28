// The terrain's altitude over a disc: the smallest z (the highest ground,
// z growing downward) of the surface inside a circle, and the mean normal
// of the triangles that meet it.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"
#include "Engine/Services/MapIter.h"

struct Terrain;

struct TrnDisc {
    float x, y, radius;
};

// Full resolution. Radii below 1 (a point query gives 0) are raised to 1; a
// negative radius is a caller error. True when any triangle met the disc;
// otherwise the altitude is 0 and the normal (0, 0, 0). With creation flag
// 0x1 the result never lies below z = 0 (then with normal (0, 0, -1)).
bool TrnQueryAltitude(const Terrain* terrain, const TrnDisc& disc, float* altitude, Vec3* normal);

// The same on the mesh as drawn: chunks with a record answer from their
// drawing tree (after the update has finished the chunk's pending work),
// the others at full resolution. Smallest z only.
bool TrnQueryAltitudeLod(Terrain* terrain, const TrnDisc& disc, float* altitude);

// The disc's square clipped to the terrain rectangle as the rectangle of
// sample cells [i0, i1) x [j0, j1) and of chunks it touches; false when the
// clipped square is empty.
bool TrnDiscRects(const Terrain* terrain, const TrnDisc& disc, MapIterRect* cells, MapIterRect* chunks);

// What one triangle adds to a disc query: flag 1 the smallest z of the
// triangle inside the circle into *lowest, flag 2 the triangle's normal
// (unnormalised) into *normalSum. Vertices are relative to the disc's
// centre in x and y; z as it is. True when the triangle met the disc.
constexpr uint32_t kTrnDiscLowest = 1;
constexpr uint32_t kTrnDiscNormal = 2;
bool TrnDiscTriangle(const Vec3& a, const Vec3& b, const Vec3& c, float radius, uint32_t flags, float* lowest,
                     Vec3* normalSum);
// The lowest point of the plane n . p + d = 0 on the circle of `radius`
// around the origin (n not horizontal).
Vec3 TrnDiscPlaneLowest(const Vec3& n, float d, float radius);
