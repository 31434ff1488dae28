// Procedural geometry and solid colours: builders of simple geosets and
// one-part models (box, quad, disc, capped cylinder), flat-colour textures,
// cube textures and materials, and the bounding cylinder of models.
#pragma once
#include <cstdint>

#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/grint.h"

using HGrModel = Handle;
using HGrTextureCube = Handle;

// Fvf 0x0105: position, normal, one texture set.
struct GrBuildVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(GrBuildVertex) == 32, "Fvf 0x0105");

HGrGeoset GrBuildBox(const Vec3& low, const Vec3& high);
HGrGeoset GrBuildQuad(const float rect[4], uint32_t textureMode, float z);
HGrModel  GrBuildQuadModel(const float rect[4], uint32_t textureMode, float z, HGrMaterial material);
HGrModel  GrBuildDiscModel(const Vec3& centre, uint32_t segments, float radius, uint32_t textureMode,
                           HGrMaterial material);
HGrGeoset GrBuildCylinder(const Vec2& centre, const Vec2& zPair, float radius, uint32_t segments);
HGrModel  GrBuildCylinderModel(const Vec2& centre, const Vec2& zPair, float radius, uint32_t segments,
                               HGrMaterial material);
HGrModel  GrBuildModelFromVertices(uint32_t vertexCount, const GrBuildVertex* vertices, uint32_t indexCount,
                                   const uint16_t* indices, HGrMaterial material);

// One compressed 4 x 4 block of the colour 0xAARRGGBB: "DXT1" (8 bytes) for
// alpha 0 and 255, else "DXT5" (16 bytes). Returns the block's byte count.
uint32_t       GrBuildColorBlock(uint32_t color, ImgFormat* format, uint8_t block[16]);
HGrTexture     GrBuildColorTexture(uint32_t color, uint32_t textureFlags);
HGrTexture     GrTexCreateSolid(uint32_t color);
HGrTextureCube GrBuildColorCubeTexture(uint32_t color, uint32_t textureFlags);
HGrMaterial    GrBuildColorMaterial(uint32_t color, uint32_t materialFlags, uint32_t textureFlags);
HGrMaterial    GrBuildColorMaterialDefault(uint32_t color);

void GrBoundModelsCylinder(uint32_t count, const HGrModel* models, const Vec2& centre, float* radius, float zRange[2]);
