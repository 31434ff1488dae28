// Cube textures.
#include "Engine/Gr/GrCube.h"

#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrUpkeepTrace.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Img/ImgCalc.h"

constexpr uint32_t kFaces = 6;

// faces is null for a render target, for a cube whose pixels have not been installed yet and for
// one installed without pixels. GetLevelInfo, GetFormat and DdiTextureCubeBlt each have to answer
// for that case, and their answers must agree.
class CIGrTextureCube : public CIGrTexture {
public:
    explicit CIGrTextureCube(uint32_t f);
    ~CIGrTextureCube() override;

    void         AttachHandle(CIGrTextureRef* ref, uint32_t isOwner) override;
    void         DetachHandle(CIGrTextureRef* ref) override;
    CIGrTexture* Clone(uint32_t) override {
        ASSERT(!"cube textures are not cloned");
        return nullptr;
    }
    void      Prepare() override {}
    void      GetLevelInfo(ImgSize* size, uint32_t* count, uint32_t* flagsOut) override;
    ImgFormat GetFormat() override;
    uint32_t  GetKind() override { return GR_TEXTURE_KIND_CUBE; }
    // The placeholder also goes through GrCubeInstall, which sets present, so a ready cube may be
    // one whose file failed to load.
    uint32_t  IsReady() override { return present; }
    uint32_t  MakeUnshared() override { return 0; }
    uint32_t  SaveToFile(const char16_t*) override { return 0; }

    bool IsRenderTarget() const { return (flags & GR_TEXTURE_RENDER_TARGET) != 0; }

    // Indexed as faces[face][level]. The cube owns the block and frees it with a single
    // ImgMemFree.
    ImgLevels** faces = nullptr;
};

namespace {

uint32_t g_liveCubes = 0;

bool IsPalette(ImgFormat f) { return (ImgFmtGetFlags(f) & IMG_FMT_FLAG_PALETTE) != 0; }

HGrTextureCube MakeHandle(CIGrTextureRef* ref) {
    ASSERT(PropIsInteractive());
    return HandleCreate(ref, "HGrTextureCube", GR_KEY_TEXTURE);
}

// Releases the id once for a run of changes: the flag stays set until GetLevelInfo clears it, and
// further changes before that do nothing here.
void MarkChanged(CIGrTextureCube* c) {
    if (c->changed) return;
    c->changed = 1;
    GrIdRelease(GR_ID_TEXTURE, c->id);
}

}  // namespace

CIGrTextureCube::CIGrTextureCube(uint32_t f) : CIGrTexture(f) { ++g_liveCubes; }

CIGrTextureCube::~CIGrTextureCube() {
    ImgMemFree(faces);
    faces = nullptr;
    // Set when a file load had not finished in GrTextureCubeCreateFromFile; the cube owns it from
    // then on.
    delete request;
    request = nullptr;
    ASSERT(g_liveCubes != 0);
    --g_liveCubes;
}

uint32_t GrTextureCubeLiveCount() { return g_liveCubes; }

void CIGrTextureCube::AttachHandle(CIGrTextureRef* ref, uint32_t isOwner) { AddHandle(ref, isOwner); }

void CIGrTextureCube::DetachHandle(CIGrTextureRef* ref) {
    RemoveHandle(ref);
    // This may drop the last reference, so it comes last and nothing may touch the object after
    // it.
    HandleObjectRelease(this);
}

void CIGrTextureCube::GetLevelInfo(ImgSize* size, uint32_t* count, uint32_t* flagsOut) {
    // The size and level count are filled in by GrCubeInstall, so a cube still waiting for its
    // file is loaded before they are read.
    if (!present) ForceLoad(this);
    // Lets the next MarkChanged release the id again.
    changed = 0;
    // A cube without pixels reports one 4 x 4 level, which goes with the DXT1 that GetFormat gives
    // under the same condition.
    if (!faces && !IsRenderTarget()) {
        *size = ImgSize{4, 4};
        *count = 1;
    } else {
        *size = ImgSize{width, height};
        *count = levelCount;
    }
    *flagsOut = flags;
}

ImgFormat CIGrTextureCube::GetFormat() { return faces || IsRenderTarget() ? format : IMG_FMT_DXT1; }

// With adopt set the block s is taken over in every case: kept as it is, copied and freed, or just
// freed for a render target. Without adopt it is only read and stays the caller's. The cube must
// hold no faces on entry.
void GrCubeInstall(CIGrTexture* texture, ImgLevels** s, ImgFormat fmt, const ImgSize& size, uint32_t available,
                   uint32_t requested, uint32_t adopt, uint32_t* rejected) {
    ASSERT(texture->GetKind() == GR_TEXTURE_KIND_CUBE);
    auto* c = static_cast<CIGrTextureCube*>(texture);
    ASSERT(!c->faces);
    const uint32_t full = ImgCalcLevelCount(size);
    // A block can be kept only if it has the allocator's own layout for the full chain, even when
    // fewer levels are wanted.
    const bool     adoptable = adopt && s && ImgMemIsOwnLayoutCube(s, fmt, size, full);
    if (rejected) *rejected = adopt && !adoptable;
    uint32_t r = requested;
    // Say full is 9 and 4 levels are requested. With GR_TEXTURE_HONOUR_LEVELS r is 4; without it r
    // is 1 for a single-level texture and 9 otherwise. A request of 0 also takes the flags'
    // choice, and one of 12 is cut to 9 below.
    if (r == 0 || !(c->flags & GR_TEXTURE_HONOUR_LEVELS)) r = (c->flags & GR_TEXTURE_SINGLE_LEVEL) ? 1 : full;
    if (r > full) r = full;
    c->format = fmt;
    c->width = size.width;
    c->height = size.height;
    c->levelCount = r;
    // Levels that exist in the source and are wanted too. With r 9 and available 4, levels 0 to 3
    // are copied and 4 to 8 are generated further down.
    const uint32_t n = r < available ? r : available;
    if (adoptable) {
        c->faces = s;
    } else if (!s || c->IsRenderTarget()) {
        c->faces = nullptr;
        if (adopt) ImgMemFree(s);
    } else {
        c->faces = ImgMemAllocCube(fmt, size, r);
        for (uint32_t f = 0; f < kFaces; ++f)
            GrImageBltLevels(c->faces[f], nullptr, fmt, nullptr, s[f], nullptr, fmt, nullptr, size, n, 0);
        if (adopt) ImgMemFree(s);
    }
    // An adopted block is completed here as well; it has room because its layout was checked for
    // the full chain. With no level available there is nothing to build from.
    if (c->faces && available > 0 && available < r)
        for (uint32_t f = 0; f < kFaces; ++f) GrTextureGenerateLevels(c->faces[f], fmt, size, available, r);
    c->present = 1;
    MarkChanged(c);
}

void GrCubeInstallPlaceholder(CIGrTexture* texture) {
    auto* c = static_cast<CIGrTextureCube*>(texture);
    const ImgSize four{4, 4};
    ImgLevels**   block = ImgMemAllocCube(IMG_FMT_DXT1, four, 1);
    for (uint32_t f = 0; f < kFaces; ++f) memcpy(block[f][0], kGrTexturePlaceholder, sizeof(kGrTexturePlaceholder));
    // GrCubeInstall asserts that the cube has no faces, so the old ones go first.
    ImgMemFree(c->faces);
    c->faces = nullptr;
    // Adopt is 0, so the faces are copied and the block is freed here. Requesting 0 levels lets
    // the cube's flags choose the count.
    GrCubeInstall(c, block, IMG_FMT_DXT1, four, 1, 0, 0, nullptr);
    ImgMemFree(block);
}

HGrTextureCube GrTextureCubeCreate(ImgLevels** faces, ImgFormat format, const ImgSize& size, uint32_t levelCount,
                                   uint32_t flags) {
    ASSERT(faces);
    ASSERT(format <= 22 && !IsPalette(format));
    ASSERT(!GrTextureCheckSize(size, true) && size.width == size.height);
    ASSERT(levelCount != 0);
    ASSERT(!(flags & GR_TEXTURE_EDITABLE));
    auto*    c = new CIGrTextureCube(flags);
    uint32_t rejected = 0;
    GrCubeInstall(c, faces, format, size, levelCount, levelCount, flags & GR_TEXTURE_ADOPT, &rejected);
    // A rejected transfer is no failure: the pixels were copied and the caller's block was freed,
    // so the caller must not use it again either way.
    if (rejected)
        GrTrace("GrTextureCubeCreate(): Transfer of cube texture ownership rejected (%ux%u, %u levels)", size.width,
                size.height, levelCount);
    return MakeHandle(new CIGrTextureRef(c, 1));
}

HGrTextureCube GrTextureCubeCreateFromFile(const char16_t* path, uint32_t flags) {
    ASSERT(path);
    ASSERT(!(flags & (GR_TEXTURE_CURSOR | GR_TEXTURE_ADOPT | GR_TEXTURE_EDITABLE)));
    TextureRegistry* reg = GrTexRegistryCube();
    // One path can be registered twice, once as a single level and once with its chain, because
    // the two loads give different textures.
    const uint32_t   keyBit = (flags & GR_TEXTURE_SINGLE_LEVEL) ? 0 : 1;
    TexLoadRequest*  q = TexRegistryFind(reg, path, keyBit);
    const bool       fresh = !q;
    CIGrTextureCube* c;
    if (q) {
        c = static_cast<CIGrTextureCube*>(q->texture);
        SetFlags(c, flags);
    } else {
        c = new CIGrTextureCube(flags);
        q = TexRegistryAdd(reg, path, keyBit, c);
    }
    // A cube that already has an owning reference shares it; otherwise a new one is made.
    HGrTextureCube handle = MakeHandle(c->owner ? c->owner : new CIGrTextureRef(c, 1));
    // A request found in the registry was started by an earlier call. For a new one, a true
    // LoadStep hands the request to the cube, which deletes it in its destructor; a false one ends
    // it here.
    if (fresh) {
        if (LoadStep(q, 0, nullptr)) {
            ASSERT(!c->request);
            c->request = q;
        } else {
            delete q;
        }
    }
    return handle;
}

void GrTextureCubeUpdate() {
    GrUpkeepNote("GrTextureCubeUpdate");
    LoadPump(GrTexRegistryCube());
}

void DdiTextureCubeBlt(uint32_t id, uint32_t face, const DdiTextureCubeLevel* target) {
    auto* t = GrIdGet<CIGrTexture>(GR_ID_TEXTURE, id);
    ASSERT(t);
    ASSERT(t->GetKind() == GR_TEXTURE_KIND_CUBE);
    auto* c = static_cast<CIGrTextureCube*>(t);
    ASSERT(!c->IsRenderTarget());
    ASSERT(face < kFaces);
    const uint32_t level = target->level;
    const uint8_t* src = nullptr;
    ImgFormat      format = IMG_FMT_NONE;
    ImgSize        size;
    if (c->faces) {
        ASSERT(level < c->levelCount);
        src = c->faces[face][level];
        format = c->format;
        size = ImgCalcLevelSize(ImgSize{c->width, c->height}, level);
    } else {
        // Sides for the pixel-less cube are 4, 2 and 1 for levels 0 to 2, then 1. The test keeps
        // the shift count small, since a shift by 32 or more is undefined. The source stays null
        // with no format.
        const uint32_t side = level < 3 ? 4u >> level : 1u;
        size = ImgSize{side ? side : 1, side ? side : 1};
    }
    GrTextureBltOneLevel(target->pixels, target->format, target->pitch, src, format, size, "DdiTextureCubeBlt()");
}

HGrTextureCube GrTexCreateSolidCube(uint32_t color, uint32_t flags) { return GrBuildColorCubeTexture(color, flags); }
