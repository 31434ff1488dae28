// The terrain's profile along a line in the map plane, as it is drawn: one
// point wherever the line crosses an edge of the triangles of the chunks'
// current level of detail.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

struct Terrain;

// True when the line meets the terrain and its walk ended normally. The
// output always receives at least two points: without any, the line's two
// ends at height 0. A walk that has not left a chunk after 1000 steps ends
// the profile there (logged) and gives false.
bool TrnQueryLineProfile(const Terrain* terrain, const Vec2& start, const Vec2& end, Array<Vec3>* out);
// Frees the shared point array.
void TrnQueryLineRelease();
