// Intrusive list links and the fixed-size element pool.
#include "Base/rtl/List.h"

#include "Base/rtl/Mem.h"

namespace {
inline uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline uintptr_t Node(uintptr_t next) { return next & ~uintptr_t(1); }
inline ListLink* LinkAt(uintptr_t a) { return reinterpret_cast<ListLink*>(a); }

// The head's next is its phantom node with bit 0 set. With the head link at 0x1000 and offset 8
// that is 0xFF9; clearing the bit and adding 8 leads back to 0x1000, so unlinking the last element
// needs no special case.
void HeadReset(List* list) {
    list->head.prev = &list->head;
    list->head.next = (Addr(&list->head) - list->offset) | 1;
}
}  // namespace

List::List() { ListInit(this); }
List::List(uint32_t linkOffset) {
    offset = linkOffset;
    HeadReset(this);
}
List::List(const List&) { ListInit(this); }
List::~List() { ListDestroy(this); }

// Does not touch the elements: any still linked would keep pointing at this head, so it suits
// fresh storage or an emptied list.
void ListInit(List* list) {
    list->offset = LIST_OFFSET_UNSET;
    HeadReset(list);
}

void ListSetLinkOffset(List* list, uint32_t offset) {
    ASSERT_AT(ListIsEmpty(list), "List", 120);
    list->offset = offset;
    HeadReset(list);
}

void ListInitPair(List* pair) {
    for (int i = 0; i < 2; ++i) {
        pair[i].offset = 0;
        HeadReset(&pair[i]);
    }
}

void ListLinkInit(ListLink* link) { ListLinkReset(link, 0); }

// Recovers the link offset from the list itself, as prev->next is this link's own element. For a
// link at 0x2010 in element 0x2000 with next 0x3000 the result is 0x3010; the assert checks it
// against the caller's offset.
ListLink* ListLinkNextLink(const ListLink* link, uint32_t offset) {
    ListLink* next = LinkAt(Addr(link) + Node(link->next) - Node(link->prev->next));
    ASSERT_AT(Addr(next) == Node(link->next) + offset, "List", 216);
    return next;
}

// For the last link this yields the head link, not null, so a walk has to stop on the head's
// address.
ListLink* ListNextLink(const List* list, const ListLink* link) {
    return LinkAt(Node(link->next) + list->offset);
}

uint32_t ListCount(const List* list) {
    uint32_t n = 0;
    for (void* e = ListHead(list); e; e = ListNext(list, e)) ++n;
    return n;
}

void ListUnlinkAll(List* list) {
    void* e = ListHead(list);
    while (e) {
        // Read before the reset, which sets bit 0 in the link and would end the walk after one
        // element.
        void* next = ListNext(list, e);
        ListLinkReset(ListLinkOf(list, e), list->offset);
        e = next;
    }
    HeadReset(list);
}

void ListDestroy(List* list) {
    if (!ListIsEmpty(list)) ListUnlinkAll(list);
    ListLinkUnlink(&list->head);
}

// Moves a run between lists in constant time, keeping its order; both ends are exclusive. In A B C
// D, first A and end D move B and C. `end` must not come before `first`.
void ListSplice(List* list, List* other, void* first, void* end, int mode, void* reference) {
    ASSERT_AT(other->offset != LIST_OFFSET_UNSET, "List", 24);
    ASSERT_AT(other->offset == list->offset, "List", 25);
    ASSERT_AT(other != list, "List", 29);
    ASSERT_AT(mode == LIST_AFTER || mode == LIST_BEFORE, "List", 62);
    // The run: after `first` (or from the head) up to before `end` (or the tail).
    void* from = first ? ListNext(other, first) : ListHead(other);
    if (!from || from == end) return;
    void* to = end ? ListPrev(other, end) : ListTail(other);
    if (!to) return;
    ListLink* fromLink = ListLinkOf(other, from);
    ListLink* toLink = ListLinkOf(other, to);
    // Cut the run out of the other list.
    ListLink* before = fromLink->prev;
    ListLink* after = (toLink->next & 1) ? &other->head : ListLinkOf(other, reinterpret_cast<void*>(toLink->next));
    // When the run reaches the tail, this hands on the tagged phantom address of the other head.
    before->next = toLink->next;
    after->prev = before;
    // Find the insertion point in this list.
    ListLink* ref = reference ? ListLinkOf(list, reference) : &list->head;
    ListLink* at;
    // Both modes come down to linking in front of `at`; with no reference, LIST_BEFORE appends and
    // LIST_AFTER prepends.
    if (mode == LIST_BEFORE) at = ref;
    else at = (ref->next & 1) ? &list->head : ListLinkOf(list, reinterpret_cast<void*>(ref->next));
    ListLink* prev = at->prev;
    toLink->next = prev->next;
    fromLink->prev = prev;
    prev->next = Addr(from);
    at->prev = toLink;
}

// ---------------------------------------------------------------- pool
void PoolGrow(Pool* pool, uint32_t elementSize, const char* sourceFile) {
    ASSERT_AT(elementSize >= sizeof(void*), "List", 560);
    uint32_t minCount = 256 / elementSize;
    if (minCount < 1) minCount = 1;
    uint32_t maxCount = 32768 / elementSize;
    if (maxCount < 512) maxCount = 512;
    // Each block doubles the last within the limits: 24-byte elements give 10, 20, 40 and so on up
    // to 1365.
    uint32_t count = pool->nextCount * 2;
    if (count < minCount) count = minCount;
    if (count > maxCount) count = maxCount;
    pool->nextCount = count;
    // Elements sit a whole number of pointers apart, so that each one (and
    // the free-list pointer it holds while free) is pointer-aligned whatever
    // its size; the counts above stay those of the element size.
    const uint32_t stride = (elementSize + uint32_t(alignof(void*)) - 1) & ~uint32_t(alignof(void*) - 1);
    auto* block = static_cast<uint8_t*>(MemAlloc(count * stride + 8, 0, sourceFile, 0));
    *reinterpret_cast<void**>(block) = pool->blocks;
    pool->blocks = block;
    // The first element links to the old free head; the last is popped first.
    void* prevFree = pool->free;
    for (uint32_t i = 0; i < count; ++i) {
        void* e = block + 8 + i * stride;
        *static_cast<void**>(e) = prevFree;
        prevFree = e;
    }
    pool->free = prevFree;
}

void* PoolAlloc(Pool* pool, uint32_t elementSize, const char* sourceFile) {
    if (!pool->free) PoolGrow(pool, elementSize, sourceFile);
    // The first word of the returned element still holds its free-list pointer; nothing here
    // clears it.
    void* e = pool->free;
    pool->free = *static_cast<void**>(e);
    return e;
}

void PoolFree(Pool* pool, void* element) {
    *static_cast<void**>(element) = pool->free;
    pool->free = element;
}

void PoolDestroy(Pool* pool) {
    for (void* b = pool->blocks; b;) {
        // Read before the block that holds it is freed.
        void* prev = *static_cast<void**>(b);
        MemFree(b);
        b = prev;
    }
    pool->blocks = nullptr;
    pool->free = nullptr;
    pool->nextCount = 0;
}
