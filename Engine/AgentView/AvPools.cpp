/*
 * Hands out and takes back the action and effect records, each kind from its own pool and with a
 * count of the records still out. A new record's links are given their byte offsets, so that the
 * intrusive lists can find the record a link sits in. Freeing takes a record out of its lists
 * before its memory returns to the pool. The pools may be released only once both counts are back
 * to zero.
 */
#include "Engine/AgentView/AvPools.h"

#include <new>

#include "Base/rtl/Assert.h"
#include "Engine/AgentView/AvMapCtx.h"

using IAgentView::ActionChar;
using IAgentView::EffectChar;

namespace {

// Measures a member's byte offset as the distance between two addresses in one real object, which
// is why each record type has a static probe.
template <class T, class M>
uint32_t OffsetOf(const T& probe, const M& member) {
    return uint32_t(reinterpret_cast<uintptr_t>(&member) - reinterpret_cast<uintptr_t>(&probe));
}
const ActionChar& ActionProbe() {
    static const ActionChar probe{};
    return probe;
}
const EffectChar& EffectProbe() {
    static const EffectChar probe{};
    return probe;
}

struct Pools {
    Pool     actions, effects;
    uint32_t liveActions = 0, liveEffects = 0;
};
Pools g_pools;

}  // namespace

uint32_t AvActionViewLinkOffset() { return OffsetOf(ActionProbe(), ActionProbe().viewLink); }
uint32_t AvActionGlobalLinkOffset() { return OffsetOf(ActionProbe(), ActionProbe().globalLink); }
uint32_t AvActionEventLinkOffset() { return OffsetOf(ActionProbe(), ActionProbe().eventLink); }
uint32_t AvEffectViewLinkOffset() { return OffsetOf(EffectProbe(), EffectProbe().viewLink); }
uint32_t AvEffectCauseLinkOffset() { return OffsetOf(EffectProbe(), EffectProbe().causeLink); }

ActionChar* AvActionNew() {
    void* mem = PoolAlloc(&g_pools.actions, sizeof(ActionChar), "IAgentView::ActionChar");
    auto* a = new (mem) ActionChar{};
    ListSetLinkOffset(&a->caused, AvEffectCauseLinkOffset());
    ListLinkReset(&a->viewLink, AvActionViewLinkOffset());
    ListLinkReset(&a->globalLink, AvActionGlobalLinkOffset());
    ListLinkReset(&a->eventLink, AvActionEventLinkOffset());
    ++g_pools.liveActions;
    return a;
}

void AvActionFree(ActionChar* a) {
    // Each pass unlinks the head, so the loop ends with an empty list. The effects live on without
    // a cause; one left linked would point into freed memory.
    while (auto* e = static_cast<EffectChar*>(ListHead(&a->caused))) {
        ListUnlink(&a->caused, e);
        e->cause = nullptr;
    }
    // An action need not be in all three lists, so each link is tested before it is taken out.
    if (ListLinkIsLinked(&a->viewLink)) ListLinkUnlink(&a->viewLink);
    if (ListLinkIsLinked(&a->globalLink)) ListLinkUnlink(&a->globalLink);
    if (ListLinkIsLinked(&a->eventLink)) ListLinkUnlink(&a->eventLink);
    a->~ActionChar();
    PoolFree(&g_pools.actions, a);
    ASSERT(g_pools.liveActions > 0);
    --g_pools.liveActions;
}

EffectChar* AvEffectNew() {
    void* mem = PoolAlloc(&g_pools.effects, sizeof(EffectChar), "IAgentView::EffectChar");
    auto* e = new (mem) EffectChar{};
    ListLinkReset(&e->viewLink, AvEffectViewLinkOffset());
    ListLinkReset(&e->causeLink, AvEffectCauseLinkOffset());
    ++g_pools.liveEffects;
    return e;
}

void AvEffectFree(EffectChar* e) {
    if (ListLinkIsLinked(&e->viewLink)) ListLinkUnlink(&e->viewLink);
    if (ListLinkIsLinked(&e->causeLink)) ListLinkUnlink(&e->causeLink);
    e->cause = nullptr;
    e->~EffectChar();
    PoolFree(&g_pools.effects, e);
    ASSERT(g_pools.liveEffects > 0);
    --g_pools.liveEffects;
}

uint32_t AvActionsLive() { return g_pools.liveActions; }
uint32_t AvEffectsLive() { return g_pools.liveEffects; }

void AvPoolsRelease() {
    // Every record must be back: the blocks go with whatever is in them.
    ASSERT(g_pools.liveActions == 0 && g_pools.liveEffects == 0);
    PoolDestroy(&g_pools.actions);
    PoolDestroy(&g_pools.effects);
    // Fresh Pool values keep nothing of the destroyed pools, so a later allocation starts from an
    // empty pool.
    g_pools.actions = Pool{};
    g_pools.effects = Pool{};
    AvMapContextShutdown();
}
