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
void  ListLinkReset(ListLink* link, uint32_t offset);
inline bool ListLinkIsLinked(const ListLink* link) { return link->prev != link; }
void  ListLinkUnlink(ListLink* link);  // out of its list, left in the unlinked shape
void  ListLinkBefore(ListLink* link, void* element, ListLink* before);
void  ListInsert(List* list, void* element, int mode, void* reference);
void* ListHead(const List* list);
void* ListTail(const List* list);
void* ListNext(const List* list, const void* element);
void* ListPrev(const List* list, const void* element);
ListLink* ListNextLink(const List* list, const ListLink* link);
ListLink* ListLinkNextLink(const ListLink* link, uint32_t offset);
bool  ListIsEmpty(const List* list);
uint32_t ListCount(const List* list);
void  ListUnlink(List* list, void* element);  // unlinks and resets to unlinked
void  ListUnlinkAll(List* list);
void  ListDestroy(List* list);
void  ListSplice(List* list, List* other, void* first, void* end, int mode, void* reference);
// Unlinks both links of an element that sits in two lists (hash tables).
void  HashNodeUnlink(ListLink* a, ListLink* b);

inline ListLink* ListLinkOf(const List* list, const void* element) {
    return reinterpret_cast<ListLink*>(reinterpret_cast<uintptr_t>(element) + list->offset);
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
