// Frame timers: one-shot timers on the UI's frame time, run once per drawn
// frame by the timer pass; a timer tells its frame by message 55.
//
// The pass walks two lists that its handlers may change freely (they set,
// kill and destroy): the list of timer-holding frames and each frame's list
// of timers. A marker sits behind the element being served in each, so the
// walk goes on from the marker whatever was removed or added meanwhile.
#include <cmath>
#include <limits>
#include <new>

#include "Base/rtl/Assert.h"
#include "Base/rtl/List.h"
#include "Engine/Frame/FrInternal.h"

using namespace IFrame;

namespace {

using Node = CTimer::Node;

List& Frames() {  // timer-holding frames, the most recent setter first
    static List l{static_cast<uint32_t>(offsetof(CTimer, globalLink))};
    return l;
}

Pool& Nodes() {
    static Pool p;
    return p;
}

void FreeNode(CTimer* t, Node* n) {
    ListUnlink(&t->timers, n);
    PoolFree(&Nodes(), n);
    if (ListIsEmpty(&t->timers) && ListLinkIsLinked(&t->globalLink)) ListUnlink(&Frames(), t);
}

bool IsMarker(const Node* n) { return std::isinf(n->period); }

// Serves one frame's timers; false when the frame's list went away.
void RunFrame(CTimer* t, float dt) {
    const FrameId id = t->owner->messages.id;
    Node marker{0, std::numeric_limits<float>::infinity(), 0, {}};
    ListInsert(&t->timers, &marker, LIST_AFTER, nullptr);  // at the front
    for (;;) {
        Node* n = static_cast<Node*>(ListNext(&t->timers, &marker));
        if (!n) break;
        // Move the marker behind the timer being served.
        ListUnlink(&t->timers, &marker);
        ListInsert(&t->timers, &marker, LIST_AFTER, n);
        if (IsMarker(n)) continue;
        n->accumulated += dt;
        if (n->accumulated >= n->period) {
            FrameTimerInfo info{n->id, n->accumulated};
            FreeNode(t, n);
            FrDispatch(t->owner, FRAME_MSG_TIMER, reinterpret_cast<uintptr_t>(&info), 0);
            if (!FrameIsValid(id) || !ListLinkIsLinked(&marker.link)) return;
        }
    }
    ListUnlink(&t->timers, &marker);
}

}  // namespace

namespace IFrame {

void FrTimerTearDown(CFrame* f) {
    CTimer* t = &f->timers;
    while (auto* n = static_cast<Node*>(ListHead(&t->timers))) {
        if (IsMarker(n)) {
            // The running pass's marker: it sees it unlinked and stops.
            ListUnlink(&t->timers, n);
            continue;
        }
        FreeNode(t, n);
    }
    if (ListLinkIsLinked(&t->globalLink)) ListUnlink(&Frames(), t);
}

}  // namespace IFrame

void FrameSetTimer(FrameId frame, uint32_t timerId, float seconds) {
    ASSERT(frame != 0);
    ASSERT(seconds >= 0 && std::isfinite(seconds));
    CFrame* f = FrameFromId(frame);
    CTimer* t = &f->timers;
    t->owner = f;
    auto* n = static_cast<Node*>(PoolAlloc(&Nodes(), sizeof(Node), __FILE__));
    new (n) Node{timerId, seconds, 0.0f, {}};
    ListInsert(&t->timers, n, LIST_AFTER, nullptr);  // newest first
    if (ListLinkIsLinked(&t->globalLink)) ListUnlink(&Frames(), t);
    ListInsert(&Frames(), t, LIST_AFTER, nullptr);
}

void FrameKillTimer(FrameId frame, uint32_t timerId) {
    ASSERT(frame != 0);
    CTimer* t = &FrameFromId(frame)->timers;
    for (auto* n = static_cast<Node*>(ListHead(&t->timers)); n;) {
        auto* next = static_cast<Node*>(ListNext(&t->timers, n));
        if (!IsMarker(n) && n->id == timerId) FreeNode(t, n);
        n = next;
    }
}

void FrameRunTimers(float dt) {
    List& frames = Frames();
    CTimer marker;
    ListInsert(&frames, &marker, LIST_AFTER, nullptr);
    for (;;) {
        auto* t = static_cast<CTimer*>(ListNext(&frames, &marker));
        if (!t) break;
        ListUnlink(&frames, &marker);
        ListInsert(&frames, &marker, LIST_AFTER, t);
        if (t == &marker || !t->owner) continue;
        RunFrame(t, dt);
    }
    ListUnlink(&frames, &marker);
}
