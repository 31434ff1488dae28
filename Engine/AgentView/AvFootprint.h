// Footprints and the travelled trail. Each step a character view reports
// stamps a small print lying on the terrain, cut along the terrain's
// triangles; prints are gathered per 3072-unit square tile of the map into
// one dynamic geometry each (a ring of 512 vertices, the oldest prints going
// first), the 3 x 3 tiles around the camera are drawn, and beyond 256 tiles
// the least recently used one goes. The trail is a coarse grid over the map
// holding the followed character's path as scattered points (at least 1152
// units apart), read by the map window.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

template <class T> struct Array;
struct HandleRecord;

void AvFootprintInit();
void AvFootprintShutdown();
// A print of a kind (0..3: 0 and 1 take the texture's right half, 2 and 3
// its left; 1 and 3 are mirrored) at the foot's position on the ground point
// (x, y and the plane in z), along the step direction, sized by `scale`.
void AvFootprintStamp(const Vec3& ground, const Vec3& foot, const Vec2& direction, float scale, uint32_t kind);
void AvFootprintDraw(Array<HandleRecord*>* drawList);
void AvFootprintMarkTrail(const Vec3& position);
// The trail grid's cells (0 empty, else 0x8000 | fy << 6 | fx), row by row.
const uint16_t* AvFootprintGetTrail(uint32_t* columns, uint32_t* rows);
// A trail cell's point in map units.
Vec2 AvFootprintTrailPoint(uint32_t column, uint32_t row, uint16_t cell);

// What the checks read: the tiles by most recent use (x, y pairs), and of
// one tile its prints, vertices, ring position and indices.
struct AvFootprintTileInfo {
    int32_t  x, y;
    uint32_t prints, vertices, ringPosition, indices;
    float    zLow, zHigh;
};
uint32_t AvFootprintTileCount();
bool     AvFootprintGetTile(int32_t x, int32_t y, AvFootprintTileInfo* out);
void     AvFootprintGetTileOrder(int32_t* xy, uint32_t capacity);
// The vertices of a tile's ring and its indices, for the checks of the cut:
// AvFootprintVertexFloats() floats each, the position first and u, v last
// (the shader path has the ground normal and the two tangents between).
void     AvFootprintGetTileGeometry(int32_t x, int32_t y, const float** vertices, const uint16_t** indices);
uint32_t AvFootprintVertexFloats();
// 1 when the prints are drawn by the built-in technique (devices with pixel
// and vertex programs that draw techniques), 0 on the fixed path.
bool     AvFootprintUsesShaders();
// Every print call, for tests: called with the arguments before any check.
using AvFootprintObserver = void (*)(const Vec3& ground, const Vec3& foot, const Vec2& direction, float scale,
                                     uint32_t kind);
void AvFootprintSetObserver(AvFootprintObserver observer);
