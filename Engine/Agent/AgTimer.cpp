#include "Engine/Agent/AgTimer.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"

struct AgTimerAccess {
    static PriQNode<AgTimerPrio>& Heap(AgTimerNode* n) { return n->heap; }
    static AgTimer*& Queue(AgTimerNode* n) { return n->queue; }
    // Every element of a queue is an AgTimerNode pointer, so the distance
    // from it to its heap node is one value for all of them.
    static void BindOffset(AgTimer* t, AgTimerNode* n) {
        if (t->queue.offset == PRIQ_OFFSET_UNSET)
            PriQSetNodeOffset(&t->queue, (uint32_t)(reinterpret_cast<uintptr_t>(&n->heap) -
                                                    reinterpret_cast<uintptr_t>(n)));
    }
};

AgTimerNode::~AgTimerNode() { AgTimerCancel(this); }

void AgTimerNode::SetOrderKey(uint32_t key) {
    ASSERT(queue == nullptr);
    heap.prio.key = key;
}

AgTimer::AgTimer() = default;

AgTimer::~AgTimer() {
    while (PriQCount(&queue)) {
        auto* n = static_cast<AgTimerNode*>(PriQPop(&queue));
        AgTimerAccess::Queue(n) = nullptr;
    }
}

int32_t AgTimerSchedule(AgTimer* timer, AgTimerNode* node, uint32_t due) {
    int32_t ahead = (int32_t)(due - timer->clock);
    ASSERT(ahead >= 0);
    if (timer->overload) ASSERT(ahead != 0);
    AgTimer* owner = node->Queue() ? node->Queue() : timer;
    AgTimerAccess::BindOffset(owner, node);
    AgTimerPrio prio{due, node->OrderKey()};
    PriQUpdate(&owner->queue, node, prio);
    AgTimerAccess::Queue(node) = owner;
    return ahead;
}

void AgTimerCancel(AgTimerNode* node) {
    AgTimer* owner = node->Queue();
    if (!owner) return;
    PriQRemove(&owner->queue, node);
    AgTimerAccess::Queue(node) = nullptr;
}

int32_t AgTimerAdvance(AgTimer* timer, int32_t ms, void (*deliver)()) {
    ASSERT(ms >= 0);
    ASSERT(!timer->busy);
    timer->busy = 1;
    uint32_t a = (uint32_t)ms;
    uint32_t same = 0;
    for (;;) {
        if (deliver) deliver();
        auto* s = static_cast<AgTimerNode*>(PriQTop(&timer->queue));
        if (!s) break;
        if (s->Due() == timer->clock) {
            // Past the overload mark nothing may join this instant, so the
            // nodes due now only decrease: many distinct nodes due together
            // (thousands of agents arriving at one server instant) all fire,
            // round after round, while a node that keeps rescheduling itself
            // to this instant is stopped by the overload check.
            timer->overload = same >= AG_TIMER_OVERLOAD_AT;
            ++same;
            if (same % (AG_TIMER_ROUND + 1) == 0)
                LogMsgA(LOG_LEVEL_ERROR, "AgTimer: more than %u firings at %u ms, firing round %u",
                        AG_TIMER_ROUND, timer->clock, same / (AG_TIMER_ROUND + 1) + 1);
        } else {
            int32_t b = (int32_t)(s->Due() - timer->clock);
            ASSERT(b >= 0);
            if (a < (uint32_t)b) break;
            timer->clock += (uint32_t)b;
            a -= (uint32_t)b;
            same = 0;
            timer->overload = 0;
        }
        s->Fire(s->Due());
    }
    if (a > 0) {
        timer->overload = 0;
        timer->clock += a;
    }
    int32_t result = -1;
    if (auto* s = static_cast<AgTimerNode*>(PriQTop(&timer->queue))) {
        result = (int32_t)(s->Due() - timer->clock);
        ASSERT(result != 0);
    }
    timer->busy = 0;
    return result;
}

void AgTimerRebase(AgTimer* timer, uint32_t t) {
    uint32_t shift = t - timer->clock;
    // A uniform shift keeps the heap order.
    PriQAdjustAll(&timer->queue, [shift](AgTimerPrio& prio) { prio.due += shift; });
    timer->rebased = 1;
    timer->clock = t;
}

uint32_t AgTimerCount(const AgTimer* timer) { return PriQCount(&timer->queue); }
