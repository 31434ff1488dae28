// Game timers: one-shot timers on a context's game clock, fired during its
// EVT_FRAME, so they follow a replay exactly like the rest of the context.
#include <cstddef>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Shell/EvtInternal.h"

// Keeps one-shot timers in a heap ordered by due time on the game clock and calls back those that
// have come due. The heap must be set up here before its first use, because it finds its nodes
// inside EvtTimer by offset. EvtAddTimer and EvtRemoveTimer work on the current context's heap;
// the others take the heap to work on.
void EvtTimerHeapInit(PriQ<PriQTick>* heap) {
    PriQSetNodeOffset(heap, (uint32_t)offsetof(EvtTimer, node));
    heap->items.step = 64;  // the heap grows in chunks of 64
}

void EvtAddTimer(EvtTimerProc callback, uint32_t user, float delaySeconds) {
    EvtContext* ctx = EvtCurrentContext();
    ASSERT(callback);
    if (!ctx || !callback) return;
    auto* t = static_cast<EvtTimer*>(MemAlloc(sizeof(EvtTimer), MEM_FLAG_ZERO, __FILE__, __LINE__));
    new (&t->node) PriQNode<PriQTick>();
    t->callback = callback;
    t->user = user;
    t->start = ctx->gameTime;
    float ms = delaySeconds * 1000.0f;
    // 2147483520 is the largest float below 2^31, so the cast to int32_t below cannot overflow.
    if (!(ms > -2147483520.0f)) ms = -2147483520.0f;  // also NaN
    if (ms > 2147483520.0f) ms = 2147483520.0f;
    t->node.prio.due = (int32_t)(t->start + (uint32_t)(int32_t)ms);
    PriQAdd(&ctx->timers, t);
}

void EvtRemoveTimer(EvtTimerProc callback, uint32_t user) {
    EvtContext* ctx = EvtCurrentContext();
    if (!ctx) return;
    PriQ<PriQTick>* heap = &ctx->timers;
    for (uint32_t i = 0; i < PriQCount(heap); ++i) {
        auto* t = static_cast<EvtTimer*>(PriQAt(heap, i));
        if (t->callback == callback && t->user == user) {
            PriQRemoveAt(heap, i);
            MemFree(t);
            return;
        }
    }
}

void EvtTimerRun(PriQ<PriQTick>* heap, uint32_t gameTime) {
    for (;;) {
        auto* t = static_cast<EvtTimer*>(PriQTop(heap));
        // The signed difference keeps the order when the clock wraps: due 5 at time 0xFFFFFFFB
        // gives 10, so the timer waits.
        if (!t || (int32_t)((uint32_t)t->node.prio.due - gameTime) > 0) return;
        EvtTimerInfo info;
        info.user = t->user;
        info.elapsed = (float)((int64_t)(int32_t)(gameTime - t->start)) * 0.001f;
        EvtTimerProc callback = t->callback;
        // The timer is gone before its callback runs, so the callback may add or remove timers
        // itself.
        PriQRemoveAt(heap, 0);
        MemFree(t);
        ASSERT(callback);
        callback(&info);
    }
}

uint32_t EvtTimerEarliest(PriQ<PriQTick>* heap, uint32_t* due) {
    auto* t = static_cast<EvtTimer*>(PriQTop(heap));
    if (!t) return 0;
    *due = (uint32_t)t->node.prio.due;
    return 1;
}

void EvtTimerFreeAll(PriQ<PriQTick>* heap) {
    while (PriQCount(heap)) MemFree(PriQRemoveAt(heap, PriQCount(heap) - 1));
}
