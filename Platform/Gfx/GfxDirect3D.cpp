// The Direct3D object of the device core: adapters, modes, format checks,
// capabilities and device creation, as the configured machine says.
#include "Platform/Gfx/GfxCore.h"
#include "Platform/Gfx/GfxGl.h"

#include <algorithm>
#include <cstring>

namespace {
// Linear search, so an empty list answers false and the format counts as unsupported.
bool Has(const std::vector<D3DFORMAT>& list, D3DFORMAT f) { return std::find(list.begin(), list.end(), f) != list.end(); }
}  // namespace

// Returns a pointer into the machine's own adapter list, not a copy, so it must not be kept across
// a change to that list. An index past the end gives null. Callers look the adapter up before
// testing the entry result, but use the pointer only after checking it for null.
const GfxAdapterConfig* GfxDirect3D::Adapter(uint32_t adapter) const {
    const GfxMachine& m = GfxGetMachine();
    return adapter < m.adapters.size() ? &m.adapters[adapter] : nullptr;
}

uint32_t GfxDirect3D::GetAdapterCount() {
    // The entry result is dropped here because the method returns a count and has no way to report
    // an HRESULT. GetAdapterModeCount does the same.
    GfxEnter(GfxMethod::GetAdapterCount);
    const uint32_t n = uint32_t(GfxGetMachine().adapters.size());
    Log(GfxMethod::GetAdapterCount, HRESULT(n));
    return n;
}

HRESULT GfxDirect3D::GetAdapterIdentifier(uint32_t adapter, uint32_t flags, D3DADAPTER_IDENTIFIER9* identifier) {
    const GfxEntry e = GfxEnter(GfxMethod::GetAdapterIdentifier);
    // A non-zero e.fail replaces the real answer: the body is skipped and the output stays
    // unwritten, yet the call still goes through Log at the end. The other HRESULT methods follow
    // the same pattern.
    HRESULT r = e.fail;
    const GfxAdapterConfig* a = Adapter(adapter);
    if (!r) {
        // Any flag bit other than D3DENUM_NO_WHQL_LEVEL fails the call, and the caller's struct is
        // then left as it was.
        if (!a || !identifier || (flags & ~D3DENUM_NO_WHQL_LEVEL))
            r = D3DERR_INVALIDCALL;
        else {
            *identifier = a->identifier;
            // Cleared after the struct copy, so only the caller's copy changes and the configured
            // identifier keeps its level.
            if (flags & D3DENUM_NO_WHQL_LEVEL)
                identifier->WHQLLevel = 0;
            if (m_face == 8)
                identifier->DeviceName[0] = 0;
        }
    }
    return Log(GfxMethod::GetAdapterIdentifier, r, adapter, flags);
}

uint32_t GfxDirect3D::GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) {
    GfxEnter(GfxMethod::GetAdapterModeCount);
    const GfxAdapterConfig* a = Adapter(adapter);
    uint32_t n = 0;
    // Adds one per matching mode. With m_face 8 the format is ignored: for three X8R8G8B8 modes
    // and two R5G6B5 modes, asking for X8R8G8B8 gives 3, but 5 when m_face is 8. An unknown
    // adapter gives 0.
    if (a)
        for (const D3DDISPLAYMODE& m : a->modes)
            n += m_face == 8 || m.Format == format;
    Log(GfxMethod::GetAdapterModeCount, HRESULT(n), adapter, format);
    return n;
}

HRESULT GfxDirect3D::EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode, D3DDISPLAYMODE* out) {
    const GfxEntry e = GfxEnter(GfxMethod::EnumAdapterModes);
    HRESULT r = e.fail;
    const GfxAdapterConfig* a = Adapter(adapter);
    if (!r) {
        // Starts from failure, so a null output, a bad adapter and an index past the last matching
        // mode all end as D3DERR_INVALIDCALL without separate tests.
        r = D3DERR_INVALIDCALL;
        if (a && out) {
            uint32_t i = 0;
            // The filter must stay the same as in GetAdapterModeCount; otherwise indices from 0 to
            // count - 1 would no longer all be valid.
            for (const D3DDISPLAYMODE& m : a->modes)
                if (m_face == 8 || m.Format == format) {
                    // The counter moves only on matching modes, so the index is relative to the
                    // format. With modes of formats A, B, A and a request for mode 1 of A, the
                    // first A is number 0, B is skipped and the third entry is returned.
                    if (i++ == mode) {
                        *out = m;
                        r = D3D_OK;
                        break;
                    }
                }
        }
    }
    return Log(GfxMethod::EnumAdapterModes, r, adapter, format, mode);
}

HRESULT GfxDirect3D::GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) {
    const GfxEntry e = GfxEnter(GfxMethod::GetAdapterDisplayMode);
    HRESULT r = e.fail;
    const GfxAdapterConfig* a = Adapter(adapter);
    if (!r) {
        if (!a || !mode)
            r = D3DERR_INVALIDCALL;
        else
            *mode = a->desktop;
    }
    return Log(GfxMethod::GetAdapterDisplayMode, r, adapter);
}

HRESULT GfxDirect3D::CheckDeviceType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                                     int32_t windowed) {
    const GfxEntry e = GfxEnter(GfxMethod::CheckDeviceType);
    HRESULT r = e.fail;
    const GfxAdapterConfig* a = Adapter(adapter);
    if (!r) {
        // The tests run in order and the first failure decides the code. An unknown back buffer
        // format means the display format is used in its place. Only full screen needs a listed
        // mode in the display format, so a windowed request skips that search.
        if (!a)
            r = D3DERR_INVALIDCALL;
        else if (type != D3DDEVTYPE_HAL || !(a->caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION))
            r = D3DERR_NOTAVAILABLE;
        else if (!Has(a->renderTargetFormats, backBuffer == D3DFMT_UNKNOWN ? display : backBuffer))
            r = D3DERR_NOTAVAILABLE;
        else if (!windowed && std::none_of(a->modes.begin(), a->modes.end(),
                                           [&](const D3DDISPLAYMODE& m) { return m.Format == display; }))
            r = D3DERR_NOTAVAILABLE;
    }
    return Log(GfxMethod::CheckDeviceType, r, adapter, type, display, backBuffer);
}

HRESULT GfxDirect3D::CheckFormatImpl(uint32_t adapter, D3DDEVTYPE type, uint32_t usage, D3DRESOURCETYPE rtype,
                                     D3DFORMAT format) {
    const GfxAdapterConfig* a = Adapter(adapter);
    // One test covers two kinds of failure, and the return below separates them: a missing adapter
    // is an invalid call, while an unknown format or resource type is merely not available.
    if (!a || !GfxFormatFind(format) ||
        (rtype != D3DRTYPE_TEXTURE && rtype != D3DRTYPE_CUBETEXTURE && rtype != D3DRTYPE_SURFACE &&
         rtype != D3DRTYPE_VOLUMETEXTURE && rtype != D3DRTYPE_VERTEXBUFFER && rtype != D3DRTYPE_INDEXBUFFER))
        return a ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    // Volume textures are refused whatever the configured caps say; cube textures below depend on
    // their caps bit.
    if (rtype == D3DRTYPE_VOLUMETEXTURE)
        return D3DERR_NOTAVAILABLE;
    if (rtype == D3DRTYPE_CUBETEXTURE && !(a->caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP))
        return D3DERR_NOTAVAILABLE;
    // Depth usage is tested before render target usage, so if both bits are set only the depth
    // list decides. Other usage bits have no effect on the answer.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return Has(a->depthFormats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (usage & D3DUSAGE_RENDERTARGET)
        return Has(a->renderTargetFormats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    // A plain surface may be either kind, so a format in one of the two lists is enough.
    if (rtype == D3DRTYPE_SURFACE)
        return Has(a->textureFormats, format) || Has(a->renderTargetFormats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return Has(a->textureFormats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GfxDirect3D::CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT display, uint32_t usage,
                                       D3DRESOURCETYPE rtype, D3DFORMAT format) {
    const GfxEntry e = GfxEnter(GfxMethod::CheckDeviceFormat);
    HRESULT r = e.fail;
    if (!r)
        r = CheckFormatImpl(adapter, type, usage, rtype, format);
    // The display format is only logged and does not affect the result. Usage is widened before
    // the shift so that it lands in the upper half: D3DUSAGE_RENDERTARGET (1) with
    // D3DRTYPE_TEXTURE (3) is logged as 0x0000000100000003.
    return Log(GfxMethod::CheckDeviceFormat, r, adapter, display, uint64_t(usage) << 32 | rtype, format);
}

HRESULT GfxDirect3D::CheckMultiSampleImpl(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                          uint32_t* qualities) {
    const GfxAdapterConfig* a = Adapter(adapter);
    // The upper bound also keeps the shift by ms further down within 32 bits.
    if (!a || ms > D3DMULTISAMPLE_16_SAMPLES)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || (!Has(a->renderTargetFormats, format) && !Has(a->depthFormats, format)))
        return D3DERR_NOTAVAILABLE;
    // Zero quality levels means unsupported. No multisampling always has one level, and the
    // non-maskable type takes its count from the configuration. Other types test the bit numbered
    // by their sample count, so four samples needs bit 4 (0x10) and then reports one level.
    uint32_t q = 0;
    if (ms == D3DMULTISAMPLE_NONE)
        q = 1;
    else if (ms == D3DMULTISAMPLE_NONMASKABLE)
        q = a->nonMaskableQualities;
    else if (a->multiSampleMask & (1u << ms))
        q = 1;
    if (!q)
        return D3DERR_NOTAVAILABLE;
    // The output is optional and is written only on success.
    if (qualities)
        *qualities = q;
    return D3D_OK;
}

HRESULT GfxDirect3D::CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT format, int32_t windowed,
                                                D3DMULTISAMPLE_TYPE ms, uint32_t* qualities) {
    const GfxEntry e = GfxEnter(GfxMethod::CheckDeviceMultiSampleType);
    HRESULT r = e.fail;
    if (!r)
        r = CheckMultiSampleImpl(adapter, type, format, ms, qualities);
    return Log(GfxMethod::CheckDeviceMultiSampleType, r, adapter, format, uint64_t(windowed), ms);
}

HRESULT GfxDirect3D::CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT target,
                                            D3DFORMAT depth) {
    const GfxEntry e = GfxEnter(GfxMethod::CheckDepthStencilMatch);
    HRESULT r = e.fail;
    const GfxAdapterConfig* a = Adapter(adapter);
    if (!r) {
        // Target and depth formats are looked up independently, so any listed pair matches; the
        // display format is only logged.
        if (!a)
            r = D3DERR_INVALIDCALL;
        else if (type != D3DDEVTYPE_HAL || !Has(a->renderTargetFormats, target) || !Has(a->depthFormats, depth))
            r = D3DERR_NOTAVAILABLE;
    }
    return Log(GfxMethod::CheckDepthStencilMatch, r, adapter, display, target, depth);
}

HRESULT GfxDirect3D::GetDeviceCaps(uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    const GfxEntry e = GfxEnter(GfxMethod::GetDeviceCaps);
    HRESULT r = e.fail;
    const GfxAdapterConfig* a = Adapter(adapter);
    if (!r) {
        if (!a || !caps)
            r = D3DERR_INVALIDCALL;
        else if (type != D3DDEVTYPE_HAL)
            r = D3DERR_NOTAVAILABLE;
        else {
            *caps = a->caps;
            // Overwrites the configured ordinal so that the caps always name the adapter that was
            // asked for.
            caps->AdapterOrdinal = adapter;
        }
    }
    return Log(GfxMethod::GetDeviceCaps, r, adapter, type);
}

HRESULT GfxDirect3D::CreateDeviceImpl(uint32_t adapter, D3DDEVTYPE type, void* window, uint32_t behaviour,
                                      D3DPRESENT_PARAMETERS* params, GfxDevice** device) {
    const GfxAdapterConfig* a = Adapter(adapter);
    if (!a || !params || !device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (type != D3DDEVTYPE_HAL || !(a->caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION))
        return D3DERR_NOTAVAILABLE;
    // Exactly one vertex processing mode must be chosen. The mask isolates the three bits: none
    // set gives 0 and software plus hardware gives 0x60, and neither equals a single flag, so both
    // are rejected.
    const uint32_t vp = behaviour & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                     D3DCREATE_MIXED_VERTEXPROCESSING);
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // Mixed mode needs hardware transform and lighting as well, since only pure software mode is
    // exempt.
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(a->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;
    if ((behaviour & D3DCREATE_PUREDEVICE) &&
        (vp != D3DCREATE_HARDWARE_VERTEXPROCESSING || !(a->caps.DevCaps & D3DDEVCAPS_PUREDEVICE)))
        return D3DERR_INVALIDCALL;
    const GfxFaultState& f = GfxFaults();
    // One shared bit is enough to refuse. This comes after the validity checks, so a malformed
    // request still gets D3DERR_INVALIDCALL.
    if (f.refuseBehaviour & behaviour)
        return D3DERR_NOTAVAILABLE;
    GfxDevice* d = new GfxDevice(this, adapter, type, window, behaviour);
    const HRESULT r = d->CheckParams(params);
    // The swap chain is built only if the parameters pass. Any non-zero result counts as failure;
    // the device is then released and the caller's pointer stays null.
    HRESULT b = r ? r : d->BuildSwapChain(*params);
    if (b) {
        d->Release();
        return b;
    }
    *device = d;
    // Runs only once the device is complete and handed out; its outcome does not change the D3D_OK
    // result.
    GfxGlAttachBySetting(d);
    return D3D_OK;
}

HRESULT GfxDirect3D::CreateDevice(uint32_t adapter, D3DDEVTYPE type, void* window, uint32_t behaviour,
                                  D3DPRESENT_PARAMETERS* params, GfxDevice** device) {
    const GfxEntry e = GfxEnter(GfxMethod::CreateDevice);
    HRESULT r = e.fail;
    // The Impl method clears the output itself, but a forced failure bypasses it, so the pointer
    // is cleared here instead.
    if (!r)
        r = CreateDeviceImpl(adapter, type, window, behaviour, params, device);
    else if (device)
        *device = nullptr;
    // Null params reach this point after being rejected, hence the guard. The depth format is read
    // after the creation attempt, not before.
    return Log(GfxMethod::CreateDevice, r, adapter, type, behaviour,
               params ? uint64_t(params->AutoDepthStencilFormat) : 0);
}
