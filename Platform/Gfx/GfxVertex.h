// Vertex format arithmetic and pixel unpacking shared by the device core and
// the Direct3D 8 face.
#pragma once

#include "Platform/Gfx/GfxTypes.h"

#include <cstdint>

// True when an FVF code names a vertex layout (known bits, one position
// kind, blend-index bits only with blend weights, no normal with a
// transformed position).
bool GfxFvfValid(uint32_t fvf);
// Bytes per vertex of a valid FVF code.
uint32_t GfxFvfSize(uint32_t fvf);
// Vertices that `count` primitives of a type use.
uint32_t GfxPrimitiveVertices(D3DPRIMITIVETYPE type, uint32_t count);
// One pixel of a colour format as A8R8G8B8 (alpha 0xFF for formats without).
uint32_t GfxUnpackColour(D3DFORMAT format, const uint8_t* pixel);
// An A8R8G8B8 colour in a colour format; a depth and stencil value in a
// depth format (the parts `flags` does not clear keep their `old` bits).
uint32_t GfxPackColour(D3DFORMAT format, D3DCOLOR colour);
uint32_t GfxPackDepth(D3DFORMAT format, float z, uint32_t stencil, uint32_t old, uint32_t flags);
