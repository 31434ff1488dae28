// The frame object behind an id and the frame system's internal operations.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"

namespace IFrame {

struct CFrame;
struct CRelation;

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
    uint32_t order = 0;
};
struct CContent {
    void*    layers[10] = {};
    float    opacity = 1.0f;
};
struct CCursor {
    void* cursor = nullptr;
};
struct CFormBinding {
    int32_t controlIndex = -1;
    int32_t form = -1;
};
struct CKeyboard {
    uint32_t bindings = 0;
};
struct CLayoutNodes {
    Array<uint32_t> nodes{64};
};
struct CMouse {
    uint32_t mask = 0;
    uint32_t held = 0;
};
struct CMessages {
    Array<FrameHandlerEntry> handlers{21};
    FrameId                  id = 0;
    List                     subscriptions{static_cast<uint32_t>(offsetof(CListener, frameLink))};
};
struct CNonclient {
    const char16_t* title = nullptr;
    uint32_t        state = 0;
};
struct CRect {
    float outer[4] = {}, client[4] = {}, clip[4] = {};
    float minSize[2] = {}, maxSize[2] = {}, scroll[2] = {};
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
};
struct CTimer {
    uint32_t running = 0;
};

// The message aspect comes first so that dispatch finds the handler stack
// in the object's first cache line. The members' own initialisation depends
// on nothing; the construction work of the aspects (entering the tree,
// taking the id, copying the text style) runs in FrameCreate in the
// aspects' order.
struct CFrame {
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
    uint32_t     style = 0;
    uint32_t     textStyle = 0;
    CTimer      timers;
    void*        tooltip = nullptr;
    uintptr_t    userData = 0;

    // Destruction bookkeeping: the teardown (from the popup unregistration
    // on) has begun; the child loop of a destruction is running; a destroy
    // was asked while a child was in its teardown and waits for it.
    bool     tearingDown = false;
    uint32_t childLoops = 0;
    bool     destroyPending = false;
};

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
void    FrRelationRegisterPopup(CFrame* f);   // creation hook
void    FrRelationActivateNewPopup(CFrame* f); // once its entries are active
void    FrRelationUnregisterPopup(CFrame* f); // destruction step
CFrame* FrRelationLastChild(CFrame* f);
CFrame* FrRootOrNull();
CFrame* FrChildByNameHash(CFrame* parent, uint32_t nameHash);

// --- messages (FrMsg)
uint32_t FrDispatch(CFrame* f, uint32_t msg, uintptr_t wparam, uintptr_t lparam);
void     FrameInstallHandlers(CFrame* f, FrameProc proc, uintptr_t createParam);
void     FrSendDestroyToHandlers(CFrame* f);
void     FrMessagesTearDown(CFrame* f);
const uint8_t* FrBaseLayerColor(uint32_t layer);  // FrameBaseProc's colour of a content layer

}  // namespace IFrame
