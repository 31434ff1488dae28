// Texture objects: the 2-D class, the handle objects, creation from pixels,
// empty textures and render targets, and the back ends' texture callbacks.
#include "Engine/Gr/GrTexture.h"

#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgMip.h"

namespace {

// Counts CIGrTexture2dData objects only: that class's constructor and destructor are what change
// it, so cube textures do not show up in GrTextureLiveCount().
uint32_t g_liveTextures = 0;

bool IsPalette(ImgFormat f) { return (ImgFmtGetFlags(f) & IMG_FMT_FLAG_PALETTE) != 0; }
// Clearing the lowest set bit leaves zero only for a power of two: 16 & 15 is 0, but 12 & 11 is 8.
// The leading test keeps 0 from passing.
bool IsPow2(uint32_t v) { return v && !(v & (v - 1)); }

// Cube textures live under the same id kind, so finding the id is not enough; the GetKind() check
// is what justifies the static_cast.
CIGrTexture2dData* Texture2d(uint32_t id) {
    auto* t = GrIdGet<CIGrTexture>(GR_ID_TEXTURE, id);
    ASSERT(t);
    ASSERT(t->GetKind() == GR_TEXTURE_KIND_2D);
    return static_cast<CIGrTexture2dData*>(t);
}

// Format alternatives, in the order a back end is offered them after the
// texture's own format.
struct Alternatives {
    ImgFormat list[8];
};
// Indexed directly by ImgFormat, so the rows must stay in the order of that enum. A row holds at
// most eight entries and IMG_FMT_NONE ends a shorter one. The "L 8" row uses all eight and has no
// end mark; there the n > 8 test in GrTextureFormatAlternative supplies the end.
const Alternatives kAlternatives[IMG_FMT_COUNT] = {
    /* ARGB 8888 */ {{IMG_FMT_ARGB4444, IMG_FMT_NONE}},
    /* XRGB 8888 */
    {{IMG_FMT_RGB565, IMG_FMT_RGB555, IMG_FMT_ARGB1555, IMG_FMT_ARGB4444, IMG_FMT_RGB888, IMG_FMT_ARGB8888,
      IMG_FMT_NONE}},
    /* ARGB 4444 */ {{IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* ARGB 1555 */ {{IMG_FMT_ARGB4444, IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* RGB 888 */
    {{IMG_FMT_ARGB8888, IMG_FMT_RGB565, IMG_FMT_RGB555, IMG_FMT_ARGB1555, IMG_FMT_ARGB4444, IMG_FMT_NONE}},
    /* RGB 565 */
    {{IMG_FMT_RGB555, IMG_FMT_ARGB1555, IMG_FMT_ARGB4444, IMG_FMT_RGB888, IMG_FMT_XRGB8888, IMG_FMT_ARGB8888,
      IMG_FMT_NONE}},
    /* RGB 555 */
    {{IMG_FMT_ARGB1555, IMG_FMT_RGB565, IMG_FMT_ARGB4444, IMG_FMT_RGB888, IMG_FMT_XRGB8888, IMG_FMT_ARGB8888,
      IMG_FMT_NONE}},
    /* R 32F */
    {{IMG_FMT_RGB565, IMG_FMT_RGB555, IMG_FMT_ARGB1555, IMG_FMT_ARGB4444, IMG_FMT_RGB888, IMG_FMT_XRGB8888,
      IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* AL 88 */ {{IMG_FMT_AL88, IMG_FMT_ARGB4444, IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* AL 44 */ {{IMG_FMT_AL88, IMG_FMT_ARGB4444, IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* AL 8 */ {{IMG_FMT_AL88, IMG_FMT_ARGB4444, IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* L 8 */
    {{IMG_FMT_AL88, IMG_FMT_RGB565, IMG_FMT_RGB555, IMG_FMT_ARGB1555, IMG_FMT_ARGB4444, IMG_FMT_RGB888,
      IMG_FMT_XRGB8888, IMG_FMT_ARGB8888}},
    /* A 8 */ {{IMG_FMT_ARGB4444, IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* P 8 */ {{IMG_FMT_ARGB1555, IMG_FMT_ARGB4444, IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* VU 88 */ {{IMG_FMT_NONE}},
    /* DXT1 */ {{IMG_FMT_DXT3, IMG_FMT_ARGB1555, IMG_FMT_ARGB4444, IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* DXT2 */ {{IMG_FMT_ARGB4444, IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* DXT3 */ {{IMG_FMT_ARGB4444, IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* DXT4 */ {{IMG_FMT_ARGB4444, IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* DXT5 */ {{IMG_FMT_ARGB4444, IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* DXTA */ {{IMG_FMT_DXT5, IMG_FMT_ARGB4444, IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* DXTL */
    {{IMG_FMT_RGB565, IMG_FMT_RGB555, IMG_FMT_ARGB1555, IMG_FMT_ARGB4444, IMG_FMT_RGB888, IMG_FMT_XRGB8888,
      IMG_FMT_ARGB8888, IMG_FMT_NONE}},
    /* DXTN */
    {{IMG_FMT_RGB565, IMG_FMT_RGB555, IMG_FMT_ARGB1555, IMG_FMT_ARGB4444, IMG_FMT_RGB888, IMG_FMT_XRGB8888,
      IMG_FMT_ARGB8888, IMG_FMT_NONE}},
};

void CheckCreation(ImgLevels* storage, ImgFormat format, const ImgSize& size, uint32_t levelCount) {
    ASSERT(storage);
    ASSERT(format <= 22 && !IsPalette(format));
    ASSERT(!GrTextureCheckSize(size, false));
    ASSERT(levelCount != 0);
}

// Shared by both creation calls; operation only labels the trace line. The new object behind the
// handle becomes the owner unless the texture is editable, because an editable one may get several
// handle objects.
CIGrTextureRef* CreateFromPixels(ImgLevels* storage, ImgFormat format, const ImgSize& size, uint32_t levelCount,
                                 uint32_t flags, const char* operation) {
    CheckCreation(storage, format, size, levelCount);
    auto*    t = new CIGrTexture2dData(flags);
    uint32_t rejected = 0;
    // The adopt bit is taken from the caller's flags, since the constructor has already stripped
    // it from t->flags. The caller's level count serves both as the levels present in storage and
    // as the levels wanted.
    t->Install(storage, format, size, levelCount, levelCount, flags & GR_TEXTURE_ADOPT, &rejected);
    if (rejected)
        GrTrace("%s: Transfer of texture ownership rejected (%ux%u, %u levels)", operation, size.width, size.height,
                levelCount);
    return new CIGrTextureRef(t, !(t->flags & GR_TEXTURE_EDITABLE));
}

}  // namespace

const uint8_t kGrTexturePlaceholder[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The order of the tests matters, as each can set a bit that the next one reads. A cursor, 0x4,
// first gains 0x20 and through it 0x10, ending as 0x34; an editable texture, 0x40, becomes 0x42.
// The adopt bit describes the creation call, not the texture, and is dropped.
uint32_t GrTextureNormalizeFlags(uint32_t flags) {
    flags &= ~GR_TEXTURE_ADOPT;
    if (flags & (GR_TEXTURE_CURSOR | GR_TEXTURE_RENDER_TARGET)) flags |= GR_TEXTURE_SINGLE_LEVEL;
    if (flags & GR_TEXTURE_SINGLE_LEVEL) flags |= GR_TEXTURE_NO_SKIP;
    if (flags & GR_TEXTURE_EDITABLE) flags |= GR_TEXTURE_KEEP_PIXELS;
    return flags;
}

const char* GrTextureCheckSize(const ImgSize& size, bool cube) {
    if (size.width < 4 || size.height < 4)
        return cube ? "Cube texture '%s' dimensions too small" : "Texture '%s' dimensions too small";
    if (!IsPow2(size.width) || !IsPow2(size.height))
        return cube ? "Cube texture '%s' dimensions not a power of two" : "Texture '%s' dimensions not a power of two";
    return nullptr;
}

void GrTextureGenerateLevels(ImgLevels* storage, ImgFormat format, const ImgSize& size, uint32_t first, uint32_t end) {
    // Level 0 has no level above it to be reduced from, so a start of 0 is refused just like an
    // empty range.
    if (first >= end || first == 0) return;
    if (ImgMipFindReducer(format)) {
        ImgMipGenerate(storage, format, size, nullptr, first, end);
        return;
    }
    // No reducer for this format ("R 32F", "VU 88", "DXTN"): the missing
    // levels start out zero rather than holding whatever the heap left.
    for (uint32_t i = first; i < end; ++i) memset(storage[i], 0, ImgCalcLevelBytes(format, size, i));
}

void GrTextureBltOneLevel(void* target, uint32_t targetFormat, uint32_t targetPitch, const uint8_t* pixels,
                          ImgFormat format, ImgSize size, const char* operation) {
    ASSERT(target && targetFormat < IMG_FMT_COUNT && !IsPalette(targetFormat));
    // The placeholder is a single DXT1 block covering 4 x 4 texels, so the size is cut to at most
    // 4 on each side to keep the read inside its 8 bytes. A 64 x 2 request thus converts only 4 x
    // 2 texels. The size is a by-value parameter, so the caller's copy is unaffected.
    if (!pixels) {
        pixels = kGrTexturePlaceholder;
        format = IMG_FMT_DXT1;
        if (size.width > 4) size.width = 4;
        if (size.height > 4) size.height = 4;
    }
    // The level converter works on arrays of levels, so the single target, source and pitch are
    // wrapped in arrays of one. A pitch of 0 is passed on as a null pitch array.
    ImgLevels       dst[1] = {static_cast<uint8_t*>(target)};
    const ImgLevels src[1] = {const_cast<uint8_t*>(pixels)};
    const uint32_t  pitches[1] = {targetPitch};
    uint32_t        kind = 0;
    ImgBltLevels(dst, nullptr, targetFormat, targetPitch ? pitches : nullptr, src, nullptr, format, nullptr, size, 1,
                 0, &kind);
    GrImageTraceConversion(operation, kind, format, targetFormat, 0);
}

// ------------------------------------------------------------------ objects

CIGrTexture::CIGrTexture(uint32_t f) : GrIdObject(GR_ID_TEXTURE), flags(GrTextureNormalizeFlags(f)) {}

CIGrTexture::~CIGrTexture() = default;

uint32_t GrTextureLiveCount() { return g_liveTextures; }

CIGrTexture2dData::CIGrTexture2dData(uint32_t f) : CIGrTexture(f) { ++g_liveTextures; }

CIGrTexture2dData::~CIGrTexture2dData() {
    ASSERT(g_liveTextures != 0);
    --g_liveTextures;
    // Queued operations go first, while the pixels and the load request still exist. Leaving the
    // lists comes last, so that nothing done during the teardown can leave the dying object linked
    // in one.
    GrTexDropAllOps(this);
    ImgMemFree(storage);
    storage = nullptr;
    delete request;
    request = nullptr;
    GrTexLeaveLists(this);
}

// Decides between taking the storage, copying it and going without, then fixes the level count,
// fills missing levels and marks the texture changed. With adopt set, s belongs to this call on
// each path: it is either kept or freed. The texture must have no storage on entry, or the old
// block would be lost.
void CIGrTexture2dData::Install(ImgLevels* s, ImgFormat fmt, const ImgSize& size, uint32_t available,
                                uint32_t requested, uint32_t adopt, uint32_t* rejected) {
    ASSERT(!storage);
    if (rejected) *rejected = 0;
    // A cursor of the wrong size leaves the texture without pixels, and present stays 0. The call
    // reports this only through the log; rejected remains 0.
    if ((flags & GR_TEXTURE_CURSOR) && (size.width != 32 || size.height != 32)) {
        LogMsgA(LOG_LEVEL_ERROR, "Cursor dimensions must be %ux%u", 32u, 32u);
        // Ownership passed with the call: nothing else would free the pixels.
        if (adopt) ImgMemFree(s);
        return;
    }
    const uint32_t full = ImgCalcLevelCount(size);
    // The layout is tested against the full chain, not the requested count. A block that passes
    // therefore has room for the levels that may be generated below.
    const bool     adoptable = adopt && s && ImgMemIsOwnLayout(s, fmt, size, full, 0);
    if (rejected) *rejected = adopt && !adoptable;
    uint32_t r = requested;
    // A requested count is used only when it is nonzero and GR_TEXTURE_HONOUR_LEVELS is set;
    // otherwise the flags choose one level or the full chain. The clamp that follows then limits
    // an oversized request to the full chain.
    if (r == 0 || !(flags & GR_TEXTURE_HONOUR_LEVELS)) r = (flags & GR_TEXTURE_SINGLE_LEVEL) ? 1 : full;
    if (r > full) r = full;
    format = fmt;
    width = size.width;
    height = size.height;
    levelCount = r;
    if (adoptable) {
        storage = s;
    } else if (!s || IsRenderTarget()) {
        storage = nullptr;
        if (adopt) ImgMemFree(s);
    } else {
        // Storage gets r levels, but only those the source really has are copied. With r = 5 and 2
        // available, levels 0 and 1 are copied here and GrTextureGenerateLevels fills 2 to 4.
        storage = ImgMemAlloc(fmt, size, r, nullptr);
        GrImageBltLevels(storage, nullptr, fmt, nullptr, s, nullptr, fmt, nullptr, size, r < available ? r : available,
                         0);
        if (adopt) ImgMemFree(s);
    }
    if (storage && available > 0 && available < r) GrTextureGenerateLevels(storage, fmt, size, available, r);
    // Set even when there is no storage, as with render targets and empty textures: present says
    // that size, format and level count are settled. Operations queued before this point can then
    // be run, which is why RunPending comes after it.
    present = 1;
    GrTexMarkChanged(this);
    if (firstOp) RunPending(this, 0);
}

void CIGrTexture::AddHandle(CIGrTextureRef* ref, uint32_t isOwner) {
    // A texture that is not editable has one handle object at most; its duplicates share that
    // object, see GrTextureDuplicateHandle. The reference taken here is given back by
    // DetachHandle.
    ASSERT((flags & GR_TEXTURE_EDITABLE) || handleCount == 0);
    HandleObjectAddRef(this);
    ++handleCount;
    if (isOwner) {
        ASSERT(!owner);
        owner = ref;
    }
}

uint32_t CIGrTexture::RemoveHandle(CIGrTextureRef* ref) {
    if (owner == ref) owner = nullptr;
    ASSERT(handleCount != 0);
    return --handleCount;
}

void CIGrTexture2dData::AttachHandle(CIGrTextureRef* ref, uint32_t isOwner) { AddHandle(ref, isOwner); }

void CIGrTexture2dData::DetachHandle(CIGrTextureRef* ref) {
    if (RemoveHandle(ref) == 0) GrTexDropOpsOnDetach(this);
    // Must stay the last statement: it may drop the final reference and destroy this object.
    HandleObjectRelease(this);
}

// Frees the pixels but leaves present, size and format alone, so the texture still counts as
// loaded and ReloadRule can fetch the pixels again. That needs a load request to read from, and no
// queued edit may still be waiting for the pixels.
void CIGrTexture2dData::DiscardPixels() {
    ASSERT(!firstOp);
    ASSERT(flags & GR_TEXTURE_DISCARDABLE);
    ASSERT(!(flags & (GR_TEXTURE_KEEP_PIXELS | GR_TEXTURE_EDITABLE)));
    ASSERT(request);
    ImgMemFree(storage);
    storage = nullptr;
}

// The load has to finish first, because the queued edits work on the loaded pixels.
void CIGrTexture2dData::Prepare() {
    ForceLoad(this);
    RunPending(this, 1);
}

void CIGrTexture2dData::ReloadRule() {
    if (!storage && contentValid && (flags & GR_TEXTURE_DISCARDABLE)) Reload(this, 1);
}

// Finishes the load and the edits before answering, so size and level count are final. Without
// storage, anything but a render target is described as one 4 x 4 level, which matches the DXT1
// answer of GetFormat and the placeholder that DdiTextureBlt then delivers.
void CIGrTexture2dData::GetLevelInfo(ImgSize* size, uint32_t* count, uint32_t* flagsOut) {
    if (!IsIdle()) {
        ForceLoad(this);
        RunPending(this, 1);
    }
    changed = 0;
    ReloadRule();
    if (!storage && !IsRenderTarget()) {
        *size = ImgSize{4, 4};
        *count = 1;
    } else {
        *size = ImgSize{width, height};
        *count = levelCount;
    }
    *flagsOut = flags;
}

ImgFormat CIGrTexture2dData::GetFormat() {
    if (storage) return format;
    ReloadRule();
    if (!storage && !IsRenderTarget()) return IMG_FMT_DXT1;
    return format;
}

uint32_t CIGrTexture2dData::SaveToFile(const char16_t* path) {
    // The pixels must already be in memory; this call neither loads nor reloads them, and it does
    // not run queued edits.
    ASSERT(storage);
    return GrImageSave(path, storage, nullptr, format, ImgSize{width, height}, levelCount);
}

CIGrTextureRef::CIGrTextureRef(CIGrTexture* t, uint32_t isOwner, CloseFn close, void* u)
    : texture(t), onClose(close), user(u) {
    texture->AttachHandle(this, isOwner);
}

CIGrTextureRef::~CIGrTextureRef() {
    // The callback runs before the detach, while this object's reference still keeps the texture
    // alive.
    if (onClose) onClose(this, user);
    texture->DetachHandle(this);
}

// ----------------------------------------------------------------- creation

HGrTexture GrTextureRefMakeHandle(CIGrTextureRef* ref) {
    ASSERT(PropIsInteractive());
    return HandleCreate(ref, "HGrTexture", GR_KEY_TEXTURE);
}

HGrTexture GrTextureCreate(ImgLevels* storage, ImgFormat format, const ImgSize& size, uint32_t levelCount,
                           uint32_t flags) {
    return GrTextureRefMakeHandle(CreateFromPixels(storage, format, size, levelCount, flags, "GrTextureCreate()"));
}

CIGrTextureRef* IGrTextureCreate(ImgLevels* storage, ImgFormat format, const ImgSize& size, uint32_t levelCount,
                                 uint32_t flags) {
    CIGrTextureRef* ref = CreateFromPixels(storage, format, size, levelCount, flags, "IGrTextureCreate()");
    // This reference belongs to the caller, who gets the bare object and no handle that would hold
    // one.
    HandleObjectAddRef(ref);
    return ref;
}

HGrTexture GrTextureCreateEmpty(ImgFormat format, const ImgSize& size, uint32_t levelCount, uint32_t flags) {
    ASSERT(format <= 22 && !IsPalette(format));
    ASSERT(!GrTextureCheckSize(size, false));
    ASSERT(levelCount == 0 || (flags & GR_TEXTURE_HONOUR_LEVELS));
    auto* t = new CIGrTexture2dData(flags | GR_TEXTURE_EDITABLE);
    // No source pixels and 0 available levels: only size, format and level count are set, and
    // storage stays null. The handle object is not an owner, as for other editable textures.
    t->Install(nullptr, format, size, 0, levelCount, 0, nullptr);
    return GrTextureRefMakeHandle(new CIGrTextureRef(t, 0));
}

HGrTexture GrTextureCreateRenderTargetEx(const ImgSize& size, ImgFormat format, uint32_t extra) {
    ASSERT(format <= 22 && !IsPalette(format));
    // 0x10110 combines the render-target, honour-levels and no-skip flags; 0x10310 adds preload.
    // Normalising then adds the single-level flag. Sizes are not checked here, so sides that are
    // not powers of two are accepted.
    auto* t = new CIGrTexture2dData(extra ? 0x10310u : 0x10110u);
    t->Install(nullptr, format, size, 0, 1, 0, nullptr);
    return GrTextureRefMakeHandle(new CIGrTextureRef(t, 1));
}

HGrTexture GrTextureCreateRenderTarget(const ImgSize& size, uint32_t alpha) {
    return GrTextureCreateRenderTargetEx(size, alpha ? IMG_FMT_ARGB8888 : IMG_FMT_XRGB8888, 0);
}

void GrTextureSetRenderTargetInfo(HGrTexture texture, const ImgSize& size, ImgFormat format) {
    CIGrTexture* t = GrTextureFromHandle(texture);
    ASSERT(t->GetKind() == GR_TEXTURE_KIND_2D);
    ASSERT(t->flags & GR_TEXTURE_RENDER_TARGET);
    t->width = size.width;
    t->height = size.height;
    t->format = format;
    // Released only after the new size and format are stored, so whatever this call reaches no
    // longer sees the old ones.
    GrIdRelease(GR_ID_TEXTURE, t->id);
}

HGrTexture GrTextureDuplicateHandle(HGrTexture texture) {
    CIGrTextureRef* ref = GrTextureRefFromHandle(texture);
    // Each handle of an editable texture needs its own object, so that the texture can count its
    // handles. Otherwise the new handle refers to the same object and handleCount stays at 1.
    if (ref->texture->flags & GR_TEXTURE_EDITABLE) ref = new CIGrTextureRef(ref->texture, 0);
    return GrTextureRefMakeHandle(ref);
}

// -------------------------------------------------------------- forwarders

CIGrTextureRef* GrTextureRefFromHandle(HGrTexture texture) {
    auto* ref = HandleGetAs<CIGrTextureRef>(texture, GR_KEY_TEXTURE);
    ASSERT(ref && ref->texture);
    return ref;
}

CIGrTexture* GrTextureFromHandle(HGrTexture texture) { return GrTextureRefFromHandle(texture)->texture; }
uint32_t     GrTextureGetId(HGrTexture texture) { return GrTextureFromHandle(texture)->id; }
GrIdObject*  GrTextureIdObject(HGrTexture texture) { return GrTextureFromHandle(texture); }
void         GrTextureRefPrepare(CIGrTextureRef* ref) { ref->texture->Prepare(); }
uint32_t     GrTextureRefGetKind(CIGrTextureRef* ref) { return ref->texture->GetKind(); }
uint32_t     GrTextureRefIsReady(CIGrTextureRef* ref) { return ref->texture->IsReady(); }
CIGrTexture* GrTextureRefGetTexture(CIGrTextureRef* ref) { return ref->texture; }

void GrTexturePrepareForced(GrIdObject* texture) {
    ASSERT(texture && texture->kind == GR_ID_TEXTURE);
    static_cast<CIGrTexture*>(texture)->Prepare();
}

// ---------------------------------------------------------------- callbacks

void DdiTextureDiscardPixels(uint32_t id) {
    auto* t = GrIdGet<CIGrTexture>(GR_ID_TEXTURE, id);
    ASSERT(t);
    t->DiscardPixels();
}

void DdiTextureBlt(uint32_t id, void* pixels, const DdiTextureLevel* target) {
    CIGrTexture2dData* t = Texture2d(id);
    ASSERT(!t->IsRenderTarget());
    const uint32_t level = target->level;
    if (!t->storage) t->ReloadRule();
    const uint8_t* src = nullptr;
    ImgFormat      format = IMG_FMT_NONE;
    ImgSize        size;
    if (t->storage) {
        ASSERT(level < t->levelCount);
        src = t->storage[level];
        format = t->format;
        size = ImgCalcLevelSize(ImgSize{t->width, t->height}, level);
    } else {
        // Without pixels the placeholder acts as a 4 x 4 texture: levels 0, 1 and 2 have sides of
        // 4, 2 and 1, and later ones stay at 1. Testing the level first also avoids a shift by the
        // width of the type or more, which is undefined.
        const uint32_t side = level < 3 ? 4u >> level : 1u;
        size = ImgSize{side ? side : 1, side ? side : 1};
    }
    GrTextureBltOneLevel(pixels, target->format, target->pitch, src, format, size, "DdiTextureBlt()");
}

void DdiTextureBltRect(uint32_t id, uint8_t* const* levels, uint32_t format, const uint32_t point[2],
                       const uint32_t size[2], const uint32_t* pitches, const uint32_t rect[4], uint32_t levelCount) {
    // An id that no longer exists is ignored here, whereas Texture2d would assert. If the pixels
    // cannot be brought back, the target is left untouched instead of receiving the placeholder.
    if (!GrIdPeek(GR_ID_TEXTURE, id)) return;
    CIGrTexture2dData* t = Texture2d(id);
    if (!t->storage) t->ReloadRule();
    if (!t->storage) return;
    const ImgSize  own{t->width, t->height};
    const uint32_t kind = GrImageBltRectLevels(
        const_cast<ImgLevels*>(levels), nullptr, format, ImgPoint{point[0], point[1]}, ImgSize{size[0], size[1]},
        pitches, t->storage, nullptr, t->format, ImgRect{rect[0], rect[1], rect[2], rect[3]}, own, nullptr,
        levelCount, 0);
    GrImageTraceConversion("DdiTextureBlt()", kind, t->format, format, 0);
}

void DdiTextureGetLevelInfo(uint32_t id, uint32_t size[2], uint32_t* levelCount, uint32_t* flags) {
    auto* t = GrIdGet<CIGrTexture>(GR_ID_TEXTURE, id);
    ASSERT(t);
    ImgSize s{0, 0};
    t->GetLevelInfo(&s, levelCount, flags);
    size[0] = s.width;
    size[1] = s.height;
}

ImgFormat GrTextureFormatAlternative(ImgFormat format, uint32_t n) {
    if (format >= IMG_FMT_COUNT) return IMG_FMT_NONE;
    if (n == 0) return format;
    if (n > 8) return IMG_FMT_NONE;
    // Alternative n sits in slot n - 1, as 0 means the format itself. For ARGB 8888, n = 1 gives
    // ARGB 4444 and n = 2 gives IMG_FMT_NONE. Callers should step up from 0 and stop at the first
    // IMG_FMT_NONE, because slots behind that mark are merely zero-filled.
    return kAlternatives[format].list[n - 1];
}

uint32_t DdiTextureGetFormat(uint32_t id, uint32_t alternative, uint32_t* format, uint32_t* bitsPerPixel) {
    auto* t = GrIdGet<CIGrTexture>(GR_ID_TEXTURE, id);
    ASSERT(t);
    // GetFormat may reload discarded pixels first, so this query can wait for a file. A result of
    // 0 tells the back end that the list has ended; both outputs are written in either case.
    const ImgFormat f = GrTextureFormatAlternative(t->GetFormat(), alternative);
    *format = f;
    if (f == IMG_FMT_NONE) {
        *bitsPerPixel = 0;
        return 0;
    }
    *bitsPerPixel = ImgFmtGetBits(f);
    return 1;
}

uint32_t DdiTextureGetKind(uint32_t id) {
    auto* t = GrIdGet<CIGrTexture>(GR_ID_TEXTURE, id);
    ASSERT(t);
    return t->GetKind();
}

uint32_t DdiTextureIsValid(uint32_t id) { return GrIdPeek(GR_ID_TEXTURE, id) != nullptr; }
