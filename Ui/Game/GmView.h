// The game view: the in-game root frame that fills the game window while a
// map is loaded. The UI root creates it as its child 6 when agent
// initialisation begins. It owns the HUD children by fixed child ids and
// their availability (four independent reasons per child), the open game
// windows (child ids 18..74) and the per-agent overlay frames (base + agent
// id), and once per frame it steps the camera, sets the projection, gathers
// the world into its two scene lists and hands them to the graphics engine
// through post-processing. There is one game view at a time; UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrMatrix.h"

// ---------------------------------------------------------------- flags
// The view flags word (GmViewFlags), cleared when the view is created.
using GmViewFlags = uint32_t;
enum GmViewFlagBit : uint32_t {
    GM_VIEW_FLAG_POINTER_MOVED    = 0x1,      // the pointer moved over the view since its creation
    GM_VIEW_FLAG_HOVER_FORCED     = 0x2,      // a notification forces the hover agent
    GM_VIEW_FLAG_SKILL_LOG        = 0x4,      // developer skill event log
    GM_VIEW_FLAG_EXAMINE          = 0x8,      // developer examine mode
    GM_VIEW_FLAG_MATCH_SHOWN      = 0x10,     // the match-up display was shown for this view
    GM_VIEW_FLAG_LABELS_DEFERRED  = 0x20,     // created under a pending cinematic
    GM_VIEW_FLAG_LABELS_OFF       = 0x40,     // world labels suppressed on this map
    GM_VIEW_FLAG_PREF21_OFF       = 0x80,
    GM_VIEW_FLAG_POINTER_INSIDE   = 0x100,    // the pointer is inside the world view
    GM_VIEW_FLAG_DRAG_HELD        = 0x200,    // a drag is held over the world
    GM_VIEW_FLAG_PREF23_OFF       = 0x400,
    GM_VIEW_FLAG_SHADOW_LIST      = 0x800,    // the world list goes to the shadow pass
    GM_VIEW_FLAG_EXTRA_PASS       = 0x1000,   // the last map draw asked for post-processing's extra pass
    GM_VIEW_FLAG_MARK_A           = 0x4000,
    GM_VIEW_FLAG_MARK_B           = 0x8000,
    GM_VIEW_FLAG_FREE_LOOK        = 0x10000,
    GM_VIEW_FLAG_CONCISE_TOGGLE   = 0x20000,
    GM_VIEW_FLAG_CINEMATIC_PENDING = 0x40000,  // the world is not rendered until the cinematic starts
    GM_VIEW_FLAG_WORLD_MAP_SHOWN  = 0x80000,  // the full-screen map (child 133) is fully shown
};

// ---------------------------------------------------------------- children
enum : uint32_t {
    GM_VIEW_CHILD_COUNT          = 134,  // ids 0..133 have availability
    GM_VIEW_CHILD_MAX            = 133,
    GM_VIEW_CHILD_ANIM_MONITOR   = 0,
    GM_VIEW_CHILD_CINEMATIC      = 1,
    GM_VIEW_CHILD_ERROR          = 4,
    GM_VIEW_CHILD_PERF           = 7,
    GM_VIEW_CHILD_CHAT           = 12,
    GM_VIEW_CHILD_WINDOW_FIRST   = 18,  // child id = window kind + 18
    GM_VIEW_CHILD_WINDOW_LAST    = 74,
    GM_VIEW_CHILD_PARTY          = 89,
    GM_VIEW_CHILD_SCORE          = 100,
    GM_VIEW_CHILD_TRADE_BUTTON   = 112,
    GM_VIEW_CHILD_MENU_ICON_FIRST = 114,  // start-menu slot icons 114..130
    GM_VIEW_CHILD_WORLD_MAP      = 133,
    // Every observer party frame has this id (the frame tree allows equal
    // ids); it is outside the availability table: those frames follow the
    // availability of the party window (child 89).
    GM_VIEW_CHILD_OBSERVER_PARTY = 134,
};

// Reasons for a child to be unavailable, one bit each.
enum GmViewReason : uint32_t {
    GM_VIEW_REASON_GENERIC   = 0,
    GM_VIEW_REASON_CINEMATIC = 1,
    GM_VIEW_REASON_WORLD_MAP = 2,
    GM_VIEW_REASON_PANE_PREF = 3,
    GM_VIEW_REASON_MAX       = 3,
};

// The availability table: one byte per child id 0..133, bits 0..3 the
// reasons; a child is available when its byte is 0.
struct GmViewChildAvail {
    uint8_t reasons[GM_VIEW_CHILD_COUNT];
};

// HUD locks of GmViewSetHudLock.
enum : uint32_t { GM_VIEW_LOCK_CINEMATIC = 1, GM_VIEW_LOCK_WORLD_MAP = 2 };

// Per-agent overlay child id spaces: child id = base + agent id.
enum : uint32_t {
    GM_VIEW_OVERLAY_FLOAT  = 0x1000000,  // floating texts and numbers, model texts
    GM_VIEW_OVERLAY_SPEECH = 0x2000000,
    GM_VIEW_OVERLAY_NAME   = 0x3000000,
    GM_VIEW_OVERLAY_PARTY  = 0x4000000,
    GM_VIEW_OVERLAY_SPAN   = 0x1000000,
};
constexpr int32_t GM_VIEW_OVERLAY_LAYER = -7;

// ---------------------------------------------------------------- view state
struct GmViewSize {
    float width, height;
};
// What the view keeps besides its flags; all reset at creation.
struct GmViewState {
    FrameId     frame = 0;
    GmViewFlags flags = 0;
    GmViewSize  size{0, 0};
    Vec3        eye{0, 0, 0}, target{0, 0, 0};  // filled by the camera every frame
    float       fov = 0;
    float       pointer[2] = {0, 0};  // the last pointer position over the view (-1..1, y upwards)
    uint32_t    cursorViewType = 0;   // the view type of the agent under the pointer's cursor
    float       interaction = 0;      // interaction counter (seconds, never below 0)
    uint32_t    lastDestroyTick = 0;  // the last item-destroy confirmation (ms)
    uint32_t    lastSalvage[2] = {};  // the item a salvage kit was dropped on, and the kit
    uint32_t    lastUpgrade[4] = {};  // the upgrade window's record: item, slot, result, component
    uint32_t    observerFrames = 0;   // observer party frames open
    uint32_t    rememberedAgent = 0;  // of the last dialogue or vendor window
    uint32_t    renderPass = 0;       // pre-render passes since creation (the hover step runs every fourth)
    uint32_t    createFlags = 0;      // the creation parameter's word
};

// The frame procedure of the game view. Its creation parameter is a word
// whose bit 0 says that a cinematic is pending at map entry.
uint32_t GmViewProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
constexpr uint32_t GM_VIEW_CREATE_CINEMATIC_PENDING = 0x1;
constexpr uint32_t GM_VIEW_STYLE = 128;
constexpr int32_t  GM_VIEW_LAYER = -1;

// The game view's frame, 0 while there is none.
FrameId      GmViewGetFrame();
// The view's state (null while there is no view).
GmViewState* GmViewGetState();
// The size of the view as last laid out ({0, 0} after destruction).
GmViewSize   GmViewGetSize();
GmViewFlags  GmViewGetFlags();
void         GmViewSetFlags(GmViewFlags set, GmViewFlags clear);

// ---------------------------------------------------------------- child ids
// base + value; an overflow out of the base's id space is a caller error.
uint32_t GmViewChildIdAdd(uint32_t base, uint32_t value);
// The same for an agent id from outside the agent world (party or mission
// feeds): an id that leaves the space is logged (level 2) and refused.
bool     GmViewChildIdFromFeed(uint32_t base, uint32_t agent, uint32_t* childId);

// ---------------------------------------------------------------- availability
// Ids above 133 and reasons above 3 are caller errors.
bool GmViewIsChildEnabled(uint32_t childId);
bool GmViewIsChildAllowed(uint32_t childId, uint32_t reason);
void GmViewSetChildEnabled(FrameId view, uint32_t childId, bool enable, uint32_t reason);
// Kind 1 (cinematic) applies reason 1 to children 10..133, kind 2
// (full-screen map) reason 2 to children 11..131; then, when observing,
// every observer party frame is enabled exactly when child 89 is available.
void GmViewSetHudLock(FrameId view, uint32_t kind, bool enable);
const GmViewChildAvail& GmViewGetChildAvail();
// Creates a child of the view as FrameCreate does, on the layer given,
// disabled at once when its id (0..133) is unavailable.
FrameId GmViewCreateChild(FrameId view, uint32_t style, uint32_t childId, int32_t layer, FrameProc proc,
                          uintptr_t param, const char16_t* name);

// ---------------------------------------------------------------- agent queries
uint32_t GmViewMarkQuery(uint32_t markBits, bool exclude);
void     GmViewApplyMarks();
uint32_t GmViewHighlightQuery();
void     GmViewApplyHighlights();

// ---------------------------------------------------------------- projection
// View matrix = look-at from eye to target, up (0, 0, -1); projection of
// the view frame (diagonal kind while a cinematic runs, else vertical; far
// 48000). A zero field of view is a caller error; a frustum whose bounds
// leave [-1e6, 1e6] is logged.
void GmViewRefreshProjection(FrameId view, const Vec3& eye, const Vec3& target, float fov);
constexpr float GM_VIEW_FAR = 48000.0f;
constexpr float GM_VIEW_FRUSTUM_LIMIT = 1000000.0f;
// A world point through the view and projection last set (by
// GmViewRefreshProjection) onto the view frame, in screen units; false for
// a point at or behind the eye.
bool GmViewProjectPoint(FrameId view, const Vec3& world, FramePoint* out);

// The view's per-frame update (frame message 60): the camera step, the
// projection through the camera's view, the agent views told the camera.
void GmViewFrameUpdate(FrameId view, const FrameTimeRecord& time);

// The full-screen map (child 133): opens it when it is absent or closing
// (fading in over 0.3 s, then fully shown: view flag 0x80000 and the
// full-screen map's HUD lock), closes it when it is fading in or shown
// (fading out; the lock lifted when it was shown). A closed map stays as a
// transparent child and is reused. Its user data is its state.
void GmViewToggleWorldMap(FrameId view);
enum : uint32_t { GM_VIEW_MAP_FADING_IN = 0, GM_VIEW_MAP_CLOSING = 1, GM_VIEW_MAP_SHOWN = 2 };
constexpr float GM_VIEW_MAP_FADE_SECONDS = 0.3f;

// ---------------------------------------------------------------- pane placements
// The view-level panes with stored placements: {child id, always shown,
// window placement preference}; the player's list and the observer's.
struct GmViewPane {
    uint32_t childId;
    bool     alwaysShown;
    uint32_t placementPref;
};
const GmViewPane* GmViewPaneList(bool observer, uint32_t* count);
// Every listed pane that exists gets its stored placement, and is hidden
// (availability reason 3) unless it is always shown or its stored flags
// say visible.
void GmViewRestorePanes(FrameId view);
// A listed pane the user moved: its placement back into its preference.
// False for a frame that is no listed pane of the view.
bool GmViewSavePane(FrameId view, FrameId pane);
