// Millisecond clocks with a priority queue of timer nodes. Each agent table
// owns one; agents and the timed effects of the client modules are nodes.
#pragma once
#include <cstdint>

#include "Base/rtl/PriQ.h"

struct AgTimer;

// Heap order: earlier due time first (signed difference of the two times),
// equal due times by the smaller order key (signed comparison).
struct AgTimerPrio {
    uint32_t due;
    uint32_t key;
    static bool Before(const AgTimerPrio& a, const AgTimerPrio& b) {
        int32_t d = (int32_t)(a.due - b.due);
        if (d != 0) return d < 0;
        return (int32_t)a.key < (int32_t)b.key;
    }
};

// Base of everything scheduled on a clock. The order key is the derived
// class's first field (for agents, the agent id).
class AgTimerNode {
public:
    explicit AgTimerNode(uint32_t orderKey = 0) { heap.prio.key = orderKey; }
    AgTimerNode(const AgTimerNode&) = delete;
    AgTimerNode& operator=(const AgTimerNode&) = delete;
    virtual ~AgTimerNode();
    virtual void Fire(uint32_t due) = 0;

    AgTimer* Queue() const { return queue; }
    uint32_t Due() const { return heap.prio.due; }
    uint32_t OrderKey() const { return heap.prio.key; }
    void     SetOrderKey(uint32_t key);

private:
    friend struct AgTimerAccess;
    AgTimer*                 queue = nullptr;
    PriQNode<AgTimerPrio>    heap;
};

struct AgTimer {
    uint32_t         busy = 0;
    uint32_t         rebased = 0;
    PriQ<AgTimerPrio> queue;
    uint32_t         clock = 0;
    uint32_t         overload = 0;

    AgTimer();
    ~AgTimer();
    AgTimer(const AgTimer&) = delete;
    AgTimer& operator=(const AgTimer&) = delete;
};

// Firings at one instant after which rescheduling at that instant is refused.
constexpr uint32_t AG_TIMER_OVERLOAD_AT = 3071;
// Firings at one instant after which the advance reports each further round.
constexpr uint32_t AG_TIMER_ROUND = 4095;

// Stores the due time; a queued node moves within its own queue, an unqueued
// one joins this timer's queue. Returns due - clock. Scheduling before the
// clock (or at it while overloaded) is fatal.
int32_t  AgTimerSchedule(AgTimer* timer, AgTimerNode* node, uint32_t due);
void     AgTimerCancel(AgTimerNode* node);
// Moves the clock by ms, firing every node due up to and including the new
// clock; `deliver` runs before each firing (the agent world's event flush).
// Returns the time from the new clock to the next due node, -1 when none.
int32_t  AgTimerAdvance(AgTimer* timer, int32_t ms, void (*deliver)() = nullptr);
void     AgTimerRebase(AgTimer* timer, uint32_t t);
uint32_t AgTimerCount(const AgTimer* timer);
