// View triggers: timed events on the agent views' own clock, kept in one
// priority queue for all views. A due trigger goes either to the event
// operation of an agent's view or to a plain callback.
#pragma once
#include <cstdint>

#include "Base/rtl/List.h"
#include "Base/rtl/PriQ.h"

// The queue's ordering: due times on the trigger clock, in the clock's own
// type, so that a short delay keeps its length after many hours of play.
struct AvTriggerDue {
    double due;
    static bool Before(const AvTriggerDue& a, const AvTriggerDue& b) { return a.due < b.due; }
};

namespace IAgentView {

// A record its creator hangs on a trigger; destroyed with the trigger.
struct CTriggerAttached {
    virtual ~CTriggerAttached() = default;
    ListLink link;
};

class CTrigger;
using CTriggerCallback = void (*)(CTrigger* trigger);

class CTrigger {
public:
    CTrigger();
    virtual ~CTrigger();
    CTrigger(const CTrigger&) = delete;
    CTrigger& operator=(const CTrigger&) = delete;

    PriQNode<AvTriggerDue> queueNode;  // queue owner and heap index; prio.due is the due time
    ListLink         ownerLink;        // membership in the creator's list
    uint32_t         agent = 0;        // 0 for a callback trigger
    bool             fired = false;    // set just before delivery
    uint32_t         type = 0;
    CTriggerCallback callback = nullptr;
    uint32_t         data1 = 0, data2 = 0;
    List             attached;         // of CTriggerAttached, through their `link`

    double DueTime() const { return queueNode.prio.due; }
    bool   Queued() const { return queueNode.queue != nullptr; }
};

}  // namespace IAgentView

// Delivery of an agent trigger: the view manager installs the look-up of the
// agent's view and the call of its event operation. Without one (or for an
// agent without a view) agent triggers are dropped silently.
using AvTriggerAgentDelivery = void (*)(uint32_t agent, IAgentView::CTrigger* trigger);
void AvTriggerSetAgentDelivery(AvTriggerAgentDelivery delivery);

IAgentView::CTrigger* AvTriggerAddForAgent(uint32_t type, uint32_t agent, float delay, uint32_t data1, uint32_t data2);
IAgentView::CTrigger* AvTriggerAddCallback(uint32_t type, IAgentView::CTriggerCallback callback, float delay,
                                           uint32_t data1, uint32_t data2);
void   AvTriggerUpdate(double elapsed);
void   AvTriggerFireNow(IAgentView::CTrigger* trigger);
void   AvTriggerCancel(IAgentView::CTrigger* trigger);
void   AvTriggerShutdown();

double   AvTriggerClock();
// The offset of CTrigger::ownerLink, for the creators' lists.
uint32_t AvTriggerOwnerLinkOffset();
uint32_t AvTriggerPending();
