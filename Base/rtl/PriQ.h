// Binary-heap priority queue whose elements carry their own node: the node
// records the owning queue and the heap position, so an element found by its
// node alone can be removed or re-prioritised. The parent of index i is
// (i - 1) / 2, its children 2i + 1 and 2i + 2; index 0 is the top.
// Each heap slot keeps a copy of its element's priority beside the element,
// so the comparisons of a sift read the heap array only; the element itself
// is touched once per move, to record its new position. So a queued
// element's priority changes only through PriQUpdate (or PriQRemove and
// PriQAdd) or PriQAdjustAll: writing the node's copy alone reorders nothing.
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
struct PriQSlot {
    P     prio;     // the element's priority when it was queued
    void* element;
};

template <class P>
struct PriQ {
    uint32_t            offset = PRIQ_OFFSET_UNSET;
    Array<PriQSlot<P>>  items{16};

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
void PriQPlace(PriQ<P>* q, uint32_t i, const PriQSlot<P>& slot) {
    q->items.data[i] = slot;
    PriQNode<P>* n = PriQNodeOf(q, slot.element);
    n->queue = q;
    n->index = i;
}
template <class P>
void PriQSiftUp(PriQ<P>* q, uint32_t i, const PriQSlot<P> slot) {  // a copy: the sift overwrites slots
    while (i > 0) {
        const uint32_t parent = (i - 1) / 2;
        if (!P::Before(slot.prio, q->items.data[parent].prio)) break;
        PriQPlace(q, i, q->items.data[parent]);
        i = parent;
    }
    PriQPlace(q, i, slot);
}
// Fills a hole at i with slot when it belongs at i or below: the hole first
// moves down to a leaf along the earlier child (one comparison per level),
// then the slot rises from there. The slot is the heap's former last one,
// which mostly belongs near the bottom, so this needs about half the
// comparisons of a plain sift-down.
template <class P>
void PriQFillHole(PriQ<P>* q, uint32_t i, const PriQSlot<P> slot) {
    const uint32_t n = q->items.count;
    const PriQSlot<P>* d = q->items.data;
    // A small heap's elements stay in the cache; only a large one's are
    // fetched ahead.
    const bool fetchAhead = n >= 4096;
    for (;;) {
        const uint32_t left = 2 * i + 1;
        if (left >= n) break;
        uint32_t child = left;
        if (left + 1 < n && P::Before(d[left + 1].prio, d[left].prio)) child = left + 1;
        // Each level writes the position into the moved element, which sits
        // anywhere in memory: in a large heap the elements of the next
        // level's two candidates are fetched while this one is written.
        if (const uint32_t next = 2 * child + 1; fetchAhead && next + 1 < n) {
            __builtin_prefetch(PriQNodeOf(q, d[next].element), 1);
            __builtin_prefetch(PriQNodeOf(q, d[next + 1].element), 1);
        }
        PriQPlace(q, i, d[child]);
        i = child;
    }
    PriQSiftUp(q, i, slot);
}
}  // namespace rtl_detail

template <class P>
void PriQAdd(PriQ<P>* q, void* element) {
    PriQNode<P>* n = PriQNodeOf(q, element);
    ASSERT_AT(n->queue == nullptr, "PriQ", 184);
    // A heap doubles as it fills: queues of many thousand timers would copy
    // their array over and over under the arrays' stepwise growth.
    if (q->items.count == q->items.capacity) ArrayReserve(&q->items, q->items.capacity ? 2 * q->items.capacity : 16);
    ArrayAdd(&q->items, PriQSlot<P>{n->prio, element});
    rtl_detail::PriQSiftUp(q, q->items.count - 1, q->items.data[q->items.count - 1]);
}

// Removes the element at heap position i (0 pops the top) and returns it.
template <class P>
void* PriQRemoveAt(PriQ<P>* q, uint32_t i) {
    void* removed = ArrayAt(&q->items, i)->element;
    PriQNode<P>* rn = PriQNodeOf(q, removed);
    rn->queue = nullptr;
    rn->index = 0;
    const PriQSlot<P> last = ArrayPopBack(&q->items);
    if (i == q->items.count) return removed;
    if (i > 0 && P::Before(last.prio, q->items.data[(i - 1) / 2].prio)) {
        rtl_detail::PriQSiftUp(q, i, last);
        return removed;
    }
    // last is not before the hole's parent, so the rise from the leaf stops
    // at i at the latest.
    rtl_detail::PriQFillHole(q, i, last);
    return removed;
}

template <class P>
void* PriQTop(const PriQ<P>* q) { return q->items.count ? q->items.data[0].element : nullptr; }
// The element at heap position i (0 is the top), for walks over the queue.
template <class P>
void* PriQAt(const PriQ<P>* q, uint32_t i) { return ArrayAtConst(&q->items, i)->element; }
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

// Applies f(P&) to every queued priority, in the heap and in the nodes. f
// must keep the order of all of them (a uniform shift of due times, say):
// the heap is not reordered. Any other change goes through PriQUpdate.
template <class P, class F>
void PriQAdjustAll(PriQ<P>* q, F&& f) {
    for (uint32_t i = 0; i < q->items.count; ++i) {
        PriQSlot<P>& slot = q->items.data[i];
        f(slot.prio);
        f(PriQNodeOf(q, slot.element)->prio);
    }
}

template <class P>
void PriQClear(PriQ<P>* q) {
    while (q->items.count) PriQRemoveAt(q, q->items.count - 1);
}
