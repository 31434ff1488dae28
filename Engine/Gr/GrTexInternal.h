// Texture object classes and the state shared by the texture modules
// (objects, files, edits, cube textures, sheets). Engine-internal.
#pragma once
#include <cstdint>

#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Engine/Gr/GrPool.h"
#include "Engine/Gr/GrTexture.h"

struct TexOp;
struct TexLoadRequest;

// The abstract texture: an id object of kind 11 with the fields the 2-D and
// cube classes share.
class CIGrTexture : public GrIdObject {
public:
    // Normalises the flags (see GrTextureNormalizeFlags) and counts the object.
    explicit CIGrTexture(uint32_t flags);
    ~CIGrTexture() override;

    virtual void         AttachHandle(CIGrTextureRef* ref, uint32_t owner) = 0;
    virtual void         DetachHandle(CIGrTextureRef* ref) = 0;
    virtual void         DiscardPixels() {}
    virtual CIGrTexture* Clone(uint32_t flags) = 0;
    virtual void         Prepare() = 0;
    virtual void         GetLevelInfo(ImgSize* size, uint32_t* levelCount, uint32_t* flagsOut) = 0;
    virtual uint32_t     GetFlags() { return flags; }
    virtual ImgFormat    GetFormat() = 0;
    virtual uint32_t     GetKind() = 0;
    virtual uint32_t     IsReady() = 0;
    virtual uint32_t     MakeUnshared() = 0;
    virtual uint32_t     SaveToFile(const char16_t* path) = 0;

    uint32_t        width = 0;
    uint32_t        height = 0;
    TexLoadRequest* request = nullptr;
    uint32_t        flags = 0;
    ImgFormat       format = IMG_FMT_NONE;
    uint32_t        levelCount = 0;
    uint32_t        handleCount = 0;
    CIGrTextureRef* owner = nullptr;
    uint32_t        present = 0;       // pixels installed (2-D, possibly discarded since) / loaded (cube)
    uint32_t        changed = 0;       // the devices must reload the whole texture
    uint32_t        contentValid = 1;  // 0 after a failed file load: edits are ignored

protected:
    // Handle bookkeeping both kinds share: every handle holds a reference to
    // the texture, and the owner handle is remembered. RemoveHandle answers
    // how many handles are left; the caller releases the handle's reference
    // once it is done with the texture.
    void     AddHandle(CIGrTextureRef* ref, uint32_t isOwner);
    uint32_t RemoveHandle(CIGrTextureRef* ref);
};

// Link of a queued operation in one texture's queue.
struct TexOpLink {
    class CIGrTexture2dData* texture = nullptr;
    TexOp*                   prev = nullptr;
    TexOp*                   next = nullptr;
};

enum : uint32_t {
    TEX_OP_ADJUST = 1,
    TEX_OP_BLT = 3,
    TEX_OP_CLONE = 4,
    TEX_OP_REMOVE_LEVEL = 7,
    TEX_OP_UNPACK = 8,
};

struct TexOp {
    class CIGrTexture2dData* source = nullptr;  // holds one reference
    TexOpLink                sourceLink;
    TexOpLink                targetLink;
    uint32_t                 kind = 0;
    union {
        struct {
            float brightness, contrast, hue, saturation, value;
        } adjust;
        struct {
            uint32_t x, y, x0, y0, x1, y1, level, flags;
        } blt;
        uint32_t notify;
        uint32_t mode;
    } u = {};
};

class CIGrTexture2dData : public CIGrTexture {
public:
    explicit CIGrTexture2dData(uint32_t flags);
    ~CIGrTexture2dData() override;

    void         AttachHandle(CIGrTextureRef* ref, uint32_t owner) override;
    void         DetachHandle(CIGrTextureRef* ref) override;
    void         DiscardPixels() override;
    CIGrTexture* Clone(uint32_t flags) override;
    void         Prepare() override;
    void         GetLevelInfo(ImgSize* size, uint32_t* levelCount, uint32_t* flagsOut) override;
    ImgFormat    GetFormat() override;
    uint32_t     GetKind() override { return GR_TEXTURE_KIND_2D; }
    uint32_t     IsReady() override { return present && !firstOp; }
    uint32_t     MakeUnshared() override;
    uint32_t     SaveToFile(const char16_t* path) override;

    // Installs pixels (storage s or none): `available` levels in s, the
    // requested count by the level-count rule; with `adopt` the texture takes
    // s (copying and freeing it when its layout is not the library's).
    void Install(ImgLevels* s, ImgFormat fmt, const ImgSize& size, uint32_t available, uint32_t requested,
                 uint32_t adopt, uint32_t* rejected);
    // When there is no storage, the content is valid and the texture may be
    // discarded: start a reload from the file, waiting for an open read.
    void ReloadRule();
    bool IsIdle() const { return !firstOp && present; }
    bool IsRenderTarget() const { return (flags & GR_TEXTURE_RENDER_TARGET) != 0; }

    ImgLevels* storage = nullptr;
    uint32_t   dirty[4] = {0, 0, 0, 0};
    // Counts the marks of changed or dirty pixels: a writer that remembers
    // what it left in the storage knows from it whether anyone wrote since.
    uint64_t   writes = 0;
    TexOp*     firstOp = nullptr;
    TexOp*     lastOp = nullptr;
    ListLink   queuedLink;  // textures with queued operations
    ListLink   dirtyLink;   // textures with a pending dirty rectangle
};

// The object behind an HGrTexture handle.
class CIGrTextureRef : public HandleObject, public GrPooled<CIGrTextureRef> {
public:
    using CloseFn = void (*)(CIGrTextureRef* ref, void* user);
    CIGrTextureRef(CIGrTexture* texture, uint32_t owner, CloseFn onClose = nullptr, void* user = nullptr);
    ~CIGrTextureRef() override;

    CIGrTexture* texture;
    CloseFn      onClose;
    void*        user;
};

// Flags as construction normalises them.
uint32_t GrTextureNormalizeFlags(uint32_t flags);
// Null when the size is valid for pixels and files (both sides at least 4
// and powers of two), else the check's message format ("%s" = the name).
const char* GrTextureCheckSize(const ImgSize& size, bool cube);
// The one 8-byte block of the placeholder: all 0xFF, transparent black.
extern const uint8_t kGrTexturePlaceholder[8];
// Levels first..end-1 from the level above; formats without a reducer get
// zeroed levels.
void GrTextureGenerateLevels(ImgLevels* storage, ImgFormat format, const ImgSize& size, uint32_t first, uint32_t end);
// Converts one level (pixels, format, size; null pixels mean the
// placeholder) into a back end's target.
void GrTextureBltOneLevel(void* target, uint32_t targetFormat, uint32_t targetPitch, const uint8_t* pixels,
                          ImgFormat format, ImgSize size, const char* operation);

// ---------------------------------------------------------- file loading
struct TexLoadRequest {
    virtual ~TexLoadRequest();
    char16_t*       path = nullptr;
    uint32_t        keyBit = 0;
    uint32_t        lastAttempt = 0;
    CIGrTexture*    texture = nullptr;
    HandleRecord*   file = nullptr;
    struct TextureRegistry* registry = nullptr;
    HashLink        hashLink;
    ListLink        pendingLink;
    bool            inHash = false;
};

struct TextureRegistry {
    explicit TextureRegistry(bool isCube);
    Hash                                             hash;
    TList<TexLoadRequest, &TexLoadRequest::pendingLink> pending;
    uint32_t                                         frame = 0;
    bool                                             cube = false;
};

TextureRegistry* GrTexRegistry2d();
TextureRegistry* GrTexRegistryCube();
TexLoadRequest*  TexRegistryFind(TextureRegistry* r, const char16_t* path, uint32_t keyBit);
TexLoadRequest*  TexRegistryAdd(TextureRegistry* r, const char16_t* path, uint32_t keyBit, CIGrTexture* texture);
void             TexRegistryForget(TexLoadRequest* request);  // leaves the hash only
bool             TexRequestPending(const TexLoadRequest* request);
uint32_t         LoadStep(TexLoadRequest* request, uint32_t force, uint32_t* byteCounter);
void             LoadPump(TextureRegistry* registry);
void             Reload(CIGrTexture2dData* texture, uint32_t wait);
uint32_t         ForceLoad(CIGrTexture* texture);
void             SetFlags(CIGrTexture* texture, uint32_t flags);

// ---------------------------------------------------------- editing state
void     GrTexMarkChanged(CIGrTexture2dData* t);
void     GrTexMarkDirty(CIGrTexture2dData* t, const uint32_t rect[4]);
void     GrTexLeaveLists(CIGrTexture2dData* t);
void     RunPending(CIGrTexture2dData* t, uint32_t force);
void     GrTexDropAllOps(CIGrTexture2dData* t);
void     GrTexDropOpsOnDetach(CIGrTexture2dData* t);
void     GrTexCopyFrom(CIGrTexture2dData* t, CIGrTexture2dData* source);
void     GrTexQueueOp(CIGrTexture2dData* target, CIGrTexture2dData* source, TexOp* op);
// Copies caller pixels into a texture at a point (texture sheets).
void     BltPixels(CIGrTexture2dData* t, const ImgLevels* pixels, ImgFormat format, const ImgSize& size,
                   uint32_t levelCount, const ImgPoint& point, const ImgRect& rect);
