// The timer heap: a binary heap keyed by due tick, compared by signed
// difference so that the order survives the millisecond clock's wrap.
// Insertion moves a node up only past strictly later parents; removal moves
// the last node down past earlier-or-equal children, taking the right child
// only when it is strictly earlier than the left, so that nodes due at the
// same tick leave in insertion order unless a removal reordered them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct TimerHeap;

struct TimerNode {
    virtual ~TimerNode() = default;
    TimerHeap* queue = nullptr;  // null when not scheduled
    uint32_t   heapIndex = 0;
    uint32_t   due = 0;
};

// Signed difference: a is earlier than b when (a - b) < 0.
inline bool TimerEarlier(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

struct TimerHeap {
    std::vector<TimerNode*> items;

    void Place(size_t i, TimerNode* t) {
        items[i] = t;
        t->heapIndex = static_cast<uint32_t>(i);
    }
    void SiftUp(size_t i) {
        TimerNode* t = items[i];
        while (i > 0) {
            size_t parent = (i - 1) / 2;
            if (!TimerEarlier(t->due, items[parent]->due)) break;  // parent not strictly later
            Place(i, items[parent]);
            i = parent;
        }
        Place(i, t);
    }
    void SiftDown(size_t i) {
        TimerNode* t = items[i];
        size_t n = items.size();
        for (;;) {
            size_t left = 2 * i + 1;
            if (left >= n) break;
            size_t child = left;
            if (left + 1 < n && TimerEarlier(items[left + 1]->due, items[left]->due)) child = left + 1;
            if (TimerEarlier(t->due, items[child]->due)) break;  // move past earlier or equal
            Place(i, items[child]);
            i = child;
        }
        Place(i, t);
    }
    void Insert(TimerNode* t) {
        t->queue = this;
        items.push_back(t);
        SiftUp(items.size() - 1);
    }
    void Remove(TimerNode* t) {
        size_t i = t->heapIndex;
        TimerNode* last = items.back();
        items.pop_back();
        t->queue = nullptr;
        t->heapIndex = 0;
        if (last == t) return;
        Place(i, last);
        if (i > 0 && TimerEarlier(last->due, items[(i - 1) / 2]->due)) SiftUp(i);
        else SiftDown(i);
    }
    TimerNode* Top() const { return items.empty() ? nullptr : items[0]; }
};

