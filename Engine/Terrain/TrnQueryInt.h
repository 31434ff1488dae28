// Where rays and segments meet the terrain's surface at full resolution.
// z grows downward: the surface is hit only from above (from the side its
// normal faces); a segment rising through the ground from below passes.
// With creation flag 0x1 the plane z = 0 over the terrain rectangle stops
// falling segments too.
#pragma once
#include "Base/rtl/RtlMath.h"

struct Terrain;

// `direction` is a unit vector; *length (cut to 40000 first) becomes the
// distance to the hit. True on a hit.
bool TrnIntersectRay(const Terrain* terrain, const Vec3& origin, const Vec3& direction, float* length);
// True on a hit, *fraction its position from p0 (0) to p1 (1). On a miss
// *fraction is 0, unless the segment's projection misses the terrain
// rectangle, which leaves it as it was.
bool TrnIntersectSegment(const Terrain* terrain, const Vec3& p0, const Vec3& p1, float* fraction);
bool TrnIntersectSegmentTo(const Terrain* terrain, const Vec3& p0, const Vec3& p1, float* fraction);

// The segment against the plane n . p + d = 0: false when the segment runs
// to the plane's back (n . dir > 0), when both ends lie on one side, or when
// the fraction is below `minimum`.
bool TrnIntersectPlane(const Vec3& n, float d, const Vec3& p0, const Vec3& p1, const Vec3& dir, float minimum,
                       float* fraction);
