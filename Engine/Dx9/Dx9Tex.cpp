/*
 * Keeps a device's textures as records found by id, creates them on first use from what the driver
 * callbacks report, and adjusts how many mip levels stay in video memory. Dx9TexBuildFormatMasks
 * has to run before textures are made, because Make picks formats from its masks. Binding and load
 * commands go through Dx9TexGet and then MarkUsed, which keeps a most-recently-used list and a
 * memory count for the frame. Dx9TexEndFrame reads both to drop or restore levels. Around a device
 * reset, Dx9TexReleaseAll without `all` gives up default-pool objects but keeps the records, and
 * Dx9TexRecreate rebuilds those left without a texture.
 */
#include "Engine/Dx9/Dx9Tex.h"

#include <cmath>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx9/Dx9Buffer.h"
#include "Engine/Dx9/Dx9Device.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Dx9/Dx9Sort.h"

namespace {

constexpr const char* kSrc = "Dx9Tex";

// `alpha` only decides whether a renderable format also earns GR_CAPS_RT_ALPHA.
struct FormatRow {
    D3DFORMAT d3d;
    bool      alpha;
};
// The row index is both the format number the callbacks use and the bit number in texFormats and
// rtFormats, so rows must not be reordered: R5G6B5 is row 5 and bit 0x20. The masks are 32 bits
// wide, which limits the table to 32 rows. D3DFMT_UNKNOWN rows are skipped when the masks are
// built.
constexpr FormatRow kFormats[DX9_IMG_FORMATS] = {
    {D3DFMT_A8R8G8B8, true},  {D3DFMT_X8R8G8B8, false}, {D3DFMT_A4R4G4B4, true}, {D3DFMT_A1R5G5B5, true},
    {D3DFMT_R8G8B8, false},   {D3DFMT_R5G6B5, false},   {D3DFMT_X1R5G5B5, false}, {D3DFMT_R32F, false},
    {D3DFMT_A8L8, true},      {D3DFMT_A4L4, true},      {D3DFMT_UNKNOWN, false}, {D3DFMT_L8, false},
    {D3DFMT_A8, true},        {D3DFMT_UNKNOWN, false},  {D3DFMT_V8U8, false},    {D3DFMT_DXT1, true},
    {D3DFMT_DXT2, true},      {D3DFMT_DXT3, true},      {D3DFMT_DXT4, true},     {D3DFMT_DXT5, true},
    {D3DFMT_UNKNOWN, true},   {D3DFMT_DXT5, false},     {D3DFMT_DXT5, false},
};
// Must stay equal to the index of the DXT1 row above.
constexpr uint32_t kImgDxt1 = 15;

// Harmless on a record that is not linked: both links are null and it is not the head, so nothing
// changes.
void MruRemove(Dx9Device* d, Dx9TexRecord* r) {
    if (r->prev) r->prev->next = r->next;
    else if (d->mruFirst == r) d->mruFirst = r->next;
    if (r->next) r->next->prev = r->prev;
    r->prev = r->next = nullptr;
}
// Moving each record forward as it is used keeps the list ordered by lastUsed, newest first, which
// lets Dx9TexEndFrame stop at the first older record.
void MruFront(Dx9Device* d, Dx9TexRecord* r) {
    if (d->mruFirst == r) return;
    MruRemove(d, r);
    r->next = d->mruFirst;
    if (d->mruFirst) d->mruFirst->prev = r;
    d->mruFirst = r;
}

// The first use in a new frame adds the record's memory to the frame total; further uses in that
// frame only lower the distance, so it ends as the nearest use. A use without a distance leaves
// the stored one alone.
void MarkUsed(Dx9Device* d, Dx9TexRecord* r, bool withDistance, float distance) {
    if (r->lastUsed == d->frame) {
        if (withDistance && distance < r->distance) r->distance = distance;
    } else {
        r->lastUsed = d->frame;
        if (withDistance) r->distance = distance;
        d->uploadedThisFrame += r->memory;
    }
    MruFront(d, r);
}

// Has the callbacks write the pixels straight into locked memory, so the texture must be lockable;
// Make calls this for managed textures only. Every level is filled, including those dropped by
// SetLOD, so a level can come back later without asking for its pixels again.
void Upload(Dx9TexRecord* r) {
    const DdiCallbackTable* cb = Dx9DdiCallbacks();
    if (r->kind == 2) {
        auto* cube = static_cast<GfxCubeTexture*>(r->texture);
        for (uint32_t face = 0; face < 6; ++face)
            for (uint32_t level = 0; level < r->levels; ++level) {
                D3DLOCKED_RECT lr{};
                DX9_CHECK(cube->LockRect(D3DCUBEMAP_FACES(face), level, &lr, nullptr, 0));
                DdiTextureCubeLevel t{lr.pBits, r->format, uint32_t(lr.Pitch), level};
                cb->TextureCubeBlt(r->id, face, &t);
                DX9_CHECK(cube->UnlockRect(D3DCUBEMAP_FACES(face), level));
            }
    } else {
        auto* tex = static_cast<GfxTexture*>(r->texture);
        for (uint32_t level = 0; level < r->levels; ++level) {
            D3DLOCKED_RECT lr{};
            DX9_CHECK(tex->LockRect(level, &lr, nullptr, 0));
            DdiTextureLevel t{r->format, uint32_t(lr.Pitch), level};
            cb->TextureBlt(r->id, lr.pBits, &t);
            DX9_CHECK(tex->UnlockRect(level));
        }
    }
    // Comes after the last level, since the callbacks supply pixels for every level before this.
    if (r->flags & DX9_TEX_DISCARD_PIXELS) cb->TextureDiscardPixels(r->id);
}

// Changes a record's dropped levels; 1 when it changed.
uint32_t SetLod(Dx9Device* d, Dx9TexRecord* r, uint32_t lod) {
    // SetLOD works only on managed textures (pool 1). Textures of 4x4 or less are left whole.
    if (!r->texture || (r->flags & DX9_TEX_KEEP_LEVELS) || r->pool != 1 || (r->width <= 4 && r->height <= 4)) return 0;
    // At least the smallest level stays: with 4 levels the highest lod is 3.
    if (lod > r->levels - 1) lod = r->levels - 1;
    if (lod == r->lod) return 0;
    const bool wasAbove = r->lod > d->texDetail;
    r->texture->SetLOD(lod);
    r->lod = lod;
    const bool isAbove = r->lod > d->texDetail;
    if (isAbove && !wasAbove) ++d->texAboveDetail;
    // The test for a nonzero count matters after Dx9TexSetDetail, which zeroes it first. Going
    // from detail 2 to 1, a texture at lod 2 counts as above the new detail and then lands on it,
    // while the count is already 0.
    if (wasAbove && r->lod == d->texDetail && d->texAboveDetail) --d->texAboveDetail;
    r->memory = Dx9TexMemorySize(r->width, r->height, r->bits, r->levels, r->lod);
    return 1;
}

// Fills the record from the callbacks and creates its Direct3D texture. False means a placeholder
// was used or creation failed; the record stays usable either way, but r->texture may be null and
// callers must test it.
bool Make(Dx9Device* d, Dx9TexRecord* r) {
    const DdiCallbackTable* cb = Dx9DdiCallbacks();
    IDirect3DDevice9* dev = d->d3dDevice;
    r->format = DX9_IMG_NONE;
    r->pool = 1;
    r->lastUsed = d->frame;
    // Any real distance is smaller, so the first bind in the creation frame replaces it.
    r->distance = INFINITY;
    r->kind = cb->TextureGetKind(r->id);
    // These values stand if the callback leaves them untouched; zero sizes or level counts are
    // raised to 1 below, which keeps `levels - 1` from wrapping.
    uint32_t size[2] = {4, 4}, levels = 1, flags = 0;
    cb->TextureGetLevelInfo(r->id, size, &levels, &flags);
    r->width = size[0] ? size[0] : 1;
    r->height = size[1] ? size[1] : 1;
    r->levels = levels ? levels : 1;
    r->flags = flags;
    if (r->kind == 2 && !(d->adapter.caps & GR_CAPS_CUBE_MIP)) r->levels = 1;
    ASSERT_AT(r->kind != 1, kSrc, 131);

    const bool rt = flags & DX9_TEX_RENDER_TARGET;
    const uint32_t mask = rt ? d->rtFormats : d->texFormats;
    uint32_t chosen = DX9_IMG_NONE, bits = 0;
    // The callback lists acceptable formats by index until it returns false, and the first one
    // present in the mask wins, so its order is the order of preference.
    for (uint32_t n = 0;; ++n) {
        uint32_t fmt = DX9_IMG_NONE, b = 0;
        if (!cb->TextureGetFormat(r->id, n, &fmt, &b)) break;
        // Keeps the shift below, and the table lookup later, within range.
        if (fmt >= DX9_IMG_FORMATS) continue;
        if (fmt == kImgDxt1 && (flags & DX9_TEX_REAL_ALPHA) && (d->adapter.compatFlags & 0x200000)) continue;
        if (mask & (1u << fmt)) {
            chosen = fmt;
            bits = b;
            break;
        }
        if (n > 64) break;
    }
    if (rt && chosen == DX9_IMG_NONE) {
        LogMsgA(LOG_LEVEL_CRITICAL, "Format %u, BB format %u, Tex formats 0x%x, Rt formats 0x%x, devCaps 0x%x", chosen,
                uint32_t(d->backDesc.Format), d->texFormats, d->rtFormats, d->adapter.caps);
        EdAssertFail("render target format", kSrc, 150);
    }
    HRESULT hr;
    if (chosen == DX9_IMG_NONE || Dx9ImgFormatToD3D(chosen) == D3DFMT_UNKNOWN) {
        // A placeholder the draw can bind; nothing is uploaded into it.
        r->flags &= ~DX9_TEX_RENDER_TARGET;
        // Format 2 is the A4R4G4B4 row, so the record's format, 16 bits, size and single level
        // describe the texture really created. With the render-target flag cleared and pool still
        // 1, the placeholder is treated as a managed texture from here on.
        r->format = 2;
        r->bits = 16;
        r->width = r->height = 4;
        r->levels = 1;
        if (r->kind == 2) {
            GfxCubeTexture* c = nullptr;
            hr = dev->CreateCubeTexture(4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &c, nullptr);
            r->texture = c;
        } else {
            GfxTexture* t = nullptr;
            hr = dev->CreateTexture(4, 4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &t, nullptr);
            r->texture = t;
        }
        if (GfxFailed(hr)) r->texture = nullptr;
        r->memory = Dx9TexMemorySize(4, 4, 16, 1, 0);
        return false;
    }
    r->format = chosen;
    r->bits = bits;
    const D3DFORMAT f = Dx9ImgFormatToD3D(chosen);
    // Direct3D 9 allows render targets only in the default pool, whose objects must be released
    // before a reset; managed textures survive one.
    const D3DPOOL pool = rt ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    const uint32_t usage = rt ? D3DUSAGE_RENDERTARGET : 0;
    r->pool = rt ? 0 : 1;
    // Only render targets are retried. After the first failure managed resources are evicted,
    // after the second the device's buffers are released, unless a draw batch is open, and the
    // third try is the last.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (r->kind == 2) {
            GfxCubeTexture* c = nullptr;
            hr = dev->CreateCubeTexture(r->width, r->levels, usage, f, pool, &c, nullptr);
            r->texture = GfxFailed(hr) ? nullptr : c;
        } else {
            GfxTexture* t = nullptr;
            hr = dev->CreateTexture(r->width, r->height, r->levels, usage, f, pool, &t, nullptr);
            r->texture = GfxFailed(hr) ? nullptr : t;
        }
        if (r->texture || !rt) break;
        if (attempt == 0)
            dev->EvictManagedResources();
        else if (attempt == 1 && !d->inDrawBatch)
            Dx9BufferReleaseAll(d);
        else
            break;
    }
    if (r->texture) {
        if (r->flags & DX9_TEX_HIGH_PRIORITY) {
            r->texture->SetPriority(1);
            r->texture->PreLoad();
        }
        r->lod = 0;
        if (!rt && (r->width > 4 || r->height > 4) && !(r->flags & DX9_TEX_KEEP_LEVELS)) {
            // Starts at the device's detail setting. With texDetail 2, a DX9_TEX_ONE_LESS texture
            // drops 1 level, and a texture with only 2 levels is also held to 1.
            uint32_t lod = d->texDetail;
            if ((r->flags & DX9_TEX_ONE_LESS) && lod) --lod;
            if (lod > r->levels - 1) lod = r->levels - 1;
            if (lod) {
                r->texture->SetLOD(lod);
                r->lod = lod;
                if (lod > d->texDetail) ++d->texAboveDetail;
            }
        }
        if (!rt) Upload(r);
    }
    // Set even if creation failed, because Dx9TexRecreate sorts by it.
    r->memory = Dx9TexMemorySize(r->width, r->height, r->bits, r->levels, r->lod);
    return r->texture != nullptr;
}

// Frees the record, so pointers to it are dead afterwards. The slot is cleared and the record
// unlinked before the delete, so neither the table nor the list keeps a stale pointer.
void Destroy(Dx9Device* d, Dx9TexRecord* r) {
    ASSERT_AT(r->id < d->textures.size() && d->textures[r->id] == r, kSrc, 225);
    d->textures[r->id] = nullptr;
    if (r->lod > d->texDetail && d->texAboveDetail) --d->texAboveDetail;
    if (r->texture) r->texture->Release();
    if (r->twin) r->twin->Release();
    MruRemove(d, r);
    delete r;
}

Dx9TexRecord* Create(Dx9Device* d, uint32_t id) {
    // Widening before the addition keeps the largest 32-bit id from wrapping to a size of 0.
    if (d->textures.size() <= id) d->textures.resize(size_t(id) + 1, nullptr);
    auto* r = new Dx9TexRecord{};
    r->device = d;
    r->id = id;
    // The result is not needed: a record without a texture still takes its slot, so later lookups
    // find it instead of repeating the creation on each use.
    Make(d, r);
    d->textures[id] = r;
    r->next = d->mruFirst;
    if (d->mruFirst) d->mruFirst->prev = r;
    d->mruFirst = r;
    Dx9DdiCallbacks()->IdSetLoaded(d->deviceId, 11, id);
    return r;
}

}  // namespace

// Numbers past the table give D3DFMT_UNKNOWN, which Make answers with a placeholder.
D3DFORMAT Dx9ImgFormatToD3D(uint32_t f) { return f < DX9_IMG_FORMATS ? kFormats[f].d3d : D3DFMT_UNKNOWN; }

// Bytes of one surface without mip levels. Block formats count as average bits per pixel, 4 for
// DXT1 and 8 for DXT2 to DXT5: 256x128 in DXT1 is 16384 bytes. Formats not listed give 0.
uint64_t Dx9SurfaceBytes(D3DFORMAT f, uint32_t w, uint32_t h) {
    uint32_t bits = 0;
    switch (f) {
        case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_G16R16: case D3DFMT_V16U16: bits = 32; break;
        case D3DFMT_R8G8B8: bits = 24; break;
        case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: case D3DFMT_A8R3G3B2:
        case D3DFMT_X4R4G4B4: case D3DFMT_A8P8: case D3DFMT_V8U8: bits = 16; break;
        case D3DFMT_R3G3B2: case D3DFMT_A8: case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5:
            bits = 8; break;
        case D3DFMT_DXT1: bits = 4; break;
        default: bits = 0; break;
    }
    return uint64_t(w) * h * bits / 8;
}

// Estimates the memory left after `lod` levels are dropped. A mip chain adds about a third to its
// top level (1 + 1/4 + 1/16 and so on): 256x64 at 32 bits with lod 1 is 128x32, 16384 bytes, and
// 21845 with the chain. Sides never fall below 1, and the result saturates at 32 bits.
uint32_t Dx9TexMemorySize(uint32_t w, uint32_t h, uint32_t bits, uint32_t levels, uint32_t lod) {
    if (levels < 2) lod = 0;
    const uint64_t ww = (w >> lod) ? (w >> lod) : 1, hh = (h >> lod) ? (h >> lod) : 1;
    uint64_t m = ww * hh * bits / 8;
    if (levels >= 2) m = 4 * m / 3;
    return m > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(m);
}

void Dx9TexBuildFormatMasks(Dx9Device* d) {
    IDirect3DDevice9* dev = d->d3dDevice;
    IDirect3D9* d3d = Dx9GetDirect3D();
    ASSERT_AT(dev && d3d, kSrc, 283);
    D3DFORMAT depth = D3DFMT_UNKNOWN;
    GfxSurface* ds = nullptr;
    // Render-target formats are matched against the depth buffer in use. GetDepthStencilSurface
    // adds a reference, hence the Release.
    if (!GfxFailed(dev->GetDepthStencilSurface(&ds)) && ds) {
        D3DSURFACE_DESC desc{};
        ds->GetDesc(&desc);
        depth = desc.Format;
        ds->Release();
    }
    D3DDISPLAYMODE mode{};
    DX9_CHECK(dev->GetDisplayMode(0, &mode));
    // Cleared first because Dx9TexRecreate runs this again, and old answers must not survive.
    d->adapter.caps &= ~(GR_CAPS_RT | GR_CAPS_RT_ALPHA);
    d->texFormats = d->rtFormats = 0;
    for (uint32_t i = 0; i < DX9_IMG_FORMATS; ++i) {
        const D3DFORMAT f = kFormats[i].d3d;
        if (f == D3DFMT_UNKNOWN) continue;
        // Takes the 32-bit and 24-bit colour rows out of both masks.
        if ((d->adapter.compatFlags & 0x8000) && (i == 0 || i == 1 || i == 4)) continue;
        HRESULT r = d3d->CheckDeviceFormat(d->adapter.ordinal, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE, f);
        // D3DERR_NOTAVAILABLE is the normal answer for an unsupported format; any other failure is
        // reported.
        if (!GfxFailed(r))
            d->texFormats |= 1u << i;
        else if (r != D3DERR_NOTAVAILABLE)
            Dx9FailResult(r, kSrc, 305);
        if (d->adapter.compatFlags & 0x1000) continue;
        // A render-target format must be renderable and also work with the current depth format.
        if (!GfxFailed(d3d->CheckDeviceFormat(d->adapter.ordinal, D3DDEVTYPE_HAL, mode.Format, D3DUSAGE_RENDERTARGET,
                                              D3DRTYPE_TEXTURE, f)) &&
            !GfxFailed(d3d->CheckDepthStencilMatch(d->adapter.ordinal, D3DDEVTYPE_HAL, mode.Format, f, depth))) {
            d->rtFormats |= 1u << i;
            d->adapter.caps |= GR_CAPS_RT;
            if (kFormats[i].alpha) d->adapter.caps |= GR_CAPS_RT_ALPHA;
        }
    }
}

// Never creates: null covers both an id past the table and an empty slot.
Dx9TexRecord* Dx9TexFind(const Dx9Device* d, uint32_t id) { return id < d->textures.size() ? d->textures[id] : nullptr; }

// Never returns null, but the record's texture may be null. The first call for an id can create
// and fill the texture on the spot.
Dx9TexRecord* Dx9TexGet(Dx9Device* d, uint32_t id) {
    if (Dx9TexRecord* r = Dx9TexFind(d, id)) return r;
    return Create(d, id);
}

// With `all`, every record is destroyed. Without it the records stay, and only twins and
// default-pool textures are released; the null texture pointer is how Dx9TexRecreate finds them.
void Dx9TexReleaseAll(Dx9Device* d, bool all) {
    // Walks a copy, since Destroy writes to the table.
    for (Dx9TexRecord* r : std::vector<Dx9TexRecord*>(d->textures)) {
        if (!r) continue;
        if (all) {
            Destroy(d, r);
            continue;
        }
        if (r->twin) {
            r->twin->Release();
            r->twin = nullptr;
        }
        if (r->pool == 0 && r->texture) {
            r->texture->Release();
            r->texture = nullptr;
        }
    }
    if (all) {
        d->textures.clear();
        d->textures.shrink_to_fit();
        d->mruFirst = nullptr;
    }
    // Forgets the bound ids, so the next Dx9TexBind sets its textures again instead of taking an
    // old id for a match.
    for (int32_t& s : d->boundTexture) s = -1;
}

// Rebuilds the masks first, as Make chooses from them, then replaces each record that has no
// texture. The replacement is a new object, so code must look it up again by id.
void Dx9TexRecreate(Dx9Device* d) {
    Dx9TexBuildFormatMasks(d);
    std::vector<Dx9TexRecord*> lost;
    for (Dx9TexRecord* r : d->textures)
        if (r && !r->texture) lost.push_back(r);
    // Render targets go first, then high-priority textures, then larger before smaller, so the
    // ones hardest to place get memory while most is free.
    Dx9QuickSort(lost.data(), uint32_t(lost.size()), [](const Dx9TexRecord* a, const Dx9TexRecord* b) {
        const bool art = a->flags & DX9_TEX_RENDER_TARGET, brt = b->flags & DX9_TEX_RENDER_TARGET;
        if (art != brt) return art;
        const bool ahp = a->flags & DX9_TEX_HIGH_PRIORITY, bhp = b->flags & DX9_TEX_HIGH_PRIORITY;
        if (ahp != bhp) return ahp;
        return a->memory > b->memory;
    });
    for (Dx9TexRecord* r : lost) {
        // Saved because Destroy deletes the record.
        const uint32_t id = r->id;
        Destroy(d, r);
        Create(d, id);
    }
}

// `ids` holds one texture id per stage, with -1 for none. `distance` feeds the choice of textures
// in Dx9TexEndFrame.
void Dx9TexBind(Dx9Device* d, uint32_t count, const int32_t* ids, float distance) {
    ASSERT_AT(count <= 7, kSrc, 370);
    while (d->trackedStages < count) d->boundTexture[d->trackedStages++] = -1;
    // Unbinds leftovers from earlier calls. With 3 tracked stages and one id given, stages 2 and 1
    // are cleared and stage 0 is left to the next loop. trackedStages only grows here, and new
    // entries start at -1.
    for (int32_t s = int32_t(d->trackedStages) - 1; s >= 0; --s) {
        if ((uint32_t(s) >= count || ids[s] == -1) && d->boundTexture[s] != -1) {
            DX9_CHECK(d->d3dDevice->SetTexture(uint32_t(s), nullptr));
            d->boundTexture[s] = -1;
        }
    }
    for (int32_t s = int32_t(count) - 1; s >= 0; --s) {
        if (ids[s] == d->boundTexture[s] || ids[s] == -1) continue;
        Dx9TexRecord* r = Dx9TexGet(d, uint32_t(ids[s]));
        MarkUsed(d, r, true, distance);
        if (r->texture) DX9_CHECK(d->d3dDevice->SetTexture(uint32_t(s), r->texture));
        d->boundTexture[s] = ids[s];
    }
}

// On a lost device only the setting and the counter change; Make applies the value to textures
// created later.
void Dx9TexSetDetail(Dx9Device* d, uint32_t levels) {
    if (levels == d->texDetail) return;
    d->texDetail = levels;
    d->texAboveDetail = 0;
    if (d->lost) return;
    for (Dx9TexRecord* r : d->textures) {
        if (!r) continue;
        uint32_t lod = levels;
        if ((r->flags & DX9_TEX_ONE_LESS) && lod) --lod;
        SetLod(d, r, lod);
    }
}

// On DDI_OK the caller owns a reference to `surface` and must release it. Format and size are
// filled in even when the call fails. A render target wanted for reading is copied into its
// system-memory twin, because it can't be read in place.
uint32_t Dx9TexSurface(Dx9Device* d, uint32_t id, bool readable, bool renderTarget, uint32_t* format,
                       uint32_t* width, uint32_t* height, GfxSurface** surface) {
    *surface = nullptr;
    Dx9TexRecord* r = Dx9TexGet(d, id);
    *format = r->format;
    *width = r->width;
    *height = r->height;
    const bool isRt = r->flags & DX9_TEX_RENDER_TARGET;
    if (renderTarget && !isRt) return DDI_NOT_AVAILABLE;
    if (!r->texture || r->kind != 0) return DDI_OUT_OF_VIDEO_MEMORY;
    GfxSurface* level0 = nullptr;
    DX9_CHECK(static_cast<GfxTexture*>(r->texture)->GetSurfaceLevel(0, &level0));
    if (!(readable && isRt)) {
        *surface = level0;
        return DDI_OK;
    }
    // Made once and kept on the record, where Dx9CmdUpdateTextureRect shares it.
    // GetRenderTargetData needs a system-memory surface of the same size and format.
    if (!r->twin) {
        GfxTexture* twin = nullptr;
        if (GfxFailed(d->d3dDevice->CreateTexture(r->width, r->height, r->levels, 0, Dx9ImgFormatToD3D(r->format),
                                                  D3DPOOL_SYSTEMMEM, &twin, nullptr))) {
            level0->Release();
            return DDI_OUT_OF_VIDEO_MEMORY;
        }
        r->twin = twin;
    }
    GfxSurface* dst = nullptr;
    DX9_CHECK(r->twin->GetSurfaceLevel(0, &dst));
    const HRESULT hr = d->d3dDevice->GetRenderTargetData(level0, dst);
    level0->Release();
    if (GfxFailed(hr)) {
        dst->Release();
        // Noted on the device as well as returned, so the need for a reset outlives this call.
        if (hr == D3DERR_DRIVERINTERNALERROR) {
            d->needsReset = 1;
            return DDI_NEEDS_RESET;
        }
        if (hr == D3DERR_DEVICELOST) return DDI_LOST;
        if (hr == D3DERR_NOTAVAILABLE) return DDI_NOT_AVAILABLE;
        Dx9FailResult(hr, kSrc, 446);
    }
    *surface = dst;
    return DDI_OK;
}

// Reports 0x0 for an id without a record rather than creating one.
void Dx9TexSize(Dx9Device* d, uint32_t id, uint32_t* w, uint32_t* h) {
    Dx9TexRecord* r = Dx9TexFind(d, id);
    *w = r ? r->width : 0;
    *h = r ? r->height : 0;
}

// Fits the textures used this frame into the video budget, a few small steps per frame. Nothing
// happens without a budget, or when `estimate`, the memory counted besides textures, already takes
// seven eighths of it, as dropping levels could gain little.
void Dx9TexEndFrame(Dx9Device* d, uint64_t estimate) {
    const uint64_t budget = d->videoBudget;
    if (!budget || estimate >= budget / 8 * 7) return;
    int64_t used = int64_t(d->uploadedThisFrame + estimate);
    const int64_t b = int64_t(budget);
    std::vector<Dx9TexRecord*> cand;
    auto eligible = [d](const Dx9TexRecord* r) {
        return r->lastUsed == d->frame && !(r->flags & (DX9_TEX_KEEP_LEVELS | DX9_TEX_NO_LEVEL_CHANGES)) &&
               r->pool == 1 && r->texture;
    };
    if (used > b) {
        d->lastOverBudgetFrame = d->frame;
        // Records used this frame sit at the front of the list, so the walk ends at the first
        // older one.
        for (Dx9TexRecord* r = d->mruFirst; r && r->lastUsed == d->frame; r = r->next)
            if (eligible(r) && r->lod + 1 < r->levels) cand.push_back(r);
        // Textures with the fewest dropped levels go first, and among equals the farthest, so the
        // loss is spread and least visible.
        Dx9QuickSort(cand.data(), uint32_t(cand.size()), [](const Dx9TexRecord* x, const Dx9TexRecord* y) {
            if (x->lod != y->lod) return x->lod < y->lod;
            return x->distance > y->distance;
        });
        uint32_t changes = 0;
        for (Dx9TexRecord* r : cand) {
            // At most 4 textures lose a level per frame. A 256x256 texture at 32 bits going from
            // lod 0 to 1 shrinks from 349525 to 87381 bytes and frees 262144.
            if (used <= b || changes >= 4) break;
            const uint32_t before = r->memory;
            if (SetLod(d, r, r->lod + 1)) {
                used -= int64_t(before) - int64_t(r->memory);
                ++changes;
            }
        }
        return;
    }
    const int64_t room = b - 0x100000;
    if (!d->texAboveDetail || d->frame - d->lastOverBudgetFrame <= 600 || used >= room) return;
    for (Dx9TexRecord* r = d->mruFirst; r && r->lastUsed == d->frame; r = r->next)
        if (eligible(r) && r->lod > d->texDetail) cand.push_back(r);
    // The reverse of the order above: most dropped levels first, then nearest.
    Dx9QuickSort(cand.data(), uint32_t(cand.size()), [](const Dx9TexRecord* x, const Dx9TexRecord* y) {
        if (x->lod != y->lod) return x->lod > y->lod;
        return x->distance < y->distance;
    });
    for (Dx9TexRecord* r : cand) {
        if (used >= room) break;
        // `lod - 1` can't wrap, since candidates have a lod above texDetail.
        const uint32_t grown = Dx9TexMemorySize(r->width, r->height, r->bits, r->levels, r->lod - 1);
        // Raises one texture per frame at most; one that would not fit is passed over for the
        // next.
        if (used + int64_t(grown) - int64_t(r->memory) < room) {
            SetLod(d, r, r->lod - 1);
            break;
        }
    }
}

// The header is followed by a bit set with 32 texture ids per word; `count` is cut to the words
// that cmd->size has room for. Each named texture is created if needed and marked used.
uint32_t Dx9CmdLoadTextures(Dx9Device* d, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdTextureRequests*>(cmd);
    const uint32_t room = (cmd->size - sizeof *c) / 4;
    const uint32_t n = c->count < room ? c->count : room;
    auto* words = reinterpret_cast<const uint32_t*>(c + 1);
    for (uint32_t k = 0; k < n; ++k)
        for (uint32_t bits = words[k]; bits; bits &= bits - 1) {
            // Takes the lowest set bit, which the loop then clears: 0x5 in word 1 names ids 32 and
            // 34.
            const uint32_t id = 32 * k + uint32_t(__builtin_ctz(bits));
            MarkUsed(d, Dx9TexGet(d, id), false, 0);
        }
    return DDI_OK;
}

uint32_t Dx9CmdUpdateTextureRect(Dx9Device* d, const DdiCommand* cmd) {
    if (!d || !d->d3dDevice) return DDI_NO_DEVICE;
    auto* c = reinterpret_cast<const DdiCmdTextureRect*>(cmd);
    Dx9TexRecord* r = Dx9TexGet(d, c->textureId);
    ASSERT_AT(r->kind == 0, kSrc, 521);
    if (!r->texture) return DDI_OK;
    auto* tex = static_cast<GfxTexture*>(r->texture);
    GfxTexture* target = tex;
    // A default-pool render target can't be locked, so the pixels go into the system-memory twin
    // and UpdateTexture copies them over.
    if (r->pool == 0) {
        if (!r->twin) {
            GfxTexture* twin = nullptr;
            const HRESULT hr = d->d3dDevice->CreateTexture(r->width, r->height, r->levels, 0,
                                                           Dx9ImgFormatToD3D(r->format), D3DPOOL_SYSTEMMEM, &twin, nullptr);
            if (GfxFailed(hr)) return uint32_t(hr);
            r->twin = twin;
        }
        target = r->twin;
    }
    uint32_t rect[4] = {c->left, c->top, c->right < r->width ? c->right : r->width,
                        c->bottom < r->height ? c->bottom : r->height};
    // An empty rectangle, or one wholly outside the texture, ends here before any level is locked.
    if (rect[0] >= rect[2] || rect[1] >= rect[3]) return DDI_OK;
    std::vector<uint8_t*> levels(r->levels);
    std::vector<uint32_t> pitches(r->levels);
    // All levels are locked together because a single callback writes the rectangle into every one
    // of them.
    for (uint32_t i = 0; i < r->levels; ++i) {
        D3DLOCKED_RECT lr{};
        // A plain lock of a whole level would mark all of it as changed; with this flag,
        // AddDirtyRect below limits the later copy to the rectangle.
        DX9_CHECK(target->LockRect(i, &lr, nullptr, D3DLOCK_NO_DIRTY_UPDATE));
        levels[i] = static_cast<uint8_t*>(lr.pBits);
        pitches[i] = uint32_t(lr.Pitch);
    }
    const uint32_t point[2] = {rect[0], rect[1]}, size[2] = {r->width, r->height};
    Dx9DdiCallbacks()->TextureBltRect(r->id, levels.data(), r->format, point, size, pitches.data(), rect, r->levels);
    for (uint32_t i = 0; i < r->levels; ++i) DX9_CHECK(target->UnlockRect(i));
    const GfxRect dirty{int32_t(rect[0]), int32_t(rect[1]), int32_t(rect[2]), int32_t(rect[3])};
    DX9_CHECK(target->AddDirtyRect(&dirty));
    if (target != tex) DX9_CHECK(d->d3dDevice->UpdateTexture(target, tex));
    return DDI_OK;
}

// A null device or an id without a record is ignored. The current render target must not be
// destroyed.
void Dx9TextureDestroy(Dx9Device* d, uint32_t id) {
    if (!d) return;
    Dx9TexRecord* r = Dx9TexFind(d, id);
    if (!r) return;
    ASSERT_AT(!((r->flags & DX9_TEX_RENDER_TARGET) && d->renderTarget == int32_t(id)), kSrc, 566);
    Destroy(d, r);
    ASSERT_AT(!Dx9TexFind(d, id), kSrc, 568);
}
