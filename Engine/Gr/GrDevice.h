// The graphics device: the engine's side of one rendering surface and its
// back end. Every operation taking a device handle accepts null for the
// default device (the first one created); without one that is fatal.
#pragma once
#include <cstdint>

#include "Engine/Gr/grint.h"

// Creation and identity. Kind 0 lets GrSelectBackend choose.
HGrDevice GrDeviceCreate(int32_t kind, uint32_t adapter, HGrDevice parent);
int32_t   GrSelectBackend();
// Forgets the remembered choice, so that the next call probes again (tests).
void      GrSelectBackendForget();
int32_t   GrDeviceGetBackend(HGrDevice device);
uint32_t  GrDeviceIsCreated();
void      GrDeviceSetDefault(HGrDevice device);
uint32_t  GrDeviceGetDefaultId();  // 0xFFFFFFFF without a default device
uint32_t  GrDeviceGetId(HGrDevice device);
uint32_t  GrDeviceLiveCount();

uint32_t GrAdapterGetInfo(uint32_t kind, uint32_t adapter, uint32_t chars, char16_t* description,
                          uint32_t* capabilities, uint32_t* videoMemory);
uint32_t GrAdapterEnum(uint32_t kind, uint32_t adapter, uint32_t mode, uint32_t* width, uint32_t* height,
                       uint32_t* bits, uint32_t* refresh);

// Frame and scene.
uint32_t GrDeviceEndScene(HGrDevice device);
void     GrDeviceClear(HGrDevice device, uint32_t flags, uint32_t color);
uint32_t GrDeviceEndFrame(HGrDevice device);
// The per-frame upkeep of fonts, textures and material files that
// GrDeviceEndFrame ends with, for a frame left undrawn.
void     GrDeviceUpkeep();
uint32_t GrDeviceReset(HGrDevice device);
uint32_t GrDeviceGetResetCount(HGrDevice device);
uint32_t GrDeviceFrameOpen(HGrDevice device);
uint32_t GrDeviceInScene(HGrDevice device);

// State commands.
struct GrFogState {
    uint32_t color;
    float    fogStart;
    float    fogEnd;
    float    hazeEnd;
    float    hazeStart;
};
void     GrDeviceSetFog(HGrDevice device, uint32_t color, float start, float end);
void     GrDeviceSetHaze(HGrDevice device, float start, float end);
uint32_t GrDevicePushFog(HGrDevice device);
void     GrDevicePopFog(HGrDevice device);
void     GrDeviceSetClipPlanes(HGrDevice device, uint32_t count, const DdiPlane* planes);
struct GrViewport {
    float x0, y0, x1, y1;
};
void     GrDeviceSetViewport(HGrDevice device, const GrViewport& rect);
// The frame clip: until set again (null removes it), what this device
// draws into its back buffer (and targets of its size) lands only inside
// the area (a viewport's fractions of the screen, snapped outwards to
// pixels), and the rest keeps the last frames' picture. False on a back end
// without one (the picture is then drawn whole).
bool     GrDeviceSetFrameClip(HGrDevice device, const GrViewport* area);
void     GrDeviceSetConstant(HGrDevice device, uint32_t index, const float value[4]);
void     GrDeviceSetTitle(HGrDevice device, const char16_t* title);
void     GrDeviceSetDebugMode(HGrDevice device, uint32_t mode);
uint32_t GrDeviceGetDebugMode(HGrDevice device);
uint32_t GrDeviceDisableCaps(HGrDevice device, uint32_t bits);
uint32_t GrDeviceCopyToTexture(HGrDevice device, HGrTexture texture);
void*    GrDeviceGetWindow(HGrDevice device);
// Minimises the device's window (the one GrDeviceGetWindow gives) through
// its back end; 1 when a window was minimised, 0 when the device has none
// or its back end keeps no window. Not inside a scene.
uint32_t GrDeviceMinimizeWindow(HGrDevice device);
// Brings the device's window back from the task bar; 1 when the device has
// a window, else 0. Not inside a scene.
uint32_t GrDeviceRestoreWindow(HGrDevice device);
uint32_t GrDeviceImeControl(HGrDevice device, uint32_t request, uint32_t arg1, uint32_t arg2);
uint32_t GrDevicePrepareMaterial(HGrDevice device, HGrMaterial material);
uint32_t GrDeviceSetRenderTarget(HGrDevice device, HGrTexture texture, uint32_t depth);
uint32_t GrDeviceSetCursor(HGrDevice device, HGrTexture texture, const uint32_t hotSpot[2]);
uint32_t GrDeviceReadPixels(HGrDevice device, uint32_t format, const uint32_t size[2], void* pixels);
uint32_t GrDeviceLoadTextures(HGrDevice device, uint32_t count, const HGrTexture* textures);

// Properties.
uint32_t GrDeviceGetProp(HGrDevice device, uint32_t set, uint32_t id);
uint32_t GrDeviceGetActiveProp(HGrDevice device, uint32_t id);
uint32_t GrDeviceGetActivePropSet(HGrDevice device);
void     GrDeviceSetProp(HGrDevice device, uint32_t set, uint32_t id, uint32_t value);
void     GrDeviceSetActivePropSet(HGrDevice device, uint32_t set);
uint32_t GrDeviceValidate(HGrDevice device);
uint32_t GrDeviceGetMaterialLevel(uint32_t deviceId);
uint32_t GrDeviceGetPendingMask(HGrDevice device);

// Command buffers: reserves `size` bytes in buffer 0..2 of a device (the
// next buffer while that one executes), writes the size word and returns the
// record. The pointer is good until the next append to the device.
void*   GrDeviceAppendCommand(uint32_t deviceId, uint32_t buffer, uint32_t size);
// Reserves `bytes` bytes for several records written in place at once (a
// whole draw batch); the caller writes every record, size words included.
void*   GrDeviceReserveCommands(uint32_t deviceId, uint32_t buffer, uint32_t bytes);
// The address word for a pointer carried by the record just appended to that
// buffer (the same buffer-choice rule).
DdiAddr GrDeviceAddr(uint32_t deviceId, uint32_t buffer, void* pointer);

// `bytes` bytes (8-aligned) that stay as written until that buffer has
// executed: for what a record's address word points at.
void*   GrDeviceCommandData(uint32_t deviceId, uint32_t buffer, uint32_t bytes);

// The byte offset the next record appended to that buffer will have, and
// the record at an offset (for writers that fill in a word after appending
// more, as a draw batch's length).
uint32_t GrDeviceCommandOffset(uint32_t deviceId, uint32_t buffer);
void*    GrDeviceCommandAt(uint32_t deviceId, uint32_t buffer, uint32_t offset);

// Watches every run handed to a back end: buffer 0..2, or 3 for a direct
// command. For tests and diagnosis; null to stop.
using GrDeviceRunObserver = void (*)(uint32_t deviceId, uint32_t buffer, const void* data, uint32_t bytes);
void GrDeviceSetRunObserver(GrDeviceRunObserver observer);

// The engine's callback table handed to the back ends.
const DdiCallbackTable* GrDeviceCallbacks();

// Callback slots answered by the device.
const float* DdiDeviceGetShaderConstants(uint32_t device, uint32_t* count);
uintptr_t    DdiDeviceGetParam(uint32_t device);
const char*  DdiDeviceGetTitle(uint32_t device);
void         DdiDeviceNotifyReset(uint32_t device);
uint32_t     DdiDeviceGetProp(uint32_t device, uint32_t prop, uint32_t* value);
uint32_t     DdiDeviceGetActivePropSet(uint32_t device, uint32_t* set);
void         DdiDeviceSetProp(uint32_t device, uint32_t set, uint32_t prop, uint32_t value, uint32_t mark);
void         DdiDeviceSelectPropSet(uint32_t device, uint32_t set, uint32_t mark);

// The smoothing filter of the frame-time graph (seconds in and out).
float GrDeviceFrameTimeFilter(float seconds);
void  GrDeviceFrameTimeFilterReset();
