/*
 * Turns the engine's vertex format word into a Direct3D 9 one and makes it current on the device.
 * Dx9FvfConvert yields the word that Dx9FvfSet and Dx9FvfBuildDeclaration read, whereas
 * Dx9FvfVertexSize takes the engine word. Words with a DX9_FVF_EXTRA bit get a vertex declaration,
 * built on first use and kept in device->decls until Dx9FvfReleaseDeclarations; the rest go
 * straight to SetFVF.
 */
#include "Engine/Dx9/Dx9Fvf.h"

#include <cstddef>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Hash.h"
#include "Engine/Dx9/Dx9Device.h"

namespace {

constexpr const char* kSrc = "Dx9Fvf";

// Owned by the table, together with the reference that CreateVertexDeclaration returned.
struct DeclEntry {
    uint32_t                     word;  // key: first word
    HashLink                     link;
    IDirect3DVertexDeclaration9* decl;
};

struct Conv {
    uint32_t engine, backEnd;
};
// The order matters: 0x1 | 0x2 must come before 0x1, or 0x1 would be taken first and leave 0x2,
// which no entry matches alone.
constexpr Conv kTable[] = {
    {0x1 | 0x2, D3DFVF_XYZB1 | D3DFVF_LASTBETA_D3DCOLOR},
    {0x1, D3DFVF_XYZ},
    {0x4, D3DFVF_NORMAL},
    {0x10, DX9_FVF_TANGENT},
    {0x20, DX9_FVF_BINORMAL},
    {0x8, D3DFVF_DIFFUSE},
    {0x40, DX9_FVF_PACKED_FRAME},
};

uint32_t TexSets(uint32_t engineFvf) {
    const uint32_t t = (engineFvf >> 8) & 0xFF;
    // __builtin_clz is undefined for zero.
    if (!t) return 0;
    // Only the highest bit decides, so gaps count as sets: 0x200 gives two, the same as 0x300.
    return uint32_t(32 - __builtin_clz(t));  // highest set bit number - 7
}

}  // namespace

struct Dx9DeclCache {
    Hash table;
};

uint32_t Dx9FvfConvert(uint32_t engineFvf) {
    ASSERT_AT(!(engineFvf & 0x40) || !(engineFvf & (0x4 | 0x10 | 0x20)), kSrc, 50);
    uint32_t left = engineFvf & 0xFF, word = 0;
    for (const Conv& c : kTable) {
        if ((left & c.engine) == c.engine) {
            left &= ~c.engine;
            word |= c.backEnd;
        }
    }
    // A bit still left has no counterpart in the table, for example 0x2 without 0x1.
    ASSERT_AT(left == 0, kSrc, 58);
    ASSERT_AT(!(engineFvf & 0xFFFF0000u), kSrc, 59);
    return word | TexSets(engineFvf) << D3DFVF_TEXCOUNT_SHIFT;
}

// The sum must agree with the offsets of Dx9FvfBuildDeclaration: 0x10B gives 12 + 4 + 4 + 8 = 28
// bytes. 0x40 counts 12 because it stands for three packed vectors of 4 bytes.
uint32_t Dx9FvfVertexSize(uint32_t f) {
    uint32_t n = 0;
    for (uint32_t b : {0x1u, 0x4u, 0x10u, 0x20u, 0x40u})
        if (f & b) n += 12;
    if (f & 0x2) n += 4;
    if (f & 0x8) n += 4;
    return n + 8 * TexSets(f);
}

uint32_t Dx9FvfBuildDeclaration(uint32_t word, D3DVERTEXELEMENT9 out[16]) {
    ASSERT_AT(!(word & DX9_FVF_PACKED_FRAME) || !(word & (D3DFVF_NORMAL | DX9_FVF_TANGENT | DX9_FVF_BINORMAL)), kSrc,
              73);
    uint32_t n = 0;
    uint16_t off = 0;
    // Appends at the running offset, so the order of the calls below is the layout of the vertex
    // in memory.
    auto add = [&](uint8_t type, uint8_t usage, uint8_t index, uint16_t bytes) {
        out[n++] = D3DVERTEXELEMENT9{0, off, type, D3DDECLMETHOD_DEFAULT, usage, index};
        off = uint16_t(off + bytes);
    };
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
    // Compared under the mask because D3DFVF_XYZB1 contains the bit of D3DFVF_XYZ.
    if ((word & D3DFVF_POSITION_MASK) == D3DFVF_XYZB1) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0, 4);
    if (word & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
    if (word & DX9_FVF_TANGENT) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0, 12);
    if (word & DX9_FVF_BINORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0, 12);
    if (word & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
    if (word & DX9_FVF_PACKED_FRAME) {
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_NORMAL, 0, 4);
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_TANGENT, 0, 4);
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BINORMAL, 0, 4);
    }
    const uint32_t sets = (word & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // Stopping at 15 elements keeps the last place of out for the end marker.
    for (uint32_t i = 0; i < sets && n < 15; ++i) add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, uint8_t(i), 8);
    out[n] = D3DDECL_END;
    return n;
}

void Dx9FvfSet(Dx9Device* device, uint32_t word) {
    IDirect3DDevice9* d = device->d3dDevice;
    ASSERT_AT(d, kSrc, 103);
    if (!(word & DX9_FVF_EXTRA)) {
        DX9_CHECK(d->SetFVF(word));
        return;
    }
    if (!device->decls) {
        device->decls = new Dx9DeclCache;
        HashInit(&device->decls->table, offsetof(DeclEntry, link), 16);
    }
    auto* e = static_cast<DeclEntry*>(HashFindKey4(&device->decls->table, word));
    if (!e) {
        D3DVERTEXELEMENT9 elements[16];
        Dx9FvfBuildDeclaration(word, elements);
        IDirect3DVertexDeclaration9* decl = nullptr;
        // Nothing is cached on failure, so the next call with this word tries again.
        if (GfxFailed(d->CreateVertexDeclaration(elements, &decl)) || !decl) return;  // format stays as it was
        e = new DeclEntry{word, {}, decl};
        HashAdd(&device->decls->table, e, HashBytes(&word, 4));
    }
    DX9_CHECK(d->SetVertexDeclaration(e->decl));
}

void Dx9FvfReleaseDeclarations(Dx9Device* device) {
    if (!device->decls) return;
    Hash* h = &device->decls->table;
    // The first entry is fetched anew each round because the previous one is gone; it is unlinked
    // before the delete since its link lies inside it.
    while (void* first = HashFirst(h)) {
        auto* e = static_cast<DeclEntry*>(first);
        HashRemove(h, e);
        if (e->decl) e->decl->Release();
        delete e;
    }
    delete device->decls;
    // With null here a repeated call returns at once and the next Dx9FvfSet that needs a
    // declaration starts a new table.
    device->decls = nullptr;
}

uint32_t Dx9FvfDeclarationCount(const Dx9Device* device) {
    return device->decls ? HashCount(&device->decls->table) : 0;
}
