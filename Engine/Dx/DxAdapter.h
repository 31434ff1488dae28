// The Direct3D 8 binding (the runtime loaded on first need and unloaded with
// the last device), the process-wide adapter list, the chip and driver rules
// that switch features off on hardware known to misbehave, and the video
// memory figure. Commands 26 and 27 are answered here.
#pragma once
#include <cstdint>

#include "Engine/Dx/Ddi.h"

class GfxDirect3D8;

// Capability flags (capFlags).
enum : uint32_t {
    DX_CAP_MIP_CUBE = 0x1,
    DX_CAP_ANISO_4 = 0x2,
    DX_CAP_ANISO_8 = 0x4,
    DX_CAP_ANISO_16 = 0x8,
    DX_CAP_MIP_LINEAR = 0x10,
    DX_CAP_GAMMA = 0x20,
    DX_CAP_HAL = 0x40,
    DX_CAP_HW_RASTER = 0x80,
    DX_CAP_HW_TNL = 0x100,
    DX_CAP_ALWAYS = 0x200,
    DX_CAP_MSAA_2 = 0x400,
    DX_CAP_MSAA_3 = 0x800,
    DX_CAP_MSAA_4 = 0x1000,
    DX_CAP_MSAA_8 = 0x2000,
    DX_CAP_ANY_SIZE = 0x4000,
    DX_CAP_PIXEL_SHADERS = 0x8000,
    DX_CAP_RT_TEXTURES = 0x80000,
    DX_CAP_RT_ALPHA = 0x100000,
    DX_CAP_STENCIL = 0x200000,
    DX_CAP_VERTEX_SHADERS_2 = 0x400000,
    DX_CAP_VERTEX_SHADERS = 0x800000,
    DX_CAP_UBYTE4 = 0x1000000,
    DX_CAP_WINDOWED = 0x2000000,
};

// Compatibility flags (compatFlags).
enum : uint32_t {
    DX_COMPAT_NO_CLIP_PLANES = 0x1,
    DX_COMPAT_EAT_SETCURSOR = 0x2,
    DX_COMPAT_RT16_NEEDS_BB16 = 0x4,
    DX_COMPAT_NO_HAZE = 0x8,
    DX_COMPAT_NO_ANISO = 0x10,
    DX_COMPAT_CHIP_38 = 0x20,
    DX_COMPAT_SOFTWARE_VP = 0x40,
    DX_COMPAT_NO_FRAME_SYNC = 0x80,
    DX_COMPAT_PLAIN_LOCKS = 0x100,
    DX_COMPAT_NO_MSAA = 0x200,
    DX_COMPAT_NO_STAGE_OP_23 = 0x400,
    DX_COMPAT_NO_PIXEL_SHADERS = 0x800,
    DX_COMPAT_NO_RT_TEXTURES = 0x1000,
    DX_COMPAT_WINDOWED_D16 = 0x2000,
    DX_COMPAT_NO_32BIT_TEXTURES = 0x4000,
    DX_COMPAT_NO_VERTEX_SHADERS = 0x8000,
    DX_COMPAT_NO_SHADER_SKINNING = 0x10000,
    DX_COMPAT_NO_WINDOWED = 0x20000,
    DX_COMPAT_NO_DXT1_FALLBACK = 0x100000,
    DX_COMPAT_OUTDATED_DRIVER = 0x200000,
    DX_COMPAT_RT_ALWAYS_DEPTH = 0x400000,
    DX_COMPAT_BUMP_VALIDATION = 0x800000,
    DX_COMPAT_LIGHT_WORKAROUND = 0x1000000,
    DX_COMPAT_FORCE_VS = 0x2000000,
    DX_COMPAT_VIDMEM_16 = 0x4000000,
    DX_COMPAT_VIDMEM_64 = 0x8000000,
};

struct DxAdapter {
    uint32_t ordinal;
    uint32_t compatFlags;
    uint32_t deviceType;
    uint32_t capFlags;
    uint32_t pciDeviceId;
    uint32_t pciVendorId;
    uint32_t maxUserClipPlanes;
    uint32_t vertexShaderTag;
    uint32_t chipGrade1;
    uint32_t chipGrade2;
    uint32_t pixelShaderVersion;
    uint32_t stageCount;
    char16_t familyName[32];
    // Bytes. Kept in 64 bits so that 4 GiB and more never wraps; the 32-bit
    // figures handed out (command 26, property 25) saturate.
    uint64_t videoMemory;
    // Chip number of the chip table (0 none); kept for the tests and the log.
    uint32_t chip;
    uint32_t family;
};

// The interface, loading the runtime when needed (no reference taken).
GfxDirect3D8* DxBindGet();
// Loads when needed and counts a reference either way; 1 when loaded.
uint32_t DxBindAddRef();
void     DxBindRelease();
uint32_t DxBindLoad();
void     DxBindUnload();
uint32_t DxBindRefCount();

uint32_t DxAdapterCount();
uint32_t DxAdapterGet(uint32_t index, DxAdapter* out);
void     DxEnumAdapters(GfxDirect3D8* d3d);
void     DxEnumAddAdapter(GfxDirect3D8* d3d, uint32_t ordinal, uint32_t deviceType);
void     DxCompatIdentify(GfxDirect3D8* d3d, DxAdapter* record);
uint64_t DxVideoMemoryQuery();
uint64_t DxDiagVideoMemory();

// The chip table lookup: family and chip of a vendor and device id.
void DxCompatChip(uint32_t vendor, uint32_t device, uint32_t* family, uint32_t* chip);
// The compatibility flags the rule table gives (family, chip, OS, driver).
uint32_t DxCompatRules(uint32_t family, uint32_t chip, uint32_t os, uint64_t driverVersion);

// The operating-system word of the driver rules (the low 16 bits of the
// system's version: major in the low byte, minor in the high): the version
// the platform reports (PlatVersion.h) unless a test sets another. That
// version is not one of the table's, so its code is 0.
void     DxCompatSetOsVersion(uint16_t version);
uint16_t DxCompatOsVersion();
uint32_t DxCompatOs();

// The video memory figure is worked out once per process; this forgets it
// (for tests that change the machine).
void DxVideoMemoryForget();

// Saturating 32-bit figure of a byte count.
inline uint32_t DxBytes32(uint64_t bytes) { return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes); }
