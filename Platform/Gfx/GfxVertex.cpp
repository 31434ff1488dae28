// Vertex format arithmetic.
#include "Platform/Gfx/GfxVertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Checks and measures Direct3D vertex format codes, counts the vertices of primitives, and
// converts single pixels between A8R8G8B8 or depth values and a surface's own layout. The
// functions keep no state and work on their arguments alone. GfxFvfSize rejects nothing itself, so
// a code should pass GfxFvfValid first; a position kind it does not know simply adds no bytes.
// Unpacking rounds to the nearest 8-bit value while packing drops low bits, and a colour field
// keeps its bits when unpacked and packed again.
bool GfxFvfValid(uint32_t fvf) {
    const uint32_t known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                           D3DFVF_TEXCOUNT_MASK | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR | 0xFFFF0000u;
    if (fvf & ~known)
        return false;
    const uint32_t pos = fvf & D3DFVF_POSITION_MASK;
    if (pos != 0 && pos != D3DFVF_XYZW && (pos & 0x4000))
        return false;
    if (((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) > 8)
        return false;
    const bool blended = pos >= D3DFVF_XYZB1 && pos <= D3DFVF_XYZB5;
    if ((fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) && !blended)
        return false;
    if ((fvf & D3DFVF_LASTBETA_UBYTE4) && (fvf & D3DFVF_LASTBETA_D3DCOLOR))
        return false;
    if (pos == D3DFVF_XYZRHW && (fvf & D3DFVF_NORMAL))
        return false;
    return true;
}

uint32_t GfxFvfSize(uint32_t fvf) {
    uint32_t n = 0;
    const uint32_t pos = fvf & D3DFVF_POSITION_MASK;
    if (pos == D3DFVF_XYZ)
        n = 12;
    else if (pos == D3DFVF_XYZRHW || pos == D3DFVF_XYZW)
        n = 16;
    else if (pos >= D3DFVF_XYZB1 && pos <= D3DFVF_XYZB5)
        n = 12 + 4 * ((pos - D3DFVF_XYZRHW) / 2);  // XYZB1 (6) carries one beta
    if (fvf & D3DFVF_NORMAL)
        n += 12;
    if (fvf & D3DFVF_PSIZE)
        n += 4;
    if (fvf & D3DFVF_DIFFUSE)
        n += 4;
    if (fvf & D3DFVF_SPECULAR)
        n += 4;
    const uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // Indexed by the two-bit size code of a texture set, whose order is not by size: code 0 means
    // two floats, 1 three, 2 four and 3 a single one.
    static const uint8_t coordBytes[] = {8, 12, 16, 4};
    for (uint32_t i = 0; i < sets && i < 8; ++i)
        n += coordBytes[(fvf >> D3DFVF_TEXCOORDSIZE_SHIFT(i)) & 3];
    return n;
}

uint32_t GfxPrimitiveVertices(D3DPRIMITIVETYPE type, uint32_t count) {
    // Lists spend whole groups of vertices, while strips and fans share them: 4 triangles take 12
    // vertices as a list and 6 as a strip. A type outside the cases gives 0.
    switch (type) {
    case D3DPT_POINTLIST:
        return count;
    case D3DPT_LINELIST:
        return count * 2;
    case D3DPT_LINESTRIP:
        return count + 1;
    case D3DPT_TRIANGLELIST:
        return count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return count + 2;
    }
    return 0;
}

uint32_t GfxUnpackColour(D3DFORMAT format, const uint8_t* p) {
    // Scales a field of `bits` bits to 0..255, adding half the divisor so that the division rounds
    // to nearest: 16 in 5 bits is (4080 + 15) / 31 = 132, and 31 gives 255.
    auto expand = [](uint32_t v, uint32_t bits) { return bits ? (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1) : 0; };
    uint32_t v = 0;
    switch (format) {
    case D3DFMT_A8R8G8B8:
        memcpy(&v, p, 4);
        return v;
    case D3DFMT_X8R8G8B8:
        memcpy(&v, p, 4);
        return v | 0xFF000000u;
    case D3DFMT_R8G8B8:
        return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    case D3DFMT_R5G6B5:
        // Just two bytes are copied, so `v` must start at zero; memcpy also spares the pixel
        // pointer any alignment demand.
        memcpy(&v, p, 2);
        return 0xFF000000u | expand(v >> 11 & 31, 5) << 16 | expand(v >> 5 & 63, 6) << 8 | expand(v & 31, 5);
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        memcpy(&v, p, 2);
        return (format == D3DFMT_X1R5G5B5 || (v & 0x8000) ? 0xFF000000u : 0) | expand(v >> 10 & 31, 5) << 16 |
               expand(v >> 5 & 31, 5) << 8 | expand(v & 31, 5);
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        memcpy(&v, p, 2);
        return (format == D3DFMT_X4R4G4B4 ? 0xFF000000u : expand(v >> 12, 4) << 24) | expand(v >> 8 & 15, 4) << 16 |
               expand(v >> 4 & 15, 4) << 8 | expand(v & 15, 4);
    default:
        return 0;
    }
}

// A colour (A8R8G8B8) or depth value in a surface's format.
uint32_t GfxPackColour(D3DFORMAT f, D3DCOLOR c) {
    const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return c;
    case D3DFMT_R8G8B8:
        return c & 0xFFFFFF;
    case D3DFMT_R5G6B5:
        return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        // One alpha bit is left, set from alpha 128 upwards.
        return (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    default:
        return c;
    }
}

uint32_t GfxPackDepth(D3DFORMAT f, float z, uint32_t stencil, uint32_t old, uint32_t flags) {
    z = std::clamp(z, 0.0f, 1.0f);
    const bool zc = flags & D3DCLEAR_ZBUFFER, sc = flags & D3DCLEAR_STENCIL;
    switch (f) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        return zc ? uint32_t(std::lround(z * 65535.0f)) : old;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: {
        // The product is taken in double because a float cannot hold 24 bits of depth and the
        // fraction to be rounded. Depth 0.5 becomes 0x800000, stored as 0x80000000 above the
        // stencil byte.
        const uint32_t d = zc ? uint32_t(std::lround(double(z) * 16777215.0)) << 8 : old & 0xFFFFFF00u;
        const uint32_t s = sc ? stencil & 0xFF : old & 0xFF;
        return d | s;
    }
    case D3DFMT_D32:
        // The scale needs double and llround: as a float it would round up to 2^32, and depth 1.0
        // would wrap to 0 instead of 0xFFFFFFFF.
        return zc ? uint32_t(std::llround(double(z) * 4294967295.0)) : old;
    default:
        return old;
    }
}

