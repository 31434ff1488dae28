// The radar's small graphics helpers: materials over archive textures,
// quads and placements of the models its parts draw.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/Frame.h"

// A one-stage material over the texture of an archive file (null when the
// texture cannot be made).
Handle CompassMaterial(uint32_t textureFile, uint32_t textureFlags, int32_t op, uint32_t stageFlags,
                       uint32_t materialFlags, uint32_t sortValue);
// A quad model from (x0, y0) to (x1, y1), on render layer 6 (the frames'
// layer), tagged as frame content: texture coordinates 0..1 (mode 1), or
// -1..1 for the parts whose texture transform centres them (mode 0). Takes
// its own reference to the material; null without one.
Handle CompassQuad(float x0, float y0, float x1, float y1, Handle material, uint32_t textureMode = 1);
// Places a model of the frame's content in frame units: translate (x, y),
// rotate by `angle` about (0, 0, -1), scale uniformly by s. The frame keeps
// its own drawing transform under it. A model the content does not hold yet
// (made since the last content build) is left alone: the next build places
// it.
void   CompassPlace(FrameId frame, Handle model, float x, float y, float s, float angle = 0);
// The same with the transform's rows given.
void   CompassPlaceRows(FrameId frame, Handle model, const float rows[3][4]);
bool   CompassFrameHolds(FrameId frame, Handle model);
// Texture-transform slot `slot` of the model: three rows and a uniform scale.
void   CompassTexRows(Handle model, uint32_t slot, const float r0[4], const float r1[4], const float r2[4],
                      float scale);
// The model's colour (ARGB).
void   CompassColor(Handle model, uint32_t argb);
void   CompassRelease(Handle* h);

constexpr uint32_t COMPASS_MATERIAL_FLAGS = 992;
