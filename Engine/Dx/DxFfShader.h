// Vertex shaders of the Direct3D 8 back end: the shader key of a draw, the
// cache of created shaders (one per distinct key), the vertex declaration
// for a format, the constant shadow array and the constant upload.
//
// A draw batch uses it as follows: DxShadSetConst* for the transform groups
// the usage flags name (and the constant colour), DxShadGetVertexShader
// with the draw's inputs, then DxShadUploadVertexConsts with the draw's
// named constants before the draw call.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Dx/DxShadDevice.h"

// What the draw hands over to build its key.
struct DxShadKeyInputs {
    uint32_t fvf;            // Direct3D 8 vertex format code
    uint32_t programFlags;   // the pass's program flags
    bool     passActive;     // a stage program pass is active
    int32_t  vertexProgram;  // the pass's vertex program id, or -1
    uint32_t dirLights;      // lights bound for the draw
    uint32_t pointLights;
    uint32_t stageCount;     // the pass's record count (0 without a pass)
    const uint32_t* texCoord;  // per stage, from DxProgramPassTexCoords
    const uint32_t* texFlags;
};

// A named constant value a draw carries: {constant index, four floats},
// sorted by index.
struct DxShadDrawConst {
    uint32_t index;
    float    value[4];
};

DxShadKey DxShadMakeKey(const DxShadDevice* dev, const DxShadKeyInputs& in);
// Makes the key's shader current; false when it cannot be made (after the
// light reductions; logged). *usage receives its usage flags.
bool DxShadGetVertexShader(DxShadDevice* dev, DxShadDrawState* draw, const DxShadKeyInputs& in, uint32_t* usage);
void DxShadBuildDeclaration(const DxShadDevice* dev, uint32_t fvf, std::vector<uint32_t>* tokens);
void DxShadResetConsts(DxShadDevice* dev);
void DxShadReleaseAll(DxShadDevice* dev);
void DxShadSetConst(DxShadDevice* dev, uint32_t id, const float v[4]);
void DxShadSetConstRows3(DxShadDevice* dev, uint32_t id, const float v[12]);
void DxShadSetConstRows4(DxShadDevice* dev, uint32_t id, const float v[16]);
const float* DxShadShadow(const DxShadDevice* dev, uint32_t id);
// Value of a constant id for a draw: built-ins from the shadow array, named
// ones from the draw's values, then the device's global constants.
void DxShadConstValue(const DxShadDevice* dev, uint32_t id, const DxShadDrawConst* drawConsts, uint32_t drawCount,
                      float out[4]);
// Sends the current entry's constants in runs of consecutive registers.
void DxShadUploadVertexConsts(DxShadDevice* dev, const DxShadDrawState* draw, const DxShadDrawConst* drawConsts,
                              uint32_t drawCount);
// Sends constant registers, skipping values already on the device.
void DxShadSetVertexConstants(DxShadDevice* dev, uint32_t reg, const float* values, uint32_t count);
// Release of a vertex program id (kind 10).
void DxShadReleaseProgram(DxShadDevice* dev, uint32_t programId);
uint32_t DxShadKeyHash(const DxShadKey& key);
uint32_t DxShadCacheCount(const DxShadDevice* dev);
