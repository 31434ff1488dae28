// The Direct3D 9 binding of the back end (loaded at run time, so that the
// program starts without it), its adapter list, and the fatal result check
// of every Direct3D call site.
#pragma once
#include <cstdint>

#include "Platform/Gfx/GfxCore.h"

// The record of one usable adapter.
struct Dx9AdapterRecord {
    uint32_t ordinal;
    uint32_t compatFlags;      // Dx9CompatFlags
    uint32_t deviceType;       // D3DDEVTYPE_HAL
    uint32_t caps;             // GrDeviceCaps
    uint32_t pciDevice, pciVendor;
    uint32_t maxClipPlanes;
    uint32_t vsConstBudget;    // 96..256, 0 without vertex shaders
    uint32_t vsConstReserve;   // 128 with vertex shaders, else 0
    uint32_t msQualityMode;    // 1: D3DMULTISAMPLE_NONMASKABLE with msQuality
    uint32_t msQuality[5];
    uint32_t tierA, tierB;
    uint32_t psVersion;
    uint32_t stageLimit;
    char16_t vendorName[33];
    uint32_t vsVersion;
    uint64_t videoMemory;      // bytes
};

// GrDeviceCaps bits.
enum : uint32_t {
    GR_CAPS_CUBE_MIP = 0x1, GR_CAPS_ANISO4 = 0x2, GR_CAPS_ANISO8 = 0x4, GR_CAPS_ANISO16 = 0x8,
    GR_CAPS_MIP_LINEAR = 0x10, GR_CAPS_GAMMA = 0x20, GR_CAPS_HAL = 0x40, GR_CAPS_HW_RASTER = 0x80,
    GR_CAPS_HW_TNL = 0x100, GR_CAPS_AA1 = 0x400, GR_CAPS_AA2 = 0x800, GR_CAPS_AA3 = 0x1000,
    GR_CAPS_AA4 = 0x2000, GR_CAPS_NONPOW2 = 0x4000, GR_CAPS_PS11 = 0x8000, GR_CAPS_PS14 = 0x10000,
    GR_CAPS_PS20 = 0x20000, GR_CAPS_REF = 0x40000, GR_CAPS_RT = 0x80000, GR_CAPS_RT_ALPHA = 0x100000,
    GR_CAPS_STENCIL = 0x200000, GR_CAPS_VS_USABLE = 0x400000, GR_CAPS_VS11 = 0x800000,
    GR_CAPS_ALWAYS = 0x2000000,
};

// 1 when Direct3D 9 is available; counts a reference even when it is not.
uint32_t     Dx9BindAcquire();
void         Dx9BindRelease();
uint32_t     Dx9BindRefCount();
// The Direct3D object, creating the binding without counting a reference.
IDirect3D9*  Dx9GetDirect3D();
// Destroys an unreferenced binding (process exit; tests between machines).
void         Dx9BindShutdown();

uint32_t     Dx9AdapterCount();
uint32_t     Dx9AdapterGet(uint32_t index, Dx9AdapterRecord* out);
// The measured local video memory of the process (0 until measured).
uint64_t     Dx9MeasuredVideoMemory();

// Stops with "!FAILED(result), result = 0x%x" at the given site.
[[noreturn]] void Dx9FailResult(HRESULT result, const char* file, int line);
#define DX9_CHECK(expr)                                                \
    do {                                                               \
        const HRESULT dx9r_ = (expr);                                  \
        if (GfxFailed(dx9r_)) Dx9FailResult(dx9r_, __FILE__, __LINE__); \
    } while (0)
