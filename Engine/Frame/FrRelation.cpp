// The frame tree: parent, children in creation and layered order, the
// child-id and name lookups, and the popup and overlay registries.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrInternal.h"

using namespace IFrame;

namespace {

constexpr uint32_t kKeyLinkOffset = offsetof(CKeyEntry, link);

// A popup or overlay record: keyed by the frame's id, in its registry's
// hash and list.
struct CPopupRecord {
    FrameId  frame;
    HashLink link;
    ListLink listLink;
    CFrame*  owner;
};

struct Registry {
    Hash childIds;
    Hash names;
    Hash popupHash;
    Hash overlayHash;
    List popups{static_cast<uint32_t>(offsetof(CPopupRecord, listLink))};   // bottom to top
    List overlays{static_cast<uint32_t>(offsetof(CPopupRecord, listLink))};
    bool ready = false;
};
Registry g_rel;

void EnsureReady() {
    if (g_rel.ready) return;
    // The child-id lookup holds every live frame: its table grows past the
    // default bound so that a lookup stays a step or two with thousands of
    // frames (a skill list has seven for each skill), but not so far that
    // its buckets leave the cache: a move of many frames (a regrouping)
    // visits two buckets for each.
    g_rel.childIds.maxBuckets = 1u << 14;
    HashInit(&g_rel.childIds, kKeyLinkOffset, 8);
    HashInit(&g_rel.names, kKeyLinkOffset, 8);
    HashInit(&g_rel.popupHash, offsetof(CPopupRecord, link), 8);
    HashInit(&g_rel.overlayHash, offsetof(CPopupRecord, link), 8);
    g_rel.ready = true;
}

uint32_t KeyHash(const CKeyEntry& e) { return HashBytes(&e, 8); }

CKeyEntry* FindKey(Hash* h, FrameId parent, uint32_t key) {
    uint64_t k = uint64_t(parent) | (uint64_t(key) << 32);
    return static_cast<CKeyEntry*>(HashFindKey8(h, k));
}

CFrame* FrameOfRelation(CRelation* r) { return r ? r->self : nullptr; }

void InsertLayered(CRelation* parent, CRelation* r) {
    // The list is kept in layer order, so the place before the first sibling
    // of a greater layer is found from the end: a new frame of the top
    // layer (the usual case) costs one step however many siblings it has.
    CRelation* before = nullptr;
    for (auto* c = static_cast<CRelation*>(ListTail(&parent->layered)); c && c->layer > r->layer;
         c = static_cast<CRelation*>(ListPrev(&parent->layered, c)))
        before = c;
    // Before `before`, or at the end when none is greater.
    ListInsert(&parent->layered, r, LIST_BEFORE, before);
}

CPopupRecord* FindRecord(Hash* h, FrameId id) { return static_cast<CPopupRecord*>(HashFindKey4(h, id)); }

// The tooltip frame is the root's child with child id -1; the cursor frame
// is the one attached to the pointer.
bool IsTooltip(const CFrame* f) {
    CFrame* root = FrRootOrNull();
    return root && f->relation.parent == root && f->relation.childId == 0xFFFFFFFFu;
}
bool IsCursorFrame(const CFrame* f) { return FrCursorIsAttachedFrame(f); }

// Activates record r (or none). `fresh` is a record just appended for a new
// popup: the top before it is the one told that it is no longer on top.
void ActivatePopup(CPopupRecord* r, CPopupRecord* fresh = nullptr) {
    List* list = &g_rel.popups;
    auto* top = static_cast<CPopupRecord*>(ListTail(list));
    if (top && top == fresh) top = static_cast<CPopupRecord*>(ListPrev(list, top));
    if (top) FrameDispatch(top->frame, FRAME_MSG_POPUP_ACTIVATE, 0, 0);
    if (!r) return;
    if (IsTooltip(r->owner)) {
        if (ListTail(list) != r) ListInsert(list, r, LIST_BEFORE, nullptr);
    } else if (IsCursorFrame(r->owner)) {
        auto* top = static_cast<CPopupRecord*>(ListTail(list));
        auto* second = top ? static_cast<CPopupRecord*>(ListPrev(list, top)) : nullptr;
        if (second && second != r) ListInsert(list, second, LIST_AFTER, top);
    } else {
        ASSERT(ListTail(list) != nullptr);
        for (auto* c = static_cast<CPopupRecord*>(ListTail(list)); c;
             c = static_cast<CPopupRecord*>(ListPrev(list, c))) {
            if (c == r || IsTooltip(c->owner) || IsCursorFrame(c->owner)) continue;
            if (ListNext(list, c) != r) ListInsert(list, r, LIST_AFTER, c);
            break;
        }
    }
    FrCacheInvalidateOrder();  // the order follows the popup list
    if (FrameIsValid(r->frame)) FrameDispatch(r->frame, FRAME_MSG_POPUP_ACTIVATE, 1, 0);
}

CRelation* EnumLink(CRelation* p, uint32_t kind, CRelation* ref) {
    switch (kind) {
    case FRAME_REL_FIRST: return static_cast<CRelation*>(ListHead(&p->created));
    case FRAME_REL_LAST: return static_cast<CRelation*>(ListTail(&p->created));
    case FRAME_REL_NEXT: return static_cast<CRelation*>(ListNext(&p->created, ref));
    case FRAME_REL_PREV: return static_cast<CRelation*>(ListPrev(&p->created, ref));
    case FRAME_REL_FIRST_LAYERED: return static_cast<CRelation*>(ListHead(&p->layered));
    case FRAME_REL_LAST_LAYERED: return static_cast<CRelation*>(ListTail(&p->layered));
    case FRAME_REL_NEXT_LAYERED: return static_cast<CRelation*>(ListNext(&p->layered, ref));
    case FRAME_REL_PREV_LAYERED: return static_cast<CRelation*>(ListPrev(&p->layered, ref));
    default: ASSERT(!"unknown relation kind"); return nullptr;
    }
}

}  // namespace

namespace IFrame {

void FrRelationListPopups(std::vector<CFrame*>* popups, std::vector<CFrame*>* overlays) {
    popups->clear();
    overlays->clear();
    if (!g_rel.ready) return;
    for (auto* r = static_cast<CPopupRecord*>(ListHead(&g_rel.popups)); r;
         r = static_cast<CPopupRecord*>(ListNext(&g_rel.popups, r)))
        popups->push_back(r->owner);
    for (auto* r = static_cast<CPopupRecord*>(ListHead(&g_rel.overlays)); r;
         r = static_cast<CPopupRecord*>(ListNext(&g_rel.overlays, r)))
        overlays->push_back(r->owner);
}

CFrame* FrRootOrNull() {
    if (!g_rel.ready) return nullptr;
    auto* first = static_cast<CKeyEntry*>(HashFirst(&g_rel.childIds));
    return first ? first->frame : nullptr;
}

// The lookups key on {parent id, child id} and {parent id, name hash}. A
// name is entered only when no live child of that parent holds it: the
// first frame with a name keeps it, also after it is gone.
static void EnterName(CFrame* f);
static void EnterLookups(CFrame* f) {
    CRelation* r = &f->relation;
    const FrameId parentId = r->parent ? r->parent->messages.id : 0;
    r->childKey.parent = parentId;
    r->childKey.key = r->childId;
    r->childKey.frame = f;
    HashAdd(&g_rel.childIds, &r->childKey, KeyHash(r->childKey));
    r->childKey.entered = true;
    EnterName(f);
}

static void EnterName(CFrame* f) {
    CRelation* r = &f->relation;
    const FrameId parentId = r->parent ? r->parent->messages.id : 0;
    if (r->nameHash && !FindKey(&g_rel.names, parentId, r->nameHash)) {
        r->nameKey.parent = parentId;
        r->nameKey.key = r->nameHash;
        r->nameKey.frame = f;
        HashAdd(&g_rel.names, &r->nameKey, KeyHash(r->nameKey));
        r->nameKey.entered = true;
    }
}

void FrRelationEnter(CFrame* f, CFrame* parent, uint32_t childId, const char16_t* name) {
    EnsureReady();
    CRelation* r = &f->relation;
    if (!parent) ASSERT(HashFirst(&g_rel.childIds) == nullptr);  // only the root has no parent
    r->parent = parent;
    r->childId = childId;
    r->nameHash = name ? StrHashI(name) : 0;
    if (parent) {
        ListInsert(&parent->relation.created, r, LIST_BEFORE, nullptr);
        ++parent->relation.orderStamp;
        InsertLayered(&parent->relation, r);
    }
    EnterLookups(f);
}

void FrRelationRegisterPopup(CFrame* f) {
    if ((f->style & FRAME_STYLE_POPUP) && (f->style & FRAME_STYLE_OVERLAY)) {
        EdAssertFail("A frame cannot be both a popup and an overlay.", __FILE__, __LINE__);
    }
    if (!(f->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))) return;
    auto* rec = new CPopupRecord{f->messages.id, {}, {}, f};
    if (f->style & FRAME_STYLE_POPUP) {
        HashAdd(&g_rel.popupHash, rec, HashU32(rec->frame));
        ListInsert(&g_rel.popups, rec, LIST_BEFORE, nullptr);
    } else {
        HashAdd(&g_rel.overlayHash, rec, HashU32(rec->frame));
        ListInsert(&g_rel.overlays, rec, LIST_BEFORE, nullptr);
    }
}

void FrRelationActivateNewPopup(CFrame* f) {
    if (!(f->style & FRAME_STYLE_POPUP)) return;
    CPopupRecord* rec = FindRecord(&g_rel.popupHash, f->messages.id);
    ASSERT(rec != nullptr);
    ActivatePopup(rec, rec);
}

void FrRelationUnregisterPopup(CFrame* f) {
    if (f->style & FRAME_STYLE_POPUP) {
        CPopupRecord* rec = FindRecord(&g_rel.popupHash, f->messages.id);
        ASSERT(rec != nullptr);
        if (ListTail(&g_rel.popups) == rec) {
            ActivatePopup(static_cast<CPopupRecord*>(ListPrev(&g_rel.popups, rec)));
        }
        ListUnlink(&g_rel.popups, rec);
        HashRemove(&g_rel.popupHash, rec);
        delete rec;
    } else if (f->style & FRAME_STYLE_OVERLAY) {
        CPopupRecord* rec = FindRecord(&g_rel.overlayHash, f->messages.id);
        ASSERT(rec != nullptr);
        ListUnlink(&g_rel.overlays, rec);
        HashRemove(&g_rel.overlayHash, rec);
        delete rec;
    }
}

void FrRelationLeave(CFrame* f) {
    CRelation* r = &f->relation;
    ASSERT(ListIsEmpty(&r->created));
    if (r->parent) {
        ASSERT(ListLinkIsLinked(&r->createdLink) && ListLinkIsLinked(&r->layeredLink));
        ListUnlink(&r->parent->relation.created, r);
        ++r->parent->relation.orderStamp;
        ListUnlink(&r->parent->relation.layered, r);
    }
    if (f->style & FRAME_STYLE_POPUP) ASSERT(!FindRecord(&g_rel.popupHash, f->messages.id));
    if (f->style & FRAME_STYLE_OVERLAY) ASSERT(!FindRecord(&g_rel.overlayHash, f->messages.id));
    if (r->childKey.entered) HashRemove(&g_rel.childIds, &r->childKey);
    r->childKey.entered = false;
    if (r->nameKey.entered) {
        HashRemove(&g_rel.names, &r->nameKey);
        r->nameKey.entered = false;
    }
}

void FrRelationMove(CFrame* f, CFrame* parent, uint32_t childId) {
    CRelation* r = &f->relation;
    ASSERT(r->parent != nullptr && parent != nullptr);
    ListUnlink(&r->parent->relation.created, r);
    ++r->parent->relation.orderStamp;
    ListUnlink(&r->parent->relation.layered, r);
    if (r->nameKey.entered) {
        HashRemove(&g_rel.names, &r->nameKey);
        r->nameKey.entered = false;
    }
    r->parent = parent;
    r->childId = childId;
    ListInsert(&parent->relation.created, r, LIST_BEFORE, nullptr);
    ++parent->relation.orderStamp;
    InsertLayered(&parent->relation, r);
    if (!r->childKey.entered) {
        EnterLookups(f);
        return;
    }
    // The child-id entry takes its new key where it is: only its bucket
    // changes (a regrouping moves thousands of frames).
    r->childKey.parent = parent->messages.id;
    r->childKey.key = childId;
    HashRekey(&g_rel.childIds, &r->childKey, KeyHash(r->childKey));
    EnterName(f);
}

CFrame* FrRelationLastChild(CFrame* f) {
    return FrameOfRelation(static_cast<CRelation*>(ListTail(&f->relation.created)));
}

CFrame* FrChildByNameHash(CFrame* parent, uint32_t nameHash) {
    CKeyEntry* e = FindKey(&g_rel.names, parent->messages.id, nameHash);
    return e ? e->frame : nullptr;
}

}  // namespace IFrame

FrameId FrameGetParent(FrameId frame) {
    CFrame* f = FrameFromId(frame);
    return f->relation.parent ? f->relation.parent->messages.id : 0;
}

uint32_t FrameGetChildId(FrameId frame) { return FrameFromId(frame)->relation.childId; }

FrameId FrameGetChild(FrameId parent, uint32_t childId) {
    CFrame* p = parent ? FrameFromId(parent) : FrRootOrNull();
    ASSERT(p != nullptr);
    CKeyEntry* e = FindKey(&g_rel.childIds, p->messages.id, childId);
    return e ? e->frame->messages.id : 0;
}

FrameId FrameEnumChild(FrameId parent, uint32_t kind, FrameId reference) {
    ASSERT(parent != 0);
    CFrame* p = FrameFromId(parent);
    ASSERT(kind <= 7);
    CRelation* ref = nullptr;
    if (kind == FRAME_REL_NEXT || kind == FRAME_REL_PREV || kind == FRAME_REL_NEXT_LAYERED ||
        kind == FRAME_REL_PREV_LAYERED) {
        ASSERT(reference != 0);
        ref = &FrameFromId(reference)->relation;
        ASSERT(ref->parent == p);
    }
    CFrame* c = FrameOfRelation(EnumLink(&p->relation, kind, ref));
    return c ? c->messages.id : 0;
}

uint32_t FrameGetChildren(FrameId parent, FrameId* out, uint32_t capacity) {
    ASSERT(parent != 0);
    const List* created = &FrameFromId(parent)->relation.created;
    uint32_t n = 0;
    for (auto* c = static_cast<const CRelation*>(ListHead(created)); c;
         c = static_cast<const CRelation*>(ListNext(created, c)), ++n)
        if (n < capacity) out[n] = c->self->messages.id;
    return n;
}

bool FrameChildrenAre(FrameId parent, const FrameId* ids, uint32_t count) {
    const CFrame* p = FrameFromIdOrNull(parent);
    if (!p) return false;
    const List* created = &p->relation.created;
    if (!count) return ListHead(created) == nullptr;
    const CFrame* c = FrameFromIdOrNull(ids[0]);
    if (!c || ListHead(created) != &c->relation) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (c->relation.parent != p) return false;
        const void* next = ListNext(created, &c->relation);
        if (i + 1 == count) return next == nullptr;
        c = FrameFromIdOrNull(ids[i + 1]);
        if (!c || next != &c->relation) return false;
    }
    return true;
}

bool FrameIsAncestorOf(FrameId a, FrameId b) {
    CFrame* fa = FrameFromId(a);
    if (!b) return false;
    for (CFrame* f = FrameFromId(b); f; f = f->relation.parent) {
        if (f == fa) return true;
    }
    return false;
}

void FrameReorder(FrameId frame, uint32_t position, FrameId sibling) {
    CFrame* f = FrameFromId(frame);
    CRelation* r = &f->relation;
    ASSERT(r->parent != nullptr);
    CRelation* s = nullptr;
    if (sibling) {
        s = &FrameFromId(sibling)->relation;
        ASSERT(s->parent == r->parent);
        ASSERT(s != r);
    }
    List* list = &r->parent->relation.created;
    if (position == 0) {
        ListInsert(list, r, LIST_AFTER, s);
    } else if (position == 1) {
        ListInsert(list, r, LIST_BEFORE, s);
    }
    ++r->parent->relation.orderStamp;
}

uint64_t FrameGetChildOrderStamp(FrameId parent) { return FrameFromId(parent)->relation.orderStamp; }

namespace {

// Old parents, with the styles of the children they lost; while moves are
// gathered (FrameBeginMoves), those of every move until FrameEndMoves.
using LeftParents = std::vector<std::pair<FrameId, uint32_t>>;
struct GatheredMoves {
    uint32_t    depth = 0;
    LeftParents left;
};
GatheredMoves g_moves;

void TellLeft(const LeftParents& left) {
    for (const auto& [old, relay] : left)
        if (CFrame* o = FrameFromIdOrNull(old)) FrRectOnChildrenChanged(o, relay);
}

}  // namespace

void FrameBeginMoves() { ++g_moves.depth; }

void FrameEndMoves() {
    ASSERT(g_moves.depth > 0);
    if (--g_moves.depth) return;
    LeftParents left;
    left.swap(g_moves.left);
    TellLeft(left);
}

void FrameSetParent(FrameId frame, FrameId parent, uint32_t childId) { FrameSetParentAll(&frame, 1, parent, &childId); }

void FrameSetParentAll(const FrameId* frames, uint32_t count, FrameId parent, const uint32_t* childIds) {
    constexpr uint32_t kRelay = FRAME_STYLE_PLACE_PARENT | FRAME_STYLE_QUEUE_PARENT;
    LeftParents  here;
    LeftParents& left = g_moves.depth ? g_moves.left : here;
    uint32_t gained = 0;
    bool     moved = false;
    for (uint32_t i = 0; i < count; ++i) {
        const FrameId frame = frames[i];
        CFrame* f = FrameFromId(frame);
        CFrame* p = FrameFromId(parent);
        CFrame* old = f->relation.parent;
        ASSERT(old != nullptr);
        ASSERT(!(f->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)));
        ASSERT(!(f->state & FRAME_STATE_DESTROYING) && !(p->state & FRAME_STATE_DESTROYING));
        ASSERT(!FrameIsAncestorOf(frame, parent));
        // What the mouse and the tooltip hold of the subtree refers to where
        // it was: it is given up before the frame leaves its place.
        FrMouseOnMove(f);
        FrTipOnMove(f);
        if (!FrameIsValid(frame) || !FrameIsValid(parent) || f->relation.parent != old) continue;
        FrRelationMove(f, p, childIds[i]);
        FrRectOnMove(f);
        moved = true;
        const uint32_t relay = f->style & kRelay;
        if (!relay) continue;
        gained |= relay;
        if (old == p) continue;
        const FrameId oldId = old->messages.id;
        auto at = std::find_if(left.begin(), left.end(), [oldId](const auto& e) { return e.first == oldId; });
        if (at == left.end()) left.push_back({oldId, relay});
        else at->second |= relay;
    }
    if (!moved) return;
    if (!g_moves.depth) TellLeft(left);
    if (CFrame* p = FrameFromIdOrNull(parent)) FrRectOnChildrenChanged(p, gained);
    FrCacheInvalidateOrder();
}

void FrameSetLayer(FrameId frame, int32_t layer) {
    CFrame* f = FrameFromId(frame);
    CRelation* r = &f->relation;
    if (r->layer == layer) return;
    r->layer = layer;
    if (r->parent) {
        ListUnlink(&r->parent->relation.layered, r);
        InsertLayered(&r->parent->relation, r);
    }
    FrCacheInvalidateOrder();
}

void FrameBringToFront(FrameId frame) {
    CFrame* f = FrameFromId(frame);
    while (f && f->relation.parent && !(f->style & FRAME_STYLE_POPUP)) f = f->relation.parent;
    CPopupRecord* rec = (f && (f->style & FRAME_STYLE_POPUP)) ? FindRecord(&g_rel.popupHash, f->messages.id) : nullptr;
    ActivatePopup(rec);
}
