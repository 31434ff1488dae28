// Surface format layouts.
#include "Platform/Gfx/GfxFormat.h"

namespace {
// Holds a table of format layouts and the arithmetic that turns a width into bytes per row and a
// height into a number of rows. GfxFormatFind hands out pointers into the constant table, so they
// last as long as the program and nobody frees them. The pitch and row functions take such an
// entry and have to agree on what a row is: a line of pixels for plain formats, a line of 4 x 4
// blocks for compressed ones.
const GfxFormatInfo s_formats[] = {
    {D3DFMT_R8G8B8, "R8G8B8", 24, 0, false, false, false},
    {D3DFMT_A8R8G8B8, "A8R8G8B8", 32, 0, true, false, false},
    {D3DFMT_X8R8G8B8, "X8R8G8B8", 32, 0, false, false, false},
    {D3DFMT_R5G6B5, "R5G6B5", 16, 0, false, false, false},
    {D3DFMT_X1R5G5B5, "X1R5G5B5", 16, 0, false, false, false},
    {D3DFMT_A1R5G5B5, "A1R5G5B5", 16, 0, true, false, false},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", 16, 0, true, false, false},
    {D3DFMT_R3G3B2, "R3G3B2", 8, 0, false, false, false},
    {D3DFMT_A8, "A8", 8, 0, true, false, false},
    {D3DFMT_A8R3G3B2, "A8R3G3B2", 16, 0, true, false, false},
    {D3DFMT_X4R4G4B4, "X4R4G4B4", 16, 0, false, false, false},
    {D3DFMT_A2B10G10R10, "A2B10G10R10", 32, 0, true, false, false},
    {D3DFMT_A8B8G8R8, "A8B8G8R8", 32, 0, true, false, false},
    {D3DFMT_X8B8G8R8, "X8B8G8R8", 32, 0, false, false, false},
    {D3DFMT_G16R16, "G16R16", 32, 0, false, false, false},
    {D3DFMT_A2R10G10B10, "A2R10G10B10", 32, 0, true, false, false},
    {D3DFMT_A16B16G16R16, "A16B16G16R16", 64, 0, true, false, false},
    {D3DFMT_A8P8, "A8P8", 16, 0, true, false, false},
    {D3DFMT_P8, "P8", 8, 0, false, false, false},
    {D3DFMT_L8, "L8", 8, 0, false, false, false},
    {D3DFMT_A8L8, "A8L8", 16, 0, true, false, false},
    {D3DFMT_A4L4, "A4L4", 8, 0, true, false, false},
    {D3DFMT_V8U8, "V8U8", 16, 0, false, false, false},
    {D3DFMT_L6V5U5, "L6V5U5", 16, 0, false, false, false},
    {D3DFMT_X8L8V8U8, "X8L8V8U8", 32, 0, false, false, false},
    {D3DFMT_Q8W8V8U8, "Q8W8V8U8", 32, 0, false, false, false},
    {D3DFMT_V16U16, "V16U16", 32, 0, false, false, false},
    {D3DFMT_R16F, "R16F", 16, 0, false, false, false},
    {D3DFMT_G16R16F, "G16R16F", 32, 0, false, false, false},
    {D3DFMT_A16B16G16R16F, "A16B16G16R16F", 64, 0, true, false, false},
    {D3DFMT_R32F, "R32F", 32, 0, false, false, false},
    {D3DFMT_G32R32F, "G32R32F", 64, 0, false, false, false},
    {D3DFMT_A32B32G32R32F, "A32B32G32R32F", 128, 0, true, false, false},
    {D3DFMT_D16_LOCKABLE, "D16_LOCKABLE", 16, 0, false, true, false},
    {D3DFMT_D32, "D32", 32, 0, false, true, false},
    {D3DFMT_D15S1, "D15S1", 16, 0, false, true, true},
    {D3DFMT_D24S8, "D24S8", 32, 0, false, true, true},
    {D3DFMT_D24X8, "D24X8", 32, 0, false, true, false},
    {D3DFMT_D24X4S4, "D24X4S4", 32, 0, false, true, true},
    {D3DFMT_D16, "D16", 16, 0, false, true, false},
    {D3DFMT_INDEX16, "INDEX16", 16, 0, false, false, false},
    {D3DFMT_INDEX32, "INDEX32", 32, 0, false, false, false},
    {D3DFMT_DXT1, "DXT1", 4, 8, true, false, false},
    {D3DFMT_DXT2, "DXT2", 8, 16, true, false, false},
    {D3DFMT_DXT3, "DXT3", 8, 16, true, false, false},
    {D3DFMT_DXT4, "DXT4", 8, 16, true, false, false},
    {D3DFMT_DXT5, "DXT5", 8, 16, true, false, false},
};
}  // namespace

const GfxFormatInfo* GfxFormatFind(D3DFORMAT format) {
    for (const GfxFormatInfo& f : s_formats)
        if (f.format == format)
            return &f;
    return nullptr;
}

// Halves the larger side until it is 1, rounding down as the level sizes do. 256 x 64 gives 9
// levels, 5 x 3 gives 3 (5, 2, 1), and a size of 0 still gives 1.
uint32_t GfxFullLevelCount(uint32_t width, uint32_t height) {
    uint32_t m = width > height ? width : height;
    uint32_t n = 1;
    while (m > 1) {
        m >>= 1;
        ++n;
    }
    return n;
}

uint32_t GfxFormatPitch(const GfxFormatInfo& f, uint32_t width) {
    // A partly covered block is stored in full: a DXT1 row 10 wide takes 3 blocks of 8 bytes, 24
    // in all.
    if (GfxFormatIsBlock(f))
        return ((width + 3) / 4) * f.blockBytes;
    // Multiplied in 64 bits, since 128 bits per pixel would overflow 32 bits from a width of 2^25
    // on. Rows get no padding: R8G8B8 at width 3 gives 9 bytes, not 12.
    return uint32_t((uint64_t(width) * f.bitsPerPixel + 7) / 8);
}

// Has to round as GfxFormatPitch does: a DXT surface 10 high has 3 rows of blocks.
uint32_t GfxFormatRows(const GfxFormatInfo& f, uint32_t height) {
    return GfxFormatIsBlock(f) ? (height + 3) / 4 : height;
}
