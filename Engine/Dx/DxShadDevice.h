// Per-device state of the Direct3D 8 back end's shader, stage-program and
// light modules: the vertex shader cache, the constant shadow array, the
// stage program table with its state caches, the pixel shaders and the
// light slots. One of these hangs off each DxDevice (DxDevice::shad); the
// device module attaches it when it creates the Direct3D device and fills
// in the device, capability and option fields.
#pragma once
#include <cstdint>
#include <vector>

#include "Base/rtl/Hash.h"
#include "Engine/Dx/DxAsm.h"
#include "Platform/Gfx/GfxD3D8.h"

struct DdiCallbackTable;

// What a draw needs of its vertex processing: 21 words, compared and hashed
// as 84 bytes.
struct DxShadKey {
    uint32_t dualLight;
    uint32_t fvf;
    uint32_t hazeMode;     // 0 fog, 1 fog and haze, 2 none
    uint32_t dirLights;
    uint32_t pointLights;
    uint32_t farDepth;
    uint32_t texSource[7];
    uint32_t texFlags[7];
    int32_t  vertexProgram;  // id kind 10, or -1
};
static_assert(sizeof(DxShadKey) == 84, "21 words");

struct DxShadEntry;
struct DxShadEntryNode {  // a link of an entry in one of the cache's hashes
    HashLink     link;
    DxShadEntry* entry;
};

struct DxShadEntry {
    DxShadConstList       consts;
    uint32_t              usage = 0;
    uint32_t              handle = 0;
    DxShadEntryNode       keyNode{};
    DxShadKey             key{};      // as asked, before any light reduction
    DxShadEntryNode       objNode{};
    std::vector<uint32_t> tokens;
};

// The draw's shader state (part of the draw batches' state cache).
struct DxShadDrawState {
    DxShadEntry* last = nullptr;
    uint32_t     currentHandle = 0;
};

// One compiled stage program.
struct DxProgramRecord {
    uint32_t              passCount = 0;
    uint32_t              built = 0;  // passes compiled so far
    uint32_t              recordCount[8] = {};
    uint32_t              dataOffset[8] = {};
    std::vector<uint32_t> data;
};

struct DxPixelProgram {
    uint32_t        handle = 0;
    DxShadConstList consts;
};

struct DxShadDevice {
    // Filled in by the device module.
    IDirect3DDevice8*       d3d = nullptr;
    const DdiCallbackTable* callbacks = nullptr;
    uint32_t deviceId = 0;
    uint32_t caps = 0;           // the device's capability word
    uint32_t compat = 0;         // the adapter's compatibility flags
    uint32_t textureStages = 1;  // min(blend stages, simultaneous textures)
    bool     lost = false;
    bool     fogOn = false;
    bool     hazeOn = false;
    bool     trilinear = false;
    uint32_t fogColour = 0;

    // Vertex shaders.
    Hash keyHash;     // DxShadEntryNode of every entry, by key
    Hash objectHash;  // entries made from a vertex program, by program id
    DxShadDrawState draw;
    std::vector<float> shadow;   // 4 floats per constant id
    std::vector<float> vsConstCache;  // last values sent per register (NaN = unknown)

    // Stage programs and pixel shaders.
    std::vector<DxProgramRecord> programs;
    std::vector<DxPixelProgram>  pixelPrograms;
    uint32_t currentPixelShader = 0;
    std::vector<float> psConstCache;
    uint32_t stageMask[7] = {};
    uint32_t stageValue[7][32] = {};
    uint32_t rsMask[2] = {};
    uint32_t rsValue[64] = {};
    uint32_t fogColourSent = 0;
    bool     fogColourKnown = false;

    // Lights.
    D3DLIGHT8 lights[32] = {};
    uint32_t  shaderLightMask = 0;  // slots whose shader constants are in place

    DxShadDevice();
    ~DxShadDevice();
    DxShadDevice(const DxShadDevice&) = delete;
    DxShadDevice& operator=(const DxShadDevice&) = delete;
};
