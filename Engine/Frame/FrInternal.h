// The frame object behind an id and the frame system's internal operations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"

namespace IFrame {

struct CFrame;
struct CRelation;
}  // namespace IFrame
struct HandleRecord;
namespace IFrame {

// An entry of the child-id or name lookup: {parent id, key} hashed as eight
// bytes. The parent is named by its id (32-bit) so the key stays eight bytes.
struct CKeyEntry {
    uint32_t  parent = 0;
    uint32_t  key = 0;
    HashLink  link;
    CFrame*   frame = nullptr;
    bool      entered = false;
};

// A broadcast subscription: in its node's listener list (subscription
// order) and in its frame's subscription list.
struct CListener {
    CFrame*  frame;
    uint32_t msg;
    uint64_t serial;  // subscription serial: later subscriptions are larger
    ListLink nodeLink;
    ListLink frameLink;
};

// --- aspects, in construction order. The aspects whose work lies in the
// other parts of the frame system carry only their initial data here.
struct CRenderCache {
    uint32_t sequence = 0;     // set while the frame order is built
    uint32_t position = 0;     // index in the frame order of generation `built`
    uint64_t built = 0;
    uint64_t moved = 0;        // the move round the frame was last listed in
    bool     stillNotice = false;  // its own drawing tells the frame system when it changes
};
struct CContent {
    uint32_t dirty = 0xFFFFFFFFu;                   // layers to repaint
    std::vector<std::vector<HandleRecord*>> layers;  // model handles per layer
    float    opacity = 1.0f;
    float    fadeDuration = 0, fadeElapsed = 0, fadeStart = 0, fadeEnd = 0;
    uint32_t fadeFlags = 0;
    bool     backdrop = false;
    float    backdropAge = 0;
    HandleRecord* backdropModel = nullptr;  // the darkening quad over the root, or null
    // Models drawn through rows of their own before the frame's placement
    // (the model, then its three rows), each in one of the layers.
    struct OwnTransform {
        HandleRecord* model;
        float         rows[3][4];
    };
    std::vector<OwnTransform> ownTransforms;
    ListLink dirtyLink, fadeLink, backdropLink;
    CFrame*  owner = nullptr;
};
struct CCursor {
    void* cursor = nullptr;
};
struct CFormBinding {
    int32_t controlIndex = -1;
    int32_t form = -1;        // name hash of the form applied to the frame
    bool    applied = false;  // a form was applied (any hash is a valid name)
};
struct CKeyBinding;
struct CKeyDelivery;
struct CKeyboard {
    std::vector<CKeyBinding*>  bindings;   // this frame's bindings, capture entry included
    std::vector<CKeyDelivery*> pressed;    // deliveries of presses this frame got
};
struct CLayoutNode {
    uint32_t childId;
    uint32_t flags;
    uint32_t reference;   // child id of the reference node, 0xFFFFFFFF = the node placed before
    float    spec1[2], spec2[2];
};
struct CLayoutNodes {
    std::vector<CLayoutNode> nodes;
};
struct CMouse {
    uint32_t mask = 0x11;   // FrameMouseMask
    uint32_t held = 0;      // buttons this frame holds pressed (bit n = button n)
    uint32_t presses = 0;   // its entries in the global press list
};
// A frame's handler stack. Entries live in blocks of 21 that never move:
// the record a procedure receives points at its entry's user-data slot, and
// the procedure may add handlers to its own frame (growing the stack) before
// it writes through that pointer. Removed entries keep their storage until
// the stack is destroyed, so a record of a removed entry still points at
// memory of the frame. The first block lies in the stack itself, beside the
// count, so that a message reaches its entry without waiting on a block
// pointer first (the frame's record and its entries arrive together).
class FrameHandlerStack {
public:
    static constexpr uint32_t kBlock = 21;
    uint32_t count = 0;

    FrameHandlerStack() = default;
    FrameHandlerStack(const FrameHandlerStack&) = delete;
    FrameHandlerStack& operator=(const FrameHandlerStack&) = delete;
    ~FrameHandlerStack() { Destroy(); }

    // Nearly every stack fits its first block, which is reached without the
    // block table.
    FrameHandlerEntry& operator[](uint32_t i) { return i < kBlock ? first_[i] : blocks_[i / kBlock - 1][i % kBlock]; }
    const FrameHandlerEntry& operator[](uint32_t i) const {
        return i < kBlock ? first_[i] : blocks_[i / kBlock - 1][i % kBlock];
    }
    // Appends an entry; returns the new count.
    uint32_t Add(const FrameHandlerEntry& e) {
        if (count == (blocks_.size() + 1) * kBlock) blocks_.push_back(new FrameHandlerEntry[kBlock]);
        (*this)[count] = e;
        return ++count;
    }
    // The first block, in the stack; it never moves.
    FrameHandlerEntry* FirstBlock() const { return const_cast<FrameHandlerEntry*>(first_); }
    void Truncate(uint32_t n) { if (n < count) count = n; }
    void Destroy() {
        for (FrameHandlerEntry* b : blocks_) delete[] b;
        blocks_.clear();
        count = 0;
    }

private:
    FrameHandlerEntry               first_[kBlock];
    std::vector<FrameHandlerEntry*> blocks_;  // the blocks after the first
};

struct CMessages {
    FrameId                  id = 0;  // beside the stack: every call record reads both
    FrameHandlerStack        handlers;
    List                     subscriptions{static_cast<uint32_t>(offsetof(CListener, frameLink))};
};
struct CNonclient {
    const char16_t* title = nullptr;
    uint32_t        state = 0;
};
struct CRect {
    ListLink       queueLink;     // in the layout queue
    CFrame*        owner = nullptr;
    FramePlacement placement{1, 0, 0, 0, 0};
    float          outer[4] = {}, client[4] = {}, clip[4] = {};  // B, A, C: {l, b, r, t}
    float          clipSnapped[4] = {};  // C snapped outwards to the pixel grid of size snappedFor
    float          snappedFor = 0;
    uint16_t       minSize[2] = {}, maxSize[2] = {};
    int32_t        scroll[2] = {};  // whole units: content may be taller than 16 bits reach
    // A placement given by its corner and size against the parent's right,
    // top or centre while the parent's client size was not known yet (not
    // placed since its creation or the last reset): {x, y, width, height},
    // turned into the placement once the parent has been placed.
    bool           cornerPending = false;
    float          corner[4] = {};
};
struct CRelation {
    CFrame*   self = nullptr;
    CFrame*   parent = nullptr;
    uint32_t  childId = 0;
    uint32_t  nameHash = 0;
    CKeyEntry childKey;
    CKeyEntry nameKey;
    ListLink  createdLink;   // in the parent's creation-order list
    ListLink  layeredLink;   // in the parent's layered list
    List      created{static_cast<uint32_t>(offsetof(CRelation, createdLink))};
    List      layered{static_cast<uint32_t>(offsetof(CRelation, layeredLink))};
    int32_t   layer = 0;
    // Changes with every change to `created` (a child entered, left, moved
    // in or out, or reordered): see FrameGetChildOrderStamp.
    uint64_t  orderStamp = 0;
};
struct CTimer {
    // A running timer: {id, period, accumulated time} in its frame's list.
    struct Node {
        uint32_t id;
        float    period;
        float    accumulated;
        ListLink link;
    };
    List     timers{static_cast<uint32_t>(offsetof(Node, link))};  // newest first
    ListLink globalLink;   // in the list of timer-holding frames
    CFrame*  owner = nullptr;
};

// The message aspect comes first so that dispatch finds the handler stack
// in the object's first cache line. The members' own initialisation depends
// on nothing; the construction work of the aspects (entering the tree,
// taking the id, copying the text style) runs in FrameCreate in the
// aspects' order.
// Aligned to a cache line so that the style, the id, the handler count and
// the first entries share the frame's first line and the next entries the
// line after it: a message to a frame not in the cache waits on those two
// lines alone, fetched together.
struct alignas(64) CFrame {
    uint32_t     style = 0;  // beside the handler stack: every call record reads it
    CMessages    messages;
    CRenderCache renderCache;
    CContent     content;
    CCursor      cursor;
    CFormBinding form;
    CKeyboard    keyboard;
    CLayoutNodes layout;
    CMouse       mouse;
    CNonclient   nonclient;
    CRect        rect;
    CRelation    relation;
    uint32_t     state = FRAME_STATE_INITIAL;
    uint32_t     textStyle = 0;
    CTimer      timers;
    struct CTooltip* tooltip = nullptr;
    uintptr_t    userData = 0;

    // Destruction bookkeeping: the teardown (from the popup unregistration
    // on) has begun; the child loop of a destruction is running; a destroy
    // was asked while a child was in its teardown and waits for it.
    bool     tearingDown = false;
    uint32_t childLoops = 0;
    bool     destroyPending = false;

    // Frames come and go by the hundred when a list is rebuilt: the blocks
    // of destroyed frames are kept for the next ones (FrApi).
    static void* operator new(size_t size);
    static void  operator delete(void* block, size_t size);
};

// A mouse event of the event system (types 28 to 33).
struct CMouseEvent {
    uint32_t button;   // the wheel amount for 33
    uint32_t doubleClick;
    float    x, y;     // fractions of the window, y upwards; +infinity: no position
    uint32_t mask;     // buttons down after the change
    uint32_t modifiers;
};
static_assert(sizeof(CMouseEvent) == 24, "mouse event layout");

// --- id table (FrApi)
// The slots indexed by id: the frame (live), null (free) or the marker
// (destroyed, the id not yet free again).
extern Array<CFrame*> g_frameSlots;
inline CFrame* const kDeadFrameMarker = reinterpret_cast<CFrame*>(~uintptr_t(0));
inline CFrame* FrameFromIdOrNull(FrameId id) {  // null when not live
    if (id >= g_frameSlots.count) return nullptr;
    CFrame* f = g_frameSlots.data[id];
    return f == kDeadFrameMarker ? nullptr : f;
}
CFrame* FrameFromId(FrameId id);  // asserts non-zero and live
FrameId FrIdAlloc(CFrame* frame);
void    FrIdRelease(FrameId id);
uint32_t FrLiveFrameCount();

// --- relation (FrRelation)
void    FrRelationEnter(CFrame* f, CFrame* parent, uint32_t childId, const char16_t* name);
void    FrRelationLeave(CFrame* f);
// Unlinks the frame from its parent and enters it as the last child of `parent`.
void    FrRelationMove(CFrame* f, CFrame* parent, uint32_t childId);
void    FrRelationRegisterPopup(CFrame* f);   // creation hook
void    FrRelationActivateNewPopup(CFrame* f); // once its entries are active
void    FrRelationUnregisterPopup(CFrame* f); // destruction step
CFrame* FrRelationLastChild(CFrame* f);
// All popups (bottom to top) and overlays (registration order).
void    FrRelationListPopups(std::vector<CFrame*>* popups, std::vector<CFrame*>* overlays);
CFrame* FrRootOrNull();
CFrame* FrChildByNameHash(CFrame* parent, uint32_t nameHash);

// --- messages (FrMsg)
uint32_t FrDispatch(CFrame* f, uint32_t msg, uintptr_t wparam, uintptr_t lparam);
void     FrameInstallHandlers(CFrame* f, FrameProc proc, uintptr_t createParam);
void     FrSendDestroyToHandlers(CFrame* f);
void     FrMessagesTearDown(CFrame* f);

// --- start-up and per-frame cycle (FrApi)
struct CSystem {
    bool     initialized = false;
    float    smoothed = 0.0f, raw = 0.0f;     // last time event
    float    average = 0.03f, carry = 0.0f;   // smoothing
    float    pendingRender = 0.0f;
    bool     hasSize = false;
    bool     resetPending = false;
    uint32_t lastWidth = 0, lastHeight = 0;   // last window size given to the screen computation
    float    W = 1024.0f, H = 768.0f, P = 1.0f;
    bool     capture = false;
    uint32_t captured = 0;
    HandleRecord* device = nullptr;
    // Still frames: a frame whose picture would be the last one drawn again
    // is left undrawn. `changes` counts what may change the picture (events,
    // the frame tree, content, layout, FrameNoteChange); the drawn frame
    // keeps the counts it was drawn with.
    bool     stillFrames = false;
    uint64_t changes = 1, drawnChanges = 0, drawnPicture = 0;
    uint32_t drawnResets = 0, stillMs = 0;
    uint32_t drawnFrames = 0, stillFrameCount = 0;
    // Changes confined to an area of the screen (the union of the areas
    // since the last drawn frame, in UI units {l, b, r, t}): with nothing
    // else changed, the next frame is drawn only there.
    uint64_t areaChanges = 0, drawnAreaChanges = 0;
    float    area[4] = {};
    bool     clipped = false;  // the frame being drawn is drawn only in `area`
    uint32_t partialFrameCount = 0;
};
extern CSystem g_sys;
inline void FrNoteChange() { ++g_sys.changes; }
// A change that shows only inside `rect` (UI units {l, b, r, t}). What the
// graphics engine counted of it since `pictureBefore` (the picture change
// count read before the change) is taken as part of it, not as a change of
// the whole picture.
void FrNoteChangeIn(const float rect[4], uint64_t pictureBefore);
const FrameEventServices& FrEventServices();
// True when every frame of the command list that draws by itself tells the
// frame system when its drawing changes (FrameSetStillNotice).
bool FrCacheNoticesStill();

// --- rectangles (FrRect)
void     FrRectOnCreate(CFrame* f);
void     FrRectOnDestroy(CFrame* f, CFrame* parent);
void     FrRectQueue(CFrame* f, bool request);
// A moved frame: its subtree is reset to unplaced and queued, as a new one.
void     FrRectOnMove(CFrame* f);
// A parent lost or gained children of these styles: it is told as of a
// removed or new child (FRAME_STYLE_PLACE_PARENT, FRAME_STYLE_QUEUE_PARENT).
void     FrRectOnChildrenChanged(CFrame* parent, uint32_t childStyles);
// The clip region given by the parent, snapped outwards to whole pixels
// (the screen for popups, overlays and the root).
void     FrRectParentClip(const CFrame* f, float out[4]);
void     FrRectSnapOut(const float in[4], float out[4]);
// The frame's own C snapped outwards (kept with C).
const float* FrRectSnappedClip(CFrame* f);
uint32_t FrRectHitTest(CFrame* f, float x, float y);
// Gives a content model the frame's drawing transforms: an orthographic
// projection of the parent's clip region (outer layers) or the frame's own
// snapped clip (inner layers) onto the viewport, and the move from
// frame-local units to the client origin on the pixel grid, after the
// model's own rows when it has some. Nothing is set while that rectangle is
// empty.
void     FrRectApplyDrawingTransform(CFrame* f, bool inner, HandleRecord* model, const float (*rows)[4] = nullptr);
// Screen point to the frame's local coordinates (normalised to -1..1 over
// the client rectangle for style 0x40 when asked).
void     FrRectToLocal(const CFrame* f, float x, float y, bool normalizeStyle, float* lx, float* ly);

// --- state and tooltips (FrTip)
void FrStateChange(CFrame* f, uint32_t set, uint32_t clear, uint32_t toggle);
bool FrIsInteractiveInTree(const CFrame* f);
bool FrIsShownInTree(const CFrame* f);
void FrTipSetCurrent(FrameId owner);
void FrTipOnDestroy(CFrame* f);
void FrTipOnMove(CFrame* f);  // hides the tooltip of a frame in the moved subtree

// --- timers (FrTimer)
void FrTimerTearDown(CFrame* f);

// --- mouse (FrMouse)
void FrMouseOnCreate(CFrame* f);  // creation hook (auto-close popup)
void FrMouseOnState(CFrame* f, uint32_t state, uint32_t changed);
void FrMouseTearDown(CFrame* f);
void FrMouseOnMove(CFrame* f);  // the release steps for the frames of a moved subtree the mouse holds
void FrMouseCheckFreed(CFrame* f);
void FrMouseFrameUpdate();
void FrMouseMarkRecompute();
bool FrMouseOnEscape();
void FrMouseEvent(uint32_t type, uint32_t size, const void* payload);
void FrMouseReset();

// --- keyboard (FrKey)
void     FrKeyOnCreate(CFrame* f);  // creation hook (modal frames)
void     FrKeyOnState(CFrame* f, uint32_t state, uint32_t changed);
void     FrKeyTearDown(CFrame* f);
void     FrKeyCheckFreed(CFrame* f);
void     FrKeyPress(uint32_t code, uint32_t repeat, uint32_t modifiers);
void     FrKeyRelease(uint32_t code, uint32_t second, uint32_t modifiers);
uint32_t FrKeyGetInputMode();
void     FrKeyEvent(uint32_t type, uint32_t size, const void* payload);
void     FrKeyReset();

// --- content layers (FrContent)
void FrContentOnCreate(CFrame* f);
void FrContentOnDestroy(CFrame* f);

// --- nonclient, text and cursors (FrNonclient, FrText, FrCursor)
void FrNonclientOnDestroy(CFrame* f);
void FrTextOnDestroy(CFrame* f);
void FrCursorOnCreate(CFrame* f);   // counts the cursor aspects
void FrCursorOnDestroy(CFrame* f);
bool FrCursorIsAttachedFrame(const CFrame* f);  // the frame following the pointer

// --- render cache (FrCache)
void     FrCacheInvalidateOrder();
void     FrCacheDropCommands();
// A frame's rectangles changed: the command list is checked again for the
// frame (and, with `children`, its direct children) before the next draw
// instead of being rebuilt.
void     FrCacheOnMoved(CFrame* f, bool children);
CFrame* const* FrCacheOrder(uint32_t* count);
uint32_t FrCacheDrawOrderIndex(const CFrame* f);  // position in the order, ~0u when absent
void     FrCacheDraw(float seconds);
void     FrCacheOnState(CFrame* f, uint32_t state, uint32_t changed);
void     FrCacheOnCreate(CFrame* f);
void     FrCacheOnDestroy(CFrame* f);

}  // namespace IFrame
