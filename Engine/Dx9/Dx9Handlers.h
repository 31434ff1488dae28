// The command handlers of the Direct3D 9 back end, called by its entry
// Dx9DdiExecute with (device record or null, command record).
#pragma once
#include <cstdint>

#include "Engine/Dx/Ddi.h"
#include "Engine/Dx9/Dx9Device.h"

using Dx9CmdHandler = uint32_t (*)(Dx9Device* device, const DdiCommand* cmd);

// X(name, opcode)
#define DX9_HANDLERS(X)                                                                            \
    X(Dx9CmdClear, 0) X(Dx9CmdSetClipPlanes, 1) X(Dx9CmdDestroyWindow, 2) X(Dx9CmdCopyToTexture, 3) \
    X(Dx9CmdSetCursor, 4) X(Dx9CmdDestroyDevice, 5) X(Dx9CmdDisableCaps, 6) X(Dx9CmdDriverInfo, 7) \
    X(Dx9CmdGetWindow, 8) X(Dx9CmdSetFog, 9) X(Dx9CmdSetHaze, 10) X(Dx9CmdIme, 11)                  \
    X(Dx9CmdCreateDevice, 12) X(Dx9CmdResetDevice, 13) X(Dx9CmdPerfHud, 14) X(Dx9CmdPresent, 15)    \
    X(Dx9CmdReadBack, 16) X(Dx9CmdValidate, 17) X(Dx9CmdSetRenderTarget, 18)                         \
    X(Dx9CmdSetViewport, 20) X(Dx9CmdDrawBatch, 21) X(Dx9CmdAdapterInfo, 26)                         \
    X(Dx9CmdAdapterMode, 27) X(Dx9CmdSetLight, 29) X(Dx9CmdPerfGraph, 30)                            \
    X(Dx9CmdPrepareProgram, 32) X(Dx9CmdLoadTextures, 33) X(Dx9CmdUpdateTextureRect, 34)

#define DX9_DECLARE(name, op) uint32_t name(Dx9Device* device, const DdiCommand* cmd);
DX9_HANDLERS(DX9_DECLARE)
#undef DX9_DECLARE

void Dx9TextureDestroy(Dx9Device* device, uint32_t textureId);
void Dx9BufferReleaseGeoset(Dx9Device* device, uint32_t id);
void Dx9BufferReleaseVertexData(Dx9Device* device, uint32_t id);
void Dx9PerfHudReleaseGraph(Dx9Device* device, uint32_t id);
void Dx9ProgramRelease(Dx9Device* device, uint32_t id);
// The shader side after the device is made or reset (states to defaults,
// shader cache), before a reset (destroy false: shader objects released)
// and at destruction.
void Dx9ShaderDeviceReady(Dx9Device* device);
void Dx9ShaderDeviceGone(Dx9Device* device, bool destroy);

uint32_t                Dx9DdiExecute(uint32_t device, uint32_t bytes, const void* first);
// Sets the frame clip of an engine device's Direct3D device to an area of
// the screen ({x0, y0, x1, y1}, fractions, y up, as viewports are given),
// snapped outwards to whole pixels of the back buffer; null removes it
// (see GfxDevice::SetFrameClip). False for an engine device this back end
// does not hold.
bool                    Dx9DdiSetFrameClip(uint32_t device, const float* area);
const DdiCallbackTable* Dx9DdiCallbacks();
uint32_t                Dx9DdiTableLength();
// The record of an engine device (null when none).
Dx9Device*              Dx9DdiDevice(uint32_t device);
