/*
 * Runs timed triggers on a clock that AvTriggerUpdate moves on by the elapsed time it is given.
 * The two Add functions take a record from the pool and put it in one queue ordered by due time;
 * an update delivers whatever has come due, earliest first, and then destroys it. Clock, pool and
 * queue are shared without a lock, so calls must not overlap between threads. A trigger pointer is
 * good only until the trigger has been delivered or cancelled.
 */
#include "Engine/AgentView/AvTrigger.h"

#include <new>

#include "Base/rtl/Assert.h"

using IAgentView::CTrigger;
using IAgentView::CTriggerAttached;

namespace {

struct TriggerState {
    double                 clock = 0.0;
    Pool                   pool;
    PriQ<AvTriggerDue>*    queue = nullptr;
    AvTriggerAgentDelivery delivery = nullptr;
};
TriggerState g_trig;

constexpr uint32_t kTriggerRecord = (sizeof(CTrigger) + 7) & ~7u;  // pool record size, pointer-aligned
static_assert(sizeof(CTrigger) <= kTriggerRecord);

template <class T, class M>
uint32_t MemberOffset(const T& object, const M& member) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&member) - reinterpret_cast<uintptr_t>(&object));
}

// Measured once on a probe object, because the standard does not guarantee offsetof for a type
// with a virtual destructor.
uint32_t AttachedLinkOffset() {
    static const uint32_t offset = [] {
        CTriggerAttached probe;
        return MemberOffset(probe, probe.link);
    }();
    return offset;
}

PriQ<AvTriggerDue>* Queue() {
    if (!g_trig.queue) {
        static const uint32_t offset = [] {
            CTrigger probe;
            return MemberOffset(probe, probe.queueNode);
        }();
        g_trig.queue = new PriQ<AvTriggerDue>(offset);
        ArrayReserve(&g_trig.queue->items, 64);
    }
    return g_trig.queue;
}

CTrigger* NewTrigger(uint32_t type, float delay, uint32_t data1, uint32_t data2) {
    void* mem = PoolAlloc(&g_trig.pool, kTriggerRecord, "IAgentView::CTrigger");
    auto* t = new (mem) CTrigger();
    t->type = type;
    t->data1 = data1;
    t->data2 = data2;
    // With the clock at 10.0 a delay of 0.5 gives a due time of 10.5. It has to be set before
    // PriQAdd, which orders the record by it.
    t->queueNode.prio.due = g_trig.clock + double(delay);
    PriQAdd(Queue(), t);
    return t;
}

void Destroy(CTrigger* t) {
    // The record was built by placement new in pool memory, so its destructor is run by hand
    // before the block goes back to the pool.
    t->~CTrigger();
    PoolFree(&g_trig.pool, t);
}

void Unqueue(CTrigger* t) {
    if (t->queueNode.queue) PriQRemove(Queue(), t);
    ListLinkUnlink(&t->ownerLink);
}

void Deliver(CTrigger* t) {
    t->fired = true;
    if (t->agent) {
        if (g_trig.delivery) g_trig.delivery(t->agent, t);
    } else if (t->callback) {
        t->callback(t);
    }
}

}  // namespace

IAgentView::CTrigger::CTrigger() : attached(AttachedLinkOffset()) {}

IAgentView::CTrigger::~CTrigger() {
    while (auto* a = static_cast<CTriggerAttached*>(ListHead(&attached))) {
        ListUnlink(&attached, a);
        delete a;
    }
    ListLinkUnlink(&ownerLink);
}

void AvTriggerSetAgentDelivery(AvTriggerAgentDelivery delivery) { g_trig.delivery = delivery; }

CTrigger* AvTriggerAddForAgent(uint32_t type, uint32_t agent, float delay, uint32_t data1, uint32_t data2) {
    ASSERT(agent != 0);
    CTrigger* t = NewTrigger(type, delay, data1, data2);
    t->agent = agent;
    return t;
}

CTrigger* AvTriggerAddCallback(uint32_t type, IAgentView::CTriggerCallback callback, float delay, uint32_t data1,
                               uint32_t data2) {
    ASSERT(callback != nullptr);
    CTrigger* t = NewTrigger(type, delay, data1, data2);
    t->callback = callback;
    return t;
}

void AvTriggerUpdate(double elapsed) {
    g_trig.clock += elapsed;
    PriQ<AvTriggerDue>* q = Queue();
    // Delivery may add (even already due) triggers and cancel others, so the
    // top is read again every round.
    while (auto* t = static_cast<CTrigger*>(PriQTop(q))) {
        if (t->queueNode.prio.due > g_trig.clock) break;
        PriQRemove(q, t);
        Deliver(t);
        Unqueue(t);
        Destroy(t);
    }
}

void AvTriggerFireNow(CTrigger* trigger) {
    Unqueue(trigger);
    Deliver(trigger);
    // Repeated because the delivery may have queued the trigger or linked it into a list again,
    // and the record is about to go.
    Unqueue(trigger);
    Destroy(trigger);
}

void AvTriggerCancel(CTrigger* trigger) {
    Unqueue(trigger);
    // A trigger cancelled from inside its own delivery is destroyed by the
    // loop that delivers it.
    if (!trigger->fired) Destroy(trigger);
}

void AvTriggerShutdown() {
    // Pending triggers are destroyed undelivered. Their destructors unlink them from the creators'
    // lists, so this has to come before the pool's memory is released.
    if (g_trig.queue) {
        while (auto* t = static_cast<CTrigger*>(PriQPop(g_trig.queue))) Destroy(t);
        delete g_trig.queue;
        g_trig.queue = nullptr;
    }
    PoolDestroy(&g_trig.pool);
    g_trig.pool = Pool{};
    g_trig.clock = 0.0;
}

double   AvTriggerClock() { return g_trig.clock; }
uint32_t AvTriggerPending() { return g_trig.queue ? PriQCount(g_trig.queue) : 0; }

uint32_t AvTriggerOwnerLinkOffset() {
    static const uint32_t offset = [] {
        CTrigger probe;
        return MemberOffset(probe, probe.ownerLink);
    }();
    return offset;
}
