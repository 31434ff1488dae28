// The device's pipeline methods: scenes, clears, targets, states, shaders,
// streams and draws. Every setter validates its arguments as Direct3D does,
// stores into the state block and marks the group changed.
#include "Platform/Gfx/GfxCore.h"

#include "Platform/Gfx/GfxShaderCheck.h"
#include "Platform/Gfx/GfxVertex.h"

#include "Base/rtl/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Render states: 0 unknown, 1 any value, 2 a ranged enumeration (range
// below); bit 4: only the Direct3D 8 face knows it, bit 8: only the
// Direct3D 9 face.
enum : uint8_t { RsNone = 0, RsAny = 1, RsEnum = 2, Rs8 = 4, Rs9 = 8 };

// Says for each render state slot which face knows it and which values it takes. The arrays start
// zeroed, so a state the constructor does not name keeps kind 0 and is refused on both faces. For
// enumerations, lo and hi are inclusive bounds. A new state has to be entered here before
// SetRenderState or GetRenderState accepts it.
struct RsTable {
    uint8_t kind[GfxRenderStateSlots];
    uint16_t lo[GfxRenderStateSlots], hi[GfxRenderStateSlots];
    RsTable() : kind{}, lo{}, hi{} {
        // The face restriction shares the byte with the kind: RsAny with Rs8 is 1 | 4 = 5. Without
        // a restriction both faces know the state.
        auto any = [&](uint32_t s, uint8_t only = 0) { kind[s] = RsAny | only; };
        auto en = [&](uint32_t s, uint16_t l, uint16_t h, uint8_t only = 0) {
            kind[s] = RsEnum | only;
            lo[s] = l;
            hi[s] = h;
        };
        en(D3DRS_ZENABLE, 0, 2);
        en(D3DRS_FILLMODE, 1, 3);
        en(D3DRS_SHADEMODE, 1, 3);
        any(D3DRS_LINEPATTERN, Rs8);
        for (uint32_t s : {D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE, D3DRS_LASTPIXEL, D3DRS_ALPHAREF, D3DRS_DITHERENABLE,
                           D3DRS_ALPHABLENDENABLE, D3DRS_FOGENABLE, D3DRS_SPECULARENABLE, D3DRS_FOGCOLOR, D3DRS_FOGSTART,
                           D3DRS_FOGEND, D3DRS_FOGDENSITY, D3DRS_RANGEFOGENABLE, D3DRS_STENCILENABLE, D3DRS_STENCILREF,
                           D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK, D3DRS_TEXTUREFACTOR, D3DRS_CLIPPING,
                           D3DRS_LIGHTING, D3DRS_AMBIENT, D3DRS_COLORVERTEX, D3DRS_LOCALVIEWER,
                           D3DRS_NORMALIZENORMALS, D3DRS_CLIPPLANEENABLE, D3DRS_POINTSIZE, D3DRS_POINTSIZE_MIN,
                           D3DRS_POINTSPRITEENABLE, D3DRS_POINTSCALEENABLE, D3DRS_POINTSCALE_A, D3DRS_POINTSCALE_B,
                           D3DRS_POINTSCALE_C, D3DRS_MULTISAMPLEANTIALIAS, D3DRS_MULTISAMPLEMASK,
                           D3DRS_DEBUGMONITORTOKEN, D3DRS_POINTSIZE_MAX, D3DRS_INDEXEDVERTEXBLENDENABLE,
                           D3DRS_TWEENFACTOR})
            any(s);
        // The loop relies on the eight wrap states having consecutive numbers. The limit 15 allows
        // any combination of four coordinate bits.
        for (uint32_t s = D3DRS_WRAP0; s <= D3DRS_WRAP7; ++s)
            en(s, 0, 15);
        any(D3DRS_ZVISIBLE, Rs8);
        any(D3DRS_EDGEANTIALIAS, Rs8);
        any(D3DRS_ZBIAS, Rs8);
        any(D3DRS_SOFTWAREVERTEXPROCESSING, Rs8);
        any(D3DRS_PATCHSEGMENTS, Rs8);
        for (uint32_t s : {D3DRS_SRCBLEND, D3DRS_DESTBLEND})
            kind[s] = RsEnum, lo[s] = 1, hi[s] = 15;
        en(D3DRS_CULLMODE, 1, 3);
        for (uint32_t s : {D3DRS_ZFUNC, D3DRS_ALPHAFUNC, D3DRS_STENCILFUNC})
            en(s, 1, 8);
        for (uint32_t s : {D3DRS_FOGTABLEMODE, D3DRS_FOGVERTEXMODE})
            en(s, 0, 3);
        for (uint32_t s : {D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS})
            en(s, 1, 8);
        for (uint32_t s : {D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
                           D3DRS_EMISSIVEMATERIALSOURCE})
            en(s, 0, 2);
        // The range marks this as an enumeration; its values have gaps, which RenderStateOk tests
        // one by one.
        en(D3DRS_VERTEXBLEND, 0, 256);
        en(D3DRS_PATCHEDGESTYLE, 0, 1);
        // One bit for each of the four colour channels, so 0 writes none and 15 writes all.
        en(D3DRS_COLORWRITEENABLE, 0, 15);
        en(D3DRS_BLENDOP, 1, 5);
        // The degrees have a gap at 4, which the range cannot express, so RenderStateOk tests
        // these values too.
        en(D3DRS_POSITIONDEGREE, 1, 5);
        en(D3DRS_NORMALDEGREE, 1, 5);
        for (uint32_t s : {D3DRS_SCISSORTESTENABLE, D3DRS_SLOPESCALEDEPTHBIAS, D3DRS_ANTIALIASEDLINEENABLE,
                           D3DRS_MINTESSELLATIONLEVEL, D3DRS_MAXTESSELLATIONLEVEL, D3DRS_ENABLEADAPTIVETESSELLATION,
                           D3DRS_TWOSIDEDSTENCILMODE, D3DRS_BLENDFACTOR, D3DRS_SRGBWRITEENABLE, D3DRS_DEPTHBIAS,
                           D3DRS_SEPARATEALPHABLENDENABLE})
            any(s, Rs9);
        for (uint32_t s = D3DRS_ADAPTIVETESS_X; s <= D3DRS_ADAPTIVETESS_W; ++s)
            any(s, Rs9);
        // The counter-clockwise stencil operations take the same 1 to 8 as the plain ones above,
        // but a Direct3D 8 caller is refused.
        for (uint32_t s : {D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS})
            en(s, 1, 8, Rs9);
        en(D3DRS_CCW_STENCILFUNC, 1, 8, Rs9);
        for (uint32_t s = D3DRS_COLORWRITEENABLE1; s <= D3DRS_COLORWRITEENABLE3; ++s)
            en(s, 0, 15, Rs9);
        for (uint32_t s = D3DRS_WRAP8; s <= D3DRS_WRAP15; ++s)
            en(s, 0, 15, Rs9);
        en(D3DRS_SRCBLENDALPHA, 1, 17, Rs9);
        en(D3DRS_DESTBLENDALPHA, 1, 17, Rs9);
        en(D3DRS_BLENDOPALPHA, 1, 5, Rs9);
    }
};

// Built on first use and constant afterwards, so the render state checks share one table.
const RsTable& Rs() {
    static const RsTable table;
    return table;
}

// Decides whether a face may store this value: first the slot, then whether the face knows the
// state, then the value. The slot test has to come first because the state number comes from the
// caller and indexes the table.
bool RenderStateOk(uint8_t face, uint32_t state, uint32_t value) {
    if (state >= GfxRenderStateSlots)
        return false;
    const RsTable& t = Rs();
    const uint8_t k = t.kind[state];
    // D3DRS_ZBIAS, marked Rs8, fails here on face 9, and D3DRS_DEPTHBIAS, marked Rs9, fails on
    // face 8.
    if (!k || ((k & Rs8) && face != 8) || ((k & Rs9) && face != 9))
        return false;
    if (!(k & RsEnum))
        return true;
    // The upper bound of the two blend factors depends on the face. D3DBLEND_BLENDFACTOR, which is
    // 14, passes on face 9 with its limit of 17 and is refused on face 8 with its limit of 13.
    uint32_t hi = t.hi[state];
    if ((state == D3DRS_SRCBLEND || state == D3DRS_DESTBLEND) && face == 9)
        hi = 17;
    if ((state == D3DRS_SRCBLEND || state == D3DRS_DESTBLEND) && face == 8)
        hi = 13;
    // The accepted values are 0 to 3, 255 for tweening and 256 for zero weights; 4 to 254 lie
    // inside the table's range but are refused.
    if (state == D3DRS_VERTEXBLEND)
        return value <= 3 || value == D3DVBF_TWEENING || value == D3DVBF_0WEIGHTS;
    // Linear, quadratic, cubic and quintic are 1, 2, 3 and 5.
    if (state == D3DRS_POSITIONDEGREE || state == D3DRS_NORMALDEGREE)
        return value == 1 || value == 2 || value == 3 || value == 5;
    // The lower bound matters for enumerations that start at 1: a cull mode of 0 is refused, while
    // a fog mode of 0 is accepted.
    return value >= t.lo[state] && value <= hi;
}

// The same slot and face test as in RenderStateOk without a value, for reading a state back.
bool RenderStateKnown(uint8_t face, uint32_t state) {
    if (state >= GfxRenderStateSlots)
        return false;
    const uint8_t k = Rs().kind[state];
    return k && !((k & Rs8) && face != 8) && !((k & Rs9) && face != 9);
}

// The low four bits choose the source, up to D3DTA_CONSTANT (6). Above them only the complement
// bit 0x10 and the alpha replicate bit 0x20 may be set. So 0x12, the complemented texture, passes,
// while 0x07 and 0x42 fail.
bool ArgOk(uint32_t v) { return (v & D3DTA_SELECTMASK) <= D3DTA_CONSTANT && !(v & ~0x3Fu); }

}  // namespace

// Scenes and clears.

HRESULT GfxDevice::BeginSceneImpl() {
    // Scenes do not nest. The flag set here is what DrawImpl requires, so a draw before BeginScene
    // or after EndScene is refused.
    if (m_inScene)
        return D3DERR_INVALIDCALL;
    m_inScene = true;
    return D3D_OK;
}

// Shows the pattern of the public methods that are logged: Enter runs first, and a nonzero answer
// skips the work. Log runs in either case, so a refused or failed call leaves its result too. The
// Impl method does the work without those two steps, so calling it directly does not count as
// another entry.
HRESULT GfxDevice::BeginScene() {
    HRESULT r = Enter(GfxMethod::BeginScene);
    if (!r)
        r = BeginSceneImpl();
    return Log(GfxMethod::BeginScene, r);
}

// Ending a scene that was not begun is an error, which keeps the calls in pairs.
HRESULT GfxDevice::EndSceneImpl() {
    if (!m_inScene)
        return D3DERR_INVALIDCALL;
    m_inScene = false;
    return D3D_OK;
}

HRESULT GfxDevice::EndScene() {
    HRESULT r = Enter(GfxMethod::EndScene);
    if (!r)
        r = EndSceneImpl();
    return Log(GfxMethod::EndScene, r);
}

// Writes one packed pixel value over a rectangle of the surface's memory. The rectangle must
// already be cut to the surface and the format must not be block compressed; ClearImpl sees to
// both. Right and bottom are exclusive.
void GfxDevice::FillSurface(GfxSurface* s, const GfxRect* rect, uint32_t value) {
    const GfxRect r = *rect;
    const uint32_t bpp = s->m_info->bitsPerPixel / 8;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* row = s->m_bits + size_t(y) * s->m_pitch + size_t(r.left) * bpp;
        // The lowest bytes of value are copied, which on a little-endian machine is the whole
        // pixel: a 16-bit format takes two of the four bytes.
        for (int32_t x = r.left; x < r.right; ++x, row += bpp)
            memcpy(row, &value, bpp);
    }
    s->Touch();
    // The dirty rectangle comes from the local copy r, the same area that was just written.
    s->MarkDirty(r);
}

// Validates first, then offers the clear to the executor, and writes the pixels itself when there
// is none or it declines. The checks come before the test for a lost device, so bad arguments fail
// on a lost device as well.
HRESULT GfxDevice::ClearImpl(uint32_t count, const GfxRect* rects, uint32_t flags, D3DCOLOR colour, float z,
                             uint32_t stencil) {
    if ((count && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    GfxSurface* depth = m_state.depthStencil;
    // Depth and stencil flags need a bound depth surface, and the code below uses that pointer
    // without another test.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth)
        return D3DERR_INVALIDCALL;
    // A format without stencil bits, such as D3DFMT_D16, cannot have its stencil cleared.
    if ((flags & D3DCLEAR_STENCIL) && !depth->m_info->stencil)
        return D3DERR_INVALIDCALL;
    // A clear with no flags and a clear on a lost device both succeed without touching memory.
    if (!flags || m_lost)
        return D3D_OK;
    // A true answer means the executor has done the whole clear, so the loops below must not run
    // as well.
    if (m_executor && m_executor->Clear(*this, count, rects, flags, colour, z, stencil))
        return D3D_OK;
    // The cleared area is the viewport, cut by the rectangles when given.
    const D3DVIEWPORT9& v = m_state.viewport;
    // Right and bottom are exclusive: X 10 with Width 100 covers columns 10 to 109.
    const GfxRect vp = {int32_t(v.X), int32_t(v.Y), int32_t(v.X + v.Width), int32_t(v.Y + v.Height)};
    auto clearOne = [&](const GfxRect& area) {
        if (flags & D3DCLEAR_TARGET) {
            GfxSurface* t = m_state.renderTarget;
            // Target and depth surface are cut separately because their sizes may differ, and an
            // area that fits one could run past the other.
            const GfxRect a = {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, int32_t(t->m_width)),
                               std::min(area.bottom, int32_t(t->m_height))};
            // An area that misses the target is left out, and block formats are skipped because
            // they have no single pixel to write.
            if (a.right > a.left && a.bottom > a.top && !GfxFormatIsBlock(*t->m_info))
                FillSurface(t, &a, GfxPackColour(t->m_format, colour));
        }
        if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
            const GfxRect a = {std::max(area.left, 0), std::max(area.top, 0),
                               std::min(area.right, int32_t(depth->m_width)), std::min(area.bottom, int32_t(depth->m_height))};
            const uint32_t bpp = depth->m_info->bitsPerPixel / 8;
            for (int32_t y = a.top; y < a.bottom; ++y)
                for (int32_t x = a.left; x < a.right; ++x) {
                    uint8_t* p = depth->m_bits + size_t(y) * depth->m_pitch + size_t(x) * bpp;
                    // Starting at zero keeps the upper bytes defined when the format has fewer
                    // than four bytes.
                    uint32_t old = 0;
                    memcpy(&old, p, bpp);
                    // The old value and the flags go in together so that clearing depth alone can
                    // keep the stencil in the same word, and the other way round.
                    const uint32_t nv = GfxPackDepth(depth->m_format, z, stencil, old, flags);
                    memcpy(p, &nv, bpp);
                }
            depth->Touch();
        }
    };
    // No rectangles means the whole viewport, and the loop below then has nothing to do.
    if (!count)
        clearOne(vp);
    // Each rectangle is cut by the viewport: columns 600 to 700 in a viewport ending at 640 become
    // 600 to 640. A rectangle wholly outside gets its right at or before its left, so no pixel is
    // written.
    for (uint32_t i = 0; i < count; ++i)
        clearOne({std::max(rects[i].left, vp.left), std::max(rects[i].top, vp.top), std::min(rects[i].right, vp.right),
                  std::min(rects[i].bottom, vp.bottom)});
    return D3D_OK;
}

HRESULT GfxDevice::Clear(uint32_t count, const GfxRect* rects, uint32_t flags, D3DCOLOR colour, float z,
                         uint32_t stencil) {
    HRESULT r = Enter(GfxMethod::Clear);
    if (!r)
        r = ClearImpl(count, rects, flags, colour, z, stencil);
    // A record holds four argument words, so the rectangles and the stencil value are left out.
    // The depth goes in as the bit pattern of the float.
    return Log(GfxMethod::Clear, r, count, flags, colour, GfxArg(z));
}

// Render targets.

HRESULT GfxDevice::SetRenderTargetImpl(uint32_t index, GfxSurface* target, bool depthToo, GfxSurface* depth) {
    // Binds a colour target and, when depthToo is set, a depth surface in the same step. The
    // maximum with 1 keeps index 0 usable on an adapter that reports no count. Index 0 cannot be
    // left without a target.
    if (index >= std::max(1u, m_adapter.caps.NumSimultaneousRTs) || (index == 0 && !target))
        return D3DERR_INVALIDCALL;
    // The surface must have been created as a render target and belong to this device.
    if (target && (!(target->m_usage & D3DUSAGE_RENDERTARGET) || target->m_device != this))
        return D3DERR_INVALIDCALL;
    // With depthToo set, a null depth is valid and unbinds the depth surface; without it the bound
    // one stays as it is.
    if (depthToo && depth && (!(depth->m_usage & D3DUSAGE_DEPTHSTENCIL) || depth->m_device != this))
        return D3DERR_INVALIDCALL;
    // The new ones first: binding what is bound already keeps it alive.
    GfxSurface* oldTarget = m_state.renderTarget;
    // Both old pointers are saved before anything is stored, as the state is overwritten before
    // they are dropped.
    GfxSurface* oldDepth = m_state.depthStencil;
    HoldBound(target);
    m_state.renderTarget = target;
    if (depthToo) {
        HoldBound(depth);
        m_state.depthStencil = depth;
    }
    // The old surfaces are dropped after the state points at the new ones, so the state does not
    // refer to a surface that was just released.
    DropBound(oldTarget);
    if (depthToo)
        DropBound(oldDepth);
    // A new first target resets the viewport to all of it.
    m_state.viewport = {0, 0, target->m_width, target->m_height, 0.0f, 1.0f};
    // The scissor rectangle follows the target's size just as the viewport does, so a smaller
    // viewport has to be set again after each change of target.
    m_state.scissor = {0, 0, int32_t(target->m_width), int32_t(target->m_height)};
    m_state.changed |= GfxState::ChTarget | GfxState::ChViewport | GfxState::ChScissor;
    return D3D_OK;
}

// Passes depthToo as false, so the bound depth surface stays in place when the colour target
// changes.
HRESULT GfxDevice::SetRenderTarget(uint32_t index, GfxSurface* target) {
    HRESULT r = Enter(GfxMethod::SetRenderTarget);
    if (!r)
        r = SetRenderTargetImpl(index, target, false, nullptr);
    return Log(GfxMethod::SetRenderTarget, r, index, GfxArg(target));
}

HRESULT GfxDevice::GetRenderTarget(uint32_t index, GfxSurface** target) {
    HRESULT r = Enter(GfxMethod::GetRenderTarget);
    if (!r) {
        if (!target || index >= std::max(1u, m_adapter.caps.NumSimultaneousRTs))
            r = D3DERR_INVALIDCALL;
        else if (!m_state.renderTarget)
            r = D3DERR_NOTFOUND;
        else {
            // The reference added here belongs to the caller, who has to release it.
            m_state.renderTarget->AddRef();
            *target = m_state.renderTarget;
        }
    }
    return Log(GfxMethod::GetRenderTarget, r, index);
}

// Null is accepted and unbinds the depth surface, after which clears of depth or stencil fail. The
// viewport is left alone, unlike after a new colour target.
HRESULT GfxDevice::SetDepthStencilSurface(GfxSurface* depth) {
    HRESULT r = Enter(GfxMethod::SetDepthStencilSurface);
    if (!r) {
        if (depth && (!(depth->m_usage & D3DUSAGE_DEPTHSTENCIL) || depth->m_device != this))
            r = D3DERR_INVALIDCALL;
        else {
            GfxSurface* old = m_state.depthStencil;
            // The same order as for targets: hold the new surface, store it, then drop the old
            // one, so binding the surface that is already bound does not free it.
            HoldBound(depth);
            m_state.depthStencil = depth;
            m_state.changed |= GfxState::ChTarget;
            DropBound(old);
        }
    }
    return Log(GfxMethod::SetDepthStencilSurface, r, GfxArg(depth));
}

// Tells a missing out pointer, an invalid call, from having no depth surface bound, which answers
// D3DERR_NOTFOUND. On success the caller owns the reference added.
HRESULT GfxDevice::GetDepthStencilSurface(GfxSurface** depth) {
    HRESULT r = Enter(GfxMethod::GetDepthStencilSurface);
    if (!r) {
        if (!depth)
            r = D3DERR_INVALIDCALL;
        else if (!m_state.depthStencil)
            r = D3DERR_NOTFOUND;
        else {
            m_state.depthStencil->AddRef();
            *depth = m_state.depthStencil;
        }
    }
    return Log(GfxMethod::GetDepthStencilSurface, r);
}

// Transforms, viewport, material, lights, clip planes.

HRESULT GfxDevice::SetTransformImpl(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    if (!matrix)
        return D3DERR_INVALIDCALL;
    // The type picks the slot and the copy is made once at the end, so an unknown type returns
    // before anything in the state changes.
    D3DMATRIX* m;
    // Besides view and projection there are eight texture matrices and 256 world matrices starting
    // at D3DTS_WORLD, which is 256. Type 18 is texture matrix 2 and type 257 is world matrix 1.
    if (type == D3DTS_VIEW)
        m = &m_state.view;
    else if (type == D3DTS_PROJECTION)
        m = &m_state.projection;
    else if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7)
        m = &m_state.texture[type - D3DTS_TEXTURE0];
    else if (type >= D3DTS_WORLD && type < D3DTS_WORLD + 256)
        m = &m_state.world[type - D3DTS_WORLD];
    else
        return D3DERR_INVALIDCALL;
    *m = *matrix;
    m_state.changed |= GfxState::ChTransform;
    return D3D_OK;
}

HRESULT GfxDevice::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    HRESULT r = Enter(GfxMethod::SetTransform);
    if (!r)
        r = SetTransformImpl(type, matrix);
    return Log(GfxMethod::SetTransform, r, type);
}

// Uses the same mapping from type to slot as SetTransformImpl, so the two have to be changed
// together.
HRESULT GfxDevice::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
    HRESULT r = Enter(GfxMethod::GetTransform);
    if (!r) {
        const D3DMATRIX* m = nullptr;
        if (type == D3DTS_VIEW)
            m = &m_state.view;
        else if (type == D3DTS_PROJECTION)
            m = &m_state.projection;
        else if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7)
            m = &m_state.texture[type - D3DTS_TEXTURE0];
        else if (type >= D3DTS_WORLD && type < D3DTS_WORLD + 256)
            m = &m_state.world[type - D3DTS_WORLD];
        // An unknown type leaves m null, so this one test covers a bad type as well as a missing
        // output.
        if (!m || !matrix)
            r = D3DERR_INVALIDCALL;
        else
            *matrix = *m;
    }
    return Log(GfxMethod::GetTransform, r, type);
}

// The viewport has to lie inside the current render target, so the target must be bound first.
HRESULT GfxDevice::SetViewportImpl(const D3DVIEWPORT9* v) {
    const GfxSurface* t = m_state.renderTarget;
    // The sums are made in 64 bits because X 0xFFFFFFFF with Width 2 would wrap to 1 in 32 bits
    // and pass. The depth limits are tested as a negated range so that a NaN is refused too.
    if (!v || !t || uint64_t(v->X) + v->Width > t->m_width || uint64_t(v->Y) + v->Height > t->m_height ||
        !(v->MinZ >= 0.0f && v->MinZ <= 1.0f) || !(v->MaxZ >= 0.0f && v->MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    m_state.viewport = *v;
    m_state.changed |= GfxState::ChViewport;
    return D3D_OK;
}

HRESULT GfxDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    HRESULT r = Enter(GfxMethod::SetViewport);
    if (!r)
        r = SetViewportImpl(viewport);
    // Two 32-bit values share one argument word: a size of 640 by 480 is logged as 0x280000001E0.
    // A null viewport is logged as zeros instead of being read.
    return Log(GfxMethod::SetViewport, r, viewport ? uint64_t(viewport->X) << 32 | viewport->Y : 0,
               viewport ? uint64_t(viewport->Width) << 32 | viewport->Height : 0);
}

// Answers from the state without Enter or Log, so it leaves no record and keeps working when the
// device is lost.
HRESULT GfxDevice::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = m_state.viewport;
    return D3D_OK;
}

HRESULT GfxDevice::SetMaterial(const D3DMATERIAL9* material) {
    HRESULT r = Enter(GfxMethod::SetMaterial);
    if (!r) {
        if (!material)
            r = D3DERR_INVALIDCALL;
        else {
            // The material is copied, so the caller may change or free its own afterwards. Its
            // values are not checked.
            m_state.material = *material;
            m_state.changed |= GfxState::ChMaterial;
        }
    }
    return Log(GfxMethod::SetMaterial, r);
}

// Reads the stored copy directly, without Enter or Log, as GetViewport does.
HRESULT GfxDevice::GetMaterial(D3DMATERIAL9* material) {
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = m_state.material;
    return D3D_OK;
}

// Checks the light before the list grows, so a refused light changes nothing. Setting a light does
// not enable it; LightEnable does that.
HRESULT GfxDevice::SetLightImpl(uint32_t index, const D3DLIGHT9* l) {
    if (!l || l->Type < D3DLIGHT_POINT || l->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    // The limit is the square root of the largest float, about 1.84e19, so that the square of a
    // range still fits in a float.
    const float maxRange = std::sqrt(3.402823466e38f);
    // A directional light has no range, so its field is not looked at. The negated test also
    // refuses a NaN.
    if (l->Type != D3DLIGHT_DIRECTIONAL && !(l->Range >= 0.0f && l->Range <= maxRange))
        return D3DERR_INVALIDCALL;
    // Spot and directional lights need a direction, and a zero vector has none. A point light may
    // leave it zero.
    if (l->Type != D3DLIGHT_POINT && l->Direction.x == 0 && l->Direction.y == 0 && l->Direction.z == 0)
        return D3DERR_INVALIDCALL;
    // Bounds the list, which grows to the highest index used: 65535 is the last one accepted.
    if (index >= 0x10000)
        return D3DERR_INVALIDCALL;
    // Setting light 5 in an empty list makes six entries, and the ones before it are filled with
    // default entries.
    if (m_state.lights.size() <= index)
        m_state.lights.resize(index + 1, GfxState::Light{});
    GfxState::Light& s = m_state.lights[index];
    s.light = *l;
    // Marks the entry as given by a caller, so GetLight can return it and LightEnableImpl does not
    // replace it with the default light.
    s.set = true;
    m_state.changed |= GfxState::ChLight;
    return D3D_OK;
}

HRESULT GfxDevice::SetLight(uint32_t index, const D3DLIGHT9* light) {
    HRESULT r = Enter(GfxMethod::SetLight);
    if (!r)
        r = SetLightImpl(index, light);
    return Log(GfxMethod::SetLight, r, index, light ? uint64_t(light->Type) : 0);
}

// An index inside the list is not enough: an entry made while the list grew for a higher index has
// no light of its own and is refused.
HRESULT GfxDevice::GetLight(uint32_t index, D3DLIGHT9* light) {
    if (!light || index >= m_state.lights.size() || !m_state.lights[index].set)
        return D3DERR_INVALIDCALL;
    *light = m_state.lights[index].light;
    return D3D_OK;
}

// Creates the entry when it does not exist yet, also when enable is 0, so GetLight succeeds for
// the index afterwards.
HRESULT GfxDevice::LightEnableImpl(uint32_t index, int32_t enable) {
    if (index >= 0x10000)
        return D3DERR_INVALIDCALL;
    if (m_state.lights.size() <= index)
        m_state.lights.resize(index + 1, GfxState::Light{});
    GfxState::Light& s = m_state.lights[index];
    if (!s.set) {
        // A light enabled before it was set is Direct3D's default light.
        s.light = D3DLIGHT9{};
        s.light.Type = D3DLIGHT_DIRECTIONAL;
        s.light.Diffuse = {1, 1, 1, 0};
        s.light.Direction = {0, 0, 1};
        s.set = true;
    }
    // Any nonzero value enables the light, not just 1.
    s.enabled = enable != 0;
    m_state.changed |= GfxState::ChLight;
    return D3D_OK;
}

HRESULT GfxDevice::LightEnable(uint32_t index, int32_t enable) {
    HRESULT r = Enter(GfxMethod::LightEnable);
    if (!r)
        r = LightEnableImpl(index, enable);
    return Log(GfxMethod::LightEnable, r, index, uint64_t(enable));
}

// The limit is the smaller of what the adapter reports and what the state can store, so a large
// figure in the capabilities cannot index past the array.
HRESULT GfxDevice::SetClipPlaneImpl(uint32_t index, const float* plane) {
    if (!plane || index >= std::min(m_adapter.caps.MaxUserClipPlanes, GfxState::ClipPlanes))
        return D3DERR_INVALIDCALL;
    // A plane is four floats, 16 bytes.
    memcpy(m_state.clip[index], plane, 16);
    m_state.changed |= GfxState::ChClip;
    return D3D_OK;
}

HRESULT GfxDevice::SetClipPlane(uint32_t index, const float* plane) {
    HRESULT r = Enter(GfxMethod::SetClipPlane);
    if (!r)
        r = SetClipPlaneImpl(index, plane);
    return Log(GfxMethod::SetClipPlane, r, index);
}

// States.

HRESULT GfxDevice::SetRenderStateImpl(D3DRENDERSTATETYPE state, uint32_t value) {
    // The face takes part in the check, so one state number can be valid for a Direct3D 9 device
    // and refused for a Direct3D 8 one.
    if (!RenderStateOk(m_face, state, value))
        return D3DERR_INVALIDCALL;
    // The check has also bounded the state number, which makes the index valid here.
    m_state.render[state] = value;
    m_state.changed |= GfxState::ChRender;
    return D3D_OK;
}

HRESULT GfxDevice::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) {
    HRESULT r = Enter(GfxMethod::SetRenderState);
    if (!r)
        r = SetRenderStateImpl(state, value);
    return Log(GfxMethod::SetRenderState, r, state, value);
}

HRESULT GfxDevice::GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) {
    HRESULT r = Enter(GfxMethod::GetRenderState);
    if (!r) {
        // Uses the face test without a value, so a state that SetRenderState refuses for its face
        // cannot be read either.
        if (!value || !RenderStateKnown(m_face, state))
            r = D3DERR_INVALIDCALL;
        else
            *value = m_state.render[state];
    }
    return Log(GfxMethod::GetRenderState, r, state);
}

// Checks stage, type and value together. The bounds come first so that SetStageStateImpl can use
// both numbers as array indices. Types not named in the switch are refused.
bool GfxDevice::StageStateOk(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t v) const {
    if (stage >= GfxState::Stages || type >= GfxStageStateSlots)
        return false;
    switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
        // The operations are numbered without gaps from D3DTOP_DISABLE to D3DTOP_LERP, so a range
        // is enough.
        return v >= D3DTOP_DISABLE && v <= D3DTOP_LERP;
    case D3DTSS_COLORARG0:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
        return ArgOk(v);
    case D3DTSS_RESULTARG:
        // A stage can write its result to the current or the temporary register and to no other
        // source that ArgOk would accept.
        return v == D3DTA_CURRENT || v == D3DTA_TEMP;
    case D3DTSS_TEXCOORDINDEX:
        // The low half is the coordinate set, 0 to 7, and the high half the way coordinates are
        // generated. So 0x20001 is set 1 with mode 2, while 8 or 0x50000 is refused.
        return (v & 0xFFFF) < 8 && (v >> 16) <= 4;
    case D3DTSS_TEXTURETRANSFORMFLAGS:
        // The low byte is the number of coordinates, up to 4, and bit 0x100 asks for projection.
        // So 0x103 passes, while 5 and 0x200 fail.
        return (v & 0xFF) <= D3DTTFF_COUNT4 && !(v & ~0x1FFu);
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET:
    case D3DTSS_CONSTANT:
        // These hold float bit patterns or a colour, so there is no range to test.
        return true;
    default:
        return false;   // the sampler states of the Direct3D 8 face are translated before they get here
    }
}

HRESULT GfxDevice::SetStageStateImpl(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
    if (!StageStateOk(stage, type, value))
        return D3DERR_INVALIDCALL;
    m_state.stage[stage][type] = value;
    m_state.changed |= GfxState::ChStage;
    return D3D_OK;
}

HRESULT GfxDevice::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
    HRESULT r = Enter(GfxMethod::SetTextureStageState);
    if (!r)
        r = SetStageStateImpl(stage, type, value);
    return Log(GfxMethod::SetTextureStageState, r, stage, type, value);
}

HRESULT GfxDevice::GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t* value) {
    HRESULT r = Enter(GfxMethod::GetTextureStageState);
    if (!r) {
        // Any type inside the array can be read, including types that StageStateOk refuses to set.
        if (!value || stage >= GfxState::Stages || type >= GfxStageStateSlots)
            r = D3DERR_INVALIDCALL;
        else
            *value = m_state.stage[stage][type];
    }
    return Log(GfxMethod::GetTextureStageState, r, stage, type);
}

// Type 0 is refused because the sampler states start at 1. The bounds also cover the indices that
// SetSamplerStateImpl uses.
bool GfxDevice::SamplerStateOk(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t v) const {
    if (sampler >= GfxState::Samplers || type == 0 || type >= GfxSamplerStateSlots)
        return false;
    switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_ADDRESSW:
        // The address modes run from 1, wrap, to 5, mirror once.
        return v >= 1 && v <= 5;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
    case D3DSAMP_MIPFILTER:
        // The filters up to anisotropic (3) and the two quad filters (6 and 7) are accepted; the
        // numbers 4 and 5 between them are not.
        return v <= D3DTEXF_ANISOTROPIC || v == D3DTEXF_PYRAMIDALQUAD || v == D3DTEXF_GAUSSIANQUAD;
    case D3DSAMP_MAXANISOTROPY:
        // Zero is refused since the smallest anisotropy is 1. A value above the adapter's maximum
        // is accepted here.
        return v >= 1;
    default:
        // The remaining types, such as the border colour, take any value.
        return true;
    }
}

HRESULT GfxDevice::SetSamplerStateImpl(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) {
    if (!SamplerStateOk(sampler, type, value))
        return D3DERR_INVALIDCALL;
    m_state.sampler[sampler][type] = value;
    m_state.changed |= GfxState::ChSampler;
    return D3D_OK;
}

HRESULT GfxDevice::SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) {
    HRESULT r = Enter(GfxMethod::SetSamplerState);
    if (!r)
        r = SetSamplerStateImpl(sampler, type, value);
    return Log(GfxMethod::SetSamplerState, r, sampler, type, value);
}

HRESULT GfxDevice::GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value) {
    HRESULT r = Enter(GfxMethod::GetSamplerState);
    if (!r) {
        if (!value || sampler >= GfxState::Samplers || type == 0 || type >= GfxSamplerStateSlots)
            r = D3DERR_INVALIDCALL;
        else
            *value = m_state.sampler[sampler][type];
    }
    return Log(GfxMethod::GetSamplerState, r, sampler, type);
}

// Null unbinds the sampler. Textures in system memory or the scratch pool cannot be drawn from, so
// they are refused along with those of another device.
HRESULT GfxDevice::SetTextureImpl(uint32_t sampler, GfxBaseTexture* texture) {
    if (sampler >= GfxState::Samplers)
        return D3DERR_INVALIDCALL;
    if (texture && (texture->m_device != this || texture->m_pool == D3DPOOL_SYSTEMMEM ||
                    texture->m_pool == D3DPOOL_SCRATCH))
        return D3DERR_INVALIDCALL;
    m_state.textures[sampler] = texture;
    m_state.changed |= GfxState::ChTexture;
    return D3D_OK;
}

HRESULT GfxDevice::SetTexture(uint32_t sampler, GfxBaseTexture* texture) {
    HRESULT r = Enter(GfxMethod::SetTexture);
    if (!r)
        r = SetTextureImpl(sampler, texture);
    return Log(GfxMethod::SetTexture, r, sampler, GfxArg(texture));
}

// Null is a valid answer when nothing is bound, and the call still succeeds. A texture that is
// returned carries a new reference for the caller.
HRESULT GfxDevice::GetTexture(uint32_t sampler, GfxBaseTexture** texture) {
    if (!texture || sampler >= GfxState::Samplers)
        return D3DERR_INVALIDCALL;
    *texture = m_state.textures[sampler];
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

// Compares the current stages, textures and filters with the adapter's capabilities, draws
// nothing, and reports one pass when they fit.
HRESULT GfxDevice::ValidateImpl(uint32_t* passes) {
    if (!passes)
        return D3DERR_INVALIDCALL;
    if (m_lost)
        return D3DERR_DEVICELOST;
    const D3DCAPS9& c = m_adapter.caps;
    uint32_t stages = 0;
    for (uint32_t i = 0; i < GfxState::Stages; ++i) {
        const uint32_t* t = m_state.stage[i];
        // The first stage whose colour operation is disabled ends the chain, so the later stages
        // are neither counted nor checked.
        if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE)
            break;
        ++stages;
        // Operation n has capability bit n - 1: D3DTOP_MODULATE is 4 and tests bit 3, value 8.
        // Capabilities of zero skip the test.
        if (c.TextureOpCaps && !(c.TextureOpCaps & (1u << (t[D3DTSS_COLOROP] - 1))))
            return D3DERR_UNSUPPORTEDCOLOROPERATION;
        // A disabled alpha operation is left out, as it does not end the chain the way a disabled
        // colour operation does.
        if (t[D3DTSS_ALPHAOP] != D3DTOP_DISABLE && c.TextureOpCaps && !(c.TextureOpCaps & (1u << (t[D3DTSS_ALPHAOP] - 1))))
            return D3DERR_UNSUPPORTEDALPHAOPERATION;
    }
    // An adapter with two blend stages fails here as soon as a third is active.
    if (stages > c.MaxTextureBlendStages)
        return D3DERR_TOOMANYOPERATIONS;
    for (uint32_t i = 0; i < GfxState::Samplers; ++i) {
        // Filters matter where a texture is bound; an unused sampler may keep a setting the
        // adapter lacks.
        if (!m_state.textures[i])
            continue;
        const uint32_t* s = m_state.sampler[i];
        const bool cube = m_state.textures[i]->m_type == D3DRTYPE_CUBETEXTURE;
        // Cube textures have filter capabilities of their own, which may be narrower than those of
        // plain textures.
        const uint32_t filters = cube ? c.CubeTextureFilterCaps : c.TextureFilterCaps;
        if ((s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC && !(filters & D3DPTFILTERCAPS_MINFANISOTROPIC)) ||
            (s[D3DSAMP_MIPFILTER] == D3DTEXF_LINEAR && !(filters & D3DPTFILTERCAPS_MIPFLINEAR)) ||
            (s[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC && !(filters & D3DPTFILTERCAPS_MAGFANISOTROPIC)))
            return D3DERR_UNSUPPORTEDTEXTUREFILTER;
    }
    *passes = 1;
    return D3D_OK;
}

HRESULT GfxDevice::ValidateDevice(uint32_t* passes) {
    HRESULT r = Enter(GfxMethod::ValidateDevice);
    if (!r)
        r = ValidateImpl(passes);
    return Log(GfxMethod::ValidateDevice, r, passes ? *passes : 0);
}

// Vertex formats, shaders and constants.

HRESULT GfxDevice::CreateDeclarationImpl(std::vector<GfxVertexDeclaration::Element> elements,
                                         GfxVertexDeclaration** out) {
    // Checks the elements before the object is made, so a refusal leaves the caller with null
    // instead of half a declaration.
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Streams have to exist on the adapter, the type and usage must be known ones, and the offset
    // must be a multiple of 4: 12 passes and 14 does not.
    for (const GfxVertexDeclaration::Element& e : elements)
        if (e.e.Stream >= m_adapter.caps.MaxStreams || e.e.Type >= D3DDECLTYPE_UNUSED || e.e.Usage > D3DDECLUSAGE_SAMPLE ||
            (e.e.Offset & 3))
            return D3DERR_INVALIDCALL;
    *out = new GfxVertexDeclaration(this, std::move(elements));
    return D3D_OK;
}

HRESULT GfxDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, GfxVertexDeclaration** declaration) {
    HRESULT r = Enter(GfxMethod::CreateVertexDeclaration);
    if (!r) {
        if (!elements)
            r = D3DERR_INVALIDCALL;
        else {
            std::vector<GfxVertexDeclaration::Element> list;
            // The list ends at the element with stream 0xFF. The count of 64 stops the search when
            // no end marker turns up.
            for (uint32_t i = 0; i < 64 && elements[i].Stream != 0xFF; ++i)
                list.push_back({elements[i], -1});
            // Reaching 64 means no end was found in time, so 63 elements are the most a
            // declaration can have.
            r = list.size() == 64 ? D3DERR_INVALIDCALL : CreateDeclarationImpl(std::move(list), declaration);
        }
    }
    return Log(GfxMethod::CreateVertexDeclaration, r);
}

HRESULT GfxDevice::SetDeclarationImpl(GfxVertexDeclaration* declaration) {
    if (declaration && declaration->m_device != this)
        return D3DERR_INVALIDCALL;
    // A declaration and a vertex format code exclude each other, so setting one clears the other
    // and DrawImpl has a single source for the layout.
    m_state.declaration = declaration;
    m_state.fvf = 0;
    m_state.changed |= GfxState::ChVertexFormat;
    return D3D_OK;
}

HRESULT GfxDevice::SetVertexDeclaration(GfxVertexDeclaration* declaration) {
    HRESULT r = Enter(GfxMethod::SetVertexDeclaration);
    if (!r)
        r = SetDeclarationImpl(declaration);
    return Log(GfxMethod::SetVertexDeclaration, r, GfxArg(declaration));
}

HRESULT GfxDevice::SetFvfImpl(uint32_t fvf) {
    // Zero is let through without the validity test. It leaves neither a code nor a declaration,
    // and DrawImpl refuses draws until one is set.
    if (fvf && !GfxFvfValid(fvf))
        return D3DERR_INVALIDCALL;
    m_state.fvf = fvf;
    m_state.declaration = nullptr;
    m_state.changed |= GfxState::ChVertexFormat;
    return D3D_OK;
}

HRESULT GfxDevice::SetFVF(uint32_t fvf) {
    HRESULT r = Enter(GfxMethod::SetFVF);
    if (!r)
        r = SetFvfImpl(fvf);
    return Log(GfxMethod::SetFVF, r, fvf);
}

// Runs the shader's tokens through the checker and builds the object from the count it returns.
// The output is cleared before the checks, so the caller sees null after a refusal.
HRESULT GfxDevice::CreateShaderImpl(bool vertex, const uint32_t* function, size_t maxTokens, GfxShader** shader) {
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    // Vertex and pixel shaders have separate version limits, and a limit of zero means the adapter
    // has none of that kind.
    const uint32_t limit = vertex ? VsVersionLimit() : m_adapter.caps.PixelShaderVersion;
    if (!limit)
        return D3DERR_INVALIDCALL;
    // The checker learns whether this is the Direct3D 8 face, so the same tokens can be judged by
    // the rules of the face in use.
    GfxShaderCheckIn in{vertex, m_face == 8, limit, VsConstLimit()};
    GfxShaderCheckOut out;
    const HRESULT r = GfxShaderCheck(function, maxTokens, in, out);
    if (r) {
        // Streams come from material files too: say why one is refused.
        LogMsgA(LOG_LEVEL_ERROR, "Gfx: %s shader 0x%08x refused: %s.\n", vertex ? "vertex" : "pixel",
                function ? function[0] : 0u, out.why);
        return r;
    }
    *shader = new GfxShader(this, vertex, function, out.tokens);
    return D3D_OK;
}

HRESULT GfxDevice::CreateVertexShader(const uint32_t* function, GfxShader** shader) {
    HRESULT r = Enter(GfxMethod::CreateVertexShader);
    if (!r)
        r = CreateShaderImpl(true, function, 1u << 20, shader);
    return Log(GfxMethod::CreateVertexShader, r, function ? uint64_t(function[0]) : 0);
}

HRESULT GfxDevice::CreatePixelShader(const uint32_t* function, GfxShader** shader) {
    HRESULT r = Enter(GfxMethod::CreatePixelShader);
    if (!r)
        r = CreateShaderImpl(false, function, 1u << 20, shader);
    return Log(GfxMethod::CreatePixelShader, r, function ? uint64_t(function[0]) : 0);
}

HRESULT GfxDevice::SetVertexShaderImpl(GfxShader* shader) {
    // The kind is checked as well as the device because vertex and pixel shaders share one class.
    // Null unbinds the shader.
    if (shader && (!shader->m_vertex || shader->m_device != this))
        return D3DERR_INVALIDCALL;
    m_state.vertexShader = shader;
    m_state.changed |= GfxState::ChVertexShader;
    return D3D_OK;
}

HRESULT GfxDevice::SetVertexShader(GfxShader* shader) {
    HRESULT r = Enter(GfxMethod::SetVertexShader);
    if (!r)
        r = SetVertexShaderImpl(shader);
    return Log(GfxMethod::SetVertexShader, r, GfxArg(shader));
}

HRESULT GfxDevice::SetPixelShaderImpl(GfxShader* shader) {
    // The mirror of the vertex case: here a vertex shader is refused.
    if (shader && (shader->m_vertex || shader->m_device != this))
        return D3DERR_INVALIDCALL;
    m_state.pixelShader = shader;
    m_state.changed |= GfxState::ChPixelShader;
    return D3D_OK;
}

HRESULT GfxDevice::SetPixelShader(GfxShader* shader) {
    HRESULT r = Enter(GfxMethod::SetPixelShader);
    if (!r)
        r = SetPixelShaderImpl(shader);
    return Log(GfxMethod::SetPixelShader, r, GfxArg(shader));
}

HRESULT GfxDevice::SetVsConstImpl(uint32_t start, const float* data, uint32_t count) {
    // The sum is made in 64 bits so that a large start with a small count cannot wrap to a low
    // register. A range ending exactly at the limit is valid: start 92 with count 4 fits 96
    // registers.
    if (!data || uint64_t(start) + count > VsConstLimit())
        return D3DERR_INVALIDCALL;
    // Both counts are in registers of four floats, 16 bytes each.
    memcpy(m_state.vsConst[start], data, size_t(count) * 16);
    m_state.changed |= GfxState::ChVsConst;
    return D3D_OK;
}

HRESULT GfxDevice::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    HRESULT r = Enter(GfxMethod::SetVertexShaderConstantF);
    if (!r)
        r = SetVsConstImpl(start, data, count);
    return Log(GfxMethod::SetVertexShaderConstantF, r, start, count);
}

HRESULT GfxDevice::SetPsConstImpl(uint32_t start, const float* data, uint32_t count) {
    const uint32_t v = m_adapter.caps.PixelShaderVersion;
    // The low 16 bits hold the version: 1.1 is 0x101 and gives 8 registers, 2.0 is 0x200 and gives
    // the full array. An adapter without pixel shaders has a limit of zero.
    const uint32_t limit = !v ? 0 : (v & 0xFFFF) >= 0x200 ? GfxState::PsConsts : 8;
    if (!data || uint64_t(start) + count > limit)
        return D3DERR_INVALIDCALL;
    memcpy(m_state.psConst[start], data, size_t(count) * 16);
    m_state.changed |= GfxState::ChPsConst;
    return D3D_OK;
}

HRESULT GfxDevice::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    HRESULT r = Enter(GfxMethod::SetPixelShaderConstantF);
    if (!r)
        r = SetPsConstImpl(start, data, count);
    return Log(GfxMethod::SetPixelShaderConstantF, r, start, count);
}

// Streams and draws.

HRESULT GfxDevice::SetStreamImpl(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    const D3DCAPS9& c = m_adapter.caps;
    // The stream number is limited by the adapter and by the size of the state's array. Stride,
    // device and offset are checked only when a buffer is given, so null unbinds a stream whatever
    // the other values. An offset equal to the buffer's length is accepted here, and DrawImpl
    // finds that no vertex fits.
    if (stream >= std::min(c.MaxStreams, GfxState::Streams) || (buffer && stride > c.MaxStreamStride) ||
        (buffer && buffer->m_device != this) || (buffer && offset > buffer->m_length))
        return D3DERR_INVALIDCALL;
    m_state.streams[stream] = {buffer, offset, stride};
    m_state.changed |= GfxState::ChStream;
    return D3D_OK;
}

HRESULT GfxDevice::SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    HRESULT r = Enter(GfxMethod::SetStreamSource);
    if (!r)
        r = SetStreamImpl(stream, buffer, offset, stride);
    return Log(GfxMethod::SetStreamSource, r, stream, GfxArg(buffer), offset, stride);
}

// Null unbinds the index buffer. DrawImpl then refuses indexed draws that do not bring their own
// indices.
HRESULT GfxDevice::SetIndicesImpl(GfxIndexBuffer* indices) {
    if (indices && indices->m_device != this)
        return D3DERR_INVALIDCALL;
    m_state.indices = indices;
    m_state.changed |= GfxState::ChIndices;
    return D3D_OK;
}

HRESULT GfxDevice::SetIndices(GfxIndexBuffer* indices) {
    HRESULT r = Enter(GfxMethod::SetIndices);
    if (!r)
        r = SetIndicesImpl(indices);
    return Log(GfxMethod::SetIndices, r, GfxArg(indices));
}

// The one path behind the four draw methods. It proves that the vertices and indices the call
// names fit their buffers before the executor sees it, and then counts the draw. With indices, the
// vertex range comes from baseVertex, minIndex and numVertices, not from reading the index values.
HRESULT GfxDevice::DrawImpl(const GfxDrawCall& call) {
    if (!m_inScene || call.type < D3DPT_POINTLIST || call.type > D3DPT_TRIANGLEFAN || !call.primCount ||
        call.primCount > m_adapter.caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    const GfxState& s = m_state;
    // Without a format code or a declaration the size of a vertex is unknown, so none of the
    // checks below could be made.
    if (!s.fvf && !s.declaration)
        return D3DERR_INVALIDCALL;
    // A vertex pointer in the call is the sign of a draw from user memory; such a draw skips the
    // checks of the bound streams.
    const bool up = call.upVertices != nullptr;
    // The vertices the call reads, in stream 0 (and in every stream the
    // declaration names).
    const uint64_t first = call.indexed ? uint64_t(int64_t(call.baseVertex) + call.minIndex)
                                        : uint64_t(call.start);
    // An indexed call states its vertex count, while for a plain draw it follows from the
    // primitive type and count.
    const uint64_t count = call.indexed ? call.numVertices : GfxPrimitiveVertices(call.type, call.primCount);
    // A negative base is valid as long as the smallest index makes up for it: base -5 with
    // minIndex 8 starts at vertex 3, and with minIndex 3 it would start before the buffer.
    if (call.indexed && (call.baseVertex < 0 && uint64_t(-int64_t(call.baseVertex)) > call.minIndex))
        return D3DERR_INVALIDCALL;
    if (!up) {
        for (uint32_t st = 0; st < GfxState::Streams; ++st) {
            // A format code reads stream 0 alone; a declaration reads the streams in which it has
            // elements.
            const bool used = s.declaration ? s.declaration->StreamSize(st) != 0 : st == 0;
            if (!used)
                continue;
            const GfxState::Stream& stream = s.streams[st];
            if (!stream.buffer || !stream.stride)
                return D3DERR_INVALIDCALL;
            const uint32_t need = s.declaration ? s.declaration->StreamSize(st) : GfxFvfSize(s.fvf);
            // The vertex must fit in the stride, or neighbouring vertices would overlap.
            if (stream.stride < need)
                return D3DERR_INVALIDCALL;
            // The last vertex needs its own bytes but not a full stride. From vertex 10, three
            // vertices with stride 32 and size 24 end at 12 * 32 + 24 = 408.
            const uint64_t end = stream.offset + (first + count - 1) * stream.stride + need;
            if (end > stream.buffer->m_length)
                return D3DERR_INVALIDCALL;
        }
    } else if (!call.upStride) {
        return D3DERR_INVALIDCALL;
    }
    if (call.indexed) {
        const uint64_t indices = GfxPrimitiveVertices(call.type, call.primCount);
        if (!call.numVertices)
            return D3DERR_INVALIDCALL;
        if (!up) {
            if (!s.indices)
                return D3DERR_INVALIDCALL;
            const uint32_t size = s.indices->m_format == D3DFMT_INDEX32 ? 4 : 2;
            // Here start is an index position, not a vertex: six 16-bit indices from position 6
            // need (6 + 6) * 2 = 24 bytes.
            if ((call.start + indices) * size > s.indices->m_length)
                return D3DERR_INVALIDCALL;
        } else if (!call.upIndices || (call.upIndexFormat != D3DFMT_INDEX16 && call.upIndexFormat != D3DFMT_INDEX32)) {
            return D3DERR_INVALIDCALL;
        }
    }
    // A draw on a lost device succeeds once its arguments are valid, but it is not counted and
    // does not reach the executor.
    if (m_lost)
        return D3D_OK;
    ++m_draws;
    // This copies the call, not its data, so the user memory pointers in it still refer to the
    // caller's memory.
    m_lastDraw = call;
    if (m_executor)
        m_executor->Draw(*this, call);
    if (up) {
        // Drawing from user memory leaves no stream 0 and no indices bound.
        m_state.streams[0] = {nullptr, 0, 0};
        // A plain draw from user memory leaves the index buffer bound.
        if (call.indexed)
            m_state.indices = nullptr;
        m_state.changed |= GfxState::ChStream | GfxState::ChIndices;
    }
    return D3D_OK;
}

// startVertex goes into the start field, which DrawImpl reads as a vertex number when the call is
// not indexed.
HRESULT GfxDevice::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primCount) {
    HRESULT r = Enter(GfxMethod::DrawPrimitive);
    if (!r)
        r = DrawImpl({type, false, 0, 0, 0, startVertex, primCount, nullptr, 0, nullptr, D3DFMT_UNKNOWN});
    return Log(GfxMethod::DrawPrimitive, r, type, startVertex, primCount);
}

HRESULT GfxDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t minIndex,
                                        uint32_t numVertices, uint32_t startIndex, uint32_t primCount) {
    HRESULT r = Enter(GfxMethod::DrawIndexedPrimitive);
    if (!r)
        r = DrawImpl({type, true, baseVertex, minIndex, numVertices, startIndex, primCount, nullptr, 0, nullptr,
                      D3DFMT_UNKNOWN});
    // Six values have to fit four words, so pairs share one: numVertices 4 with startIndex 6 is
    // logged as 0x400000006.
    return Log(GfxMethod::DrawIndexedPrimitive, r, type, uint64_t(uint32_t(baseVertex)) << 32 | minIndex,
               uint64_t(numVertices) << 32 | startIndex, primCount);
}

HRESULT GfxDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primCount, const void* data, uint32_t stride) {
    HRESULT r = Enter(GfxMethod::DrawPrimitiveUP);
    if (!r)
        r = data ? DrawImpl({type, false, 0, 0, 0, 0, primCount, data, stride, nullptr, D3DFMT_UNKNOWN})
                 : D3DERR_INVALIDCALL;
    return Log(GfxMethod::DrawPrimitiveUP, r, type, primCount, GfxArg(data), stride);
}

HRESULT GfxDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t numVertices,
                                          uint32_t primCount, const void* indices, D3DFORMAT indexFormat,
                                          const void* data, uint32_t stride) {
    HRESULT r = Enter(GfxMethod::DrawIndexedPrimitiveUP);
    if (!r)
        r = data ? DrawImpl({type, true, 0, minIndex, numVertices, 0, primCount, data, stride, indices, indexFormat})
                 : D3DERR_INVALIDCALL;
    return Log(GfxMethod::DrawIndexedPrimitiveUP, r, type, primCount, GfxArg(data), stride);
}
