// The entry points the graphics back ends load: the Direct3D 8 and 9
// creators, the DirectDraw memory probe and the diagnostic provider's display
// memory. Each answers as the configured machine (GfxMachine.h) says.
#pragma once

#include "Platform/Gfx/GfxCore.h"
#include "Platform/Gfx/GfxD3D8.h"

#include <cstddef>
#include <cstdint>

// Null unless the machine has Direct3D 8 and the SDK version is 120.
GfxDirect3D8* PlatGfxDirect3DCreate8(uint32_t sdkVersion);
// Null unless the machine has Direct3D 9 and the SDK version is 32.
GfxDirect3D* PlatGfxDirect3DCreate9(uint32_t sdkVersion);

// DirectDraw: whether it loads, and the local video memory of the first
// adapter for the given capabilities (DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE),
// saturated to 32 bits. D3D_OK, or E_FAIL when DirectDraw is absent.
bool PlatGfxDirectDrawAvailable();
HRESULT PlatGfxDirectDrawGetAvailableVidMem(uint32_t caps, uint32_t* total, uint32_t* free);

// The diagnostic provider's "szDisplayMemoryEnglish" of display device "0",
// such as u"128 MB", written into `text` (terminated, cut to `size`).
// D3D_OK, or E_FAIL when the provider is absent or there is no adapter. A
// memory of 4 GiB or more reads "4095 MB", so that the megabytes times 2^20
// still fit in 32 bits.
HRESULT PlatGfxDxDiagDisplayMemory(char16_t* text, size_t size);
