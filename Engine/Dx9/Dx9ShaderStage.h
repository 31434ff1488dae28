// Texture-stage programs: material programs drawn through the fixed
// texture-stage pipeline with a generated vertex shader. Each pass is
// compiled once into a packed run of words and replayed when applied.
#pragma once

#include "Engine/Dx9/Dx9Shader.h"

struct GrStageRecord;

Dx9ProgramObject* Dx9ShaderStageCreate(Dx9ShaderState* s, uint32_t programId);

// Compiles one pass of `count` records into `words` (appended); false when
// a record has no texture-stage form on this device.
bool Dx9ShaderStageCompile(const Dx9ShaderState* s, const GrStageRecord* records, uint32_t count,
                           uint32_t programFlags, bool firstPass, std::vector<uint32_t>* words);

// The fixed fog colour of a blend mode, or `device` for modes that use the
// device's own.
uint32_t Dx9ShaderStageFogColor(uint32_t blendMode, uint32_t device);
