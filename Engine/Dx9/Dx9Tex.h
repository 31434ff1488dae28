// The texture manager of the Direct3D 9 back end: engine texture ids made
// into Direct3D textures on first use in the best supported format, the
// recently-used list, and the per-frame trade of top mip levels against the
// device's video memory budget.
#pragma once
#include <cstdint>

#include "Platform/Gfx/GfxTypes.h"

struct Dx9Device;
class GfxBaseTexture;
class GfxTexture;
class GfxSurface;

constexpr uint32_t DX9_IMG_FORMATS = 23;
constexpr uint32_t DX9_IMG_NONE = 23;

// Texture flags of the engine.
enum : uint32_t {
    DX9_TEX_ONE_LESS = 0x8, DX9_TEX_KEEP_LEVELS = 0x10, DX9_TEX_NO_LEVEL_CHANGES = 0x20, DX9_TEX_REAL_ALPHA = 0x80,
    DX9_TEX_HIGH_PRIORITY = 0x200, DX9_TEX_RENDER_TARGET = 0x10000, DX9_TEX_DISCARD_PIXELS = 0x20000,
};

struct Dx9TexRecord {
    GfxBaseTexture* texture;
    GfxTexture*     twin;       // system-memory copy
    Dx9Device*      device;
    float           distance;
    uint32_t        pool;       // 1 managed, 0 default
    uint32_t        width, height, flags;
    uint32_t        format;     // ImgFormat, 23 none chosen
    uint32_t        bits;
    uint32_t        lastUsed;
    uint32_t        levels, lod;
    uint32_t        id;
    uint32_t        kind;       // 0 2D, 1 volume, 2 cube
    uint32_t        memory;
    Dx9TexRecord*   prev;       // recently-used list
    Dx9TexRecord*   next;
};

D3DFORMAT Dx9ImgFormatToD3D(uint32_t imgFormat);
// Bytes of a surface of the format (0 for depth and unknown formats).
uint64_t  Dx9SurfaceBytes(D3DFORMAT format, uint32_t width, uint32_t height);
uint32_t  Dx9TexMemorySize(uint32_t width, uint32_t height, uint32_t bits, uint32_t levels, uint32_t lod);

void          Dx9TexBuildFormatMasks(Dx9Device* device);
void          Dx9TexRecreate(Dx9Device* device);
void          Dx9TexReleaseAll(Dx9Device* device, bool all);
Dx9TexRecord* Dx9TexGet(Dx9Device* device, uint32_t id);
Dx9TexRecord* Dx9TexFind(const Dx9Device* device, uint32_t id);
void          Dx9TexBind(Dx9Device* device, uint32_t count, const int32_t* ids, float distance);
void          Dx9TexSetDetail(Dx9Device* device, uint32_t levels);
// Level 0 of a texture for render targets and read-back; answers 0 with a
// surface (released by the caller), or 2, 3, 7, 8.
uint32_t      Dx9TexSurface(Dx9Device* device, uint32_t id, bool readable, bool renderTarget, uint32_t* format,
                            uint32_t* width, uint32_t* height, GfxSurface** surface);
void          Dx9TexSize(Dx9Device* device, uint32_t id, uint32_t* width, uint32_t* height);
void          Dx9TexEndFrame(Dx9Device* device, uint64_t estimate);
