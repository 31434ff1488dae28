/*
 * Shows child frames one after another over several containers by keeping a sequence number in the
 * user value of each waiting child. UiFrameQueueProc turns container messages and child
 * notifications into operations on the one Queue: AddChild and Requeue issue a number, ChooseNext
 * picks a child, MakeCurrent shows it, and Dequeue takes the number away and chooses again. The
 * current child keeps its number, so it counts as waiting until it is dequeued. Until then no
 * other child takes its place, not even one of higher priority.
 */
#include "Ui/Controls/UiFrameQueue.h"

#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"

namespace {

constexpr const char* kSource = "UiFrameQueue.cpp";

struct Container {
    FrameId  frame;
    uint32_t key;  // complement of the priority: higher priorities sort first
};

// The global queue: every live queue container sorted by key, the child
// shown, and the last sequence number issued.
struct Queue {
    Array<Container> containers{32};
    FrameId  current = 0;
    uint32_t sequence = 0;
};
Queue& Q() {
    static Queue q;
    return q;
}

uint32_t NextSequence() {
    Queue& q = Q();
    // 0xFFFFFFFF marks a child that is not waiting, so the counter goes from 0xFFFFFFFE straight
    // to 0.
    q.sequence = q.sequence + 1 == 0xFFFFFFFFu ? 0 : q.sequence + 1;
    return q.sequence;
}

uint32_t ValueOf(FrameId child) { return uint32_t(FrameGetUserData(child)); }
bool IsWaiting(FrameId child) { return ValueOf(child) != UI_QUEUE_NOT_WAITING; }
void MoveToEnd(FrameId child) { FrameReorder(child, 1, 0); }

void Broadcast(uint32_t shown) { FrameBroadcast(UI_MSG_QUEUE_SHOWN, shown, 0); }

void MakeCurrent(FrameId child) {
    // Set before the child is told, so that its handler and the listeners of the broadcast already
    // see it as current. The container is looked up before those calls too, because they may
    // destroy the child.
    Q().current = child;
    const FrameId container = FrameGetParent(child);
    FrameEnable(child, true);
    FrameSendMessage(child, UI_QUEUE_CHILD_SHOWN, 0, 0);
    Broadcast(1);
    if (FrameIsValid(container)) {
        FrameUpdateLayout(container);
        FrameInvalidateLayout(container);
    }
}

// The oldest waiting child among the containers of the highest priority that
// has one.
void ChooseNext() {
    Queue& q = Q();
    FrameId candidate = 0;
    uint32_t candidateSeq = 0;
    for (uint32_t i = 0; i < q.containers.count; ++i) {
        // Containers are sorted by key, so once there is a candidate the search ends at the first
        // lower priority; i is then at least 1. With first waiting numbers 7 and 4 in two
        // containers of equal priority, the child with 4 wins, and a 2 in a container of lower
        // priority is not looked at.
        if (candidate && q.containers[i].key != q.containers[i - 1].key) break;
        const FrameId container = q.containers[i].frame;
        if (FrameIsDestroying(container)) continue;  // its children go with it
        for (FrameId c = FrameEnumChild(container, FRAME_REL_FIRST, 0); c;
             c = FrameEnumChild(container, FRAME_REL_NEXT, c)) {
            if (!IsWaiting(c)) continue;
            if (!candidate || ValueOf(c) < candidateSeq) {
                candidate = c;
                candidateSeq = ValueOf(c);
            }
            // Requeue moves a child to the end as it gives it a new number, so the first waiting
            // child is taken as the oldest of its container.
            break;
        }
    }
    if (candidate) MakeCurrent(candidate);
}

void Dequeue(FrameId child, bool hide) {
    // The number goes first, or ChooseNext below could pick the same child again.
    FrameSetUserData(child, UI_QUEUE_NOT_WAITING);
    MoveToEnd(child);
    if (hide) {
        FrameEnable(child, false);
        Broadcast(0);
    }
    if (Q().current == child) {
        Q().current = 0;
        ChooseNext();
    }
}

void Requeue(FrameId child) {
    if (child == Q().current || IsWaiting(child)) return;
    FrameSetUserData(child, NextSequence());
    MoveToEnd(child);
    if (!Q().current) ChooseNext();
}

// Also true for a container without children, so the answer does not depend on whether the frame
// being destroyed is still listed.
bool OnlyChild(FrameId container, FrameId child) {
    for (FrameId c = FrameEnumChild(container, FRAME_REL_FIRST, 0); c;
         c = FrameEnumChild(container, FRAME_REL_NEXT, c))
        if (c != child) return false;
    return true;
}

bool LaterSiblingWaiting(FrameId container, FrameId child) {
    for (FrameId c = FrameEnumChild(container, FRAME_REL_NEXT, child); c;
         c = FrameEnumChild(container, FRAME_REL_NEXT, c))
        if (IsWaiting(c)) return true;
    return false;
}

void Insert(FrameId container, uint32_t priority) {
    Queue& q = Q();
    if (q.containers.count == 0) q.sequence = 0;
    const uint32_t key = ~priority;
    uint32_t at = 0;
    while (at < q.containers.count && q.containers[at].key < key) ++at;
    ArrayAdd(&q.containers, Container{});
    for (uint32_t i = q.containers.count - 1; i > at; --i) q.containers[i] = q.containers[i - 1];
    q.containers[at] = {container, key};
}

void Remove(FrameId container) {
    Queue& q = Q();
    uint32_t at = 0;
    while (at < q.containers.count && q.containers[at].frame != container) ++at;
    ASSERT_AT(at < q.containers.count, kSource, 420);
    ArrayRemoveAt(&q.containers, at);
    if (q.containers.count == 0) {
        // Free the buffer with the last container, so none outlives the UI;
        // no queued frame is left to be current.
        ArrayAdjustSize(&q.containers, 0, 0);
        q.current = 0;
    }
}

void OnChildNotify(FrameId container, uint32_t style, const FrameNotifyRecord& n) {
    const FrameId child = n.frame;
    if (!child || FrameGetParent(child) != container) return;
    switch (n.code) {
    case FRAME_NOTIFY_DESTROYED:
        Dequeue(child, true);
        // Dequeue can run the handlers of other frames, hence the check that the container still
        // exists.
        if ((style & UI_QUEUE_STYLE_AUTO_DESTROY) && FrameIsValid(container) && OnlyChild(container, child))
            FrameDestroy(container);
        break;
    case UI_QUEUE_DONE_HIDE: Dequeue(child, true); break;
    case UI_QUEUE_DONE_KEEP: Dequeue(child, false); break;
    case UI_QUEUE_HIDE_CURRENT:
        // The child stays current and keeps its number, so no other child is shown until this one
        // is dequeued.
        FrameEnable(child, false);
        Broadcast(0);
        break;
    case UI_QUEUE_REQUEUE: Requeue(child); break;
    case UI_QUEUE_IS_CURRENT:
        ASSERT_AT(n.wparam != 0, kSource, 265);
        *reinterpret_cast<uint32_t*>(n.wparam) = child == Q().current ? 1 : 0;
        break;
    case UI_QUEUE_LATER_WAITING:
        ASSERT_AT(n.wparam != 0, kSource, 273);
        *reinterpret_cast<uint32_t*>(n.wparam) = LaterSiblingWaiting(container, child) ? 1 : 0;
        break;
    default: break;
    }
}

void AddChild(FrameId container, const UiPlacementChild& c, uintptr_t result) {
    const FrameId child =
        FrameCreate(container, c.style | UI_PLACEMENT_CHILD_STYLE, c.childId, c.proc, c.userData, nullptr);
    FrameEnable(child, false);
    FrameSetUserData(child, NextSequence());
    if (result) *reinterpret_cast<FrameId*>(result) = child;
    const FrameId current = Q().current;
    if (!current) ChooseNext();
    else if (FrameGetParent(current) == container) FrameSendMessage(current, UI_QUEUE_CHILD_ANOTHER, 0, 0);
}

void CloseChild(FrameId container, uint32_t childId) {
    const FrameId child = FrameGetChild(container, childId);
    if (!child) return;
    // A disabled child is not on show and is destroyed at once. An enabled one without a number
    // was dequeued but kept, and is left alone. An enabled one with a number is told first and may
    // change hide to stay enabled.
    if (!FrameIsEnabled(child)) {
        FrameDestroy(child);
        return;
    }
    if (!IsWaiting(child)) return;
    uint32_t hide = 1;
    FrameSendMessage(child, UI_QUEUE_CHILD_CLOSING, reinterpret_cast<uintptr_t>(&hide), 0);
    if (FrameIsValid(child)) Dequeue(child, hide == 1);
}

}  // namespace

FrameId UiFrameQueueCurrent() { return Q().current; }

uint32_t UiFrameQueueProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        *info->baseProc = UiPlacementContainerProc;
        *info->baseParam = 0;
        break;
    }
    case FRAME_MSG_CREATE:
        ASSERT_AT(wparam != 0, kSource, 389);
        Insert(frame, *reinterpret_cast<const uint32_t*>(wparam));
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
        break;
    case FRAME_MSG_DESTROY: Remove(frame); break;
    case FRAME_MSG_NOTIFY:
        OnChildNotify(frame, rec->style, *reinterpret_cast<const FrameNotifyRecord*>(wparam));
        break;
    case UI_QUEUE_DESTROY_CHILDREN: FrameDestroyChildren(frame); break;
    case UI_QUEUE_CLOSE_CHILD: CloseChild(frame, uint32_t(wparam)); break;
    case UI_QUEUE_ADD_CHILD:
        AddChild(frame, *reinterpret_cast<const UiPlacementChild*>(wparam), lparam);
        break;
    case UI_QUEUE_GET_CHILD:
        ASSERT_AT(lparam != 0, kSource, 374);
        *reinterpret_cast<FrameId*>(lparam) = FrameGetChild(frame, uint32_t(wparam));
        break;
    default: break;
    }
    // Handling a message can destroy the container itself, for instance when its last child goes
    // under the auto-destroy style, and the next procedure must not run for a dead frame.
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}
