// The map's questions about the ground of the installed map: the altitude
// under a point (on the ground or on a prop's walkable surface), the
// terrain's own altitude, segment hits, the line profile and the surface
// normal. z grows downward, so an altitude is the smallest z found. Without
// an installed map every query answers as if nothing was found.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

struct PathPoint;

// The altitude over a disc of `radius` at the point, on its plane; the
// normal (optional) of the ground there ((0, 0, -1) on a prop plane). A
// point outside the map rectangle is logged and moved inside it; a negative
// radius counts as 0. False when the terrain (or the prop surface of the
// point's plane) has no surface there; the altitude is then the terrain's,
// or 0.
bool  MapQueryAltitude(const PathPoint& point, float* altitude, float radius, Vec3* normal);
float MapGetAltitude(const PathPoint& point, float radius);
// The terrain's altitude over the disc; 0 (logged) where it has none.
float MapGetTerrainAltitude(const Vec2& point, float radius);
// The segment against the terrain: true on a hit, *fraction (0 at a, 1 at
// b) where.
bool  MapIntersectTerrain(const Vec3& a, const Vec3& b, float* fraction);
// The ground's profile from start to end in the map plane, as drawn.
bool  MapQueryTerrainLine(const Vec2& start, const Vec2& end, Array<Vec3>* out);
// (0, 0, -1) on a prop plane, else the terrain's normal averaged over the
// disc.
void  MapGetSurfaceNormal(const PathPoint& point, Vec3* normal, float radius);
