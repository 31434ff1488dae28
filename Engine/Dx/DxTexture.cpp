// The Direct3D 8 textures of a device.
#include "Engine/Dx/DxTexture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Engine/Dx/DxBuffer.h"
#include "Engine/Dx/DxDevice.h"
#include "Engine/Dx/DxHandlers.h"
#include "Engine/Img/ImgFmt.h"
#include "Platform/Gfx/GfxD3D8.h"

namespace {

// Creates, binds, resizes in detail and frees the textures a device draws with, filling their
// pixels through the client's callback table. A record is reachable by id through the device's
// table and by recency through its linked list, where a touch or a creation moves it to the tail.
// Lookups with the create flag build missing textures on demand, binding touches them, and the
// budget pass then trades mip levels of those used in the current frame against memory. Format
// masks must be built before any creation, because the choice of format reads them. Around a
// device reset, default-pool objects are released first and the records left without an object are
// rebuilt afterwards.
const char kSrc[] = "DxTexture";

struct SurfaceFormat {
    // Zero means the format has no Direct3D counterpart. The mask builder skips such entries, so
    // their bits stay clear and creation cannot choose them.
    uint32_t d3d;
    uint32_t alpha;
};
// Indexed by the engine's format number, with one extra entry so that the value IMG_FMT_COUNT
// itself can be looked up. The order must follow the format enumeration, because the same index is
// also the bit position in the device's format masks.
const SurfaceFormat kFormats[IMG_FMT_COUNT + 1] = {
    {D3DFMT_A8R8G8B8, 1}, {D3DFMT_X8R8G8B8, 0}, {D3DFMT_A4R4G4B4, 1}, {D3DFMT_A1R5G5B5, 1}, {D3DFMT_R8G8B8, 0},
    {D3DFMT_R5G6B5, 0},   {D3DFMT_X1R5G5B5, 0}, {0, 0},               {D3DFMT_A8L8, 1},     {D3DFMT_A4L4, 1},
    {0, 0},               {D3DFMT_L8, 0},       {D3DFMT_A8, 1},       {0, 0},               {D3DFMT_V8U8, 0},
    {D3DFMT_DXT1, 1},     {D3DFMT_DXT2, 1},     {D3DFMT_DXT3, 1},     {D3DFMT_DXT4, 1},     {D3DFMT_DXT5, 1},
    {0, 1},               {D3DFMT_DXT5, 0},     {D3DFMT_DXT5, 0},     {0, 0},
};

// The memory manager's candidate list, one for the process.
std::vector<DxTexture*> g_candidates;

const DdiCallbackTable& Cb() { return *DxDdiCallbacks(); }

void Check(HRESULT r, int line) {
    if (GfxFailed(r)) {
        char text[64];
        snprintf(text, sizeof text, "!FAILED(result), result = 0x%x", uint32_t(r));
        EdAssertFail(text, kSrc, line);
    }
}

// Each conditional picks the neighbour's link or, at an end of the list, the device's head or tail
// pointer. The record's own links are nulled afterwards, so a loop that unlinks must not read
// t->next later.
void Unlink(DxTexture* t) {
    DxDevice* d = t->device;
    (t->prev ? t->prev->next : d->textureListHead) = t->next;
    (t->next ? t->next->prev : d->textureListTail) = t->prev;
    t->prev = t->next = nullptr;
}
void LinkTail(DxTexture* t) {
    DxDevice* d = t->device;
    t->prev = d->textureListTail;
    t->next = nullptr;
    (d->textureListTail ? d->textureListTail->next : d->textureListHead) = t;
    d->textureListTail = t;
}

// Only grows the table: existing slots keep their records and new ones start as null, which means
// not created.
void GrowTo(DxDevice* d, size_t n) {
    if (d->textures.size() < n) d->textures.resize(n, nullptr);
}

bool Is16BitBackBuffer(uint32_t f) {
    return f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_A4R4G4B4 ||
           f == D3DFMT_X4R4G4B4;
}

// The record stores the object through a base pointer, so these casts hold only when the kind
// matches: 0 for a plain texture, 2 for a cube.
GfxTexture* As2d(DxTexture* t) { return static_cast<GfxTexture*>(t->texture); }
GfxCubeTexture* AsCube(DxTexture* t) { return static_cast<GfxCubeTexture*>(t->texture); }

// In-place quicksort with a comparator (the process's candidate list).
template <class Less>
void QuickSort(DxTexture** a, int64_t lo, int64_t hi, Less less) {
    // Recursion takes the smaller part and the loop keeps the larger one, so the stack depth stays
    // logarithmic even on badly split input. The comparator must be strict: one that returned true
    // for equal elements would run the inner scans past the pivot and out of the range.
    while (lo < hi) {
        DxTexture* pivot = a[lo + (hi - lo) / 2];
        int64_t    i = lo, j = hi;
        while (i <= j) {
            while (less(a[i], pivot)) ++i;
            while (less(pivot, a[j])) --j;
            if (i <= j) {
                DxTexture* t = a[i];
                a[i] = a[j];
                a[j] = t;
                ++i;
                --j;
            }
        }
        if (j - lo < hi - i) {
            QuickSort(a, lo, j, less);
            lo = i;
        } else {
            QuickSort(a, i, hi, less);
            hi = j;
        }
    }
}

// The device draws into the back buffer again before a texture it draws
// into loses its object.
void LeaveTarget(DxTexture* t) {
    DxDevice* d = t->device;
    // The device's renderTarget holds a texture id, or -1 for the back buffer, so any texture
    // other than the current target leaves here at once.
    if (d->renderTarget != int32_t(t->id) || !d->d3dDevice || !t->texture) return;
    GfxSurface* back = nullptr;
    GfxSurface* depth = nullptr;
    if (!GfxFailed(d->d3dDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        // The current depth surface is handed back along with the back buffer so that depth
        // testing survives the switch. Both getters add a reference, hence the two releases below.
        d->d3dDevice->GetDepthStencilSurface(&depth);
        d->d3dDevice->SetRenderTarget(back, depth);
        back->Release();
        if (depth) depth->Release();
    }
    d->renderTarget = -1;
    d->noDepth = 0;
}

}  // namespace

uint32_t DxSurfaceFormat(uint32_t f) { return f <= IMG_FMT_COUNT ? kFormats[f].d3d : 0; }
uint32_t DxFormatHasAlpha(uint32_t f) { return f <= IMG_FMT_COUNT ? kFormats[f].alpha : 0; }

uint32_t DxTextureBytesAtLod(const DxTexture* t, uint32_t s) {
    // A texture without a mip chain has no smaller level to drop to, so its size ignores the
    // requested level.
    if (t->levels <= 1) s = 0;
    uint32_t w = t->width >> s, h = t->height >> s;
    if (s >= 32) w = h = 0;
    if (!w) w = 1;
    if (!h) h = 1;
    uint32_t bytes = w * h * t->bitsPerPixel / 8;
    // A full mip chain adds about a third to its top level. For example, 256x256 at 32 bits gives
    // 262144 bytes, or 349525 with the chain; at level 1 it is 65536, or 87381 with the chain.
    if (t->levels > 1) bytes = bytes * 4 / 3;
    return bytes;
}

void DxTextureBuildFormatMasks(DxDevice* d) {
    GfxDevice8*   dev = d->d3dDevice;
    GfxDirect3D8* d3d = DxBindGet();
    if (!dev || !d3d) return;
    // The depth surface's format is needed below, since a format counts as a render target only if
    // it can be paired with the depth buffer in use.
    D3DSURFACE_DESC depth{};
    GfxSurface*     ds = nullptr;
    if (!GfxFailed(dev->GetDepthStencilSurface(&ds))) {
        ds->GetDesc(&depth);
        ds->Release();
    }
    D3DDISPLAYMODE mode{};
    Check(dev->GetDisplayMode(&mode), 120);
    // Masks and capability bits are rebuilt from nothing, so a call after a mode change leaves no
    // support recorded from the previous mode.
    d->adapter.capFlags &= ~(DX_CAP_RT_TEXTURES | DX_CAP_RT_ALPHA);
    d->textureFormats = d->targetFormats = 0;
    const D3DDEVTYPE type = D3DDEVTYPE(d->adapter.deviceType);
    for (uint32_t f = 0; f < IMG_FMT_COUNT; ++f) {
        const uint32_t sf = kFormats[f].d3d;
        if (!sf) continue;
        // Skipping here leaves out the render-target bit too, so the format is unusable in both
        // roles on such an adapter.
        if ((d->adapter.compatFlags & DX_COMPAT_NO_32BIT_TEXTURES) &&
            (f == IMG_FMT_ARGB8888 || f == IMG_FMT_XRGB8888 || f == IMG_FMT_RGB888))
            continue;
        HRESULT r = d3d->CheckDeviceFormat(d->adapter.ordinal, type, mode.Format, 0, D3DRTYPE_TEXTURE, D3DFORMAT(sf));
        if (!GfxFailed(r)) d->textureFormats |= 1u << f;
        else ASSERT_AT(r == D3DERR_NOTAVAILABLE, kSrc, 133);
        if (d->adapter.compatFlags & DX_COMPAT_NO_RT_TEXTURES) continue;
        r = d3d->CheckDeviceFormat(d->adapter.ordinal, type, mode.Format, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                   D3DFORMAT(sf));
        if (GfxFailed(r)) continue;
        // Passing the render-target query is not enough: a colour format that cannot be used with
        // the current depth format is left out of the target mask.
        if (GfxFailed(d3d->CheckDepthStencilMatch(d->adapter.ordinal, type, mode.Format, D3DFORMAT(sf), depth.Format)))
            continue;
        d->targetFormats |= 1u << f;
        d->adapter.capFlags |= DX_CAP_RT_TEXTURES;
        if (kFormats[f].alpha) d->adapter.capFlags |= DX_CAP_RT_ALPHA;
    }
}

// Builds the record from the callbacks, picks a format, creates the object, uploads the pixels and
// only then enters it in the table and list. The id must not have a record yet. Without a Direct3D
// device the record is still made, with no object, and DxTexturesRecreate can build it later.
DxTexture* DxTextureCreate(DxDevice* d, uint32_t id) {
    GrowTo(d, size_t(id) + 1);
    ASSERT_AT(!d->textures[id], kSrc, 150);
    auto* t = new DxTexture{};
    t->device = d;
    // Infinity lets the first bind set the priority even in the creation frame, where lastFrame
    // already equals the frame number and DxTextureBind keeps the smaller value.
    t->priority = INFINITY;
    t->pool = 1;
    t->format = IMG_FMT_NONE;
    t->lastFrame = d->frameNumber;
    t->id = id;
    t->kind = Cb().TextureGetKind ? Cb().TextureGetKind(id) : 0;
    ASSERT_AT(t->kind == 0 || t->kind == 2, kSrc, 160);
    uint32_t size[2] = {0, 0};
    if (Cb().TextureGetLevelInfo) Cb().TextureGetLevelInfo(id, size, &t->levels, &t->flags);
    t->width = size[0];
    t->height = size[1];
    // Later code subtracts one from the level count, so it must be at least 1.
    if (!t->levels) t->levels = 1;
    if (t->kind == 2 && !(d->adapter.capFlags & DX_CAP_MIP_CUBE)) t->levels = 1;
    const bool target = (t->flags & DX_TEX_RENDER_TARGET) != 0;

    // The format: the first candidate the device holds.
    uint32_t chosen = IMG_FMT_NONE, chosenBits = 0;
    bool     alpha0 = false;
    for (uint32_t n = 0; Cb().TextureGetFormat; ++n) {
        uint32_t f = IMG_FMT_NONE, bits = 0;
        if (!Cb().TextureGetFormat(id, n, &f, &bits) || f >= IMG_FMT_COUNT) break;
        // The first candidate tells whether the client wants alpha, and the answer governs how a
        // render target treats all later candidates.
        if (n == 0) alpha0 = kFormats[f].alpha != 0;
        if (f == IMG_FMT_DXT1 && (t->flags & DX_TEX_NO_DXT1) && (d->adapter.compatFlags & DX_COMPAT_NO_DXT1_FALLBACK))
            continue;
        if (target && bits == 16 && (d->adapter.compatFlags & DX_COMPAT_RT16_NEEDS_BB16) &&
            !Is16BitBackBuffer(d->displayMode.Format))
            continue;
        bool ok;
        // A plain texture needs only its bit in the texture mask. A target that wants alpha takes
        // any format in the target mask, while one that does not must also match the display
        // format exactly.
        if (!target) ok = d->textureFormats >> f & 1;
        else if (alpha0) ok = d->targetFormats >> f & 1;
        else ok = kFormats[f].d3d == d->displayMode.Format && (d->targetFormats >> f & 1);
        if (ok) {
            chosen = f;
            chosenBits = bits;
            break;
        }
    }

    GfxDevice8* dev = d->d3dDevice;
    if (chosen != IMG_FMT_NONE && dev) {
        const D3DFORMAT sf = D3DFORMAT(kFormats[chosen].d3d);
        const uint32_t  usage = target ? D3DUSAGE_RENDERTARGET : 0;
        if (target) {
            t->pool = 0;
            // A render target lives in the default pool, which must find free video memory.
            // Managed textures are evicted first, since the runtime can load them again from its
            // system copies. Vertex and index buffers and shaders are given up as well, but not
            // while a batch is active.
            dev->ResourceManagerDiscardBytes(0);
            if (!d->batchActive) {
                DxBufferReleaseAll(d);
                if (g_dxDeviceHooks.releaseShaders) g_dxDeviceHooks.releaseShaders(d);
            }
        }
        const D3DPOOL pool = target ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
        if (t->kind == 2) {
            GfxCubeTexture* c = nullptr;
            dev->CreateCubeTexture(t->width, t->levels, usage, sf, pool, &c);
            t->texture = c;
        } else {
            GfxTexture* c = nullptr;
            dev->CreateTexture(t->width, t->height, t->levels, usage, sf, pool, &c);
            t->texture = c;
        }
        t->format = chosen;
        t->bitsPerPixel = chosenBits;
    } else if (dev) {
        // No format the device holds: a small placeholder, nothing uploaded.
        t->flags &= ~DX_TEX_RENDER_TARGET;
        if (t->kind == 2) {
            GfxCubeTexture* c = nullptr;
            dev->CreateCubeTexture(4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &c);
            t->texture = c;
        } else {
            GfxTexture* c = nullptr;
            dev->CreateTexture(4, 4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &c);
            t->texture = c;
        }
    }
    // Preloading applies to placeholders as well and comes before the upload below, so it is a
    // request to the runtime rather than a transfer of the client's pixels.
    if (t->texture && (t->flags & DX_TEX_PRELOAD)) {
        t->texture->SetPriority(1);
        t->texture->PreLoad();
    }
    // Only managed textures accept a level of detail, and those no larger than 4x4 are left whole.
    // The level is capped at the last one: a base of 3 on a texture with 2 levels gives 1.
    if (t->texture && d->lodBase && t->pool == 1 && !(t->flags & DX_TEX_NO_LOD) && (t->width > 4 || t->height > 4)) {
        uint32_t lod = (t->flags & DX_TEX_LOD_ONE_LESS) ? d->lodBase - 1 : d->lodBase;
        if (lod > t->levels - 1) lod = t->levels - 1;
        t->lod = lod;
        t->texture->SetLOD(lod);
    }
    // Upload (managed textures with a format).
    if (t->texture && t->format != IMG_FMT_NONE && !(t->flags & DX_TEX_RENDER_TARGET)) {
        if (t->kind == 0) {
            for (uint32_t level = 0; level < t->levels; ++level) {
                D3DLOCKED_RECT lr;
                // A level that cannot be locked is skipped and the rest still load. The pitch goes
                // to the callback because the driver may pad rows beyond the width.
                if (GfxFailed(As2d(t)->LockRect(level, &lr, nullptr, 0))) continue;
                const DdiTextureLevel info = {t->format, uint32_t(lr.Pitch), level};
                if (Cb().TextureBlt) Cb().TextureBlt(id, lr.pBits, &info);
                As2d(t)->UnlockRect(level);
            }
        } else {
            for (uint32_t face = 0; face < 6; ++face)
                for (uint32_t level = 0; level < t->levels; ++level) {
                    D3DLOCKED_RECT lr;
                    if (GfxFailed(AsCube(t)->LockRect(D3DCUBEMAP_FACES(face), level, &lr, nullptr, 0))) continue;
                    const DdiTextureCubeLevel info = {lr.pBits, t->format, uint32_t(lr.Pitch), level};
                    if (Cb().TextureCubeBlt) Cb().TextureCubeBlt(id, face, &info);
                    AsCube(t)->UnlockRect(D3DCUBEMAP_FACES(face), level);
                }
        }
        if ((t->flags & DX_TEX_DISCARD_PIXELS) && Cb().TextureDiscardPixels) Cb().TextureDiscardPixels(id);
    }
    // Needs the level of detail and bits per pixel settled above. A placeholder has no bits per
    // pixel and so counts as zero bytes.
    t->bytes = DxTextureBytesAtLod(t, t->lod);
    d->textures[id] = t;
    LinkTail(t);
    if (Cb().IdSetLoaded) Cb().IdSetLoaded(d->deviceId, 11, id);
    return t;
}

void DxTextureReleaseObjects(DxTexture* t) {
    LeaveTarget(t);
    if (t->texture) t->texture->Release();
    if (t->systemCopy) t->systemCopy->Release();
    t->texture = nullptr;
    t->systemCopy = nullptr;
}

// Takes the record out of the table, the stages, the device and the list, but leaves its memory to
// the caller, who must delete it. The count of raised textures is corrected here because the
// record leaves the budget pass's reach.
void DxTextureDestroy(DxTexture* t) {
    DxDevice* d = t->device;
    ASSERT_AT(t->id < d->textures.size() && d->textures[t->id] == t, kSrc, 270);
    d->textures[t->id] = nullptr;
    if (t->lod > d->lodBase && d->lodRaisedCount) --d->lodRaisedCount;
    // A stage that still holds the texture lets go of it.
    for (uint32_t s = 0; s < d->boundStageCount; ++s)
        if (d->boundTextures[s] == int32_t(t->id)) {
            // The device holds its own reference to a bound texture, so without this the object
            // would outlive the release below.
            if (d->d3dDevice) d->d3dDevice->SetTexture(s, nullptr);
            d->boundTextures[s] = -1;
        }
    DxTextureReleaseObjects(t);
    Unlink(t);
}

void DxTexturesRelease(DxDevice* d, bool all) {
    if (all) {
        // The head is read again on each turn because destroying a record clears its links.
        while (DxTexture* t = d->textureListHead) {
            DxTextureDestroy(t);
            delete t;
        }
        d->textures.clear();
        d->textures.shrink_to_fit();
        return;
    }
    // Default-pool objects must be gone before a device reset can succeed. Their records stay
    // listed with a null object, which is how DxTexturesRecreate finds them; managed textures
    // survive the reset.
    for (DxTexture* t = d->textureListHead; t; t = t->next)
        if (t->pool == 0) DxTextureReleaseObjects(t);
}

void DxTexturesRecreate(DxDevice* d) {
    DxTextureBuildFormatMasks(d);
    // Collected first because the rebuild below unlinks records and appends new ones, which would
    // disturb a walk of the list.
    std::vector<DxTexture*> missing;
    for (DxTexture* t = d->textureListHead; t; t = t->next)
        if (!t->texture) missing.push_back(t);
    if (missing.empty()) return;
    // Render targets come first so that default-pool memory is claimed before managed textures
    // compete for it, then larger textures before smaller ones.
    QuickSort(missing.data(), 0, int64_t(missing.size()) - 1, [](DxTexture* a, DxTexture* b) {
        const bool ra = a->flags & DX_TEX_RENDER_TARGET, rb = b->flags & DX_TEX_RENDER_TARGET;
        if (ra != rb) return ra;
        return a->bytes > b->bytes;
    });
    for (DxTexture* t : missing) {
        // The id is saved because the record is deleted before its replacement is created, and
        // creation asserts that the slot is empty.
        const uint32_t id = t->id;
        DxTextureDestroy(t);
        delete t;
        DxTextureCreate(d, id);
    }
}

DxTexture* DxTextureFind(DxDevice* d, uint32_t id, bool create) {
    // Id 0 stands for no texture and is never created.
    if (!d || !id) return nullptr;
    if (id < d->textures.size() && d->textures[id]) return d->textures[id];
    return create ? DxTextureCreate(d, id) : nullptr;
}

void DxTextureTouch(DxTexture* t) {
    DxDevice* d = t->device;
    // The frame check keeps a texture used by many batches from being added to the frame's total
    // more than once.
    if (t->lastFrame != d->frameNumber) {
        t->lastFrame = d->frameNumber;
        d->frameBytes += t->bytes;
    }
    Unlink(t);
    LinkTail(t);
}

void DxTextureBind(DxTexture* t, uint32_t stage, float priority) {
    DxDevice*  d = t->device;
    // Must be read before the touch, which sets lastFrame. The first bind of a frame replaces the
    // priority left from an earlier frame; later binds can only lower it, so priorities 5, 2, 7
    // leave 2.
    const bool first = t->lastFrame != d->frameNumber;
    DxTextureTouch(t);
    t->priority = first || priority < t->priority ? priority : t->priority;
    if (t->texture) d->d3dDevice->SetTexture(stage, t->texture);
}

void DxSetStageTextures(DxDevice* d, uint32_t count, const int32_t* ids, float priority) {
    ASSERT_AT(count <= 7, kSrc, 340);
    while (d->boundStageCount < count) d->boundTextures[d->boundStageCount++] = -1;
    // Stages past the new count are emptied too: going from three textures to one clears stages 2
    // and 1. The count test comes first so that ids is not read beyond its end.
    for (int32_t s = int32_t(d->boundStageCount) - 1; s >= 0; --s) {
        const bool clear = uint32_t(s) >= count || ids[s] == -1;
        if (clear && d->boundTextures[s] != -1) {
            d->d3dDevice->SetTexture(uint32_t(s), nullptr);
            d->boundTextures[s] = -1;
        }
    }
    for (int32_t s = int32_t(count) - 1; s >= 0; --s) {
        if (ids[s] == -1 || ids[s] == d->boundTextures[s]) continue;
        DxTexture* t = DxTextureFind(d, uint32_t(ids[s]), true);
        if (!t) continue;
        DxTextureBind(t, uint32_t(s), priority);
        d->boundTextures[s] = ids[s];
    }
}

void DxUnbindStageTextures(DxDevice* d) {
    for (int32_t s = int32_t(d->boundStageCount) - 1; s >= 0; --s)
        if (d->boundTextures[s] != -1) d->d3dDevice->SetTexture(uint32_t(s), nullptr);
    d->boundStageCount = 0;
}

// Returns 1 only when the level really changed, which the budget pass relies on to count its work.
// Requests past the last level are capped, and if the cap equals the current level nothing is sent
// to the device.
uint32_t DxTextureSetLod(DxTexture* t, uint32_t lod) {
    if (!t->texture || (t->flags & DX_TEX_NO_LOD) || t->pool != 1 || (t->width <= 4 && t->height <= 4) ||
        t->lod == lod)
        return 0;
    DxDevice* d = t->device;
    uint32_t  skip = lod < t->levels - 1 ? lod : t->levels - 1;
    if (skip == t->lod) return 0;
    t->texture->SetLOD(skip);
    // lodRaisedCount follows textures crossing the base level, up when one goes above it and down
    // when it comes back. The zero test guards against wrapping, as a change of base resets the
    // count.
    if (t->lod <= d->lodBase && skip > d->lodBase) ++d->lodRaisedCount;
    else if (t->lod > d->lodBase && skip == d->lodBase && d->lodRaisedCount) --d->lodRaisedCount;
    t->lod = skip;
    t->bytes = DxTextureBytesAtLod(t, skip);
    return 1;
}

void DxSetTextureLodBase(DxDevice* d, uint32_t base) {
    if (base == d->lodBase) return;
    d->lodBase = base;
    // Cleared before the loop and again after it, because DxTextureSetLod adjusts the count
    // against the new base while the textures are still moving to it.
    d->lodRaisedCount = 0;
    if (d->lost) return;
    for (DxTexture* t = d->textureListHead; t; t = t->next) {
        const uint32_t lod = base == 0 ? 0 : (t->flags & DX_TEX_LOD_ONE_LESS) ? base - 1 : base;
        DxTextureSetLod(t, lod);
    }
    d->lodRaisedCount = 0;
}

void DxTextureManageBudget(DxDevice* d, uint64_t surfaceBytes) {
    const uint64_t budget = d->textureBudget;
    uint64_t       total = d->frameBytes + surfaceBytes;
    // In 64 bits: a budget of 4 GiB or more keeps its size.
    if (budget == 0 || surfaceBytes >= (budget * 7 >> 3)) return;
    g_candidates.clear();
    auto eligible = [&](const DxTexture* t) {
        // Only textures used this frame are in the frame's total, so changing others would not
        // bring it down. Default-pool textures have no adjustable level.
        return t->lastFrame == d->frameNumber && !(t->flags & (DX_TEX_NO_LOD | DX_TEX_KEEP)) && t->pool == 1;
    };
    if (total > budget) {
        d->lastReductionFrame = d->frameNumber;
        for (DxTexture* t = d->textureListHead; t; t = t->next)
            if (eligible(t) && t->lod != t->levels - 1) g_candidates.push_back(t);
        if (g_candidates.empty()) return;
        // The most detailed textures shrink first, and among equals the one with the larger
        // priority value, so the loss is spread before any one texture drops twice.
        QuickSort(g_candidates.data(), 0, int64_t(g_candidates.size()) - 1, [](DxTexture* a, DxTexture* b) {
            if (a->lod != b->lod) return a->lod < b->lod;
            return a->priority > b->priority;
        });
        uint32_t done = 0;
        for (DxTexture* t : g_candidates) {
            // At most four textures lose one level per call, so a large excess is worked off over
            // several calls. The running total uses each texture's size before and after the
            // change.
            if (total <= budget || done == 4) break;
            const uint32_t before = t->bytes;
            if (DxTextureSetLod(t, t->lod + 1)) {
                total = total - before + t->bytes;
                ++done;
            }
        }
        return;
    }
    // Detail returns only below the budget less 1 MiB and more than 600 frames after the last
    // reduction. The gap keeps textures from switching back and forth around the limit.
    const uint64_t room = budget > 0x100000 ? budget - 0x100000 : 0;
    if (!d->lodRaisedCount || d->frameNumber - d->lastReductionFrame <= 600 || total >= room) return;
    for (DxTexture* t = d->textureListHead; t; t = t->next)
        if (eligible(t) && t->lod > d->lodBase) g_candidates.push_back(t);
    if (g_candidates.empty()) return;
    // The reverse order of the reduction: the most reduced texture recovers first, then the
    // smaller priority value.
    QuickSort(g_candidates.data(), 0, int64_t(g_candidates.size()) - 1, [](DxTexture* a, DxTexture* b) {
        if (a->lod != b->lod) return a->lod > b->lod;
        return a->priority < b->priority;
    });
    for (DxTexture* t : g_candidates) {
        if (total >= room) break;
        const uint32_t before = t->bytes;
        // The growth is tested before the level is changed. Returning a 256x256 32-bit texture
        // with mips from level 1 to 0 adds 262144 bytes. One that does not fit is passed over for
        // the next, and one success ends the call.
        if (total - before + DxTextureBytesAtLod(t, t->lod - 1) < room && DxTextureSetLod(t, t->lod - 1)) {
            total = total - before + t->bytes;
            break;
        }
    }
}

uint32_t DxTextureGetSize(DxDevice* d, uint32_t id, uint32_t size[2]) {
    const DxTexture* t = id < d->textures.size() ? d->textures[id] : nullptr;
    size[0] = t ? t->width : 0;
    size[1] = t ? t->height : 0;
    return t ? 1 : 0;
}

// On success the caller owns a reference to the surface and must release it. For a render target
// read back by the CPU, the pixels are copied into a system-memory texture, since the default-pool
// original cannot be locked; that texture is kept in the record for later calls.
uint32_t DxTextureGetSurface(DxTexture* t, uint32_t readBack, GfxSurface** out) {
    *out = nullptr;
    ASSERT_AT(t->kind == 0, kSrc, 470);
    if (!t->texture) return DDI_OUT_OF_VIDEO_MEMORY;
    GfxSurface* level = nullptr;
    Check(As2d(t)->GetSurfaceLevel(0, &level), 473);
    if (!readBack || !(t->flags & DX_TEX_RENDER_TARGET)) {
        *out = level;
        return DDI_OK;
    }
    GfxDevice8* dev = t->device->d3dDevice;
    if (!t->systemCopy) {
        D3DSURFACE_DESC desc{};
        level->GetDesc(&desc);
        if (GfxFailed(dev->CreateTexture(t->width, t->height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &t->systemCopy))) {
            t->systemCopy = nullptr;
            level->Release();
            return DDI_OUT_OF_VIDEO_MEMORY;
        }
    }
    GfxSurface* copy = nullptr;
    Check(t->systemCopy->GetSurfaceLevel(0, &copy), 489);
    const HRESULT r = dev->CopyRects(level, nullptr, 0, copy, nullptr);
    level->Release();
    if (GfxFailed(r)) {
        copy->Release();
        if (r == D3DERR_DRIVERINTERNALERROR) return DDI_NEEDS_RESET;
        if (r == D3DERR_DEVICELOST) return DDI_LOST;
        if (r == D3DERR_NOTAVAILABLE) return DDI_NOT_AVAILABLE;
        Check(r, 498);
    }
    *out = copy;
    return DDI_OK;
}

uint32_t DxTextureGetRenderSurface(DxDevice* d, uint32_t id, uint32_t readBack, uint32_t requireTarget,
                                   uint32_t* format, uint32_t size[2], GfxSurface** surface) {
    *surface = nullptr;
    DxTexture* t = DxTextureFind(d, id, true);
    if (!t) return DDI_NOT_AVAILABLE;
    *format = t->format;
    size[0] = t->width;
    size[1] = t->height;
    if (requireTarget && !(t->flags & DX_TEX_RENDER_TARGET)) return DDI_NOT_AVAILABLE;
    const uint32_t r = DxTextureGetSurface(t, readBack, surface);
    if (r == DDI_NEEDS_RESET) d->needsReset = 1;
    return r;
}

void DxTextureUpdateRect(DxTexture* t, const uint32_t rectIn[4]) {
    if (!t->texture) return;
    ASSERT_AT(t->kind == 0, kSrc, 520);
    GfxDevice8* dev = t->device->d3dDevice;
    // A default-pool texture is written through a system-memory twin and then updated from it. A
    // managed one is locked directly.
    if (t->pool == 0 && !t->systemCopy) {
        D3DSURFACE_DESC desc{};
        As2d(t)->GetLevelDesc(0, &desc);
        if (GfxFailed(dev->CreateTexture(t->width, t->height, t->levels, 0, desc.Format, D3DPOOL_SYSTEMMEM,
                                         &t->systemCopy))) {
            t->systemCopy = nullptr;
            return;
        }
    }
    uint32_t rect[4] = {rectIn[0], rectIn[1], rectIn[2], rectIn[3]};
    if (rect[2] > t->width) rect[2] = t->width;
    if (rect[3] > t->height) rect[3] = t->height;
    // Only right and bottom were clipped, and this test also catches a rectangle lying wholly
    // outside: with width 64, left 80 and right 100, right becomes 64 and the call ends.
    if (!(rect[2] > rect[0] && rect[3] > rect[1])) return;
    GfxTexture*           target = t->systemCopy ? t->systemCopy : As2d(t);
    // Counted on the object being locked, because a system copy made by DxTextureGetSurface has a
    // single level.
    const uint32_t        levels = target->GetLevelCount();
    std::vector<uint8_t*> bits(levels);
    std::vector<uint32_t> pitches(levels);
    for (uint32_t i = 0; i < levels; ++i) {
        D3DLOCKED_RECT lr{};
        // The flag stops the lock from marking the whole level as changed. AddDirtyRect below then
        // marks just the rectangle, which limits what is sent to video memory.
        Check(target->LockRect(i, &lr, nullptr, D3DLOCK_NO_DIRTY_UPDATE), 541);
        ASSERT_AT(lr.pBits, kSrc, 542);
        bits[i] = static_cast<uint8_t*>(lr.pBits);
        pitches[i] = uint32_t(lr.Pitch);
    }
    const uint32_t point[2] = {rect[0], rect[1]};
    const uint32_t size[2] = {t->width, t->height};
    if (Cb().TextureBltRect)
        Cb().TextureBltRect(t->id, bits.data(), t->format, point, size, pitches.data(), rect, levels);
    // Every level must be unlocked before the update, since the runtime does not transfer from a
    // locked surface.
    for (uint32_t i = 0; i < levels; ++i) Check(target->UnlockRect(i), 550);
    const GfxRect dirty = {int32_t(rect[0]), int32_t(rect[1]), int32_t(rect[2]), int32_t(rect[3])};
    target->AddDirtyRect(&dirty);
    if (t->systemCopy) Check(dev->UpdateTexture(t->systemCopy, t->texture), 554);
}

// ---------------------------------------------------------------- commands

uint32_t DxCmdLoadTextures(DxDevice* d, const DdiCommand* cmd) {
    ASSERT_AT(d && d->d3dDevice, kSrc, 560);
    if (d->lost) return DDI_OK;
    auto* c = reinterpret_cast<const DdiCmdTextureRequests*>(cmd);
    ASSERT_AT(cmd->size >= sizeof *c + 4ull * c->count, kSrc, 563);
    auto* words = reinterpret_cast<const uint32_t*>(c + 1);
    // Sized once for the highest id the mask can name, so the loop need not enlarge the table step
    // by step.
    GrowTo(d, 32 * size_t(c->count) + 1);
    for (uint32_t w = 0; w < c->count; ++w)
        for (int b = 31; b >= 0; --b)
            if (words[w] >> b & 1) {
                // Each bit is one texture id: bit 3 of word 1 names texture 35. Existing textures
                // are only touched, which marks them as used this frame.
                const uint32_t id = 32 * w + uint32_t(b);
                if (DxTexture* t = DxTextureFind(d, id, true)) DxTextureTouch(t);
            }
    return DDI_OK;
}

uint32_t DxCmdUpdateTextureRect(DxDevice* d, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdTextureRect*>(cmd);
    // A texture not created yet is left alone, because its creation fetches the pixels in full
    // from the client.
    if (!d || d->lost || c->textureId >= d->textures.size() || !d->textures[c->textureId]) return DDI_OK;
    const uint32_t rect[4] = {c->left, c->top, c->right, c->bottom};
    DxTextureUpdateRect(d->textures[c->textureId], rect);
    return DDI_OK;
}

// Unknown ids are ignored, so releasing the same id twice does no harm.
void DxTextureRelease(DxDevice* d, uint32_t id) {
    if (!d || id >= d->textures.size() || !d->textures[id]) return;
    DxTexture* t = d->textures[id];
    DxTextureDestroy(t);
    delete t;
}
