// Textures: the engine's CPU-side pixels behind HGrTexture handles, handed to
// the back ends through the texture callbacks (slots 30-37) on request.
// Creation from pixels, empty editable textures and render targets; files
// shared by path and loaded over several frames; edits applied at once or
// queued on the texture; the back-end callbacks.
#pragma once
#include <cstdint>

#include "Engine/Gr/grint.h"
#include "Engine/Img/ImgBltRect.h"
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgMem.h"

// Texture flags.
enum : uint32_t {
    GR_TEXTURE_ADOPT = 0x1,            // creation only: the texture takes the caller's storage
    GR_TEXTURE_KEEP_PIXELS = 0x2,      // pixels are never discarded (set with 0x40)
    GR_TEXTURE_CURSOR = 0x4,           // mouse cursor: exactly 32 x 32, one level
    GR_TEXTURE_SKIP_LESS = 0x8,        // back end: one level less than its base skip
    GR_TEXTURE_NO_SKIP = 0x10,         // back end: never skip levels (set with 0x20)
    GR_TEXTURE_SINGLE_LEVEL = 0x20,    // one level, no mip chain
    GR_TEXTURE_EDITABLE = 0x40,        // edits allowed, one handle object per duplicate
    GR_TEXTURE_NO_DXT1_FALLBACK = 0x80,
    GR_TEXTURE_HONOUR_LEVELS = 0x100,  // keep the caller's level count
    GR_TEXTURE_PRELOAD = 0x200,        // back end: high priority, preload
    GR_TEXTURE_RENDER_TARGET = 0x10000,
    GR_TEXTURE_DISCARDABLE = 0x20000,  // CPU pixels may go after upload, reloaded from the file
};

// Texture kinds as GetKind answers them.
enum : uint32_t { GR_TEXTURE_KIND_2D = 0, GR_TEXTURE_KIND_CUBE = 2 };

class CIGrTexture;
class CIGrTextureRef;
using HGrTextureCube = Handle;

// ------------------------------------------------------------------ creation
HGrTexture      GrTextureCreate(ImgLevels* storage, ImgFormat format, const ImgSize& size, uint32_t levelCount,
                                uint32_t flags);
// As GrTextureCreate; the object behind the handle, with one reference for
// the caller (engine-internal users).
CIGrTextureRef* IGrTextureCreate(ImgLevels* storage, ImgFormat format, const ImgSize& size, uint32_t levelCount,
                                 uint32_t flags);
HGrTexture      GrTextureCreateEmpty(ImgFormat format, const ImgSize& size, uint32_t levelCount, uint32_t flags);
HGrTexture      GrTextureCreateRenderTarget(const ImgSize& size, uint32_t alpha);
HGrTexture      GrTextureCreateRenderTargetEx(const ImgSize& size, ImgFormat format, uint32_t extra);
void            GrTextureSetRenderTargetInfo(HGrTexture texture, const ImgSize& size, ImgFormat format);
HGrTexture      GrTextureDuplicateHandle(HGrTexture texture);
// A handle on a CIGrTextureRef ("HGrTexture", interactive thread only).
HGrTexture      GrTextureRefMakeHandle(CIGrTextureRef* ref);

// Files: shared by (path, single-level flag); never fails for a valid path.
HGrTexture GrTextureCreateFromFile(const char16_t* path, uint32_t flags);

// ------------------------------------------------------ handles and objects
CIGrTextureRef* GrTextureRefFromHandle(HGrTexture texture);
CIGrTexture*    GrTextureFromHandle(HGrTexture texture);
uint32_t        GrTextureGetId(HGrTexture texture);
// The texture object behind a handle as the id object it is.
GrIdObject*     GrTextureIdObject(HGrTexture texture);
// Forwarders of the object behind a handle.
void     GrTextureRefPrepare(CIGrTextureRef* ref);
uint32_t GrTextureRefGetKind(CIGrTextureRef* ref);
uint32_t GrTextureRefIsReady(CIGrTextureRef* ref);
CIGrTexture* GrTextureRefGetTexture(CIGrTextureRef* ref);
// Copy-on-write clones made so far (materials compare it).
uint32_t GrTextureGetCloneCount();
// Finishes the file read and the queued edits of a texture the device is
// about to use (the cursor).
void     GrTexturePrepareForced(GrIdObject* texture);
// Live 2-D texture objects, for diagnosis and tests.
uint32_t GrTextureLiveCount();

// ------------------------------------------------------------------ editing
void     GrTextureBltRect(HGrTexture target, const ImgPoint& targetPoint, HGrTexture source, const ImgRect& sourceRect,
                          uint32_t sourceLevel, uint32_t flags);
void     GrTextureBlt(HGrTexture target, const ImgPoint& targetPoint, HGrTexture source, uint32_t flags);
void     GrTextureAdjustColors(HGrTexture texture, float brightness, float contrast, float hue, float saturation,
                               float value);
void     GrTextureUnpack(HGrTexture texture, uint32_t mode);
void     GrTextureRemoveLevel(HGrTexture texture, uint32_t notify);
uint32_t GrTextureSampleAlpha(HGrTexture texture, float u, float v, uint32_t level);
// The value 0..255 of the texel at the fractional position (u, v) of a level
// (limited to the last one), loading the pixels when needed: the alpha of a
// "DXT5" level, the byte of a one-byte format; 0 without pixels.
uint32_t GrTextureReadTexel(HGrTexture texture, float u, float v, uint32_t level);
void     GrTextureSetThrottle(uint32_t on);
// End of frame (the device): file pump, then queued edits within the budget.
void     GrTextureUpdate();
void     GrTextureResetWork();
// Hands every dirty rectangle to the devices holding the texture.
void     GrTextureFlushDirty();
// The frame's work counter and budget (diagnosis and tests).
uint32_t GrTextureGetWork();

// ------------------------------------------------------- back-end callbacks
void     DdiTextureDiscardPixels(uint32_t id);
void     DdiTextureBlt(uint32_t id, void* pixels, const DdiTextureLevel* target);
void     DdiTextureBltRect(uint32_t id, uint8_t* const* levels, uint32_t format, const uint32_t point[2],
                           const uint32_t size[2], const uint32_t* pitches, const uint32_t rect[4],
                           uint32_t levelCount);
void     DdiTextureGetLevelInfo(uint32_t id, uint32_t size[2], uint32_t* levelCount, uint32_t* flags);
uint32_t DdiTextureGetFormat(uint32_t id, uint32_t alternative, uint32_t* format, uint32_t* bitsPerPixel);
uint32_t DdiTextureGetKind(uint32_t id);
uint32_t DdiTextureIsValid(uint32_t id);
// The format alternative n of a texture format (n = 0 the format itself);
// IMG_FMT_NONE after the last one.
ImgFormat GrTextureFormatAlternative(ImgFormat format, uint32_t n);
