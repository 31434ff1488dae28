// The device of the core: swap chain, loss and Reset, resource creation
// with the pool rules, copies and read-backs.
#include "Platform/Gfx/GfxCore.h"

#include "Platform/Gfx/GfxShaderCheck.h"
#include "Platform/Gfx/GfxVertex.h"

#include "Base/rtl/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Linear search through one of the adapter's format lists. An empty list answers false, so an
// adapter that lists no depth formats refuses them all.
bool Has(const std::vector<D3DFORMAT>& list, D3DFORMAT f) { return std::find(list.begin(), list.end(), f) != list.end(); }

// Subtracting one flips the lowest set bit and all below it, so the AND is zero only when a single
// bit was set: 64 & 63 is 0, but 96 & 95 is 64. Zero is ruled out first because it would pass the
// same test.
bool IsPow2(uint32_t v) { return v && !(v & (v - 1)); }

const D3DMATRIX s_identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Render states are kept in a table of 32-bit integers, so float states are stored as their bit
// pattern; 1.0f becomes 0x3F800000. The memcpy avoids the undefined behaviour of reading a float
// through an integer pointer.
uint32_t FloatBits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

}  // namespace

// Sets up identity and defaults only. The swap chain is built by BuildSwapChain, which can report
// failure with an HRESULT where a constructor can't. The reference taken on the GfxDirect3D is
// given back at the end of the destructor.
GfxDevice::GfxDevice(GfxDirect3D* d3d, uint32_t adapter, D3DDEVTYPE type, void* window, uint32_t behaviour)
    : m_d3d(d3d), m_face(d3d->Face()), m_adapter(*d3d->Adapter(adapter)), m_creation{adapter, type, window, behaviour} {
    d3d->AddRef();
    m_softwareVp = (behaviour & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    // The identity gamma ramp. Multiplying by 257 repeats the byte in both halves of the word, so
    // 0 stays 0, 128 becomes 32896 and 255 becomes 65535, the full range.
    for (uint32_t i = 0; i < 256; ++i)
        m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = uint16_t(i * 257);
}

GfxDevice::~GfxDevice() {
    // Children refer to the device and unregister themselves from it, so none may be left when it
    // goes.
    ASSERT(m_children.empty());
    // Must come before the executor is cleared, because DropSwapChain tells the executor about
    // each surface it frees.
    DropSwapChain();
    // The plain pointer is cleared before the owned executor is destroyed, so it can't name a dead
    // object meanwhile.
    m_executor = nullptr;
    m_ownedExecutor.reset();
    m_d3d->Release();
}

// A bound target or depth surface that isn't part of the swap chain is held by the device, and as
// a child it holds the device in turn. Left alone, that circle would keep both alive after the
// application has let go, so it is broken here.
uint32_t GfxDevice::Release() {
    ASSERT(m_refs > 0);
    // Every child holds one reference: when the one released now is the last
    // besides theirs, nothing outside holds the device any more.
    const bool holdsBound = (m_state.renderTarget && !m_state.renderTarget->m_implicit) ||
                            (m_state.depthStencil && !m_state.depthStencil->m_implicit);
    // Suppose the application has released its target, which is still bound, and now releases the
    // device: m_refs is 2 and there is one child. 2 - 1 equals 1, so the bindings are released,
    // the target dies and takes its reference along, and the release below drops the last one.
    if (holdsBound && m_refs - 1 == m_children.size())
        ReleaseBindings();  // may free children, which release their references on the device
    return GfxUnknown::Release();
}

// Surfaces of the swap chain are owned by the device through m_back and m_depth. Counting their
// binding as well would make ResetImpl see an outside reference and refuse. Each hold must be
// matched by one DropBound.
void GfxDevice::HoldBound(GfxSurface* s) {
    if (s && !s->m_implicit)
        s->AddRef();
}

// May free the surface, so the caller must not use the pointer afterwards.
void GfxDevice::DropBound(GfxSurface* s) {
    if (s && !s->m_implicit)
        s->Release();
}

// Returns to the swap chain's own target and depth surface, or to no depth surface if none was
// asked for. The new bindings are stored before the old ones are dropped: freeing a surface can
// come back into Release, which must then find nothing held and not start this again.
void GfxDevice::ReleaseBindings() {
    GfxSurface* target = m_state.renderTarget;
    GfxSurface* depth = m_state.depthStencil;
    m_state.renderTarget = m_back;
    m_state.depthStencil = m_params.EnableAutoDepthStencil ? m_depth : nullptr;
    // Compared with the saved pointers, so the target counts as changed only if one of the two
    // really differs.
    if (target != m_state.renderTarget || depth != m_state.depthStencil)
        m_state.changed |= GfxState::ChTarget;
    DropBound(target);
    DropBound(depth);
}

// The list has no meaningful order, as Unregister moves its last entry into the gap it leaves.
void GfxDevice::Register(GfxDeviceChild* c) { m_children.push_back(c); }

void GfxDevice::Unregister(GfxDeviceChild* c) {
    // The child must be in the list. The entry found is overwritten with the last one and the list
    // shortened, which also works when the child is itself the last. Nothing may unregister while
    // another loop walks m_children.
    auto it = std::find(m_children.begin(), m_children.end(), c);
    ASSERT(it != m_children.end());
    *it = m_children.back();
    m_children.pop_back();
    // What dies is unbound (the device keeps no references of its own on
    // these bindings, so a binding never outlives what it names; a bound
    // render target or depth surface is held, and dies only unbound).
    GfxState& s = m_state;
    // The same texture may be bound to several stages, so the loop goes on after a match. Only
    // addresses are compared here; the dying object isn't read.
    for (auto& t : s.textures)
        if (t == c)
            t = nullptr, s.changed |= GfxState::ChTexture;
    // Only the buffer pointer is cleared. The other fields of the stream keep their values, and
    // the loop covers a buffer bound to several streams.
    for (auto& st : s.streams)
        if (st.buffer == c)
            st.buffer = nullptr, s.changed |= GfxState::ChStream;
    if (s.indices == c)
        s.indices = nullptr, s.changed |= GfxState::ChIndices;
    if (s.declaration == c)
        s.declaration = nullptr, s.changed |= GfxState::ChVertexFormat;
    if (s.vertexShader == c)
        s.vertexShader = nullptr, s.changed |= GfxState::ChVertexShader;
    if (s.pixelShader == c)
        s.pixelShader = nullptr, s.changed |= GfxState::ChPixelShader;
    UnbindTargets(c);
    // Comes last, when the device state no longer names the child, so the executor can't find it
    // there again while it lets go of its own data.
    if (m_executor)
        m_executor->ResourceGone(*this, *c);
}

void GfxDevice::UnbindTargets(GfxDeviceChild* c) {
    // A render target or depth buffer that is the child itself or a level of
    // it. Textures call this before their levels are freed, so the bound
    // surfaces are never read after they are gone.
    GfxState& s = m_state;
    // Matches the surface itself or a surface whose container is the child, which is how a texture
    // finds its own bound level. A null binding never matches.
    auto names = [&](GfxSurface* surface) {
        return surface && (static_cast<GfxDeviceChild*>(surface) == c ||
                           static_cast<GfxDeviceChild*>(surface->m_container) == c);
    };
    // The colour target falls back to the back buffer, while the depth binding below simply
    // becomes empty, since a device can work without a depth surface.
    if (names(s.renderTarget))
        s.renderTarget = m_back, s.changed |= GfxState::ChTarget;
    if (names(s.depthStencil))
        s.depthStencil = nullptr, s.changed |= GfxState::ChTarget;
}

// Carries out a failure described by the entry. The loss happens before the code is returned, so
// the caller's next question to the device already finds it lost.
HRESULT GfxDevice::EnterFault(const GfxEntry& e) {
    if (e.lose)
        Lose();
    return e.fail;
}

// A second loss while the device is already lost changes nothing; otherwise the countdown would
// start again and a polling application would wait longer. lostAnswers is how many times
// TestCooperativeLevelImpl answers D3DERR_DEVICELOST before it allows a reset.
void GfxDevice::Lose() {
    if (!m_lost) {
        m_lost = true;
        m_needsReset = false;
        m_lostAnswersLeft = GfxGetMachine().lostAnswers;
    }
}

// With software vertex processing the whole constant table is usable, whatever the card reports.
// In hardware the card's figure applies, but never more than the table holds, so the result can
// serve as a bound for it.
uint32_t GfxDevice::VsConstLimit() const {
    return m_softwareVp ? GfxState::VsConsts : std::min(m_adapter.caps.MaxVertexShaderConst, GfxState::VsConsts);
}

// Software vertex processing doesn't depend on the card, so it gets version 2.0 even on an adapter
// that reports less.
uint32_t GfxDevice::VsVersionLimit() const {
    return m_softwareVp ? D3DVS_VERSION(2, 0) : m_adapter.caps.VertexShaderVersion;
}

// Charges a resource to the adapter's video memory. A refusal changes nothing, and a request that
// fills the memory exactly is accepted. The amount is also noted in the resource, so that the same
// figure can be given back when it goes, as DropSwapChain does for its surfaces.
bool GfxDevice::ChargeVideo(GfxResource& r, uint64_t bytes) {
    if (GfxFaults().outOfVideoMemory || m_videoUsed + bytes > m_adapter.videoMemory)
        return false;
    m_videoUsed += bytes;
    r.m_videoBytes = bytes;
    return true;
}

// Swap chain and parameters.

HRESULT GfxDevice::CheckParams(D3DPRESENT_PARAMETERS* p) const {
    // Checks the parameters and fills in defaults in the caller's own structure. No device state
    // changes, but after a refusal some fields may already have been filled. BuildSwapChain relies
    // on the formats having passed here.
    const GfxAdapterConfig& a = m_adapter;
    // A back buffer count of zero is accepted and becomes one in BuildSwapChain.
    if (p->BackBufferCount > 3 || p->SwapEffect < D3DSWAPEFFECT_DISCARD || p->SwapEffect > D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (p->Flags & ~(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL))
        return D3DERR_INVALIDCALL;
    // A window shares the desktop's mode, so a refresh rate is refused, and format and size come
    // from the desktop where they are left open. On a 1024 by 768 desktop, a request for 0 by 0 is
    // turned into 1024 by 768.
    if (p->Windowed) {
        if (p->FullScreen_RefreshRateInHz)
            return D3DERR_INVALIDCALL;
        if (p->BackBufferFormat == D3DFMT_UNKNOWN)
            p->BackBufferFormat = a.desktop.Format;
        if (!p->BackBufferWidth)
            p->BackBufferWidth = a.desktop.Width;
        if (!p->BackBufferHeight)
            p->BackBufferHeight = a.desktop.Height;
        if (p->PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT && p->PresentationInterval != D3DPRESENT_INTERVAL_ONE &&
            p->PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE)
            return D3DERR_INVALIDCALL;
    } else {
        // Full screen fills in nothing: size and format must match one listed mode exactly. The
        // refresh rate is compared only if one is given, so zero accepts a mode of any rate.
        const bool mode = std::any_of(a.modes.begin(), a.modes.end(), [&](const D3DDISPLAYMODE& m) {
            return m.Width == p->BackBufferWidth && m.Height == p->BackBufferHeight && m.Format == p->BackBufferFormat &&
                   (!p->FullScreen_RefreshRateInHz || m.RefreshRate == p->FullScreen_RefreshRateInHz);
        });
        if (!mode)
            return D3DERR_INVALIDCALL;
        // Each interval is a bit of the adapter's mask. The default is let through first, because
        // its value is zero and would fail the bit test.
        if (p->PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT && !(a.caps.PresentationIntervals & p->PresentationInterval))
            return D3DERR_INVALIDCALL;
    }
    // Has to follow the defaults above, so that a format or size taken from the desktop is checked
    // as well.
    if (!Has(a.renderTargetFormats, p->BackBufferFormat) || !p->BackBufferWidth || !p->BackBufferHeight)
        return D3DERR_INVALIDCALL;
    if (p->MultiSampleType != D3DMULTISAMPLE_NONE) {
        // Receives the number of quality levels; a valid quality is below it, so with 2 levels 0
        // and 1 pass. Only the Direct3D 9 face has a quality to test. Multisampling also demands
        // the discard swap effect and a back buffer that can't be locked.
        uint32_t q = 0;
        if (m_d3d->CheckMultiSampleImpl(m_creation.adapter, D3DDEVTYPE_HAL, p->BackBufferFormat, p->MultiSampleType, &q) ||
            (m_face == 9 && p->MultiSampleQuality >= q) || p->SwapEffect != D3DSWAPEFFECT_DISCARD ||
            (p->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER))
            return D3DERR_INVALIDCALL;
    }
    if (p->EnableAutoDepthStencil) {
        const GfxFormatInfo* d = GfxFormatFind(p->AutoDepthStencilFormat);
        if (!d || !d->depth || !Has(a.depthFormats, p->AutoDepthStencilFormat))
            return D3DERR_INVALIDCALL;
        // A depth format can be set to be refused although the adapter lists it. It answers
        // D3DERR_NOTAVAILABLE, which the caller can tell apart from wrong parameters.
        if (GfxFaults().refuseDepth == p->AutoDepthStencilFormat)
            return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

// Expects parameters that CheckParams has accepted, and so uses the back buffer format without a
// null test. The old swap chain is dropped first, so its memory counts as free for the new one.
// After a failure there is no swap chain at all; ResetImpl then marks the device lost, and
// PresentImpl returns before it touches the missing surfaces.
HRESULT GfxDevice::BuildSwapChain(const D3DPRESENT_PARAMETERS& p) {
    DropSwapChain();
    const GfxFormatInfo* bf = GfxFormatFind(p.BackBufferFormat);
    // One back buffer surface is created, but the charge covers the number asked for: two buffers
    // of 3 MiB are charged as 6 MiB. The front buffer isn't charged.
    const uint64_t backBytes =
        GfxFormatSurfaceBytes(*bf, p.BackBufferWidth, p.BackBufferHeight) * std::max(1u, p.BackBufferCount);
    uint64_t depthBytes = 0;
    const GfxFormatInfo* df = p.EnableAutoDepthStencil ? GfxFormatFind(p.AutoDepthStencilFormat) : nullptr;
    if (df)
        depthBytes = GfxFormatSurfaceBytes(*df, p.BackBufferWidth, p.BackBufferHeight);
    // The sum is tested before anything is allocated, so a refusal here has nothing to undo except
    // the swap chain already dropped.
    if (GfxFaults().outOfVideoMemory || m_videoUsed + backBytes + depthBytes > m_adapter.videoMemory)
        return D3DERR_OUTOFVIDEOMEMORY;
    const bool lockable = p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    // Makes one surface of back buffer size over zeroed memory. The allocation doesn't throw: null
    // tells the caller that memory ran out. The surface owns the pixels through m_own, so deleting
    // it frees them.
    auto make = [&](const GfxFormatInfo& f, uint32_t usage, bool canLock, D3DMULTISAMPLE_TYPE ms) -> GfxSurface* {
        const uint64_t bytes = GfxFormatSurfaceBytes(f, p.BackBufferWidth, p.BackBufferHeight);
        uint8_t* bits = new (std::nothrow) uint8_t[bytes]();
        if (!bits)
            return nullptr;
        GfxSurface* s = new GfxSurface(this, D3DPOOL_DEFAULT, usage, f, p.BackBufferWidth, p.BackBufferHeight, ms,
                                       canLock, nullptr, bits, true);
        s->m_own.reset(bits);
        return s;
    };
    m_back = make(*bf, D3DUSAGE_RENDERTARGET, lockable, p.MultiSampleType);
    // The front buffer holds the presented picture and is neither lockable nor multisampled,
    // whatever the parameters say for the back buffer.
    m_front = make(*bf, D3DUSAGE_RENDERTARGET, false, D3DMULTISAMPLE_NONE);
    // The depth surface takes the multisample type of the back buffer it is used with, and
    // D16_LOCKABLE is the one format that makes it lockable.
    if (df)
        m_depth = make(*df, D3DUSAGE_DEPTHSTENCIL, p.AutoDepthStencilFormat == D3DFMT_D16_LOCKABLE, p.MultiSampleType);
    // Any of the surfaces may be missing here. DropSwapChain skips null entries and frees those
    // that were made.
    if (!m_back || !m_front || (df && !m_depth)) {
        DropSwapChain();
        return E_OUTOFMEMORY;
    }
    // The charge for all back buffers is noted on the single surface, so DropSwapChain gives back
    // exactly what is added to m_videoUsed below.
    m_back->m_videoBytes = backBytes;
    if (m_depth)
        m_depth->m_videoBytes = depthBytes;
    m_videoUsed += backBytes + depthBytes;
    m_params = p;
    // GetBackBuffer compares its index with this count, so a zero left here would make even index
    // 0 invalid.
    if (!m_params.BackBufferCount)
        m_params.BackBufferCount = 1;
    // Comes after the surfaces and m_params are in place, since the default state is built from
    // both.
    ResetState();
    return D3D_OK;
}

// Frees the surfaces whatever their reference counts, which is why ResetImpl first makes sure that
// nobody outside holds one. Can be called again, or on a half-built swap chain, because missing
// surfaces are skipped.
void GfxDevice::DropSwapChain() {
    // The loop goes over the addresses of the members so that each can be set to null after its
    // surface is deleted.
    for (GfxSurface** s : {&m_back, &m_front, &m_depth}) {
        if (*s) {
            m_videoUsed -= (*s)->m_videoBytes;
            (*s)->m_videoBytes = 0;
            // The executor is told while the surface still exists, as it receives a reference to
            // it.
            if (m_executor)
                m_executor->ResourceGone(*this, **s);
            delete *s;
            *s = nullptr;
        }
    }
    // These may still name surfaces just deleted. Nothing is released here: on a reset,
    // ReleaseBindings has already dropped a target held for the application.
    m_state.renderTarget = m_state.depthStencil = nullptr;
}

// Starts from a fresh GfxState and then sets the Direct3D defaults that differ, so a state not
// named here keeps the value GfxState{} gives it. Bindings of textures, streams and shaders are
// lost as well, and the application has to set them again after a reset.
void GfxDevice::ResetState() {
    GfxState& s = m_state;
    s = GfxState{};
    uint32_t* rs = s.render;
    // Depth testing starts switched on only if the device made its own depth surface.
    rs[D3DRS_ZENABLE] = m_params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = 3;
    rs[D3DRS_SHADEMODE] = 2;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = 2;
    rs[D3DRS_DESTBLEND] = 1;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Float states must go through FloatBits. A plain assignment would convert 1.0f to the integer
    // 1, which read as float bits is almost zero.
    rs[D3DRS_FOGEND] = FloatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = 1;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_LOCALVIEWER] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = 1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = 2;
    rs[D3DRS_SOFTWAREVERTEXPROCESSING] = m_softwareVp;
    rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = FloatBits(1.0f);
    rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_PATCHSEGMENTS] = FloatBits(1.0f);
    rs[D3DRS_DEBUGMONITORTOKEN] = 0;
    rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
    // All four colour channels are written on all four targets. COLORWRITEENABLE1 + 1 is the state
    // number between those for targets 1 and 3.
    rs[D3DRS_COLORWRITEENABLE] = rs[D3DRS_COLORWRITEENABLE1] = rs[D3DRS_COLORWRITEENABLE1 + 1] =
        rs[D3DRS_COLORWRITEENABLE3] = 0xF;
    rs[D3DRS_BLENDOP] = rs[D3DRS_BLENDOPALPHA] = 1;
    rs[D3DRS_POSITIONDEGREE] = 3;
    rs[D3DRS_NORMALDEGREE] = 1;
    rs[D3DRS_MINTESSELLATIONLEVEL] = rs[D3DRS_MAXTESSELLATIONLEVEL] = FloatBits(1.0f);
    // The adaptive tessellation states for X, Y, Z and W have consecutive numbers, so X + 2 is Z.
    rs[D3DRS_ADAPTIVETESS_X + 2] = FloatBits(1.0f);
    rs[D3DRS_CCW_STENCILFAIL] = rs[D3DRS_CCW_STENCILZFAIL] = rs[D3DRS_CCW_STENCILPASS] = 1;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_SRCBLENDALPHA] = 2;
    rs[D3DRS_DESTBLENDALPHA] = 1;
    for (uint32_t i = 0; i < GfxState::Stages; ++i) {
        uint32_t* t = s.stage[i];
        // Stage 0 combines texture and current colour, and the later stages are disabled, so
        // texture blending ends after the first stage until the application enables more.
        t[D3DTSS_COLOROP] = i ? D3DTOP_DISABLE : D3DTOP_MODULATE;
        t[D3DTSS_ALPHAOP] = i ? D3DTOP_DISABLE : D3DTOP_SELECTARG1;
        t[D3DTSS_COLORARG1] = t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        // Each stage starts with the texture coordinate set of its own number.
        t[D3DTSS_TEXCOORDINDEX] = i;
    }
    for (uint32_t i = 0; i < GfxState::Samplers; ++i) {
        uint32_t* t = s.sampler[i];
        t[D3DSAMP_ADDRESSU] = t[D3DSAMP_ADDRESSV] = t[D3DSAMP_ADDRESSW] = 1;
        t[D3DSAMP_MAGFILTER] = t[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        t[D3DSAMP_MAXANISOTROPY] = 1;
    }
    // Transforms start as identity, so vertices pass unchanged until the application sets a
    // matrix.
    s.view = s.projection = s_identity;
    for (auto& m : s.texture)
        m = s_identity;
    for (auto& m : s.world)
        m = s_identity;
    // Stored without HoldBound, which would do nothing for surfaces of the swap chain. m_depth is
    // null if no automatic depth surface was asked for.
    s.renderTarget = m_back;
    s.depthStencil = m_depth;
    // Viewport and scissor cover the whole back buffer, so a reset to another size also resizes
    // them.
    s.viewport = {0, 0, m_params.BackBufferWidth, m_params.BackBufferHeight, 0.0f, 1.0f};
    s.scissor = {0, 0, int32_t(m_params.BackBufferWidth), int32_t(m_params.BackBufferHeight)};
    s.material = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
    // Every change bit is set, because nothing derived from the earlier state may be used any
    // more.
    s.changed = 0xFFFFFFFFu;
}

// Cooperative level, Reset, Present.

HRESULT GfxDevice::TestCooperativeLevelImpl() {
    if (!m_lost)
        return D3D_OK;
    // Each question uses up one answer. With two left, the application hears D3DERR_DEVICELOST
    // twice and D3DERR_DEVICENOTRESET the third time, and from then on ResetImpl lets a reset
    // through.
    if (m_lostAnswersLeft) {
        --m_lostAnswersLeft;
        return D3DERR_DEVICELOST;
    }
    m_needsReset = true;
    return D3DERR_DEVICENOTRESET;
}

// The pattern of the public methods: Enter may answer with a failure, in which case the work is
// skipped; the Impl method does the work without logging; Log records the call and passes the
// result on. Other core code can so use an Impl method without a second entry in the log.
HRESULT GfxDevice::TestCooperativeLevel() {
    HRESULT r = Enter(GfxMethod::TestCooperativeLevel);
    if (!r)
        r = TestCooperativeLevelImpl();
    return Log(GfxMethod::TestCooperativeLevel, r);
}

HRESULT GfxDevice::ResetImpl(D3DPRESENT_PARAMETERS* params) {
    // A null pointer is refused before anything is touched, so it doesn't put the device into the
    // lost state as later failures do.
    if (!params)
        return D3DERR_INVALIDCALL;
    // Only TestCooperativeLevelImpl counts the remaining answers down, so an application that
    // calls Reset without polling it stays refused here.
    if (m_lost && m_lostAnswersLeft)
        return D3DERR_DEVICELOST;
    // A reset puts the swap chain's surfaces back in place, and so lets go
    // of a target only the device still held. What may not survive a reset
    // must be gone before it: every resource of the default pool and every
    // outside reference to the swap chain.
    ReleaseBindings();
    // The device's own hold counts as one, so a count above one means somebody outside still has
    // the surface. BuildSwapChain would delete it under them. Bindings were released first, so a
    // target that only the device still held has already left the list of children.
    bool blocked = (m_back && m_back->m_refs > 1) || (m_depth && m_depth->m_refs > 1);
    // Managed and system memory resources survive a reset and don't block it. Children that aren't
    // resources give a null cast and are passed over.
    for (GfxDeviceChild* c : m_children) {
        GfxResource* r = dynamic_cast<GfxResource*>(c);
        if (r && r->m_pool == D3DPOOL_DEFAULT)
            blocked = true;
    }
    // If something blocks the reset, CheckParams isn't called and the caller's structure keeps its
    // open fields unfilled.
    HRESULT r = blocked ? D3DERR_INVALIDCALL : CheckParams(params);
    if (!r)
        r = BuildSwapChain(*params);
    if (r) {
        // A refused reset leaves the device waiting for another one.
        m_lost = true;
        m_needsReset = true;
        // With no answers left, the next TestCooperativeLevel asks for a reset at once, and the
        // next Reset isn't turned away as still lost.
        m_lostAnswersLeft = 0;
        return r;
    }
    // Reached only with a complete new swap chain. A scene that was open before the reset is given
    // up, so the application starts with a new BeginScene.
    m_lost = false;
    m_needsReset = false;
    m_inScene = false;
    return D3D_OK;
}

HRESULT GfxDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    HRESULT r = Enter(GfxMethod::Reset);
    if (!r)
        r = ResetImpl(params);
    // The parameters are read after ResetImpl has run, so a windowed reset that left its size at
    // zero is logged with the size filled in from the desktop.
    return Log(GfxMethod::Reset, r, params ? params->BackBufferWidth : 0, params ? params->BackBufferHeight : 0,
               params ? uint64_t(params->BackBufferFormat) : 0, params ? uint64_t(params->AutoDepthStencilFormat) : 0);
}

HRESULT GfxDevice::PresentImpl() {
    // Tested first, because after a failed reset the device is lost and may have no surfaces to
    // copy.
    if (m_lost)
        return D3DERR_DEVICELOST;
    // Without an executor that keeps the front buffer itself, the presented picture is a plain
    // copy of the back buffer, which FrontBufferImpl reads later. The back buffer is synchronised
    // before its memory is read.
    if (!m_executor || !m_executor->OwnsFrontBuffer()) {
        SyncSurface(m_back);
        // The smaller of the two sizes bounds the copy, so it stays inside both surfaces.
        memcpy(m_front->m_bits, m_back->m_bits, std::min(m_front->Bytes(), m_back->Bytes()));
        m_front->Touch();
    }
    // Counts only presents that get past the loss test. The executor is called after the copy and
    // the count, so it sees both up to date.
    ++m_presents;
    if (m_executor)
        m_executor->Present(*this);
    return D3D_OK;
}

// Source and destination rectangles are allowed only with the copy swap effect. The window and the
// dirty region are just logged and don't change what is presented.
HRESULT GfxDevice::Present(const GfxRect* src, const GfxRect* dst, void* window, const void* dirtyRegion) {
    HRESULT r = Enter(GfxMethod::Present);
    if (!r)
        r = (src || dst) && m_params.SwapEffect != D3DSWAPEFFECT_COPY ? D3DERR_INVALIDCALL : PresentImpl();
    return Log(GfxMethod::Present, r, GfxArg(src), GfxArg(dst), GfxArg(window), GfxArg(dirtyRegion));
}

// Small queries.

uint32_t GfxDevice::GetAvailableTextureMem() {
    // The result of Enter isn't used, since this method has no HRESULT to return and answers with
    // a size either way.
    Enter(GfxMethod::GetAvailableTextureMem);
    // Whole megabytes, rounded to the nearest, and never more than a 32-bit
    // figure holds: a card of 4 GiB or more answers 4095 MiB.
    const uint64_t left = m_adapter.videoMemory > m_videoUsed ? m_adapter.videoMemory - m_videoUsed : 0;
    // 0x80000 is half a megabyte, so 53.7 MiB left is answered as 54 MiB. The cap is needed
    // because 4096 shifted left by 20 is 2 to the power 32, which would become 0 in the 32-bit
    // result.
    const uint64_t mb = std::min<uint64_t>((left + 0x80000) >> 20, 4095);
    const uint32_t bytes = uint32_t(mb << 20);
    Log(GfxMethod::GetAvailableTextureMem, HRESULT(bytes));
    return bytes;
}

// Managed resources aren't charged out or moved here; the call has no effect beyond a possible
// failure from Enter and its log entry.
HRESULT GfxDevice::EvictManagedResources() {
    HRESULT r = Enter(GfxMethod::EvictManagedResources);
    return Log(GfxMethod::EvictManagedResources, r);
}

// Adds a reference that the caller must release. Unlike most calls here, it goes through neither
// Enter nor Log.
HRESULT GfxDevice::GetDirect3D(GfxDirect3D** d3d) {
    if (!d3d)
        return D3DERR_INVALIDCALL;
    m_d3d->AddRef();
    *d3d = m_d3d;
    return D3D_OK;
}

// Copies the adapter's capabilities and then puts in the number this device was created with, so
// the ordinal is right whatever the stored structure says.
HRESULT GfxDevice::GetDeviceCaps(D3DCAPS9* caps) {
    HRESULT r = Enter(GfxMethod::GetDeviceCaps);
    if (!r) {
        if (!caps)
            r = D3DERR_INVALIDCALL;
        else {
            *caps = m_adapter.caps;
            caps->AdapterOrdinal = m_creation.adapter;
        }
    }
    return Log(GfxMethod::GetDeviceCaps, r);
}

// A window runs in the desktop's mode. Full screen, the mode is put together from the present
// parameters, and a refresh rate left at zero is reported as 60.
HRESULT GfxDevice::GetDisplayMode(uint32_t swapChain, D3DDISPLAYMODE* mode) {
    HRESULT r = Enter(GfxMethod::GetDisplayMode);
    if (!r) {
        if (swapChain || !mode)
            r = D3DERR_INVALIDCALL;
        else if (m_params.Windowed)
            *mode = m_adapter.desktop;
        else
            *mode = {m_params.BackBufferWidth, m_params.BackBufferHeight,
                     m_params.FullScreen_RefreshRateInHz ? m_params.FullScreen_RefreshRateInHz : 60,
                     m_params.BackBufferFormat};
    }
    return Log(GfxMethod::GetDisplayMode, r, swapChain);
}

HRESULT GfxDevice::GetCreationParameters(GfxCreationParameters* params) {
    if (!params)
        return D3DERR_INVALIDCALL;
    *params = m_creation;
    return D3D_OK;
}

HRESULT GfxDevice::SetCursorImpl(uint32_t hotX, uint32_t hotY, GfxSurface* bitmap) {
    // The cursor must be a square A8R8G8B8 bitmap with a power of two as its side, no wider than
    // the back buffer, and the hot spot must lie inside it: for 32 by 32 pixels, 0 to 31. IsPow2
    // also excludes an empty bitmap.
    if (!bitmap || bitmap->Format() != D3DFMT_A8R8G8B8 || bitmap->Width() != bitmap->Height() ||
        !IsPow2(bitmap->Width()) || bitmap->Width() > m_params.BackBufferWidth || hotX >= bitmap->Width() ||
        hotY >= bitmap->Height() || !(m_adapter.caps.CursorCaps & D3DCURSORCAPS_COLOR))
        return D3DERR_INVALIDCALL;
    const uint32_t n = bitmap->Width();
    m_cursorPixels.resize(size_t(n) * n);
    // Rows are copied one by one because the surface may have a pitch wider than its pixels, while
    // m_cursorPixels is packed. The copy makes the cursor independent of the bitmap.
    for (uint32_t y = 0; y < n; ++y)
        memcpy(&m_cursorPixels[size_t(y) * n], bitmap->Bits() + size_t(y) * bitmap->Pitch(), size_t(n) * 4);
    m_cursorSize = n;
    m_cursorHot = {int32_t(hotX), int32_t(hotY)};
    return D3D_OK;
}

HRESULT GfxDevice::SetCursorProperties(uint32_t hotX, uint32_t hotY, GfxSurface* bitmap) {
    HRESULT r = Enter(GfxMethod::SetCursorProperties);
    if (!r)
        r = SetCursorImpl(hotX, hotY, bitmap);
    return Log(GfxMethod::SetCursorProperties, r, hotX, hotY, GfxArg(bitmap));
}

void GfxDevice::SetCursorPosition(int32_t x, int32_t y, uint32_t flags) {
    Enter(GfxMethod::SetCursorPosition);
    m_cursorPos = {x, y};
    // The cast to 32 bits first keeps a negative position from being sign-extended: -1 is logged
    // as 0xFFFFFFFF and not as a 64-bit value.
    Log(GfxMethod::SetCursorPosition, D3D_OK, uint64_t(uint32_t(x)), uint64_t(uint32_t(y)), flags);
}

// Returns whether the cursor was shown before the call, so a caller can restore it. This is a
// plain flag and not a counter: hiding twice needs only one call to show it again.
int32_t GfxDevice::ShowCursor(int32_t show) {
    Enter(GfxMethod::ShowCursor);
    const bool was = m_cursorShown;
    m_cursorShown = show != 0;
    Log(GfxMethod::ShowCursor, was, uint64_t(show));
    return was;
}

// The index is checked against the count but doesn't select anything: with two back buffers, 0 and
// 1 both give m_back. The caller gets a reference and must release it before a Reset, which is
// refused while one is outstanding.
HRESULT GfxDevice::GetBackBuffer(uint32_t swapChain, uint32_t index, D3DBACKBUFFER_TYPE type, GfxSurface** surface) {
    HRESULT r = Enter(GfxMethod::GetBackBuffer);
    if (!r) {
        if (swapChain || index >= m_params.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO || !surface)
            r = D3DERR_INVALIDCALL;
        else {
            m_back->AddRef();
            *surface = m_back;
        }
    }
    return Log(GfxMethod::GetBackBuffer, r, swapChain, index);
}

HRESULT GfxDevice::SetDialogBoxMode(int32_t on) {
    HRESULT r = Enter(GfxMethod::SetDialogBoxMode);
    if (!r) {
        // Switching dialog box mode on needs a lockable back buffer without multisampling.
        // Switching it off has no such condition.
        if (on && (!(m_params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) || m_params.MultiSampleType))
            r = D3DERR_INVALIDCALL;
        else
            m_dialogBoxMode = on != 0;
    }
    return Log(GfxMethod::SetDialogBoxMode, r, uint64_t(on));
}

// There is no result to return, so a null ramp or another swap chain is ignored and the ramp stays
// as it was.
void GfxDevice::SetGammaRamp(uint32_t swapChain, uint32_t flags, const D3DGAMMARAMP* ramp) {
    Enter(GfxMethod::SetGammaRamp);
    if (ramp && !swapChain)
        m_gamma = *ramp;
    Log(GfxMethod::SetGammaRamp, D3D_OK, swapChain, flags, GfxArg(ramp));
}

void GfxDevice::GetGammaRamp(uint32_t swapChain, D3DGAMMARAMP* ramp) {
    Enter(GfxMethod::GetGammaRamp);
    // If the request is ignored, the caller's ramp isn't written and keeps its old contents.
    if (ramp && !swapChain)
        *ramp = m_gamma;
    Log(GfxMethod::GetGammaRamp, D3D_OK, swapChain);
}

// Resource creation.

HRESULT GfxDevice::CreateTextureImpl(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                     D3DPOOL pool, GfxTexture** texture) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Gives null for a format the table doesn't know, which the first test below turns into a
    // refusal before the pointer is used.
    const GfxFormatInfo* f = GfxFormatFind(format);
    const D3DCAPS9& c = m_adapter.caps;
    if (!f || !width || !height || pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    if (usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP))
        return D3DERR_INVALIDCALL;
    // Render targets and depth textures are restricted to the default pool, and so always count
    // among the resources that must be released before a reset.
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && (pool == D3DPOOL_MANAGED || !(c.Caps2 & D3DCAPS2_DYNAMICTEXTURES)))
        return D3DERR_INVALIDCALL;
    // Scratch textures aren't used by the card, so its limits on size, shape and format don't
    // apply to them.
    if (pool != D3DPOOL_SCRATCH) {
        if (width > c.MaxTextureWidth || height > c.MaxTextureHeight)
            return D3DERR_INVALIDCALL;
        // The power of two rule is enforced only for cards that have it without the conditional
        // exception.
        if ((c.TextureCaps & D3DPTEXTURECAPS_POW2) && !(c.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) &&
            (!IsPow2(width) || !IsPow2(height)))
            return D3DERR_INVALIDCALL;
        if ((c.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height)
            return D3DERR_INVALIDCALL;
        // The format is checked for the one use that matters: depth if asked for, else render
        // target, else 0 for a plain texture.
        const uint32_t need = usage & D3DUSAGE_DEPTHSTENCIL ? D3DUSAGE_DEPTHSTENCIL : usage & D3DUSAGE_RENDERTARGET;
        if (m_d3d->CheckFormatImpl(m_creation.adapter, D3DDEVTYPE_HAL, need, D3DRTYPE_TEXTURE, format))
            return D3DERR_INVALIDCALL;
    }
    // Compressed textures are whole blocks at level 0.
    if (GfxFormatIsBlock(*f) && ((width & 3) || (height & 3)))
        return D3DERR_INVALIDCALL;
    // The number of levels down to 1 by 1, set by the longer side: 256 by 64 has 9. More than that
    // is refused.
    const uint32_t full = GfxFullLevelCount(width, height);
    if (levels > full)
        return D3DERR_INVALIDCALL;
    // Zero asks for the full chain, but gives a single level if the card can't do mipmaps. Scratch
    // textures get the full chain in any case.
    if (!levels)
        levels = (c.TextureCaps & D3DPTEXTURECAPS_MIPMAP) || pool == D3DPOOL_SCRATCH ? full : 1;
    GfxTexture* t = new GfxTexture(this, D3DRTYPE_TEXTURE, pool, usage, *f, width, height, levels, 1);
    // The texture allocates its memory itself; whether that worked is handed to HandOut together
    // with the size and isn't judged here.
    return HandOut(t, t->m_memory != nullptr, pool, t->m_bytes, texture);
}

// Shared handles aren't supported, so any non-null pointer is refused before the other arguments
// are looked at.
HRESULT GfxDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                 D3DPOOL pool, GfxTexture** texture, void* shared) {
    HRESULT r = Enter(GfxMethod::CreateTexture);
    if (!r)
        r = shared ? D3DERR_INVALIDCALL : CreateTextureImpl(width, height, levels, usage, format, pool, texture);
    // Two 32-bit values share one log argument: 256 by 128 is recorded as 0x10000000080, with the
    // width in the upper half.
    return Log(GfxMethod::CreateTexture, r, uint64_t(width) << 32 | height, uint64_t(levels) << 32 | usage, format, pool);
}

// Follows CreateTextureImpl with one edge for both dimensions. The differences are that the card
// must support cube maps at all, that depth usage isn't accepted, and that power of two sizes and
// mipmaps have capability bits of their own.
HRESULT GfxDevice::CreateCubeTextureImpl(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                         GfxCubeTexture** texture) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const GfxFormatInfo* f = GfxFormatFind(format);
    const D3DCAPS9& c = m_adapter.caps;
    if (!f || !edge || pool > D3DPOOL_SCRATCH || !(c.TextureCaps & D3DPTEXTURECAPS_CUBEMAP))
        return D3DERR_INVALIDCALL;
    if (usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP))
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_SCRATCH) {
        if (edge > c.MaxTextureWidth || ((c.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) && !IsPow2(edge)))
            return D3DERR_INVALIDCALL;
        if (m_d3d->CheckFormatImpl(m_creation.adapter, D3DDEVTYPE_HAL, usage & D3DUSAGE_RENDERTARGET,
                                   D3DRTYPE_CUBETEXTURE, format))
            return D3DERR_INVALIDCALL;
    }
    if (GfxFormatIsBlock(*f) && (edge & 3))
        return D3DERR_INVALIDCALL;
    const uint32_t full = GfxFullLevelCount(edge, edge);
    // Asking for several levels on a card without cube mipmaps is an error, while zero levels
    // quietly becomes one below. Scratch textures are exempt from the capability.
    if (levels > full || (levels > 1 && pool != D3DPOOL_SCRATCH && !(c.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP)))
        return D3DERR_INVALIDCALL;
    if (!levels)
        levels = (c.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP) || pool == D3DPOOL_SCRATCH ? full : 1;
    // The last argument is the number of faces, 6 here and 1 for a plain texture.
    GfxCubeTexture* t = new GfxCubeTexture(this, D3DRTYPE_CUBETEXTURE, pool, usage, *f, edge, edge, levels, 6);
    return HandOut(t, t->m_memory != nullptr, pool, t->m_bytes, texture);
}

HRESULT GfxDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                     GfxCubeTexture** texture, void* shared) {
    HRESULT r = Enter(GfxMethod::CreateCubeTexture);
    if (!r)
        r = shared ? D3DERR_INVALIDCALL : CreateCubeTextureImpl(edge, levels, usage, format, pool, texture);
    return Log(GfxMethod::CreateCubeTexture, r, edge, uint64_t(levels) << 32 | usage, format, pool);
}

// Shared by vertex and index buffers. The flag vertex decides how fvfOrFormat is read: as an FVF
// code or as an index format.
HRESULT GfxDevice::CreateBufferImpl(bool vertex, uint32_t length, uint32_t usage, uint32_t fvfOrFormat, D3DPOOL pool,
                                    GfxBuffer** buffer) {
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (!length || pool > D3DPOOL_SCRATCH || pool == D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    if (usage & ~(D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP | D3DUSAGE_POINTS |
                  D3DUSAGE_DYNAMIC))
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    GfxBuffer* b;
    if (vertex) {
        // Zero stands for a buffer without a fixed layout and skips the test. Otherwise one whole
        // vertex must fit: position and diffuse colour take 12 + 4 bytes, so a length of 15 is
        // refused.
        if (fvfOrFormat && (!GfxFvfValid(fvfOrFormat) || length < GfxFvfSize(fvfOrFormat)))
            return D3DERR_INVALIDCALL;
        b = new GfxVertexBuffer(this, pool, usage, fvfOrFormat, length);
    } else {
        if (fvfOrFormat != D3DFMT_INDEX16 && fvfOrFormat != D3DFMT_INDEX32)
            return D3DERR_INVALIDCALL;
        b = new GfxIndexBuffer(this, D3DRTYPE_INDEXBUFFER, pool, usage, D3DFORMAT(fvfOrFormat), length);
    }
    return HandOut(b, b->m_memory != nullptr, pool, length, buffer);
}

HRESULT GfxDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                                      GfxVertexBuffer** buffer, void* shared) {
    HRESULT r = Enter(GfxMethod::CreateVertexBuffer);
    if (!r) {
        // CreateBufferImpl works on the base class, and a pointer to a derived pointer can't be
        // passed for it. The cast back is right because true makes it create a GfxVertexBuffer.
        GfxBuffer* b = nullptr;
        r = shared ? D3DERR_INVALIDCALL : CreateBufferImpl(true, length, usage, fvf, pool, &b);
        if (buffer)
            *buffer = static_cast<GfxVertexBuffer*>(b);
    }
    return Log(GfxMethod::CreateVertexBuffer, r, length, usage, fvf, pool);
}

HRESULT GfxDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                     GfxIndexBuffer** buffer, void* shared) {
    HRESULT r = Enter(GfxMethod::CreateIndexBuffer);
    if (!r) {
        GfxBuffer* b = nullptr;
        // Passing false makes CreateBufferImpl build a GfxIndexBuffer and accept only 16-bit and
        // 32-bit index formats, which is what the cast below depends on.
        r = shared ? D3DERR_INVALIDCALL : CreateBufferImpl(false, length, usage, format, pool, &b);
        if (buffer)
            *buffer = static_cast<GfxIndexBuffer*>(b);
    }
    return Log(GfxMethod::CreateIndexBuffer, r, length, usage, format, pool);
}

HRESULT GfxDevice::CreateSurfaceImpl(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool, uint32_t usage,
                                     D3DMULTISAMPLE_TYPE ms, bool lockable, GfxSurface** surface) {
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    const GfxFormatInfo* f = GfxFormatFind(format);
    if (!f || !width || !height || pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    // The usage picks the rule for the format: depth surfaces and render targets are looked up in
    // the adapter's lists. A plain surface may not have a depth format, and is checked against the
    // card only outside system and scratch memory.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        if (!f->depth || !Has(m_adapter.depthFormats, format))
            return D3DERR_INVALIDCALL;
    } else if (usage & D3DUSAGE_RENDERTARGET) {
        if (!Has(m_adapter.renderTargetFormats, format))
            return D3DERR_INVALIDCALL;
    } else if (f->depth || (pool != D3DPOOL_SCRATCH && pool != D3DPOOL_SYSTEMMEM &&
                            m_d3d->CheckFormatImpl(m_creation.adapter, D3DDEVTYPE_HAL, 0, D3DRTYPE_SURFACE, format))) {
        return D3DERR_INVALIDCALL;
    }
    if (ms != D3DMULTISAMPLE_NONE && m_d3d->CheckMultiSampleImpl(m_creation.adapter, D3DDEVTYPE_HAL, format, ms, nullptr))
        return D3DERR_INVALIDCALL;
    if (GfxFormatIsBlock(*f) && ((width & 3) || (height & 3)))
        return D3DERR_INVALIDCALL;
    const uint64_t bytes = GfxFormatSurfaceBytes(*f, width, height);
    // The pixels start zeroed, and running out of memory is reported as a result and not thrown.
    // The surface takes ownership of them through m_own.
    uint8_t* bits = new (std::nothrow) uint8_t[bytes]();
    if (!bits)
        return E_OUTOFMEMORY;
    GfxSurface* s = new GfxSurface(this, pool, usage, *f, width, height, ms, lockable, nullptr, bits, false);
    s->m_own.reset(bits);
    return HandOut(s, true, pool, bytes, surface);
}

// A multisampled target is made without locking even if the caller asked for it; the call still
// succeeds. The quality level has no influence on the surface.
HRESULT GfxDevice::CreateRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                      uint32_t quality, int32_t lockable, GfxSurface** surface, void* shared) {
    HRESULT r = Enter(GfxMethod::CreateRenderTarget);
    if (!r)
        r = shared ? D3DERR_INVALIDCALL
                   : CreateSurfaceImpl(width, height, format, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, ms,
                                       lockable && ms == D3DMULTISAMPLE_NONE, surface);
    (void)quality;
    return Log(GfxMethod::CreateRenderTarget, r, uint64_t(width) << 32 | height, format, ms, uint64_t(lockable));
}

// Whether the surface can be locked follows from the format alone. The discard flag is logged but
// changes nothing.
HRESULT GfxDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                             uint32_t quality, int32_t discard, GfxSurface** surface, void* shared) {
    HRESULT r = Enter(GfxMethod::CreateDepthStencilSurface);
    if (!r)
        r = shared ? D3DERR_INVALIDCALL
                   : CreateSurfaceImpl(width, height, format, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, ms,
                                       format == D3DFMT_D16_LOCKABLE, surface);
    (void)quality;
    return Log(GfxMethod::CreateDepthStencilSurface, r, uint64_t(width) << 32 | height, format, ms, uint64_t(discard));
}

// The managed pool is refused here because CreateSurfaceImpl would let it pass. These surfaces are
// always lockable and never multisampled.
HRESULT GfxDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                               GfxSurface** surface, void* shared) {
    HRESULT r = Enter(GfxMethod::CreateOffscreenPlainSurface);
    if (!r)
        r = shared || pool == D3DPOOL_MANAGED
                ? D3DERR_INVALIDCALL
                : CreateSurfaceImpl(width, height, format, pool, 0, D3DMULTISAMPLE_NONE, true, surface);
    return Log(GfxMethod::CreateOffscreenPlainSurface, r, uint64_t(width) << 32 | height, format, pool);
}

// Copies.

HRESULT GfxDevice::UpdateTextureImpl(GfxBaseTexture* src, GfxBaseTexture* dst) {
    // Copies go from system memory to the default pool only. The source may have more levels than
    // the destination, but not fewer, as each destination level needs a partner.
    if (!src || !dst || src->m_pool != D3DPOOL_SYSTEMMEM || dst->m_pool != D3DPOOL_DEFAULT ||
        src->m_type != dst->m_type || src->m_format != dst->m_format || src->m_levels < dst->m_levels)
        return D3DERR_INVALIDCALL;
    // The destination's level 0 matches one of the source's levels.
    const uint32_t skip = src->m_levels - dst->m_levels;
    // A 256 by 256 source with 9 levels and a 64 by 64 destination with 7 give a skip of 2, and
    // 256 halved twice is 64, so the copy starts at source level 2.
    if (GfxLevelDim(src->m_width, skip) != dst->m_width || GfxLevelDim(src->m_height, skip) != dst->m_height)
        return D3DERR_INVALIDCALL;
    const GfxFormatInfo& f = *GfxFormatFind(src->m_format);
    for (uint32_t face = 0; face < src->m_faces; ++face) {
        // The changed area of this face in level 0 pixels. An empty rectangle means nothing
        // changed since the last update, and the face is skipped.
        GfxRect d = src->m_faceDirty[face];
        if (d.right <= d.left || d.bottom <= d.top)
            continue;
        for (uint32_t l = 0; l < dst->m_levels; ++l) {
            GfxSurface* s = src->Level(face, l + skip);
            GfxSurface* t = dst->Level(face, l);
            // The source level decides how often the rectangle is halved, because it is given in
            // pixels of the source's level 0.
            const uint32_t sh = l + skip;
            // The dirty rectangle at this level, widened to whole pixels or blocks.
            uint32_t left = uint32_t(d.left) >> sh, top = uint32_t(d.top) >> sh;
            // Left and top round down, right and bottom round up, so no changed pixel is missed.
            // At a shift of 1, columns 3 to 5 become 1 to 3, since (5 + 1) >> 1 is 3. The limit to
            // the surface's width matters at small levels, where rounding up could go past the
            // edge.
            uint32_t right = std::min((uint32_t(d.right) + (1u << sh) - 1) >> sh, s->Width());
            uint32_t bottom = std::min((uint32_t(d.bottom) + (1u << sh) - 1) >> sh, s->Height());
            uint32_t rowFirst = top, rowEnd = bottom, byteFirst, byteEnd;
            if (GfxFormatIsBlock(f)) {
                // Compressed formats are stored in rows of 4 by 4 blocks. Pixel rows 5 to 9 touch
                // block rows 1 and 2, so rowFirst is 1 and rowEnd is 3.
                rowFirst = top / 4, rowEnd = (bottom + 3) / 4;
                byteFirst = left / 4 * f.blockBytes, byteEnd = (right + 3) / 4 * f.blockBytes;
            } else {
                byteFirst = left * f.bitsPerPixel / 8, byteEnd = right * f.bitsPerPixel / 8;
            }
            // Row by row, because source and destination can have different pitches. For
            // compressed formats y counts rows of blocks.
            for (uint32_t y = rowFirst; y < rowEnd; ++y)
                memcpy(t->m_bits + size_t(y) * t->m_pitch + byteFirst, s->m_bits + size_t(y) * s->m_pitch + byteFirst,
                       byteEnd - byteFirst);
            t->Touch();
            t->MarkDirty({int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)});
        }
        // Cleared only after all levels are copied, since each of them reads it. A second update
        // without changes to the source then copies nothing for this face.
        src->m_faceDirty[face] = {0, 0, 0, 0};
    }
    ++dst->m_version;
    return D3D_OK;
}

HRESULT GfxDevice::UpdateTexture(GfxBaseTexture* source, GfxBaseTexture* destination) {
    HRESULT r = Enter(GfxMethod::UpdateTexture);
    if (!r)
        r = UpdateTextureImpl(source, destination);
    return Log(GfxMethod::UpdateTexture, r, GfxArg(source), GfxArg(destination));
}

// Copies a rectangle of one surface to a point of another of the same
// format (no stretching).
HRESULT GfxDevice::CopySurfaceImpl(GfxSurface* src, const GfxRect* srcRect, GfxSurface* dst, const GfxPoint* dstPoint) {
    // Depth surfaces, multisampled sources and locked surfaces are refused, and the surfaces must
    // be two different ones.
    if (!src || !dst || src == dst || src->m_format != dst->m_format || src->m_multiSample || dst->m_info->depth ||
        src->m_info->depth || dst->m_locked || src->m_locked)
        return D3DERR_INVALIDCALL;
    const GfxRect r = srcRect ? *srcRect : GfxRect{0, 0, int32_t(src->m_width), int32_t(src->m_height)};
    // Without a point the rectangle keeps its place: one at (16, 8) lands at (16, 8) in the
    // destination, not in its corner.
    const GfxPoint p = dstPoint ? *dstPoint : GfxPoint{r.left, r.top};
    // The rectangle must be non-empty and lie inside the source, and its whole size must fit at
    // the destination point. Nothing is clipped.
    if (r.left < 0 || r.top < 0 || r.right > int32_t(src->m_width) || r.bottom > int32_t(src->m_height) ||
        r.left >= r.right || r.top >= r.bottom || p.x < 0 || p.y < 0 ||
        p.x + (r.right - r.left) > int32_t(dst->m_width) || p.y + (r.bottom - r.top) > int32_t(dst->m_height))
        return D3DERR_INVALIDCALL;
    const GfxFormatInfo& f = *src->m_info;
    // The loss is tested after the arguments, so a wrong call reports D3DERR_INVALIDCALL even on a
    // lost device.
    if (m_lost)
        return D3DERR_DEVICELOST;
    // Applies only to reading back from video memory. The same format can still be copied between
    // other pools.
    if (Has(m_adapter.unreadableFormats, src->m_format) && dst->m_pool == D3DPOOL_SYSTEMMEM &&
        src->m_pool == D3DPOOL_DEFAULT)
        return D3DERR_NOTAVAILABLE;
    SyncSurface(src);
    // The destination is synchronised too, because a partial copy must leave current pixels around
    // the rectangle.
    SyncSurface(dst);
    if (GfxFormatIsBlock(f)) {
        // Any of the four with one of its low two bits set doesn't start on a block. Right and
        // bottom needn't be aligned and are rounded up: a width of 6 copies 2 blocks.
        if ((r.left | r.top | p.x | p.y) & 3)
            return D3DERR_INVALIDCALL;
        const uint32_t rows = (uint32_t(r.bottom - r.top) + 3) / 4, bytes = (uint32_t(r.right - r.left) + 3) / 4 * f.blockBytes;
        for (uint32_t y = 0; y < rows; ++y)
            memcpy(dst->m_bits + size_t(p.y / 4 + y) * dst->m_pitch + size_t(p.x / 4) * f.blockBytes,
                   src->m_bits + size_t(r.top / 4 + y) * src->m_pitch + size_t(r.left / 4) * f.blockBytes, bytes);
    } else {
        // Offsets and lengths are in whole bytes per pixel from here on.
        const uint32_t bpp = f.bitsPerPixel / 8, bytes = uint32_t(r.right - r.left) * bpp;
        for (int32_t y = 0; y < r.bottom - r.top; ++y)
            memmove(dst->m_bits + size_t(p.y + y) * dst->m_pitch + size_t(p.x) * bpp,
                    src->m_bits + size_t(r.top + y) * src->m_pitch + size_t(r.left) * bpp, bytes);
    }
    dst->Touch();
    // Tells the destination which area changed, so that a later UpdateTexture from it can carry
    // just that part.
    dst->MarkDirty({p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)});
    return D3D_OK;
}

HRESULT GfxDevice::ReadBackImpl(GfxSurface* src, GfxSurface* dst) {
    // Format and size must be the same on both sides, because the pixels go over in a single
    // memcpy without rectangles or conversion. The source must be a render target without
    // multisampling.
    if (!src || !dst || !(src->m_usage & D3DUSAGE_RENDERTARGET) || src->m_pool != D3DPOOL_DEFAULT || src->m_multiSample ||
        dst->m_pool != D3DPOOL_SYSTEMMEM || src->m_format != dst->m_format || src->m_width != dst->m_width ||
        src->m_height != dst->m_height || dst->m_locked)
        return D3DERR_INVALIDCALL;
    if (m_lost)
        return D3DERR_DEVICELOST;
    if (Has(m_adapter.unreadableFormats, src->m_format))
        return D3DERR_NOTAVAILABLE;
    // Must come before the copy, so that the memory read here is up to date.
    SyncSurface(src);
    memcpy(dst->m_bits, src->m_bits, src->Bytes());
    dst->Touch();
    dst->MarkDirty({0, 0, int32_t(dst->m_width), int32_t(dst->m_height)});
    return D3D_OK;
}

HRESULT GfxDevice::GetRenderTargetData(GfxSurface* target, GfxSurface* destination) {
    HRESULT r = Enter(GfxMethod::GetRenderTargetData);
    if (!r)
        r = ReadBackImpl(target, destination);
    return Log(GfxMethod::GetRenderTargetData, r, GfxArg(target), GfxArg(destination));
}

HRESULT GfxDevice::FrontBufferImpl(GfxSurface* destination) {
    // The front buffer means the whole screen, so for a window the destination must have the size
    // of the desktop and not of the back buffer.
    const uint32_t w = m_params.Windowed ? m_adapter.desktop.Width : m_params.BackBufferWidth;
    const uint32_t h = m_params.Windowed ? m_adapter.desktop.Height : m_params.BackBufferHeight;
    if (!destination || destination->m_format != D3DFMT_A8R8G8B8 || destination->m_pool != D3DPOOL_SYSTEMMEM ||
        destination->m_width != w || destination->m_height != h || destination->m_locked)
        return D3DERR_INVALIDCALL;
    if (m_lost)
        return D3DERR_DEVICELOST;
    // The presented picture, in A8R8G8B8, at the top left of the screen.
    GfxSurface* f = m_front;
    SyncSurface(f);
    // Clears what the picture won't cover. With a 640 by 480 back buffer on a 1024 by 768 desktop,
    // the top left 640 by 480 pixels are filled below and the rest stays zero.
    memset(destination->m_bits, 0, destination->Bytes());
    // The smaller size on each axis, as the back buffer may also be larger than the desktop.
    const uint32_t cw = std::min(w, f->m_width), ch = std::min(h, f->m_height);
    for (uint32_t y = 0; y < ch; ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(destination->m_bits + size_t(y) * destination->m_pitch);
        const uint8_t* in = f->m_bits + size_t(y) * f->m_pitch;
        // The front buffer has the back buffer's format, so each pixel is converted on its own.
        for (uint32_t x = 0; x < cw; ++x)
            out[x] = GfxUnpackColour(f->m_format, in + size_t(x) * f->m_info->bitsPerPixel / 8);
    }
    destination->Touch();
    return D3D_OK;
}

HRESULT GfxDevice::GetFrontBufferData(uint32_t swapChain, GfxSurface* destination) {
    HRESULT r = Enter(GfxMethod::GetFrontBufferData);
    if (!r)
        r = swapChain ? D3DERR_INVALIDCALL : FrontBufferImpl(destination);
    return Log(GfxMethod::GetFrontBufferData, r, swapChain, GfxArg(destination));
}

HRESULT GfxDevice::StretchImpl(GfxSurface* src, const GfxRect* srcRect, GfxSurface* dst, const GfxRect* dstRect,
                               D3DTEXTUREFILTERTYPE filter) {
    // Both surfaces must be in the default pool, and neither may be depth or compressed. A texture
    // level can be a destination only if it is a render target; a surface with no container needs
    // no such usage.
    if (!src || !dst || src->m_pool != D3DPOOL_DEFAULT || dst->m_pool != D3DPOOL_DEFAULT || src->m_info->depth ||
        dst->m_info->depth || GfxFormatIsBlock(*src->m_info) || GfxFormatIsBlock(*dst->m_info) ||
        (!(dst->m_usage & D3DUSAGE_RENDERTARGET) && dst->m_container))
        return D3DERR_INVALIDCALL;
    if (filter > D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    const GfxRect s = srcRect ? *srcRect : GfxRect{0, 0, int32_t(src->m_width), int32_t(src->m_height)};
    const GfxRect d = dstRect ? *dstRect : GfxRect{0, 0, int32_t(dst->m_width), int32_t(dst->m_height)};
    auto inside = [](const GfxRect& r, const GfxSurface* t) {
        return r.left >= 0 && r.top >= 0 && r.right <= int32_t(t->m_width) && r.bottom <= int32_t(t->m_height) &&
               r.left < r.right && r.top < r.bottom;
    };
    // A surface can't be stretched onto itself, even between areas that don't overlap.
    if (!inside(s, src) || !inside(d, dst) || (src == dst))
        return D3DERR_INVALIDCALL;
    const bool same = src->m_format == dst->m_format;
    // These two formats have the same 32-bit layout, so the bytes are copied as they are. The
    // fourth byte goes along unchanged and isn't set to opaque.
    const bool x8a8 = (src->m_format == D3DFMT_X8R8G8B8 || src->m_format == D3DFMT_A8R8G8B8) &&
                      (dst->m_format == D3DFMT_X8R8G8B8 || dst->m_format == D3DFMT_A8R8G8B8);
    if (!same && !x8a8)
        return D3DERR_INVALIDCALL;
    // A multisampled source may be copied but not scaled: both rectangles must have the same size.
    if (src->m_multiSample && (s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top))
        return D3DERR_INVALIDCALL;
    if (m_lost)
        return D3DERR_DEVICELOST;
    SyncSurface(src);
    SyncSurface(dst);
    // Point sampling; the linear filter picks the same samples here (an
    // executor that draws may filter properly).
    const uint32_t bpp = src->m_info->bitsPerPixel / 8;
    const int32_t sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    for (int32_t y = 0; y < dh; ++y) {
        // The source sample nearest to the centre of each destination pixel.
        const int32_t sy = s.top + int32_t((int64_t(2 * y + 1) * sh) / (2 * int64_t(dh)));
        for (int32_t x = 0; x < dw; ++x) {
            // Doubling avoids fractions for the pixel centre. From 4 columns to 2, x = 0 gives 4 /
            // 4 = 1 and x = 1 gives 12 / 4 = 3; from 2 to 4 the result is 0, 0, 1, 1. As 2x + 1 is
            // less than 2dw, the sample stays inside the source rectangle. The 64-bit products
            // can't overflow.
            const int32_t sx = s.left + int32_t((int64_t(2 * x + 1) * sw) / (2 * int64_t(dw)));
            memcpy(dst->m_bits + size_t(d.top + y) * dst->m_pitch + size_t(d.left + x) * bpp,
                   src->m_bits + size_t(sy) * src->m_pitch + size_t(sx) * bpp, bpp);
        }
    }
    dst->Touch();
    // Only the destination rectangle was written, so only that is marked.
    dst->MarkDirty(d);
    return D3D_OK;
}

HRESULT GfxDevice::StretchRect(GfxSurface* source, const GfxRect* srcRect, GfxSurface* destination,
                               const GfxRect* dstRect, D3DTEXTUREFILTERTYPE filter) {
    HRESULT r = Enter(GfxMethod::StretchRect);
    if (!r)
        r = StretchImpl(source, srcRect, destination, dstRect, filter);
    return Log(GfxMethod::StretchRect, r, GfxArg(source), GfxArg(destination), filter);
}
