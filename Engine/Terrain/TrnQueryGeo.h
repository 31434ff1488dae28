// Terrain geometry for other layers: the surface normal at a point, alone
// or averaged over a disc, and the index lists of the geometry handed to
// overlays.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

struct Terrain;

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
