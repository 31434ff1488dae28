// Binding of Direct3D 9 through the platform's loader entry and the adapter
// list built from it (the capability and compatibility words of each HAL
// adapter, and the local video memory measured once per process).
#include "Engine/Dx9/Dx9Bind.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx9/Dx9Compat.h"
#include "Platform/Gfx/PlatGfx.h"

namespace {

constexpr const char* kSrc = "Dx9Bind";

// The reference count is independent of the object: Dx9GetDirect3D can create the object with refs
// at 0, and Dx9BindAcquire can raise refs without getting an object.
struct Binding {
    IDirect3D9* d3d = nullptr;
    bool        loaded = false;  // the run time "d3d9.dll" is present
    uint32_t    refs = 0;
};
Binding                       g_bind;
std::vector<Dx9AdapterRecord> g_adapters;
// Outlives the binding: DestroyBinding keeps the measurement, and only Dx9BindShutdown discards
// it.
bool                          g_memoryMeasured = false;
uint64_t                      g_memory = 0;

// Reads the leading digits of the reported text as mebibytes, so "512 MB" gives 512 << 20 =
// 536870912 bytes. Text that does not begin with a digit gives 0, which sends VideoMemory to
// DirectDraw.
uint64_t MeasureDxDiag() {
    char16_t text[64] = {};
    if (GfxFailed(PlatGfxDxDiagDisplayMemory(text, 64))) return 0;
    uint64_t mib = 0;
    for (const char16_t* p = text; *p >= u'0' && *p <= u'9'; ++p) {
        mib = mib * 10 + uint64_t(*p - u'0');
        // The limit also keeps the shift below within 64 bits: 2^40 shifted by 20 is 2^60.
        if (mib > (uint64_t(1) << 40)) return 0;  // not a memory size
    }
    return mib << 20;
}

uint64_t MeasureDirectDraw() {
    if (!PlatGfxDirectDrawAvailable()) return 0;
    uint32_t total = 0, free = 0;
    if (GfxFailed(PlatGfxDirectDrawGetAvailableVidMem(DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE, &total, &free)))
        return 0;
    return total;
}

uint64_t VideoMemory(uint32_t compat) {
    // These two compatibility bits fix the size at 16 or 64 MiB and skip the measurement. The
    // first one wins when both are set.
    if (compat & 0x8000000) return uint64_t(16) << 20;
    if (compat & 0x10000000) return uint64_t(64) << 20;
    if (!g_memoryMeasured) {
        // Set before measuring, so a failed measurement is remembered as 0 and not repeated. The
        // figure is shared by all adapters that have no fixed size.
        g_memoryMeasured = true;
        g_memory = MeasureDxDiag();
        if (!g_memory) g_memory = MeasureDirectDraw();
    }
    return g_memory;
}

void BuildAdapters() {
    g_adapters.clear();
    IDirect3D9* d3d = g_bind.d3d;
    const uint32_t count = d3d->GetAdapterCount();
    for (uint32_t ordinal = 0; ordinal < count; ++ordinal) {
        D3DCAPS9 caps{};
        // Skipped adapters leave no gap in the list, so a list index can differ from the Direct3D
        // ordinal. Device code must use the ordinal in the record.
        if (GfxFailed(d3d->GetDeviceCaps(ordinal, D3DDEVTYPE_HAL, &caps))) continue;
        if (!(caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION)) continue;
        Dx9AdapterRecord r{};
        r.ordinal = ordinal;
        r.deviceType = D3DDEVTYPE_HAL;
        r.maxClipPlanes = caps.MaxUserClipPlanes;
        r.psVersion = caps.PixelShaderVersion;
        // Usable stages are bounded by both limits: 8 blend stages with 4 simultaneous textures
        // give 4.
        r.stageLimit = caps.MaxTextureBlendStages < caps.MaxSimultaneousTextures ? caps.MaxTextureBlendStages
                                                                                  : caps.MaxSimultaneousTextures;
        r.vsVersion = caps.VertexShaderVersion;

        D3DADAPTER_IDENTIFIER9 id{};
        DX9_CHECK(d3d->GetAdapterIdentifier(ordinal, 0, &id));
        const Dx9CompatResult c = Dx9CompatEvaluate(id.VendorId, id.DeviceId, id.DriverVersion,
                                                    Dx9CompatPlatformOsCode());
        r.compatFlags = c.flags;
        r.tierA = c.tierA;
        r.tierB = c.tierB;
        r.pciVendor = id.VendorId;
        r.pciDevice = id.DeviceId;
        // At most 32 of the 33 characters are written into a zeroed record, so the name stays
        // terminated.
        for (uint32_t i = 0; i < 32 && c.vendorName[i]; ++i) r.vendorName[i] = c.vendorName[i];
        if (!caps.MaxUserClipPlanes) r.compatFlags |= 0x1;
        r.videoMemory = VideoMemory(r.compatFlags);

        uint32_t g = GR_CAPS_ALWAYS | GR_CAPS_HAL | GR_CAPS_HW_RASTER;
        if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) g |= GR_CAPS_HW_TNL;
        if (caps.CubeTextureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT) g |= GR_CAPS_CUBE_MIP;
        if ((caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) && !(r.compatFlags & 0x10)) {
            // The bits accumulate: a maximum of 8 sets both ANISO4 and ANISO8.
            if (caps.MaxAnisotropy >= 4) g |= GR_CAPS_ANISO4;
            if (caps.MaxAnisotropy >= 8) g |= GR_CAPS_ANISO8;
            if (caps.MaxAnisotropy >= 16) g |= GR_CAPS_ANISO16;
        }
        if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR) g |= GR_CAPS_MIP_LINEAR;
        if (caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA) g |= GR_CAPS_GAMMA;
        if ((caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) || !(caps.TextureCaps & D3DPTEXTURECAPS_POW2))
            g |= GR_CAPS_NONPOW2;
        if (r.psVersion >= D3DPS_VERSION(1, 1)) g |= GR_CAPS_PS11;
        if (r.psVersion >= D3DPS_VERSION(1, 4)) g |= GR_CAPS_PS14;
        if (r.psVersion >= D3DPS_VERSION(2, 0)) g |= GR_CAPS_PS20;
        if (r.vsVersion >= D3DVS_VERSION(1, 1)) g |= GR_CAPS_VS11;
        if (r.compatFlags & 0x4000000) {
            ASSERT_AT(r.compatFlags & 0x40, kSrc, 110);
            r.vsVersion = D3DVS_VERSION(1, 1);
            // The value is GR_CAPS_VS11 together with GR_CAPS_HW_TNL, granted whatever the driver
            // reported.
            g |= 0x800100;
        }
        // Vertex shaders are dropped when the adapter has no pixel shaders. This comes before the
        // compatibility bits, so bit 0x800 can remove pixel shaders and still leave vertex shaders
        // in place.
        if ((g & GR_CAPS_VS11) && !(g & GR_CAPS_PS11)) g &= ~GR_CAPS_VS11;
        if (r.compatFlags & 0x800) g &= ~GR_CAPS_PS11;
        if (r.compatFlags & 0x10000) g &= ~GR_CAPS_VS11;
        if (g & GR_CAPS_VS11) {
            g |= GR_CAPS_VS_USABLE;
            uint32_t n = caps.MaxVertexShaderConst;
            // Held within 96 to 256. Without vertex shaders both constant fields stay 0 from the
            // zeroed record.
            r.vsConstBudget = n < 96 ? 96 : n > 256 ? 256 : n;
            r.vsConstReserve = 128;
        }

        if (!(r.compatFlags & 0x200)) {
            const D3DMULTISAMPLE_TYPE types[4] = {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_3_SAMPLES,
                                                  D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_8_SAMPLES};
            // True once 2, 3 or 4 samples work. Support for 8 samples alone does not count, so the
            // quality-level route below is still tried.
            bool low = false;
            for (uint32_t i = 0; i < 4; ++i) {
                if (!GfxFailed(d3d->CheckDeviceMultiSampleType(ordinal, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, types[i],
                                                               nullptr))) {
                    // The bits follow the table order: 2 samples give AA1 and 8 samples give AA4.
                    g |= GR_CAPS_AA1 << i;
                    if (i < 3) low = true;
                }
            }
            uint32_t q = 0;
            if (!low && !GfxFailed(d3d->CheckDeviceMultiSampleType(ordinal, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0,
                                                                   D3DMULTISAMPLE_NONMASKABLE, &q))) {
                g |= GR_CAPS_AA1;
                r.msQualityMode = 1;
                // q is the number of quality levels. For this vendor one level adds AA2 and two
                // add AA3 as well, while for others a single level adds AA3 alone.
                if (r.pciVendor == 0x10DE) {
                    if (q > 0) g |= GR_CAPS_AA2;
                    if (q > 1) g |= GR_CAPS_AA3;
                } else if (q > 0) {
                    g |= GR_CAPS_AA3;
                }
            }
        }
        const uint32_t nv[5] = {0, 0, 1, 2, 2}, other[5] = {0, 0, 0, 1, 1};
        // Filled for every adapter, but meant for use only where msQualityMode is 1.
        memcpy(r.msQuality, r.pciVendor == 0x10DE ? nv : other, sizeof r.msQuality);
        r.caps = g;
        g_adapters.push_back(r);
    }
}

bool CreateBinding() {
    // Does nothing when the object exists, so the adapter list is rebuilt only along with a new
    // object.
    if (g_bind.d3d) return true;
    // The platform's creator stands for LoadLibrary("d3d9.dll") and
    // Direct3DCreate9; it answers null when the run time is missing.
    g_bind.d3d = PlatGfxDirect3DCreate9(D3D9_SDK_VERSION);
    if (!g_bind.d3d) {
        g_bind.loaded = false;
        return false;
    }
    g_bind.loaded = true;
    BuildAdapters();
    return true;
}

void DestroyBinding() {
    g_adapters.clear();
    if (g_bind.d3d) g_bind.d3d->Release();
    g_bind.d3d = nullptr;
    g_bind.loaded = false;
}

// Releases the object at process exit even if references remain. It is defined after g_adapters,
// so it is destroyed first and can still clear the list.
struct ExitCheck {
    ~ExitCheck() { DestroyBinding(); }
} g_exitCheck;

}  // namespace

uint32_t Dx9BindAcquire() {
    // Counted before the attempt, so every acquire needs its release, including one that returned
    // 0.
    ++g_bind.refs;
    return CreateBinding() ? 1 : 0;
}

void Dx9BindRelease() {
    ASSERT_AT(g_bind.refs > 0, kSrc, 190);
    // The last release also empties the adapter list, after which Dx9AdapterCount answers 0.
    if (--g_bind.refs == 0) DestroyBinding();
}

uint32_t Dx9BindRefCount() { return g_bind.refs; }

IDirect3D9* Dx9GetDirect3D() { return CreateBinding() ? g_bind.d3d : nullptr; }

void Dx9BindShutdown() {
    // Covers a binding made by Dx9GetDirect3D alone. Clearing the measurement makes the next
    // adapter list measure again.
    ASSERT_AT(g_bind.refs == 0, kSrc, 201);
    DestroyBinding();
    g_memoryMeasured = false;
    g_memory = 0;
}

uint32_t Dx9AdapterCount() { return uint32_t(g_adapters.size()); }

// The index is a position in the list, not an adapter ordinal. Past the end, out is left
// unwritten.
uint32_t Dx9AdapterGet(uint32_t index, Dx9AdapterRecord* out) {
    if (index >= g_adapters.size()) return 0;
    *out = g_adapters[index];
    return 1;
}

uint64_t Dx9MeasuredVideoMemory() { return g_memory; }

void Dx9FailResult(HRESULT result, const char* file, int line) {
    char text[64];
    snprintf(text, sizeof text, "!FAILED(result), result = 0x%x", uint32_t(result));
    EdAssertFail(text, file, line);
}
