// The loaders' entry points.
#include "Platform/Gfx/PlatGfx.h"

#include <algorithm>
#include <cstdio>

// Answers the graphics loaders from the configured machine: the two creators hand out a new object
// or null, and the rest report DirectDraw and display memory. Each function announces itself to
// GfxEnter first and logs its outcome last, failures included. The three that create nothing also
// obey the failure GfxEnter hands back.
GfxDirect3D8* PlatGfxDirect3DCreate8(uint32_t sdkVersion) {
    GfxEnter(GfxMethod::Direct3DCreate8);
    GfxDirect3D8* d3d = GfxGetMachine().hasD3D8 && sdkVersion == D3D8_SDK_VERSION ? new GfxDirect3D8() : nullptr;
    GfxLog().Add(GfxMethod::Direct3DCreate8, 8, d3d ? D3D_OK : E_FAIL, sdkVersion, 0, 0, 0);
    return d3d;
}

GfxDirect3D* PlatGfxDirect3DCreate9(uint32_t sdkVersion) {
    GfxEnter(GfxMethod::Direct3DCreate9);
    GfxDirect3D* d3d = GfxGetMachine().hasD3D9 && sdkVersion == D3D9_SDK_VERSION ? new GfxDirect3D(9) : nullptr;
    GfxLog().Add(GfxMethod::Direct3DCreate9, 9, d3d ? D3D_OK : E_FAIL, sdkVersion, 0, 0, 0);
    return d3d;
}

bool PlatGfxDirectDrawAvailable() {
    const GfxEntry e = GfxEnter(GfxMethod::DirectDrawCreate);
    const bool ok = GfxGetMachine().hasDirectDraw && !e.fail;
    GfxLog().Add(GfxMethod::DirectDrawCreate, 0, ok ? D3D_OK : E_FAIL, 0, 0, 0, 0);
    return ok;
}

HRESULT PlatGfxDirectDrawGetAvailableVidMem(uint32_t caps, uint32_t* total, uint32_t* free) {
    const GfxEntry e = GfxEnter(GfxMethod::GetAvailableVidMem);
    const GfxMachine& m = GfxGetMachine();
    HRESULT r = e.fail;
    // Zero means no failure was handed back; otherwise that code is returned as it is and the
    // outputs stay untouched.
    if (!r) {
        if (!m.hasDirectDraw || m.adapters.empty())
            r = E_FAIL;
        else if (!total && !free)
            r = E_FAIL;
        else {
            // `caps` does not affect the figure and goes to the log alone. Total and free receive
            // the same value, and either pointer may be null, but not both.
            const uint32_t v = GfxSaturate32(m.adapters[0].videoMemory);
            if (total)
                *total = v;
            if (free)
                *free = v;
        }
    }
    GfxLog().Add(GfxMethod::GetAvailableVidMem, 0, r, caps, 0, 0, 0);
    return r;
}

HRESULT PlatGfxDxDiagDisplayMemory(char16_t* text, size_t size) {
    const GfxEntry e = GfxEnter(GfxMethod::DxDiagDisplayMemory);
    const GfxMachine& m = GfxGetMachine();
    HRESULT r = e.fail;
    if (!r) {
        if (!m.hasDxDiag || m.adapters.empty() || !text || !size)
            r = E_FAIL;
        else {
            // The shift drops any part of a megabyte.
            const uint64_t mb = std::min<uint64_t>(m.adapters[0].videoMemory >> 20, 4095);
            char buf[32];
            snprintf(buf, sizeof buf, "%llu MB", static_cast<unsigned long long>(mb));
            size_t i = 0;
            // `size` counts char16_t units, and one is kept for the terminator: a size of 4 turns
            // "128 MB" into "128", a size of 1 gives an empty string.
            for (; buf[i] && i + 1 < size; ++i)
                text[i] = char16_t(buf[i]);
            text[i] = 0;
        }
    }
    GfxLog().Add(GfxMethod::DxDiagDisplayMemory, 0, r, 0, 0, 0, 0);
    return r;
}
