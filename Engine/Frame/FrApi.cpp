// Frame objects, the id table with its delayed reuse of ids, and the three
// lifecycle operations: create, close and destroy.
#include "Base/rtl/Assert.h"
#include "Engine/Frame/FrInternal.h"

using namespace IFrame;

namespace IFrame {
Array<CFrame*> g_frameSlots{64};
}

namespace {

CFrame* const kDeadMarker = kDeadFrameMarker;

struct IdTable {
    Array<CFrame*>& slots = g_frameSlots;
    Array<FrameId> freeIds{64};
    Array<FrameId> released{64};
    uint32_t       live = 0;
};
IdTable g_ids;

FrameInputQueries g_input{};

bool SlotLive(FrameId id) {
    return id < g_ids.slots.count && g_ids.slots.data[id] && g_ids.slots.data[id] != kDeadMarker;
}

// Step 3 of destruction: the children go one at a time, always the last
// created, until none is left or the frame itself dies meanwhile. Returns
// false when the loop stopped early (the frame is not touched once it died).
bool DestroyChildLoop(CFrame* f, FrameId id, bool forDestroy) {
    ++f->childLoops;
    for (;;) {
        if (!SlotLive(id)) return false;
        CFrame* child = FrRelationLastChild(f);
        if (!child) break;
        if (child->tearingDown) {
            // The last child is in its own teardown further up the stack
            // (this call came from inside it) and cannot be destroyed again.
            // A destroy of this frame waits for that child to be gone; the
            // child's destruction then finishes it.
            if (forDestroy) f->destroyPending = true;
            --f->childLoops;
            return false;
        }
        FrameDestroy(child->messages.id);
    }
    --f->childLoops;
    return true;
}

void DestroyFrame(CFrame* f) {
    const FrameId id = f->messages.id;
    ASSERT(f->state & FRAME_STATE_CREATED);
    if (f->tearingDown) return;  // finished by the destruction under way

    // Step 2: notification 3 once, however often the frame is destroyed.
    const bool again = (f->state & FRAME_STATE_DESTROYING) != 0;
    f->state |= FRAME_STATE_DESTROYING;
    if (!again) {
        FrameNotify(id, FRAME_NOTIFY_DESTROYED, 0, 0);
        if (!SlotLive(id)) return;
    }
    // Step 3.
    if (!DestroyChildLoop(f, id, true)) return;
    f->destroyPending = false;
    f->tearingDown = true;

    // Steps 4 and 5.
    FrRelationUnregisterPopup(f);
    FrSendDestroyToHandlers(f);

    // Step 6: the aspects whose work lies in other parts of the frame
    // system hold nothing to release yet; the relation and message aspects
    // leave the tree, the lookups, the registries and the id table.
    CFrame* parent = f->relation.parent;
    FrRelationLeave(f);
    FrMessagesTearDown(f);

    // Step 7.
    delete f;

    // A destroy of the parent that waited for this child goes on now.
    if (parent && parent->destroyPending && !parent->childLoops && !parent->tearingDown &&
        SlotLive(parent->messages.id)) {
        DestroyFrame(parent);
    }
}

}  // namespace

namespace IFrame {

CFrame* FrameFromId(FrameId id) {
    ASSERT(id != 0);
    ASSERT(SlotLive(id));
    return g_ids.slots.data[id];
}

FrameId FrIdAlloc(CFrame* frame) {
    if (g_ids.slots.count == 0) ArrayAdd(&g_ids.slots, static_cast<CFrame*>(nullptr));
    FrameId id;
    if (g_ids.freeIds.count) {
        id = ArrayPopBack(&g_ids.freeIds);
        ASSERT(g_ids.slots.data[id] == nullptr);
        g_ids.slots.data[id] = frame;
    } else {
        id = g_ids.slots.count;
        ArrayAdd(&g_ids.slots, frame);
    }
    ++g_ids.live;
    return id;
}

void FrIdRelease(FrameId id) {
    ASSERT(SlotLive(id));
    g_ids.slots.data[id] = kDeadMarker;
    ArrayAdd(&g_ids.released, id);
    --g_ids.live;
}

uint32_t FrLiveFrameCount() { return g_ids.live; }

}  // namespace IFrame

void FrameReleaseDeadIds() {
    for (FrameId id : g_ids.released) {
        ASSERT(g_ids.slots.data[id] == kDeadMarker);
        g_ids.slots.data[id] = nullptr;
        ArrayAdd(&g_ids.freeIds, id);
    }
    ArrayTruncate(&g_ids.released, 0);
}

static FrameId CreateFrame(CFrame* parent, uint32_t style, uint32_t childId, FrameProc proc,
                           uintptr_t createParam, const char16_t* name) {
    // Step 2: the aspects in construction order; the relation aspect enters
    // the tree and the lookups, the message aspect takes an id, the text
    // aspect copies the parent's text style.
    CFrame* f = new CFrame;
    f->style = style;
    f->relation.self = f;
    FrRelationEnter(f, parent, childId, name);
    f->messages.id = FrIdAlloc(f);
    f->relation.childKey.frame = f;
    f->relation.nameKey.frame = f;
    if (parent) f->textStyle = parent->textStyle;
    const FrameId id = f->messages.id;

    // Step 3: handler stack, creation hooks, message 9 to each entry.
    FrameInstallHandlers(f, proc, createParam);
    ASSERT(SlotLive(id));  // a frame may not die before FrameCreate returns
    // Step 4.
    f->state |= FRAME_STATE_CREATED;
    // Steps 5 and 6.
    FrameNotify(id, FRAME_NOTIFY_CREATED, 0, 0);
    ASSERT(SlotLive(id));
    FrDispatch(f, FRAME_MSG_CREATED, 0, 0);
    ASSERT(id != 0);
    return id;
}

FrameId FrameRootCreate() {
    ASSERT(FrRootOrNull() == nullptr);
    return CreateFrame(nullptr, 0, 0, nullptr, 0, nullptr);
}

void FrameRootDestroy() {
    CFrame* root = FrRootOrNull();
    if (root) FrameDestroy(root->messages.id);
}

FrameId FrameGetRoot() {
    CFrame* root = FrRootOrNull();
    ASSERT(root != nullptr);
    return root->messages.id;
}

FrameId FrameCreate(FrameId parent, uint32_t style, uint32_t childId, FrameProc proc,
                    uintptr_t createParam, const char16_t* name) {
    CFrame* p = parent ? FrameFromId(parent) : FrRootOrNull();
    ASSERT(p != nullptr);  // the root exists from the frame system's start-up
    return CreateFrame(p, style, childId, proc, createParam, name);
}

uint32_t FrameClose(FrameId frame) {
    ASSERT(frame != 0);
    CFrame* f = FrameFromId(frame);
    uint32_t veto = 0;
    FrDispatch(f, FRAME_MSG_CLOSE_QUERY, 0, reinterpret_cast<uintptr_t>(&veto));
    if (!SlotLive(frame)) return 1;
    if (veto) return 0;
    FrameNotify(frame, FRAME_NOTIFY_CLOSE, 0, reinterpret_cast<uintptr_t>(&veto));
    if (SlotLive(frame)) {
        if (veto) return 0;
        FrameDestroy(frame);
    }
    return 1;
}

void FrameDestroy(FrameId frame) {
    ASSERT(frame != 0);
    if (!SlotLive(frame)) return;
    DestroyFrame(g_ids.slots.data[frame]);
}

void FrameDestroyChildren(FrameId frame) {
    ASSERT(frame != 0);
    if (!SlotLive(frame)) return;
    DestroyChildLoop(g_ids.slots.data[frame], frame, false);
}

bool FrameIsDestroying(FrameId frame) { return (FrameFromId(frame)->state & FRAME_STATE_DESTROYING) != 0; }

bool FrameIsValid(FrameId id) { return SlotLive(id); }

uint32_t FrameTestStyle(FrameId frame, uint32_t mask) { return FrameFromId(frame)->style & mask; }

void FrameSetUserData(FrameId frame, uintptr_t value) { FrameFromId(frame)->userData = value; }

uintptr_t FrameGetUserData(FrameId frame) { return FrameFromId(frame)->userData; }

void FrameCheckId(FrameId frame, uint32_t) {
    ASSERT(frame != 0);
    ASSERT(SlotLive(frame));
}

void FrameSetInputQueries(const FrameInputQueries* queries) { g_input = queries ? *queries : FrameInputQueries{}; }

uint32_t FrameIsKeyDown(uint32_t key) { return g_input.isKeyDown ? g_input.isKeyDown(key) : 0; }

uint32_t FrameGetOsKeyState(uint32_t key) { return g_input.getOsKeyState ? g_input.getOsKeyState(key) : 0; }

uint32_t FrameIsMouseButtonDown(uint32_t button) {
    return g_input.isMouseButtonDown ? g_input.isMouseButtonDown(button) : 0;
}
