// Draw batches of the Direct3D 8 back end (command 21, DxCmdDrawBatch in
// DxHandlers.h) and the light constants of the emulation shaders.
#pragma once

#include "Platform/Gfx/GfxTypes.h"

struct DxDevice;

// Places one light into the emulation-shader constants: a directional light
// at 18 + n (direction) and 26 + n (diffuse), a point light at 34 + n
// (position, 1 / linear attenuation) and 42 + n (diffuse, range); at most
// eight of each, other kinds are not placed.
void DxDrawLightConstants(DxDevice* device, const D3DLIGHT8& light);
