// Terrain geometry for other layers: the surface normal at a point, alone
// or averaged over a disc, and the index lists of the geometry handed to
// overlays.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

struct Terrain;

// The terrain triangles (as drawn) under a circle or a convex quadrilateral
// (corners in order), as a geoset of positions for an overlay: the caller's
// geoset and key are replaced only when the geometry changed (*changed 1).
// Nothing under the shape (a radius of 0 included) closes the geoset (none)
// with key 0 and *changed 1. At most 16383 vertices are kept (logged).
void TrnQueryGeoCircle(Terrain* terrain, float x, float y, float radius, Handle* geoset, uint32_t* key,
                       uint32_t* changed);
void TrnQueryGeoQuad(Terrain* terrain, const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, Handle* geoset,
                     uint32_t* key, uint32_t* changed);
// Frees the shared triangle list.
void TrnQueryGeoRelease();

// The unit normal of the surface triangle under (x, y) (clamped to the
// terrain); flat ground gives (0, 0, -1).
void TrnQueryNormal(const Terrain* terrain, const Vec2& point, Vec3* normal);
// The normal averaged over the disc, each sample's normal weighted by
// 1 - d^2 / r^2; below a radius of 96 it is TrnQueryNormal. The radius must
// be 0 or more and the disc's square must overlap the terrain rectangle
// (caller errors).
void TrnQueryNormalAvg(const Terrain* terrain, const Vec2& point, float radius, Vec3* normal);
// A new array (MemFree) of the indices 0 .. n - 1, rounded up to an even
// count; n from 1 to 16383 (caller error otherwise).
uint16_t* TrnQueryGeoIndices(uint32_t n);
