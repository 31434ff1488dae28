/*
 * Queues agent events in one of two lists and hands them to the listeners. AgQueueEvent copies
 * ids, kinds and listener records into the event, so delivery need not look at the agents.
 * AgDeliverEvents swaps the lists and empties the full one, repeating until both are empty, so
 * events raised by a listener go out in the same call.
 */
#include "Base/rtl/Assert.h"
#include "Engine/Agent/agint.h"

void AgDeleteRemoved(AgentId id);

void AgQueueEvent(uint32_t kind, const AgAgent* a, const AgAgent* b, uint32_t value) {
    AgAgent* sa = AgFind(AG_TABLE_SERVER, a->id);
    AgAgent* sb = b ? AgFind(AG_TABLE_SERVER, b->id) : nullptr;
    if ((sa && (sa->flags & AGF_REMOVED)) || (sb && (sb->flags & AGF_REMOVED))) return;
    AgWorld* w = AgWorldGet();
    ASSERT(a->id < w->listeners.size() && w->listeners[a->id].listener != nullptr);
    AgEvent e{};
    e.kind = kind;
    e.idA = a->id;
    e.kindA = a->kind;
    e.recordA = w->listeners[a->id].record;
    if (b) {
        e.idB = b->id;
        e.kindB = b->kind;
        e.recordB = b->id < w->listeners.size() ? w->listeners[b->id].record : 0;
    }
    e.value = value;
    w->events[w->filling].push_back(e);
}

void AgDeliverEvents() {
    AgWorld* w = AgWorldGet();
    for (;;) {
        uint32_t q = w->filling;
        if (w->events[q].empty() && w->events[q ^ 1].empty()) return;
        w->filling = q ^ 1;
        // Listeners queue into the other list; this one is read by index
        // because delivering may not touch it.
        std::vector<AgEvent>& list = w->events[q];
        for (size_t i = 0; i < list.size(); ++i) {
            AgEvent e = list[i];
            AgListener listener = w->listeners[e.idA].listener;
            ASSERT(listener != nullptr);
            listener(e);
            // The agent is deleted only after its listener has been told of the removal.
            if (e.kind == AG_NOTIFY_REMOVED) AgDeleteRemoved(e.idA);
        }
        list.clear();
    }
}
