// Vertex formats of the Direct3D 9 back end: the engine's format word turned
// into a Direct3D FVF code with three extra bits (tangent 0x10000, binormal
// 0x20000, packed normal frame 0x40000), set with SetFVF or, for words with
// extra bits, with a cached vertex declaration.
#pragma once
#include <cstdint>

#include "Platform/Gfx/GfxTypes.h"

struct Dx9Device;

enum : uint32_t {
    DX9_FVF_TANGENT = 0x10000,
    DX9_FVF_BINORMAL = 0x20000,
    DX9_FVF_PACKED_FRAME = 0x40000,
    DX9_FVF_EXTRA = 0x70000,
};

// Engine format word -> back-end word (fatal for bits no entry takes).
uint32_t Dx9FvfConvert(uint32_t engineFvf);
// Bytes per vertex of an engine format word.
uint32_t Dx9FvfVertexSize(uint32_t engineFvf);
// The elements of the declaration of a back-end word, closed by
// D3DDECL_END; answers the element count without the end marker.
uint32_t Dx9FvfBuildDeclaration(uint32_t word, D3DVERTEXELEMENT9 out[16]);
// Sets the format on the device: SetFVF, or the cached declaration.
void     Dx9FvfSet(Dx9Device* device, uint32_t word);
// Releases every cached declaration (reset, destruction).
void     Dx9FvfReleaseDeclarations(Dx9Device* device);
uint32_t Dx9FvfDeclarationCount(const Dx9Device* device);
