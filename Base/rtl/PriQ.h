// Binary-heap priority queue whose elements carry their own node: the node
// records the owning queue and the heap position, so an element found by its
// node alone can be removed or re-prioritised. The parent of index i is
// (i - 1) / 2, its children 2i + 1 and 2i + 2; index 0 is the top.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

constexpr uint32_t PRIQ_OFFSET_UNSET = 0xDDDDDDDDu;


// Priority orderings: Before(a, b) is true when a must come out before b.
struct PriQFloat {
    float priority;
    static bool Before(const PriQFloat& a, const PriQFloat& b) { return a.priority < b.priority; }
};
// A due tick compared by signed difference (wraps safely).
struct PriQTick {
    int32_t due;
    static bool Before(const PriQTick& a, const PriQTick& b) { return (int32_t)((uint32_t)a.due - (uint32_t)b.due) < 0; }
};
// A due tick, then a sequence number, both by signed difference.
struct PriQTickSeq {
    int32_t  due;
    uint32_t seq;
    static bool Before(const PriQTickSeq& a, const PriQTickSeq& b) {
        int32_t d = (int32_t)((uint32_t)a.due - (uint32_t)b.due);
        if (d != 0) return d < 0;
        return (int32_t)(a.seq - b.seq) < 0;
    }
};
// A due tick by signed difference, then an unsigned tie-break.
struct PriQTickTie {
    int32_t  due;
    uint32_t tie;
    static bool Before(const PriQTickTie& a, const PriQTickTie& b) {
        int32_t d = (int32_t)((uint32_t)a.due - (uint32_t)b.due);
        if (d != 0) return d < 0;
        return a.tie < b.tie;
    }
};

template <class P>
struct PriQNode {
    void*    reserved = nullptr;  // not used by the queue
    void*    queue    = nullptr;  // owning queue, null when not queued
    uint32_t index    = 0;        // heap position, 0 when not queued
    P        prio{};
};

template <class P>
struct PriQ {
    uint32_t     offset = PRIQ_OFFSET_UNSET;
    Array<void*> items{16};

    PriQ() = default;
    explicit PriQ(uint32_t nodeOffset) : offset(nodeOffset) {}
    PriQ(const PriQ&) = delete;
    PriQ& operator=(const PriQ&) = delete;
};

template <class P>
void PriQSetNodeOffset(PriQ<P>* q, uint32_t offset) {
    ASSERT_AT(q->offset == PRIQ_OFFSET_UNSET, "PriQ", 304);
    q->offset = offset;
}

template <class P>
PriQNode<P>* PriQNodeOf(const PriQ<P>* q, const void* element) {
    ASSERT_AT(q->offset != PRIQ_OFFSET_UNSET, "PriQ", 223);
    return reinterpret_cast<PriQNode<P>*>(reinterpret_cast<uintptr_t>(element) + q->offset);
}

namespace rtl_detail {
template <class P>
void PriQPlace(PriQ<P>* q, uint32_t i, void* e) {
    q->items.data[i] = e;
    PriQNode<P>* n = PriQNodeOf(q, e);
    n->queue = q;
    n->index = i;
}
template <class P>
uint32_t PriQSiftUp(PriQ<P>* q, uint32_t i, void* e) {
    const P& pe = PriQNodeOf(q, e)->prio;
    while (i > 0) {
        uint32_t parent = (i - 1) / 2;
        void* pp = q->items.data[parent];
        if (!P::Before(pe, PriQNodeOf(q, pp)->prio)) break;
        PriQPlace(q, i, pp);
        i = parent;
    }
    PriQPlace(q, i, e);
    return i;
}
template <class P>
void PriQSiftDown(PriQ<P>* q, uint32_t i, void* e) {
    const P& pe = PriQNodeOf(q, e)->prio;
    uint32_t n = q->items.count;
    for (;;) {
        uint32_t left = 2 * i + 1;
        if (left >= n) break;
        uint32_t child = left;
        if (left + 1 < n && P::Before(PriQNodeOf(q, q->items.data[left + 1])->prio,
                                      PriQNodeOf(q, q->items.data[left])->prio))
            child = left + 1;
        void* c = q->items.data[child];
        if (P::Before(pe, PriQNodeOf(q, c)->prio)) break;
        PriQPlace(q, i, c);
        i = child;
    }
    PriQPlace(q, i, e);
}
}  // namespace rtl_detail

template <class P>
void PriQAdd(PriQ<P>* q, void* element) {
    PriQNode<P>* n = PriQNodeOf(q, element);
    ASSERT_AT(n->queue == nullptr, "PriQ", 184);
    ArrayAdd(&q->items, element);
    rtl_detail::PriQSiftUp(q, q->items.count - 1, element);
}

// Removes the element at heap position i (0 pops the top) and returns it.
template <class P>
void* PriQRemoveAt(PriQ<P>* q, uint32_t i) {
    void* removed = *ArrayAt(&q->items, i);
    PriQNode<P>* rn = PriQNodeOf(q, removed);
    rn->queue = nullptr;
    rn->index = 0;
    void* last = ArrayPopBack(&q->items);
    if (i == q->items.count) return removed;
    uint32_t at = i;
    if (i > 0) {
        void* parent = q->items.data[(i - 1) / 2];
        if (P::Before(PriQNodeOf(q, last)->prio, PriQNodeOf(q, parent)->prio))
            at = rtl_detail::PriQSiftUp(q, i, last);
    }
    rtl_detail::PriQSiftDown(q, at, last);
    return removed;
}

template <class P>
void* PriQTop(const PriQ<P>* q) { return q->items.count ? q->items.data[0] : nullptr; }
template <class P>
void* PriQPop(PriQ<P>* q) { return q->items.count ? PriQRemoveAt(q, 0) : nullptr; }
template <class P>
uint32_t PriQCount(const PriQ<P>* q) { return q->items.count; }

// Removes a queued element found by its node (nothing when not queued).
template <class P>
void PriQRemove(PriQ<P>* q, void* element) {
    PriQNode<P>* n = PriQNodeOf(q, element);
    if (n->queue == q) PriQRemoveAt(q, n->index);
}

// Gives a queued or unqueued element a new priority and (re)queues it.
template <class P>
void PriQUpdate(PriQ<P>* q, void* element, const P& prio) {
    PriQRemove(q, element);
    PriQNodeOf(q, element)->prio = prio;
    PriQAdd(q, element);
}

template <class P>
void PriQClear(PriQ<P>* q) {
    while (q->items.count) PriQRemoveAt(q, q->items.count - 1);
}
