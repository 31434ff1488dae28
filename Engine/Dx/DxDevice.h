// The Direct3D 8 back end's record of one engine device. The entry creates
// it zero-filled at the create-device command and frees it after the
// destroy-device command; the device module (DxDevice.cpp) owns the rest of
// it: creation, reset and loss of the Direct3D device, the frame, fog and
// haze, clip planes, viewport, render targets and read-back.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Dx/DxAdapter.h"
#include "Platform/Gfx/GfxTypes.h"

class GfxDevice8;
class GfxSurface;
class GfxTexture;
struct PlatWindow;
struct DxTexture;
struct DxBufferAlloc;
struct DxBufferAllocation;

struct DxFrameSyncSlot {
    GfxTexture* target;  // 4 x 4 render-target texture
    GfxTexture* system;  // 4 x 4 system-memory texture
};

// Per geoset id (kind 4): the index allocation and the geoset's vertex count.
struct DxGeosetCacheEntry {
    DxBufferAllocation* indices;
    uint32_t            vertexCount;
};
// Per vertex-data id (kind 5).
struct DxVertexDataCacheEntry {
    DxBufferAllocation* vertices;
    uint32_t            format;  // Direct3D vertex format
    uint32_t            preTransformed;
    uint32_t            shaderSkinning;
};

struct DdiCmdDraw;
struct DdiCmdDrawTextures;
struct DdiCmdDrawProgram;

// What the draw batches last gave the Direct3D device, so that unchanged
// states, transforms and bindings make no call. Reset to its defaults after
// every creation or reset of the device.
struct DxDrawStateCache {
    uint32_t                  vertexBlend = 0;
    float                     eye[4] = {0, 0, 0, 1.0f};  // constant 69
    const DdiCmdDrawTextures* textures = nullptr;
    uint32_t                  colourWrites = 0xFFFFFFFFu;  // matches no real value
    uint32_t                  textureFactor = 0xFFFFFFFFu;
    uint32_t                  zFunc = 4, zWrite = 1, zEnable = 1;
    int32_t                   viewId = -1;
    uint32_t                  fvf = 0;
    const DdiCmdDraw*         draw = nullptr;
    uint32_t                  directionalLights = 0;
    uint32_t                  lighting = 1;
    uint32_t                  pointLights = 0;
    uint32_t                  lightEnableMask = 0;
    uint32_t                  shaderLightMask = 0;
    uint32_t                  drawFlags = 0x100;  // fog off and no multisampling bits last applied
    float                     projection[16] = {};
    float                     view[16] = {};
    uint32_t                  pass = 0;
    const DdiCmdDrawProgram*  program = nullptr;
    uint32_t                  stageCount = 0;
    const void*               shaderEntries[2] = {};
    uint32_t                  useShader = 0;
    const void*               streamBuffer = nullptr;
    uint32_t                  shaderWord = 0;
    uint32_t                  streamStride = 0;
    uint32_t                  worldSet = 0;
    // Whether D3DRS_AMBIENT and the shader light constants were set since
    // the device was created or reset.
    uint32_t                  ambientKnown = 0;
    uint32_t                  shaderLightsKnown = 0;
};

struct DxDevice {
    uint32_t   activeClipPlanes;
    uint32_t   deviceId;
    uint32_t   noDepth;
    DxAdapter  adapter;
    GfxDevice8* d3dDevice;
    uint32_t   needsReset;
    uint32_t   frameNumber;
    uint64_t   textureBudget;  // bytes (64-bit: a 4 GiB card does not wrap)
    uint64_t   frameBytes;
    uint32_t   fogOn, hazeOn;
    uint32_t   inScene;
    uint32_t   multiSampleType;
    void*      perfHud;
    uint32_t   softwareVertexProcessing;
    uint32_t   hasStencil;
    uint32_t   trilinear;
    uint32_t   batchActive;
    DxBufferAlloc* bufferAlloc;
    std::vector<DxGeosetCacheEntry>     geosetCache;
    std::vector<DxVertexDataCacheEntry> vertexDataCache;
    GfxSurface*     backBuffer;
    D3DSURFACE_DESC backBufferDesc;
    std::vector<float> clipPlanes;  // four floats a plane
    int32_t    clipPlaneTransform;
    void*      cursor;  // the texture cursor's pixels (DxWindow.cpp), null when none
    uint32_t   cursorHotspotX, cursorHotspotY;
    int32_t    cursorTexture;
    GfxSurface* depthSurface;
    GfxSurface* targetDepth;
    uint32_t   targetDepthWidth, targetDepthHeight;
    uint32_t   depthFormat;
    D3DDISPLAYMODE adapterMode;
    int32_t    workArea[4];
    D3DDISPLAYMODE displayMode;
    uint32_t   fogColour;
    float      hazeEnd, hazeStart, fogStart, fogEnd;
    uint32_t   fogDirty;
    std::vector<DxFrameSyncSlot> syncRing;
    uint32_t   syncOn, syncClearSlot, syncCopySlot;
    uint64_t   lastPresentTime;  // 100-ns units of the monotonic clock
    uint32_t   lost;
    uint32_t   minFrameMs;
    uint32_t   windowMode;
    uint32_t   savedStickyKeys;
    int32_t    windowRect[4];
    int32_t    frameBorders[4];
    GfxSurface* readBackSurface;
    uint32_t   readBackWidth, readBackHeight, readBackFormat;
    int32_t    renderTarget;
    float      viewport[4];
    PlatWindow* window;
    uint32_t   ambient;
    DxDrawStateCache stateCache;
    float      pixelConstants[8][4];
    float      vertexConstants[96][4];
    uint32_t   pixelConstantsSet;  // bit i: constant i holds a value sent to the device
    uint8_t    vertexConstantsSet[96];

    // Textures (DxTexture.cpp).
    std::vector<DxTexture*> textures;
    DxTexture* textureListHead;
    DxTexture* textureListTail;
    uint32_t   lodBase;
    uint32_t   lodRaisedCount;
    uint32_t   lastReductionFrame;
    uint32_t   boundStageCount;
    int32_t    boundTextures[7];
    uint32_t   textureFormats;
    uint32_t   targetFormats;
    struct DxShadDevice* shad;  // shaders, stage programs and lights (DxShadDevice.h)
};

// What other modules of the back end do at the device's turning points.
// A module that is not built leaves its entry null (nothing happens).
struct DxDeviceHooks {
    void (*releaseShaders)(DxDevice*);   // before a reset, at destruction, before render-target creation
    void (*setupShaders)(DxDevice*);     // after every creation or reset, and after a trilinear change
    void (*drawHud)(DxDevice*);          // the performance display, before present and read-back
    void (*destroyHud)(DxDevice*);
    void (*hudTabKey)(DxDevice*, bool backwards);  // Tab in the game window
    void (*hudSysChar)(DxDevice*, uint32_t character);
};
extern DxDeviceHooks g_dxDeviceHooks;

// The device's shader state with the fields it mirrors (lost, fog, haze,
// trilinear filtering, fog colour) brought up to date; null before the
// first creation of the Direct3D device.
struct DxShadDevice* DxDeviceShad(DxDevice* device);

// Destroys the record's containers and its shader state (not the record itself).
void DxDeviceRecordDestroy(DxDevice* device);

// Back-end globals.
uint32_t DxDeviceApplying();
uint32_t DxDeviceVisibleWindows();
// A window that was not hidden is gone: one visible window less; at none,
// the thread's message loop is asked to quit.
void     DxDeviceWindowGone();

// Operations the other modules use.
uint32_t DxDeviceBeginScene(DxDevice* device);
uint32_t DxDeviceApplyChanges(DxDevice* device, uint32_t changes);
uint32_t DxDeviceCreateOrReset(DxDevice* device);
uint32_t DxDeviceSetViewport(DxDevice* device);
uint32_t DxDeviceApplyClipPlanes(DxDevice* device, const float* matrix44);
uint32_t DxDeviceSetClipPlaneTransform(DxDevice* device, const float* matrix44, int32_t id);
inline int32_t  DxDeviceGetClipPlaneTransform(const DxDevice* d) { return d->clipPlaneTransform; }
inline int32_t  DxDeviceGetRenderTarget(const DxDevice* d) { return d->renderTarget; }
inline uint32_t DxDeviceGetBackBufferFormat(const DxDevice* d) { return d->displayMode.Format; }
inline uint32_t DxDeviceIsLost(const DxDevice* d) { return d->lost; }
inline void     DxDeviceMarkNeedsReset(DxDevice* d) { d->needsReset = 1; }
void DxDeviceSetPixelConstant(DxDevice* device, uint32_t index, const float value[4]);
void DxDeviceSetVertexConstants(DxDevice* device, uint32_t first, const float* values, uint32_t count);
void DxDeviceResetStateCache(DxDevice* device);
void DxDeviceApplyFog(DxDevice* device);
void DxDeviceApplyGamma(DxDevice* device);
// Reports property 19 (capability flags, with stencil) into the active set.
void DxDeviceReportCaps(DxDevice* device);

// The frame clock and the pause of the frame-time limit. The clock is the
// monotonic one in 100-ns units; tests put their own in place (null puts
// the real ones back).
void DxDeviceSetClock(uint64_t (*now100ns)(), void (*sleepMs)(uint32_t));

// The vertex-shader register map of the fog and haze constants.
enum : uint32_t { DX_CONST_FOG_COLOUR = 66, DX_CONST_FOG = 67, DX_CONST_HAZE = 68 };
