// Stage program passes of the Direct3D 8 back end: each pass of a stage
// program compiled once into texture-stage and render-state blocks (cut down
// a stage at a time until the device validates it), applied per draw
// against a cache of the states already set; pixel programs become pixel
// shaders.
//
// A draw batch asks DxProgramGetPass for pass p = 0, 1, ... of the draw's
// program until is-last, binds the pass's textures by the indices it hands
// back, takes DxProgramPassTexCoords into its shader key, and sends the
// pixel constants with DxShadUploadPixelConsts.
#pragma once
#include <cstdint>

#include "Engine/Dx/DxFfShader.h"
#include "Engine/Dx/DxShadDevice.h"

struct DxDevice;
struct DdiCommand;

// Outputs of one pass. Arrays hold `n` entries (n <= 7).
struct DxPassInfo {
    uint32_t n = 0;
    int32_t  textureIndex[7] = {};
    int32_t  stageFlags[7] = {};
    int32_t  transformIndex[7] = {};
    bool     usesTextures = false;
    int32_t  vertexProgram = -1;
    bool     isLast = false;
};

// 1 when pass p is applied, 0 when it failed (the record is then reset).
uint32_t DxProgramGetPass(DxShadDevice* dev, uint32_t programId, uint32_t pass, bool useShader, DxPassInfo* out);
// The pass's coordinate indices and transform flags (n entries each).
void     DxProgramPassTexCoords(const DxShadDevice* dev, uint32_t programId, uint32_t pass, uint32_t n,
                                uint32_t* texCoord, uint32_t* texFlags);
uint32_t DxProgramPassFlags(const DxShadDevice* dev, uint32_t programId, uint32_t pass);
void     DxProgramApplyDefault(DxShadDevice* dev);
// States of a stage set behind the caches (bits by state number): the next
// pass sends each of them again, its own value or the default.
void     DxProgramForgetStates(DxShadDevice* dev, uint32_t stage, uint32_t stateBits);
void     DxShadUploadPixelConsts(DxShadDevice* dev, uint32_t programId, uint32_t programFlags, uint32_t pass,
                                 const DxShadDrawConst* drawConsts, uint32_t drawCount);
void     DxProgramReset(DxShadDevice* dev, uint32_t programId);
// Every record back to uncompiled (a compile-time option changed).
void     DxProgramResetAll(DxShadDevice* dev);
void     DxProgramReleasePixel(DxShadDevice* dev, uint32_t pixelProgramId);
// Command 32 on the shader state alone (the handler adds the device checks).
uint32_t DxProgramPrepare(DxShadDevice* dev, uint32_t programId);
// Values used by the compiler, for tests.
uint32_t DxProgramTexCoordIndex(int32_t source);
uint32_t DxProgramTransformFlags(int32_t stageFlags, int32_t source, int32_t transform);
// A stage's compiled block within a pass: its mask and values, highest bit first.
const uint32_t* DxProgramStageBlock(const DxShadDevice* dev, uint32_t programId, uint32_t pass, uint32_t stage);
