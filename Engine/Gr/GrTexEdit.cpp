// Texture editing: rectangle copies, colour adjustment, unpacking and level
// removal, applied at once or queued on the textures involved; copy-on-write
// between handle objects; changes reported to the devices as whole-texture
// releases or dirty rectangles; the end-of-frame pump.
#include <cmath>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrUpkeepTrace.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Img/ImgAdj.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgSample.h"
#include "Engine/Img/ImgUnpack.h"

namespace {

using TexList = TList<CIGrTexture2dData, &CIGrTexture2dData::queuedLink>;
using DirtyList = TList<CIGrTexture2dData, &CIGrTexture2dData::dirtyLink>;

// Compared with g_work, which collects a cost per edit: adjustments and unpacks add 1, and flagged
// copies add 1 or 10. Six large flagged copies therefore use up 60, and further edits queue until
// GrTextureResetWork.
constexpr uint32_t kDefaultBudget = 60;

// Textures with operations waiting, linked through queuedLink. A texture appears once however many
// operations it has, and it counts both as a target and as a source.
TexList& Queued() {
    static TexList list;
    return list;
}
DirtyList& Dirty() {
    static DirtyList list;
    return list;
}
uint32_t g_work = 0;
uint32_t g_budget = kDefaultBudget;
uint32_t g_clones = 0;

// Reinitialising the link makes the linked test false again, so a second call on the same link
// does nothing.
void Unlink(ListLink* link) {
    if (!ListLinkIsLinked(link)) return;
    ListLinkUnlink(link);
    ListLinkInit(link);
}

// An operation sits in two queues at once, its target's and its source's, with a separate link for
// each. Everything that is not the target gets the source link, so t must be one of the two, and
// the two must differ.
TexOpLink& LinkIn(TexOp* op, const CIGrTexture2dData* t) {
    return op->targetLink.texture == t ? op->targetLink : op->sourceLink;
}

// The link passed in must be the one op uses for t. The old tail may know t as target or as
// source, so its side is looked up with LinkIn before it is chained.
void Append(CIGrTexture2dData* t, TexOp* op, TexOpLink* link) {
    link->texture = t;
    link->prev = t->lastOp;
    link->next = nullptr;
    if (t->lastOp) {
        LinkIn(t->lastOp, t).next = op;
    } else {
        t->firstOp = op;
    }
    t->lastOp = op;
    // Moves t to the back of the queued list even when it was already there.
    Unlink(&t->queuedLink);
    Queued().PushBack(t);
}

// Both neighbours are patched before the link is cleared, since clearing erases prev and next.
// Each neighbour is reached through its own link for t, which may be on the other side from this
// one.
void Remove(CIGrTexture2dData* t, TexOp* op) {
    TexOpLink& l = LinkIn(op, t);
    if (l.prev) {
        LinkIn(l.prev, t).next = l.next;
    } else {
        t->firstOp = l.next;
    }
    if (l.next) {
        LinkIn(l.next, t).prev = l.prev;
    } else {
        t->lastOp = l.prev;
    }
    l = TexOpLink{};
    if (!t->firstOp) Unlink(&t->queuedLink);
}

// Takes an operation out of both queues and frees it, releasing its source.
void Drop(TexOp* op) {
    // Both pointers are read first because Remove resets the links that hold them. Clearing the
    // target link does not upset the second Remove: LinkIn no longer finds a target match and
    // returns the source link.
    CIGrTexture2dData* target = op->targetLink.texture;
    CIGrTexture2dData* source = op->source;
    if (target) Remove(target, op);
    if (source) Remove(source, op);
    delete op;
    // Released last: this may be the final reference, and by now neither the queue nor the
    // operation points at the source.
    if (source) HandleObjectRelease(source);
}

// An operation may run for t when it heads t's queue and t's pixels are present. The target of a
// clone is exempt, because GrTexCopyFrom creates its contents and sets present itself.
bool Runnable(TexOp* op, CIGrTexture2dData* t) {
    if (t->firstOp != op) return false;
    return t->present || (op->kind == TEX_OP_CLONE && op->targetLink.texture == t);
}

CIGrTexture2dData* Editable(HGrTexture handle);

// Smallest side a level may shrink to in ProcessRemoveLevel: 4 texels for block formats, otherwise
// 1.
uint32_t BlockSide(ImgFormat f) { return (ImgFmtGetFlags(f) & IMG_FMT_FLAG_BLOCKS) ? 4 : 1; }

void WholeDirty(CIGrTexture2dData* t) {
    const uint32_t r[4] = {0, 0, t->width, t->height};
    GrTexMarkDirty(t, r);
}

// Copies a rectangle of one source level to (px, py) in the target's top level and carries it down
// the level chain. Corners are x0, y0 inclusive and x1, y1 exclusive. They may lie far outside
// either texture, since they are clipped here against the sizes at the time of running.
void ProcessBlt(CIGrTexture2dData* t, CIGrTexture2dData* s, uint32_t px, uint32_t py, uint32_t x0, uint32_t y0,
                uint32_t x1, uint32_t y1, uint32_t level, uint32_t flags) {
    if (!t->contentValid) return;
    ASSERT(t->present);
    bool allocated = false;
    // Target pixels are allocated on the first write.
    if (!t->storage) {
        const ImgSize size{t->width, t->height};
        t->storage = ImgMemAlloc(t->format, size, t->levelCount, nullptr);
        // The size test uses the rectangle before clipping, so the 0xFFFFFFFF corners from
        // GrTextureBlt also take the clearing path. Texels that the copy does not reach then read
        // as zero.
        if (x1 - x0 != t->width || y1 - y0 != t->height) {
            for (uint32_t i = 0; i < t->levelCount; ++i)
                memset(t->storage[i], 0, ImgCalcLevelBytes(t->format, size, i));
        }
        allocated = true;
    }
    ASSERT(t->flags & GR_TEXTURE_EDITABLE);
    ASSERT(!t->IsRenderTarget());
    ASSERT(s->storage && s->present);
    if (!s->contentValid) return;
    if (t->levelCount == 0 || level >= s->levelCount) {
        LogMsgA(LOG_LEVEL_ERROR, "ProcessBlt(): Level offset beyond available level data");
        return;
    }
    const ImgSize T{t->width ? t->width : 1, t->height ? t->height : 1};
    const ImgSize S = ImgCalcLevelSize(ImgSize{s->width, s->height}, level);
    // The position is clamped before the subtractions below, which are unsigned and would wrap if
    // px exceeded T.width.
    px = px < T.width ? px : T.width;
    py = py < T.height ? py : T.height;
    x1 = x1 < S.width ? x1 : S.width;
    y1 = y1 < S.height ? y1 : S.height;
    // Limits the rectangle to the room right of px. With T.width 64, px 48, x0 8 and x1 40, the
    // limit is 64 - 48 + 8 = 24, so 16 columns are copied.
    x1 = x1 < T.width - px + x0 ? x1 : T.width - px + x0;
    y1 = y1 < T.height - py + y0 ? y1 : T.height - py + y0;
    if (x0 >= x1 || y0 >= y1) {
        LogMsgA(LOG_LEVEL_ERROR, "ProcessBlt(): Rectangle entirely outside bounds");
        return;
    }
    // Levels that can be copied directly. A target with 7 levels and a source with 7 read from
    // level 2 give n = 5, and the last two are generated.
    const uint32_t avail = s->levelCount - level;
    const uint32_t n = t->levelCount < avail ? t->levelCount : avail;
    if (n == 1 && t->levelCount > 1) GrTrace("ProcessBlt(): Mip level generation required");
    uint32_t steps;
    // Whole-level copy. The position needs no test of its own: with equal sizes and x0 = 0, a px
    // of 8 would have clipped x1 to 8 below S.width, and the comparison would fail.
    if (T.width == S.width && T.height == S.height && x0 == 0 && y0 == 0 && x1 == S.width && y1 == S.height) {
        steps = GrImageBltLevels(t->storage, nullptr, t->format, nullptr, s->storage + level, nullptr, s->format,
                                 nullptr, S, n, flags);
        GrTextureGenerateLevels(t->storage, t->format, T, n, t->levelCount);
    } else {
        // The rectangle travels down as many levels as the source has from
        // `level` on; the target's levels below those follow from the last.
        steps = GrImageBltRectLevels(t->storage, nullptr, t->format, ImgPoint{px, py}, T, nullptr,
                                     s->storage + level, nullptr, s->format, ImgRect{x0, y0, x1, y1}, S, nullptr, n,
                                     flags);
        GrTextureGenerateLevels(t->storage, t->format, T, n, t->levelCount);
    }
    GrImageTraceConversion("ProcessBlt()", steps, s->format, t->format, flags);
    // Fresh storage has no earlier contents to patch, so the whole texture is announced. Otherwise
    // the rectangle is given in target coordinates, with its size taken after clipping.
    if (allocated) {
        GrTexMarkChanged(t);
    } else if (level == 0) {
        const uint32_t r[4] = {px, py, px + x1 - x0, py + y1 - y0};
        GrTexMarkDirty(t, r);
    } else {
        WholeDirty(t);
    }
    // Copies without flag bit 0 cost nothing against the budget. The cost goes by the source's
    // full size, not by the rectangle or level copied.
    if (flags & 1) g_work += (s->width > 64 || s->height > 64) ? 10 : 1;
}

void ProcessAdjust(CIGrTexture2dData* t, float b, float c, float h, float s, float v) {
    if (!t->contentValid) return;
    ASSERT(t->flags & GR_TEXTURE_EDITABLE);
    ASSERT(!t->IsRenderTarget());
    if (!t->storage) return;  // never written: nothing to adjust
    ImgColorMatrix m;
    ImgColorMatrixIdentity(&m);
    // Neutral values (brightness 0, contrast 1, hue 0, saturation 1, value 1) add nothing to the
    // matrix. Brightness and contrast go in before hue, saturation and value.
    if (b != 0.0f || c != 1.0f) ImgColorMatrixBrightnessContrast(&m, b, c);
    if (h != 0.0f || s != 1.0f || v != 1.0f) ImgColorMatrixHsv(&m, h, s, v);
    ImgAdjLevels(t->storage, t->format, ImgSize{t->width, t->height}, t->levelCount, &m);
    WholeDirty(t);
    ++g_work;
}

void ProcessUnpack(CIGrTexture2dData* t, uint32_t mode) {
    if (!t->contentValid) return;
    ASSERT(t->flags & GR_TEXTURE_EDITABLE);
    ASSERT(!t->IsRenderTarget());
    if (!t->storage) return;
    ImgUnpackLevels(t->storage, t->format, ImgSize{t->width, t->height}, t->levelCount, mode);
    WholeDirty(t);
    ++g_work;
}

// Drops the largest level, so the next one becomes the top.
void ProcessRemoveLevel(CIGrTexture2dData* t, uint32_t notify) {
    if (!t->contentValid) return;
    ASSERT(t->flags & GR_TEXTURE_EDITABLE);
    ASSERT(!t->IsRenderTarget());
    const uint32_t b = BlockSide(t->format);
    // Stops as soon as either side has reached the block side. A 16x8 block-format texture can go
    // to 8x4, but no further, because its height is then 4.
    if (t->levelCount > 1 && t->width != b && t->height != b) {
        // Count and size are updated first because ImgMemRelevel is given the new ones. Without
        // storage, these fields are all that changes.
        --t->levelCount;
        t->width = t->width > 1 ? t->width / 2 : 1;
        t->height = t->height > 1 ? t->height / 2 : 1;
        if (t->storage) t->storage = ImgMemRelevel(t->storage, t->format, ImgSize{t->width, t->height}, t->levelCount);
        if (notify) GrTexMarkChanged(t);
    } else {
        LogMsgA(LOG_LEVEL_ERROR, "ProcessRemoveLevel(): Attempted to remove last level");
    }
}

// Checks neither queue order nor presence; RunPending has established both for target and source.
void Execute(TexOp* p) {
    CIGrTexture2dData* t = p->targetLink.texture;
    switch (p->kind) {
    case TEX_OP_ADJUST:
        ProcessAdjust(t, p->u.adjust.brightness, p->u.adjust.contrast, p->u.adjust.hue, p->u.adjust.saturation,
                      p->u.adjust.value);
        break;
    case TEX_OP_BLT:
        ProcessBlt(t, p->source, p->u.blt.x, p->u.blt.y, p->u.blt.x0, p->u.blt.y0, p->u.blt.x1, p->u.blt.y1,
                   p->u.blt.level, p->u.blt.flags);
        break;
    case TEX_OP_CLONE: GrTexCopyFrom(t, p->source); break;
    case TEX_OP_REMOVE_LEVEL: ProcessRemoveLevel(t, p->u.notify); break;
    case TEX_OP_UNPACK: ProcessUnpack(t, p->u.mode); break;
    default: FATAL("unknown texture operation %u", p->kind);
    }
}

// The handle's texture, made private to the handle's object when other
// handle objects share it (copy-on-write).
CIGrTexture2dData* Editable(HGrTexture handle) {
    CIGrTextureRef* ref = GrTextureRefFromHandle(handle);
    ASSERT(ref->texture->GetKind() == GR_TEXTURE_KIND_2D);
    if (!ref->texture->MakeUnshared()) {
        CIGrTexture* old = ref->texture;
        // Keeps the old texture alive across DetachHandle, since Clone still has to read it or
        // queue an operation on it.
        HandleObjectAddRef(old);
        old->DetachHandle(ref);
        CIGrTexture* clone = old->Clone(old->flags);
        ref->texture = clone;
        clone->AttachHandle(ref, 0);
        HandleObjectRelease(old);
        ++g_clones;
    }
    auto* t = static_cast<CIGrTexture2dData*>(ref->texture);
    ASSERT(t->flags & GR_TEXTURE_EDITABLE);
    return t;
}

CIGrTexture2dData* Source2d(HGrTexture handle) {
    CIGrTexture* s = GrTextureFromHandle(handle);
    ASSERT(s->GetKind() == GR_TEXTURE_KIND_2D);
    return static_cast<CIGrTexture2dData*>(s);
}

}  // namespace

// ------------------------------------------------------------ change marks

void GrTexMarkChanged(CIGrTexture2dData* t) {
    // The write count rises on every call, but the id is released once until changed is cleared. A
    // whole release covers any partial rectangle, so the texture leaves the dirty list.
    ++t->writes;
    if (t->changed) return;
    t->changed = 1;
    Unlink(&t->dirtyLink);
    GrIdRelease(GR_ID_TEXTURE, t->id);
}

// The rectangle is left, top, right, bottom, with the last two exclusive. Later marks grow it to
// the enclosing box: {0,0,8,8} and then {32,16,40,24} give {0,0,40,24}. Nothing is recorded while
// a whole release stands.
void GrTexMarkDirty(CIGrTexture2dData* t, const uint32_t rect[4]) {
    ++t->writes;
    if (t->changed) return;
    if (ListLinkIsLinked(&t->dirtyLink)) {
        if (rect[0] < t->dirty[0]) t->dirty[0] = rect[0];
        if (rect[1] < t->dirty[1]) t->dirty[1] = rect[1];
        if (rect[2] > t->dirty[2]) t->dirty[2] = rect[2];
        if (rect[3] > t->dirty[3]) t->dirty[3] = rect[3];
        return;
    }
    memcpy(t->dirty, rect, sizeof(t->dirty));
    Dirty().PushBack(t);
}

// Both links are embedded in the texture, so it has to leave the lists before its memory goes
// away.
void GrTexLeaveLists(CIGrTexture2dData* t) {
    Unlink(&t->queuedLink);
    Unlink(&t->dirtyLink);
}

void GrTextureFlushDirty() {
    GrUpkeepNote("GrTextureFlushDirty");
    while (CIGrTexture2dData* t = Dirty().Head()) {
        // Unlinked before the notice goes out, so a mark made during it starts a new rectangle
        // instead of growing the one being reported.
        Unlink(&t->dirtyLink);
        GrIdNotifyTextureRect(t->id, t->dirty);
    }
}

// ------------------------------------------------------------------ queues

void GrTexQueueOp(CIGrTexture2dData* target, CIGrTexture2dData* source, TexOp* op) {
    // The operation takes ownership of a reference to the source, given back in Drop, but none to
    // the target. Source and target must differ, or both links would belong to one queue and
    // LinkIn could not tell them apart.
    ASSERT(target && target != source);
    ASSERT(!target->IsRenderTarget() && !(source && source->IsRenderTarget()));
    if (source) {
        HandleObjectAddRef(source);
        op->source = source;
        Append(source, op, &op->sourceLink);
    }
    Append(target, op, &op->targetLink);
    // The target is marked when the edit is queued, not when it finally runs.
    GrTexMarkChanged(target);
}

// Runs t's operations from the front while each one also heads the other texture's queue. This
// keeps the order in which edits were requested: if B is copied to A and then adjusted, the
// adjustment waits behind the copy in B's queue, so A receives the unadjusted pixels. With force
// set, the budget is ignored.
void RunPending(CIGrTexture2dData* t, uint32_t force) {
    if (!t->firstOp || !Runnable(t->firstOp, t)) return;
    if (!force && g_work >= g_budget) return;
    // Dropping an operation that reads t releases a reference to t, which could be the last one
    // while the loop still uses it.
    HandleObjectAddRef(t);
    while (TexOp* p = t->firstOp) {
        // Tested between operations, so a single one may overshoot the budget.
        if (!force && g_work >= g_budget) break;
        if (!Runnable(p, t)) break;
        // The other texture involved, or null for edits that need just one.
        CIGrTexture2dData* q = p->targetLink.texture == t ? p->source : p->targetLink.texture;
        if (q && !Runnable(p, q)) {
            if (force && ForceLoad(q)) continue;  // the load may have run p already: look again
            break;
        }
        // Drop gives back the operation's reference to its source, and q is still needed for the
        // recursive call below.
        if (q) HandleObjectAddRef(q);
        ASSERT(p->targetLink.texture->firstOp == p && (!p->source || p->source->firstOp == p));
        Execute(p);
        Drop(p);
        if (q) {
            // Finishing this operation may have brought the next one in q's queue to the front, so
            // q gets its turn at once.
            RunPending(q, force);
            HandleObjectRelease(q);
        }
    }
    if (!t->firstOp) Unlink(&t->queuedLink);
    HandleObjectRelease(t);
}

// Operations that read t go too, which also takes them out of their targets' queues.
void GrTexDropAllOps(CIGrTexture2dData* t) {
    while (TexOp* op = t->firstOp) Drop(op);
}

// Works back from the newest operation. It drops writes to t, and reads of t whose target has no
// handles left and nothing queued later. It stops at the first read still wanted, because that
// read depends on the earlier writes to t, which must stay.
void GrTexDropOpsOnDetach(CIGrTexture2dData* t) {
    while (TexOp* op = t->lastOp) {
        CIGrTexture2dData* target = op->targetLink.texture;
        if (target != t && !(target->handleCount == 0 && target->lastOp == op)) break;
        Drop(op);
    }
}

void GrTexCopyFrom(CIGrTexture2dData* t, CIGrTexture2dData* s) {
    ASSERT(t->flags & GR_TEXTURE_EDITABLE);
    ASSERT(!t->IsRenderTarget());
    ImgMemFree(t->storage);
    t->storage = nullptr;
    t->width = s->width;
    t->height = s->height;
    t->format = s->format;
    const ImgSize size{t->width, t->height};
    // The level count follows from the size, not from the source. A 64x64 source with one level
    // gives a 7-level copy whose lower six are generated, unless t is single-level.
    t->levelCount = (t->flags & GR_TEXTURE_SINGLE_LEVEL) ? 1 : ImgCalcLevelCount(size);
    t->contentValid = s->contentValid;
    if (s->storage) {
        t->storage = ImgMemAlloc(t->format, size, t->levelCount, nullptr);
        const uint32_t n = t->levelCount < s->levelCount ? t->levelCount : s->levelCount;
        GrImageBltLevels(t->storage, nullptr, t->format, nullptr, s->storage, nullptr, s->format, nullptr, size, n, 0);
        GrTextureGenerateLevels(t->storage, t->format, size, n, t->levelCount);
    }
    t->present = 1;
    GrTexMarkChanged(t);
}

// f must include GR_TEXTURE_EDITABLE, since GrTexCopyFrom asserts it on the new texture. A busy
// source gets a queued clone, which waits behind the source's earlier operations and so copies
// their results.
CIGrTexture* CIGrTexture2dData::Clone(uint32_t f) {
    ASSERT(!(flags & GR_TEXTURE_DISCARDABLE));
    auto* c = new CIGrTexture2dData(f);
    c->contentValid = contentValid;
    if (IsIdle()) {
        GrTexCopyFrom(c, this);
    } else {
        auto* op = new TexOp();
        op->kind = TEX_OP_CLONE;
        GrTexQueueOp(c, this, op);
    }
    return c;
}

// Returns 0 when several handle objects share the texture. Otherwise it cuts the tie to the file
// registry, so that a later create with the same path does not find the edited texture.
uint32_t CIGrTexture2dData::MakeUnshared() {
    if (handleCount > 1) return 0;
    if (request) {
        if (!TexRequestPending(request)) {
            delete request;
            request = nullptr;
        } else {
            // The load is still to come and needs its request, so just the registry entry goes.
            TexRegistryForget(request);
        }
    }
    return 1;
}

// Copies pixels from the caller's memory at once. Unlike ProcessBlt, it clips nothing, so the
// point and rectangle must already fit both sides.
void BltPixels(CIGrTexture2dData* t, const ImgLevels* pixels, ImgFormat format, const ImgSize& size,
               uint32_t levelCount, const ImgPoint& point, const ImgRect& rect) {
    ASSERT(t->present);
    bool allocated = false;
    const ImgSize T{t->width, t->height};
    if (!t->storage) {
        t->storage = ImgMemAlloc(t->format, T, t->levelCount, nullptr);
        allocated = true;
    }
    const uint32_t n = t->levelCount < levelCount ? t->levelCount : levelCount;
    const uint32_t steps = GrImageBltRectLevels(t->storage, nullptr, t->format, point, T, nullptr, pixels, nullptr,
                                                format, rect, size, nullptr, n, 0);
    GrImageTraceConversion("ProcessBlt()", steps, format, t->format, 0);
    if (allocated) {
        GrTexMarkChanged(t);
    } else {
        const uint32_t r[4] = {point.x, point.y, point.x + rect.right - rect.left, point.y + rect.bottom - rect.top};
        GrTexMarkDirty(t, r);
    }
}

// ------------------------------------------------------------ public edits

void GrTextureBltRect(HGrTexture target, const ImgPoint& targetPoint, HGrTexture source, const ImgRect& sourceRect,
                      uint32_t sourceLevel, uint32_t flags) {
    // The target is resolved before the source. If two handle objects share one texture, this call
    // gives the target a private clone, so t and s differ; using one handle object for both fails
    // the assertion.
    CIGrTexture2dData* t = Editable(target);
    CIGrTexture2dData* s = Source2d(source);
    ASSERT(t != s);
    // If either texture is busy the copy must queue, or it would overtake edits already waiting.
    // Spent budget also queues it, for a later GrTextureUpdate.
    if (t->IsIdle() && s->IsIdle() && g_work < g_budget) {
        ProcessBlt(t, s, targetPoint.x, targetPoint.y, sourceRect.left, sourceRect.top, sourceRect.right,
                   sourceRect.bottom, sourceLevel, flags);
        return;
    }
    auto* op = new TexOp();
    op->kind = TEX_OP_BLT;
    op->u.blt = {targetPoint.x, targetPoint.y, sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom,
                 sourceLevel,   flags};
    GrTexQueueOp(t, s, op);
}

void GrTextureBlt(HGrTexture target, const ImgPoint& targetPoint, HGrTexture source, uint32_t flags) {
    // The oversized corners stand for the whole source. Its real size is looked up when the copy
    // runs, so the source may still be loading now.
    GrTextureBltRect(target, targetPoint, source, ImgRect{0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}, 0, flags);
}

void GrTextureAdjustColors(HGrTexture texture, float brightness, float contrast, float hue, float saturation,
                           float value) {
    CIGrTexture2dData* t = Editable(texture);
    if (t->IsIdle() && g_work < g_budget) {
        ProcessAdjust(t, brightness, contrast, hue, saturation, value);
        return;
    }
    auto* op = new TexOp();
    op->kind = TEX_OP_ADJUST;
    op->u.adjust = {brightness, contrast, hue, saturation, value};
    GrTexQueueOp(t, nullptr, op);
}

void GrTextureUnpack(HGrTexture texture, uint32_t mode) {
    CIGrTexture2dData* t = Editable(texture);
    if (t->IsIdle() && g_work < g_budget) {
        ProcessUnpack(t, mode);
        return;
    }
    auto* op = new TexOp();
    op->kind = TEX_OP_UNPACK;
    op->u.mode = mode;
    GrTexQueueOp(t, nullptr, op);
}

void GrTextureRemoveLevel(HGrTexture texture, uint32_t notify) {
    CIGrTexture2dData* t = Editable(texture);
    // No budget test here, as removing a level adds nothing to g_work.
    if (t->IsIdle()) {
        ProcessRemoveLevel(t, notify);
        return;
    }
    auto* op = new TexOp();
    op->kind = TEX_OP_REMOVE_LEVEL;
    op->u.notify = notify;
    GrTexQueueOp(t, nullptr, op);
}

namespace {
// The texture's pixels, loaded now when they are not in memory.
CIGrTexture2dData* LoadedForRead(HGrTexture texture, const char* caller) {
    CIGrTexture2dData* t = Source2d(texture);
    if (!t->storage && t->contentValid && (t->flags & GR_TEXTURE_DISCARDABLE)) Reload(t, 1);
    if (!t->IsIdle()) {
        GrTrace("%s blocking on texture data.", caller);
        ForceLoad(t);
        t->Prepare();
    }
    return t;
}
float Clamp01(float x) { return x >= 0.0f ? (x <= 1.0f ? x : 1.0f) : 0.0f; }  // NaN lands on 0
}  // namespace

// The result depends on the format: sampled alpha for DXT5, the stored byte for one-byte formats,
// and 0 when there are no pixels.
uint32_t GrTextureReadTexel(HGrTexture texture, float u, float v, uint32_t level) {
    CIGrTexture2dData* t = LoadedForRead(texture, "GrTextureReadTexel");
    if (!t->storage || t->levelCount == 0) return 0;
    if (level >= t->levelCount) level = t->levelCount - 1;
    const ImgSize size = ImgCalcLevelSize(ImgSize{t->width, t->height}, level);
    u = Clamp01(u);
    v = Clamp01(v);
    if (t->format == IMG_FMT_DXT5) return ImgSampleAlpha(t->storage[level], t->format, size, ImgSamplePoint{u, v});
    // One byte per texel: the byte itself.
    ASSERT(t->format == IMG_FMT_L8 || t->format == IMG_FMT_A8 || t->format == IMG_FMT_P8 ||
           t->format == IMG_FMT_AL44);
    if (size.width == 0 || size.height == 0) return 0;
    // Scaling by size - 1 keeps the index inside the level: with width 64, u = 0.5 gives 31 and u
    // = 1 gives 63. Rows are read as tightly packed.
    const uint32_t x = uint32_t(float(size.width - 1) * u), y = uint32_t(float(size.height - 1) * v);
    return static_cast<const uint8_t*>(t->storage[level])[y * size.width + x];
}

// Without alpha to sample the answer is 255, where GrTextureReadTexel gives 0 for missing pixels.
uint32_t GrTextureSampleAlpha(HGrTexture texture, float u, float v, uint32_t level) {
    CIGrTexture2dData* t = LoadedForRead(texture, "GrTextureSampleAlpha");
    // Textures from files may hold any format or no pixels (placeholder,
    // failed load); only "DXT5" pixels have an alpha to sample.
    if (!t->storage || t->format != IMG_FMT_DXT5 || t->levelCount == 0) return 255;
    if (level >= t->levelCount) level = t->levelCount - 1;
    u = u >= 0.0f ? (u <= 1.0f ? u : 1.0f) : 0.0f;  // NaN lands on 0
    v = v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
    return ImgSampleAlpha(t->storage[level], t->format, ImgCalcLevelSize(ImgSize{t->width, t->height}, level),
                          ImgSamplePoint{u, v});
}

void GrTextureSetThrottle(uint32_t on) { g_budget = on ? kDefaultBudget : 0xFFFFFFFFu; }

// GrTextureUpdate does not reset the count itself. Until this runs, edits beyond the budget keep
// queueing and the pump stops early.
void GrTextureResetWork() {
    GrUpkeepNote("GrTextureResetWork");
    g_work = 0;
}

uint32_t GrTextureGetWork() { return g_work; }
uint32_t GrTextureGetCloneCount() { return g_clones; }

void GrTextureUpdate() {
    GrUpkeepNote("GrTextureUpdate");
    // Loads go first, so operations waiting for a texture that arrives now can run in this same
    // call.
    LoadPump(GrTexRegistry2d());
    if (Queued().Head()) GrPictureNoteChange();
    TexList visited;
    while (CIGrTexture2dData* t = Queued().Head()) {
        RunPending(t, 0);
        if (g_work >= g_budget) break;
        // Still at the head means t is blocked. Setting it aside lets the loop reach the others
        // and end. The aside list uses the same queuedLink, so a texture whose queue empties
        // through another's operations still unlinks itself correctly.
        if (Queued().Head() == t) {
            Unlink(&t->queuedLink);
            visited.PushBack(t);
        }
    }
    // Blocked textures return to the queued list before the local list goes out of scope, or later
    // calls would not find them.
    while (CIGrTexture2dData* t = visited.Head()) {
        Unlink(&t->queuedLink);
        Queued().PushFront(t);
    }
}
