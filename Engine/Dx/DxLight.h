// Lights of the Direct3D 8 back end: command 29 places one light into a
// slot, for the fixed-function pipeline and for the emulation shaders'
// constants (which the draw batches build from the stored copies).
#pragma once
#include <cstdint>

#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxShadDevice.h"

// The single-precision limit of ranges and falloff starts (0x5F0AC723).
constexpr float kDxLightLimit = 1e19f;

uint32_t DxLightSet(DxShadDevice* dev, const DdiCmdLight* cmd);
// Clears a slot's bit of the shader light mask: the next shader draw that
// uses the slot uploads its constants again.
void     DxDrawForgetLight(DxShadDevice* dev, uint32_t slot);
