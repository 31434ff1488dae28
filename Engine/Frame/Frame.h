// The UI frame system: frames addressed by FrameId, their tree, the stacks of
// handler procedures that give them their behaviour, notifications to
// parents and broadcasts to subscribers.
//
// Everything runs on the thread of the main event context; nothing is locked.
// Every operation asserts (fatally) that a frame id given to it is non-zero
// and live unless its comment says otherwise.
//
// wparam and lparam are pointer-wide through the whole chain: most messages
// carry the address of a record in them. Results stay 32-bit.
#pragma once
#include <cstdint>

using FrameId = uint32_t;

struct FrameMsgRecord;
using FrameProc = uint32_t (*)(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Built by the frame system for each call of a procedure.
struct FrameMsgRecord {
    FrameId    frame;     // 0 for calls outside any frame (messages 4, 5, 6)
    uint32_t   msg;
    uintptr_t* userData;  // the called entry's user-data slot
    uint32_t   style;     // the frame's style word
    uint32_t   flags;     // the called entry's flags
    uint32_t   index;     // the called entry's index, 0 = oldest
};

// One entry of a frame's handler stack. Bit 31 of the flags is the active
// bit (the frame system's); bits 0 to 30 belong to the procedure's owner.
struct FrameHandlerEntry {
    FrameProc proc;
    uintptr_t userData;
    uint32_t  flags;
};
constexpr uint32_t FRAME_HANDLER_ACTIVE = 0x80000000u;

// Message 4: a procedure names its base class and what the base gets.
struct FrameClassInfo {
    FrameId    parent;       // 0 for none
    uint32_t*  style;        // the new frame's style word; may be changed
    uintptr_t  createParam;  // this procedure's creation parameter
    FrameProc* baseProc;     // out: the base procedure (initially null)
    uint32_t*  baseFlags;    // out: flags of the base's entry (initially 0)
    uintptr_t* baseParam;    // out: the base's creation parameter (initially createParam)
};

// Messages 46 and 47.
struct FrameNotifyRecord {
    FrameId   frame;    // the notifying child
    uint32_t  childId;  // the id it was created with
    uint32_t  code;
    uintptr_t wparam;
    uintptr_t lparam;
};

// Message 1.
struct FramePaintRecord {
    uint32_t layer;                        // content layer, below 10
    float    left, bottom, right, top;     // the quad to cover
    void*    model;                        // out: the added model, may be null
};

// Payloads of the geometry and timer messages (UI units, y upwards).
struct FrameHitRecord {
    float x, y, width, height;
    uint32_t* result;
};
struct FrameMoveInfo {
    float x, y, width, height, parentWidth, parentHeight;
};
struct FrameClientInfo {
    float width, height, left, bottom, right, top;
};
struct FrameSizeQuery {
    float availWidth, availHeight;
    float* answer;  // two floats, initially 0: the wanted client size
};
struct FrameTimerInfo {
    uint32_t timerId;
    float    seconds;
};
struct FrameOpacityRecord {
    float opacity;
};
struct FrameDecodedTextRecord {
    uint32_t        cookie;
    const char16_t* text;
};
struct FrameUpdateRecord {     // 60
    float    smoothedSeconds, rawSeconds;
    uint32_t ms;
};
struct FrameTimeRecord {       // 61
    float smoothedSeconds, rawSeconds;
};
struct FrameInputModeRecord {  // 62
    uint32_t previous, current;
};
struct FrameFontSetRecord {    // 64
    uint32_t fontSet, flagBit1;
};
struct FrameHoverRecord {      // 65
    FrameId current, previous;
};
struct FrameAppMsgRecord {     // 66
    uint32_t    flags, code, size;
    const void* data;
};
struct FrameRenderRecord {     // 67
    float frameTime;
};
struct FrameViewportRecord {   // 49
    float viewport[4];
    float frameTime;
};

// System messages: ids 0 to 69 belong to the frame system.
enum FrameMsg : uint32_t {
    FRAME_MSG_PAINT_LAYER      = 1,
    FRAME_MSG_POPUP_ACTIVATE   = 2,
    FRAME_MSG_CHAR             = 3,
    FRAME_MSG_CLASS_QUERY      = 4,
    FRAME_MSG_PROC_FIRST_USE   = 5,
    FRAME_MSG_LAST_FRAME_GONE  = 6,
    FRAME_MSG_CLOSE_QUERY      = 7,
    FRAME_MSG_PAINT            = 8,
    FRAME_MSG_CREATE           = 9,
    FRAME_MSG_CREATED          = 10,
    FRAME_MSG_DESTROY          = 11,
    FRAME_MSG_VISIBILITY       = 12,
    FRAME_MSG_INSETS_QUERY     = 19,
    FRAME_MSG_HIT_CLIENT       = 20,
    FRAME_MSG_HIT_OUTER        = 21,
    FRAME_MSG_IME_FIRST        = 22,
    // The input method's messages to the focused frame (22 to 29).
    FRAME_MSG_IME_CANDIDATES_UPDATE = 22,  // wParam the candidate list's block
    FRAME_MSG_IME_CANDIDATES_CLOSE  = 23,
    FRAME_MSG_IME_CANDIDATES_OPEN   = 24,  // wParam the candidate list's block
    FRAME_MSG_IME_MODE              = 25,  // wParam {state, indicator}
    FRAME_MSG_IME_READING_CLOSE     = 26,
    FRAME_MSG_IME_READING           = 27,  // wParam the reading's block
    FRAME_MSG_IME_SELECTION         = 28,  // wParam {caret, start, end}
    FRAME_MSG_IME_COMPOSITION       = 29,  // wParam the composition's text and runs
    FRAME_MSG_IME_LAST         = 29,
    FRAME_MSG_KEY_DOWN         = 30,
    FRAME_MSG_FOCUS            = 31,
    FRAME_MSG_KEY_UP           = 32,
    FRAME_MSG_OPACITY          = 33,
    FRAME_MSG_MOUSE_DOWN       = 34,
    FRAME_MSG_HOVER            = 35,
    FRAME_MSG_DRAG_END         = 36,
    FRAME_MSG_DRAG_MOVE        = 37,
    FRAME_MSG_DROPPED          = 38,
    FRAME_MSG_DROP_TARGET      = 39,
    FRAME_MSG_DROP_QUERY       = 40,
    FRAME_MSG_NONCLIENT_PARTS  = 41,
    FRAME_MSG_MOUSE_MOVE       = 42,
    FRAME_MSG_MOUSE_DELTA      = 43,
    FRAME_MSG_MOUSE_UP         = 44,
    FRAME_MSG_MOUSE_WHEEL      = 45,
    FRAME_MSG_NOTIFY           = 46,
    FRAME_MSG_NOTIFY_LEAVING   = 47,
    FRAME_MSG_MOVED            = 48,
    FRAME_MSG_VIEWPORT         = 49,
    FRAME_MSG_ENABLED          = 50,
    FRAME_MSG_CLIENT_RECT      = 51,
    FRAME_MSG_SIZE_QUERY       = 52,
    FRAME_MSG_TEXT_STYLE       = 53,
    FRAME_MSG_TEXT_DECODED     = 54,
    FRAME_MSG_TIMER            = 55,
    FRAME_MSG_MOVE_BEGIN       = 56,
    FRAME_MSG_MOVE_END         = 57,
    FRAME_MSG_RESIZE_BEGIN     = 58,
    FRAME_MSG_RESIZE_END       = 59,
    FRAME_MSG_FRAME_UPDATE     = 60,
    FRAME_MSG_TIME_ADVANCED    = 61,
    FRAME_MSG_INPUT_MODE       = 62,
    FRAME_MSG_KEY_TABLE        = 63,
    FRAME_MSG_FONT_SET         = 64,
    FRAME_MSG_HOVER_CHANGED    = 65,
    FRAME_MSG_APP_MESSAGE      = 66,
    FRAME_MSG_BEFORE_RENDER    = 67,
    FRAME_MSG_AFTER_RENDER     = 68,
    FRAME_MSG_SCREEN_SIZE      = 69,
    FRAME_MSG_FIRST_USER       = 70,
};
// Game-state notifications: 0x10000000 plus a number owned by a client module.
constexpr uint32_t FRAME_MSG_UI_NOTIFY = 0x10000000u;

// Notification codes sent by the frame system; codes from 6 up are the
// notifying frame's class's.
enum FrameNotifyCode : uint32_t {
    FRAME_NOTIFY_CLOSE     = 1,
    FRAME_NOTIFY_CREATED   = 2,
    FRAME_NOTIFY_DESTROYED = 3,
    FRAME_NOTIFY_LAYOUT    = 4,
    FRAME_NOTIFY_MOUSE     = 5,
    FRAME_NOTIFY_FIRST_USER = 6,
};

// Style bits the frame system interprets.
enum FrameStyle : uint32_t {
    FRAME_STYLE_DISABLED       = 0x1,
    FRAME_STYLE_HIDDEN         = 0x2,
    FRAME_STYLE_AUTO_CLOSE     = 0x8,
    FRAME_STYLE_MODAL          = 0x10,
    FRAME_STYLE_POPUP          = 0x20,
    FRAME_STYLE_CLIP_CHILDREN  = 0x40,
    FRAME_STYLE_COVER_PARENT   = 0x80,
    FRAME_STYLE_QUEUE_PARENT   = 0x100,
    FRAME_STYLE_PLACE_PARENT   = 0x200,
    FRAME_STYLE_OVERLAY        = 0x400,
};

// State bits of the lifecycle; the others belong to the state aspect.
enum FrameState : uint32_t {
    FRAME_STATE_CREATED    = 0x4,
    FRAME_STATE_DESTROYING = 0x8,
    FRAME_STATE_HIDDEN     = 0x10,
    FRAME_STATE_DISABLED   = 0x200,
    FRAME_STATE_INITIAL    = 0x4100,
};

// ---------------------------------------------------------------- lifecycle
FrameId   FrameCreate(FrameId parent, uint32_t style, uint32_t childId, FrameProc proc,
                      uintptr_t createParam, const char16_t* name);
// 1 closed (or gone meanwhile), 0 refused by the frame (message 7) or its parent.
uint32_t  FrameClose(FrameId frame);
// Destroys the frame and its subtree; an id that is no longer live is ignored.
void      FrameDestroy(FrameId frame);
// Destroys every child, the last created first; a dead id is ignored.
void      FrameDestroyChildren(FrameId frame);
bool      FrameIsDestroying(FrameId frame);
// Whether the id names a live frame (never asserts).
bool      FrameIsValid(FrameId id);
uint32_t  FrameTestStyle(FrameId frame, uint32_t mask);
void      FrameSetUserData(FrameId frame, uintptr_t value);
uintptr_t FrameGetUserData(FrameId frame);
void      FrameCheckId(FrameId frame, uint32_t unused);
uint32_t  FrameIsKeyDown(uint32_t key);
uint32_t  FrameGetOsKeyState(uint32_t key);
uint32_t  FrameIsMouseButtonDown(uint32_t button);

// ---------------------------------------------------------------- tree
// Relation kinds of FrameEnumChild.
enum FrameRelation : uint32_t {
    FRAME_REL_FIRST_LAYERED  = 0,
    FRAME_REL_FIRST          = 1,
    FRAME_REL_NEXT_LAYERED   = 2,
    FRAME_REL_LAST           = 3,
    FRAME_REL_PREV_LAYERED   = 4,
    FRAME_REL_NEXT           = 5,
    FRAME_REL_PREV           = 6,
    FRAME_REL_LAST_LAYERED   = 7,
};
FrameId  FrameGetParent(FrameId frame);
uint32_t FrameGetChildId(FrameId frame);
FrameId  FrameGetChild(FrameId parent, uint32_t childId);
FrameId  FrameEnumChild(FrameId parent, uint32_t kind, FrameId reference);
// The children in creation order, as many as `capacity` holds, into `out`;
// returns how many there are (more than were written when it is short).
uint32_t FrameGetChildren(FrameId parent, FrameId* out, uint32_t capacity);
// Whether the children of `parent` in creation order are exactly the
// `count` frames of `ids`, in that order (false for a dead parent or any
// dead id). Each frame is looked at on its own, not reached through the one
// before it, so that a check of a kept list of many children need not wait
// on memory step by step as a walk of them does.
bool     FrameChildrenAre(FrameId parent, const FrameId* ids, uint32_t count);
bool     FrameIsAncestorOf(FrameId a, FrameId b);
// A count that changes whenever the children of `parent` change in creation
// order (one entered, left, moved in or out, or was reordered): a copy of
// the order taken while it had a value is still exact while it keeps it.
uint64_t FrameGetChildOrderStamp(FrameId parent);
// Creation order only: position 0 after the sibling (first when none), 1
// before it (last when none).
void     FrameReorder(FrameId frame, uint32_t position, FrameId sibling);
// Moves a frame with its subtree to the end of another parent's children
// (or of its own parent's) under a new child id; the child-id lookup finds
// it after the children that held that id before. The moved subtree is
// laid out afresh, as a new one would be, and gives up what the mouse holds
// of it (presses, the drag, the hover, the tooltip), as a destroyed one
// does; its id, procedures, state and children stay. Not for popups,
// overlays or the root, nor into the frame's own subtree.
void     FrameSetParent(FrameId frame, FrameId parent, uint32_t childId);
// FrameSetParent for each frame in turn (child ids in the same order), the
// parents each told once of their lost and gained children.
void     FrameSetParentAll(const FrameId* frames, uint32_t count, FrameId parent, const uint32_t* childIds);
// Between these (they nest), the parents that frames leave are told of it
// once each at the last FrameEndMoves rather than at each move; those gone
// by then are not told. The parents the frames join are told at once.
void     FrameBeginMoves();
void     FrameEndMoves();
void     FrameSetLayer(FrameId frame, int32_t layer);
void     FrameBringToFront(FrameId frame);

// ---------------------------------------------------------------- messages
uint32_t FrameSendMessage(FrameId frame, uint32_t msg, uintptr_t wparam, uintptr_t lparam);
uint32_t FrameCallNext(const FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t FrameAddHandler(FrameId frame, FrameProc proc, uint32_t flags);
void     FrameSetHandler(FrameId frame, uint32_t index, FrameProc proc, uint32_t flags);
void     FrameRemoveHandler(FrameId frame, uint32_t index);
bool     FrameHasHandler(FrameId frame, FrameProc proc);
void     FrameSetHandlerFlags(FrameId frame, FrameProc proc, int32_t set, int32_t mask);
uint32_t FrameNotifyParent(FrameId frame, uint32_t code, uintptr_t wparam, uintptr_t lparam);
void     FrameRegisterBroadcast(FrameId frame, uint32_t msg);
void     FrameUnregisterBroadcast(FrameId frame, uint32_t msg);
void     FrameBroadcast(uint32_t msg, uintptr_t wparam, uintptr_t lparam);
// The base procedure at the bottom of every control chain.
uint32_t FrameBaseProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// ---------------------------------------------------------------- placement
// Anchor bits of FramePlacement. Per axis the two floats mean different
// things by the anchors: see FrRect.cpp. The form files have letters of their
// own with other values (FrameFormAnchor in FrAnchor.h); the two are distinct
// types and never converted implicitly.
enum FramePlaceAnchor : uint32_t {
    FRAME_ANCHOR_FORM   = 0x1,   // position from the bound form control
    FRAME_ANCHOR_LEFT   = 0x2,
    FRAME_ANCHOR_BOTTOM = 0x4,
    FRAME_ANCHOR_RIGHT  = 0x8,
    FRAME_ANCHOR_TOP    = 0x10,
};
struct FramePlacement {
    uint32_t anchors;
    float    left, bottom, right, top;
};
static_assert(sizeof(FramePlacement) == 20, "placement record");

struct FramePoint {
    float x, y;
};
struct FrameSize {
    float width, height;
};
// {left, bottom, right, top} in UI units, y upwards.
struct FrameRect {
    float left, bottom, right, top;
};

// FramePlace flags (horizontal 0x2 centre, 0x4 left, 0x8 right, 0x20 fill;
// vertical 0x1 bottom, 0x2 centre, 0x10 top, 0x40 fill; 0x80 and 0x100
// consume the used width and height from the rectangle). A request names the
// size the caller asks for and receives where the frame was placed.
struct FramePlaceRequest {
    uint32_t flags;   // 0x1 exact width, 0x2 at most, 0x4 at least; 0x8, 0x10, 0x20 the same for the height
    float    width, height;
    float    outX, outY, outWidth, outHeight;
};

void      FrameSetRect(FrameId frame, FramePoint pos, FrameSize size);
void      FrameSetRectAnchored(FrameId frame, FramePoint pos, FrameSize size, uint32_t anchors);
void      FrameSetPos(FrameId frame, FramePoint pos);
// Top-left corner measured from the parent's client top-left, y downwards.
void      FrameSetPosTopDown(FrameId frame, FramePoint pos);
FramePoint FrameGetPosTopDown(FrameId frame);
void      FrameSetSize(FrameId frame, FrameSize size);
void      FrameSetWidth(FrameId frame, float width);
void      FrameSetHeight(FrameId frame, float height);
void      FrameSetPlacement(FrameId frame, const FramePlacement& placement);
void      FrameGetPlacement(FrameId frame, FramePlacement* out);
void      FrameSetMinSize(FrameId frame, FrameSize size);
void      FrameSetMaxSize(FrameId frame, FrameSize size);
FrameSize FrameGetMinSize(FrameId frame);
FrameSize FrameGetMaxSize(FrameId frame);
void      FrameSetScrollOffset(FrameId frame, FramePoint offset);
void      FrameGetGeometry(FrameId frame, FramePoint* pos, FrameSize* size, FrameSize* parentSize,
                           uint32_t* anchors);
FrameRect FrameGetInsets(FrameId frame);
FrameRect FrameGetOuterRect(FrameId frame);   // B, screen units
FrameRect FrameGetClientRect(FrameId frame);  // A, screen units
FrameRect FrameGetClipRect(FrameId frame);    // C, screen units
FrameSize FrameGetScreenSize();
FrameSize FrameMeasure(FrameId frame, FrameSize available);
FrameSize FrameGetPreferredSize(FrameId frame);
void      FrameUpdateLayout(FrameId frame);
void      FrameInvalidateLayout(FrameId frame);
float     FramePlace(FrameId frame, uint32_t placeFlags, FrameRect* q, FramePlaceRequest* request);
float     FramePlaceMeasure(FrameId frame, uint32_t placeFlags, FrameRect* q, FramePlaceRequest* request,
                            FrameSize* extent);
void      FrameRectTrim(uint32_t trimFlags, FrameRect* rect, float amount);
void      FrameRectTrimAccum(uint32_t trimFlags, FrameRect* rect, float amount, FrameSize* extent);
FramePoint FrameMapPoint(FrameId from, FramePoint point, FrameId to);
FramePoint FrameNormalizedToLocal(FrameId frame, FramePoint point);
float     FrameGetPixelSize();
float     FrameSnapToPixel(float x);
FramePoint FrameSnapPoint(FramePoint point);
// Hit test of one frame for a screen point: 0 outside, 1 the client area,
// other codes nonclient parts (messages 21 and 20 may change it).
uint32_t  FrameHitTest(FrameId frame, FramePoint screenPoint);
// Projection for 3D content of the frame (field-of-view kind of the engine).
void      FrameSetPerspective(FrameId frame, uint32_t kind, float fov, float nearDistance);

// ---------------------------------------------------------------- state
// FrameStateFlags bits beyond the lifecycle's.
enum FrameStateBit : uint32_t {
    FRAME_STATE_SCROLLED      = 0x1,
    FRAME_STATE_CLIPPED       = 0x2,
    FRAME_STATE_FOCUSED       = 0x20,
    FRAME_STATE_HOVERED       = 0x40,
    FRAME_STATE_DROP_TARGET   = 0x80,
    FRAME_STATE_ALWAYS        = 0x100,
    FRAME_STATE_OWN_OPACITY   = 0x400,
    FRAME_STATE_PLACED        = 0x800,
    FRAME_STATE_NO_NOTICE     = 0x1000,
    FRAME_STATE_RELAYOUT      = 0x2000,
    FRAME_STATE_INPUT_SWITCH  = 0x4000,
    FRAME_STATE_MOVING        = 0x8000,
    FRAME_STATE_RESIZING      = 0x10000,
    FRAME_STATE_TRANSPARENT   = 0x20000,
    FRAME_STATE_NOT_INTERACTIVE = 0x20202,
};
uint32_t FrameGetState(FrameId frame);
void     FrameShow(FrameId frame, bool show);
void     FrameEnable(FrameId frame, bool enable);
bool     FrameIsVisible(FrameId frame);
bool     FrameIsShown(FrameId frame);
bool     FrameIsEnabled(FrameId frame);
bool     FrameIsEnabledInTree(FrameId frame);
bool     FrameHasFocus(FrameId frame);
bool     FrameIsMouseOver(FrameId frame);
void     FrameSetInputExempt(FrameId frame, bool exempt);
void     FrameEnableInput(bool enable);
bool     FrameIsInputEnabled();
void     FrameSetOwnOpacity(FrameId frame, bool own);
void     FrameSetCacheNotice(FrameId frame, bool notice);
// A frame that draws by itself (its cache notice) and promises to call
// FrameNoteChange whenever what it draws changes; without the promise a
// frame that draws by itself is drawn every frame. FrameNoteChange also
// serves any code that changes the picture by a way the frame system does
// not see.
void     FrameSetStillNotice(FrameId frame, bool still);
void     FrameNoteChange();
// A change that shows only inside the frame's clip region (a caret's blink,
// an animation within one control): with nothing else changed, the next
// frame is drawn only there. What the graphics engine counted since
// `pictureBefore` (GrPictureChangeCount read before the change) belongs to
// it and draws nothing else.
void     FrameNoteChangeIn(FrameId frame, uint64_t pictureBefore);

// ---------------------------------------------------------------- tooltips
void FrameSetTooltip(FrameId frame, uint32_t style, FrameProc proc, const void* params, uint32_t size);
// Anchor bits on the owner: 0x2 left, 0x4 right, 0x1 bottom, 0x8 top (default
// 12); alignment of the tooltip: 0x2 left edge, 0x4 right edge, 0x1 bottom
// edge, 0x8 top edge at the point (default 3).
void FrameSetTooltipPlacement(FrameId frame, uint32_t anchors, uint32_t align, FramePoint offset);
void FrameClearTooltip(FrameId frame);
bool FrameHasTooltip(FrameId frame);

// ---------------------------------------------------------------- timers
void FrameSetTimer(FrameId frame, uint32_t timerId, float seconds);
void FrameKillTimer(FrameId frame, uint32_t timerId);

// ---------------------------------------------------------------- mouse
// Buttons: 0 left, 1 middle, 2 right, 3 and 4 extra (reach frames as keys).
enum FrameMouseButton : uint32_t {
    FRAME_BUTTON_LEFT = 0, FRAME_BUTTON_MIDDLE = 1, FRAME_BUTTON_RIGHT = 2,
    FRAME_BUTTON_X1 = 3, FRAME_BUTTON_X2 = 4, FRAME_BUTTON_NONE = 5,
};
// FrameMouseMask bits.
enum FrameMouseMaskBit : uint32_t {
    FRAME_MOUSE_LEFT = 0x1, FRAME_MOUSE_MIDDLE = 0x2, FRAME_MOUSE_RIGHT = 0x4,
    FRAME_MOUSE_DROP = 0x8, FRAME_MOUSE_HOVER = 0x10, FRAME_MOUSE_WHEEL = 0x20,
};
struct FrameMouseRecord {
    uint32_t button;       // for 45 the wheel amount
    uint32_t doubleClick;
    float    x, y;
    uint32_t over;
    uint32_t held;
    uint32_t modifiers;
};
static_assert(sizeof(FrameMouseRecord) == 28, "mouse record");
struct FrameDragRecord {
    float     x, y;
    uint32_t  value;
    const void* data;
    uintptr_t result;      // to the target: pointer to the drop result; to the source: the result
    uint32_t  modifiers;
    uint32_t  doubleClick;
};
uint32_t FrameSetMouseMask(FrameId frame, uint32_t set, uint32_t clear);
FrameId  FrameGetMouseFrame();
void     FrameBeginDrag(FrameId source, uint32_t button, uint32_t flags, uint32_t value, const void* data,
                        uint32_t size);
void     FrameEndDrag();
bool     FrameIsDragging();
// Asks the event system to hold the pointer for the camera while the button
// is down (positions are reported as +infinity meanwhile).
void     FrameCaptureMouseButton(uint32_t button);

// ---------------------------------------------------------------- keyboard
enum FrameKeyBindFlag : uint32_t {
    FRAME_BIND_PRIORITY = 0x01, FRAME_BIND_ALT = 0x02, FRAME_BIND_ANY_MODIFIERS = 0x04,
    FRAME_BIND_CTRL = 0x08, FRAME_BIND_REPEAT = 0x10, FRAME_BIND_SHIFT = 0x20, FRAME_BIND_STORED = 0x40,
};
constexpr uint32_t FRAME_KEY_COUNT = 117;
struct FrameKeyRecord {        // messages 30 and 32
    uint32_t code, second, modifiers;
};
void     FrameSetFocus(FrameId frame);
FrameId  FrameGetFocus();
void     FrameBindKey(FrameId frame, uint32_t code, uint32_t flags);
void     FrameUnbindKey(FrameId frame, uint32_t code, uint32_t flags);
void     FrameUnbindAllKeys(FrameId frame);
void     FrameCaptureKeys(FrameId frame, uint32_t flags);
void     FrameReleaseKeys(FrameId frame);
void     FrameSetKeyTable(uint32_t count, const uint32_t* table);
void     FrameGetKeyTable(uint32_t count, uint32_t* table);
uint32_t FrameFindKeyTableEntry(uint32_t logicalCode, uint32_t* iterator, uint32_t* slot);

// ---------------------------------------------------------------- render cache
// The frame order (drawing order, bottom first), rebuilt when invalidated.
void     FrameGetFrameOrder(uint32_t* count, const FrameId** order);

// ---------------------------------------------------------------- content layers
// Ten content layers of graphics-engine models (handles) per frame: 0-3 and
// 9 drawn in the frame viewport, 4-8 in the client viewport, 7 the caret.
struct HandleRecord;
constexpr uint32_t FRAME_CONTENT_LAYERS = 10;
struct FrameContentRecord {    // message 8
    uint32_t layers;           // the layers to fill
    float    width, height;    // A
    float    client[4];        // {0, 0, A width, A height}
    float    outer[4];         // B in local coordinates
    uint32_t nonclient[2];
};
// Fade flags: 1 destroy the frame when the fade ends, 2 give it the focus
// then, 4 start from the start value at once.
void  FramePaint(FrameId frame, const FrameRect& rect, uint32_t layer, void** model);
void  FrameAddModels(FrameId frame, uint32_t count, HandleRecord* const* models, uint32_t layer);
// Model-building adds: the rectangle is snapped to the pixel grid first;
// with a model out pointer the layer takes a second reference and the model
// is returned, without one the layer keeps the builder's. Materials and
// handles are the graphics engine's (HGrMaterial, HGrModel).
void FrameAddImage(FrameId frame, const FrameRect& rect, HandleRecord* material, FramePoint texSize,
                   FramePoint texOrigin, uint32_t layer, HandleRecord** model);
void FrameAddOutline(FrameId frame, const FrameRect& rect, uint32_t argb, uint32_t pattern, uint32_t layer,
                     HandleRecord** model);
// Image sizes are powers of two, at least as wide as high; the source
// rectangle is {x, y, width, height} in texels.
struct FrameImageSize {
    uint32_t width, height;
};
void FrameAddImageFile(FrameId frame, const FrameRect& rect, const char16_t* path, FrameImageSize size,
                       const uint32_t source[4], int32_t stageOp, uint32_t materialFlags, uint32_t layer,
                       HandleRecord** model);
// Borders {left, bottom, right, top} in UI units.
void FrameAddBorderImage(FrameId frame, const FrameRect& rect, const float borders[4], const char16_t* path,
                         FrameImageSize size, int32_t stageOp, uint32_t materialFlags, uint32_t layer,
                         HandleRecord** model);
void FrameAddBorderImageThirds(FrameId frame, const FrameRect& rect, const char16_t* path, FrameImageSize size,
                               int32_t stageOp, uint32_t materialFlags, uint32_t layer, HandleRecord** model);
// Drops every cached image-file texture; the next use loads the file again.
void FrameFlushImageCache();
void  FrameInvalidate(FrameId frame);
void  FrameInvalidateLayers(FrameId frame, uint32_t mask);
void  FrameFade(FrameId frame, float start, float end, float seconds, uint32_t flags);
float FrameGetAlpha(FrameId frame);
void  FrameSetAlpha(FrameId frame, float alpha);
