// The frame list and the selection frame list. The items are the list
// frame's children in creation order, and every operation walks or
// reorders that order through the frame system. A sorted list also keeps a
// copy of that order, checked against the frame system's order stamp, so
// that a new item finds its place by a binary search rather than by a walk
// past every item that orders after it.
#include "Engine/Controls/CtlFrameList.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Engine/Controls/CtlDef.h"

namespace {

// The items of a sorted list in child order, in blocks of a bounded size so
// that an insert moves at most one block's worth of ids. A place in it is
// {block, index in the block}; {block count, 0} is the end.
class OrderCopy {
public:
    struct Place {
        size_t block = 0, index = 0;
    };
    void Clear() {
        blocks_.clear();
        count_ = 0;
    }
    void Assign(const std::vector<FrameId>& items) {
        Clear();
        for (size_t i = 0; i < items.size(); i += kBlock)
            blocks_.emplace_back(items.begin() + std::ptrdiff_t(i),
                                 items.begin() + std::ptrdiff_t(std::min(items.size(), i + kBlock)));
        count_ = items.size();
    }
    size_t Count() const { return count_; }
    Place  Front() const { return {}; }
    Place  End() const { return {blocks_.size(), 0}; }
    // The place of the first item for which `after` holds, `after` being
    // false for every item before it and true from it on (End() when it
    // holds for none).
    template <class Pred>
    Place FirstWhere(Pred after) const {
        size_t lo = 0, hi = blocks_.size();
        while (lo < hi) {  // the first block whose last item answers true
            const size_t mid = (lo + hi) / 2;
            if (after(blocks_[mid].back())) hi = mid;
            else lo = mid + 1;
        }
        if (lo == blocks_.size()) return End();
        const std::vector<FrameId>& v = blocks_[lo];
        return {lo, size_t(std::partition_point(v.begin(), v.end(), [&](FrameId f) { return !after(f); }) - v.begin())};
    }
    FrameId At(Place at) const { return blocks_[at.block][at.index]; }
    // Puts `item` at that place (in front of the item there).
    void Insert(Place at, FrameId item) {
        ++count_;
        if (blocks_.empty()) {
            blocks_.push_back({item});
            return;
        }
        if (at.block == blocks_.size()) at = {blocks_.size() - 1, blocks_.back().size()};
        std::vector<FrameId>& v = blocks_[at.block];
        v.insert(v.begin() + std::ptrdiff_t(at.index), item);
        if (v.size() >= 2 * kBlock) {
            std::vector<FrameId> tail(v.begin() + kBlock, v.end());
            v.resize(kBlock);
            blocks_.insert(blocks_.begin() + std::ptrdiff_t(at.block + 1), std::move(tail));
        }
    }

private:
    static constexpr size_t kBlock = 256;
    std::vector<std::vector<FrameId>> blocks_;
    size_t                            count_ = 0;
};

struct List {
    FrameId                 frame = 0;
    CtlFrameListLayoutProc  layout = nullptr;
    CtlFrameListMeasureProc measure = nullptr;
    CtlFrameListSortProc    sort = nullptr;
    // The child order as the list last saw it: `order` holds it while
    // `sorted`, both meaningful while the frame system's order stamp is
    // `stamp` and the sort procedure `sortedBy`.
    OrderCopy               order;
    bool                    sorted = false;
    uint64_t                stamp = ~uint64_t(0);
    CtlFrameListSortProc    sortedBy = nullptr;
};

struct Sel {
    FrameId  frame = 0;
    bool     has = false;
    uint32_t selected = 0;  // child id, meaningful while `has`
};

FrameId First(FrameId list) { return FrameEnumChild(list, FRAME_REL_FIRST, 0); }
FrameId Last(FrameId list) { return FrameEnumChild(list, FRAME_REL_LAST, 0); }
FrameId Next(FrameId list, FrameId item) { return FrameEnumChild(list, FRAME_REL_NEXT, item); }
FrameId Prev(FrameId list, FrameId item) { return FrameEnumChild(list, FRAME_REL_PREV, item); }

// FrameReorder relinks an item next to the place it already holds onto
// itself (breaking the child order), so a move to where the item already
// is does nothing. Position 0 after the sibling (first without one), 1
// before it (last without one).
void Reorder(FrameId list, FrameId item, uint32_t position, FrameId sibling) {
    if (sibling == item) return;
    const FrameId at = position == 0 ? (sibling ? Next(list, sibling) : First(list))
                                     : (sibling ? Prev(list, sibling) : Last(list));
    if (at != item) FrameReorder(item, position, sibling);
}

// The item with that child id; a caller error when there is none.
FrameId Need(FrameId list, uint32_t childId) {
    const FrameId item = FrameGetChild(list, childId);
    ASSERT(item != 0);
    return item;
}

// The items that take part in placement and measuring.
void Collect(FrameId list, std::vector<FrameId>* out) {
    out->reserve(50);
    const bool all = FrameTestStyle(list, CTL_FRAMELIST_LAYOUT_DISABLED) != 0;
    for (FrameId f = First(list); f; f = Next(list, f))
        if (all || FrameIsEnabled(f)) out->push_back(f);
}

void Place(List* l, const FrameClientInfo* info) {
    std::vector<FrameId> items;
    Collect(l->frame, &items);
    if (l->layout) {
        l->layout(items.data(), uint32_t(items.size()), info);
        return;
    }
    const float w = info->width;
    float edge = info->height;
    for (FrameId f : items) {
        const float h = FrameMeasure(f, {w, 0}).height;
        edge -= h;
        FrameSetRect(f, {0, edge}, {w, h});
    }
}

void Measure(List* l, FrameSizeQuery* q) {
    std::vector<FrameId> items;
    Collect(l->frame, &items);
    if (l->measure) {
        l->measure(items.data(), uint32_t(items.size()), q);
        return;
    }
    float width = 0, height = 0;
    for (FrameId f : items) {
        const FrameSize s = FrameMeasure(f, {q->availWidth, 0});
        width = std::max(width, s.width);
        height += s.height;
    }
    if (!FrameTestStyle(l->frame, CTL_FRAMELIST_FIT_WIDTH)) width = q->availWidth;
    q->answer[0] = width;
    q->answer[1] = height;
}

// The items in child order.
std::vector<FrameId> Items(FrameId list) {
    std::vector<FrameId> items(FrameGetChildren(list, nullptr, 0));
    if (!items.empty()) FrameGetChildren(list, items.data(), uint32_t(items.size()));
    return items;
}

// Bottom-up merge sort of the child order: neighbouring runs of width 1, 2,
// 4, ... are merged by taking the head of the second run ahead of the
// first run's head only when the procedure says it orders before it, so
// equal items keep their order. The merge runs on a copy of the order (the
// same comparisons, in the same sequence, as merging the frames in place)
// and the frames are then put in the order it gives.
bool SortAll(List* l) {
    const FrameId list = l->frame;
    const std::vector<FrameId> before = Items(list);
    std::vector<FrameId> a = before, b(a.size());
    const size_t count = a.size();
    for (size_t w = 1; w < count; w *= 2) {
        for (size_t lo = 0; lo < count; lo += 2 * w) {
            const size_t mid = std::min(lo + w, count), hi = std::min(lo + 2 * w, count);
            size_t i = lo, j = mid, o = lo;
            while (i < mid && j < hi) b[o++] = l->sort(a[i], a[j]) ? a[j++] : a[i++];
            while (i < mid) b[o++] = a[i++];
            while (j < hi) b[o++] = a[j++];
        }
        a.swap(b);
    }
    // The procedure may have run the owner's code: only an order of the
    // same, still present items is applied.
    bool moved = false;
    if (FrameIsValid(list) && Items(list) == before) {
        moved = a != before;
        for (size_t i = 0; moved && i < count; ++i) Reorder(list, a[i], 0, i ? a[i - 1] : 0);
        l->order.Assign(a);
        l->sorted = true;
        l->stamp = FrameGetChildOrderStamp(list);
        l->sortedBy = l->sort;
    }
    if (moved) FrameInvalidateLayout(list);
    return moved;
}

// The item after `item`, with the items from `limit` on (items adopted
// together, not yet placed) left out.
FrameId NextBefore(FrameId list, FrameId item, FrameId limit) {
    const FrameId n = Next(list, item);
    return n == limit ? 0 : n;
}

// Moves one item forward past every item it orders after, or else backward
// in front of every item that orders after it (the items from `limit` on
// not counted).
void SortOne(List* l, FrameId p, FrameId limit = 0) {
    const FrameId list = l->frame;
    FrameId n = NextBefore(list, p, limit);
    if (n && l->sort(p, n)) {
        for (FrameId m = NextBefore(list, n, limit); m && l->sort(p, m); m = NextBefore(list, m, limit)) n = m;
        Reorder(list, p, 0, n);
        FrameInvalidateLayout(list);
        return;
    }
    FrameId q = Prev(list, p);
    if (q && l->sort(q, p)) {
        for (FrameId m = Prev(list, q); m && l->sort(m, p); m = Prev(list, m)) q = m;
        Reorder(list, p, 1, q);
        FrameInvalidateLayout(list);
    }
}

// A new item: to the front when it orders no later than the first item,
// after the last when that one orders no later than it, else re-sorted.
// Items from `limit` on, adopted with it and placed after it, are not
// there yet.
void Insert(List* l, FrameId p, FrameId limit = 0) {
    const FrameId list = l->frame;
    const FrameId f = First(list);
    if (f && f != p && !l->sort(p, f)) {
        Reorder(list, p, 1, f);
        FrameInvalidateLayout(list);
        return;
    }
    const FrameId last = limit ? Prev(list, limit) : Last(list);
    if (last && last != p && !l->sort(last, p)) {
        Reorder(list, p, 0, last);
        FrameInvalidateLayout(list);
        return;
    }
    SortOne(l, p, limit);
}

// Whether the list's copy of the order is its child order before `p` was
// created at its end, and nothing else changed since.
bool CopyHolds(const List* l, FrameId p, uint64_t stampBefore) {
    return l->stamp == stampBefore && l->sortedBy == l->sort &&
           FrameGetChildOrderStamp(l->frame) == stampBefore + 1 && Last(l->frame) == p;
}

// Takes a new copy of the order, the new item `p` at the end left out, and
// finds whether it is sorted (no item orders after the one behind it).
void TakeCopy(List* l, FrameId p) {
    std::vector<FrameId> items = Items(l->frame);
    if (!items.empty() && items.back() == p) items.pop_back();
    l->sorted = true;
    for (size_t i = 1; i < items.size() && l->sorted; ++i) l->sorted = l->sort(items[i - 1], items[i]) == 0;
    if (l->sorted) l->order.Assign(items);
    else l->order.Clear();
    l->sortedBy = l->sort;
}

// An item just added at the end of the list, placed as Insert places it.
// While the list is known to be sorted, its place among the items it orders
// before is found by a binary search over the copy of the order: on a
// sorted list that is where the walk back from the end stops.
void InsertAdded(List* l, FrameId p, uint64_t stampBefore) {
    const FrameId list = l->frame;
    bool holds = CopyHolds(l, p, stampBefore);
    const auto done = [&](OrderCopy::Place at) {
        if (holds && l->sorted) l->order.Insert(at, p);
        if (holds) l->stamp = FrameGetChildOrderStamp(list);
    };
    if (Last(list) != p) {
        Insert(l, p);
        return;
    }
    const FrameId f = First(list);
    if (f != p && !l->sort(p, f)) {
        Reorder(list, p, 1, f);
        FrameInvalidateLayout(list);
        done(l->order.Front());
        return;
    }
    const FrameId q = Prev(list, p);
    if (!q || !l->sort(q, p)) {  // it stays at the end
        done(l->order.End());
        return;
    }
    if (!holds) {
        TakeCopy(l, p);
        holds = true;
    }
    if (!l->sorted) {
        SortOne(l, p);
        done(l->order.Front());
        return;
    }
    const OrderCopy::Place at = l->order.FirstWhere([&](FrameId m) { return l->sort(m, p) != 0; });
    if (at.block != l->order.End().block) {  // (a procedure that changed its answer leaves it at the end)
        Reorder(list, p, 1, l->order.At(at));
        FrameInvalidateLayout(list);
    }
    done(at);
}

// Adopted items are at the end of the list in their order: each is placed
// as if it had been added alone, before the ones after it came.
//
// Into an empty list, items that all came and are already in order, the
// second ordering strictly after the first, stay where they are: each later
// one orders no earlier than the one before it and so (the order being a
// strict weak one) strictly after the first, and placing them one by one
// would move none. That is one comparison per item instead of two.
void Adopt(List* l, const CtlFrameListAdoptRec* r) {
    const FrameId list = l->frame;
    const bool wasEmpty = First(list) == 0;
    FrameSetParentAll(r->items, r->count, list, r->childIds);
    if (!l->sort) return;
    const auto here = [&](uint32_t i) { return FrameIsValid(r->items[i]) && FrameGetParent(r->items[i]) == list; };
    if (wasEmpty && r->count >= 2) {
        bool inOrder = true;
        for (uint32_t i = 0; i < r->count && inOrder; ++i) inOrder = here(i);
        if (inOrder) inOrder = l->sort(r->items[1], r->items[0]) != 0;
        for (uint32_t i = 2; i < r->count && inOrder; ++i) inOrder = l->sort(r->items[i - 1], r->items[i]) == 0;
        if (inOrder) return;
    }
    for (uint32_t i = 0; i < r->count; ++i) {
        if (!here(i)) continue;
        uint32_t j = i + 1;
        while (j < r->count && !here(j)) ++j;
        Insert(l, r->items[i], j < r->count ? r->items[j] : 0);
    }
}

void Enumerate(FrameId list, const CtlFrameListEnumRec* e, bool enabledOnly) {
    ASSERT(e != nullptr);
    ASSERT(e->kind <= CTL_FRAMELIST_ENUM_LAST);
    FrameId f = 0;
    const bool forward = e->kind == CTL_FRAMELIST_ENUM_NEXT || e->kind == CTL_FRAMELIST_ENUM_FIRST;
    switch (e->kind) {
    case CTL_FRAMELIST_ENUM_NEXT: f = Next(list, Need(list, e->childId)); break;
    case CTL_FRAMELIST_ENUM_PREV: f = Prev(list, Need(list, e->childId)); break;
    case CTL_FRAMELIST_ENUM_FIRST: f = First(list); break;
    default: f = Last(list); break;
    }
    if (enabledOnly)
        while (f && !FrameIsEnabled(f)) f = forward ? Next(list, f) : Prev(list, f);
    if (e->outFrame) *e->outFrame = f;
    if (e->outChildId) *e->outChildId = f ? FrameGetChildId(f) : 0;
}

void Move(FrameId list, const CtlFrameListMoveRec* m) {
    ASSERT(m != nullptr);
    ASSERT(m->kind <= CTL_FRAMELIST_MOVE_END);
    const FrameId item = Need(list, m->childId);
    switch (m->kind) {
    case CTL_FRAMELIST_MOVE_AFTER:
    case CTL_FRAMELIST_MOVE_BEFORE: {
        const FrameId ref = Need(list, m->reference);
        // An item placed next to itself stays where it is.
        Reorder(list, item, m->kind == CTL_FRAMELIST_MOVE_AFTER ? 0 : 1, ref);
        break;
    }
    case CTL_FRAMELIST_MOVE_START: Reorder(list, item, 0, 0); break;
    default: Reorder(list, item, 1, 0); break;
    }
    FrameInvalidateLayout(list);
}

void PutOut(uintptr_t lparam, uintptr_t value) {
    ASSERT(lparam != 0);
    *reinterpret_cast<uintptr_t*>(lparam) = value;
}

List* ListOf(const FrameMsgRecord* rec) {
    ASSERT(rec->userData != nullptr && *rec->userData != 0);
    return reinterpret_cast<List*>(*rec->userData);
}

// The state object in a frame's binding slot: made on message 9, freed on 11.
template <class T>
uint32_t BindState(FrameMsgRecord* rec) {
    ASSERT(rec->userData != nullptr && *rec->userData == 0);
    T* state = new T;
    state->frame = rec->frame;
    *rec->userData = reinterpret_cast<uintptr_t>(state);
    return 0;
}
template <class T>
uint32_t FreeState(FrameMsgRecord* rec) {
    if (rec->userData) {
        delete reinterpret_cast<T*>(*rec->userData);
        *rec->userData = 0;
    }
    return 0;
}

}  // namespace

uint32_t CtlFrameListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: return BindState<List>(rec);
    case FRAME_MSG_DESTROY: return FreeState<List>(rec);
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        if (n->code >= CTL_FRAMELIST_NOTIFY_ITEM) {
            FrameNotifyRecord copy = *n;
            FrameNotifyParent(frame, CTL_FRAMELIST_NOTIFY_ITEM, reinterpret_cast<uintptr_t>(&copy), 0);
        }
        return 0;
    }
    case FRAME_MSG_CLIENT_RECT: Place(ListOf(rec), reinterpret_cast<const FrameClientInfo*>(wparam)); return 0;
    case FRAME_MSG_SIZE_QUERY: Measure(ListOf(rec), reinterpret_cast<FrameSizeQuery*>(wparam)); return 0;
    case CTL_FRAMELIST_MSG_CLEAR: FrameDestroyChildren(frame); return 0;
    case CTL_FRAMELIST_MSG_ADD: {
        const auto* r = reinterpret_cast<const CtlFrameListItemRec*>(wparam);
        ASSERT(r != nullptr);
        List* l = ListOf(rec);
        const uint64_t stamp = FrameGetChildOrderStamp(frame);
        const FrameId item = FrameCreate(frame, r->style | FRAME_STYLE_QUEUE_PARENT | FRAME_STYLE_PLACE_PARENT,
                                         r->childId, r->proc, r->param, nullptr);
        if (l->sort && FrameIsValid(item)) InsertAdded(l, item, stamp);
        if (lparam) *reinterpret_cast<uintptr_t*>(lparam) = item;
        return 0;
    }
    case CTL_FRAMELIST_MSG_ADOPT: {
        const auto* r = reinterpret_cast<const CtlFrameListAdoptRec*>(wparam);
        ASSERT(r != nullptr && (r->count == 0 || (r->items && r->childIds)));
        Adopt(ListOf(rec), r);
        return 0;
    }
    case CTL_FRAMELIST_MSG_REMOVE: FrameDestroy(Need(frame, uint32_t(wparam))); return 0;
    case CTL_FRAMELIST_MSG_ENUM:
    case CTL_FRAMELIST_MSG_ENUM_ENABLED:
        Enumerate(frame, reinterpret_cast<const CtlFrameListEnumRec*>(wparam),
                  rec->msg == CTL_FRAMELIST_MSG_ENUM_ENABLED);
        return 0;
    case CTL_FRAMELIST_MSG_GET_ITEM: PutOut(lparam, FrameGetChild(frame, uint32_t(wparam))); return 0;
    case CTL_FRAMELIST_MSG_GET_RECT: {
        ASSERT(lparam != 0);
        auto* out = reinterpret_cast<FrameRect*>(lparam);
        const FrameId item = Need(frame, uint32_t(wparam));
        FramePoint pos;
        FrameSize  size;
        FrameGetGeometry(item, &pos, &size, nullptr, nullptr);
        const FramePoint at = FrameMapPoint(frame, pos, 0);
        *out = {at.x, at.y, at.x + size.width, at.y + size.height};
        return 0;
    }
    case CTL_FRAMELIST_MSG_IS_EMPTY: PutOut(lparam, First(frame) == 0); return 0;
    case CTL_FRAMELIST_MSG_IS_ENABLED: PutOut(lparam, FrameIsEnabled(Need(frame, uint32_t(wparam)))); return 0;
    case CTL_FRAMELIST_MSG_MOVE: Move(frame, reinterpret_cast<const CtlFrameListMoveRec*>(wparam)); return 0;
    case CTL_FRAMELIST_MSG_SORT: {
        List* l = ListOf(rec);
        if (l->sort) SortAll(l);
        return 0;
    }
    case CTL_FRAMELIST_MSG_SORT_ONE: {
        List* l = ListOf(rec);
        const FrameId item = Need(frame, uint32_t(wparam));
        if (l->sort) SortOne(l, item);
        return 0;
    }
    case CTL_FRAMELIST_MSG_LAYOUT_PROC: {
        List* l = ListOf(rec);
        const auto p = reinterpret_cast<CtlFrameListLayoutProc>(wparam);
        if (p != l->layout) {
            l->layout = p;
            FrameInvalidateLayout(frame);
        }
        return 0;
    }
    case CTL_FRAMELIST_MSG_MEASURE_PROC: {
        List* l = ListOf(rec);
        const auto p = reinterpret_cast<CtlFrameListMeasureProc>(wparam);
        if (p != l->measure) {
            l->measure = p;
            FrameUpdateLayout(frame);
        }
        return 0;
    }
    case CTL_FRAMELIST_MSG_SORT_PROC: {
        List* l = ListOf(rec);
        const auto p = reinterpret_cast<CtlFrameListSortProc>(wparam);
        if (p != l->sort) {
            l->sort = p;
            if (p) SortAll(l);
        }
        return 0;
    }
    case CTL_FRAMELIST_MSG_ENABLE: {
        const auto* e = reinterpret_cast<const CtlFrameListEnableRec*>(wparam);
        ASSERT(e != nullptr);
        const FrameId item = Need(frame, e->childId);
        const bool was = FrameIsEnabled(item);
        FrameEnable(item, e->enable != 0);
        if (!FrameTestStyle(frame, CTL_FRAMELIST_LAYOUT_DISABLED) && FrameIsValid(item) &&
            was != FrameIsEnabled(item)) {
            FrameUpdateLayout(frame);
            FrameInvalidateLayout(frame);
        }
        return 0;
    }
    default: return FrameCallNext(rec, wparam, lparam);
    }
}

// ---------------------------------------------------------------- selection
namespace {

Sel* SelOf(const FrameMsgRecord* rec) {
    ASSERT(rec->userData != nullptr && *rec->userData != 0);
    return reinterpret_cast<Sel*>(*rec->userData);
}

// An item that can take the selection: still a child of the list, enabled
// and not on its way out.
bool Selectable(FrameId list, FrameId item) {
    return item && FrameIsValid(item) && FrameGetParent(item) == list && !FrameIsDestroying(item) &&
           FrameIsEnabled(item);
}

// Notifications run the owner's code, which may destroy the list: the
// object is used again only while the frame lives.
bool Alive(FrameId list) { return FrameIsValid(list) && !FrameIsDestroying(list); }

void Clear(Sel* s) {
    if (!s->has) return;
    const FrameId list = s->frame;
    s->has = false;
    const uint32_t old = s->selected;
    const FrameId item = FrameGetChild(list, old);
    if (item) FrameSendMessage(item, CTL_FRAMELIST_ITEM_MSG_UNSELECTED, 0, 0);
    if (Alive(list)) FrameNotifyParent(list, CTL_FRAMELIST_NOTIFY_UNSELECTED, old, 0);
}

// Selects an item known to be selectable; the clearing before it may have
// run the owner's code, so that is checked again.
void SelectItem(Sel* s, FrameId item) {
    const FrameId list = s->frame;
    const uint32_t id = FrameGetChildId(item);
    if (s->has && s->selected == id) return;
    Clear(s);
    if (!Alive(list) || !Selectable(list, item) || s->has) return;
    s->has = true;
    s->selected = id;
    FrameSendMessage(item, CTL_FRAMELIST_ITEM_MSG_SELECTED, 0, 0);
    if (Alive(list)) FrameNotifyParent(list, CTL_FRAMELIST_NOTIFY_SELECTED, id, 0);
}

void Select(Sel* s, uint32_t childId) {
    if (s->has && s->selected == childId) return;
    const FrameId item = FrameGetChild(s->frame, childId);
    ASSERT(item != 0 && FrameIsEnabled(item));
    SelectItem(s, item);
}

// The first selectable item after `from` (forward) or before it.
FrameId Neighbour(FrameId list, FrameId from, bool forward) {
    for (FrameId f = forward ? Next(list, from) : Prev(list, from); f; f = forward ? Next(list, f) : Prev(list, f))
        if (Selectable(list, f)) return f;
    return 0;
}

// The selected item goes away: with style 0x8000 the selection moves to the
// next selectable item, else the previous one; otherwise it is cleared.
void Release(Sel* s) {
    if (!s->has) return;
    const FrameId list = s->frame;
    if (!FrameTestStyle(list, CTL_FRAMELIST_SEL_MOVES)) {
        Clear(s);
        return;
    }
    const FrameId old = FrameGetChild(list, s->selected);
    FrameId next = old ? Neighbour(list, old, true) : 0;
    FrameId prev = old ? Neighbour(list, old, false) : 0;
    Clear(s);
    if (!Alive(list) || s->has) return;
    // The owner heard code 7 and may have removed or disabled items: walk
    // again from the old item while it is still there, else take the
    // neighbours found before that are still selectable.
    if (old && FrameIsValid(old) && FrameGetParent(old) == list) {
        next = Neighbour(list, old, true);
        prev = Neighbour(list, old, false);
    }
    if (Selectable(list, next)) SelectItem(s, next);
    else if (Selectable(list, prev)) SelectItem(s, prev);
}

}  // namespace

uint32_t CtlSelFrameListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlFrameListProc;
        return 0;
    case FRAME_MSG_CREATE: return BindState<Sel>(rec);
    case FRAME_MSG_DESTROY: return FreeState<Sel>(rec);
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        Sel* s = SelOf(rec);
        if (n->code == CTL_FRAMELIST_ITEM_SELECT) {
            // An item asks for the selection; one that is disabled or on its
            // way out cannot hold it and is not heard.
            if (Selectable(frame, n->frame)) SelectItem(s, n->frame);
            return 0;
        }
        if (n->code == CTL_FRAMELIST_ITEM_RELEASE) {
            if (s->has && s->selected == n->childId) Release(s);
            return 0;
        }
        break;
    }
    case CTL_FRAMELIST_MSG_CLEAR:
        Clear(SelOf(rec));
        if (!Alive(frame)) return 0;
        break;
    case CTL_FRAMELIST_MSG_ADD: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        const auto* item = reinterpret_cast<const CtlFrameListItemRec*>(wparam);
        if (Alive(frame) && FrameTestStyle(frame, CTL_FRAMELIST_SEL_FIRST) && First(frame) &&
            First(frame) == Last(frame)) {
            const FrameId f = FrameGetChild(frame, item->childId);
            if (Selectable(frame, f)) SelectItem(SelOf(rec), f);
        }
        return r;
    }
    case CTL_FRAMELIST_MSG_ADOPT: {
        // The first item adopted into an empty list is the one a list that
        // selects its first item selects.
        const bool wasEmpty = First(frame) == 0;
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        const auto* a = reinterpret_cast<const CtlFrameListAdoptRec*>(wparam);
        if (wasEmpty && Alive(frame) && FrameTestStyle(frame, CTL_FRAMELIST_SEL_FIRST)) {
            for (uint32_t i = 0; i < a->count; ++i) {
                if (!FrameIsValid(a->items[i]) || FrameGetParent(a->items[i]) != frame) continue;
                if (Selectable(frame, a->items[i])) SelectItem(SelOf(rec), a->items[i]);
                break;
            }
        }
        return r;
    }
    case CTL_FRAMELIST_MSG_REMOVE:
    case CTL_FRAMELIST_MSG_ENABLE: {
        const bool remove = rec->msg == CTL_FRAMELIST_MSG_REMOVE;
        const uint32_t id = remove ? uint32_t(wparam) : reinterpret_cast<const CtlFrameListEnableRec*>(wparam)->childId;
        Sel* s = SelOf(rec);
        if ((remove || !reinterpret_cast<const CtlFrameListEnableRec*>(wparam)->enable) && s->has &&
            s->selected == id) {
            Release(s);
            // The owner, hearing of the change, may already have removed the
            // item (or the whole list): then nothing is left to do.
            if (!Alive(frame) || !FrameGetChild(frame, id)) return 0;
        }
        break;
    }
    case CTL_FRAMELIST_MSG_SEL_CLEAR: Clear(SelOf(rec)); return 0;
    case CTL_FRAMELIST_MSG_SEL_GET: {
        ASSERT(lparam != 0);
        const Sel* s = SelOf(rec);
        *reinterpret_cast<CtlFrameListSelection*>(lparam) = {s->has ? 1u : 0u, s->has ? s->selected : 0u};
        return 0;
    }
    case CTL_FRAMELIST_MSG_SEL_SET: Select(SelOf(rec), uint32_t(wparam)); return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// ---------------------------------------------------------------- senders
FrameId CtlFrameList(FrameId parent, uint32_t style, uint32_t childId, bool selection) {
    return FrameCreate(parent, style, childId, selection ? CtlSelFrameListProc : CtlFrameListProc, 0, nullptr);
}

FrameId CtlFrameListAddItem(FrameId list, uint32_t style, uint32_t childId, FrameProc proc, uintptr_t param) {
    const CtlFrameListItemRec r{style, childId, proc, param};
    uintptr_t out = 0;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_ADD, reinterpret_cast<uintptr_t>(&r), reinterpret_cast<uintptr_t>(&out));
    return FrameId(out);
}

void CtlFrameListAdoptItems(FrameId list, const FrameId* items, const uint32_t* childIds, uint32_t count) {
    const CtlFrameListAdoptRec r{items, childIds, count};
    FrameSendMessage(list, CTL_FRAMELIST_MSG_ADOPT, reinterpret_cast<uintptr_t>(&r), 0);
}

void CtlFrameListEnumItem(FrameId list, uint32_t kind, uint32_t childId, FrameId* outFrame, uint32_t* outChildId) {
    const CtlFrameListEnumRec r{kind, childId, outFrame, outChildId};
    FrameSendMessage(list, CTL_FRAMELIST_MSG_ENUM, reinterpret_cast<uintptr_t>(&r), 0);
}

void CtlFrameListEnumEnabledItem(FrameId list, uint32_t kind, uint32_t childId, FrameId* outFrame,
                                 uint32_t* outChildId) {
    const CtlFrameListEnumRec r{kind, childId, outFrame, outChildId};
    FrameSendMessage(list, CTL_FRAMELIST_MSG_ENUM_ENABLED, reinterpret_cast<uintptr_t>(&r), 0);
}

FrameId CtlFrameListGetItem(FrameId list, uint32_t childId) { return FrameId(CtlGet75At(list, childId)); }

void CtlFrameListGetItemRect(FrameId list, uint32_t childId, FrameRect* out) {
    *out = {};
    FrameSendMessage(list, CTL_FRAMELIST_MSG_GET_RECT, childId, reinterpret_cast<uintptr_t>(out));
}

void CtlFrameListMoveItem(FrameId list, uint32_t childId, uint32_t kind, uint32_t reference) {
    const CtlFrameListMoveRec r{childId, kind, reference};
    FrameSendMessage(list, CTL_FRAMELIST_MSG_MOVE, reinterpret_cast<uintptr_t>(&r), 0);
}

void CtlFrameListEnableItem(FrameId list, uint32_t childId, bool enable) {
    const CtlFrameListEnableRec r{childId, enable ? 1u : 0u};
    FrameSendMessage(list, CTL_FRAMELIST_MSG_ENABLE, reinterpret_cast<uintptr_t>(&r), 0);
}

void CtlFrameListRemoveItem(FrameId list, uint32_t childId) { CtlSet72(list, childId); }
void CtlFrameListSortItem(FrameId list, uint32_t childId) { CtlSet81(list, childId); }
void CtlFrameListSetLayoutProc(FrameId list, CtlFrameListLayoutProc p) { CtlSet82(list, reinterpret_cast<uintptr_t>(p)); }
void CtlFrameListSetMeasureProc(FrameId list, CtlFrameListMeasureProc p) {
    CtlSet83(list, reinterpret_cast<uintptr_t>(p));
}
void CtlFrameListSetSortProc(FrameId list, CtlFrameListSortProc p) { CtlSet84(list, reinterpret_cast<uintptr_t>(p)); }

bool CtlFrameListGetSelection(FrameId list, uint32_t* outChildId) {
    CtlFrameListSelection s{};
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SEL_GET, 0, reinterpret_cast<uintptr_t>(&s));
    if (outChildId) *outChildId = s.childId;
    return s.hasSelection != 0;
}
