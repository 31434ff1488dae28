// Geometry of the world map's fixed layers, in the drawing plane (x right, y
// up, map units: a map point (x, y) is drawn at (x, -y)): grids of textured
// quads (base and overview pictures, the map window's picture layer), the
// dark border ring around a continent and single quads (clouds, haze, grain).
// Every model's transform is the identity. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Gr/grint.h"

using HGrModel = Handle;
using HGrMaterial = Handle;
using HGrGeoset = Handle;

// Plane rectangle; bottom < top.
struct GmMapPlaneRect {
    float left, bottom, right, top;
};

// Vertex of format 257: position and one texture coordinate pair.
struct GmMapQuadVertex {
    float x, y, z, u, v;
};
static_assert(sizeof(GmMapQuadVertex) == 20);

enum : uint32_t {
    GM_MAP_QUAD_FVF = 0x101,
    GM_MAP_BORDER_VERTICES = 16,
    GM_MAP_BORDER_INDICES = 48,
    GM_MAP_BORDER_RAMP = 32,  // texels of the ramp's edge
};

// The four vertices of cell (column, row) of a grid over `rect` of textures
// of w x h texels (shrink: neighbouring cells share their border texel).
void     GmMapGridCell(const GmMapPlaneRect& rect, uint32_t columns, uint32_t w, uint32_t h, bool shrink,
                       uint32_t column, uint32_t row, GmMapQuadVertex out[4]);
// One part per cell, row-major, each with its material.
HGrModel GmMapGridModel(const GmMapPlaneRect& rect, uint32_t columns, uint32_t rows, uint32_t w, uint32_t h,
                        bool shrink, const HGrMaterial* materials);

// The ring between `outer` and `inner` (the ramp's first row) fading inwards
// over `band` map units.
void     GmMapBorderRing(const GmMapPlaneRect& inner, const GmMapPlaneRect& outer, float band,
                         GmMapQuadVertex vertices[GM_MAP_BORDER_VERTICES], uint16_t indices[GM_MAP_BORDER_INDICES]);
HGrModel GmMapBorderModel(const GmMapPlaneRect& inner, const GmMapPlaneRect& outer, float band);
void     GmMapBorderReshape(HGrModel border, const GmMapPlaneRect& inner, const GmMapPlaneRect& outer, float band);

// One quad over `rect` with texture coordinates (0, 0) at its top-left and
// (u, v) at its bottom-right.
HGrModel GmMapTileViewQuadModel(const GmMapPlaneRect& rect, float u, float v, HGrMaterial material);
