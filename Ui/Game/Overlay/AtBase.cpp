/*
 * Keeps small frames at the screen position of the agents they belong to and handles their
 * painting, hit tests, clicks and hovering. Frame and overlay object point at each other:
 * AtBaseAttach sets both links, and AtBaseProc finds the object through the frame's user data. In
 * each update the avoidance pass calls Place, which by default projects the agent, hides or shows
 * the overlay and computes its rectangle; the pass then lifts the rectangles apart and commits the
 * positions to the frames. AtInit makes the shared backdrop materials and sets up the rest of the
 * family, and AtShutdown takes them down.
 */
#include "Ui/Game/Overlay/AtBase.h"

#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrView.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmViewMouse.h"
#include "Ui/Game/Overlay/AtAvoid.h"
#include "Ui/Game/Overlay/AtFloat.h"
#include "Ui/Game/Overlay/AtParty.h"

namespace {
constexpr const char* kSource = "AtBase";
constexpr float       kHeadClearance = 12.0f;  // anchors above the head and the upper body
constexpr float       kFootLift = 2.0f;        // the default anchor, just above the position
constexpr float       kBorder = 3.0f;          // a border of 2 plus 1 around the measured child
constexpr float       kEdge = 1.0f;            // the rectangle stays this far inside the view
constexpr float       kHitBand = 10.0f;        // the name line's band of a clickable overlay
constexpr uint32_t    kLayerBit0 = 0x1;

Handle s_backdrop[2] = {nullptr, nullptr};  // normal, darker
bool   s_started = false;

FrameId MeasuredChild(const AtBase* o) { return FrameGetChild(o->frame, 0); }
}  // namespace

// The comparisons are strict, so rectangles that only touch don't overlap: an upper edge at 10 and
// a lower edge at 10 are clear of each other.
bool AtRectOverlap(const AtRect& a, const AtRect& b) {
    // max(left) < min(right) and max(lower) < min(upper), edge by edge.
    return a.left < b.right && b.left < a.right && a.lower < b.upper && b.lower < a.upper;
}

bool AtRectIsSet(const AtRect& r) { return r.left != 0 || r.lower != 0 || r.right != 0 || r.upper != 0; }

bool AtBase::Place() { return AtBasePlace(this); }

AtBase* AtBaseFromFrame(FrameId frame) { return reinterpret_cast<AtBase*>(FrameGetUserData(frame)); }

// A null overlay only clears the frame's link; the former object's own frame field is left as it
// was.
void AtBaseAttach(FrameId frame, AtBase* overlay) {
    if (overlay) overlay->frame = frame;
    FrameSetUserData(frame, reinterpret_cast<uintptr_t>(overlay));
}

void AtBaseRelease(FrameId frame) {
    AtBase* o = AtBaseFromFrame(frame);
    // Unlinked before the delete, so that a message reaching the frame from then on finds no
    // object instead of a dead one.
    AtBaseAttach(frame, nullptr);
    delete o;
}

void AtBaseAnswerSize(uintptr_t w, FrameSize size) {
    const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
    q->answer[0] = size.width;
    q->answer[1] = size.height;
}

// ---------------------------------------------------------------- placement
bool AtBaseProject(AtBase* o) {
    if (!AvIsAgentValid(o->agent)) {
        AtBaseHide(o);
        return false;
    }
    Vec3 p;
    AvGetAgentPosition(o->agent, &p);
    const float height = AvGetAgentHeight(o->agent);
    // The vertical axis points down: up is towards negative z.
    if (o->flags & AT_FLAG_ABOVE_HEAD) p.z -= height + kHeadClearance;
    else if (o->flags & AT_FLAG_UPPER_BODY) p.z -= 0.75f * height + kHeadClearance;
    else p.z += kFootLift;
    GrTransTransformPoints(GR_STACK_VIEW, false, 1, &p);
    GrTransTransformPoints(GR_STACK_PROJECTION, false, 1, &p);
    bool onScreen = false;
    FramePoint n{0, 0};
    // A negative z is rejected before the divide. A z of 0 gives infinities or NaN, which fail the
    // range test, so the point counts as off screen.
    if (!(p.z < 0)) {
        n = {p.x / p.z, p.y / p.z};
        onScreen = n.x >= -1 && n.x <= 1 && n.y >= -1 && n.y <= 1;
    }
    if (!onScreen) {
        // Hiding and showing act only on a change of state, so the frame isn't switched again in
        // every pass.
        if (!(o->flags & AT_FLAG_HIDDEN)) AtBaseHide(o);
        return false;
    }
    if (o->flags & AT_FLAG_HIDDEN) AtBaseShow(o);
    o->projected = FrameNormalizedToLocal(FrameGetParent(o->frame), n);
    return true;
}

void AtBaseSetRect(AtBase* o, float w, float h) {
    const float px = o->projected.x + o->offset.x, py = o->projected.y + o->offset.y;
    AtRect r{px - w / 2, py - h / 2, px + w / 2, py + h / 2};
    const float width = GmViewGetSize().width;
    // Moves the rectangle sideways into the view without resizing it: in a view 800 wide, 730 to
    // 830 shifts by 31 to 699 to 799. The right edge is tested first, so one too wide for the view
    // is held at the right.
    if (width - kEdge < r.right) {
        const float d = r.right - width + kEdge;
        r.left -= d;
        r.right -= d;
    } else if (r.left < kEdge) {
        const float d = kEdge - r.left;
        r.left += d;
        r.right += d;
    }
    o->rect = r;
    o->pos = {r.left, r.lower};
}

bool AtBasePlace(AtBase* o) {
    if (!AtBaseProject(o)) return false;
    const FrameId child = MeasuredChild(o);
    const FrameSize main = FrameMeasure(child ? child : o->frame, {0, 0});
    AtBaseSetRect(o, main.width + kBorder, main.height + kBorder);
    if (child) {
        const FrameSize whole = FrameMeasure(o->frame, {0, 0});
        // The rectangle covers child 0 alone, while the frame may be taller. With a whole height
        // of 50 and a main height of 30 the frame starts 20 lower, and the rest hangs below the
        // rectangle.
        o->pos.y -= whole.height - main.height;
    }
    return true;
}

// The flag matters beyond the frame: after Place, the avoidance pass reads it to leave the overlay
// out of the sorted list.
void AtBaseHide(AtBase* o) {
    o->flags |= AT_FLAG_HIDDEN;
    if (o->frame) FrameEnable(o->frame, false);
}

void AtBaseShow(AtBase* o) {
    o->flags &= ~AT_FLAG_HIDDEN;
    if (o->frame) FrameEnable(o->frame, true);
}

// Kept apart from placing because the avoidance pass may still lift the position; the frame gets
// only the final one.
void AtBaseCommitPos(AtBase* o) {
    if (o->frame) FrameSetPos(o->frame, o->pos);
}

// ---------------------------------------------------------------- messages
void AtBaseDrawBackdrop(AtBase* o, const FrameContentRecord* content) {
    if (!(o->flags & AT_FLAG_BACKDROP) || !(content->layers & kLayerBit0)) return;
    Handle material = s_backdrop[(o->flags & AT_FLAG_DARK_BACKDROP) ? 1 : 0];
    // Null before AtBaseInit and again after AtBaseShutdown; nothing is drawn then.
    if (!material) return;
    FrameAddImage(o->frame, FrameRect{0, 0, content->width, content->height}, material, FramePoint{1, 1},
                  FramePoint{0, 0}, 0, nullptr);
}

uint32_t AtBaseHitTest(AtBase* o, const FrameHitRecord* hit) {
    if (!(o->flags & AT_FLAG_CLICKABLE)) return 0;
    const FrameId line = FrameGetChild(o->frame, 1);
    // Without an enabled child 1 the whole frame takes the hit.
    if (!line || !FrameIsEnabled(line)) return 1;
    const FrameId main = MeasuredChild(o);
    const FrameSize m = main ? FrameMeasure(main, {0, 0}) : FrameSize{0, 0};
    // Otherwise only the top left part does: in a frame 60 high with a main child of 100 by 20, y
    // must be above 30 and x below 110.
    return (hit->height - (m.height + kHitBand) < hit->y && hit->x < m.width + kHitBand) ? 1 : 0;
}

void AtBaseClick(AtBase* o, const FrameMouseRecord* mouse) {
    if (!(o->flags & AT_FLAG_CLICKABLE) || !AvIsAgentValid(o->agent)) return;
    if (mouse->button != FRAME_BUTTON_LEFT || mouse->held == 0) return;
    // The pair lives on the stack, so receivers must read it during the broadcast and not keep the
    // pointer.
    const uint32_t request[2] = {(mouse->doubleClick & 1) ? AT_CLICK_KIND_REPEATED : AT_CLICK_KIND, o->agent};
    FrameBroadcast(GM_VIEW_MSG_AGENT_CLICK, reinterpret_cast<uintptr_t>(request), 0);
}

void AtBaseHover(AtBase* o, bool entering) {
    if (!(o->flags & AT_FLAG_CLICKABLE) || !AvIsAgentValid(o->agent)) return;
    // Leaving sends 0 in place of the agent.
    FrameBroadcast(AT_MSG_AGENT_HOVER, entering ? o->agent : 0, 0);
}

uint32_t AtBaseProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    AtBase* o = rec->frame ? AtBaseFromFrame(rec->frame) : nullptr;
    switch (rec->msg) {
        case FRAME_MSG_PAINT:
            if (o && w) AtBaseDrawBackdrop(o, reinterpret_cast<const FrameContentRecord*>(w));
            return 0;
        case FRAME_MSG_HIT_CLIENT:
            if (w) {
                const auto* hit = reinterpret_cast<const FrameHitRecord*>(w);
                // A frame without an object still gets an answer, 0, so it takes no hits.
                if (hit->result) *hit->result = o ? AtBaseHitTest(o, hit) : 0;
            }
            return 0;
        case FRAME_MSG_MOUSE_DOWN:
            if (o && w) AtBaseClick(o, reinterpret_cast<const FrameMouseRecord*>(w));
            return 0;
        case FRAME_MSG_HOVER:
            if (o) AtBaseHover(o, w != 0);
            return 0;
        default:
            // The frame system's own messages keep their base handling.
            return rec->msg < FRAME_MSG_FIRST_USER ? FrameCallNext(rec, w, l) : 0;
    }
}

Handle AtBaseGetBackdrop(bool dark) { return s_backdrop[dark ? 1 : 0]; }

// ---------------------------------------------------------------- family
namespace {
void AtBaseInit() {
    // Both must be empty, or the handles of an earlier start would be overwritten and never
    // closed.
    ASSERT_AT(!s_backdrop[0] && !s_backdrop[1], kSource, 40);
    s_backdrop[0] = GrBuildColorMaterial(AT_BACKDROP_NORMAL, AT_MATERIAL_FLAGS, 0);
    s_backdrop[1] = GrBuildColorMaterial(AT_BACKDROP_DARK, AT_MATERIAL_FLAGS, 0);
}

void AtBaseShutdown() {
    ASSERT_AT(s_backdrop[0] && s_backdrop[1], kSource, 52);
    for (Handle& m : s_backdrop) {
        HandleClose(m);
        // Cleared so that the check in AtBaseInit passes on the next start.
        m = nullptr;
    }
}
}  // namespace

// Must run before the first avoiding overlay is constructed, since AtAvoidInit asserts that none
// is alive.
void AtInit() {
    AtBaseInit();
    AtAvoidInit();
    AtFloatListInit();
    AtModelNumberInit();
    AtModelInit();
    ASSERT_AT(!AtPartyImageList(), kSource, 120);
    AtPartyImageListCreate();
    s_started = true;
}

void AtShutdown() {
    AtBaseShutdown();
    // Brings the live count back to 0, which AtAvoidInit requires if AtInit runs again.
    AtAvoidDestroyAll();
    AtModelNumberShutdown();
    AtPartyImageListClose();
    s_started = false;
}

void AtUpdate(float) { AtAvoidUpdate(); }

bool AtIsStarted() { return s_started; }
