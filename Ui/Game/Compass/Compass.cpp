/*
 * Runs the compass frame: it builds the parts of the radar, follows the focused agent and turns
 * mouse, drag, key and client messages into flags, strokes and pings. One CompassObject hangs on
 * the frame's user data from Create to Destroy. Painting calls Layout, which builds the parts once
 * the character client and the map exist, and the message before each render calls Update, which
 * passes them the current centre and direction. The part pointers are null until Layout has built
 * them. Flag placement moves through the armed and pending slots, driven by keys, a timer, clicks
 * and a drag.
 */
#include "Ui/Game/Compass/Compass.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrImgList.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/PyCli.h"
#include "Engine/Map/Map.h"
#include "Shell/Pr.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/Compass/CompassAIControl.h"
#include "Ui/Game/Compass/CompassInt.h"
#include "Ui/Game/Compass/CompassMap.h"
#include "Ui/Game/Compass/CompassMarker.h"
#include "Ui/Game/GmView.h"

namespace {
// Height over width of the frame, and its inverse (1 / 1.1).
constexpr float    kAspect = 1.1f, kInverseAspect = 0.9090909f;
constexpr float    kDoublePress = 0.2f;
constexpr uint32_t kTimerPress = 0;
constexpr uint32_t kNorthUpFlag = 92;
// Infinity marks a coordinate that was not set; ValidPoint tests for it.
constexpr float    kUnset = __builtin_inff();

enum : uint32_t {
    kMsgExplored = 0x1000008D, kMsgMarker = 0x1000008E, kMsgDrawing = 0x1000009B, kMsgPing = 0x1000009C,
    kMsgHeroFlag = 0x1000009D, kMsgAllFlag = 0x1000009E, kMsgPartyPing = 0x10000112,
    kMsgQuestCleared = 0x1000014A, kMsgQuestRemoved = 0x1000014C,
};
constexpr uint32_t kPartyChanges[] = {0x10000118, 0x10000119, 0x1000011B, 0x1000011C, 0x1000011F};
constexpr uint32_t kQuestChanges[] = {0x10000148, 0x1000014B, 0x1000014D, 0x1000014E};

struct CompassObject {
    // The slot whose flag the next drop or click in the world or on the map places.
    uint32_t          armed = COMPASS_SLOT_NONE;
    float             reserved[2] = {0, 0};
    CompassVec        heading{0, 1};
    // A request only: the handlers set it and the next Update begins the drag and clears it.
    bool              startDrag = false;
    // The slot of a first key press while the double-press timer runs.
    uint32_t          pending = COMPASS_SLOT_NONE;
    FrameId           frame = 0;
    uint32_t          hoveredMarker = 0;
    float             smoothing = 0.5f;
    CompassVec        centre{0, 0}, target{0, 0}, velocity{0, 0};
    // The direction the parts are drawn with. It equals heading, the camera's direction, unless
    // the north-up flag is set; then it is {0, 1}.
    CompassVec        orientation{0, 1};
    CompassAIControl* flagButtons = nullptr;
    CompassCanvas*    canvas = nullptr;
    CompassModel*     rose = nullptr;
    CompassMap*       map = nullptr;
    CompassMarker*    markers = nullptr;
    CompassTarget*    targets = nullptr;
    Handle            buttonImages = nullptr, flagImages = nullptr;
    CompassRect       rect{0, 0, 0, 0};
};

CompassObject* Object(const FrameMsgRecord* rec) { return reinterpret_cast<CompassObject*>(*rec->userData); }
// Used by the accessors that take a frame id from outside. A stale id, or a frame without an
// object, gives null.
CompassObject* ObjectOf(FrameId frame) {
    if (!frame || !FrameIsValid(frame)) return nullptr;
    return reinterpret_cast<CompassObject*>(FrameGetUserData(frame));
}

Handle NamedList(uint32_t file, uint32_t a, int32_t op, uint32_t arg, uint32_t cell, uint32_t sheetW,
                 uint32_t sheetH, uint32_t cells) {
    char16_t name[4];
    FileNameFromId(file, name);
    return FrameImageListCreateNamed(a, op, arg, cell, cell, sheetW, sheetH, name, cells);
}

// The bound is checked before the canvas is asked, so COMPASS_SLOTS and anything above it simply
// count as having no flag.
bool SlotHasFlag(const CompassObject* o, uint32_t slot) {
    return o->canvas && slot < COMPASS_SLOTS && CompassCanvasFlag(o->canvas, slot).set;
}

// Changes the state and redraws but starts no drag. A caller that needs a new drag sets startDrag
// itself.
void Arm(CompassObject* o, uint32_t slot) {
    o->armed = slot;
    FrameInvalidate(o->frame);
}
void Disarm(CompassObject* o) { Arm(o, COMPASS_SLOT_NONE); }
void DisarmAndEndDrag(CompassObject* o) {
    Disarm(o);
    if (FrameIsDragging()) FrameEndDrag();
}

// x == x fails for NaN, so a NaN coordinate is refused along with the unset marker.
bool ValidPoint(float x, float y) { return x != kUnset && y != kUnset && x == x && y == y; }

// The flag buttons exist outside outposts when the player leads a party
// with henchmen or heroes, or the character has active heroes.
bool WantFlagButtons() {
    if (MsCliGetInstanceType() == 0) return false;
    const uint32_t party = PyCliGetMyPartyId();
    const bool lead = PyCliIsLeader() && (PyCliGetHenchmanCount(party) || PyCliGetHeroCount(party));
    return lead || CharCliHeroGetActiveCount() > 0;
}

// Declared ahead because Layout ends with an update of the parts it has just built.
void Update(CompassObject* o, float elapsed);

void Layout(CompassObject* o, float w, float h) {
    // At 200 by 220 the side s is 200 and the rectangle spans 20 to 220 vertically. When width and
    // height match the aspect exactly, right takes w itself and so skips the rounding of the
    // inverse constant.
    const float s = std::min(h * kInverseAspect, w);
    const float right = w * kAspect == h ? w : h * kInverseAspect;
    o->rect = CompassRect{0, h - s, right, h};
    // The parts show the character client's world on the loaded map; a view
    // made before both exist shows an empty radar until they do.
    if (!o->canvas && !(PropGetSlot(CHARCLI_SLOT) && MapIsLoaded())) return;
    // Once made, the buttons are kept and only resized. Until then each layout asks
    // WantFlagButtons again, which is why Notify invalidates the frame on party changes.
    if (o->flagButtons) CompassAIControlSetSide(o->flagButtons, s);
    else if (WantFlagButtons()) o->flagButtons = CompassAIControlCreate(s, o->buttonImages);
    if (!o->canvas) {
        o->canvas = CompassCanvasCreate(o->frame, o->rect, o->flagImages);
        o->rose = CompassModelCreate(o->rect);
        o->map = CompassMapCreate(o->rect);
        o->markers = CompassMarkerCreate(o->rect);
        o->targets = CompassTargetCreate(o->frame, o->rect);
    } else {
        CompassCanvasSetRect(o->canvas, o->rect);
        CompassModelSetRect(o->rose, o->rect);
        CompassMapSetRect(o->map, o->rect);
        CompassMarkerSetRect(o->markers, o->rect);
        CompassTargetSetRect(o->targets, o->rect);
    }
    // Each paint pass adds the content of all parts again, whether they were just created or only
    // given a new rectangle.
    if (o->flagButtons) CompassAIControlAddContent(o->flagButtons, o->frame);
    CompassMarkerAddContent(o->markers, o->frame);
    CompassCanvasAddContent(o->canvas, o->frame);
    CompassModelAddContent(o->rose, o->frame);
    CompassMapAddContent(o->map, o->frame);
    CompassTargetAddContent(o->targets, o->frame);
    // No time has passed, but the parts need the current centre and direction before they are
    // drawn.
    Update(o, 0);
}

void Update(CompassObject* o, float elapsed) {
    // Begins the drag that a click, a drop or the press timer asked for since the last update.
    if (o->startDrag) {
        FrameBeginDrag(o->frame, 0, 1, 0, nullptr, 0);
        FrameInvalidate(o->frame);
    }
    o->startDrag = false;
    if (!o->map) {
        // Built at the next content pass once the character client and the
        // map are there.
        if (PropGetSlot(CHARCLI_SLOT) && MapIsLoaded()) FrameInvalidate(o->frame);
        return;
    }
    // The canvas's focus comes first, then the focused marker. If neither gives a position the
    // last target stays, so the radar does not jump.
    CompassVec focus{};
    if (CompassCanvasFocusCentre(&focus)) {
        o->target = focus;
    } else if (const uint32_t marker = AvGetFocusMarker()) {
        CharCliMarkerInfo info{};
        if (CharCliMarkerGet(marker, &info)) o->target = {info.x, info.y};
    }
    if (MsCliIsObserving()) {
        // A critically damped glide towards the followed agent.
        CompassSpring(&o->centre.x, &o->velocity.x, o->target.x, elapsed);
        CompassSpring(&o->centre.y, &o->velocity.y, o->target.y, elapsed);
    } else {
        // Outside observing the centre follows at once, with no glide.
        o->centre = o->target;
    }
    Vec3 eye, look;
    float fov = 0;
    GmCamGetView(&eye, &look, &fov);
    const float hx = look.x - eye.x, hy = look.y - eye.y, n2 = hx * hx + hy * hy;
    // Only the horizontal part of the view counts. Looking almost straight down leaves nearly no
    // length to divide by, so the last heading is kept. A difference of (3, 4) has n2 = 25 and
    // gives {0.6, 0.8}.
    if (n2 > 0.001f) {
        const float n = std::sqrt(n2);
        o->heading = {hx / n, hy / n};
    }
    const CompassVec d = PrGetFlag(kNorthUpFlag) ? CompassVec{0, 1} : o->heading;
    o->orientation = d;
    CompassCanvasUpdate(o->canvas, o->centre, d);
    CompassModelUpdate(o->rose, d);
    CompassMapUpdate(o->map, o->centre, d);
    // The targets get the camera heading as well as the drawing direction, since the two differ in
    // north-up mode.
    CompassTargetUpdate(o->targets, o->centre, d, o->heading, elapsed);
    CompassMarkerUpdate(o->markers, o->centre, d);
}

// ---------------------------------------------------------------- flag placement
void FlagKey(CompassObject* o, uint32_t slot) {
    // A first press only starts the timer. If it runs out, PressTimer arms or disarms the slot; a
    // second press of the same slot before that clears the slot's flag instead. Nothing happens
    // while there are no flag buttons.
    if (!o->flagButtons) return;
    // A slot outside the table cancels: it stops the timer, drops the pending press and ends a
    // placement under way.
    if (slot >= COMPASS_SLOTS) {
        FrameKillTimer(o->frame, kTimerPress);
        if (o->armed != COMPASS_SLOT_NONE) DisarmAndEndDrag(o);
        o->pending = COMPASS_SLOT_NONE;
        return;
    }
    // A press for an unavailable slot leaves an earlier pending press and its timer running.
    if (!CompassHeroSlotAvailable(slot)) return;
    FrameKillTimer(o->frame, kTimerPress);
    // A different slot replaces the pending one and restarts the wait: pressing 2 and then 3
    // quickly leaves only 3 pending.
    if (slot != o->pending) {
        FrameSetTimer(o->frame, kTimerPress, kDoublePress);
        o->pending = slot;
        return;
    }
    // A second press within the double-press window.
    if (SlotHasFlag(o, slot)) {
        // This happens only if the slot has a flag. Without one the double press just cancels the
        // pending press, and nothing gets armed.
        CompassCanvasClearFlag(o->canvas, o->frame, slot);
        DisarmAndEndDrag(o);
    }
    o->pending = COMPASS_SLOT_NONE;
}

// The single press takes effect here, after the double-press time. Pressing the key of the slot
// already armed switches it off.
void PressTimer(CompassObject* o) {
    if (o->armed == o->pending) {
        DisarmAndEndDrag(o);
    } else {
        // If another slot was armed its drag is still running, so only the slot changes: armed 1
        // and pending 3 become armed 3 with no new drag.
        if (o->armed == COMPASS_SLOT_NONE) o->startDrag = true;
        Arm(o, o->pending);
    }
    o->pending = COMPASS_SLOT_NONE;
}

// A mouse release overrides a key press still waiting for its timer.
void MouseUp(CompassObject* o, CompassVec p) {
    o->pending = COMPASS_SLOT_NONE;
    FrameKillTimer(o->frame, kTimerPress);
    if (o->flagButtons) {
        bool clear = false, unusable = false;
        // Buttons act on release. ButtonAt reports the slot under the point, or through the two
        // flags the clear button or one that cannot be used; these are tested before the slot.
        const uint32_t slot = CompassAIControlButtonAt(o->flagButtons, o->frame, p, &clear, &unusable);
        if (unusable) {
            Disarm(o);
        } else if (clear) {
            CompassCanvasClearFlag(o->canvas, o->frame, COMPASS_SLOT_NONE);
            Disarm(o);
        } else if (slot == COMPASS_SLOT_NONE) {
            DisarmAndEndDrag(o);
        } else {
            if (o->armed == COMPASS_SLOT_NONE) o->startDrag = true;
            Arm(o, slot);
        }
    }
    // Runs whatever the buttons did, so a stroke begun on the canvas also ends when the release
    // falls on a button.
    CompassCanvasEndStroke(o->canvas, p);
}

// Sends the marker's own position and plane, so the flag stands on the marker and not at the mouse
// point.
void SendMarkerFlag(CompassObject* o, uint32_t marker) {
    CharCliMarkerInfo info{};
    if (o->armed < COMPASS_SLOTS && CharCliMarkerGet(marker, &info)) CompassSendFlag(o->armed, info.x, info.y, info.plane);
}

// The order of the tests decides: an unusable button, a double click, the clear button, a slot
// button, a marker, and last the open radar. Each branch but the change to another slot leaves
// nothing armed.
void Drop(CompassObject* o, const FrameDragRecord& d) {
    const CompassVec p{d.x, d.y};
    bool clear = false, unusable = false;
    const uint32_t slot =
        o->flagButtons ? CompassAIControlButtonAt(o->flagButtons, o->frame, p, &clear, &unusable) : COMPASS_SLOT_NONE;
    if (unusable) {
        Disarm(o);
    } else if (d.doubleClick & 1) {
        CompassCanvasClearFlag(o->canvas, o->frame, slot);
        Disarm(o);
    } else if (clear) {
        CompassCanvasClearFlag(o->canvas, o->frame, COMPASS_SLOT_NONE);
        Disarm(o);
    } else if (slot != COMPASS_SLOT_NONE) {
        if (slot != o->armed) {
            // The drop has finished the old drag, so switching to another slot needs a new one.
            // This differs from PressTimer, where the drag still runs.
            o->startDrag = true;
            Arm(o, slot);
        } else {
            // Dropping on the button of the armed slot cancels the placement.
            Disarm(o);
        }
    } else if (const uint32_t marker = CompassMarkerHitTest(o->markers, p, nullptr)) {
        SendMarkerFlag(o, marker);
        Disarm(o);
    } else {
        // The canvas gets the point while the slot is still armed; Disarm must come after it.
        CompassCanvasMouse(o->canvas, p, o->frame, 1);
        Disarm(o);
    }
}

void FlagCursor(CompassObject* o, const FrameDragRecord& d) {
    char16_t name[4];
    FileNameFromId(CompassFlagCursorFile(o->armed), name);
    FrameSetCursorFile(o->frame, name, 0, 0);
    // The slot's cursor stays visible and gets the refusal overlay on top when the drag record
    // carries no result.
    if (!d.result) {
        FileNameFromId(COMPASS_CURSOR_REFUSED, name);
        FrameAddCursorOverlay(o->frame, name);
    }
}

// ---------------------------------------------------------------- marker tooltip
void DropMarkerTip(CompassObject* o) {
    if (!o->hoveredMarker) return;
    o->hoveredMarker = 0;
    CompassMarkerSetHovered(o->markers, 0);
    FrameClearTooltip(o->frame);
}

void MarkerTip(CompassObject* o, CompassVec p) {
    CompassVec at{};
    const uint32_t marker = o->markers ? CompassMarkerHitTest(o->markers, p, &at) : 0;
    // The highlight is passed on with each move, but the tooltip below is rebuilt only when the
    // marker under the mouse changes.
    CompassMarkerSetHovered(o->markers, marker);
    if (marker == o->hoveredMarker) return;
    if (!marker) {
        DropMarkerTip(o);
        return;
    }
    // Remembered even if the marker turns out to have no text, so the marker is not looked up
    // again while the mouse stays on it.
    o->hoveredMarker = marker;
    CharCliMarkerInfo info{};
    if (!CharCliMarkerGet(marker, &info) || !info.text) {
        // Removes the text of the marker hovered before this one.
        FrameClearTooltip(o->frame);
        return;
    }
    const FramePoint origin = FrameMapPoint(o->frame, {0, 0}, 0);
    const FrameSize  screen = FrameGetScreenSize();
    // The tip opens away from the screen edge nearest the compass, judged by the frame's origin.
    // With the origin in the left half and not past half the height, the offset grows by 12 both
    // ways and anchors is 2 | 1 = 3.
    uint32_t anchors = 0;
    FramePoint offset{at.x, at.y};
    if (origin.x < screen.width / 2) offset.x += 12, anchors |= 2;
    else offset.x -= 12, anchors |= 4;
    if (origin.y > screen.height / 2) offset.y -= 12, anchors |= 8;
    else offset.y += 12, anchors |= 1;
    UiTipSetText(o->frame, 0, info.text);
    FrameSetTooltipPlacement(o->frame, anchors, 3, offset);
}

// ---------------------------------------------------------------- notifications
void Notify(CompassObject* o, uint32_t msg, uintptr_t w) {
    // Read words only for messages whose w is a pointer. For a marker change or a removed quest w
    // is the id itself, so those are handled before the null test further down.
    const auto* words = reinterpret_cast<const uint32_t*>(w);
    if (msg == kMsgExplored) {
        CompassMarkerRefreshAll(o->markers);
        return;
    }
    if (msg == kMsgMarker) {
        if (o->markers) CompassMarkerRefresh(o->markers, uint32_t(w));  // the marker id
        return;
    }
    if (msg == kMsgQuestCleared) {
        CompassTargetHideQuest(o->targets);
        return;
    }
    if (msg == kMsgQuestRemoved) {
        // Removing some other quest must not hide the one shown.
        if (o->targets && CompassTargetShownQuest(o->targets) == uint32_t(w)) CompassTargetHideQuest(o->targets);
        return;
    }
    for (uint32_t code : kQuestChanges)
        if (msg == code) {
            if (words) CompassTargetQuestNotice(o->targets, words[0], reinterpret_cast<const float*>(words + 1));
            return;
        }
    for (uint32_t code : kPartyChanges)
        if (msg == code) {
            // The new layout pass may find that the flag buttons are now wanted.
            FrameInvalidate(o->frame);
            return;
        }
    if (!o->canvas || !words) return;
    switch (msg) {
    case kMsgDrawing: {
        // {sender, stroke id, count, pointer to count map-unit pairs}
        const auto* note = reinterpret_cast<const CompassDrawingNote*>(w);
        CompassCanvasRemoteStroke(o->canvas, note->sender, note->stroke, note->count, note->points);
        return;
    }
    case kMsgPing: {
        const auto* note = reinterpret_cast<const CompassPingNote*>(w);
        CompassCanvasRemotePing(o->canvas, note->x, note->y, note->colour);
        return;
    }
    case kMsgHeroFlag:
    case kMsgAllFlag: {
        // A hero's note is {agent, x, y, plane}; the note for all is {x, y, plane} and has no
        // agent, so 0 is passed. The plane is therefore words[3] in the first and words[2] in the
        // second.
        const uint32_t agent = msg == kMsgHeroFlag ? words[0] : 0;
        const auto* point = reinterpret_cast<const float*>(msg == kMsgHeroFlag ? words + 1 : words);
        const uint32_t plane = (msg == kMsgHeroFlag ? words + 1 : words)[2];
        // Tells the canvas whether a marker lies near the flag's position.
        const bool onMarker = o->markers && CompassMarkerNearestTo(o->markers, {point[0], point[1]}) != 0;
        CompassCanvasSetFlagFromServer(o->canvas, o->frame, agent, point, plane, onMarker);
        return;
    }
    case kMsgPartyPing:
        if (words[1]) CompassCanvasPingAgent(o->canvas, words[1], COMPASS_COLOR_PING);
        return;
    default: return;
    }
}

void Create(FrameMsgRecord* rec) {
    auto* o = new CompassObject;
    o->frame = rec->frame;
    *rec->userData = reinterpret_cast<uintptr_t>(o);
    // Object reads the slot in the message record while ObjectOf asks the frame, so both are set
    // here and both are cleared in Destroy.
    FrameSetUserData(rec->frame, reinterpret_cast<uintptr_t>(o));
    o->buttonImages = NamedList(COMPASS_BUTTON_IMAGES, 2, 7, 18, 64, 256, 512, 27);
    o->flagImages = NamedList(COMPASS_FLAG_IMAGES, 17, 7, 18, 32, 128, 64, 8);
    // Besides the client's notices this list holds the message before each render, which drives
    // Update.
    const uint32_t codes[] = {FRAME_MSG_BEFORE_RENDER, kMsgExplored, kMsgMarker, kMsgDrawing, kMsgPing,
                              kMsgHeroFlag, kMsgAllFlag, kMsgPartyPing, kMsgQuestCleared, kMsgQuestRemoved};
    for (uint32_t c : codes) FrameRegisterBroadcast(rec->frame, c);
    for (uint32_t c : kPartyChanges) FrameRegisterBroadcast(rec->frame, c);
    for (uint32_t c : kQuestChanges) FrameRegisterBroadcast(rec->frame, c);
    FrameSetMouseMask(rec->frame, FRAME_MOUSE_DROP, 0);
}

void Destroy(FrameMsgRecord* rec) {
    CompassObject* o = Object(rec);
    if (!o) return;
    // The parts go before the image lists, which were handed to the canvas and the flag buttons.
    CompassCanvasDestroy(o->canvas);
    CompassModelDestroy(o->rose);
    CompassMapDestroy(o->map);
    CompassTargetDestroy(o->targets);
    CompassMarkerDestroy(o->markers);
    CompassAIControlDestroy(o->flagButtons);
    for (Handle* h : {&o->buttonImages, &o->flagImages})
        if (*h) HandleClose(*h);
    // Cleared before the delete, so later messages and accessors find null and not a dead object.
    FrameSetUserData(rec->frame, 0);
    *rec->userData = 0;
    delete o;
}

// Only the flag buttons, the markers and the canvas count as hits; a point elsewhere in the frame
// gives 0.
uint32_t HitTest(CompassObject* o, const FrameHitRecord& hit) {
    const CompassVec p{hit.x, hit.y};
    if (o->flagButtons && CompassAIControlHitTest(o->flagButtons, o->frame, p)) return 1;
    if (o->markers && CompassMarkerHitTest(o->markers, p, nullptr)) return 1;
    if (o->canvas && CompassCanvasHitTest(o->canvas, p)) return 1;
    return 0;
}
}  // namespace

// Slots 4 to 7 share the file of slot 1. Slot 0 and values above 7 take the default.
uint32_t CompassFlagCursorFile(uint32_t slot) {
    switch (slot) {
    case 1: return 265538;
    case 2: return 265540;
    case 3: return 265542;
    case 4: case 5: case 6: case 7: return 265538;
    default: return 265536;
    }
}

uint32_t CompassFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame || !rec->userData) return 0;  // the class messages 4, 5 and 6
    if (rec->msg == FRAME_MSG_CREATE) {
        Create(rec);
        return 0;
    }
    CompassObject* o = Object(rec);
    if (!o) return 0;
    switch (rec->msg) {
    case FRAME_MSG_PAINT:
        if (w) {
            const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
            Layout(o, c->width, c->height);
        }
        return 0;
    case FRAME_MSG_DESTROY: Destroy(rec); return 0;
    case FRAME_MSG_HIT_CLIENT:
        if (w) {
            const auto* hit = reinterpret_cast<const FrameHitRecord*>(w);
            if (hit->result) *hit->result = HitTest(o, *hit);
        }
        return 0;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (!m || m->button != FRAME_BUTTON_LEFT || !ValidPoint(m->x, m->y)) return 0;
        // A press on a button starts no stroke; the button acts when the mouse is released.
        if (o->flagButtons && CompassAIControlHitTest(o->flagButtons, o->frame, {m->x, m->y})) return 0;
        if (o->canvas) CompassCanvasMouse(o->canvas, {m->x, m->y}, o->frame, 0);
        return 0;
    }
    case FRAME_MSG_HOVER:
        // A zero wparam means the mouse has left, so the buttons drop their hover state.
        if (!w && o->flagButtons) CompassAIControlLeave(o->flagButtons, o->frame);
        return 0;
    case FRAME_MSG_DRAG_END: {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        if (!d || d->value != 0) return 0;
        FrameResetCursor(o->frame);
        DropMarkerTip(o);
        // Without a result nothing took the flag, so the slot is released. With one, the slot
        // stays as it is, because a drop may just have armed another slot.
        if (!d->result) Disarm(o);
        return 0;
    }
    case FRAME_MSG_DRAG_MOVE:
        if (w) FlagCursor(o, *reinterpret_cast<const FrameDragRecord*>(w));
        return 0;
    case FRAME_MSG_DROPPED:
        if (w) Drop(o, *reinterpret_cast<const FrameDragRecord*>(w));
        return 0;
    case FRAME_MSG_DROP_TARGET:
        if (!w) DropMarkerTip(o);
        return 0;
    case FRAME_MSG_DROP_QUERY: {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        if (!d || d->value != 0) return 0;
        // Writing 1 accepts the drop. The buttons and the marker tip are updated here as well, so
        // they follow the mouse during a drag.
        if (d->result) *reinterpret_cast<int32_t*>(d->result) = 1;
        if (o->flagButtons) CompassAIControlHover(o->flagButtons, o->frame, {d->x, d->y});
        MarkerTip(o, {d->x, d->y});
        return 0;
    }
    case FRAME_MSG_MOUSE_MOVE: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (!m || !ValidPoint(m->x, m->y)) return 0;
        if (o->flagButtons) CompassAIControlHover(o->flagButtons, o->frame, {m->x, m->y});
        if (o->canvas) CompassCanvasExtendStroke(o->canvas, {m->x, m->y});
        return 0;
    }
    case FRAME_MSG_MOUSE_UP: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (!m || !ValidPoint(m->x, m->y)) return 0;
        MouseUp(o, {m->x, m->y});
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        if (!q || !q->answer) return 0;
        float a = q->availWidth, b = q->availHeight;
        // Fits the largest 1 to 1.1 box into the space: 300 by 220 is narrowed to 200 by 220, and
        // 200 by 300 is lowered to 200 by 220.
        if (a * kAspect > b) a = b * kInverseAspect;
        else if (a < b * kInverseAspect) b = a * kAspect;
        q->answer[0] = a;
        q->answer[1] = b;
        return 0;
    }
    case FRAME_MSG_TIMER:
        if (w && reinterpret_cast<const FrameTimerInfo*>(w)->timerId == kTimerPress) PressTimer(o);
        return 0;
    case FRAME_MSG_BEFORE_RENDER:
        Update(o, w ? reinterpret_cast<const FrameRenderRecord*>(w)->frameTime : 0);
        return 0;
    case COMPASS_MSG_FLAG_FROM_VIEW: {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        // The answer, 1 if a flag was armed and handed to the canvas, goes back both as the return
        // value and through lparam when that is given.
        uint32_t answer = 0;
        if (o->armed != COMPASS_SLOT_NONE && d && o->canvas) {
            answer = 1;
            CompassCanvasFlagFromView(o->canvas, o->frame, {d->x, d->y});
            o->armed = COMPASS_SLOT_NONE;  // no redraw: the drag is over
        }
        if (l) *reinterpret_cast<uint32_t*>(l) = answer;
        return answer;
    }
    case COMPASS_MSG_FLAG_FROM_MAP:
        if (o->armed != COMPASS_SLOT_NONE && w && o->canvas) {
            const auto* p = reinterpret_cast<const float*>(w);
            // As in Drop, the canvas is called first and the slot released afterwards.
            CompassCanvasFlagFromMap(o->canvas, o->frame, {p[0], p[1]});
            Disarm(o);
        }
        return 0;
    case COMPASS_MSG_IS_ARMED: return o->armed != COMPASS_SLOT_NONE ? 1 : 0;
    case COMPASS_MSG_ROUTE:
        if (w && o->canvas) {
            const auto* r = reinterpret_cast<const CompassRoute*>(w);
            CompassCanvasRouteLine(o->canvas, r->count, r->points);
        }
        return 0;
    case COMPASS_MSG_FLAG_KEY: FlagKey(o, uint32_t(w)); return 0;
    case COMPASS_MSG_CLEAR_FLAGS:
        if (o->canvas) CompassCanvasClearFlag(o->canvas, o->frame, COMPASS_SLOT_NONE);
        DisarmAndEndDrag(o);
        return 0;
    case COMPASS_MSG_ARMED_SLOT: return o->armed;
    case COMPASS_MSG_SLOT_HAS_FLAG: return SlotHasFlag(o, uint32_t(w)) ? 1 : 0;
    default:
        // The client's notices lie at or above this value; other unhandled messages are ignored
        // with 0.
        if (rec->msg >= FRAME_MSG_UI_NOTIFY) Notify(o, rec->msg, w);
        return 0;
    }
}

// Returns false and leaves *out untouched when the frame has no compass object.
bool CompassGetState(FrameId frame, CompassState* out) {
    const CompassObject* o = ObjectOf(frame);
    if (!o) return false;
    *out = {o->armed, o->pending, o->heading, o->orientation, o->centre, o->target, o->velocity, o->startDrag};
    return true;
}
CompassCanvas* CompassGetCanvas(FrameId frame) {
    const CompassObject* o = ObjectOf(frame);
    return o ? o->canvas : nullptr;
}
CompassAIControl* CompassGetAIControl(FrameId frame) {
    const CompassObject* o = ObjectOf(frame);
    return o ? o->flagButtons : nullptr;
}
// The rectangle is also all zero between creation and the first paint.
CompassRect CompassGetRect(FrameId frame) {
    const CompassObject* o = ObjectOf(frame);
    return o ? o->rect : CompassRect{0, 0, 0, 0};
}

// Returns 0 when the frame could not be created; the title is set only on a real frame.
FrameId GmViewCreateRadar(FrameId view) {
    const FrameId radar = GmViewCreateChild(view, 0, COMPASS_CHILD_ID, -1, CompassFrameProc, 0, u"Compass");
    if (radar) FrameSetTitle(radar, TextEncodeId(COMPASS_TITLE_TEXT));
    return radar;
}
