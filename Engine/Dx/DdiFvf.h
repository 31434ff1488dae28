// The engine's vertex format codes as the device protocol hands them to the
// back ends: one bit per component, components stored in ascending bit
// order without gaps.
#pragma once
#include <cstdint>

using Fvf = uint32_t;

enum : uint32_t {
    FvfPosition = 0x0001,     // 3 floats
    FvfMatrixIndex = 0x0002,  // 32-bit word, its low byte picks a palette matrix
    FvfNormal = 0x0004,       // 3 floats
    FvfColor = 0x0008,        // 0xAARRGGBB
    FvfTangent = 0x0010,      // 3 floats
    FvfBinormal = 0x0020,     // 3 floats
    FvfPackedFrame = 0x0040,  // 3 words: normal, tangent, binormal as 0x00RRGGBB
    FvfTexSet = 0x0100,       // set k is FvfTexSet << k, two floats
    FvfTexMask = 0xFF00,
};


// Bytes of bits 0-3, of bits 4-6, and of one nibble of texture bits.
inline constexpr uint8_t kDdiFvfSizeP[16] = {0, 12, 4, 16, 12, 24, 16, 28, 4, 16, 8, 20, 16, 28, 20, 32};
inline constexpr uint8_t kDdiFvfSizeV[8] = {0, 12, 12, 24, 12, 24, 24, 36};
inline constexpr uint8_t kDdiFvfSizeT[16] = {0, 8, 8, 16, 8, 16, 16, 24, 8, 16, 16, 24, 16, 24, 24, 32};

// Bytes of one vertex of a format.
constexpr uint32_t DdiFvfSize(Fvf f) {
    return kDdiFvfSizeP[f & 0xF] + kDdiFvfSizeV[(f >> 4) & 7] + kDdiFvfSizeT[(f >> 8) & 0xF] + kDdiFvfSizeT[(f >> 12) & 0xF];
}
