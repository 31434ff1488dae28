// The command handlers of the Direct3D 8 back end, called by its entry
// DxDdiExecute. Each takes the device record (null for commands that need
// none) and the command record and answers a DdiResult.
#pragma once
#include <cstdint>

#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxDevice.h"

using DxCmdHandler = uint32_t (*)(DxDevice* device, const DdiCommand* cmd);

uint32_t DxCmdClear(DxDevice* device, const DdiCommand* cmd);            // 0
uint32_t DxCmdSetClipPlanes(DxDevice* device, const DdiCommand* cmd);    // 1
uint32_t DxCmdDestroyWindow(DxDevice* device, const DdiCommand* cmd);    // 2
uint32_t DxCmdCopyToTexture(DxDevice* device, const DdiCommand* cmd);    // 3
uint32_t DxCmdSetCursor(DxDevice* device, const DdiCommand* cmd);        // 4
uint32_t DxCmdDestroyDevice(DxDevice* device, const DdiCommand* cmd);    // 5
uint32_t DxCmdDisableCaps(DxDevice* device, const DdiCommand* cmd);      // 6
uint32_t DxCmdDriverInfo(DxDevice* device, const DdiCommand* cmd);       // 7
uint32_t DxCmdGetWindow(DxDevice* device, const DdiCommand* cmd);        // 8
uint32_t DxCmdSetFog(DxDevice* device, const DdiCommand* cmd);           // 9
uint32_t DxCmdSetHaze(DxDevice* device, const DdiCommand* cmd);          // 10
uint32_t DxCmdIme(DxDevice* device, const DdiCommand* cmd);              // 11
uint32_t DxCmdCreateDevice(DxDevice* device, const DdiCommand* cmd);     // 12
uint32_t DxCmdResetDevice(DxDevice* device, const DdiCommand* cmd);      // 13
uint32_t DxCmdPerfHud(DxDevice* device, const DdiCommand* cmd);          // 14
uint32_t DxCmdPresent(DxDevice* device, const DdiCommand* cmd);          // 15
uint32_t DxCmdReadBack(DxDevice* device, const DdiCommand* cmd);         // 16
uint32_t DxCmdValidate(DxDevice* device, const DdiCommand* cmd);         // 17
uint32_t DxCmdSetRenderTarget(DxDevice* device, const DdiCommand* cmd);  // 18
uint32_t DxCmdSetViewport(DxDevice* device, const DdiCommand* cmd);      // 20
uint32_t DxCmdDrawBatch(DxDevice* device, const DdiCommand* cmd);        // 21, nested records included
uint32_t DxCmdAdapterInfo(DxDevice* device, const DdiCommand* cmd);      // 26, no device
uint32_t DxCmdAdapterMode(DxDevice* device, const DdiCommand* cmd);      // 27
uint32_t DxCmdSetLight(DxDevice* device, const DdiCommand* cmd);         // 29
uint32_t DxCmdPerfGraph(DxDevice* device, const DdiCommand* cmd);        // 30
uint32_t DxCmdPrepareProgram(DxDevice* device, const DdiCommand* cmd);   // 32
uint32_t DxCmdLoadTextures(DxDevice* device, const DdiCommand* cmd);     // 33
uint32_t DxCmdUpdateTextureRect(DxDevice* device, const DdiCommand* cmd);  // 34

// Releases of what the back end built for an id (command 28).
void DxBufferReleaseGeoset(DxDevice* device, uint32_t id);      // kind 4
void DxBufferReleaseVertexData(DxDevice* device, uint32_t id);  // kind 5
void DxPerfHudReleaseGraph(DxDevice* device, uint32_t id);      // kind 7
void DxProgramRelease(DxDevice* device, uint32_t id);           // kind 8
void DxShaderReleasePixel(DxDevice* device, uint32_t id);       // kind 9
void DxShaderReleaseVertex(DxDevice* device, uint32_t id);      // kind 10
void DxTextureRelease(DxDevice* device, uint32_t id);           // kind 11

// The entry and the callback table it copied at the last create-device
// command (all null before the first).
uint32_t                DxDdiExecute(uint32_t device, uint32_t bytes, const void* first);
// Sets the frame clip of an engine device's Direct3D device to an area of
// the screen ({x0, y0, x1, y1}, fractions, y up, as viewports are given),
// snapped outwards to whole pixels of the back buffer; null removes it
// (see GfxDevice::SetFrameClip). False for an engine device this back end
// does not hold.
bool                    DxDdiSetFrameClip(uint32_t device, const float* area);
const DdiCallbackTable* DxDdiCallbacks();
// Live device records (the length of the entry's device table).
uint32_t                DxDdiTableLength();
// The record of an engine device (null when none).
DxDevice*               DxDdiDevice(uint32_t device);
