// Frame models: the few kinds of graphics-engine model the frame system
// builds (a textured quad, a texel rectangle of an image file, a nine-slice
// bordered image, a dashed outline) and the cache of image-file textures
// they share. Every model has one part (one geoset, one material), vertices
// of position and one texture coordinate, owner tag 'frme', graphics layer 6
// and the identity transform; the caller owns the returned handle.
#pragma once
#include <cstdint>

#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"

// {x0, y0, x1, y1} in UI units; y grows upwards, texture v downwards.
struct FrameModelRect {
    float x0, y0, x1, y1;
};
// {left, bottom, right, top} border widths in UI units.
struct FrameModelBorders {
    float left, bottom, right, top;
};

constexpr uint32_t FRAME_MODEL_TAG = 0x66726D65;  // 'frme'
constexpr uint32_t FRAME_MODEL_LAYER = 6;
constexpr uint32_t FRAME_MODEL_TEXTURE_FLAGS = 48;
// The material flags of every material the frame models make (992: no depth
// test or writes, no face culling, no fog, no multisampling). The flags a
// caller hands the image-file builders are the stage flags of the one stage.
constexpr uint32_t FRAME_MODEL_MATERIAL_FLAGS = 0x3E0;

HGrModel    FrameModelQuad(const FrameModelRect& r, float ua, float va, float ub, float vb, HGrMaterial material);
HGrMaterial FrameModelFileMaterial(const char16_t* path, int32_t stageOp, uint32_t stageFlags);
HGrModel    FrameModelImageFile(const FrameModelRect& r, const char16_t* path, uint32_t w, uint32_t h, uint32_t sx,
                                uint32_t sy, uint32_t sw, uint32_t sh, int32_t stageOp, uint32_t stageFlags);
HGrModel    FrameModelBorderImage(const FrameModelRect& r, const FrameModelBorders& b, const char16_t* path, uint32_t w,
                                  uint32_t h, int32_t stageOp, uint32_t stageFlags);
HGrTexture  FrameModelPatternTexture(uint32_t pattern, uint32_t argb);
HGrModel    FrameModelOutline(const FrameModelRect& r, uint32_t argb, uint32_t pattern);

// The cached texture of an image file (a borrowed handle, valid until the
// cache is flushed). A path the engine cannot take gets a logged error and a
// one-colour texture, so the UI goes on without it.
HGrTexture FrameImageFileCache(const char16_t* path);
uint32_t   FrameImageFileCacheCount();
void       FrameModelFlushCache();
void       FrameFlushImageCache();

// The nine-slice grid along one axis: the four edge positions and their
// texture coordinates (t in texture order: low-y edge first, not reversed).
void FrameModelNineSliceAxis(float p0, float p1, float lo, float hi, uint32_t size, float pos[4], float tex[4]);
