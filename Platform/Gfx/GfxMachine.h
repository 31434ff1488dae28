// The machine the Direct3D-shaped device pretends to run on: its adapters
// (identifier, capabilities, display modes, formats, video memory), which
// run-time pieces exist, and the faults a test asks for. One machine per
// process; tests replace it before they create the device objects.
#pragma once

#include "Platform/Gfx/GfxLog.h"
#include "Platform/Gfx/GfxTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct GfxAdapterConfig {
    D3DADAPTER_IDENTIFIER9 identifier;
    D3DCAPS9 caps;
    D3DDISPLAYMODE desktop;
    std::vector<D3DDISPLAYMODE> modes;
    std::vector<D3DFORMAT> textureFormats;        // plain and cube textures
    std::vector<D3DFORMAT> renderTargetFormats;   // textures and surfaces with D3DUSAGE_RENDERTARGET
    std::vector<D3DFORMAT> depthFormats;
    std::vector<D3DFORMAT> unreadableFormats;     // copies out of these are refused (D3DERR_NOTAVAILABLE)
    uint32_t multiSampleMask;                     // bit n: n samples (2 to 16)
    uint32_t nonMaskableQualities;                // quality levels of D3DMULTISAMPLE_NONMASKABLE, 0 none
    uint64_t videoMemory;                         // bytes; may exceed 32 bits
};

struct GfxMachine {
    std::vector<GfxAdapterConfig> adapters;
    bool hasD3D8 = true;
    bool hasD3D9 = true;
    bool hasDirectDraw = true;
    bool hasDxDiag = true;
    // TestCooperativeLevel answers D3DERR_DEVICELOST this many times after a
    // loss before it answers D3DERR_DEVICENOTRESET.
    uint32_t lostAnswers = 1;
};

// The usual adapter: HAL, vertex and pixel shaders 1.1, 8 stages, the usual
// 32- and 16-bit formats and DXT1 to DXT5, 128 MiB, and a PCI vendor and
// device id that no chip table knows (0x1AF4 / 0x0D3D).
GfxAdapterConfig GfxAdapterUsual();
// An old card: no shaders, 2 stages, no hardware transform, 16 MiB, 16-bit
// desktop, no DXT4, power-of-two textures only.
GfxAdapterConfig GfxAdapterOld();
// The usual adapter without vertex or pixel shaders.
GfxAdapterConfig GfxAdapterNoShaders();

GfxMachine GfxMachineUsual();
GfxMachine GfxMachineOldCard();
GfxMachine GfxMachineNoShaders();
GfxMachine GfxMachineTwoAdapters();   // the usual adapter and an old one
GfxMachine GfxMachineHugeMemory(uint64_t bytes = uint64_t(6) << 30);

void GfxSetMachine(const GfxMachine& machine);   // also clears the faults
const GfxMachine& GfxGetMachine();

// Faults. Every call that enters a face counts as one step of the process's
// call sequence (GfxCallSeq). A fault applies to the first device that
// meets it.
void GfxFaultsClear();
uint64_t GfxCallSeq();
// The device is lost on entering call number `seq` of the sequence.
void GfxFaultLoseAtSeq(uint64_t seq);
// The device is lost on entering the nth call (1 = next) of a method.
void GfxFaultLoseAt(GfxMethod method, uint32_t nth = 1);
// The nth call of a method (and the `count` - 1 after it) answers `code`
// without doing anything.
void GfxFaultFail(GfxMethod method, HRESULT code, uint32_t nth = 1, uint32_t count = 1);
// Every creation of video-memory resources answers D3DERR_OUTOFVIDEOMEMORY.
void GfxFaultOutOfVideoMemory(bool on);
// CreateDevice and Reset refuse (D3DERR_NOTAVAILABLE) parameters with this
// depth format, and CreateDevice refuses behaviour flags with any of `mask`.
void GfxFaultRefuseDepth(D3DFORMAT depth);
void GfxFaultRefuseBehaviour(uint32_t mask);

// Saturating 32-bit figures of a 64-bit byte count.
inline uint32_t GfxSaturate32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v); }
