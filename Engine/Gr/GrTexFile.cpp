// Texture files: textures shared by (path, single-level flag) through a
// registry, loaded at once when the file can be read and otherwise a little
// every frame while content files arrive; the placeholder meanwhile.
#include <cstddef>
#include <cstdio>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrCube.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexInternal.h"

namespace {

// Frames between two attempts on the same request, counted in LoadPump calls.
constexpr uint32_t kRetryFrames = 10;
// Checked after each load, so one file may exceed it: a 200000-byte file is read whole and then
// ends the frame's loading.
constexpr uint32_t kFrameBytes = 65536;

// Measures the link's offset on raw, suitably aligned bytes. No request is constructed and only
// addresses are taken.
uint32_t HashLinkOffset() {
    static const uint32_t offset = [] {
        alignas(TexLoadRequest) unsigned char probe[sizeof(TexLoadRequest)];
        auto* r = reinterpret_cast<TexLoadRequest*>(probe);
        return uint32_t(reinterpret_cast<uintptr_t>(&r->hashLink) - reinterpret_cast<uintptr_t>(r));
    }();
    return offset;
}

// The key bit flips the lowest hash bit, so the single-level and full-chain versions of one path
// hash differently.
uint32_t KeyHash(const char16_t* path, uint32_t keyBit) { return StrHash(path) ^ keyBit; }

void Unlink(ListLink* link) {
    if (!ListLinkIsLinked(link)) return;
    ListLinkUnlink(link);
    ListLinkInit(link);
}

// The name a load failure shows: the content-file id when the path encodes
// one, else the path (as 8-bit text).
void ShownName(const char16_t* path, char* out, uint32_t n) {
    if (const uint32_t id = FileIdFromName(path)) {
        // Width 8 includes the 0x prefix, so id 0x1234 shows as 0x001234. The longest id takes 10
        // characters plus the terminator, which is the 11 used as the cap.
        snprintf(out, n < 11 ? n : 11, "%#08x", id);
        return;
    }
    uint32_t i = 0;
    for (; path[i] && i + 1 < n; ++i) out[i] = path[i] < 0x80 ? char(path[i]) : '?';
    out[i] = 0;
}

// The message is a format string with exactly one %s, for the shown name.
void Fail(TexLoadRequest* q, const char* message) {
    char name[260];
    ShownName(q->path, name, sizeof(name));
    char text[400];
    snprintf(text, sizeof(text), message, name);
    LogMsgA(LOG_LEVEL_ERROR, "%s", text);
    // A failed load is final until a reload asks again: the pump does not
    // keep a request whose file is gone.
    Unlink(&q->pendingLink);
    // ProcessBlt, ProcessAdjust and the other edits return early on this flag.
    q->texture->contentValid = 0;
    if (q->registry->cube) {
        GrCubeInstallPlaceholder(q->texture);
        return;
    }
    auto*         t = static_cast<CIGrTexture2dData*>(q->texture);
    const ImgSize four{4, 4};
    ImgLevels*    block = ImgMemAlloc(IMG_FMT_DXT1, four, 1, nullptr);
    memcpy(block[0], kGrTexturePlaceholder, sizeof(kGrTexturePlaceholder));
    ImgMemFree(t->storage);
    t->storage = nullptr;
    t->Install(block, IMG_FMT_DXT1, four, 1, 0, 0, nullptr);
    // The block is still owned here after this Install call, whereas LoadStep hands its decoded
    // storage over and does not free it.
    ImgMemFree(block);
}

}  // namespace

TextureRegistry::TextureRegistry(bool isCube) : cube(isCube) { HashInit(&hash, HashLinkOffset(), 64); }

TextureRegistry* GrTexRegistry2d() {
    static TextureRegistry r(false);
    return &r;
}

TextureRegistry* GrTexRegistryCube() {
    static TextureRegistry r(true);
    return &r;
}

// Leaves the hash and the pending list while the object is still whole, then closes the file and
// frees the path, both of which it owns.
TexLoadRequest::~TexLoadRequest() {
    if (inHash) HashRemove(&registry->hash, this);
    Unlink(&pendingLink);
    if (file) HandleClose(file);
    MemFree(path);
}

TexLoadRequest* TexRegistryFind(TextureRegistry* r, const char16_t* path, uint32_t keyBit) {
    return HashFind<TexLoadRequest>(&r->hash, KeyHash(path, keyBit), [&](TexLoadRequest* q) {
        // Different keys can share a hash, so the key bit and the path are both compared.
        return q->keyBit == keyBit && StrCompareNI(q->path, path, 0xFFFFFFFFu) == 0;
    });
}

// The new request belongs to the caller. It keeps a plain pointer to the texture and takes no
// reference here.
TexLoadRequest* TexRegistryAdd(TextureRegistry* r, const char16_t* path, uint32_t keyBit, CIGrTexture* texture) {
    auto* q = new TexLoadRequest();
    q->path = StrClone(path);
    q->keyBit = keyBit;
    // Counts creation as an attempt: a request made at frame 100 is first pumped at frame 110.
    q->lastAttempt = r->frame;
    q->texture = texture;
    q->registry = r;
    HashAdd(&r->hash, q, KeyHash(path, keyBit));
    q->inHash = true;
    r->pending.PushBack(q);
    return q;
}

// The request stays on the pending list, so its load goes on. Clearing inHash keeps the destructor
// from removing it a second time.
void TexRegistryForget(TexLoadRequest* q) {
    if (!q->inHash) return;
    HashRemove(&q->registry->hash, q);
    q->inHash = false;
}

bool TexRequestPending(const TexLoadRequest* q) { return ListLinkIsLinked(&q->pendingLink); }

// Returns 0 just when the file cannot be opened and its path encodes no content id. An undecodable
// file installs the placeholder and still returns 1, as does a file not yet available.
uint32_t LoadStep(TexLoadRequest* q, uint32_t force, uint32_t* byteCounter) {
    if (!TexRequestPending(q)) return 1;
    const bool cube = q->registry->cube;
    if (!q->file) {
        // Read-only: a reader never takes write access, so it shares the file
        // with other readers instead of locking them out.
        q->file = FileOpen(q->path, FILE_FLAG_READ | FILE_FLAG_READ_ONLY, nullptr);
        if (!q->file) {
            if (FileIdFromName(q->path)) return 1;  // a content file still to come
            GrPictureNoteChange();  // the texture draws as missing now
            Fail(q, cube ? "Cube texture '%s' file not found" : "Texture '%s' file not found");
            return 0;
        }
        Unlink(&q->pendingLink);
        q->registry->pending.PushBack(q);
    }
    if (!force && !FileIsAvailable(q->file)) return 1;
    uint32_t bytes = 0;
    void*    data = FileReadAll(q->file, &bytes);
    if (byteCounter) *byteCounter += bytes;
    ImgFormat   format = IMG_FMT_NONE;
    ImgSize     size{0, 0};
    uint32_t    levels = 0;
    ImgLevels*  storage = nullptr;
    ImgLevels** faces = nullptr;
    uint32_t    r;
    if (cube) {
        r = GrImageDecodeCube(bytes, data, &faces, &format, &size, &levels);
        ASSERT((r == 1) == (faces != nullptr));
    } else {
        r = GrImageDecode(bytes, data, &storage, nullptr, &format, &size, &levels);
        ASSERT((r == 1) == (storage != nullptr));
    }
    FileFreeData(q->file, data);
    HandleClose(q->file);
    q->file = nullptr;
    // Taken off the list before anything is installed, so TexRequestPending already reports the
    // load as finished.
    Unlink(&q->pendingLink);
    // The texture arrived (or failed): the picture changes. The request may
    // be released by what follows, so nothing reads it after this function.
    GrPictureNoteChange();

    const char* error = nullptr;
    if (!r) {
        error = cube ? "Cube texture '%s' format unrecognized" : "Texture '%s' format unrecognized";
    } else {
        error = GrTextureCheckSize(size, cube);
        // Cube faces are square: a back end sizes every face by one side.
        if (!error && cube && size.width != size.height) error = "Cube texture '%s' faces not square";
    }
    if (error) {
        // Storage and faces both start as null and at most one is filled, so one pair of calls
        // covers the 2D and cube cases.
        ImgMemFree(storage);
        ImgMemFree(faces);
        Fail(q, error);
        return 1;
    }
    uint32_t rejected = 0;
    if (cube) {
        GrCubeInstall(q->texture, faces, format, size, levels, levels, 1, &rejected);
    } else {
        static_cast<CIGrTexture2dData*>(q->texture)->Install(storage, format, size, levels, levels, 1, &rejected);
    }
    ASSERT(!rejected);
    return 1;
}

void LoadPump(TextureRegistry* registry) {
    ++registry->frame;
    uint32_t bytes = 0;
    while (TexLoadRequest* q = registry->pending.Head()) {
        // The unsigned difference stays right when the frame counter wraps: frame 3 minus attempt
        // 0xFFFFFFFE is 5.
        if (registry->frame - q->lastAttempt < kRetryFrames) break;
        // A request met again in the same call has age 0 and ends the loop, so none is tried twice
        // in a frame.
        q->lastAttempt = registry->frame;
        Unlink(&q->pendingLink);
        registry->pending.PushBack(q);
        LoadStep(q, 0, &bytes);  // may release q
        if (bytes >= kFrameBytes) break;
    }
}

// Merges the flags of a new user into a shared texture. Flags are added and not taken away, except
// for discardable, which gives way once someone needs the pixels kept.
void SetFlags(CIGrTexture* texture, uint32_t flags) {
    if (texture->GetKind() == GR_TEXTURE_KIND_2D && (texture->flags & GR_TEXTURE_DISCARDABLE) &&
        (flags & (GR_TEXTURE_KEEP_PIXELS | GR_TEXTURE_EDITABLE))) {
        auto* t = static_cast<CIGrTexture2dData*>(texture);
        if (t->contentValid && !t->storage) Reload(t, 0);
        t->flags &= ~GR_TEXTURE_DISCARDABLE;
    }
    texture->flags |= flags & ~GR_TEXTURE_ADOPT;
    // Edited pixels cannot be read back from the file, so they have to stay in memory.
    if (texture->flags & GR_TEXTURE_EDITABLE) texture->flags |= GR_TEXTURE_KEEP_PIXELS;
}

void Reload(CIGrTexture2dData* t, uint32_t wait) {
    ASSERT(t->request);
    // With present cleared, Runnable holds back the queued operations on t, apart from a clone
    // into it.
    t->present = 0;
    TexLoadRequest* q = t->request;
    Unlink(&q->pendingLink);
    q->registry->pending.PushBack(q);
    if (wait) {
        ForceLoad(t);
        char name[260];
        ShownName(q->path, name, sizeof(name));
        GrTrace("CIGrTexture2dData::Reload() Forcing reload of texture data from file '%s'", name);
    }
}

// A result of 1 means that a step was made, not that good pixels arrived. The step closes the
// file, so a repeated call returns 0 and the retry in RunPending cannot spin.
uint32_t ForceLoad(CIGrTexture* t) {
    TexLoadRequest* q = t->request;
    if (!q || !q->file || t->present) return 0;
    LoadStep(q, 1, nullptr);
    return 1;
}

HGrTexture GrTextureCreateFromFile(const char16_t* path, uint32_t flags) {
    ASSERT(path);
    ASSERT(!(flags & GR_TEXTURE_ADOPT));
    TextureRegistry* reg = GrTexRegistry2d();
    const uint32_t   keyBit = (flags & GR_TEXTURE_SINGLE_LEVEL) ? 0 : 1;
    TexLoadRequest*  q = TexRegistryFind(reg, path, keyBit);
    CIGrTexture2dData* t;
    const bool         fresh = !q;
    if (q) {
        t = static_cast<CIGrTexture2dData*>(q->texture);
        SetFlags(t, flags);
    } else {
        t = new CIGrTexture2dData(flags);
        q = TexRegistryAdd(reg, path, keyBit, t);
    }
    CIGrTextureRef* ref;
    // An editable handle gets its own handle object, which lets Editable tell the sharers apart
    // and clone for one of them. Other handles share the texture's owner object when there is one.
    if (flags & GR_TEXTURE_EDITABLE) {
        ref = new CIGrTextureRef(t, 0);
    } else {
        ref = t->owner ? t->owner : new CIGrTextureRef(t, 1);
    }
    HGrTexture handle = GrTextureRefMakeHandle(ref);
    if (fresh) {
        if (LoadStep(q, 0, nullptr)) {
            ASSERT(!t->request);
            // Attached after the first step, so nothing during that step could free q through the
            // texture.
            t->request = q;
        } else {
            // Deleting the request removes its registry entry, so a later create with this path
            // tries the file again.
            delete q;
        }
    }
    return handle;
}
