// Texture sheets and their rectangle packer.
#include "Engine/Gr/GrSheet.h"

#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrTexInternal.h"

// ------------------------------------------------------------------ packer

CIGrRectangleSheet::CIGrRectangleSheet(uint32_t width, uint32_t height)
    : m_total(uint64_t(width) * height), m_free(m_total), m_pool(new Pool()) {
    m_root = NewNode(nullptr, 0, 0, width, height);
}

CIGrRectangleSheet::~CIGrRectangleSheet() {
    PoolDestroy(m_pool);
    delete m_pool;
}

CIGrRectangleSheet::Node* CIGrRectangleSheet::NewNode(Node* parent, uint32_t l, uint32_t t, uint32_t r, uint32_t b) {
    auto* n = static_cast<Node*>(PoolAlloc(m_pool, sizeof(Node), __FILE__));
    *n = Node{kSignature, parent, nullptr, nullptr, 0, l, t, r, b};
    return n;
}

void CIGrRectangleSheet::FreeNode(Node* n) {
    ASSERT(n->signature == kSignature);
    n->signature = 0;
    PoolFree(m_pool, n);
}

CIGrRectangleSheet::Node* CIGrRectangleSheet::Search(Node* n, uint32_t w, uint32_t h, bool trial) {
    while (n->first) {
        if (h == n->first->bottom - n->first->top) {
            if (Node* r = Search(n->first, w, h, trial)) return r;
            n = n->second;
        } else {
            if (Node* r = Search(n->second, w, h, trial)) return r;
            n = n->first;
        }
    }
    for (;;) {
        const uint32_t nw = n->right - n->left, nh = n->bottom - n->top;
        if (n->inUse || nw < w || nh < h) return nullptr;
        if (nw == w && nh == h) {
            if (!trial) n->inUse = 1;
            return n;
        }
        const bool firstChild = n->parent && n->parent->first == n;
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

CIGrRectangleSheet::Node* CIGrRectangleSheet::Alloc(uint32_t w, uint32_t h) {
    const uint64_t area = uint64_t(w) * h;
    if (m_free < area || w == 0 || h == 0) return nullptr;
    Node* n = Search(m_root, w, h, false);
    if (n) m_free -= area;
    return n;
}

uint32_t CIGrRectangleSheet::CanAlloc(uint32_t w, uint32_t h) {
    const uint64_t area = uint64_t(w) * h;
    if (m_free < area || w == 0 || h == 0) return 0;
    if (area * 4 >= m_total) return 1;
    Node* n = Search(m_root, w, h, true);
    if (!n) return 0;
    Free(n);
    return 1;
}

void CIGrRectangleSheet::Free(Node* n) {
    for (;;) {
        ASSERT(n->signature == kSignature);
        ASSERT(!n->first && !n->second);
        if (n->inUse) {
            m_free += uint64_t(n->right - n->left) * (n->bottom - n->top);
            ASSERT(m_free <= m_total);
            n->inUse = 0;
        }
        Node* p = n->parent;
        if (!p) return;
        Node* sibling = p->first == n ? p->second : p->first;
        if (sibling->first || sibling->inUse) return;
        FreeNode(p->first);
        FreeNode(p->second);
        p->first = p->second = nullptr;
        n = p;
    }
}

// ------------------------------------------------------------------ sheets

struct GrSheetCell {
    ListLink                  link;
    CIGrRectangleSheet::Node* node = nullptr;
    GrTextureSheetObject*     sheet = nullptr;
};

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
    std::vector<GrSheetCell*>              freeCells;
    CIGrTextureRef*                        backing = nullptr;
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
    cells.PushBack(c);
    return c;
}

GrTextureSheetObject::~GrTextureSheetObject() {
    if (backing) HandleObjectRelease(backing);
    for (GrSheetCell* c : freeCells) delete c;
    while (GrSheetCell* c = cells.Head()) {
        Unlink(&c->link);
        c->sheet = nullptr;
        c->node = nullptr;
    }
}

void GrTextureSheetCellRelease(CIGrTextureRef*, void* user) {
    auto* c = static_cast<GrSheetCell*>(user);
    Unlink(&c->link);
    if (c->sheet) {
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
    GrSheetCell*    c = s->NewCell(n);
    return GrTextureRefMakeHandle(new CIGrTextureRef(backing->texture, 0, GrTextureSheetCellRelease, c));
}

CIGrTextureRef* GrTextureSheetAllocPixels(GrTextureSheetObject* s, const ImgSize& size, const ImgLevels* pixels,
                                          ImgFormat format, const ImgSize& pixelSize, uint32_t levelCount,
                                          uint32_t rect[4]) {
    ASSERT(pixelSize.width >= size.width && pixelSize.height >= size.height);
    CIGrRectangleSheet::Node* n = s->packer.Alloc(size.width, size.height);
    if (!n) return nullptr;
    StoreRect(n, rect);
    CIGrTextureRef* backing = s->Backing();
    if (s->flags & GR_TEXTURE_SINGLE_LEVEL) ASSERT(levelCount == 1);
    BltPixels(static_cast<CIGrTexture2dData*>(backing->texture), pixels, format, pixelSize, levelCount,
              ImgPoint{n->left, n->top}, ImgRect{0, 0, size.width, size.height});
    GrSheetCell* c = s->NewCell(n);
    auto*        ref = new CIGrTextureRef(backing->texture, 0, GrTextureSheetCellRelease, c);
    HandleObjectAddRef(ref);
    return ref;
}

uint32_t GrTextureSheetCanAlloc(HGrTextureSheet sheet, const ImgSize& size) {
    return SheetFromHandle(sheet)->packer.CanAlloc(size.width, size.height);
}

uint32_t GrTextureSheetIsFull(HGrTextureSheet sheet) { return SheetFromHandle(sheet)->packer.FreeArea() == 0; }

HGrTexture GrTextureSheetGetTexture(HGrTextureSheet sheet) {
    return GrTextureRefMakeHandle(SheetFromHandle(sheet)->Backing());
}
