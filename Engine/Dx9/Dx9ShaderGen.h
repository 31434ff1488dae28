// The vertex shader generator: a version 1.1 vertex shader for a
// Dx9VertexShaderKey (vertex format, lighting word, texture-coordinate
// words, bone count), with the list of named constants it reads. A pure
// function of the key; it never touches the device.
#pragma once

#include "Engine/Dx9/Dx9Shader.h"

// Vertex format bits the generator reads.
namespace Dx9GenFvf {
constexpr uint32_t PositionMask = 0x400E, PositionSkinned = 6, Normal = 0x10, Diffuse = 0x40;
constexpr uint32_t TexCountShift = 8, Tangent = 0x10000, Binormal = 0x20000, PackedFrame = 0x40000;
}  // namespace Dx9GenFvf

// Texture-coordinate word bits.
namespace Dx9TexCoordWord {
constexpr uint32_t None = 0xFFFFFFFF;
constexpr uint32_t SourceMask = 0xF, SpaceShift = 4, SpaceMask = 0xF0;
constexpr uint32_t Eye = 8, Half = 9, Light = 10, NormalSrc = 11, Position = 12, Depth = 13;
constexpr uint32_t Four = 0x100, Three = 0x200, ScaleBias = 0x400, Reflect = 0x2000;
constexpr uint32_t MatrixXy = 0x8000, MatrixXyz = 0x10000, ToColour = 0x20000, Wyzx = 0x40000;
}  // namespace Dx9TexCoordWord

// False when the shader would need more constant registers than a vertex
// shader has (the tokens are then of no use): fewer lights may fit.
bool Dx9ShaderGenerate(std::vector<uint32_t>* tokens, std::vector<Dx9ConstantBinding>* bindings, uint32_t lighting,
                       uint32_t fvf, uint32_t wordCount, const uint32_t* words, uint32_t boneCount);

// Whether the generator takes a texture-coordinate word (words from files
// are checked with it before they reach the generator).
inline bool Dx9ShaderGenWordValid(uint32_t word) {
    if (word == Dx9TexCoordWord::None) return true;
    const uint32_t source = word & Dx9TexCoordWord::SourceMask;
    if (source == 14 || source == 15) return false;
    return source != Dx9TexCoordWord::Depth || word == Dx9TexCoordWord::Depth;
}
