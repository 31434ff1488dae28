/*
 * Translates the engine's vertex format flags into Direct3D 8 format codes and adds up the byte
 * size of a vertex with such a code. Both routines assert on bits they have no rule for.
 */
#include "Engine/Dx/DxFvf.h"

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/RtlMath.h"

uint32_t DxFvfFromFvf(Fvf fvf) {
    ASSERT_AT((fvf & (FvfTangent | FvfBinormal | FvfPackedFrame)) == 0, "DxFvf", __LINE__);
    uint32_t code = 0;
    if (fvf & FvfTexMask) {
        code = (MathHighBit(fvf & FvfTexMask) - 7) << DX_FVF_TEXCOUNT_SHIFT;
        fvf &= ~uint32_t(FvfTexMask);
    }
    static const struct {
        uint32_t bits, code;
    } kMap[] = {
        {FvfPosition | FvfMatrixIndex, DX_FVF_XYZB1 | DX_FVF_LASTBETA_UBYTE4},
        {FvfPosition, DX_FVF_XYZ},
        {FvfNormal, DX_FVF_NORMAL},
        {FvfColor, DX_FVF_DIFFUSE},
    };
    // The joint position and matrix index entry has to come first: matched flags are removed, so
    // matching position alone would strand the matrix index flag for the assert below.
    for (const auto& e : kMap) {
        if ((fvf & e.bits) == e.bits) {
            fvf &= ~e.bits;
            code |= e.code;
        }
    }
    ASSERT_AT(fvf == 0, "DxFvf", __LINE__);
    return code;
}

uint32_t DxFvfGetSize(uint32_t code) {
    // This flag only says how the last blend value is read and adds no bytes: 0x1216 gives 16 + 12
    // + 2 * 8 = 44.
    code &= ~uint32_t(DX_FVF_LASTBETA_UBYTE4);
    uint32_t size = 0;
    switch (code & DX_FVF_POSITION_MASK) {
        case 0: break;
        case DX_FVF_XYZ: size += 12; break;
        case DX_FVF_XYZB1: size += 16; break;
        default: ASSERT_AT(false, "DxFvf", __LINE__);
    }
    if (code & DX_FVF_NORMAL) size += 12;
    if (code & DX_FVF_DIFFUSE) size += 4;
    const uint32_t tex = (code & DX_FVF_TEXCOUNT_MASK) >> DX_FVF_TEXCOUNT_SHIFT;
    ASSERT_AT(tex <= 8, "DxFvf", __LINE__);
    size += 8 * tex;
    ASSERT_AT((code & ~uint32_t(DX_FVF_POSITION_MASK | DX_FVF_NORMAL | DX_FVF_DIFFUSE | DX_FVF_TEXCOUNT_MASK)) == 0,
              "DxFvf", __LINE__);
    return size;
}
