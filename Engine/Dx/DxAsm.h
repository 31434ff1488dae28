// The shader token assembler of the Direct3D 8 back end. Every vertex and
// pixel shader the back end hands to the device is a version 1.1 token
// stream made here: generated whole from a shader key, copied from a vertex
// program with its macro tokens expanded, or copied from a pixel program.
// Each run gives every constant the stream reads a constant register and
// reports the (constant id, register) pairs the caller uploads.
#pragma once
#include <cstdint>
#include <vector>

struct DdiCallbackTable;
struct DxShadKey;

// Built-in constant ids (the shadow array of the shader module).
enum : uint32_t {
    DX_C_WVP = 0, DX_C_WORLD = 4, DX_C_VIEW = 7, DX_C_WORLDVIEW = 10, DX_C_VIEWPROJ = 13,
    DX_C_AMBIENT = 17, DX_C_LIGHTDIR = 18, DX_C_LIGHTDIRDIFFUSE = 26, DX_C_POINTPOS = 34,
    DX_C_POINTDIFFUSE = 42, DX_C_TEXTRANS = 50, DX_C_FOGCOLOR = 66, DX_C_FOGPARAMS = 67,
    DX_C_HAZEPARAMS = 68, DX_C_CAMERA = 69, DX_C_CONSTCOLOR = 70, DX_C_ZHOT = 71, DX_C_HALF = 72,
    DX_C_ONE = 73, DX_C_BONESCALE = 74,
    // Texture-transform rows of stages 4 to 6, three rows a stage. Rows at
    // 50 + 4k would fall on the fog, haze and reset constants for these.
    DX_C_TEXTRANS_HIGH = 75,
    DX_C_BUILTIN_COUNT = 96,
    DX_C_BONE_REGISTER = 75,  // first register of the bone palette
    DX_C_NAMED_BASE = 96,     // ids of named material constants start here
};

// Usage flags: the groups of built-in transform constants a shader reads.
enum : uint32_t {
    DX_USE_CAMERA = 0x1, DX_USE_VIEW = 0x2, DX_USE_VIEWPROJ = 0x4, DX_USE_WORLD = 0x8,
    DX_USE_WORLDVIEW = 0x10, DX_USE_WVP = 0x20,
};

// The first shadow-array id of the texture-transform rows of stage k (0-6).
uint32_t DxShadTexTransId(uint32_t stage);

struct DxShadConst {
    uint32_t id;
    uint32_t reg;
};
using DxShadConstList = std::vector<DxShadConst>;

struct DxShadAsm {
    uint32_t         tempMask;
    DxShadConstList* list;
    int32_t          constMap[DX_C_BUILTIN_COUNT];  // register | 0x20000000, or -1
    uint32_t         usage;
    uint32_t         caps;
    uint32_t         normalise;
    std::vector<uint32_t>* tokens;
    uint32_t         skinned;
    // Cached temporaries, -1 until computed.
    int32_t dirSum, pointSum, camNormal, camPos, eye, worldNormal, worldPos;
    // Generator context (not part of the reset contract above).
    const DxShadKey* key;
    const DdiCallbackTable* callbacks;
};

void     DxShadAsmReset(DxShadAsm* a);
int32_t  DxShadAsmAllocTemp(DxShadAsm* a);
int32_t  DxShadAsmFreeTemp(DxShadAsm* a, int32_t reg);
// Register for a constant id (see the source for the placement rule).
uint32_t DxShadAsmAllocConst(uint32_t id, uint32_t version, DxShadConstList* list);
// Built-in id of a "gr" name, else the named-constant id through the
// engine's constant registry (callback 24).
uint32_t DxShadConstId(const char* name, const DdiCallbackTable* callbacks);
// The built-in name table lookup alone: the id, or -1.
int32_t  DxShadBuiltinId(const char* name);

// Generated or program-based vertex shader for a key; returns 1.
uint32_t DxShadAsmBuild(uint32_t caps, const DxShadKey& key, bool wantTexCoords, std::vector<uint32_t>* tokens,
                        DxShadConstList* list, uint32_t* usage, const DdiCallbackTable* callbacks);
uint32_t DxShadAsmPixelShader(uint32_t byteSize, const uint32_t* tokens, uint32_t nameCount, const char* const* names,
                              std::vector<uint32_t>* out, DxShadConstList* list, const DdiCallbackTable* callbacks);
uint32_t DxShadAsmRelocate(uint32_t byteSize, const uint32_t* tokens, uint32_t nameCount, const char* const* names,
                           uint32_t version, std::vector<uint32_t>* out, DxShadConstList* list,
                           const DdiCallbackTable* callbacks);
