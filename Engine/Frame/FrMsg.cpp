// Frame messages: handler stacks, dispatch, passing a message on, the
// procedure registry, notifications to the parent and the broadcast
// registry.
#include <algorithm>
#include <cstring>
#include <new>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Gr/GrProc.h"

using namespace IFrame;

namespace {

// ---------------------------------------------------------------- registry
// Every procedure installed since start-up or the last emptying, sorted by
// address.
struct FrameProcRegistry {
    Array<FrameProc> procs{64};
};
FrameProcRegistry g_registry;
Array<FrameProc>& g_procs = g_registry.procs;

uintptr_t Key(FrameProc p) { return reinterpret_cast<uintptr_t>(p); }

// Index of the first entry not below p.
uint32_t LowerBound(FrameProc p) {
    uint32_t lo = 0, hi = g_procs.count;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (Key(g_procs.data[mid]) < Key(p)) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

void RegisterProc(FrameProc p) {
    const uint32_t at = LowerBound(p);
    if (at < g_procs.count && g_procs.data[at] == p) return;
    ArrayAdd(&g_procs, p);
    ArrayMove(&g_procs, at + 1, at, g_procs.count - 1 - at);
    g_procs.data[at] = p;
    FrameCallClass(p, FRAME_MSG_PROC_FIRST_USE, 0);
}

void EmptyRegistry() {
    // Message 6 may install nothing (no frame exists); the array is taken
    // over first so a procedure that asks for the registry sees it empty.
    Array<FrameProc> procs{64};
    for (FrameProc p : g_procs) ArrayAdd(&procs, p);
    ArrayTruncate(&g_procs, 0);
    for (uint32_t i = procs.count; i-- > 0;) FrameCallClass(procs.data[i], FRAME_MSG_LAST_FRAME_GONE, 0);
}

// Records are written and read one field at a time, each access of the
// field's own size (volatile keeps the compiler from joining neighbouring
// fields into one wider access): procedures read the fields one by one,
// and a read right after the write takes the written value without waiting
// only when both have the same size and address. A record written in 8-byte
// words makes the read of every second field wait several cycles, on every
// handler of a chain.
template <class T>
__attribute__((always_inline)) inline T ReadField(const T& field) {
    return *static_cast<const volatile T*>(&field);
}
template <class T>
__attribute__((always_inline)) inline void WriteField(T& field, T value) {
    *static_cast<volatile T*>(&field) = value;
}

// Fills a record for a call of entry e.
__attribute__((always_inline)) inline void FillRecord(FrameMsgRecord* rec, FrameId frame, uint32_t msg,
                                                      FrameHandlerEntry* e, uint32_t style, uint32_t index) {
    WriteField(rec->frame, frame);
    WriteField(rec->msg, msg);
    WriteField(rec->userData, &e->userData);
    WriteField(rec->style, style);
    WriteField(rec->flags, e->flags);
    WriteField(rec->index, index);
}

// Calls entry e of frame f with a message; index field as given.
__attribute__((always_inline)) inline uint32_t CallEntryAt(CFrame* f, FrameHandlerEntry* e, uint32_t recIndex,
                                                           uint32_t msg, uintptr_t w, uintptr_t l) {
    FrameMsgRecord rec;
    FillRecord(&rec, f->messages.id, msg, e, f->style, recIndex);
    return e->proc(&rec, w, l);
}

// Calls one entry with a message; index field as given.
__attribute__((always_inline)) inline uint32_t CallEntry(CFrame* f, uint32_t index, uint32_t recIndex, uint32_t msg, uintptr_t w, uintptr_t l) {
    return CallEntryAt(f, &f->messages.handlers[index], recIndex, msg, w, l);
}

// ---------------------------------------------------------------- broadcasts
// A delivery under way over one node: the next listener to serve and the
// last subscription serial it serves. Deliveries of one node nest, so they
// form a stack.
struct CDelivery {
    CListener* next;
    uint64_t   lastSerial;
    CDelivery* outer;
};

struct CNode {
    uint32_t   msg;
    HashLink   link;
    List       listeners{static_cast<uint32_t>(offsetof(CListener, nodeLink))};
    CDelivery* deliveries = nullptr;
};

struct Broadcasts {
    Hash     nodes;
    Pool     listeners;  // listener records, close together for the delivery walk
    uint64_t serial = 0;
    bool     ready = false;
    // Nodes live until the process ends.
    ~Broadcasts() {
        while (void* n = HashFirst(&nodes)) {
            HashRemove(&nodes, n);
            delete static_cast<CNode*>(n);
        }
        PoolDestroy(&listeners);
    }
};
Broadcasts g_bc;

CNode* FindNode(uint32_t msg) {
    if (!g_bc.ready) return nullptr;
    return static_cast<CNode*>(HashFindKey4(&g_bc.nodes, msg));
}

CNode* GetNode(uint32_t msg) {
    if (!g_bc.ready) {
        HashInit(&g_bc.nodes, offsetof(CNode, link), 8);
        g_bc.ready = true;
    }
    if (CNode* n = FindNode(msg)) return n;
    auto* n = new CNode;
    n->msg = msg;
    HashAdd(&g_bc.nodes, n, HashU32(msg));
    return n;
}

// The next listener of a node's list (the list's links, read in place).
inline CListener* NextListener(CListener* l) {
    const uintptr_t n = l->nodeLink.next;
    return (n & 1) ? nullptr : reinterpret_cast<CListener*>(n);
}

CListener* FindListener(CFrame* f, uint32_t msg) {
    List* subs = &f->messages.subscriptions;
    for (auto* l = static_cast<CListener*>(ListHead(subs)); l; l = static_cast<CListener*>(ListNext(subs, l))) {
        if (l->msg == msg) return l;
    }
    return nullptr;
}

// Takes a listener out of both lists; a delivery that would serve it next
// moves on to the one after it.
void RemoveListener(CFrame* f, CListener* l) {
    CNode* n = FindNode(l->msg);
    ASSERT(n != nullptr);
    for (CDelivery* d = n->deliveries; d; d = d->outer) {
        if (d->next == l) d->next = NextListener(l);
    }
    ListUnlink(&n->listeners, l);
    ListUnlink(&f->messages.subscriptions, l);
    l->~CListener();
    PoolFree(&g_bc.listeners, l);
}

// The frame and message last passed on, kept so that passing a message
// down a stack reaches the entry below with one test of the index. It is
// set only for a live frame and a message that may be passed on, and
// forgotten when that frame's stack changes size or its id is released, so
// while it is set the frame is live, `first` is its first block and the
// entries 1 to `below` have an entry below them in that block (`below` is
// the stack's count less one, at most the block size). Empty, no index
// passes.
struct PassedOn {
    FrameId            id = 0;
    uint32_t           msg = 0;
    uint32_t           below = 0;
    FrameHandlerEntry* first = nullptr;
};
PassedOn g_passedOn;

void ForgetPassedOnFrame(FrameId id) {
    if (g_passedOn.id == id) g_passedOn = PassedOn{};
}

// The colours of FrameBaseProc by content layer, bytes in memory order.
constexpr uint8_t kLayerColors[10][4] = {
    {0, 0, 0, 255},       {32, 32, 32, 255},    {128, 128, 128, 255}, {255, 255, 255, 255},
    {128, 128, 128, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
    {0, 0, 0, 32},        {0, 0, 0, 32},
};

}  // namespace

namespace IFrame {

// A stack beyond its first block goes through the block table, on a path of
// its own so that the common one saves no registers.
__attribute__((noinline)) uint32_t FrDispatchBlocks(CFrame* f, uint32_t msg, uintptr_t wparam, uintptr_t lparam) {
    FrameHandlerStack& h = f->messages.handlers;
    for (uint32_t i = h.count; i-- > 0;) {
        const FrameHandlerEntry& e = h[i];
        if (e.proc && (e.flags & FRAME_HANDLER_ACTIVE)) return CallEntry(f, i, i, msg, wparam, lparam);
    }
    return 0;
}

// The newest active entry gets the message. Inlined into the senders, so a
// message costs one call before its first procedure.
__attribute__((always_inline)) inline uint32_t FrDispatchInline(CFrame* f, uint32_t msg, uintptr_t wparam,
                                                                uintptr_t lparam) {
    ASSERT(msg != FRAME_MSG_CREATE && msg != FRAME_MSG_DESTROY);
    const FrameHandlerStack& h = f->messages.handlers;
    // The entries past the frame's first line are asked for with it rather
    // than once the count has arrived.
    __builtin_prefetch(reinterpret_cast<const char*>(f) + 64);
    if (__builtin_expect(h.count > FrameHandlerStack::kBlock, 0)) return FrDispatchBlocks(f, msg, wparam, lparam);
    FrameHandlerEntry* first = h.FirstBlock();
    for (uint32_t i = h.count; i-- > 0;) {
        FrameHandlerEntry* e = first + i;
        if (e->proc && (e->flags & FRAME_HANDLER_ACTIVE)) {
            // The procedure's own record and the one of the entry below,
            // where most messages are passed on, are asked for together:
            // each is otherwise read only once its procedure runs.
            // A null record is not asked for: a prefetch of page 0 costs a
            // fault-free but slow walk of the page tables on every message.
            if (e->userData) __builtin_prefetch(reinterpret_cast<const void*>(e->userData));
            if (i && e[-1].userData) __builtin_prefetch(reinterpret_cast<const void*>(e[-1].userData));
            // What FrameCallNext would look up for this frame and message,
            // so that the procedure passing it on takes the short path.
            g_passedOn = PassedOn{f->messages.id, msg, h.count - 1, first};
            return CallEntryAt(f, e, i, msg, wparam, lparam);
        }
    }
    return 0;
}

uint32_t FrDispatch(CFrame* f, uint32_t msg, uintptr_t wparam, uintptr_t lparam) {
    return FrDispatchInline(f, msg, wparam, lparam);
}

void FrameInstallHandlers(CFrame* f, FrameProc proc, uintptr_t createParam) {
    FrameHandlerStack& h = f->messages.handlers;
    Array<uintptr_t> params{21};
    FrameProc  baseProc = nullptr;
    uint32_t   baseFlags = 0;
    uintptr_t  baseParam = 0;
    FrameClassInfo info{f->relation.parent ? f->relation.parent->messages.id : 0,
                        &f->style, 0, &baseProc, &baseFlags, &baseParam};
    FrameProc P = proc;
    uintptr_t C = createParam;
    uint32_t  F = 0;
    while (P) {
        RegisterProc(P);
        h.Add(FrameHandlerEntry{P, 0, F});
        ArrayAdd(&params, C);
        baseProc = nullptr;
        baseFlags = 0;
        baseParam = C;
        info.createParam = C;
        FrameCallClass(P, FRAME_MSG_CLASS_QUERY, reinterpret_cast<uintptr_t>(&info));
        ASSERT((baseFlags & FRAME_HANDLER_ACTIVE) == 0);
        ASSERT(baseProc != P);
        P = baseProc;
        C = baseParam;
        F = baseFlags;
    }
    for (uint32_t i = 0, j = h.count; i + 1 < j; ++i, --j) {
        FrameHandlerEntry t = h[i];
        h[i] = h[j - 1];
        h[j - 1] = t;
        uintptr_t c = params.data[i];
        params.data[i] = params.data[j - 1];
        params.data[j - 1] = c;
    }
    // Creation hooks: the relation registers popups and overlays, the
    // keyboard takes modal frames, the mouse auto-close popups; the state
    // takes the starting bits from the style.
    FrRelationRegisterPopup(f);
    FrKeyOnCreate(f);
    FrMouseOnCreate(f);
    if (f->style & FRAME_STYLE_DISABLED) f->state |= FRAME_STATE_DISABLED;
    if (f->style & FRAME_STYLE_HIDDEN) f->state |= FRAME_STATE_HIDDEN;

    const FrameId id = f->messages.id;
    for (uint32_t i = 0; i < params.count; ++i) {
        ASSERT(FrameIsValid(id));
        if (i >= h.count) break;
        h[i].flags |= FRAME_HANDLER_ACTIVE;
        CallEntry(f, i, 0, FRAME_MSG_CREATE, params.data[i], 0);
    }
    // A new popup is activated once its entries can receive message 2, so
    // it hears of its own activation and the popup that was on top hears
    // that it no longer is.
    FrRelationActivateNewPopup(f);
}

void FrSendDestroyToHandlers(CFrame* f) {
    FrameHandlerStack& h = f->messages.handlers;
    for (uint32_t i = h.count; i-- > 0;) {
        if (i >= h.count) continue;  // a handler removed entries meanwhile
        if (!h[i].proc) continue;
        CallEntry(f, i, 0, FRAME_MSG_DESTROY, 0, 0);
        if (i < h.count) h[i].flags &= ~FRAME_HANDLER_ACTIVE;
    }
}

void FrMessagesTearDown(CFrame* f) {
    ForgetPassedOnFrame(f->messages.id);
    while (auto* l = static_cast<CListener*>(ListHead(&f->messages.subscriptions))) RemoveListener(f, l);
    FrIdRelease(f->messages.id);
    f->messages.handlers.Destroy();
    if (FrLiveFrameCount() == 0) EmptyRegistry();
}

}  // namespace IFrame

namespace {
// FrameFromId without the call, with its checks.
inline bool SlotLive(FrameId id) { return FrameFromIdOrNull(id) != nullptr; }
inline CFrame* LiveFrame(FrameId id) {
    ASSERT(id != 0);
    ASSERT(SlotLive(id));
    return g_frameSlots.data[id];
}
}  // namespace

uint32_t FrameDispatch(FrameId frame, uint32_t msg, uintptr_t wparam, uintptr_t lparam) {
    return FrDispatchInline(LiveFrame(frame), msg, wparam, lparam);
}

uint32_t FrameCallClass(FrameProc proc, uint32_t msg, uintptr_t wparam) {
    FrameMsgRecord rec{0, msg, nullptr, 0, 0, 0};
    return proc(&rec, wparam, 0);
}

uint32_t FrameSendMessage(FrameId frame, uint32_t msg, uintptr_t wparam, uintptr_t lparam) {
    ASSERT(msg >= FRAME_MSG_FIRST_USER);
    return FrDispatchInline(LiveFrame(frame), msg, wparam, lparam);
}

namespace {
// The entries below `index` that were removed (no procedure) are skipped.
__attribute__((noinline)) uint32_t CallNextPastRemoved(const FrameMsgRecord* rec, FrameHandlerStack& h,
                                                       uint32_t index, uintptr_t wparam, uintptr_t lparam) {
    for (uint32_t i = index; i-- > 0;) {
        FrameHandlerEntry* e = &h[i];
        if (!e->proc) continue;
        FrameMsgRecord next;
        FillRecord(&next, rec->frame, rec->msg, e, rec->style, i);
        return e->proc(&next, wparam, lparam);
    }
    return 0;
}

// FrameCallNext for a frame or message other than the last passed on, or
// when the entry right below is not in the first block or has no procedure.
__attribute__((noinline)) uint32_t CallNextLookedUp(const FrameMsgRecord* rec, uintptr_t wparam,
                                                    uintptr_t lparam) {
    if (rec->frame == 0) return 0;
    CFrame* f = FrameFromIdOrNull(rec->frame);
    if (!f) return 0;
    if (rec->msg == FRAME_MSG_CREATE || rec->msg == FRAME_MSG_DESTROY) return 0;
    FrameHandlerStack& h = f->messages.handlers;
    const uint32_t index = rec->index;
    ASSERT(index < h.count);
    g_passedOn = PassedOn{rec->frame, rec->msg, std::min(h.count - 1, FrameHandlerStack::kBlock), h.FirstBlock()};
    return CallNextPastRemoved(rec, h, index, wparam, lparam);
}
}  // namespace

// Aligned so that its common path lies in two 64-byte lines of code: one
// line more costs every handler of a chain about a tenth of its time.
__attribute__((aligned(64))) uint32_t FrameCallNext(const FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // The common case: the frame and message last passed on (so the frame
    // is live and the message may be passed on), the entry right below in
    // the first block with a procedure, on a path of its own that needs no
    // saved registers.
    const PassedOn& p = g_passedOn;
    const FrameId   frame = ReadField(rec->frame);
    const uint32_t  msg = ReadField(rec->msg);
    const uint32_t  index = ReadField(rec->index);
    if (__builtin_expect(frame == p.id && msg == p.msg, 1)) {
        if (__builtin_expect(index - 1 < p.below, 1)) {
            FrameHandlerEntry* e = p.first + (index - 1);
            if (__builtin_expect(e->proc != nullptr, 1)) {
                FrameMsgRecord next;
                FillRecord(&next, frame, msg, e, ReadField(rec->style), index - 1);
                return e->proc(&next, wparam, lparam);
            }
        } else if (index == 0) {
            return 0;  // the oldest entry has nothing below it
        }
    }
    return CallNextLookedUp(rec, wparam, lparam);
}

void FrameSetHandler(FrameId frame, uint32_t index, FrameProc proc, uint32_t flags) {
    CFrame* f = FrameFromId(frame);
    FrameHandlerStack& h = f->messages.handlers;
    ASSERT(index < h.count);
    ASSERT(h[index].userData == 0);
    ASSERT((flags & FRAME_HANDLER_ACTIVE) == 0);
    if (h[index].proc) CallEntry(f, index, index, FRAME_MSG_DESTROY, 0, 0);
    ASSERT(FrameIsValid(frame) && index < h.count);
    h[index].proc = proc;
    h[index].flags = flags | FRAME_HANDLER_ACTIVE;
    if (proc) {
        RegisterProc(proc);
        uint32_t zero = 0;
        CallEntry(f, index, index, FRAME_MSG_CREATE, reinterpret_cast<uintptr_t>(&zero), 0);
        if (FrameIsValid(frame) && index < h.count) h[index].flags |= FRAME_HANDLER_ACTIVE;
    }
}

uint32_t FrameAddHandler(FrameId frame, FrameProc proc, uint32_t flags) {
    CFrame* f = FrameFromId(frame);
    ASSERT((flags & FRAME_HANDLER_ACTIVE) == 0);
    ForgetPassedOnFrame(frame);
    const uint32_t index = f->messages.handlers.Add(FrameHandlerEntry{nullptr, 0, 0}) - 1;
    FrameSetHandler(frame, index, proc, flags);
    return index;
}

void FrameRemoveHandler(FrameId frame, uint32_t index) {
    CFrame* f = FrameFromId(frame);
    FrameHandlerStack& h = f->messages.handlers;
    ASSERT(h.count != 0 && index == h.count - 1);
    ForgetPassedOnFrame(frame);
    h.Truncate(index);
}

bool FrameHasHandler(FrameId frame, FrameProc proc) {
    CFrame* f = FrameFromId(frame);
    const FrameHandlerStack& h = f->messages.handlers;
    for (uint32_t i = 0; i < h.count; ++i) {
        if (h[i].proc == proc) return true;
    }
    return false;
}

void FrameSetHandlerFlags(FrameId frame, FrameProc proc, int32_t set, int32_t mask) {
    CFrame* f = FrameFromId(frame);
    ASSERT(proc != nullptr);
    ASSERT(set >= 0 && mask >= 0);
    FrameHandlerStack& h = f->messages.handlers;
    for (uint32_t i = 0; i < h.count; ++i) {
        FrameHandlerEntry& e = h[i];
        if (e.proc == proc) e.flags = uint32_t(set) | (e.flags & ~uint32_t(mask));
    }
}

uint32_t FrameNotify(FrameId frame, uint32_t code, uintptr_t wparam, uintptr_t lparam) {
    CFrame* f = FrameFromId(frame);
    CFrame* parent = f->relation.parent;
    if (!parent) return 0;
    FrameNotifyRecord rec{frame, f->relation.childId, code, wparam, lparam};
    uint32_t veto = 0;
    FrDispatch(f, FRAME_MSG_NOTIFY_LEAVING, reinterpret_cast<uintptr_t>(&rec), reinterpret_cast<uintptr_t>(&veto));
    if (!FrameIsValid(frame)) return 0;
    if (veto) return veto;
    // The parent outlives its children; it is read again since message 47
    // may have moved nothing but may have run anything.
    parent = FrameFromId(frame)->relation.parent;
    return FrDispatch(parent, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&rec), 0);
}

uint32_t FrameNotifyParent(FrameId frame, uint32_t code, uintptr_t wparam, uintptr_t lparam) {
    ASSERT(code >= FRAME_NOTIFY_FIRST_USER);
    return FrameNotify(frame, code, wparam, lparam);
}

void FrameRegisterBroadcast(FrameId frame, uint32_t msg) {
    CFrame* f = FrameFromId(frame);
    if (FindListener(f, msg)) return;
    CNode* n = GetNode(msg);
    auto* l = new (PoolAlloc(&g_bc.listeners, sizeof(CListener), __FILE__)) CListener{f, msg, ++g_bc.serial, {}, {}};
    ListInsert(&n->listeners, l, LIST_BEFORE, nullptr);
    ListInsert(&f->messages.subscriptions, l, LIST_BEFORE, nullptr);
}

void FrameUnregisterBroadcast(FrameId frame, uint32_t msg) {
    CFrame* f = FrameFromId(frame);
    if (CListener* l = FindListener(f, msg)) RemoveListener(f, l);
}

// Every listener that was subscribed when the delivery began and is still
// subscribed when its turn comes is called once, in subscription order; a
// broadcast of the same id made from inside a listener is a delivery of its
// own and reaches every listener too. The node's list is never reordered.
void FrameDeliverBroadcast(uint32_t msg, uintptr_t wparam, uintptr_t lparam) {
    CNode* n = FindNode(msg);
    if (!n) return;
    CDelivery d{static_cast<CListener*>(ListHead(&n->listeners)), g_bc.serial, n->deliveries};
    n->deliveries = &d;
    while (CListener* l = d.next) {
        if (l->serial > d.lastSerial) break;  // subscribed during this delivery
        d.next = NextListener(l);
        ASSERT(l->msg == msg);
        FrDispatch(l->frame, msg, wparam, lparam);
    }
    ASSERT(n->deliveries == &d);
    n->deliveries = d.outer;
}

void FrameBroadcast(uint32_t msg, uintptr_t wparam, uintptr_t lparam) {
    ASSERT(msg >= FRAME_MSG_FIRST_USER);
    FrameDeliverBroadcast(msg, wparam, lparam);
}

uint32_t FrameBaseProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        auto* paint = reinterpret_cast<FramePaintRecord*>(wparam);
        ASSERT(paint->layer < 10);
        // A plain quad of the layer's colour; the layer keeps the model.
        const uint8_t* c = kLayerColors[paint->layer];
        const uint32_t argb = uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        HGrMaterial    material = GrBuildColorMaterial(argb, 0x3E0, 0);
        HandleRecord*  model = nullptr;
        FrameAddImage(rec->frame, {paint->left, paint->bottom, paint->right, paint->top}, material, {1, 1}, {0, 0},
                      paint->layer, paint->model ? &model : nullptr);
        HandleClose(material);
        if (paint->model) {
            paint->model = model;
            HandleClose(model);  // the layer holds its own reference
        }
        return 0;
    }
    return FrameCallNext(rec, wparam, lparam);
}
