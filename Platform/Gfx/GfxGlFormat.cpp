// How the executor holds Direct3D formats and vertex layouts in GL.
#include "Platform/Gfx/GfxGlPrivate.h"

namespace {

// Translates Direct3D's descriptions of memory into what GL needs to read the same bytes. Pixel
// formats come from a constant table that GfxGlFormatOf searches, with channel swizzles for
// whatever GL stores differently. Vertex layouts take two steps: GfxGlInputsOfFvf expands a packed
// vertex code into elements with byte offsets, and GfxGlDeclType turns an element's type into the
// size, type and normalise values of a GL attribute. The functions share no changing state, so the
// order of calls does not matter.
constexpr GLint R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, O = GL_ONE, Z = GL_ZERO;

// One row of the lookup table. Each Direct3D format appears once, while several rows may share a
// GL format, as DXT2 and DXT3 do.
struct Entry {
    // The search key, compared for exact equality; there is no fallback to a similar format.
    D3DFORMAT d3d;
    // Holds the internal format, the transfer format and type, the swizzle, then a flag set on the
    // DXT rows and one set on the depth rows. The swizzle makes up for missing channels: X8R8G8B8
    // reads alpha as one, L8 copies red into all three colours, and A8 moves red to alpha with
    // black colour. DXT rows have 0 for transfer format and type, because compressed data is
    // uploaded without them.
    GfxGlFormat gl;
};

// Memory layouts are little-endian words, so B8G8R8A8 bytes are GL_BGRA.
const Entry kFormats[] = {
    {D3DFMT_A8R8G8B8, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}, false, false}},
    {D3DFMT_X8R8G8B8, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, O}, false, false}},
    {D3DFMT_A8B8G8R8, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}, false, false}},
    {D3DFMT_X8B8G8R8, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, O}, false, false}},
    {D3DFMT_R8G8B8, {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {R, G, B, O}, false, false}},
    {D3DFMT_R5G6B5, {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {R, G, B, O}, false, false}},
    {D3DFMT_X1R5G5B5, {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, O}, false, false}},
    {D3DFMT_A1R5G5B5, {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, A}, false, false}},
    {D3DFMT_A4R4G4B4, {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, A}, false, false}},
    {D3DFMT_X4R4G4B4, {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, O}, false, false}},
    {D3DFMT_R3G3B2, {GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, {R, G, B, O}, false, false}},
    {D3DFMT_A2R10G10B10, {GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, false, false}},
    {D3DFMT_A2B10G10R10, {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, false, false}},
    {D3DFMT_A8, {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {Z, Z, Z, R}, false, false}},
    {D3DFMT_L8, {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, O}, false, false}},
    {D3DFMT_A8L8, {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}, false, false}},
    {D3DFMT_V8U8, {GL_RG8_SNORM, GL_RG, GL_BYTE, {R, G, O, O}, false, false}},
    {D3DFMT_Q8W8V8U8, {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, {R, G, B, A}, false, false}},
    {D3DFMT_V16U16, {GL_RG16_SNORM, GL_RG, GL_SHORT, {R, G, O, O}, false, false}},
    {D3DFMT_G16R16, {GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {R, G, O, O}, false, false}},
    {D3DFMT_A16B16G16R16, {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {R, G, B, A}, false, false}},
    {D3DFMT_R16F, {GL_R16F, GL_RED, GL_HALF_FLOAT, {R, O, O, O}, false, false}},
    {D3DFMT_G16R16F, {GL_RG16F, GL_RG, GL_HALF_FLOAT, {R, G, O, O}, false, false}},
    {D3DFMT_A16B16G16R16F, {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {R, G, B, A}, false, false}},
    {D3DFMT_R32F, {GL_R32F, GL_RED, GL_FLOAT, {R, O, O, O}, false, false}},
    {D3DFMT_G32R32F, {GL_RG32F, GL_RG, GL_FLOAT, {R, G, O, O}, false, false}},
    {D3DFMT_A32B32G32R32F, {GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}, false, false}},
    {D3DFMT_DXT1, {GfxGlDxt1, 0, 0, {R, G, B, A}, true, false}},
    {D3DFMT_DXT2, {GfxGlDxt3, 0, 0, {R, G, B, A}, true, false}},
    {D3DFMT_DXT3, {GfxGlDxt3, 0, 0, {R, G, B, A}, true, false}},
    {D3DFMT_DXT4, {GfxGlDxt5, 0, 0, {R, G, B, A}, true, false}},
    {D3DFMT_DXT5, {GfxGlDxt5, 0, 0, {R, G, B, A}, true, false}},
    {D3DFMT_D16, {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, G, B, A}, false, true}},
    {D3DFMT_D16_LOCKABLE, {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, G, B, A}, false, true}},
    {D3DFMT_D32, {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {R, G, B, A}, false, true}},
    {D3DFMT_D24S8, {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, false, true}},
    {D3DFMT_D24X8, {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, false, true}},
    {D3DFMT_D24X4S4, {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, false, true}},
};

}  // namespace

// A linear search that returns a pointer into the constant table, so the result stays valid for
// the whole run and must not be freed. An unlisted format gives null, which callers have to test
// for.
const GfxGlFormat* GfxGlFormatOf(D3DFORMAT format) {
    for (const Entry& e : kFormats)
        if (e.d3d == format) return &e.gl;
    return nullptr;
}

// The code stores no offsets; they follow from the fixed order of the parts, so the add calls
// below must keep that order. Position, normal and one 2D coordinate set land at 0, 12 and 24, for
// 32 bytes in all.
std::vector<GfxGlInput> GfxGlInputsOfFvf(uint32_t fvf) {
    std::vector<GfxGlInput> in;
    uint16_t off = 0;
    // Records the offset before moving it on, so each element starts where the previous one ended.
    auto add = [&](uint8_t usage, uint8_t index, uint8_t type, uint16_t bytes) {
        in.push_back({usage, index, type, 0, off, -1});
        off = uint16_t(off + bytes);
    };
    // The position field is a set of distinct values, not independent flags, so it is compared as
    // a whole. XYZW has to be handled before the blend arithmetic below, because its value is also
    // above XYZB1.
    const uint32_t pos = fvf & D3DFVF_POSITION_MASK;
    if (pos == D3DFVF_XYZRHW) {
        add(D3DDECLUSAGE_POSITIONT, 0, D3DDECLTYPE_FLOAT4, 16);
    } else if (pos == D3DFVF_XYZW) {
        add(D3DDECLUSAGE_POSITION, 0, D3DDECLTYPE_FLOAT4, 16);
    } else if (pos) {
        add(D3DDECLUSAGE_POSITION, 0, D3DDECLTYPE_FLOAT3, 12);
        uint32_t betas = pos >= D3DFVF_XYZB1 ? (pos - D3DFVF_XYZRHW) / 2 : 0;  // XYZB1 (6): one
        // With either flag the last beta holds four packed matrix indices instead of a weight.
        // XYZB4 with the UBYTE4 flag gives three weights at offset 12 and the indices at 24, so
        // the next part starts at 28.
        const bool lastIndices = betas && (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR));
        const uint32_t weights = lastIndices ? betas - 1 : betas;
        // Relies on FLOAT1 to FLOAT4 being consecutive: three weights give FLOAT1 + 2, which is
        // FLOAT3. A single beta used for indices leaves no weights, and then no weight element is
        // added.
        if (weights) add(D3DDECLUSAGE_BLENDWEIGHT, 0, uint8_t(D3DDECLTYPE_FLOAT1 + weights - 1), uint16_t(4 * weights));
        if (lastIndices)
            add(D3DDECLUSAGE_BLENDINDICES, 0, fvf & D3DFVF_LASTBETA_UBYTE4 ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR, 4);
    }
    if (fvf & D3DFVF_NORMAL) add(D3DDECLUSAGE_NORMAL, 0, D3DDECLTYPE_FLOAT3, 12);
    if (fvf & D3DFVF_PSIZE) add(D3DDECLUSAGE_PSIZE, 0, D3DDECLTYPE_FLOAT1, 4);
    if (fvf & D3DFVF_DIFFUSE) add(D3DDECLUSAGE_COLOR, 0, D3DDECLTYPE_D3DCOLOR, 4);
    if (fvf & D3DFVF_SPECULAR) add(D3DDECLUSAGE_COLOR, 1, D3DDECLTYPE_D3DCOLOR, 4);
    const uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The size codes take two bits per set in the upper half of the word, which has room for eight
    // sets, hence the second limit.
    for (uint32_t i = 0; i < sets && i < 8; ++i) {
        // The codes are not in order of size: 0 means two floats, 1 three, 2 four and 3 one. Code
        // 0 makes a set without explicit size bits 2D.
        static const uint8_t kSize[4] = {2, 3, 4, 1};
        const uint8_t n = kSize[(fvf >> D3DFVF_TEXCOORDSIZE_SHIFT(i)) & 3];
        add(D3DDECLUSAGE_TEXCOORD, uint8_t(i), uint8_t(D3DDECLTYPE_FLOAT1 + n - 1), uint16_t(4 * n));
    }
    return in;
}

// Returns false for a type with no case here, and then size and glType are left unwritten, so the
// caller must check the result first. The integer output is false for every type.
bool GfxGlDeclType(uint8_t type, GLint* size, GLenum* glType, GLboolean* normalised, bool* integer) {
    *integer = false;
    *normalised = GL_FALSE;
    switch (type) {
    case D3DDECLTYPE_FLOAT1: case D3DDECLTYPE_FLOAT2: case D3DDECLTYPE_FLOAT3: case D3DDECLTYPE_FLOAT4:
        *size = type - D3DDECLTYPE_FLOAT1 + 1, *glType = GL_FLOAT;
        return true;
    // GL accepts GL_BGRA in place of a component count, which swaps the stored blue-first bytes
    // into RGBA order. It allows this for unsigned bytes only with normalising turned on.
    case D3DDECLTYPE_D3DCOLOR: *size = GL_BGRA, *glType = GL_UNSIGNED_BYTE, *normalised = GL_TRUE; return true;
    // Without normalising, a byte of 255 arrives as 255.0; the UBYTE4N form below turns the same
    // byte into 1.0. The short types differ in the same way.
    case D3DDECLTYPE_UBYTE4: *size = 4, *glType = GL_UNSIGNED_BYTE; return true;
    case D3DDECLTYPE_UBYTE4N: *size = 4, *glType = GL_UNSIGNED_BYTE, *normalised = GL_TRUE; return true;
    case D3DDECLTYPE_SHORT2: *size = 2, *glType = GL_SHORT; return true;
    case D3DDECLTYPE_SHORT4: *size = 4, *glType = GL_SHORT; return true;
    case D3DDECLTYPE_SHORT2N: *size = 2, *glType = GL_SHORT, *normalised = GL_TRUE; return true;
    case D3DDECLTYPE_SHORT4N: *size = 4, *glType = GL_SHORT, *normalised = GL_TRUE; return true;
    case D3DDECLTYPE_USHORT2N: *size = 2, *glType = GL_UNSIGNED_SHORT, *normalised = GL_TRUE; return true;
    case D3DDECLTYPE_USHORT4N: *size = 4, *glType = GL_UNSIGNED_SHORT, *normalised = GL_TRUE; return true;
    case D3DDECLTYPE_FLOAT16_2: *size = 2, *glType = GL_HALF_FLOAT; return true;
    case D3DDECLTYPE_FLOAT16_4: *size = 4, *glType = GL_HALF_FLOAT; return true;
    default: return false;
    }
}
