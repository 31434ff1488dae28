// The screen state of a Direct3D 9 device: render targets and their depth
// surfaces, the viewport, user clip planes, gamma, the hardware cursor, fog
// and haze, the copy of the back buffer into a texture and the read-back.
#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx9/Dx9Dev.h"
#include "Engine/Dx9/Dx9DevPrivate.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Dx9/Dx9PerfHud.h"
#include "Engine/Dx9/Dx9Tex.h"

namespace {
// State for the screen is kept in the Dx9Device record, and the command handlers write it there
// first and then hand it to Direct3D if the handler applies it at once and the device is usable.
// The viewport is held as fractions, so it is turned into pixels against whichever target is
// current. The back buffer, its description and the main depth surface are cached on first use;
// Dx9DeviceCacheSurfaces has to run before code that reads them, and the release function drops
// them so that the next call fetches new ones. Copy and read-back end an open scene before they
// touch the surfaces.
constexpr const char* kSrc = "Dx9Dev";

// ImgFormat values the read-back hands out.
enum : uint32_t { IMG_ARGB8888 = 0, IMG_ARGB4444 = 2, IMG_ARGB1555 = 3, IMG_RGB888 = 4, IMG_RGB565 = 5, IMG_A8 = 12 };

// The X formats share the entry of their alpha twins because the colour bits lie in the same
// places. A format outside the list ends in the assertion.
uint32_t ImgOfBackBuffer(D3DFORMAT f) {
    switch (f) {
        case D3DFMT_R8G8B8: return IMG_RGB888;
        case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: return IMG_ARGB8888;
        case D3DFMT_R5G6B5: return IMG_RGB565;
        case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: return IMG_ARGB1555;
        case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4: return IMG_ARGB4444;
        default: EdAssertFail("back buffer format without a pixel format", kSrc, 28);
    }
}

// Takes the pointer by reference and clears it, so that the tests for a null cached surface
// elsewhere create or fetch it again.
void Release(GfxSurface*& s) {
    if (s) s->Release();
    s = nullptr;
}

// Rounds halves up and turns negative values into 0: 399.5 gives 400, and -3 gives 0 instead of an
// invalid unsigned conversion.
uint32_t RoundU(float v) { return v <= 0 ? 0u : uint32_t(v + 0.5f); }

}  // namespace

// Both getters add a reference that the device record then owns until
// Dx9DeviceReleaseCachedSurfaces. The description is read just when the back buffer is fetched, so
// a new size shows up after a release and not before.
void Dx9DeviceCacheSurfaces(Dx9Device* d) {
    if (!d->backBuffer) {
        DX9_CHECK(d->d3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &d->backBuffer));
        d->backBuffer->GetDesc(&d->backDesc);
    }
    // This picks up the depth surface bound at this moment. It must therefore run before a
    // texture's own depth surface is bound, or that one would be kept as the main one.
    if (!d->mainDepth) d->d3dDevice->GetDepthStencilSurface(&d->mainDepth);
}

void Dx9DeviceReleaseCachedSurfaces(Dx9Device* d) {
    Release(d->backBuffer);
    Release(d->mainDepth);
}

// The stored fractions have their origin at the bottom left, Direct3D's pixels at the top left, so
// y is flipped. On an 800 x 600 target the viewport {0, 0.25, 0.5, 1} gives x 0, y 0, right 400
// and bottom 450. The edges are rounded, not the sizes, so two viewports that share an edge meet
// without a gap.
uint32_t Dx9DeviceApplyViewport(Dx9Device* d) {
    uint32_t w = d->backDesc.Width, h = d->backDesc.Height;
    // A render target of -1 stands for the back buffer; otherwise the texture's size replaces the
    // cached one.
    if (d->renderTarget != -1) Dx9TexSize(d, uint32_t(d->renderTarget), &w, &h);
    if (int32_t(w) < 0 || int32_t(h) < 0) {
        LogMsgA(LOG_LEVEL_CRITICAL, "rt 0x%x, width %u, height %u, bb width %u, bb height %u", uint32_t(d->renderTarget),
                w, h, d->backDesc.Width, d->backDesc.Height);
        EdAssertFail("viewport size", kSrc, 58);
    }
    const float W = float(w), H = float(h);
    const uint32_t x = RoundU(W * d->viewport[0]), y = RoundU((1 - d->viewport[3]) * H);
    const uint32_t right = RoundU(W * d->viewport[2]), bottom = RoundU((1 - d->viewport[1]) * H);
    // An inverted or empty range becomes a size of 0 instead of wrapping round to a huge unsigned
    // number.
    D3DVIEWPORT9 vp{x, y, right > x ? right - x : 0, bottom > y ? bottom - y : 0, 0, 1};
    return GfxFailed(d->d3dDevice->SetViewport(&vp)) ? DDI_NOT_AVAILABLE : DDI_OK;
}

// Sends the stored planes to Direct3D, multiplied by the matrix if there is one. A null matrix
// means the planes go out as stored, and the model id is then set to -1 to show that they belong
// to no model.
uint32_t Dx9DeviceApplyClipPlanes(Dx9Device* d, const float* m) {
    const uint32_t n = uint32_t(d->clipPlanes.size());
    d->activeClipPlanes = n;
    // The count above is recorded even when this flag keeps the planes away from Direct3D.
    if (d->adapter.compatFlags & 0x1) return DDI_OK;
    if (!m) d->clipModelId = -1;
    bool ok = true;
    for (uint32_t i = 0; i < n; ++i) {
        const DdiPlane& p = d->clipPlanes[i];
        float v[4] = {p.a, p.b, p.c, p.d};
        if (m) {
            float t[4];
            // The plane is treated as a row vector: t[j] sums v[i] * m[i * 4 + j]. The result goes
            // through t because v is still read while the four sums are formed.
            for (int j = 0; j < 4; ++j) t[j] = v[0] * m[0 * 4 + j] + v[1] * m[1 * 4 + j] + v[2] * m[2 * 4 + j] + v[3] * m[3 * 4 + j];
            memcpy(v, t, sizeof v);
        }
        // A failure is remembered but does not end the loop, so the remaining planes and the
        // enable mask are still set.
        ok &= !GfxFailed(d->d3dDevice->SetClipPlane(i, v));
    }
    // One bit is set for each plane: 3 planes give 7, and none gives 0, which turns clipping off.
    // The case of 32 is separate because shifting a 32-bit value by 32 is undefined.
    ok &= !GfxFailed(d->d3dDevice->SetRenderState(D3DRS_CLIPPLANEENABLE, n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1));
    return ok ? DDI_OK : DDI_NOT_AVAILABLE;
}

// The id is stored before the planes are applied, and a matrix leaves it in place.
uint32_t Dx9DeviceClipPlanesForDraw(Dx9Device* d, const float matrix[16], int32_t modelId) {
    d->clipModelId = modelId;
    return Dx9DeviceApplyClipPlanes(d, matrix);
}

// Builds one ramp for all three channels from the gamma property, a fixed-point number with 65536
// as 1.0. A property of 131072 gives g = 2, and entry 64 becomes 32831, about twice its linear
// value.
void Dx9DeviceApplyGamma(Dx9Device* d) {
    uint32_t prop = 0;
    if (!(d->adapter.caps & GR_CAPS_GAMMA) || !Dx9Prop(d, DX9_PROP_GAMMA, &prop) || !d->d3dDevice) return;
    // A property of 0 counts as gamma 1.0, which also keeps the division below from dividing by
    // zero.
    const double g = prop ? prop / 65536.0 : 1.0;
    D3DGAMMARAMP ramp{};
    for (uint32_t i = 0; i < 256; ++i) {
        const uint16_t v = uint16_t(std::floor(std::pow(i / 255.0, 1.0 / g) * 65535.0));
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = v;
    }
    D3DGAMMARAMP current{};
    d->d3dDevice->GetGammaRamp(0, &current);
    // The last entry is 65535 for any gamma, because 1 to any power is 1, so the flip turns it
    // into 65534.
    if (!memcmp(&current, &ramp, sizeof ramp)) {
        // The driver skips a ramp equal to its own: flip the lowest bit of
        // the last entries so that it is applied.
        ramp.red[255] ^= 1;
        ramp.green[255] ^= 1;
        ramp.blue[255] ^= 1;
    }
    d->d3dDevice->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
}

void Dx9DeviceDestroyCursor(Dx9Device* d) {
    if (d->cursor) {
        // The field is an untyped pointer; the cast gives delete[] the type the array was
        // allocated with.
        delete[] static_cast<uint32_t*>(d->cursor);
        d->cursor = nullptr;
    }
}

// Frees the previous image, then reads the cursor texture again and builds a new one. With no
// cursor texture (-1) or no Direct3D device it stops after the freeing.
void Dx9DeviceBuildCursor(Dx9Device* d) {
    Dx9DeviceDestroyCursor(d);
    if (d->cursorTexture == -1 || !d->d3dDevice) return;
    const DdiCallbackTable* cb = Dx9DdiCallbacks();
    uint8_t alpha[32 * 32] = {};
    uint32_t color[32 * 32] = {};
    // The texture is fetched twice, once as alpha and once as colour. The second number is the
    // bytes in a row: 32 pixels of one byte here, 32 pixels of four bytes (128) below.
    DdiTextureLevel a{IMG_A8, 32, 0};
    cb->TextureBlt(uint32_t(d->cursorTexture), alpha, &a);
    DdiTextureLevel c{IMG_ARGB8888, 128, 0};
    cb->TextureBlt(uint32_t(d->cursorTexture), color, &c);
    // The cursor image: colour where alpha >= 0x80, transparent elsewhere
    // (the AND mask's bits), handed to the device's cursor as ARGB.
    auto* image = new uint32_t[32 * 32 + 32];
    // The 32 mask words lie behind the 1024 pixels in the same allocation, so one delete[] frees
    // both.
    uint32_t* mask = image + 32 * 32;
    for (uint32_t y = 0; y < 32; ++y) {
        uint32_t bits = 0;
        for (uint32_t x = 0; x < 32; ++x) {
            const bool clear = alpha[y * 32 + x] < 0x80;
            // Alpha is reduced to on or off: 0x7F gives a fully transparent 0, 0x80 gives the
            // colour with alpha 0xFF.
            image[y * 32 + x] = clear ? 0 : (color[y * 32 + x] | 0xFF000000u);
            // The leftmost pixel takes the highest bit: x = 0 sets 0x80000000 and x = 31 sets 1.
            if (clear) bits |= 0x80000000u >> x;
        }
        mask[y] = bits;
    }
    d->cursor = image;
    GfxSurface* s = nullptr;
    if (!GfxFailed(d->d3dDevice->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &s, nullptr))) {
        D3DLOCKED_RECT lr{};
        if (!GfxFailed(s->LockRect(&lr, nullptr, 0))) {
            // Copied row by row because the surface's pitch may be larger than the 128 bytes of a
            // row.
            for (uint32_t y = 0; y < 32; ++y) memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, image + y * 32, 128);
            s->UnlockRect();
        }
        d->d3dDevice->SetCursorProperties(d->cursorHotX, d->cursorHotY, s);
        d->d3dDevice->ShowCursor(1);
        // The reference can go at once, since Direct3D copies the picture when the cursor
        // properties are set.
        s->Release();
    }
}

// --------------------------------------------------------------- commands

uint32_t Dx9CmdSetClipPlanes(Dx9Device* d, const DdiCommand* cmd) {
    if (!d) return DDI_NO_DEVICE;
    auto* c = reinterpret_cast<const DdiCmdClipPlanes*>(cmd);
    // The planes follow the command's header. The count is cut to what the command's size has room
    // for, so a count of 6 with room for 4 planes stores 4.
    const uint32_t room = (cmd->size - sizeof *c) / sizeof(DdiPlane);
    const uint32_t n = c->count < room ? c->count : room;
    auto* planes = reinterpret_cast<const DdiPlane*>(c + 1);
    d->clipPlanes.assign(planes, planes + n);
    // On a lost device the planes are stored and not sent, and the command still succeeds.
    if (c->applyNow && d->d3dDevice && !d->lost) return Dx9DeviceApplyClipPlanes(d, nullptr);
    return DDI_OK;
}

uint32_t Dx9CmdSetCursor(Dx9Device* d, const DdiCommand* cmd) {
    if (!d) return DDI_NO_DEVICE;
    if (!(d->adapter.caps & GR_CAPS_HAL)) return DDI_NOT_AVAILABLE;
    auto* c = reinterpret_cast<const DdiCmdCursor*>(cmd);
    // The texture and hot spot are stored before the build because Dx9DeviceBuildCursor reads them
    // from the device. An id of 0xFFFFFFFF becomes -1, which means no cursor.
    d->cursorTexture = int32_t(c->textureId);
    d->cursorHotX = c->hotX;
    d->cursorHotY = c->hotY;
    Dx9DeviceBuildCursor(d);
    return DDI_OK;
}

uint32_t Dx9CmdSetFog(Dx9Device* d, const DdiCommand* cmd) {
    ASSERT_AT(d, kSrc, 190);
    auto* c = reinterpret_cast<const DdiCmdFog*>(cmd);
    // Fog needs a range: end at or before start would give infinite or
    // negative constants, so it counts as no fog.
    d->fog.enabled = c->end != 0 && c->end > c->start && std::isfinite(c->end - c->start);
    // With fog off the old colour and range stay in the record, so enabled has to be tested before
    // they are used.
    if (!d->fog.enabled) return DDI_OK;
    d->fog.color = c->color;
    // The colour is taken as 0xRRGGBB and scaled to 0..1, so 0xFF8000 gives 1, about 0.502 and 0.
    d->fog.colorF[0] = float((c->color >> 16) & 0xFF) * (1.0f / 255);
    d->fog.colorF[1] = float((c->color >> 8) & 0xFF) * (1.0f / 255);
    d->fog.colorF[2] = float(c->color & 0xFF) * (1.0f / 255);
    d->fog.colorF[3] = 1.0f;
    d->fog.start = c->start;
    d->fog.end = c->end;
    // The two values let a linear factor be computed as endOverRange - distance * invRange. With
    // start 100 and end 300 they are 0.005 and 1.5, which gives 1 at distance 100 and 0 at 300.
    d->fog.invRange = 1.0f / (c->end - c->start);
    d->fog.endOverRange = c->end / (c->end - c->start);
    return DDI_OK;
}

uint32_t Dx9CmdSetHaze(Dx9Device* d, const DdiCommand* cmd) {
    ASSERT_AT(d, kSrc, 210);
    // With this flag the command succeeds and leaves the haze state as it was.
    if (d->adapter.compatFlags & 0x8) return DDI_OK;
    auto* c = reinterpret_cast<const DdiCmdHaze*>(cmd);
    // An empty or reversed range turns haze off, which also keeps the divisions below from a zero
    // range.
    d->haze.enabled = c->start < c->end;
    if (!d->haze.enabled) return DDI_OK;
    // With start 10 and end 50 the range is 40, so invRange is 0.025, invDoubleRange 0.0125 and
    // endOverRange 1.25.
    const float r = c->end - c->start;
    d->haze.start = c->start;
    d->haze.invDoubleRange = 1.0f / (2 * r);
    d->haze.invRange = 1.0f / r;
    d->haze.endOverRange = c->end / r;
    return DDI_OK;
}

uint32_t Dx9CmdSetViewport(Dx9Device* d, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdViewport*>(cmd);
    if (!d) return DDI_NO_DEVICE;
    // The fractions are stored even if they are not applied now; a later Dx9DeviceApplyViewport
    // picks them up.
    d->viewport[0] = c->x0, d->viewport[1] = c->y0, d->viewport[2] = c->x1, d->viewport[3] = c->y1;
    if (c->applyNow) {
        if (!d->d3dDevice) return DDI_NO_DEVICE;
        if (!d->lost) {
            // Dx9DeviceApplyViewport reads the back buffer's description, which this call fills
            // in.
            Dx9DeviceCacheSurfaces(d);
            Dx9DeviceApplyViewport(d);
        }
    }
    return DDI_OK;
}

uint32_t Dx9CmdSetRenderTarget(Dx9Device* d, const DdiCommand* cmd) {
    if (!d || !d->d3dDevice) return DDI_NO_DEVICE;
    if (d->lost) return DDI_LOST;
    auto* c = reinterpret_cast<const DdiCmdRenderTarget*>(cmd);
    IDirect3DDevice9* dev = d->d3dDevice;
    // The main depth surface has to be cached before the calls below bind another one.
    Dx9DeviceCacheSurfaces(d);
    if (c->textureId == 0xFFFFFFFFu) {
        d->renderTarget = -1;
        d->rtWithoutDepth = 0;
        DX9_CHECK(dev->SetRenderTarget(0, d->backBuffer));
        DX9_CHECK(dev->SetDepthStencilSurface(d->mainDepth));
        // Direct3D sets the viewport to the whole target when target 0 changes, so the stored one
        // must be applied again afterwards.
        Dx9DeviceApplyViewport(d);
        return DDI_OK;
    }
    uint32_t fmt = 0, w = 0, h = 0;
    GfxSurface* surface = nullptr;
    const uint32_t answer = Dx9TexSurface(d, c->textureId, false, true, &fmt, &w, &h, &surface);
    // Without a surface the current target and the fields that describe it stay unchanged.
    if (!surface) return answer;
    d->renderTarget = int32_t(c->textureId);
    d->rtWithoutDepth = c->depth == 0;
    uint32_t result = DDI_OK;
    GfxSurface* depth = nullptr;
    // The compatibility flag forces a depth surface even when the command asks for none.
    if (c->depth || (d->adapter.compatFlags & 0x800000)) {
        // A depth surface must be at least as large as the target and match its multisampling. The
        // main one serves if it is large enough and not multisampled; next comes the shared
        // rtDepth, and a larger one is made when neither fits.
        if (w <= d->backDesc.Width && h <= d->backDesc.Height && d->msType == D3DMULTISAMPLE_NONE) {
            depth = d->mainDepth;
        } else if (d->rtDepth && w <= d->rtDepthWidth && h <= d->rtDepthHeight) {
            depth = d->rtDepth;
        } else {
            // The shared surface grows in both directions and does not shrink here: if it is 2048
            // x 512 and a 512 x 1024 target needs it, the new one is 2048 x 1024.
            const uint32_t nw = w > d->rtDepthWidth ? w : d->rtDepthWidth, nh = h > d->rtDepthHeight ? h : d->rtDepthHeight;
            Release(d->rtDepth);
            // The recorded size is cleared with the surface, so a failed creation does not leave a
            // size without a surface behind it.
            d->rtDepthWidth = d->rtDepthHeight = 0;
            // Managed textures are put out of video memory first, to make room for the new
            // surface.
            dev->EvictManagedResources();
            const HRESULT hr =
                dev->CreateDepthStencilSurface(nw, nh, d->depthFormat, D3DMULTISAMPLE_NONE, 0, 1, &d->rtDepth, nullptr);
            // Lack of video memory is not fatal: the target is still set below, without depth, and
            // the caller learns of it from the result.
            if (hr == D3DERR_OUTOFVIDEOMEMORY) {
                d->rtDepth = nullptr;
                d->rtWithoutDepth = 1;
                result = DDI_OUT_OF_VIDEO_MEMORY;
            } else {
                if (GfxFailed(hr)) Dx9FailResult(hr, kSrc, 284);
                d->rtDepthWidth = nw, d->rtDepthHeight = nh;
                depth = d->rtDepth;
            }
        }
    }
    const HRESULT hr = dev->SetRenderTarget(0, surface);
    // Direct3D holds its own reference to a bound target, so the one from Dx9TexSurface is given
    // back whether or not the call succeeded.
    surface->Release();
    if (hr == D3DERR_DRIVERINTERNALERROR) {
        d->needsReset = 1;
        return DDI_NEEDS_RESET;
    }
    DX9_CHECK(hr);
    DX9_CHECK(dev->SetDepthStencilSurface(depth));
    // This corrects the value taken from the command when the compatibility flag supplied a depth
    // surface unasked.
    if (depth) d->rtWithoutDepth = 0;
    return result;
}

uint32_t Dx9CmdCopyToTexture(Dx9Device* d, const DdiCommand* cmd) {
    if (!d || !d->d3dDevice) return DDI_NO_DEVICE;
    if (d->lost) return DDI_LOST;
    auto* c = reinterpret_cast<const DdiCmdTexture*>(cmd);
    if (d->inScene) {
        d->d3dDevice->EndScene();
        // The flag is cleared together with EndScene so that the record matches Direct3D's own
        // scene state.
        d->inScene = 0;
    }
    // The source is the back buffer, so a texture must not be the current target here.
    ASSERT_AT(d->renderTarget == -1, kSrc, 309);
    GfxSurface* bb = nullptr;
    DX9_CHECK(d->d3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb));
    D3DSURFACE_DESC bd{};
    bb->GetDesc(&bd);
    uint32_t fmt = 0, w = 0, h = 0;
    GfxSurface* s = nullptr;
    Dx9TexSurface(d, c->textureId, false, false, &fmt, &w, &h, &s);
    uint32_t result = DDI_NOT_AVAILABLE;
    // The copy does not scale: a texture of another size, or one without a surface, gives
    // DDI_NOT_AVAILABLE.
    if (s && w == bd.Width && h == bd.Height) {
        const HRESULT hr = d->d3dDevice->StretchRect(bb, nullptr, s, nullptr, D3DTEXF_NONE);
        if (hr == D3DERR_DEVICELOST) {
            result = DDI_LOST;
        } else if (GfxFailed(hr)) {
            D3DSURFACE_DESC sd{};
            s->GetDesc(&sd);
            LogMsgA(LOG_LEVEL_CRITICAL, "Failed to copy %u to %u.\n", uint32_t(bd.Format), uint32_t(sd.Format));
            Dx9FailResult(hr, kSrc, 326);
        } else {
            result = DDI_OK;
        }
    }
    if (s) s->Release();
    bb->Release();
    return result;
}

uint32_t Dx9CmdReadBack(Dx9Device* d, const DdiCommand* cmd) {
    if (!d || !d->d3dDevice) return DDI_NO_DEVICE;
    if (d->lost) return DDI_LOST;
    auto* c = reinterpret_cast<const DdiCmdReadBack*>(cmd);
    auto fn = reinterpret_cast<DdiReadBackFn>(DdiAddrGet(c->callback));
    if (d->inScene) {
        d->d3dDevice->EndScene();
        d->inScene = 0;
    }
    if (d->perfHud) Dx9PerfHudDraw(d);  // part of the picture read
    IDirect3DDevice9* dev = d->d3dDevice;
    GfxSurface* surface = nullptr;
    uint32_t format = 0, size[2] = {0, 0}, result = DDI_OK;
    if (d->renderTarget != -1) {
        result = Dx9TexSurface(d, uint32_t(d->renderTarget), true, true, &format, &size[0], &size[1], &surface);
        // A failed lookup returns here before the callback is reached, and so does a target of
        // zero size below.
        if (result != DDI_OK) return result;
        if (!size[0] || !size[1]) {
            if (surface) surface->Release();
            return DDI_OK;
        }
    } else {
        GfxSurface* bb = nullptr;
        DX9_CHECK(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb));
        D3DSURFACE_DESC bd{};
        bb->GetDesc(&bd);
        if (!bd.Width || !bd.Height) {
            bb->Release();
            return DDI_OK;
        }
        size[0] = bd.Width, size[1] = bd.Height;
        format = ImgOfBackBuffer(bd.Format);
        // The system-memory surface is kept between calls. GetRenderTargetData demands the same
        // size and format as its source, so a change in either makes a new one.
        if (!d->readBack || d->readBackWidth != bd.Width || d->readBackHeight != bd.Height || d->readBackFormat != bd.Format) {
            Release(d->readBack);
            const HRESULT hr =
                dev->CreateOffscreenPlainSurface(bd.Width, bd.Height, bd.Format, D3DPOOL_SYSTEMMEM, &d->readBack, nullptr);
            if (hr == D3DERR_INVALIDCALL) LogMsgA(LOG_LEVEL_ERROR, "(%u, %u, %u)\n", bd.Width, bd.Height, uint32_t(bd.Format));
            if (GfxFailed(hr)) Dx9FailResult(hr, kSrc, 375);
            d->readBackWidth = bd.Width, d->readBackHeight = bd.Height, d->readBackFormat = bd.Format;
        }
        GfxSurface* source = bb;
        GfxSurface* resolve = nullptr;
        // GetRenderTargetData refuses a multisampled source, so the picture is first resolved into
        // a plain target of the same size and format.
        if (d->msType != D3DMULTISAMPLE_NONE) {
            HRESULT hr = dev->CreateRenderTarget(bd.Width, bd.Height, bd.Format, D3DMULTISAMPLE_NONE, 0, 0, &resolve, nullptr);
            if (GfxFailed(hr)) {
                // The second attempt is made after managed resources have left video memory.
                dev->EvictManagedResources();
                hr = dev->CreateRenderTarget(bd.Width, bd.Height, bd.Format, D3DMULTISAMPLE_NONE, 0, 0, &resolve, nullptr);
            }
            if (GfxFailed(hr)) {
                resolve = nullptr;
                LogMsg(LOG_LEVEL_ERROR,
                       u"Unable to create temp resolving surface for anti-aliased back buffer. (%u, %u) %u 0x%08x",
                       bd.Width, bd.Height, uint32_t(bd.Format), uint32_t(hr));
            } else if (GfxFailed(hr = dev->StretchRect(bb, nullptr, resolve, nullptr, D3DTEXF_POINT))) {
                LogMsg(LOG_LEVEL_ERROR, u"StretchRect to resolve surface failed. (%u, %u) %u 0x%08x", bd.Width,
                       bd.Height, uint32_t(bd.Format), uint32_t(hr));
                // Clearing the pointer keeps source on the back buffer and skips the release
                // below.
                Release(resolve);
            } else {
                source = resolve;
            }
        }
        const HRESULT hr = dev->GetRenderTargetData(source, d->readBack);
        if (resolve) resolve->Release();
        bb->Release();
        if (hr == D3DERR_DEVICELOST) result = DDI_LOST;
        else if (hr == D3DERR_NOTAVAILABLE) result = DDI_NOT_AVAILABLE;
        else if (GfxFailed(hr)) result = DDI_REFUSED;
        surface = d->readBack;
        // The cached surface gets an extra reference, so that the common release at the end works
        // for both branches and the cache keeps its own.
        if (surface) surface->AddRef();
    }
    // The callback always runs; without pixels when nothing could be read.
    D3DLOCKED_RECT lr{};
    const bool locked = surface && result == DDI_OK && !GfxFailed(surface->LockRect(&lr, nullptr, D3DLOCK_READONLY));
    void* dst = DdiAddrGet(c->pixels);
    const uint32_t dstSize[2] = {c->width, c->height};
    // The pixels are valid for the length of this call, because the surface is unlocked right
    // after it.
    if (fn) fn(dst, c->format, dstSize, locked ? lr.pBits : nullptr, format, size, locked ? uint32_t(lr.Pitch) : 0);
    if (locked) DX9_CHECK(surface->UnlockRect());
    if (surface) surface->Release();
    return result;
}
