// Agent overlays: small frames of the game view that float over agents of
// the 3-D world (names, party tags, speech bubbles, floating texts and
// numbers). Every overlay frame carries one overlay object that knows its
// agent, projects the agent onto the view, keeps its rectangle on screen
// and answers the default frame messages (backdrop, hit test, click and
// hover). AtInit, AtUpdate and AtShutdown start, step and end the whole
// family; the game view calls them. UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/Frame.h"

// Overlay flags (the low byte of AtBase::flags).
using AtOverlayFlags = uint32_t;
enum AtOverlayFlagBit : uint32_t {
    AT_FLAG_BACKDROP      = 0x1,   // draw a backdrop
    AT_FLAG_DARK_BACKDROP = 0x2,   // the backdrop is the darker one
    AT_FLAG_HIDDEN        = 0x4,   // the agent is gone or off screen; the frame is disabled
    AT_FLAG_SHORTEN       = 0x8,   // speech bubbles: shorten long text
    AT_FLAG_CLICKABLE     = 0x10,  // mouse messages are answered
    AT_FLAG_ABOVE_HEAD    = 0x20,  // anchor 12 units above the head
    AT_FLAG_UPPER_BODY    = 0x40,  // anchor at three quarters of the height plus 12
    AT_FLAG_KIND          = 0x80,  // names: the state word is negative; bubbles: a display time is set
};

// Broadcasts of the overlays, received by the game view: the agent-click
// request (GM_VIEW_MSG_AGENT_CLICK {kind, agent id}) and the hover below.
constexpr uint32_t AT_MSG_AGENT_HOVER = 0x10000184u;  // the agent id on entering, 0 on leaving
constexpr uint32_t AT_CLICK_KIND = 2;
constexpr uint32_t AT_CLICK_KIND_REPEATED = 3;

// The material flags of the overlays' materials.
constexpr uint32_t AT_MATERIAL_FLAGS = 992;
// Backdrop colours: black with alpha 64 (normal) and 128 (darker).
constexpr uint32_t AT_BACKDROP_NORMAL = 0x40000000u;
constexpr uint32_t AT_BACKDROP_DARK = 0x80000000u;

// {left, lower, right, upper} in game-view coordinates, y upwards.
struct AtRect {
    float left, lower, right, upper;
};
// Strict overlap on both axes: max(left) < min(right) and max(lower) < min(upper).
bool AtRectOverlap(const AtRect& a, const AtRect& b);
// Whether any edge is non-zero.
bool AtRectIsSet(const AtRect& r);

// The overlay object of one overlay frame, created on the frame's message 9
// and deleted on message 11.
class AtBase {
public:
    AtBase() = default;
    AtBase(const AtBase&) = delete;
    AtBase& operator=(const AtBase&) = delete;
    // Slot 0: answers whether the overlay is on screen and computes its
    // rectangle and position.
    virtual bool Place();
    // Slot 1.
    virtual ~AtBase() = default;

    uint32_t       agent = 0;
    FramePoint     pos{0, 0};            // the rectangle's left and lower edge after each placement
    AtRect         rect{0, 0, 0, 0};
    FramePoint     projected{0, 0};      // the agent's anchor in game-view coordinates
    AtOverlayFlags flags = 0;
    FrameId        frame = 0;
    FramePoint     offset{0, 0};         // added to the projected point
    float          sizeFactor = 1.0f;    // scale of the model kinds
    int32_t        kind = 2;             // colour or material kind of the float kinds
    int32_t        value = 0;            // the number of a floating number
};

// The overlay object a frame carries (null for none).
AtBase* AtBaseFromFrame(FrameId frame);
// Keeps the object as the frame's user data.
void    AtBaseAttach(FrameId frame, AtBase* overlay);

// What every overlay kind's procedure does alike: on creation a new object
// of its kind on the frame (then the kind's own set-up), on destruction the
// object deleted and the frame left without one, and the answer to a size
// query (message 52).
template <class T>
T* AtBaseMake(FrameId frame) {
    auto* o = new T;
    AtBaseAttach(frame, o);
    return o;
}
void AtBaseRelease(FrameId frame);
void AtBaseAnswerSize(uintptr_t sizeQuery, FrameSize size);

// Projection: false (not on screen) when the agent is not valid, behind the
// camera or outside -1..1 on either axis (bounds included); hides the
// overlay on the way off screen and shows it on the way back.
bool AtBaseProject(AtBase* o);
// The rectangle of size w x h around the projected point plus the offset,
// kept 1 unit inside the view horizontally; position = (left, lower).
void AtBaseSetRect(AtBase* o, float w, float h);
// Project, then size the rectangle by child 0 (or the frame) plus a border
// of 3, lowering it so that child 0 stays on the anchor.
bool AtBasePlace(AtBase* o);
void AtBaseHide(AtBase* o);
void AtBaseShow(AtBase* o);
void AtBaseCommitPos(AtBase* o);

// Frame message 8: a backdrop quad over the frame's area (flag 1, layer 0).
void     AtBaseDrawBackdrop(AtBase* o, const FrameContentRecord* content);
// Frame message 20.
uint32_t AtBaseHitTest(AtBase* o, const FrameHitRecord* hit);
// Frame messages 34 and 35.
void     AtBaseClick(AtBase* o, const FrameMouseRecord* mouse);
void     AtBaseHover(AtBase* o, bool entering);
// The default procedure of every overlay kind: 8, 20, 34, 35; anything else
// is ignored.
uint32_t AtBaseProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The two backdrop materials (null while the overlays are not started).
Handle AtBaseGetBackdrop(bool dark);

// ---------------------------------------------------------------- family
// Start: backdrop materials, the avoidance registry, the float list, the
// digit resources, the curve sets and the party-tag image list.
void AtInit();
// End: materials released, every avoiding overlay deleted, digit resources
// and the party-tag image list released.
void AtShutdown();
// Once per frame after the camera update: the avoidance pass.
void AtUpdate(float seconds);
bool AtIsStarted();
