// The Direct3D 9 back end's record of one engine device (IDx9::DxDevice).
// The entry creates it zero-filled at the create-device command and frees it
// after the destroy-device command; the modules of the back end keep their
// per-device state in it.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Dx/Ddi.h"
#include "Engine/Dx9/Dx9Bind.h"
#include "Platform/Gfx/GfxCore.h"

struct Dx9Window;
struct Dx9TexRecord;
struct Dx9BufferAlloc;
struct Dx9Block;
struct Dx9DeclCache;

struct Dx9FogState {
    uint32_t enabled;
    uint32_t color;
    float    colorF[4];
    float    start, end, invRange, endOverRange;
};
struct Dx9HazeState {
    uint32_t enabled;
    float    start, invDoubleRange, invRange, endOverRange;
};
struct Dx9LightSlot {
    uint32_t kind;
    uint32_t words[3];
    float    a[4], b[4];
    float    invRange32;  // 32 / range
    float    range;       // min(range, 1e19)
};

struct Dx9IndexEntry {
    Dx9Block* block;
    uint32_t  count;
};
struct Dx9VertexEntry {
    Dx9Block* block;
    uint32_t  fvf;          // back-end format word
    uint32_t  cpuSkinned;   // transformed on the processor
};

struct Dx9Device {
    // Identity.
    uint32_t activeClipPlanes;
    uint32_t deviceId;
    uint32_t rtWithoutDepth;

    Dx9AdapterRecord adapter;

    // Direct3D.
    IDirect3DDevice9* d3dDevice;  // none until created
    uint32_t          lost;
    uint32_t          needsReset;  // a notice is pending for the next present
    uint32_t          frame;       // never 0
    uint64_t          videoBudget;
    uint64_t          uploadedThisFrame;
    uint32_t          inScene;

    Dx9FogState  fog;
    Dx9HazeState haze;
    Dx9LightSlot lights[32];

    // Limits and modes.
    uint32_t            boneBudget;
    D3DMULTISAMPLE_TYPE msType;
    uint32_t            msQuality;
    uint32_t            softwareVp;
    uint32_t            stencil;
    uint32_t            shaderQuality;
    uint32_t            trilinear;
    uint32_t            bits32;        // the back buffer is a 32-bit format

    // Surfaces.
    IDirect3DSurface9* backBuffer;
    D3DSURFACE_DESC    backDesc;
    IDirect3DSurface9* mainDepth;
    IDirect3DSurface9* rtDepth;
    uint32_t           rtDepthWidth, rtDepthHeight;
    D3DFORMAT          depthFormat;
    IDirect3DSurface9* readBack;
    uint32_t           readBackWidth, readBackHeight;
    D3DFORMAT          readBackFormat;
    uint32_t           depthClearSkipLogged;

    // Modes and window.
    D3DDISPLAYMODE desktop;
    GfxRect        workArea;
    D3DDISPLAYMODE swapMode;
    uint32_t       minFrameMs;
    uint64_t       lastPresent;  // 100 ns units of the monotonic clock
    uint32_t       activeSet;
    GfxRect        windowRect;
    GfxRect        border;
    void*          monitor;
    Dx9Window*     window;
    uint32_t       pendingMask;

    // Screen state.
    std::vector<DdiPlane> clipPlanes;
    int32_t               clipModelId;
    void*                 cursor;
    uint32_t              cursorHotX, cursorHotY;
    int32_t               cursorTexture;
    int32_t               renderTarget;
    float                 viewport[4];

    // Textures.
    std::vector<Dx9TexRecord*> textures;
    Dx9TexRecord*              mruFirst;
    uint32_t                   texFormats, rtFormats;
    uint32_t                   texDetail;
    uint32_t                   texAboveDetail;
    uint32_t                   lastOverBudgetFrame;
    int32_t                    boundTexture[7];
    uint32_t                   trackedStages;

    // Geometry.
    Dx9BufferAlloc*             buffers;
    std::vector<Dx9IndexEntry>  indexTable;
    std::vector<Dx9VertexEntry> vertexTable;
    Dx9DeclCache*               decls;
    uint32_t                    inDrawBatch;

    // Shaders: state manager, program objects and shader cache.
    struct Dx9ShaderState* shader;
    // Draw side: cached states of the batch execution.
    struct Dx9DrawCache* drawCache;

    // The performance display (Dx9PerfHud.h), null until opcode 14 asks.
    struct DxPerfHud* perfHud;
};

void Dx9DeviceRecordDestroy(Dx9Device* device);
