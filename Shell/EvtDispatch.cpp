// Handler lists and dispatch. Handlers run in descending priority, equal
// priorities in registration order. A marker node walks the list with the
// dispatch, so handlers may add or remove handlers (themselves included)
// while they run.
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Shell/EvtQueue.h"

namespace {
enum : uint32_t { kHandler = 0, kMarker = 1 };
inline EvtHandlerNode* NodeOf(EvtLink* l) { return reinterpret_cast<EvtHandlerNode*>(l); }
}  // namespace

void EvtHandlersInit(EvtHandlerLists* lists) {
    for (EvtLink& l : lists->lists) EvtLinkInitHead(&l);
}

void EvtHandlersFree(EvtHandlerLists* lists) {
    for (EvtLink& head : lists->lists) {
        while (!EvtLinkEmpty(&head)) {
            EvtLink* l = head.next;
            EvtLinkUnlink(l);
            ASSERT(NodeOf(l)->kind == kHandler);
            MemFree(l);
        }
    }
}

void EvtHandlersAdd(EvtHandlerLists* lists, uint32_t type, EvtHandler function, int32_t priority) {
    ASSERT(type < EVT_HANDLER_LISTS);
    auto* node = static_cast<EvtHandlerNode*>(MemAlloc(sizeof(EvtHandlerNode), 0, __FILE__, __LINE__));
    node->kind = kHandler;
    node->function = function;
    node->priority = priority;
    EvtLink* head = &lists->lists[type];
    EvtLink* at = head->next;
    for (; at != head; at = at->next)
        if (NodeOf(at)->kind == kHandler && NodeOf(at)->priority < priority) break;
    EvtLinkInsertBefore(&node->link, at);
}

void EvtHandlersRemove(EvtHandlerLists* lists, uint32_t type, EvtHandler function) {
    ASSERT(type < EVT_HANDLER_LISTS);
    EvtLink* head = &lists->lists[type];
    for (EvtLink* l = head->next; l != head; l = l->next) {
        EvtHandlerNode* n = NodeOf(l);
        if (n->kind == kHandler && n->function == function) {
            EvtLinkUnlink(l);
            MemFree(n);
            return;
        }
    }
}

void EvtDispatchEvent(EvtHandlerLists* lists, uint32_t flags, uint32_t type, uint32_t size,
                      const void* payload, void* extra) {
    ASSERT(type < EVT_HANDLER_LISTS);
    uint32_t stop = 0;
    EvtDispatchInfo info = {flags, type, size, &stop, extra};
    EvtHandlerNode marker = {{nullptr, nullptr}, kMarker, nullptr, 0};
    EvtLink* head = &lists->lists[type];
    EvtLinkInsertBefore(&marker.link, head->next);
    for (;;) {
        EvtLink* l = marker.link.next;
        if (l == head) break;
        // Step the marker past the node before calling it, so the node may
        // unlink itself.
        EvtLinkUnlink(&marker.link);
        EvtLinkInsertBefore(&marker.link, l->next);
        EvtHandlerNode* n = NodeOf(l);
        if (n->kind != kHandler) break;  // the marker of an enclosing dispatch
        n->function(&info, payload);
        if (stop) break;
    }
    EvtLinkUnlink(&marker.link);
}
