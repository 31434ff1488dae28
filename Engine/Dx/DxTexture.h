// The Direct3D 8 textures of a device: one DxTexture per engine texture id,
// created on first use from the engine's pixels in the first format the
// device holds, counted per frame, and kept inside the device's texture
// budget by raising or lowering each texture's level skip.
#pragma once
#include <cstdint>

struct DxDevice;
class GfxBaseTexture;
class GfxTexture;
class GfxSurface;

struct DxTexture {
    GfxBaseTexture* texture;     // GfxTexture or GfxCubeTexture; null when creation failed or released
    GfxTexture*     systemCopy;  // system-memory copy (render targets, default-pool updates)
    DxDevice*       device;
    float           priority;
    uint32_t        pool;  // 1 managed, 0 default (render targets)
    uint32_t        width, height;
    uint32_t        flags;
    uint32_t        format;  // ImgFormat, 23 while none
    uint32_t        bitsPerPixel;
    uint32_t        lastFrame;
    uint32_t        levels;
    uint32_t        lod;
    uint32_t        id;
    uint32_t        kind;  // 0 two-dimensional, 2 cube
    uint32_t        bytes;
    DxTexture*      prev;  // the device's use list, least recently used first
    DxTexture*      next;
};

// Engine texture flags read here.
enum : uint32_t {
    DX_TEX_LOD_ONE_LESS = 0x8,
    DX_TEX_NO_LOD = 0x10,
    DX_TEX_KEEP = 0x20,
    DX_TEX_NO_DXT1 = 0x80,
    DX_TEX_PRELOAD = 0x200,
    DX_TEX_RENDER_TARGET = 0x10000,
    DX_TEX_DISCARD_PIXELS = 0x20000,
};

// The Direct3D format of an image format (0 for none) and whether it has alpha.
uint32_t DxSurfaceFormat(uint32_t imgFormat);
uint32_t DxFormatHasAlpha(uint32_t imgFormat);
// Bytes of a texture at a level skip (shared with the Direct3D 9 back end's rule).
uint32_t DxTextureBytesAtLod(const DxTexture* texture, uint32_t skip);

DxTexture* DxTextureCreate(DxDevice* device, uint32_t id);
void       DxTextureDestroy(DxTexture* texture);
void       DxTextureReleaseObjects(DxTexture* texture);
void       DxTexturesRelease(DxDevice* device, bool all);
void       DxTexturesRecreate(DxDevice* device);
void       DxTextureBuildFormatMasks(DxDevice* device);
// The id's texture, created when it has none (null for id 0 or no device).
DxTexture* DxTextureFind(DxDevice* device, uint32_t id, bool create);
void       DxTextureTouch(DxTexture* texture);
void       DxTextureBind(DxTexture* texture, uint32_t stage, float priority);
void       DxSetStageTextures(DxDevice* device, uint32_t count, const int32_t* ids, float priority);
void       DxUnbindStageTextures(DxDevice* device);
uint32_t   DxTextureSetLod(DxTexture* texture, uint32_t lod);
void       DxSetTextureLodBase(DxDevice* device, uint32_t base);
void       DxTextureManageBudget(DxDevice* device, uint64_t surfaceBytes);
uint32_t   DxTextureGetSize(DxDevice* device, uint32_t id, uint32_t size[2]);
uint32_t   DxTextureGetRenderSurface(DxDevice* device, uint32_t id, uint32_t readBack, uint32_t requireTarget,
                                     uint32_t* format, uint32_t size[2], GfxSurface** surface);
uint32_t   DxTextureGetSurface(DxTexture* texture, uint32_t readBack, GfxSurface** surface);
void       DxTextureUpdateRect(DxTexture* texture, const uint32_t rect[4]);
