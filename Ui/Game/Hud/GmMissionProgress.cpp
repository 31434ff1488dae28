/*
 * Shows the mission's progress records as a container of entries, each holding a name and a bar.
 * The container makes an entry when a record is added and fades it out when the record is removed.
 * Only ids are handed down: entry and bar each subscribe to changes and read the record again for
 * themselves. Orientation also flows down, as the container's layout tells each entry, which tells
 * its bar. On one particular map the bar follows its value through a spring driven by the time
 * broadcast instead of jumping to it.
 */
#include "Ui/Game/Hud/GmMissionProgress.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/MsCli.h"
#include "Client/State/MsCliProgress.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/PlaceholderUiCtlProgress.h"
#include "Ui/Controls/UiCtlChrome.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"

namespace {
constexpr const char* kSource = "GmMissionProgress";
constexpr uint32_t    kEntryStyle = 0x100;
constexpr uint32_t    kBarStyle = 0x300;
constexpr uint32_t    kNameStyle = 0x80300;
constexpr uint32_t    kControlStyle = 0x80;
constexpr uint32_t    kFadeDestroys = 1;
constexpr float       kNameInset[4] = {5, 5, 5, 2};  // left, bottom, right, top
constexpr float       kBarLength = 150, kBarThickness = 16;

// Reads the id from the first word of a create parameter or note. A null pointer gives 0, so a
// caller that must tell the two apart tests the pointer as well.
uint32_t IdOf(uintptr_t w) { return w ? reinterpret_cast<const uint32_t*>(w)[0] : 0; }

// The record of an id as the widgets may show it: one that is missing or
// has no name is logged and not shown.
bool Read(uint32_t id, MsCliProgressRecord* r) {
    // The record is filled through the pointer and may be used only when this function returns
    // true.
    if (!MsCliProgressGet(id, r)) {
        LogMsgA(LOG_LEVEL_ERROR, "GmMissionProgress: progress %u has no record; not shown", id);
        return false;
    }
    if (!r->name || !r->name[0]) {
        LogMsgA(LOG_LEVEL_ERROR, "GmMissionProgress: progress %u has no name; not shown", id);
        return false;
    }
    return true;
}

// Whether a frame's centre lies in the upper and in the left half of a
// rectangle (screen units).
void Halves(FrameId frame, const FrameRect& in, bool* upper, bool* left) {
    // Y grows upwards, so the larger centre is the upper one. A frame spanning 0 to 200 in a
    // parent 1000 wide has its centre at 100, left of 500. A centre exactly in the middle counts
    // as neither upper nor left.
    const FrameRect r = FrameGetOuterRect(frame);
    *upper = (r.bottom + r.top) / 2 > (in.bottom + in.top) / 2;
    *left = (r.left + r.right) / 2 < (in.left + in.right) / 2;
}
FrameRect ScreenRect() {
    const FrameSize s = FrameGetScreenSize();
    return {0, 0, s.width, s.height};
}

// ---------------------------------------------------------------- bar
struct Bar {
    FrameId  frame = 0;
    uint32_t id = 0;
    // 0 is horizontal and 1 vertical, here and in the entry.
    uint32_t orientation = 0;
    // Fixed at creation, because destruction relies on it to decide whether there is a time
    // broadcast to leave.
    bool     smooth = false;
    // Used only in smooth mode, in the record's own units before scaling. Shown starts at 0, so a
    // new bar grows from empty to its value.
    float    shown = 0, target = 0, velocity = 0;
};

// Turns a fraction into whole steps of the bar, rounded to the nearest: 0.5 gives half the
// maximum. Negative values are held at 0, because converting a negative float result to unsigned
// would not give a small number.
uint32_t Scaled(float v) { return uint32_t(std::lround(std::max(v, 0.0f) * float(GM_MISSION_PROGRESS_BAR_MAX))); }

// Brings the control in line with the record. It runs at creation, on each change note and, for a
// smooth bar, on each time step. When the control or the record is missing, the bar keeps its last
// look.
void Show(Bar* b) {
    const FrameId control = FrameGetChild(b->frame, 0);
    MsCliProgressRecord r;
    if (!control || !MsCliProgressGet(b->id, &r)) return;
    if (b->smooth) {
        // A smooth bar only takes the new value as its goal here; what it displays is the position
        // the spring has reached so far.
        b->target = r.value;
        FrameSendMessage(control, UI_CTL_PROGRESS_MSG_SET_VALUE, Scaled(b->shown), 0);
    } else {
        FrameSendMessage(control, UI_CTL_PROGRESS_MSG_SET_VALUE, Scaled(r.value), 0);
        // The marker from the record's second value is sent only in the direct mode. It travels as
        // a pointer to a local float, good only during the call.
        const float marker = float(Scaled(r.second));
        FrameSendMessage(control, UI_CTL_PROGRESS_MSG_SET_RATE, reinterpret_cast<uintptr_t>(&marker), 0);
    }
    // The bar control takes looks 0..4; another word from the server is
    // the plain look.
    uint32_t look = r.appearance;
    if (look > 4) {
        LogMsgA(LOG_LEVEL_ERROR, "GmMissionProgress: progress %u asks for bar look %u (0..4); plain look used", b->id,
                look);
        look = 0;
    }
    FrameSendMessage(control, UI_CTL_PROGRESS_MSG_SET_KIND, look, 0);
    // Both end values are passed by address out of the local record, so they too are valid only
    // for the call.
    FrameSendMessage(control, UI_CTL_PROGRESS_MSG_END_B, reinterpret_cast<uintptr_t>(&r.appearance6), 0);
    FrameSendMessage(control, UI_CTL_PROGRESS_MSG_END_A, reinterpret_cast<uintptr_t>(&r.appearance7), 0);
}

constexpr uint32_t kBarNotes[] = {MSCLI_UI_PROGRESS_CHANGED};

// ---------------------------------------------------------------- entry
struct Entry {
    FrameId  frame = 0;
    uint32_t id = 0;
    uint32_t orientation = 0;
    // Placed stays false until the first move message, which therefore sets the tooltip's side
    // even if the flags already match.
    bool     upper = false, left = false, placed = false;
};

// Reads name and description again from the record. If the record is gone or nameless, the texts
// already shown stay as they are.
void Texts(const Entry* e) {
    MsCliProgressRecord r;
    if (!Read(e->id, &r)) return;
    if (const FrameId name = FrameGetChild(e->frame, 1)) CtlTextSetText(name, r.name);
    // An empty description clears the tooltip, so that one from an earlier state of the record
    // does not linger.
    if (r.description && r.description[0]) UiTipSetText(e->frame, 0, r.description);
    else FrameClearTooltip(e->frame);
}

constexpr uint32_t kEntryNotes[] = {MSCLI_UI_PROGRESS_CHANGED};

// ---------------------------------------------------------------- container
struct Container {
    FrameId frame = 0;
    // The halves choose the corner from which the entries are laid out.
    bool    upper = false, left = false, placed = false;
};

// A wide container stacks horizontal entries in rows; a tall or square one sets vertical entries
// side by side. Both start at the screen edge the container is nearest to. With entries 40 high in
// a wide container, the rows start at y 0 and 43 in the lower half; in the upper half of one 200
// high, at 160 and 117.
void Arrange(const Container* c, float w, float h) {
    const bool     tall = w <= h;
    const uint32_t orientation = tall ? 1 : 0;
    float          along = 0;
    for (FrameId e = FrameEnumChild(c->frame, FRAME_REL_FIRST, 0); e; e = FrameEnumChild(c->frame, FRAME_REL_NEXT, e)) {
        // Must come before the measuring, because an entry's answer to the size query depends on
        // its orientation.
        FrameSendMessage(e, GM_MISSION_PROGRESS_MSG_ORIENT, orientation, 0);
        const FrameSize s = FrameMeasure(e, {w, h});
        if (tall) {
            // On the right half the entries run leftwards: in a width of 300, entries 16 wide go
            // to x 284 and then 266.
            const float x = c->left ? along : w - along - s.width;
            const float y = c->upper ? h - s.height : 0;
            FrameSetRect(e, {x, y}, s);
            along += s.width + 2;
        } else {
            const float x = c->left ? 0 : w - s.width;
            const float y = c->upper ? h - along - s.height : along;
            FrameSetRect(e, {x, y}, s);
            along += s.height + 3;
        }
    }
}

constexpr uint32_t kContainerNotes[] = {MSCLI_UI_PROGRESS_ADDED, MSCLI_UI_PROGRESS_REMOVED};
}  // namespace

// One step of a critically damped spring: shown approaches the target quickly without swinging
// round it, and velocity carries over between calls. A step of zero time changes neither value.
void GmMissionProgressSpring(float* shown, float* velocity, float target, float dt) {
    const float omega = 2.0f / GM_MISSION_PROGRESS_SMOOTHING;
    const float x = omega * dt;
    // Approximates exp(-x) by the inverse of its cubic series, so a long frame shrinks the
    // distance instead of overshooting wildly. For x = 1 it gives 0.375 against the exact 0.368;
    // starting at rest from 0 towards 1, shown then reaches 0.25.
    const float e = 1.0f / (1.0f + x + x * x / 2.0f + x * x * x / 6.0f);
    const float d = *shown - target;
    const float t = (*velocity + omega * d) * dt;
    *shown = target + (d + t) * e;
    *velocity = (*velocity - omega * t) * e;
}

uint32_t GmMissionProgressBarProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Bar* b = GmLive<Bar>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            // The parameter must point to the progress id, which is copied below, so the caller's
            // words need not outlive the creation.
            ASSERT_AT(!b && w, kSource, __LINE__);
            b = GmLive<Bar>::Add(new Bar);
            b->frame = rec->frame;
            b->id = IdOf(w);
            b->smooth = MsCliGetMapId() == GM_MISSION_PROGRESS_SMOOTH_MAP;
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            // The control is child 0 and must exist before Show, which looks it up by that id.
            FrameCreate(rec->frame, kControlStyle, 0, UiCtlProgressProc, GM_MISSION_PROGRESS_BAR_MAX, nullptr);
            Show(b);
            GmSubscribe(rec->frame, kBarNotes, true);
            // Only a smooth bar needs the clock; the others change on notes alone.
            if (b->smooth) FrameRegisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            if (b) {
                GmSubscribe(rec->frame, kBarNotes, false);
                if (b->smooth) FrameUnregisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
                GmLive<Bar>::Remove(b);
            }
            return FrameCallNext(rec, w, l);
        case MSCLI_UI_PROGRESS_CHANGED:
            // The note reaches every bar, so those with another id leave it alone.
            if (b && IdOf(w) == b->id) Show(b);
            return 0;
        case FRAME_MSG_TIME_ADVANCED:
            if (b && b->smooth && w) {
                // Steps towards the target known so far; Show then displays the result and reads
                // the target anew for the next step.
                GmMissionProgressSpring(&b->shown, &b->velocity, b->target,
                                        reinterpret_cast<const FrameTimeRecord*>(w)->smoothedSeconds);
                Show(b);
            }
            return 0;
        case GM_MISSION_PROGRESS_MSG_ORIENT:
            ASSERT_AT(w <= 1, kSource, __LINE__);
            // The container sends this on every layout pass. Acting only on a real change keeps
            // one layout from setting off another without end.
            if (b && b->orientation != w) {
                b->orientation = uint32_t(w);
                FrameInvalidateLayout(rec->frame);
            }
            return 0;
        case FRAME_MSG_SIZE_QUERY: {
            const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
            if (!b || !q) return 0;
            if (b->orientation == 0) {
                // The bar takes the length on offer but asks for at least 150: with 100 available
                // it answers 150, with 400 it answers 400.
                q->answer[0] = std::max(kBarLength, q->availWidth);
                q->answer[1] = kBarThickness;
            } else {
                q->answer[0] = kBarThickness;
                q->answer[1] = std::max(kBarLength, q->availHeight);
            }
            return 0;
        }
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            if (const FrameId control = info ? FrameGetChild(rec->frame, 0) : 0)
                FrameSetRect(control, {0, 0}, {info->width, info->height});
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmMissionProgressEntryProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Entry* e = GmLive<Entry>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            ASSERT_AT(!e && w, kSource, __LINE__);
            e = GmLive<Entry>::Add(new Entry);
            e->frame = rec->frame;
            e->id = IdOf(w);
            // The id words are passed straight on, so entry and bar follow the same record. The
            // bar is child 0 and the name child 1, ids the rest of this procedure relies on.
            FrameCreate(rec->frame, kBarStyle, 0, GmMissionProgressBarProc, w, nullptr);
            FrameCreate(rec->frame, kNameStyle, 1, CtlTextProc, 0, nullptr);
            // Runs after the name child is made, or there would be nothing to put the name into.
            Texts(e);
            GmSubscribe(rec->frame, kEntryNotes, true);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            if (e) {
                GmSubscribe(rec->frame, kEntryNotes, false);
                GmLive<Entry>::Remove(e);
            }
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_PAINT: {
            const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
            // The border belongs to the first layer only; paint messages without that bit just go
            // on to the next handler.
            if (!c || !(c->layers & 1u)) return FrameCallNext(rec, w, l);
            char16_t name[4];
            FileNameFromId(GM_MISSION_PROGRESS_BORDER, name);
            FrameAddBorderImageThirds(rec->frame, uichrome::Outer(c), name, FrameImageSize{32, 32}, uichrome::kImageOp, 0,
                                      0, nullptr);
            return FrameCallNext(rec, w, l);
        }
        case GM_MISSION_PROGRESS_MSG_ORIENT:
            ASSERT_AT(w <= 1, kSource, __LINE__);
            if (e && e->orientation != w) {
                e->orientation = uint32_t(w);
                if (const FrameId bar = FrameGetChild(rec->frame, 0)) FrameSendMessage(bar, GM_MISSION_PROGRESS_MSG_ORIENT, w, 0);
                // A vertical entry is only as wide as its bar, so the name is disabled there and
                // left out of the layout.
                if (const FrameId name = FrameGetChild(rec->frame, 1)) FrameEnable(name, w == 0);
                FrameInvalidateLayout(rec->frame);
            }
            return 0;
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            const FrameId bar = FrameGetChild(rec->frame, 0), name = FrameGetChild(rec->frame, 1);
            if (!e || !info || !bar) return 0;
            // The name sits at the bottom and the bar takes the rest above it. In an entry of 200
            // x 40 with a name 14 high, the name is at (5, 5) and 190 wide, the cut is 14 + 5 + 2
            // = 21, and the bar gets the upper 19.
            if (e->orientation == 0 && name) {
                const float inner = std::max(info->width - kNameInset[0] - kNameInset[2], 0.0f);
                const FrameSize n = FrameMeasure(name, {inner, info->height});
                FrameSetRect(name, {kNameInset[0], kNameInset[1]}, {inner, n.height});
                // Held to the entry's height, so that a tall name leaves the bar a height of 0 and
                // not a negative one.
                const float cut = std::min(n.height + kNameInset[1] + kNameInset[3], info->height);
                FrameSetRect(bar, {0, cut}, {info->width, info->height - cut});
            } else {
                FrameSetRect(bar, {0, 0}, {info->width, info->height});
            }
            return 0;
        }
        case FRAME_MSG_SIZE_QUERY: {
            const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
            const FrameId bar = FrameGetChild(rec->frame, 0), name = FrameGetChild(rec->frame, 1);
            if (!e || !q || !bar) return 0;
            if (e->orientation == 1) {
                const FrameSize b = FrameMeasure(bar, {q->availWidth, q->availHeight});
                q->answer[0] = b.width;
                q->answer[1] = q->availHeight;
            } else {
                const FrameSize b = FrameMeasure(bar, {q->availWidth, q->availHeight});
                const FrameSize n = name ? FrameMeasure(name, {q->availWidth, q->availHeight}) : FrameSize{0, 0};
                q->answer[0] = q->availWidth;
                // Adds the name, its lower and upper insets and the bar: a name 14 high gives 14 +
                // 5 + 2 + 16 = 37.
                q->answer[1] = n.height + kNameInset[1] + kNameInset[3] + b.height;
            }
            return 0;
        }
        case FRAME_MSG_MOVED: {
            if (!e) return FrameCallNext(rec, w, l);
            bool upper, left;
            // Entries compare themselves with the whole screen, while the container uses its
            // parent, because only the tooltip depends on the entry's side.
            Halves(rec->frame, ScreenRect(), &upper, &left);
            if (!e->placed || upper != e->upper || left != e->left) {
                e->placed = true;
                e->upper = upper;
                e->left = left;
                // The two placement words swap between the halves, which turns the tooltip to the
                // other side of the entry.
                if (left) FrameSetTooltipPlacement(rec->frame, 12, 10, {0, 0});
                else FrameSetTooltipPlacement(rec->frame, 10, 12, {0, 0});
            }
            return FrameCallNext(rec, w, l);
        }
        case MSCLI_UI_PROGRESS_CHANGED:
            if (e && IdOf(w) == e->id) Texts(e);
            return 0;
        default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmMissionProgressProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Container* c = GmLive<Container>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            ASSERT_AT(!c, kSource, __LINE__);
            c = GmLive<Container>::Add(new Container{rec->frame});
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            GmSubscribe(rec->frame, kContainerNotes, true);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            if (c) {
                GmSubscribe(rec->frame, kContainerNotes, false);
                GmLive<Container>::Remove(c);
            }
            return FrameCallNext(rec, w, l);
        case MSCLI_UI_PROGRESS_ADDED: {
            const uint32_t id = IdOf(w);
            if (!c || !w) return 0;
            // The progress id doubles as the child id, so a record added again finds its entry and
            // gets no second one.
            FrameId entry = FrameGetChild(rec->frame, id);
            if (!entry) {
                MsCliProgressRecord r;
                // Read only as a check: a record without a name is refused before any frame is
                // made for it.
                if (!Read(id, &r)) return 0;
                // A local array is enough, as entry and bar both copy the id while they are being
                // created.
                const uint32_t words[1] = {id};
                entry = FrameCreate(rec->frame, kEntryStyle, id, GmMissionProgressEntryProc,
                                    reinterpret_cast<uintptr_t>(words), nullptr);
                if (!entry) return 0;
                // Starts invisible, so that the fade below, which begins at the current alpha,
                // brings it in from nothing.
                FrameSetAlpha(entry, 0);
                FrameInvalidateLayout(rec->frame);
            }
            // An entry that already stands is faded from its present alpha, so one caught half
            // faded does not jump.
            FrameFade(entry, FrameGetAlpha(entry), 1, GM_MISSION_PROGRESS_FADE_IN, 0);
            return 0;
        }
        case MSCLI_UI_PROGRESS_REMOVED:
            // The entry is destroyed by the end of its fade, so it remains a child and keeps its
            // place until then.
            if (const FrameId entry = c && w ? FrameGetChild(rec->frame, IdOf(w)) : 0)
                FrameFade(entry, 1, 0, GM_MISSION_PROGRESS_FADE_OUT, kFadeDestroys);
            return 0;
        case FRAME_MSG_SIZE_QUERY: {
            const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
            if (q) {
                // Takes all the room offered; its own shape then decides how Arrange lays out the
                // entries.
                q->answer[0] = q->availWidth;
                q->answer[1] = q->availHeight;
            }
            return 0;
        }
        case FRAME_MSG_MOVED: {
            if (!c) return FrameCallNext(rec, w, l);
            const FrameId parent = FrameGetParent(rec->frame);
            bool upper, left;
            Halves(rec->frame, parent ? FrameGetOuterRect(parent) : ScreenRect(), &upper, &left);
            // Relayout is needed only when the container crosses into another half, since Arrange
            // depends on the halves and the size alone.
            if (!c->placed || upper != c->upper || left != c->left) {
                c->placed = true;
                c->upper = upper;
                c->left = left;
                FrameInvalidateLayout(rec->frame);
            }
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            if (c && info) Arrange(c, info->width, info->height);
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}

// Gives the spring's state of a bar frame. It returns false and leaves both outputs untouched when
// the frame is not a live bar. For a bar that is not smooth both values read 0, as only the smooth
// mode writes them.
bool GmMissionProgressBarGet(FrameId bar, float* shown, float* target) {
    const Bar* b = GmLive<Bar>::Find(bar);
    if (!b) return false;
    *shown = b->shown;
    *target = b->target;
    return true;
}

void GmViewCreateMissionProgress(FrameId view) {
    if (const FrameId pane = GmViewCreateChild(view, 0, GM_MISSION_PROGRESS_CHILD_ID, 0, GmMissionProgressProc, 0,
                                               u"MissionProgress"))
        FrameSetTitle(pane, TextEncodeId(GM_MISSION_PROGRESS_TITLE));
}
