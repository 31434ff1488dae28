// Intrusive doubly linked lists and the fixed-size element pool.
//
// A ListLink lives inside each element at a fixed byte offset. `prev` points
// to the previous element's link (or the head's); `next` points to the next
// element itself, with bit 0 set when the next thing is the list head, whose
// value with bit 0 cleared is then the head's phantom node address (head link
// address minus the offset). An unlinked link has the shape of an empty
// list's head: prev points to itself, next to its own phantom node with
// bit 0 set. Lists never own their elements.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Base/rtl/AssertAt.h"

constexpr uint32_t LIST_OFFSET_UNSET = 0xDDDDDDDDu;
enum : int { LIST_AFTER = 1, LIST_BEFORE = 2 };

struct ListLink {
    ListLink* prev;
    uintptr_t next;

    // A new link starts unlinked; a copy never inherits list membership.
    ListLink() : prev(this), next(reinterpret_cast<uintptr_t>(this) | 1) {}
    ListLink(const ListLink&) : ListLink() {}
    ListLink& operator=(const ListLink&) { return *this; }
};

struct List {
    uint32_t offset;
    ListLink head;

    List();
    explicit List(uint32_t linkOffset);
    // A copied head starts empty with the offset unset: contents never travel.
    List(const List&);
    List& operator=(const List&) = delete;
    ~List();
};

void  ListInit(List* list);
void  ListSetLinkOffset(List* list, uint32_t offset);
void  ListInitPair(List* pair);  // two lists side by side, offset 0, empty
void  ListLinkInit(ListLink* link);
ListLink* ListNextLink(const List* list, const ListLink* link);
ListLink* ListLinkNextLink(const ListLink* link, uint32_t offset);
uint32_t ListCount(const List* list);
void  ListUnlinkAll(List* list);
void  ListDestroy(List* list);
void  ListSplice(List* list, List* other, void* first, void* end, int mode, void* reference);

// The operations of every insert, lookup and walk are inline: hash lookups
// and recency lists run them many times a frame.
namespace listdetail {
inline uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline uintptr_t Node(uintptr_t next) { return next & ~uintptr_t(1); }
}  // namespace listdetail

inline ListLink* ListLinkOf(const List* list, const void* element) {
    return reinterpret_cast<ListLink*>(reinterpret_cast<uintptr_t>(element) + list->offset);
}

inline void ListLinkReset(ListLink* link, uint32_t offset) {
    link->prev = link;
    link->next = (listdetail::Addr(link) - offset) | 1;
}

inline bool ListLinkIsLinked(const ListLink* link) { return link->prev != link; }
inline bool ListIsEmpty(const List* list) { return list->head.prev == &list->head; }

// Out of its list, left in the unlinked shape.
inline void ListLinkUnlink(ListLink* link) {
    // The next link is found without knowing the offset: the distance from a
    // node to its link is the same for every node of the list.
    uintptr_t node = listdetail::Node(link->prev->next);  // this link's own element
    auto*     next = reinterpret_cast<ListLink*>(listdetail::Addr(link) + listdetail::Node(link->next) - node);
    next->prev       = link->prev;
    link->prev->next = link->next;
    // Leave the link in the unlinked shape for its list's offset: a link that
    // still looked linked would be unlinked again by the next insert, writing
    // its stale neighbours into whatever now sits around them.
    link->prev = link;
    link->next = node | 1;
}

inline void ListLinkBefore(ListLink* link, void* element, ListLink* before) {
    ASSERT_AT((listdetail::Addr(link) & 3) == 0, "List", 160);
    if (ListLinkIsLinked(link)) ListLinkUnlink(link);
    ListLink* prev = before->prev;
    link->prev     = prev;
    link->next     = prev->next;
    prev->next     = listdetail::Addr(element);
    before->prev   = link;
}

inline void ListInsert(List* list, void* element, int mode, void* reference) {
    ASSERT_AT(element != reference, "List", 390);
    ASSERT_AT(list->offset != LIST_OFFSET_UNSET, "List", 391);
    ASSERT_AT(mode == LIST_AFTER || mode == LIST_BEFORE, "List", 392);
    ASSERT_AT(((listdetail::Addr(&list->head) - list->offset) & 1) == 0, "List", 233);
    ListLink* link = ListLinkOf(list, element);
    ListLink* ref  = reference ? ListLinkOf(list, reference) : &list->head;
    ListLink* before;
    if (mode == LIST_BEFORE) {
        before = ref;
    } else if (ref->next & 1) {
        before = &list->head;  // after the last element: before the head
    } else {
        before = ListLinkOf(list, reinterpret_cast<void*>(ref->next));
    }
    // Already right after the reference: linking it before itself would
    // make it its own neighbour.
    if (before == link) return;
    ListLinkBefore(link, element, before);
}

inline void* ListHead(const List* list) {
    uintptr_t n = list->head.next;
    return (n & 1) ? nullptr : reinterpret_cast<void*>(n);
}

inline void* ListTail(const List* list) {
    if (ListIsEmpty(list)) return nullptr;
    return reinterpret_cast<void*>(listdetail::Addr(list->head.prev) - list->offset);
}

inline void* ListNext(const List* list, const void* element) {
    ASSERT_AT(element != nullptr, "List", 300);
    uintptr_t n = ListLinkOf(list, element)->next;
    return (n & 1) ? nullptr : reinterpret_cast<void*>(n);
}

inline void* ListPrev(const List* list, const void* element) {
    ASSERT_AT(element != nullptr, "List", 301);
    ListLink* prev = ListLinkOf(list, element)->prev;
    if (prev == &list->head) return nullptr;
    return reinterpret_cast<void*>(listdetail::Addr(prev) - list->offset);
}

// Unlinks and resets to unlinked.
inline void ListUnlink(List* list, void* element) {
    ListLink* link = ListLinkOf(list, element);
    if (ListLinkIsLinked(link)) {
        // The list's offset gives the next link (the head's for the last
        // element, whose next is the head's phantom node) with one read less.
        ListLink* prev = link->prev;
        uintptr_t next = link->next;
        reinterpret_cast<ListLink*>(listdetail::Node(next) + list->offset)->prev = prev;
        prev->next = next;
    }
    ListLinkReset(link, list->offset);
}

// Unlinks both links of an element that sits in two lists (hash tables).
inline void HashNodeUnlink(ListLink* a, ListLink* b) {
    if (ListLinkIsLinked(a)) ListLinkUnlink(a);
    if (ListLinkIsLinked(b)) ListLinkUnlink(b);
}

// Typed view of a list whose elements are T linked through the member Link.
template <class T, ListLink T::*Link>
struct TList : List {
    TList() : List(Offset()) {}
    static uint32_t Offset() {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&(static_cast<T*>(nullptr)->*Link)));
    }
    T* Head() const { return static_cast<T*>(ListHead(this)); }
    T* Tail() const { return static_cast<T*>(ListTail(this)); }
    T* Next(const T* e) const { return static_cast<T*>(ListNext(this, e)); }
    T* Prev(const T* e) const { return static_cast<T*>(ListPrev(this, e)); }
    void PushBack(T* e) { ListInsert(this, e, LIST_BEFORE, nullptr); }
    void PushFront(T* e) { ListInsert(this, e, LIST_AFTER, nullptr); }
    void Unlink(T* e) { ListUnlink(this, e); }
    bool Empty() const { return ListIsEmpty(this); }
};

// ---------------------------------------------------------------- pool
// Fixed-size elements carved from blocks of growing size. A free element's
// first word chains the free list; each block starts with an 8-byte header
// pointing at the previous block. Elements are pointer-aligned, whatever
// their size (at least a pointer's).
struct Pool {
    void*    free      = nullptr;
    void*    blocks    = nullptr;
    uint32_t nextCount = 0;
};

void* PoolAlloc(Pool* pool, uint32_t elementSize, const char* sourceFile);
void  PoolFree(Pool* pool, void* element);
void  PoolGrow(Pool* pool, uint32_t elementSize, const char* sourceFile);
void  PoolDestroy(Pool* pool);
