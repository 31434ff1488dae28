/*
 * Keeps and draws what moves on the radar: flags, pings and strokes, held in world coordinates and
 * projected onto the map square anew on each CompassCanvasUpdate. That call stores the centre and
 * heading first, then ages the pings, places the flags, sends queued points and rebuilds one
 * ribbon for all strokes. Own strokes run from CompassCanvasMouse through
 * CompassCanvasExtendStroke to CompassCanvasEndStroke and queue map-unit points for a timed flush,
 * while those of others arrive in CompassCanvasRemoteStroke. Placing a flag just sends a request;
 * the flag shown changes when CompassCanvasSetFlagFromServer is called.
 */
#include "Ui/Game/Compass/CompassCanvas.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/MapProps.h"
#include "Engine/Path/PathPoint.h"
#include "Engine/Sound/Snd.h"
#include "Shell/Pr.h"
#include "Ui/Controls/UiSound.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Compass/CompassGr.h"
#include "Ui/Game/Compass/CompassInt.h"

namespace {
constexpr const char* kSource = "CompassCanvas";
// World distance to a fraction of the square's side: a point COMPASS_RANGE away lands
// COMPASS_DISC_RADIUS from the middle.
constexpr float    kWorldToDisc = COMPASS_DISC_RADIUS / COMPASS_RANGE;
// With points more than 25 ms apart, a 250 ms flush collects about ten of them, which fits one
// message of 16.
constexpr uint32_t kPointSpacingMs = 25, kFlushMs = 250, kMaxSendPoints = 16;
// In seconds. UpdateStrokes fades with the factor 0.2, the inverse of the 5 here, so the two must
// change together.
constexpr float    kStrokeLife = 5.0f, kPingLife = 3.0f;
constexpr uint32_t kNorthUpFlag = 92;
// Serves as both sender and stroke id, so there is one route line at a time. Being nonzero, it
// also keeps the route's id out of freeIds.
constexpr uint32_t kRouteSender = 0xFFFFFFFFu;
constexpr float    kHalfWidth = 1.92f;
constexpr float    kPingIconScale = 19.2f;
// Infinity in both coordinates, with plane 0, means that no flag is placed. CompassCanvasClearFlag
// sends it, and the same test is applied to points that come in.
constexpr float    kUnset = __builtin_inff();
// Archive files.
constexpr uint32_t kRibbonTexture = 50465, kPingTexture = 50468, kWaveTexture = 49225;
constexpr uint32_t kPingSound = 63533, kFlagSound = 50466;
constexpr uint32_t kRibbonFvf = 265;

bool IsSet(float v) { return v != kUnset; }
}  // namespace

struct CompassCanvas {
    // Indexed by slot: 0 for all heroes, then the active heroes in order from 1.
    CompassFlag flags[COMPASS_SLOTS]{};
    Handle      flagImages = nullptr;
    Handle      ribbon = nullptr, ribbonModel = nullptr;
    uint32_t    lastPointMs = 0;
    FrameId     frame = 0;
    // Ids are taken from the front and given back at the end, so the first stroke gets 7 and an id
    // just freed is reused last. When the pool is empty nextId supplies 8, 9 and so on, and these
    // join the pool once their strokes are gone.
    std::deque<uint32_t> freeIds{7, 6, 5, 4, 3, 2, 1, 0};
    uint32_t    nextId = 8;
    std::vector<CompassPing> pings;
    CompassRect rect{};
    uint32_t    ownId = 0;
    bool        drawing = false;
    std::vector<CompassStroke> strokes;
    // Two entries per point, pushed together by Queue, so the size is even. Flush relies on that.
    std::vector<int32_t> outgoing;  // map-unit pairs
    // flushMs is the time left until the next flush, not an interval.
    uint32_t    flushMs = kFlushMs, lastUpdateMs = 0;
    // Scratch of the ribbon, kept between frames.
    std::vector<CompassVec>  radar;
    // Runs parallel to radar. Both hold the points of all drawn strokes end to end, and
    // drawnCounts says how many belong to each stroke.
    std::vector<float>       alphas;
    std::vector<uint32_t>    drawnColours, drawnCounts;
    std::vector<CompassRibbonVertex> vertices;
    std::vector<uint16_t>    indices;
    Handle pingIconMaterial = nullptr, pingWaveMaterial = nullptr;
    // As given to the last CompassCanvasUpdate, so that pings, flags and strokes share one view
    // within an update.
    CompassVec centre{0, 0}, orientation{0, 1};
};

// ---------------------------------------------------------------- conversions
bool CompassCanvasWorldToRadar(const CompassRect& r, CompassVec p, CompassVec c, CompassVec d, float limit,
                               CompassVec* out) {
    // Rotates the offset so that the heading d, which must have length one, points along the
    // radar's y. With d = (0, 1) a point COMPASS_RANGE away along x gets y in the middle and x at
    // 0.5 + COMPASS_DISC_RADIUS of the width. The result is relative to the square, so callers add
    // rect.y0. It is written even when the answer is false, because callers then pass it to
    // CompassCanvasClampToCircle.
    const float e = (p.x - c.x) * kWorldToDisc, f = (p.y - c.y) * kWorldToDisc;
    out->x = r.Width() * ((e * d.y - f * d.x) + 0.5f);
    out->y = r.Height() * ((e * d.x + f * d.y) + 0.5f);
    return e * e + f * f <= limit * limit;
}

// Moves the point onto the circle even if it lies inside, so it is meant for points already found
// to be outside. In a 200 by 200 square with limit 0.4, (200, 100) has u = 0.5, v = 0 and becomes
// (180, 100). The exact middle has no direction and is returned as the middle.
CompassVec CompassCanvasClampToCircle(const CompassRect& r, CompassVec radar, float limit) {
    const float w = r.Width(), h = r.Height();
    const float u = radar.x / w - 0.5f, v = radar.y / h - 0.5f;
    const float n = std::sqrt(u * u + v * v);
    if (n <= 0) return {w * 0.5f, h * 0.5f};
    return {(u / n * limit + 0.5f) * w, (v / n * limit + 0.5f) * h};
}

// Undoes the rotation of CompassCanvasWorldToRadar with its transpose, which is right just for a d
// of length one. Unlike that function's result, p is a frame point, so y0 comes off first.
CompassVec CompassCanvasRadarToWorldAt(const CompassRect& r, CompassVec p, CompassVec c, CompassVec d) {
    const float e = (p.y - r.y0) / r.Height() - 0.5f, f = p.x / r.Width() - 0.5f;
    return {(e * d.x + f * d.y) * COMPASS_SIDE_WORLD + c.x, (e * d.y - f * d.x) * COMPASS_SIDE_WORLD + c.y};
}

// The focus agent wins over the camera's agent. Either is passed over when it is no longer valid,
// and 0 means that there is nobody to follow.
uint32_t CompassFollowedAgent() {
    if (const uint32_t focus = AvGetFocusAgent(); focus && AvIsAgentValid(focus)) return focus;
    const uint32_t camera = GmCamGetAgent();
    return camera && AvIsAgentValid(camera) ? camera : 0;
}

// On false the centre is left as the caller set it.
bool CompassCanvasFocusCentre(CompassVec* centre) {
    const uint32_t agent = CompassFollowedAgent();
    if (!agent) return false;
    AgGetAgentPosition2d(agent, &centre->x, &centre->y);
    return true;
}

CompassVec CompassCanvasOrientation() {
    if (PrGetFlag(kNorthUpFlag)) return {0, 1};
    Vec3 eye, target;
    float fov = 0;
    GmCamGetView(&eye, &target, &fov);
    // Only the ground part of the view direction counts. A camera looking straight down has none,
    // and the test below then falls back to north instead of dividing by zero.
    const float x = target.x - eye.x, y = target.y - eye.y, n = std::sqrt(x * x + y * y);
    if (!(n > 0)) return {0, 1};
    return {x / n, y / n};
}

// Asks for the followed agent and the camera at the time of the call, not for the values stored by
// the last update. Without an agent the world origin serves as the centre.
CompassVec CompassCanvasRadarToWorld(const CompassRect& r, CompassVec p) {
    CompassVec c{0, 0};
    if (!CompassCanvasFocusCentre(&c)) return CompassCanvasRadarToWorldAt(r, p, {0, 0}, {1, 0});
    return CompassCanvasRadarToWorldAt(r, p, c, CompassCanvasOrientation());
}

void CompassCanvasWorldToMapUnits(CompassVec p, int32_t* x, int32_t* y) {
    // Rounds to the nearest unit and limits the value while it is still a double, since converting
    // a double outside the range of int32_t is undefined.
    const auto units = [](float v) {
        const double u = std::nearbyint(double(v) / COMPASS_MAP_UNIT);
        if (!(u > -COMPASS_MAP_UNIT_LIMIT)) return -COMPASS_MAP_UNIT_LIMIT;  // also a NaN
        if (u > COMPASS_MAP_UNIT_LIMIT) return COMPASS_MAP_UNIT_LIMIT;
        return int32_t(u);
    };
    *x = units(p.x);
    *y = units(p.y);
}

CompassVec CompassCanvasMapUnitsToWorld(int32_t x, int32_t y) {
    return {float(x) * COMPASS_MAP_UNIT, float(y) * COMPASS_MAP_UNIT};
}

// Keeps a point within what the map units can express, so a far click is sent as the border and
// not as a value that cannot be encoded.
CompassVec CompassCanvasClampWorld(CompassVec p) {
    constexpr float kLimit = float(COMPASS_MAP_UNIT_LIMIT) * COMPASS_MAP_UNIT;
    return {std::clamp(p.x, -kLimit, kLimit), std::clamp(p.y, -kLimit, kLimit)};
}

// ---------------------------------------------------------------- flags
void CompassSendFlag(uint32_t slot, float x, float y, uint32_t plane) {
    ASSERT_AT(slot < COMPASS_SLOTS, kSource, 120);
    // The unset point must skip the clamp, which would turn infinity into a real point at the
    // limit and place a flag instead of clearing it. A point with just one infinite coordinate
    // counts as a real one and is clamped.
    if (IsSet(x) || IsSet(y)) {
        const CompassVec p = CompassCanvasClampWorld({x, y});
        x = p.x, y = p.y;
    }
    if (slot == COMPASS_SLOT_ALL) CharCliCompassSend(x, y, plane);
    else CharCliCompassSendTo(CompassHeroAgentId(slot), x, y, plane);
}

namespace {
uint32_t ArmedSlot(FrameId frame) { return FrameSendMessage(frame, COMPASS_MSG_ARMED_SLOT, 0, 0); }
bool     HasFlag(FrameId frame, uint32_t slot) { return FrameSendMessage(frame, COMPASS_MSG_SLOT_HAS_FLAG, slot, 0) != 0; }

uint32_t SlotOfAgent(uint32_t agent) { return CompassHeroSlotOfAgent(agent); }

// Does nothing for a slot that has a model, so a flag that moves keeps its model and only its
// position changes. Without an image list no flag models are made.
void BuildFlag(CompassCanvas* c, uint32_t slot, bool onMarker) {
    CompassFlag& f = c->flags[slot];
    if (f.model || !c->flagImages) return;
    // Slots 0 to 3 have an image each and higher slots share image 1; a flag on a marker uses the
    // second group of four. Slot 5 on a marker thus takes cell 1 + 4 = 5.
    const uint32_t cell = (slot < 4 ? slot : 1) + (onMarker ? 4 : 0);
    FrameCellCoords coords{};
    Handle material = FrameImageListGetCell(c->flagImages, cell, &coords);
    if (!material) return;
    const float rect[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    Handle model = GrBuildQuadModel(rect, 1, 0, material);
    // Closed before the model is checked, so the material handle is released on both paths.
    HandleClose(material);
    if (!model) return;
    // The quad's 0..1 texture coordinates onto the cell's rectangle.
    const float r0[4] = {coords.extent.x, 0, 0, coords.origin.x}, r1[4] = {0, coords.extent.y, 0, coords.origin.y},
                r2[4] = {0, 0, 1, 0};
    CompassTexRows(model, 0, r0, r1, r2, 1);
    GrModelSetTag(model, FRAME_MODEL_TAG);
    GrModelSetLayer(model, FRAME_MODEL_LAYER);
    f.model = model;
}

// Needed after a flag or ping model is created or released, because CompassCanvasAddContent hands
// the frame its models. Strokes do without it: their model stays and just its vertices change.
void Redraw(CompassCanvas* c) {
    if (c->frame) FrameInvalidate(c->frame);
}

// The caller owns the returned handle. A ping keeps it to stop the sound when it ends, a flag
// releases it at once.
Handle PlayFileSound(uint32_t file, bool ui) {
    char16_t name[4];
    FileNameFromId(file, name);
    return ui ? UiSoundPlay(name, 0) : SndPlay(name, 0);
}
}  // namespace

// ---------------------------------------------------------------- life
CompassCanvas* CompassCanvasCreate(FrameId frame, const CompassRect& rect, Handle flagImages) {
    auto* c = new CompassCanvas;
    c->frame = frame;
    c->rect = rect;
    if (flagImages) c->flagImages = HandleDuplicate(flagImages);
    // Both clocks start at the present time, otherwise the first update would see the whole tick
    // count as elapsed time.
    c->lastUpdateMs = TimeGetMs();
    c->lastPointMs = c->lastUpdateMs;
    c->ribbon = GrDynasetCreate(kRibbonFvf, 0);
    if (Handle m = CompassMaterial(kRibbonTexture, 16, 4, 482, COMPASS_MATERIAL_FLAGS, 4); m && c->ribbon) {
        c->ribbonModel = GrModelCreate(1, &c->ribbon, &m, nullptr, nullptr);
        if (c->ribbonModel) {
            GrModelSetTag(c->ribbonModel, FRAME_MODEL_TAG);
            GrModelSetLayer(c->ribbonModel, FRAME_MODEL_LAYER);
        }
        HandleClose(m);
    }
    c->pingIconMaterial = CompassMaterial(kPingTexture, 32, 4, 410, COMPASS_MATERIAL_FLAGS, 0);
    c->pingWaveMaterial = CompassMaterial(kWaveTexture, 32, 4, 2458, COMPASS_MATERIAL_FLAGS, 0);
    CompassCanvasSetRect(c, rect);
    // The flags the character client already holds: all heroes' and each
    // active hero's.
    uint32_t all[4];
    // The first two words are the bits of the x and y floats and the third is the plane, hence the
    // reinterpreted view of the same array.
    CharCliGetServerMapPoint(all);
    const float* allXY = reinterpret_cast<const float*>(all);
    if (IsSet(allXY[0]) || IsSet(allXY[1]) || all[2]) {
        BuildFlag(c, COMPASS_SLOT_ALL, false);
        c->flags[0].set = true;
        c->flags[0].x = allXY[0], c->flags[0].y = allXY[1];
    }
    uint32_t cursor = 0;
    // Slots number the active heroes in the order of enumeration, so the slot advances for heroes
    // without a flag too. If just the third hero has one, it must land in slot 3.
    uint32_t slot = 1;
    while (const CharCliHeroRecord* h = CharCliHeroEnumActive(&cursor)) {
        if (slot >= COMPASS_SLOTS) break;
        if (IsSet(h->x) || IsSet(h->y) || h->plane) {
            BuildFlag(c, slot, false);
            c->flags[slot].set = true;
            c->flags[slot].x = h->x, c->flags[slot].y = h->y;
        }
        ++slot;
    }
    return c;
}

namespace {
void ClosePing(CompassPing& p) {
    CompassRelease(&p.icon);
    CompassRelease(&p.wave);
    // Stopped before the handle is released, as the handle is what names the sound to stop.
    if (p.sound) {
        SndStop(p.sound, 0);
        CompassRelease(&p.sound);
    }
}

// Own strokes, sender 0, give their id back to the pool; ids of other senders were never taken
// from it. The erase shifts later strokes, so pointers and indexes found earlier no longer hold.
void DeleteStroke(CompassCanvas* c, size_t index) {
    const CompassStroke& s = c->strokes[index];
    if (s.sender == 0) c->freeIds.push_back(s.id);
    c->strokes.erase(c->strokes.begin() + long(index));
}

// Ids are unique per sender only, so both values are compared. The pointer holds until a stroke is
// added or removed.
CompassStroke* FindStroke(CompassCanvas* c, uint32_t sender, uint32_t id, size_t* index = nullptr) {
    for (size_t i = 0; i < c->strokes.size(); ++i)
        if (c->strokes[i].sender == sender && c->strokes[i].id == id) {
            if (index) *index = i;
            return &c->strokes[i];
        }
    return nullptr;
}
}  // namespace

void CompassCanvasDestroy(CompassCanvas* c) {
    if (!c) return;
    for (CompassFlag& f : c->flags) CompassRelease(&f.model);
    for (CompassPing& p : c->pings) ClosePing(p);
    CompassRelease(&c->ribbonModel);
    CompassRelease(&c->ribbon);
    CompassRelease(&c->pingIconMaterial);
    CompassRelease(&c->pingWaveMaterial);
    CompassRelease(&c->flagImages);
    delete c;
}

// Stores the square; flags, ping icons and strokes are placed by it on the next update.
void CompassCanvasSetRect(CompassCanvas* c, const CompassRect& rect) {
    c->rect = rect;
}

// The wave goes in before its icon.
void CompassCanvasAddContent(CompassCanvas* c, FrameId frame) {
    if (c->ribbonModel) FrameAddModels(frame, 1, &c->ribbonModel, 4);
    for (const CompassPing& p : c->pings) {
        if (p.wave) FrameAddModels(frame, 1, &p.wave, 8);
        if (p.icon) FrameAddModels(frame, 1, &p.icon, 8);
    }
    for (const CompassFlag& f : c->flags)
        if (f.model) FrameAddModels(frame, 1, &f.model, 8);
}

bool CompassCanvasHitTest(const CompassCanvas* c, CompassVec p) {
    // Measured as a share of the square's sides, so points in the corners outside the disc miss.
    const float u = (p.y - c->rect.y0) / c->rect.Height() - 0.5f, v = p.x / c->rect.Width() - 0.5f;
    return u * u + v * v < COMPASS_DISC_RADIUS_SQ;
}

// ---------------------------------------------------------------- own strokes
namespace {
void Queue(CompassCanvas* c, const CompassStrokePoint& p) {
    int32_t x, y;
    CompassCanvasWorldToMapUnits({p.x, p.y}, &x, &y);
    c->outgoing.push_back(x);
    c->outgoing.push_back(y);
}
uint32_t Pending(const CompassCanvas* c) { return uint32_t(c->outgoing.size() / 2); }

// Sends the queue in pieces of up to 16 points: 20 points go out as 16 and then 4. All pieces
// carry ownId, which holds because CompassCanvasMouse starts no new stroke while points are still
// queued.
void Flush(CompassCanvas* c) {
    for (size_t at = 0; at < c->outgoing.size();) {
        const uint32_t n = std::min<uint32_t>(kMaxSendPoints, uint32_t((c->outgoing.size() - at) / 2));
        CharCliSendCompassDrawing(c->ownId, n, reinterpret_cast<const uint32_t*>(c->outgoing.data() + at));
        at += 2 * n;
    }
    c->outgoing.clear();
}
}  // namespace

// Mode 1 places the armed slot's flag under the point, if that is on the disc; other modes start
// an own stroke there.
void CompassCanvasMouse(CompassCanvas* c, CompassVec p, FrameId frame, uint32_t mode) {
    if (mode == 1) {
        const uint32_t slot = ArmedSlot(frame);
        if (slot >= COMPASS_SLOTS || !CompassCanvasHitTest(c, p)) return;
        const CompassVec w = CompassCanvasRadarToWorld(c->rect, p);
        CompassSendFlag(slot, w.x, w.y, 0);
        return;
    }
    // Flush sends everything under the current ownId, so a new stroke now would claim the points
    // left over from the previous one.
    if (!c->outgoing.empty()) return;
    uint32_t id;
    if (!c->freeIds.empty()) {
        id = c->freeIds.front();
        c->freeIds.pop_front();
    } else {
        id = c->nextId++;
    }
    const CompassVec w = CompassCanvasRadarToWorld(c->rect, p);
    // Two equal points: the first stays as the start and the second follows the cursor. Sender 0
    // marks the stroke as the player's own.
    c->strokes.push_back({0, id, COMPASS_COLOR_STROKE, {{0, 0, w.x, w.y}, {0, 0, w.x, w.y}}});
    c->ownId = id;
    c->lastPointMs = TimeGetMs();
    c->drawing = true;
}

void CompassCanvasExtendStroke(CompassCanvas* c, CompassVec p) {
    if (!c->drawing) return;
    CompassStroke* s = FindStroke(c, 0, c->ownId);
    // The stroke can be gone while the button is still held, since UpdateStrokes deletes it once
    // its last point is too old.
    if (!s) return;
    const CompassVec w = CompassCanvasRadarToWorld(c->rect, p);
    const uint32_t now = TimeGetMs();
    // The unsigned difference stays right when the millisecond clock wraps round.
    if (now - c->lastPointMs > kPointSpacingMs) {
        c->lastPointMs = now;
        // The start point is queued just ahead of the first extension. A plain click therefore
        // leaves it unqueued, and CompassCanvasEndStroke recognises the click by its single
        // pending point.
        if (c->outgoing.empty() && s->points.size() == 2) Queue(c, s->points[0]);
        s->points.push_back({0, 0, w.x, w.y});
        Queue(c, s->points.back());
    } else {
        // Between spaced points the tip slides with the cursor and nothing is queued.
        // CompassCanvasEndStroke queues its final place.
        s->points.back().x = w.x;
        s->points.back().y = w.y;
    }
}

void CompassCanvasEndStroke(CompassCanvas* c, CompassVec p) {
    if (!c->drawing) return;
    c->drawing = false;
    size_t index = 0;
    CompassStroke* s = FindStroke(c, 0, c->ownId, &index);
    if (!s) return;
    const CompassVec w = CompassCanvasRadarToWorld(c->rect, p);
    CompassStrokePoint& last = s->points.back();
    last = {0, last.age, w.x, w.y};
    Queue(c, last);
    // A click, or a move too short to add a point, becomes a ping here and the stroke is dropped.
    // Its one point stays queued and still goes out, and the receiving side turns such a one-point
    // stroke into a ping as well.
    if (s->points.size() <= 2 && Pending(c) == 1) {
        CompassCanvasPingPoint(c, w, COMPASS_COLOR_PING);
        DeleteStroke(c, index);
    }
}

// ---------------------------------------------------------------- others' strokes
void CompassCanvasRemoteStroke(CompassCanvas* c, uint32_t sender, uint32_t strokeId, uint32_t count,
                               const int32_t* pairs) {
    if (!count) return;
    CompassStroke* s = FindStroke(c, sender, strokeId);
    if (!s) {
        // One point of an unknown stroke is a click and becomes a ping. One point of a stroke
        // already known extends it.
        if (count == 1) {
            CompassCanvasPingPoint(c, CompassCanvasMapUnitsToWorld(pairs[0], pairs[1]), COMPASS_COLOR_PING);
            return;
        }
        c->strokes.push_back({sender, strokeId, COMPASS_COLOR_STROKE, {}});
        s = &c->strokes.back();
    }
    const uint32_t now = TimeGetMs();
    for (uint32_t i = 0; i < count; ++i) {
        const CompassVec w = CompassCanvasMapUnitsToWorld(pairs[2 * i], pairs[2 * i + 1]);
        // A batch arrives at once but was drawn over time, so its points get stamps 25 ms apart.
        // Ten points are stamped 25 to 250 ms ahead, and UpdateStrokes keeps each hidden until
        // shortly before its time, so the line grows as it was drawn.
        s->points.push_back({now + kPointSpacingMs * (i + 1), 0, w.x, w.y});
    }
}

// Replaces the previous route. A count of 0 removes it, since a stroke without points is deleted
// on the next update. Route points age like any others, so the line fades out within five seconds
// unless it is sent again.
void CompassCanvasRouteLine(CompassCanvas* c, uint32_t count, const CompassVec* world) {
    size_t index = 0;
    if (FindStroke(c, kRouteSender, kRouteSender, &index)) DeleteStroke(c, index);
    CompassStroke s{kRouteSender, kRouteSender, COMPASS_COLOR_ROUTE, {}};
    const uint32_t now = TimeGetMs();
    for (uint32_t i = 0; i < count; ++i) s.points.push_back({now, 0, world[i].x, world[i].y});
    c->strokes.push_back(std::move(s));
}

// ---------------------------------------------------------------- pings
namespace {
void AddPing(CompassCanvas* c, uint32_t agent, CompassVec at, uint32_t colour) {
    // When the list is full the new ping is dropped and the running ones stay.
    if (c->pings.size() >= COMPASS_MAX_PINGS) return;
    CompassPing p{0, agent, colour, nullptr, nullptr, nullptr, at.x, at.y, agent ? 1u : 0u};
    p.icon = CompassQuad(-0.5f, -0.5f, 0.5f, 0.5f, c->pingIconMaterial);
    if (c->pingWaveMaterial) {
        const float w = c->rect.Width(), h = c->rect.Height();
        // The disc covers the whole radar rather than the ping's surroundings. The wave is moved
        // and scaled by its texture transform in UpdatePings, so the disc itself clips it at the
        // edge.
        p.wave = GrBuildDiscModel(Vec3{w / 2, h / 2, 0}, 16, COMPASS_DISC_RADIUS * std::min(w, h), 1,
                                  c->pingWaveMaterial);
        if (p.wave) {
            GrModelSetTag(p.wave, FRAME_MODEL_TAG);
            GrModelSetLayer(p.wave, FRAME_MODEL_LAYER);
        }
    }
    // A radar that is not enabled still shows the ping later but plays no sound for it.
    if (c->frame && FrameIsEnabledInTree(c->frame)) p.sound = PlayFileSound(kPingSound, false);
    c->pings.push_back(p);
    Redraw(c);
}
}  // namespace

void CompassCanvasPingPoint(CompassCanvas* c, CompassVec world, uint32_t colour) { AddPing(c, 0, world, colour); }

// The agent must be valid before its position is read. UpdatePings then follows it and ends the
// ping when it goes away.
void CompassCanvasPingAgent(CompassCanvas* c, uint32_t agent, uint32_t colour) {
    if (!agent || !AvIsAgentValid(agent)) return;
    CompassVec at{};
    AgGetAgentPosition2d(agent, &at.x, &at.y);
    AddPing(c, agent, at, colour);
}

void CompassCanvasRemotePing(CompassCanvas* c, int32_t x, int32_t y, uint32_t colour) {
    CompassCanvasPingPoint(c, CompassCanvasMapUnitsToWorld(x, y), colour);
}

namespace {
void UpdatePings(CompassCanvas* c, float dt) {
    bool removed = false;
    for (size_t i = 0; i < c->pings.size();) {
        CompassPing& p = c->pings[i];
        p.age += dt;
        if (p.age > kPingLife || (p.kind == 1 && !AvIsAgentValid(p.agent))) {
            ClosePing(p);
            // The last ping fills the gap and i stays put, so the one moved here is handled in
            // this same pass.
            p = c->pings.back();
            c->pings.pop_back();
            removed = true;
            continue;
        }
        float factor = 1;
        if (p.kind == 1) {
            AgGetAgentPosition2d(p.agent, &p.x, &p.y);
            // Halves the wave of an agent's ping, as the texture is scaled by factor / l.
            factor = 2;
        }
        // Position within the current one-second pulse, 0 to 1. The wave fades with 1 - e * e: at
        // age 1.5 e is 0.5, and an alpha of 255 becomes 191.
        const float e = std::fmod(p.age, 1.0f);
        const uint32_t alpha = p.colour >> 24;
        CompassColor(p.wave, (p.colour & 0xFFFFFFu) | uint32_t(std::floor(float(alpha) * (1 - e * e))) << 24);
        // Size of the wave: the first pulse grows to full size, later ones to 0.4 of it. At age
        // 1.5 it is 0.2, so the texture is scaled by 5. The lower bound prevents a division by
        // zero at the start of a pulse.
        const float l = std::max(0.001f, p.age > 1 ? e * 0.4f : e);
        const float dx = c->orientation.x, dy = c->orientation.y;
        // The ping's place in the rotated view. Shifting texture coordinates moves the picture the
        // other way, so x has the opposite sign to that in CompassCanvasWorldToRadar.
        const float ox = (p.y - c->centre.y) * dx / COMPASS_RANGE - (p.x - c->centre.x) * dy / COMPASS_RANGE;
        const float oy = (p.x - c->centre.x) * dx / COMPASS_RANGE + (p.y - c->centre.y) * dy / COMPASS_RANGE;
        if (p.wave) {
            GrTransPush(GR_STACK_TEXTURE);
            // Starts from identity so that nothing already on the stack mixes in. The scale stands
            // between two shifts by half a texture, which makes the wave grow from its centre and
            // not from a corner.
            GrTransIdentity(GR_STACK_TEXTURE);
            GrTransTranslate(GR_STACK_TEXTURE, Vec3{0.5f, 0.5f, 0});
            GrTransScale(GR_STACK_TEXTURE, factor / l);
            GrTransTranslate(GR_STACK_TEXTURE, Vec3{-0.5f, -0.5f, 0});
            GrTransTranslate(GR_STACK_TEXTURE, Vec3{0.5f * ox, 0.5f * oy, 0});
            GrModelSetTexTransform(p.wave, 0);
            GrTransPop(GR_STACK_TEXTURE, 1);
        }
        CompassVec r{};
        // A ping beyond the radar's range is shown on the edge, in its true direction.
        if (!CompassCanvasWorldToRadar(c->rect, {p.x, p.y}, c->centre, c->orientation, COMPASS_DRAW_RADIUS, &r))
            r = CompassCanvasClampToCircle(c->rect, r, COMPASS_DRAW_RADIUS);
        CompassPlace(c->frame, p.icon, r.x, r.y + c->rect.y0, kPingIconScale);
        CompassPlace(c->frame, p.wave, 0, c->rect.y0, 1);
        uint32_t iconAlpha = alpha;
        // The icon stays steady for two seconds and fades during the third: at age 2.5 it has 0.75
        // of its alpha.
        if (p.age > 2) iconAlpha = uint32_t(std::floor(float(alpha) * (1 - e * e)));
        CompassColor(p.icon, (p.colour & 0xFFFFFFu) | iconAlpha << 24);
        ++i;
    }
    if (removed) Redraw(c);
}

void UpdateFlags(CompassCanvas* c) {
    // An eighth of the shorter side, so 32 on a square of 256.
    const float s = std::min(c->rect.Width(), c->rect.Height()) / 8;
    for (CompassFlag& f : c->flags) {
        if (!f.model) continue;
        CompassVec r{};
        if (!CompassCanvasWorldToRadar(c->rect, {f.x, f.y}, c->centre, c->orientation, COMPASS_DISC_RADIUS, &r))
            r = CompassCanvasClampToCircle(c->rect, r, COMPASS_DISC_RADIUS);
        CompassPlace(c->frame, f.model, r.x, r.y + c->rect.y0, s);
    }
}

void UpdateFlush(CompassCanvas* c, uint32_t elapsed) {
    if (elapsed < c->flushMs) {
        c->flushMs -= elapsed;
        return;
    }
    // Carries the overrun into the next period so the rhythm is kept. With 100 ms left and 400
    // elapsed, 300 are over, 300 % 250 = 50, and the next flush is due in 200. Several missed
    // periods still cause a single flush.
    c->flushMs = kFlushMs - (elapsed - c->flushMs) % kFlushMs;
    if (!c->outgoing.empty()) Flush(c);
}

// ---------------------------------------------------------------- ribbon
struct Spline {
    // A Catmull-Rom segment that runs from p1 at t = 0 to p2 at t = 1; p0 and p3 just shape the
    // tangents. Neighbouring segments share their tangent, so the line has no kinks at the points.
    CompassVec p0, p1, p2, p3;
    CompassVec At(float t) const {
        const float t2 = t * t, t3 = t2 * t;
        const auto f = [&](float a, float b, float c, float d) {
            return 0.5f * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (3 * b - a - 3 * c + d) * t3);
        };
        return {f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)};
    }
    // Derivative of At: (p2 - p0) / 2 at t = 0 and (p3 - p1) / 2 at t = 1.
    CompassVec Slope(float t) const {
        const float t2 = t * t;
        const auto f = [&](float a, float b, float c, float d) {
            return 0.5f * ((c - a) + 2 * (2 * a - 5 * b + 4 * c - d) * t + 3 * (3 * b - a - 3 * c + d) * t2);
        };
        return {f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)};
    }
};

void BuildRibbon(CompassCanvas* c) {
    c->vertices.clear();
    c->indices.clear();
    const float w = c->rect.Width(), h = c->rect.Height();
    const CompassVec mid{w / 2, h / 2};
    const float limit = COMPASS_DRAW_RADIUS * w;
    size_t first = 0;
    for (size_t s = 0; s < c->drawnCounts.size(); ++s) {
        // At least 2, because UpdateStrokes leaves out strokes with a single point. P[m - 2] below
        // depends on it.
        const uint32_t m = c->drawnCounts[s];
        const CompassVec* P = &c->radar[first];
        const float* A = &c->alphas[first];
        CompassVec prev{0, 0};
        bool       havePrev = false;
        const auto emit = [&](CompassVec at, CompassVec dir, uint32_t colour, float v) {
            const float n = std::sqrt(dir.x * dir.x + dir.y * dir.y);
            // Coinciding points have no slope, as at the start of an own stroke with its two equal
            // points. The previous direction is used then, or the x axis if there is none.
            if (n > 0) dir = {dir.x / n, dir.y / n};
            else dir = havePrev ? prev : CompassVec{1, 0};
            // After a turn of more than 90 degrees the left and right edges would change places
            // and the strip would cross itself, so the direction is flipped.
            if (havePrev && dir.x * prev.x + dir.y * prev.y < 0) dir = {-dir.x, -dir.y};
            prev = dir;
            havePrev = true;
            const CompassVec o{-dir.y * kHalfWidth, dir.x * kHalfWidth};
            const uint32_t k = uint32_t(c->vertices.size());
            c->vertices.push_back({at.x - o.x, at.y - o.y, 0, colour, 0, v});
            c->vertices.push_back({at.x + o.x, at.y + o.y, 0, colour, 0.5f, v});
            return k;
        };
        const uint32_t base = uint32_t(c->vertices.size());
        for (uint32_t i = 0; i < m; ++i) {
            const uint32_t alphaByte = uint32_t(std::floor(A[i] * 255.0f));
            const uint32_t colour = (c->drawnColours[s] & 0xFFFFFFu) | alphaByte << 24;
            // Beyond the ends the end points are repeated, which keeps the indexes in range and
            // gives the outer segments a tangent.
            const Spline seg{P[i == 0 ? 0 : i - 1], P[i], P[std::min(i + 1, m - 1)], P[std::min(i + 2, m - 1)]};
            // The texture's start and end rows go to the two tips, and the row between them to the
            // rest of the line.
            const float v = i == 0 ? 0.0f : i == m - 1 ? 0.5f : 0.25f;
            if (i == m - 1) {
                // No segment starts at the last point, so its direction comes from the end of the
                // segment before.
                const Spline last{P[m >= 3 ? m - 3 : 0], P[m - 2], P[m - 1], P[m - 1]};
                emit(P[i], last.Slope(1), colour, v);
                break;
            }
            emit(P[i], seg.Slope(0), colour, v);
            // Three samples between points make 4 * (m - 1) + 1 in all: 3 points give 9 samples,
            // 18 vertices and 8 quads.
            for (float t : {0.25f, 0.5f, 0.75f}) {
                CompassVec at = seg.At(t);
                const float dx = at.x - mid.x, dy = at.y - mid.y, d = std::sqrt(dx * dx + dy * dy);
                // The points lie within the circle, but the curve between them can bulge past it
                // and is pulled back.
                if (d > limit) at = {mid.x + dx / d * limit, mid.y + dy / d * limit};
                emit(at, seg.Slope(t), colour, 0.25f);
            }
        }
        const uint32_t samples = (uint32_t(c->vertices.size()) - base) / 2;
        for (uint32_t q = 0; q + 1 < samples; ++q) {
            const uint16_t k = uint16_t(base + 2 * q);
            // Two triangles join the vertex pair of this sample to the next pair. Stopping at
            // samples - 1 keeps separate strokes unconnected.
            for (uint16_t i : {k, uint16_t(k + 2), uint16_t(k + 1), uint16_t(k + 1), uint16_t(k + 2), uint16_t(k + 3)})
                c->indices.push_back(i);
        }
        first += m;
    }
    if (!c->ribbon) return;
    const bool any = !c->vertices.empty();
    const float lo[3] = {0, 0, 0}, hi[3] = {any ? 256.0f : 0, any ? 256.0f : 0, any ? 256.0f : 0};
    // Set even when empty, otherwise the last stroke would stay in the model after it has expired.
    GrDynasetSetVertices(c->ribbon, uint32_t(c->vertices.size()), c->vertices.data(), lo, hi);
    GrDynasetSetIndices(c->ribbon, uint32_t(c->indices.size()), c->indices.data());
}

void UpdateStrokes(CompassCanvas* c, float dt, uint32_t now) {
    c->radar.clear();
    c->alphas.clear();
    c->drawnColours.clear();
    c->drawnCounts.clear();
    for (size_t si = 0; si < c->strokes.size();) {
        CompassStroke& s = c->strokes[si];
        uint32_t drawn = 0;
        for (size_t i = 0; i < s.points.size();) {
            CompassStrokePoint& p = s.points[i];
            p.age += dt;
            if (p.age > kStrokeLife) {
                s.points.erase(s.points.begin() + long(i));
                continue;
            }
            CompassVec r{};
            if (!CompassCanvasWorldToRadar(c->rect, {p.x, p.y}, c->centre, c->orientation, COMPASS_DRAW_RADIUS, &r))
                r = CompassCanvasClampToCircle(c->rect, r, COMPASS_DRAW_RADIUS);
            float alpha;
            // A received point fades in over the 25 ms before its stamp: 10 ms ahead gives 1 - 0.4
            // = 0.6, and more than 25 ms ahead is negative and cut to 0. The signed difference
            // copes with clock wrap. Own points have stamp 0, which can look like the future to a
            // large clock value, hence the sender test.
            if (int32_t(p.stamp - now) > 0 && s.sender != 0) alpha = 1 - float(p.stamp - now) * 0.04f;
            else alpha = 1 - (p.age * 0.2f) * (p.age * 0.2f);
            c->radar.push_back(r);
            c->alphas.push_back(std::max(alpha, 0.0f));
            ++drawn;
            ++i;
        }
        if (s.points.empty()) {
            // si stays put, because the next stroke has moved into this place.
            DeleteStroke(c, si);
            continue;
        }
        if (drawn == 1) {
            // One point makes no line, so its entries are taken back to keep radar and alphas in
            // step with drawnCounts. The stroke itself stays, as more points may follow.
            c->radar.pop_back();
            c->alphas.pop_back();
        } else {
            c->drawnColours.push_back(s.colour);
            c->drawnCounts.push_back(drawn);
        }
        ++si;
    }
    BuildRibbon(c);
}
}  // namespace

void CompassCanvasUpdate(CompassCanvas* c, CompassVec centre, CompassVec orientation) {
    const uint32_t now = TimeGetMs();
    const uint32_t elapsed = now - c->lastUpdateMs;
    c->lastUpdateMs = now;
    const float dt = float(elapsed) * 0.001f;
    // Stored before the steps below, which all project with these fields.
    c->centre = centre;
    c->orientation = orientation;
    // Ribbon vertices are relative to the square, so the model as a whole is moved by y0.
    CompassPlace(c->frame, c->ribbonModel, 0, c->rect.y0, 1);
    UpdatePings(c, dt);
    UpdateFlags(c);
    UpdateFlush(c, elapsed);
    UpdateStrokes(c, dt, now);
}

// ---------------------------------------------------------------- flags
void CompassCanvasFlagFromView(CompassCanvas* c, FrameId frame, CompassVec viewPoint) {
    (void)c;
    const uint32_t slot = ArmedSlot(frame);
    if (slot >= COMPASS_SLOTS) return;
    Vec3 nearPoint, farPoint;
    // The point on the near and the far plane give the line of sight through the view point.
    GrTransUnprojectPoint(&nearPoint, false, viewPoint.x, viewPoint.y);
    GrTransUnprojectPoint(&farPoint, true, viewPoint.x, viewPoint.y);
    Vec3 dir{farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z};
    const float n = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (!(n > 0)) return;
    constexpr float kReach = 25000.0f;
    // The ray is 25000 units long, whatever the distance between the two planes.
    dir = {dir.x / n * kReach, dir.y / n * kReach, dir.z / n * kReach};
    Vec3     hit{};
    uint32_t plane = 0;
    // A ray that meets nothing sends nothing. On a hit the plane goes along, while points taken
    // from the radar or a map are sent with plane 0.
    if (!MapRayCast(nearPoint, dir, &hit, &plane)) return;
    CompassSendFlag(slot, hit.x, hit.y, plane);
}

void CompassCanvasFlagFromMap(CompassCanvas* c, FrameId frame, CompassVec world) {
    (void)c;
    const uint32_t slot = ArmedSlot(frame);
    if (slot >= COMPASS_SLOTS) return;
    CompassSendFlag(slot, world.x, world.y, 0);
}

// COMPASS_SLOT_NONE clears all slots, any other value just its own. Only the request is sent, and
// the model stays until CompassCanvasSetFlagFromServer handles the slot.
void CompassCanvasClearFlag(CompassCanvas* c, FrameId frame, uint32_t slot) {
    (void)c;
    ASSERT_AT(slot <= COMPASS_SLOTS, kSource, 700);
    for (uint32_t s = 0; s < COMPASS_SLOTS; ++s) {
        if (slot != COMPASS_SLOT_NONE && s != slot) continue;
        if (HasFlag(frame, s)) CompassSendFlag(s, kUnset, kUnset, 0);
    }
}

void CompassCanvasSetFlagFromServer(CompassCanvas* c, FrameId frame, uint32_t agent, const float point[2],
                                    uint32_t plane, bool onMarker) {
    (void)frame;
    const uint32_t slot = SlotOfAgent(agent);
    if (slot >= COMPASS_SLOTS) return;
    CompassFlag& f = c->flags[slot];
    // The flag is cleared only if both coordinates are unset and the plane is 0; anything else
    // places or moves it.
    if (IsSet(point[0]) || IsSet(point[1]) || plane) {
        BuildFlag(c, slot, onMarker);
        Handle sound = PlayFileSound(kFlagSound, true);
        CompassRelease(&sound);
        f.set = true;
        f.x = point[0], f.y = point[1];
        AvFlagSet(slot, PathPoint{point[0], point[1], plane, 0});
    } else {
        AvFlagClear(slot);
        f.set = false;
        // Releasing also nulls the need for a rebuild check: with no model left, BuildFlag makes a
        // new one when the slot is next flagged.
        CompassRelease(&f.model);
    }
    Redraw(c);
}

// ---------------------------------------------------------------- inspection
const std::vector<CompassStroke>& CompassCanvasStrokes(const CompassCanvas* c) { return c->strokes; }
const std::vector<CompassPing>&   CompassCanvasPings(const CompassCanvas* c) { return c->pings; }
const CompassFlag& CompassCanvasFlag(const CompassCanvas* c, uint32_t slot) {
    ASSERT_AT(slot < COMPASS_SLOTS, kSource, 800);
    return c->flags[slot];
}
uint32_t CompassCanvasPendingPoints(const CompassCanvas* c) { return Pending(c); }
// The reference shows the canvas's own scratch buffer, whose contents are replaced by the next
// update. indexCount may be null.
const std::vector<CompassRibbonVertex>& CompassCanvasRibbon(const CompassCanvas* c, uint32_t* indexCount) {
    if (indexCount) *indexCount = uint32_t(c->indices.size());
    return c->vertices;
}
