// Texture sheets and their rectangle packer.
#include "Engine/Gr/GrSheet.h"

#include <cstring>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrTexInternal.h"

// ------------------------------------------------------------------ packer

CIGrRectangleSheet::CIGrRectangleSheet(uint32_t width, uint32_t height)
    : m_total(uint64_t(width) * height), m_free(m_total), m_pool(new Pool()) {
    // The root is made in the body because NewNode allocates from m_pool, which must exist first.
    // It begins as one free leaf covering the whole sheet.
    m_root = NewNode(nullptr, 0, 0, width, height);
}

CIGrRectangleSheet::~CIGrRectangleSheet() {
    PoolDestroy(m_pool);
    delete m_pool;
}

// Makes a free leaf from edges, not sizes, so r >= l and b >= t must hold for the unsigned
// subtractions. Edges (0, 16, 64, 64) give free maxima of 64, 48 and 3072. Linking the node into
// its parent is left to the caller.
CIGrRectangleSheet::Node* CIGrRectangleSheet::NewNode(Node* parent, uint32_t l, uint32_t t, uint32_t r, uint32_t b) {
    auto* n = static_cast<Node*>(PoolAlloc(m_pool, sizeof(Node), __FILE__));
    *n = Node{kSignature, parent, nullptr, nullptr, 0, l, t, r, b, r - l, b - t, uint64_t(r - l) * (b - t)};
    return n;
}

// The signature is cleared so that the asserts here and in Free can catch a node that is used
// after it was given back. The parent's child pointers still have to be cleared by the caller.
void CIGrRectangleSheet::FreeNode(Node* n) {
    ASSERT(n->signature == kSignature);
    n->signature = 0;
    PoolFree(m_pool, n);
}

// Recomputes the free maxima from n up to the root. It must run after every change of a leaf,
// since Search trusts these values to skip whole subtrees.
void CIGrRectangleSheet::Refresh(Node* n) {
    for (; n; n = n->parent) {
        uint32_t w, h;
        uint64_t a;
        if (!n->first) {
            w = n->inUse ? 0 : n->right - n->left;
            h = n->inUse ? 0 : n->bottom - n->top;
            a = uint64_t(w) * h;
        } else {
            // The three maxima may come from different leaves: free leaves of 64x8 and 8x64 give
            // 64, 64 and 512. Passing the test in Search is therefore necessary for a fit but does
            // not prove one.
            const Node *x = n->first, *y = n->second;
            w = x->maxFreeWidth > y->maxFreeWidth ? x->maxFreeWidth : y->maxFreeWidth;
            h = x->maxFreeHeight > y->maxFreeHeight ? x->maxFreeHeight : y->maxFreeHeight;
            a = x->maxFreeArea > y->maxFreeArea ? x->maxFreeArea : y->maxFreeArea;
        }
        // An inner node that did not change cannot change its ancestors, so the walk ends. A leaf
        // never ends it, because a trial leaves the leaf's values alone while the nodes split
        // above it are stale. Those always change, as each child is smaller than the node that was
        // split.
        if (w == n->maxFreeWidth && h == n->maxFreeHeight && a == n->maxFreeArea && n->first) return;
        n->maxFreeWidth = w;
        n->maxFreeHeight = h;
        n->maxFreeArea = a;
    }
}

// Walks down to a free leaf that is large enough, then cuts it until a leaf of exactly w x h
// remains. A trial makes the same cuts but leaves the result unmarked, so its caller must pass the
// node to Free to undo them.
CIGrRectangleSheet::Node* CIGrRectangleSheet::Search(Node* n, uint32_t w, uint32_t h, bool trial) {
    for (;;) {
        if (n->maxFreeWidth < w || n->maxFreeHeight < h || n->maxFreeArea < uint64_t(w) * h) return nullptr;
        if (!n->first) break;
        Node* a = n->first;
        Node* b = n->second;
        // The first child is tried first only when its height is exactly h; otherwise the second
        // goes first. Strips already cut to a height thus fill up with cells of that height.
        if (h != n->first->bottom - n->first->top) {
            a = n->second;
            b = n->first;
        }
        if (Node* r = Search(a, w, h, trial)) return r;
        n = b;
    }
    for (;;) {
        const uint32_t nw = n->right - n->left, nh = n->bottom - n->top;
        if (n->inUse || nw < w || nh < h) return nullptr;
        if (nw == w && nh == h) {
            if (!trial) n->inUse = 1;
            Refresh(n);
            return n;
        }
        const bool firstChild = n->parent && n->parent->first == n;
        // Cuts across the height first, then along the width. A 16x8 request on an empty 64x64
        // sheet cuts a 64x8 strip off the top, then 16x8 off the strip's left. The next 16x8 comes
        // out of the strip's remaining 48x8. Both halves are never empty, because the cut size is
        // always smaller than the side it cuts.
        if (h == nh || (firstChild && w != nw)) {
            n->first = NewNode(n, n->left, n->top, n->left + w, n->bottom);
            n->second = NewNode(n, n->left + w, n->top, n->right, n->bottom);
        } else {
            n->first = NewNode(n, n->left, n->top, n->right, n->top + h);
            n->second = NewNode(n, n->left, n->top + h, n->right, n->bottom);
        }
        n = n->first;
    }
}

// A refused 32x16 answers for 40x16 as well, but says nothing about 40x8, which is less tall and
// may still fit.
bool CIGrRectangleSheet::KnownToFail(uint32_t w, uint32_t h) const {
    for (uint32_t i = 0; i < m_refusedCount; ++i)
        if (w >= m_refused[i][0] && h >= m_refused[i][1]) return true;
    return false;
}

// Adds a refused size and drops the entries it implies: noting 32x16 removes 40x16. Callers have
// already asked KnownToFail, so no kept entry implies the new one.
void CIGrRectangleSheet::NoteFailure(uint32_t w, uint32_t h) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_refusedCount; ++i) {
        if (m_refused[i][0] >= w && m_refused[i][1] >= h) continue;  // the new size says more
        m_refused[kept][0] = m_refused[i][0];
        m_refused[kept][1] = m_refused[i][1];
        ++kept;
    }
    // With all 16 places taken the oldest entry is shifted out. Losing one costs only a repeated
    // search, never a wrong answer.
    if (kept == kRefusedKept) {
        for (uint32_t i = 1; i < kept; ++i) {
            m_refused[i - 1][0] = m_refused[i][0];
            m_refused[i - 1][1] = m_refused[i][1];
        }
        --kept;
    }
    m_refused[kept][0] = w;
    m_refused[kept][1] = h;
    m_refusedCount = kept + 1;
}

CIGrRectangleSheet::Node* CIGrRectangleSheet::Alloc(uint32_t w, uint32_t h) {
    const uint64_t area = uint64_t(w) * h;
    // Zero sizes must be turned away before NoteFailure can see them: a recorded 0x0 would match
    // every later request.
    if (m_free < area || w == 0 || h == 0) return nullptr;
    if (KnownToFail(w, h)) return nullptr;
    Node* n = Search(m_root, w, h, false);
    if (n) {
        m_free -= area;
    } else {
        // The free area was sufficient but no single leaf was, so the size is remembered until a
        // cell is freed.
        NoteFailure(w, h);
    }
    return n;
}

uint32_t CIGrRectangleSheet::CanAlloc(uint32_t w, uint32_t h) {
    const uint64_t area = uint64_t(w) * h;
    if (m_free < area || w == 0 || h == 0) return 0;
    if (area * 4 >= m_total) return 1;
    if (KnownToFail(w, h)) return 0;
    Node* n = Search(m_root, w, h, true);
    if (!n) {
        NoteFailure(w, h);
        return 0;
    }
    // Undoes the cuts of the trial. The node was never marked in use, so Free changes neither the
    // free area nor the list of refusals and only merges the halves again.
    Free(n);
    return 1;
}

// Frees a leaf, then merges upwards as long as the sibling is also a free leaf. With two 16x8
// cells side by side in a 64x8 strip, freeing the right one restores the 48x8 rest; freeing the
// left one then restores the strip and, if the part below is free, the whole sheet. The node
// passed in may be gone afterwards.
void CIGrRectangleSheet::Free(Node* n) {
    for (;;) {
        ASSERT(n->signature == kSignature);
        ASSERT(!n->first && !n->second);
        if (n->inUse) {
            m_free += uint64_t(n->right - n->left) * (n->bottom - n->top);
            ASSERT(m_free <= m_total);
            n->inUse = 0;
            m_refusedCount = 0;  // space came back: earlier refusals tell nothing
        }
        Node* p = n->parent;
        if (!p) break;
        Node* sibling = p->first == n ? p->second : p->first;
        // A sibling that is split or in use still needs its own node, so the parent has to stay
        // divided.
        if (sibling->first || sibling->inUse) break;
        FreeNode(p->first);
        FreeNode(p->second);
        p->first = p->second = nullptr;
        n = p;
    }
    // Merged nodes still carry the maxima of their former children; refreshing from the surviving
    // leaf corrects them and the ancestors together.
    Refresh(n);
}

// ------------------------------------------------------------------ sheets

struct GrSheetCell {
    ListLink                  link;
    CIGrRectangleSheet::Node* node = nullptr;
    // Null once the sheet was destroyed before the cell; the release callback then deletes the
    // cell itself.
    GrTextureSheetObject*     sheet = nullptr;
    GrSheetTags               tags;
    uint64_t                  epoch = 0;  // the sheet's epoch when the cell was placed
};

// Joins the packer, the backing texture and the records of the cells. A cell holds only a plain
// pointer to its sheet and no reference, so the sheet may be destroyed while cells are still out;
// the destructor detaches them.
class GrTextureSheetObject : public HandleObject {
public:
    GrTextureSheetObject(const ImgSize& size, ImgFormat f, uint32_t fl)
        : flags(fl), format(f), packer(size.width, size.height) {}
    ~GrTextureSheetObject() override;

    CIGrTextureRef* Backing();
    GrSheetCell*    NewCell(CIGrRectangleSheet::Node* node);

    TList<GrSheetCell, &GrSheetCell::link> cells;
    uint32_t                               flags;
    ImgFormat                              format;
    CIGrRectangleSheet                     packer;
    // Records of cells given back, kept for reuse by NewCell. A record is either here or in
    // `cells`, never in both.
    std::vector<GrSheetCell*>              freeCells;
    CIGrTextureRef*                        backing = nullptr;

    // Tags of cells given back, by rectangle, oldest first (a bounded list:
    // a tag dropped only costs its writer a write). They hold while the
    // backing storage saw no write but the sheet's own (`writes` and
    // `storage` as the sheet last left them); a write by anyone else drops
    // the kept tags and, by a new epoch, those of the cells placed before.
    struct Kept {
        uint32_t    rect[4];
        GrSheetTags tags;
    };
    static constexpr size_t kKeptMax = 64;
    // The rectangles here never overlap one another: placing a cell drops what it overlaps, and
    // live cells are disjoint.
    std::vector<Kept> kept;
    uint64_t          writes = 0;
    const void*       storage = nullptr;
    uint64_t          epoch = 0;

    bool Untouched();

    // Before the sheet writes or places a cell: tags kept over pixels someone
    // else wrote are dropped, and so is every kept rectangle the new cell
    // overlaps; the tags of exactly its rectangle go to `into` when given.
    void Claim(const CIGrRectangleSheet::Node* n, GrSheetTags* into);
    // After the sheet's own write.
    void Wrote();
};

namespace {

void Unlink(ListLink* link) {
    if (!ListLinkIsLinked(link)) return;
    ListLinkUnlink(link);
    ListLinkInit(link);
}

GrTextureSheetObject* SheetFromHandle(HGrTextureSheet sheet) {
    auto* s = HandleGetAs<GrTextureSheetObject>(sheet, GR_KEY_TEXTURE_SHEET);
    ASSERT(s);
    return s;
}

void StoreRect(const CIGrRectangleSheet::Node* n, uint32_t rect[4]) {
    if (!rect) return;
    rect[0] = n->left;
    rect[1] = n->top;
    rect[2] = n->right;
    rect[3] = n->bottom;
}

}  // namespace

// Makes the backing texture on first need, so an unused sheet costs none. The root starts at 0,0,
// which makes its right and bottom edges the sheet's size. The reference taken here is the sheet's
// own.
CIGrTextureRef* GrTextureSheetObject::Backing() {
    if (!backing) {
        const CIGrRectangleSheet::Node* root = packer.Root();
        auto* t = new CIGrTexture2dData(flags | GR_TEXTURE_EDITABLE);
        t->Install(nullptr, format, ImgSize{root->right, root->bottom}, 0, 0, 0, nullptr);
        backing = new CIGrTextureRef(t, 0);
        HandleObjectAddRef(backing);
    }
    return backing;
}

GrSheetCell* GrTextureSheetObject::NewCell(CIGrRectangleSheet::Node* node) {
    GrSheetCell* c;
    if (!freeCells.empty()) {
        c = freeCells.back();
        freeCells.pop_back();
    } else {
        c = new GrSheetCell();
    }
    c->node = node;
    c->sheet = this;
    // A reused record must not carry over the tags of its earlier cell. With a count of 0 the
    // release never looks at the epoch, which is why only in-place cells set it.
    c->tags.count = 0;
    cells.PushBack(c);
    return c;
}

// Asking has an effect: on a mismatch the kept tags go, the epoch rises and the current state
// becomes the new baseline. If `writes` was 5 and the texture now says 6, this call returns false
// and the next one true.
bool GrTextureSheetObject::Untouched() {
    const auto* t = backing ? static_cast<const CIGrTexture2dData*>(backing->texture) : nullptr;
    if (t && t->writes == writes && t->storage == storage) return true;
    kept.clear();
    ++epoch;
    if (t) {
        writes = t->writes;
        storage = t->storage;
    }
    return false;
}

// Has to run before the sheet writes its pixels: afterwards the sheet's own write would look like
// someone else's and cost all kept tags.
void GrTextureSheetObject::Claim(const CIGrRectangleSheet::Node* n, GrSheetTags* into) {
    if (into) into->count = 0;
    if (!Untouched() || kept.empty()) return;
    size_t out = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        const Kept& k = kept[i];
        // Edges are half open, so {0,0,16,8} and {16,0,32,8} touch without overlapping.
        const bool overlaps = k.rect[0] < n->right && n->left < k.rect[2] && k.rect[1] < n->bottom && n->top < k.rect[3];
        if (!overlaps) {
            if (out != i) kept[out] = k;
            ++out;
            continue;
        }
        if (into && k.rect[0] == n->left && k.rect[1] == n->top && k.rect[2] == n->right && k.rect[3] == n->bottom)
            *into = k.tags;
    }
    kept.resize(out);
}

// Takes the texture's current state as the sheet's own doing. It belongs directly after the write,
// before anyone else can touch the texture.
void GrTextureSheetObject::Wrote() {
    const auto* t = static_cast<const CIGrTexture2dData*>(backing->texture);
    writes = t->writes;
    storage = t->storage;
}

GrTextureSheetObject::~GrTextureSheetObject() {
    if (backing) HandleObjectRelease(backing);
    for (GrSheetCell* c : freeCells) delete c;
    // Live cells are detached, not deleted, because their texture refs still hold them as callback
    // data.
    while (GrSheetCell* c = cells.Head()) {
        Unlink(&c->link);
        c->sheet = nullptr;
        c->node = nullptr;
    }
}

namespace {
uint64_t g_cellReturns = 0;
}  // namespace

uint64_t GrTextureSheetReturnCount() { return g_cellReturns; }

// Runs when a cell's texture ref closes. The rectangle is read before the packer's Free, which may
// merge the node away, and the record is recycled unless the sheet is already gone.
void GrTextureSheetCellRelease(CIGrTextureRef*, void* user) {
    auto* c = static_cast<GrSheetCell*>(user);
    Unlink(&c->link);
    if (c->sheet) {
        ++g_cellReturns;
        GrTextureSheetObject* s = c->sheet;
        if (c->tags.count && s->Untouched() && c->epoch == s->epoch) {
            if (s->kept.size() == GrTextureSheetObject::kKeptMax) s->kept.erase(s->kept.begin());
            const CIGrRectangleSheet::Node* n = c->node;
            s->kept.push_back({{n->left, n->top, n->right, n->bottom}, c->tags});
        }
        c->tags.count = 0;
        c->sheet->packer.Free(c->node);
        c->node = nullptr;
        c->sheet->freeCells.push_back(c);
    } else {
        delete c;
    }
}

GrTextureSheetObject* GrTextureSheetCreateInternal(const ImgSize& size, ImgFormat format, uint32_t flags) {
    ASSERT(size.width && size.height && format < IMG_FMT_COUNT);
    auto* s = new GrTextureSheetObject(size, format, flags);
    HandleObjectAddRef(s);
    return s;
}

void GrTextureSheetRelease(GrTextureSheetObject* sheet) { HandleObjectRelease(sheet); }

uint64_t GrTextureSheetFreeArea(GrTextureSheetObject* sheet) { return sheet->packer.FreeArea(); }

HGrTextureSheet GrTextureSheetCreate(const ImgSize& size) {
    ASSERT(PropIsInteractive());
    ASSERT(size.width && size.height);
    return HandleCreate(new GrTextureSheetObject(size, IMG_FMT_ARGB8888, 0x10110u), "HGrTextureSheet",
                        GR_KEY_TEXTURE_SHEET);
}

HGrTexture GrTextureSheetAlloc(HGrTextureSheet sheet, const ImgSize& size, uint32_t rect[4]) {
    GrTextureSheetObject*     s = SheetFromHandle(sheet);
    CIGrRectangleSheet::Node* n = s->packer.Alloc(size.width, size.height);
    if (!n) return nullptr;
    StoreRect(n, rect);
    CIGrTextureRef* backing = s->Backing();
    // Nothing is written here, but the owner of the handle may draw into the cell, so tags kept
    // for pixels beneath it are dropped.
    s->Claim(n, nullptr);
    GrSheetCell*    c = s->NewCell(n);
    return GrTextureRefMakeHandle(new CIGrTextureRef(backing->texture, 0, GrTextureSheetCellRelease, c));
}

CIGrTextureRef* GrTextureSheetAllocPixels(GrTextureSheetObject* s, const ImgSize& size, const ImgLevels* pixels,
                                          ImgFormat format, const ImgSize& pixelSize, uint32_t levelCount,
                                          uint32_t rect[4]) {
    // The source may be larger than the cell; only its top left part of the cell's size is copied.
    ASSERT(pixelSize.width >= size.width && pixelSize.height >= size.height);
    CIGrRectangleSheet::Node* n = s->packer.Alloc(size.width, size.height);
    if (!n) return nullptr;
    StoreRect(n, rect);
    CIGrTextureRef* backing = s->Backing();
    if (s->flags & GR_TEXTURE_SINGLE_LEVEL) ASSERT(levelCount == 1);
    s->Claim(n, nullptr);
    BltPixels(static_cast<CIGrTexture2dData*>(backing->texture), pixels, format, pixelSize, levelCount,
              ImgPoint{n->left, n->top}, ImgRect{0, 0, size.width, size.height});
    s->Wrote();
    GrSheetCell* c = s->NewCell(n);
    auto*        ref = new CIGrTextureRef(backing->texture, 0, GrTextureSheetCellRelease, c);
    HandleObjectAddRef(ref);
    return ref;
}

CIGrTextureRef* GrTextureSheetAllocInPlace(GrTextureSheetObject* s, const ImgSize& size, uint8_t** pixels,
                                           uint32_t* pitch, uint32_t rect[4], GrSheetTags** tags) {
    ASSERT(s->flags & GR_TEXTURE_SINGLE_LEVEL);
    CIGrRectangleSheet::Node* n = s->packer.Alloc(size.width, size.height);
    if (!n) return nullptr;
    StoreRect(n, rect);
    CIGrTextureRef* backing = s->Backing();
    auto* t = static_cast<CIGrTexture2dData*>(backing->texture);
    ASSERT(t->present);
    GrSheetCell* c = s->NewCell(n);
    // The record has to exist first, because matching tags are put straight into it and NewCell
    // would clear them.
    s->Claim(n, tags ? &c->tags : nullptr);
    // As a copy into the cell would: storage made on first use (the whole
    // texture then changes), else the cell's rectangle is dirty.
    if (!t->storage) {
        t->storage = ImgMemAlloc(t->format, ImgSize{t->width, t->height}, t->levelCount, nullptr);
        GrTexMarkChanged(t);
        s->kept.clear();   // new storage holds nothing known
        ++s->epoch;
        c->tags.count = 0;
    } else {
        const uint32_t r[4] = {n->left, n->top, n->right, n->bottom};
        GrTexMarkDirty(t, r);
    }
    // Marking the texture counts as the sheet's own write, so the state is taken after it. The
    // cell's epoch follows, since new storage may just have raised the sheet's.
    s->Wrote();
    c->epoch = s->epoch;
    // In a texture 256 wide with 32 bits per pixel, the pitch is 1024, and a cell at left 16, top
    // 8 starts at byte 8 * 1024 + 16 * 4 = 8256. Formats below one byte per pixel cannot be
    // addressed this way.
    const uint32_t bytes = ImgFmtGetBitsPerPixel(t->format) / 8;
    ASSERT(bytes != 0);
    *pitch = t->width * bytes;
    *pixels = t->storage[0] + size_t(n->top) * *pitch + size_t(n->left) * bytes;
    if (tags) *tags = &c->tags;
    auto* ref = new CIGrTextureRef(backing->texture, 0, GrTextureSheetCellRelease, c);
    HandleObjectAddRef(ref);
    return ref;
}

CIGrTextureRef* GrTextureSheetAllocInPlace(GrTextureSheetObject* s, const ImgSize& size, uint8_t** pixels,
                                           uint32_t* pitch, uint32_t rect[4]) {
    return GrTextureSheetAllocInPlace(s, size, pixels, pitch, rect, nullptr);
}

uint32_t GrTextureSheetCanAlloc(HGrTextureSheet sheet, const ImgSize& size) {
    return SheetFromHandle(sheet)->packer.CanAlloc(size.width, size.height);
}

// True only when no texel is left; a sheet may refuse a size long before that.
uint32_t GrTextureSheetIsFull(HGrTextureSheet sheet) { return SheetFromHandle(sheet)->packer.FreeArea() == 0; }

HGrTexture GrTextureSheetGetTexture(HGrTextureSheet sheet) {
    return GrTextureRefMakeHandle(SheetFromHandle(sheet)->Backing());
}
