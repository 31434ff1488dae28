// Vertex format codes of the Direct3D 8 back end and their sizes.
#pragma once
#include <cstdint>

#include "Engine/Dx/DdiFvf.h"

enum : uint32_t {
    DX_FVF_XYZ = 0x002,
    DX_FVF_XYZB1 = 0x006,
    DX_FVF_POSITION_MASK = 0x00E,
    DX_FVF_NORMAL = 0x010,
    DX_FVF_DIFFUSE = 0x040,
    DX_FVF_TEXCOUNT_SHIFT = 8,
    DX_FVF_TEXCOUNT_MASK = 0xF00,
    DX_FVF_LASTBETA_UBYTE4 = 0x1000,
};

uint32_t DxFvfFromFvf(Fvf fvf);
uint32_t DxFvfGetSize(uint32_t code);
