// Surface format layouts: bits per pixel, compressed blocks, pitch and level
// sizes, in the layout Direct3D gives a locked surface (rows packed at the
// pitch; a compressed surface is locked as rows of 4 x 4 blocks).
#pragma once

#include "Platform/Gfx/GfxTypes.h"

#include <cstdint>

struct GfxFormatInfo {
    D3DFORMAT format;
    const char* name;
    uint8_t bitsPerPixel;   // for block formats: per pixel of a full block
    uint8_t blockBytes;     // 0 for formats without blocks
    bool alpha;
    bool depth;
    bool stencil;
};

// The layout of a format, or null for a format this device does not know.
const GfxFormatInfo* GfxFormatFind(D3DFORMAT format);

inline bool GfxFormatIsBlock(const GfxFormatInfo& f) { return f.blockBytes != 0; }

inline uint32_t GfxLevelDim(uint32_t size, uint32_t level) {
    const uint32_t s = level < 32 ? size >> level : 0;
    return s ? s : 1;
}

// Levels of a full chain down to 1 x 1 (what a level count of 0 asks for).
uint32_t GfxFullLevelCount(uint32_t width, uint32_t height);

// Bytes from one row of pixels (or of blocks) to the next, and the number of
// such rows, of a surface of the given size.
uint32_t GfxFormatPitch(const GfxFormatInfo& f, uint32_t width);
uint32_t GfxFormatRows(const GfxFormatInfo& f, uint32_t height);
inline uint64_t GfxFormatSurfaceBytes(const GfxFormatInfo& f, uint32_t width, uint32_t height) {
    return uint64_t(GfxFormatPitch(f, width)) * GfxFormatRows(f, height);
}
