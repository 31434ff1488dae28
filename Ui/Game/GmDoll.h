// The character doll: a control that shows one character as a lit 3D model
// in its frame, with its own eased camera (look-at point, yaw, field of view
// and zoom on critically damped springs), camera presets that frame parts of
// the body, turning by dragging and zooming with the wheel, and an optional
// glow background behind the character. Its owners drive it with messages
// 70 to 83; it tells its parent of mouse downs (code 6) and hover changes
// (code 7).
#pragma once
#include <cstdint>
#include <cstring>

#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiSpring.h"

enum : uint32_t {
    GM_DOLL_MSG_PAUSE          = 70,  // wparam: float seconds (GmDollFloat): pause the animation
    GM_DOLL_MSG_APPEARANCE     = 71,  // wparam: the appearance word
    GM_DOLL_MSG_GLOW           = 72,  // wparam: const GmDollGlowRecord* (style 0x1000 only)
    GM_DOLL_MSG_HIDE_PARTS     = 73,  // wparam: hidden-part mask; -1 draws no model
    GM_DOLL_MSG_SHOW           = 74,  // wparam: const HCompositePlayer*, or null for the own composite
    GM_DOLL_MSG_SHOW_FIXED     = 75,  // as 74, with the fixed view
    GM_DOLL_MSG_SLOT           = 76,  // wparam: const GmDollSlotRecord*
    GM_DOLL_MSG_INTERACT       = 77,  // wparam: const GmDollInteractRecord*
    GM_DOLL_MSG_OPACITY        = 78,  // wparam: float 0..1 (GmDollFloat)
    GM_DOLL_MSG_EMBLEM         = 79,  // wparam: const GmDollEmblem*, or null
    GM_DOLL_MSG_TEAM_EMBLEM    = 80,  // wparam: the team emblem number
    GM_DOLL_MSG_OPTIONS        = 81,  // wparam: const GmDollOptionsRecord*
    GM_DOLL_MSG_PRESET         = 82,  // wparam: const GmDollPresetRecord*
    GM_DOLL_MSG_COMPOSITE_ITEM = 83,  // wparam: const GmDollItemRecord*
    GM_DOLL_MSG_LAST           = 83,
};
enum : uint32_t {
    GM_DOLL_STYLE_GLOW      = 0x1000,
    GM_DOLL_STYLE_CPS_FLAG  = 0x2000,   // passed to the composite player's creation
    GM_DOLL_STYLE_SCALED    = 0x4000,   // the model is scaled to 72 units
    GM_DOLL_STYLE_OPAQUE    = 0x8000,   // the glow renders in a pass of its own
    GM_DOLL_STYLE_KIND7     = 0x10000,  // composite player kind 7 (else 6)
    GM_DOLL_STYLE_NO_SLOTS  = 0x20000,  // slot messages are ignored
};
enum : uint32_t { GM_DOLL_NOTIFY_MOUSE_DOWN = 6, GM_DOLL_NOTIFY_HOVER = 7 };
// Display options (message 81).
enum : uint32_t {
    GM_DOLL_OPT_HIDE_EMBLEM = 1, GM_DOLL_OPT_HIDE_HELM = 2, GM_DOLL_OPT_HIDE_COSTUME1 = 4,
    GM_DOLL_OPT_HIDE_COSTUME2 = 8,
};
// Camera presets: 3 whole body, 4 face, 5 head; 14 none.
enum : uint32_t {
    GM_DOLL_PRESET_BODY = 3, GM_DOLL_PRESET_FACE = 4, GM_DOLL_PRESET_HEAD = 5, GM_DOLL_PRESET_WIDE = 6,
    GM_DOLL_PRESET_COUNT = 14, GM_DOLL_PRESET_NONE = 14,
};
constexpr uint32_t GM_DOLL_SLOTS = 9;

struct GmDollGlowRecord {
    uint32_t argb, snap;
};
struct GmDollSlotRecord {
    uint32_t item, slot, dye;
};
struct GmDollInteractRecord {
    uint32_t rotation, cursor, focusPreset;
};
struct GmDollPresetRecord {
    uint32_t preset, snap;
};
struct GmDollOptionsRecord {
    uint32_t clearMask, setMask;
};
struct GmDollItemRecord {
    uint32_t    compositeItem, scheme;
    const void* dye;
};
struct GmDollEmblem {
    uint32_t words[7];
};
static_assert(sizeof(GmDollEmblem) == 28, "the guild tabard's design");

// A float carried in a message word, and back.
inline uintptr_t GmDollFloat(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
inline float GmDollFloatOf(uintptr_t w) {
    const uint32_t u = uint32_t(w);
    float          f;
    std::memcpy(&f, &u, 4);
    return f;
}

// A camera preset row: the look-at point is the first link location of the
// model with the key, lowered by the drop; an infinite field of view is
// computed from the model; the turn flag makes the yaw face the link.
struct GmDollCameraPreset {
    uint32_t linkKey;
    float    heightDrop, fieldOfView, eyeHeight;
    bool     turn;
};
const GmDollCameraPreset& GmDollPresetRow(uint32_t preset);

constexpr float GM_DOLL_FOV_DEFAULT = 0.90757126f;
constexpr float GM_DOLL_FOV_MIN = 0.17453294f;
constexpr float GM_DOLL_EYE_DISTANCE = 110.0f;

// The glow background: a cylinder around the character whose colour eases
// to its target (time constant 0.25 s) and whose two texture stages scroll.
struct GmDollGlow {
    UiSpring colour[4];  // current colour 0..255 (alpha, red, green, blue) and its target
    float    opacity = 1.0f;
    float    phase = 0;
    bool     shader = false;
    // One step: the colour toward its target, the texture phase on.
    void     Step(float dt);
    // The model colour: the three channels floored at 0, alpha = opacity x 255.
    uint32_t ModelColour() const;
    void     SetTarget(uint32_t argb, bool snap);
};
constexpr float GM_DOLL_GLOW_SMOOTH = 0.25f;

// The state of a doll as its owners and tests read it. The preset aimed at
// is the current one, or the pending one while the model is not ready.
struct GmDollView {
    uint32_t   appearance;
    uint32_t   appearanceSets;  // appearance messages taken
    uint32_t   hiddenParts;
    uint32_t   slotItem[GM_DOLL_SLOTS], slotDye[GM_DOLL_SLOTS];
    uint32_t   options;
    uint32_t   teamEmblem;
    bool       hasEmblem;
    GmDollEmblem emblem;
    uint32_t   currentPreset, pendingPreset, focusPreset;
    bool       pendingSnap, fitted, fixedView, rotation, ownComposite;
    UiSpring   fov, yaw, zoom;
    Vec3       lookAt, lookAtTarget;
    float      eyeHeight;
    float      pause;
    uint32_t   modelOpacity;
    bool       hasGlow;
    GmDollGlow glow;
    uint32_t   renders;    // updates that rendered
    uint32_t   drawn;      // graphics objects of the character in the last render
    uint32_t   glowDrawn;  // renders that drew the glow
    Vec3       eye;      // of the last update
    float      lastStep; // its seconds
    const void* composite;  // the composite shown (null: none)
};

uint32_t GmDollProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The doll's state; false for a frame that is no doll.
bool GmDollGetView(FrameId frame, GmDollView* out);
uint32_t GmDollAimedPreset(const GmDollView& view);
// The glow's target colour as 0xAARRGGBB.
uint32_t GmDollGlowTarget(const GmDollView& view);

// The eye of the doll's camera for a look-at point p, yaw a, zoom z and
// camera height offset h: between the low eye (7 degrees below, zoom 0) and
// the level eye (zoom 1), 110 units away.
Vec3 GmDollEye(const Vec3& p, float yaw, float zoom, float eyeHeight);
// The light direction of the view yaw, turned about the vertical by the
// first angle and about the horizontal axis across it by the second.
Vec3 GmDollLightDirection(float yaw, float turn, float tilt);
// The focus camera's blend toward the focus preset: the field of view and
// the look-at point at zoom z (base point (0, 0, -base)).
float GmDollFocusFov(float focusFov, float zoom);
Vec3  GmDollFocusPoint(const Vec3& focus, float zoom, float base);
