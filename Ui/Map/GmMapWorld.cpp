/*
 * Runs the full world map screen, which shows a whole world row or a part of it at one pixel per
 * map unit and animates between the two. GmMapWorldProc finds the screen by its frame and
 * GmMapWorldHandle sends each message to the mouse, timer, layout or notification code. A state
 * field decides what the mouse does, and Update advances the spring and the transition before a
 * frame is drawn. MapZoomView holds the camera and caches its rectangle; changes to it must clear
 * the valid flag and then be passed on to the tile view.
 */
#include "Ui/Map/GmMapWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Const/ConstWorld.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/Map.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Map/GmMapHelpers.h"

namespace {

// Stands for a point that is not known: a pointer not yet seen over the screen, or a quest without
// a location.
constexpr float    kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kTimerTravel = 0, kTimerZoomOut = 1;
constexpr float    kHoldSeconds = 0.2f, kTravelSeconds = 0.5f;
constexpr float    kSteps = 2.5f;  // transition progress a second: 0.4 s each
// 5000 game units at 96 to a map unit. An exploration notice refreshes the square reaching this
// far from the player on each side.
constexpr float    kExploredReach = 52.083332f;
constexpr uint32_t kMouseMask = FRAME_MOUSE_LEFT | FRAME_MOUSE_MIDDLE | FRAME_MOUSE_HOVER;
constexpr uint32_t kNotifyExplored = 0x1000008D, kNotifyTerritory = 0x100000CA;
// The data of these codes points to the quest's id followed by its point as two floats, which is
// how Notify reads it.
constexpr uint32_t kQuestRecords[] = {0x10000148, 0x1000014B, 0x1000014D};
constexpr uint32_t kQuestCleared = 0x1000014A, kQuestRemoved = 0x1000014C;
constexpr uint32_t kNotifications[] = {kNotifyExplored, 0x100000C8, 0x100000C9, 0x100000D8, kNotifyTerritory,
                                       0x10000148, kQuestCleared, 0x1000014B, 0x1000014D, kQuestRemoved};
constexpr uint32_t kFlagPartOfMap = 0x8000000, kFlagHidden = 0x10000, kMapTypeGuildHall = 4;
constexpr uint32_t kKeyPing = 84, kModCtrl = 2, kModShift = 4;
constexpr FrameSize kButtonSize{120, 24};

// The last player point any screen knew.
GmMapPoint s_lastPlayer{0, 0};

// Finds the screen of a frame, for GmMapWorldGet and through it the window procedure. The entries
// do not own the screens; Destroy erases the entry and deletes the object.
std::unordered_map<FrameId, CMapWorld*>& Screens() {
    static std::unordered_map<FrameId, CMapWorld*> screens;
    return screens;
}

// Eases a progress of 0..1 with no speed at either end: 0.25 gives 0.15625, 0.5 gives 0.5. Outside
// that range it turns back, so callers handle a progress of 1 or more themselves.
float Smooth(float t) { return t * t * (3 - 2 * t); }

// A rectangle whose edges coincide, as for a map known only by its point, counts as empty too.
bool Empty(const int32_t r[4]) { return !(r[0] < r[2] && r[1] < r[3]); }

const MissionDef* CurrentMission() {
    const uint32_t map = MsCliGetMapId();
    return map < MISSION_MAP_COUNT ? ConstMissionGet(map) : nullptr;
}

void RectWords(const CMapWorld* w, uint32_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = uint32_t(w->mapRect[i]);
}

void SetCursor(CMapWorld* w, uint32_t file, int32_t hot) {
    char16_t name[4];
    FileNameFromId(file, name);
    FrameSetCursorFile(w->frame, name, hot, hot);
}

void FollowView(CMapWorld* w) {
    // Sets the view rectangle as well as the draw rectangle. SetBlend sets only the draw
    // rectangle, because during a zoom in the view rectangle already lies at the destination.
    const float* r = MapZoomViewRect(&w->zoom);
    GmMapTileViewSetViewRect(&w->tiles, r);
    GmMapTileViewSetDrawRect(&w->tiles, r);
}

void SetBlend(CMapWorld* w, float blend) {
    // The blend must be stored first: it invalidates the cached rectangle that the marker scale
    // and draw rectangle are taken from.
    MapZoomViewSetBlend(&w->zoom, blend);
    GmMapTileViewSetZoomBlend(&w->tiles, blend);
    const float* r = MapZoomViewRect(&w->zoom);
    // The scale is map units per pixel, capped at 1: 500 units across 1000 pixels give 0.5, and
    // 4000 units give 1.
    GmMapTileViewSetMarkerScale(&w->tiles, std::min((r[2] - r[0]) / w->zoom.frame[0], 1.0f));
    GmMapTileViewSetDrawRect(&w->tiles, r);
}

// The quest's markers: on the current map (or none) the quest's point; on
// another map the point seen from here and that map's label point.
void SetQuest(CMapWorld* w, uint32_t quest, const float point[2], uint32_t map) {
    uint32_t rect[4];
    RectWords(w, rect);
    GmMapPoint p{point[0], point[1]};
    // An infinite x means the quest has no point, and it is passed on unconverted so the mark
    // survives. Other points are converted with the current map's rectangle, even when the quest
    // is on another map.
    if (p.x != kInf) p = GmMapWorldToMap(rect, point[0], point[1]);
    if (map == MsCliGetMapId() || map >= MISSION_MAP_COUNT)
        GmMapTileViewSetMarkers(&w->tiles, quest, GmMapUnsetPoint(), p);
    else
        GmMapTileViewSetMarkers(&w->tiles, quest, p, GmMapGetLocationPos(rect, map));
}

void SetActiveQuest(CMapWorld* w) {
    uint32_t quest = 0, point[4], map = MISSION_MAP_COUNT;
    if (!CharCliQuestGetActive(&quest, point, &map)) return;
    float p[2];
    // The query delivers the point as raw words; the first two hold the bits of x and y.
    std::memcpy(p, point, sizeof p);
    SetQuest(w, quest, p, map);
}

void UpdateArrow(CMapWorld* w) {
    const FrameId arrow = FrameGetChild(w->frame, GM_MAP_WORLD_CHILD_ARROW);
    if (!arrow) return;
    FramePoint at{0, 0};
    // Without a map rectangle there is no place for the arrow, and neither its position nor its
    // turn is touched.
    if (!GmMapWorldArrowPlace(w, &at)) return;
    FrameSetRect(arrow, at, FrameSize{32, 32});
    Vec3  eye{}, target{};
    float fov = 0;
    GmCamGetView(&eye, &target, &fov);
    float       x = target.x - eye.x, y = target.y - eye.y;
    // Looking straight down leaves no direction on the map, so the arrow points up rather than
    // dividing by zero.
    const float n = std::sqrt(x * x + y * y);
    if (n > 0) x /= n, y /= n;
    else x = 0, y = 1;
    CtlImgTransform t{0, {}};
    GmMapWorldArrowRows(x, y, t.rows);
    const CtlImgTransformList list{1, &t};
    FrameSendMessage(arrow, CTL_IMG_MSG_TRANSFORMS, reinterpret_cast<uintptr_t>(&list), 0);
}

void CreateArrow(CMapWorld* w) {
    const FrameId arrow = FrameCreate(w->frame, 0, GM_MAP_WORLD_CHILD_ARROW, CtlImgProc, 0, u"ImgArrow");
    if (!arrow) return;
    FrameSetLayer(arrow, 1);
    // The image control draws a material: the arrow's picture blended by its
    // alpha.
    if (const HGrMaterial m = GmMapFileMaterial(GM_MAP_WORLD_ARROW_FILE, 16, 7, 402, 0)) {
        CtlImgSetImage(arrow, m, FrameSize{32, 32}, FramePoint{1, 1}, FramePoint{0, 0});
        // The material is released here once it has been handed to the control.
        HandleClose(m);
    }
    FrameEnable(arrow, !Empty(w->mapRect));
    UpdateArrow(w);
}

// The caption: the map the player is on (observers and maps without a name
// get the plain title).
void CreateCaption(CMapWorld* w) {
    const FrameId caption = FrameCreate(w->frame, 0x4100, GM_MAP_WORLD_CHILD_CAPTION, CtlTextProc, 0, u"TxtCaption");
    if (!caption) return;
    FrameSetLayer(caption, 2);
    FrameSetTextStyle(caption, 8);
    const MissionDef* m = CurrentMission();
    const TextWord* const text = !MsCliIsObserving() && m && m->nameTextId
                                 ? TextEncodeIdArgs(GM_MAP_WORLD_CAPTION_TEXT, TEXT_PARAM_SEG1,
                                                    TextEncodeId(m->nameTextId), TEXT_PARAM_END)
                                 : TextEncodeId(GM_MAP_WORLD_CAPTION_OBSERVER_TEXT);
    CtlTextSetText(caption, text);
}

// The caption centred at the top, below the buttons when it would reach
// them.
void PlaceCaption(CMapWorld* w) {
    const FrameId caption = FrameGetChild(w->frame, GM_MAP_WORLD_CHILD_CAPTION);
    if (!caption) return;
    const float     fw = w->zoom.frame[0], fh = w->zoom.frame[1];
    const FrameSize s = FrameMeasure(caption, FrameSize{fw, fh});
    const float     x = (fw - s.width) / 2;
    // The caption drops below the close button when its right end would reach it. In an 800 by 600
    // frame a caption 300 by 20 ends at 550, short of 676, and sits at y 580; one 600 wide ends at
    // 700 and moves down to 552.
    const bool      below = x + s.width > fw - 4 - kButtonSize.width;
    FrameSetRect(caption, FramePoint{x, fh - s.height - (below ? 4 + kButtonSize.height : 0)}, s);
}

// Builds the screen for a new frame. The map rectangle and outsideRow must be set before the
// player's point is asked for, and that point decides whether the screen opens zoomed in or as an
// overview.
void Create(FrameMsgRecord* rec) {
    auto* w = new CMapWorld;
    w->frame = rec->frame;
    Screens()[rec->frame] = w;
    w->pressPoint[0] = w->pressPoint[1] = kInf;
    w->lastPoint[0] = w->lastPoint[1] = kInf;
    // The row of the current map (a row from the server past the table
    // reads as one without files).
    const WorldDef& def = *ConstWorldGet(MsCliGetMapContinent());
    w->row = int32_t(def.id);
    MapZoomViewInit(&w->zoom, def.id);
    GmMapTileViewCreate(&w->tiles, def.id, 1);
    FrameSetInputExempt(rec->frame, false);
    const MissionDef* m = CurrentMission();
    if (!MsCliIsObserving() && m) {
        uint32_t r[4];
        GmMapGetMapRect(MsCliGetMapId(), r);
        for (int i = 0; i < 4; ++i) w->mapRect[i] = int32_t(r[i]);
        // A map without area keeps its map point as a rectangle of no size. Empty still holds for
        // it, so the arrow stays disabled.
        if (Empty(w->mapRect) && (m->mapPoint[0] || m->mapPoint[1])) {
            w->mapRect[0] = w->mapRect[2] = int32_t(m->mapPoint[0]);
            w->mapRect[1] = w->mapRect[3] = int32_t(m->mapPoint[1]);
        }
        // The map lies wholly below the row's bounds. GmMapWorldPlayerPoint then answers with the
        // map's fixed point instead of the agent's position.
        w->outsideRow = w->mapRect[1] > int32_t(def.boundsBottom);
    }
    // Only a row more than 2048 map units wide or high has an overview to zoom out to; smaller
    // rows stay zoomed in.
    w->largeRow = def.boundsRight - def.boundsLeft > 2048 || def.boundsBottom - def.boundsTop > 2048;
    const GmMapPoint p = GmMapWorldPlayerPoint(w);
    // GmMapWorldPlayerPoint gives (0, 0) when it knows no position. Both coordinates must differ
    // from 0, so a point with just one of them near 0 also counts as unknown.
    const bool       known = std::fabs(p.x) >= 0.0001f && std::fabs(p.y) >= 0.0001f;
    if (!w->largeRow || known) {
        w->state = GM_MAP_WORLD_ZOOMED_IN;
        MapZoomViewSetBlend(&w->zoom, 1);
        const GmMapPoint middle{float(def.boundsLeft + def.boundsRight) / 2, float(def.boundsTop + def.boundsBottom) / 2};
        // A small row with an unknown player opens on the middle of its bounds. A large one in
        // that case takes the other branch and opens as an overview.
        MapZoomViewSetCenter(&w->zoom, known ? p : middle, true);
        if (w->largeRow) SetCursor(w, GM_MAP_WORLD_CURSOR_ZOOM_OUT, 11);
    } else {
        w->state = GM_MAP_WORLD_OVERVIEW;
        MapZoomViewSetBlend(&w->zoom, 0);
        SetCursor(w, GM_MAP_WORLD_CURSOR_ZOOM_IN, 11);
    }
    uint32_t rect[4];
    RectWords(w, rect);
    GmMapTileViewSetMapRect(&w->tiles, rect);
    GmMapTileViewSetShowTrail(&w->tiles, GmMapShowTrail(MsCliGetInstanceType(), m ? m->flags : 0) ? 1 : 0);
    GmMapTileViewSetPlayerPos(&w->tiles, p);
    // Passes the blend chosen above on to the tile view, together with the draw rectangle and
    // marker scale that follow from it.
    SetBlend(w, w->zoom.blend);
    SetActiveQuest(w);
    CreateArrow(w);
    CreateCaption(w);
    FrameCreate(rec->frame, 0x22100, GM_MAP_WORLD_CHILD_CLOSE, UiCtlBtnProc,
                reinterpret_cast<uintptr_t>(TextEncodeId(GM_MAP_WORLD_CLOSE_TEXT)), u"BtnClose");
    // The key is bound only where the instance has the flag; Ping tests the flag again when the
    // key arrives.
    if (MsCliTestInstanceFlag8()) FrameBindKey(rec->frame, kKeyPing, 41);
    // Stepped once a drawn frame, before the frame is drawn.
    FrameRegisterBroadcast(rec->frame, FRAME_MSG_BEFORE_RENDER);
    // The tiles draw through the frame cache's notice (message 49).
    FrameSetCacheNotice(rec->frame, true);
    for (uint32_t code : kNotifications) FrameRegisterBroadcast(rec->frame, code);
}

void Destroy(CMapWorld* w) {
    // The tile view is ended before the screen that contains it is deleted.
    GmMapTileViewDestroy(&w->tiles);
    Screens().erase(w->frame);
    delete w;
}

GmMapPoint PointerToMap(CMapWorld* w, float nx, float ny) {
    // Turns -1..1 into pixels from the bottom left corner: (0, 0) in an 800 by 600 frame is (400,
    // 300).
    const float px = (nx + 1) / 2 * w->zoom.frame[0], py = (ny + 1) / 2 * w->zoom.frame[1];
    return GmMapWorldPixelToMap(MapZoomViewRect(&w->zoom), w->zoom.frame, px, py);
}

// ------------------------------------------------------------ transitions
void StartZoomOut(CMapWorld* w) {
    w->state = GM_MAP_WORLD_ZOOMING_OUT;
    w->progress = 0;
    w->phase = 0;
}

void StartZoomIn(CMapWorld* w, GmMapPoint at) {
    w->state = GM_MAP_WORLD_ZOOMING_IN;
    w->progress = 0;
    w->phase = 2;
    // At blend 0 the rectangle depends only on the bounds, so moving the centre at once cannot be
    // seen. It gains weight as the blend rises.
    MapZoomViewSetCenter(&w->zoom, at, true);
    // The tiles around the point at zoom 1 load while the view zooms.
    const GmMapPoint c = MapZoomViewClamp(&w->zoom, at);
    const float      r[4] = {c.x - w->zoom.frame[0] / 2, c.y - w->zoom.frame[1] / 2, c.x + w->zoom.frame[0] / 2,
                             c.y + w->zoom.frame[1] / 2};
    GmMapTileViewSetViewRect(&w->tiles, r);
}

void Step(CMapWorld* w, float dt) {
    // Advances a running zoom. At 2.5 a second, progress reaches 1 after 0.4 seconds.
    w->progress += dt * kSteps;
    if (w->state == GM_MAP_WORLD_ZOOMING_IN) {
        // The phase steps are separate tests in sequence, so one long frame can pass through both
        // of them.
        if (w->progress >= 0.4f && w->phase == 2) w->phase = 1;
        if (w->progress >= 0.8f && w->phase == 1) w->phase = 0;
        if (w->progress >= 1) {
            w->state = GM_MAP_WORLD_ZOOMED_IN;
            SetCursor(w, GM_MAP_WORLD_CURSOR_ZOOM_OUT, 11);
            // The end value is set directly, because progress can overshoot: Smooth(1.2) would
            // give 0.864 and leave the view short of full zoom.
            SetBlend(w, 1);
        } else {
            SetBlend(w, Smooth(w->progress));
        }
    } else {
        if (w->progress >= 0.2f && w->phase == 0) w->phase = 1;
        if (w->progress >= 0.6f && w->phase == 1) w->phase = 2;
        if (w->progress >= 1) {
            w->state = GM_MAP_WORLD_OVERVIEW;
            SetCursor(w, GM_MAP_WORLD_CURSOR_ZOOM_IN, 11);
            SetBlend(w, 0);
        } else {
            // Zooming out runs the same curve backwards, from blend 1 to 0.
            SetBlend(w, Smooth(1 - w->progress));
        }
    }
}

void Update(CMapWorld* w, float dt) {
    const float before[2] = {w->zoom.spring.current[0], w->zoom.spring.current[1]};
    MapSpringStep(&w->zoom.spring, dt);
    if (w->zoom.spring.current[0] != before[0] || w->zoom.spring.current[1] != before[1]) {
        // The spring moved without MapZoomViewSetCenter, so the cached rectangle must be dropped
        // by hand before FollowView reads it.
        w->zoom.valid = false;
        FollowView(w);
    }
    if (w->state == GM_MAP_WORLD_ZOOMED_IN) UpdateArrow(w);
    else if (w->state == GM_MAP_WORLD_ZOOMING_IN || w->state == GM_MAP_WORLD_ZOOMING_OUT) {
        // The step comes before the arrow, which is placed with the rectangle that the new blend
        // gives.
        Step(w, dt);
        UpdateArrow(w);
    }
    GmMapTileViewSetPlayerPos(&w->tiles, GmMapWorldPlayerPoint(w));
    GmMapTileViewUpdate(&w->tiles, dt);
    // The tiles are given the frame's own alpha as opacity, so they fade along with it.
    GmMapTileViewSetOpacity(&w->tiles, std::clamp(FrameGetAlpha(w->frame), 0.0f, 1.0f));
}

// ------------------------------------------------------------ the mouse
void MouseDown(CMapWorld* w, const FrameMouseRecord& m) {
    if (w->state == GM_MAP_WORLD_ZOOMED_IN) {
        if (m.button == FRAME_BUTTON_MIDDLE) {
            w->state = GM_MAP_WORLD_PANNING;
            SetCursor(w, GM_MAP_WORLD_CURSOR_PAN, 6);
        } else if (m.button == FRAME_BUTTON_LEFT && w->largeRow) {
            // A left press is undecided at first. If the timer runs out the view zooms out, moving
            // 3 pixels turns the press into a pan, and an early release cancels it.
            FrameSetTimer(w->frame, kTimerZoomOut, kHoldSeconds);
            w->timerArmed = true;
            w->pressPoint[0] = (m.x + 1) / 2 * w->zoom.frame[0];
            w->pressPoint[1] = (m.y + 1) / 2 * w->zoom.frame[1];
        }
    } else if (w->state == GM_MAP_WORLD_OVERVIEW && m.button == FRAME_BUTTON_LEFT) {
        // In the overview a left press zooms in on the point under the pointer. Presses during a
        // transition do nothing.
        StartZoomIn(w, PointerToMap(w, m.x, m.y));
    }
}

void MouseMove(CMapWorld* w, const FrameMouseRecord& m) {
    const float px = (m.x + 1) / 2 * w->zoom.frame[0], py = (m.y + 1) / 2 * w->zoom.frame[1];
    // The first move seeds both points, so it yields no distance and cannot start or jerk a pan.
    if (w->lastPoint[0] == kInf) {
        w->lastPoint[0] = w->pressPoint[0] = px;
        w->lastPoint[1] = w->pressPoint[1] = py;
    }
    if (w->state == GM_MAP_WORLD_ZOOMED_IN && (m.held & (1u << FRAME_BUTTON_LEFT)) && w->pressPoint[0] != kInf) {
        const float dx = px - w->pressPoint[0], dy = py - w->pressPoint[1];
        // A squared distance: 9 stands for 3 pixels, so a slight tremble of the hand does not end
        // the hold.
        if (dx * dx + dy * dy >= 9) {
            if (w->timerArmed) FrameKillTimer(w->frame, kTimerZoomOut);
            w->timerArmed = false;
            // The state changes before the test below, so the move that starts the pan already
            // shifts the map.
            w->state = GM_MAP_WORLD_PANNING;
            SetCursor(w, GM_MAP_WORLD_CURSOR_PAN, 6);
        }
    }
    if (w->state == GM_MAP_WORLD_PANNING) {
        const float*     r = MapZoomViewRect(&w->zoom);
        const GmMapPoint a = GmMapWorldPixelToMap(r, w->zoom.frame, w->lastPoint[0], w->lastPoint[1]);
        const GmMapPoint b = GmMapWorldPixelToMap(r, w->zoom.frame, px, py);
        // Both positions are read with the same rectangle, and the centre moves against the
        // pointer so the ground follows it: 30 pixels to the right at zoom 1 move the centre 30
        // units left.
        MapZoomViewSetCenter(&w->zoom, {w->zoom.spring.current[0] - (b.x - a.x), w->zoom.spring.current[1] - (b.y - a.y)},
                             true);
        FollowView(w);
    }
    w->lastPoint[0] = px;
    w->lastPoint[1] = py;
}

void MouseUp(CMapWorld* w, const FrameMouseRecord& m) {
    if (w->timerArmed) FrameKillTimer(w->frame, kTimerZoomOut);
    w->timerArmed = false;
    if (w->state != GM_MAP_WORLD_PANNING) return;
    // The pan goes on while the left or middle button is still held, so letting go of one of two
    // buttons does not end it.
    if (m.held & ((1u << FRAME_BUTTON_LEFT) | (1u << FRAME_BUTTON_MIDDLE))) return;
    w->state = GM_MAP_WORLD_ZOOMED_IN;
    if (w->largeRow) SetCursor(w, GM_MAP_WORLD_CURSOR_ZOOM_OUT, 11);
    else FrameResetCursor(w->frame);
}

void Timer(CMapWorld* w, uint32_t timer) {
    // The timer is killed first, so each one acts once per arming.
    FrameKillTimer(w->frame, timer);
    if (timer == kTimerTravel) {
        if (const FrameId close = FrameGetChild(w->frame, GM_MAP_WORLD_CHILD_CLOSE))
            FrameSendMessage(close, FRAME_MSG_FIRST_USER, 0, 0);
        FrameNotifyParent(w->frame, GM_MAP_WORLD_NOTIFY_CLOSE, 0, 0);
    } else if (timer == kTimerZoomOut) {
        w->timerArmed = false;
        // The hold counts only if the screen is still zoomed in, and only a large row has an
        // overview to go to.
        if (w->state == GM_MAP_WORLD_ZOOMED_IN && w->largeRow) StartZoomOut(w);
    }
}

void Layout(CMapWorld* w, const FrameClientInfo& info) {
    // Written so that NaN is refused along with zero and negative sizes; later conversions divide
    // by the frame size.
    if (!(info.width > 0 && info.height > 0)) return;
    MapZoomViewSetSize(&w->zoom, info.width, info.height);
    const float* r = MapZoomViewRect(&w->zoom);
    GmMapTileViewSetDrawRect(&w->tiles, r);
    GmMapTileViewSetMarkerScale(&w->tiles, std::min((r[2] - r[0]) / info.width, 1.0f));
    // This comparison relies on the order of the state values, which matters when a state is
    // added. In the later states the view rectangle is left as it is.
    if (w->state <= GM_MAP_WORLD_ZOOMED_IN) GmMapTileViewSetViewRect(&w->tiles, r);
    // The close button in the top right corner, 4 pixels in.
    if (const FrameId close = FrameGetChild(w->frame, GM_MAP_WORLD_CHILD_CLOSE))
        FrameSetRect(close, FramePoint{info.width - 4 - kButtonSize.width, info.height - 4 - kButtonSize.height},
                     kButtonSize);
    PlaceCaption(w);
}

void Ping(CMapWorld* w, const FrameKeyRecord& k) {
    if (k.code != kKeyPing || !(k.modifiers & kModCtrl) || !(k.modifiers & kModShift)) return;
    // Nothing is sent before the pointer has been seen, since the point comes from the last mouse
    // move and not from the key record.
    if (!MsCliTestInstanceFlag8() || MsCliIsObserving() || w->lastPoint[0] == kInf) return;
    const GmMapPoint m = GmMapWorldPixelToMap(MapZoomViewRect(&w->zoom), w->zoom.frame, w->lastPoint[0], w->lastPoint[1]);
    // Map units of the current map's rectangle back to its game units.
    float e[4];
    MapGetExtents(e);
    // The same conversion as GmMapMapToGame: 96 game units to a map unit, with y counted down from
    // the top of the extents.
    const float gx = (m.x - float(w->mapRect[0])) * 96 + e[0], gy = e[3] - (m.y - float(w->mapRect[1])) * 96;
    CharCliSendMapPoint(gx, gy, 0);
}

void Notify(CMapWorld* w, uint32_t code, uintptr_t data) {
    const auto* words = reinterpret_cast<const uint32_t*>(data);
    if (code == kNotifyExplored) {
        const GmMapPoint p = GmMapWorldPlayerPoint(w);
        const float      r[4] = {p.x - kExploredReach, p.y - kExploredReach, p.x + kExploredReach,
                                 p.y + kExploredReach};
        GmMapTileViewInvalidateExplored(&w->tiles, r);
    } else if (code == kNotifyTerritory) {
        GmMapTileViewRebuildFrontier(&w->tiles);
    } else if (code == kQuestCleared) {
        GmMapTileViewClearMarkers(&w->tiles);
    } else if (code == kQuestRemoved) {
        // Here the data is the quest id itself, not a pointer. The markers are cleared only if
        // they belong to that quest.
        if (w->tiles.markerOwner == uint32_t(data)) GmMapTileViewClearMarkers(&w->tiles);
    } else if (std::find(std::begin(kQuestRecords), std::end(kQuestRecords), code) != std::end(kQuestRecords) &&
               words) {
        uint32_t active = 0, map = MISSION_MAP_COUNT;
        // A record for a quest other than the active one leaves the markers alone.
        if (CharCliQuestGetActive(&active, nullptr, &map) && active != words[0]) return;
        float p[2];
        std::memcpy(p, words + 1, sizeof p);
        SetQuest(w, words[0], p, active ? map : MISSION_MAP_COUNT);
    }
}

}  // namespace

// ------------------------------------------------------------ the camera
void MapZoomViewInit(MapZoomView* z, uint32_t row) {
    *z = MapZoomView{};
    // A quarter of the spring's default period, so the world map settles faster than the map
    // window.
    z->spring.period = 0.25f;
    const WorldDef& d = *ConstWorldGet(row);
    // A shift by 9 multiplies by 512, the map units to a detail column or row: 4 columns make
    // 2048.
    z->rowSize[0] = int32_t(d.detailColumns << 9);
    z->rowSize[1] = int32_t(d.detailRows << 9);
    z->bounds[0] = int32_t(d.boundsLeft);
    z->bounds[1] = int32_t(d.boundsTop);
    z->bounds[2] = int32_t(d.boundsRight);
    z->bounds[3] = int32_t(d.boundsBottom);
}

const float* MapZoomViewRect(MapZoomView* z) {
    // The rectangle is computed only after a change. The returned pointer leads into the view
    // itself, so its values change when the rectangle is next recomputed.
    if (z->valid) return z->rect;
    const float x0 = float(z->bounds[0]), y0 = float(z->bounds[1]), x1 = float(z->bounds[2]), y1 = float(z->bounds[3]);
    const float w = z->frame[0], h = z->frame[1], m = z->blend;
    // Map units per pixel at which the row's height fits the frame, or its width if the frame is
    // taller than wide. Bounds of 4000 by 3000 in a 1000 by 600 frame give 5, so blend 0 shows
    // 5000 by 3000, blend 1 shows 1000 by 600, and blend 0.5 shows 3000 by 1800.
    const float g = h > w ? (x1 - x0) / w : (y1 - y0) / h;
    const float cx = (1 - m) * (x0 + x1) / 2 + m * z->spring.current[0];
    const float cy = (1 - m) * (y0 + y1) / 2 + m * z->spring.current[1];
    const float hw = ((1 - m) * w * g + m * w) / 2, hh = ((1 - m) * h * g + m * h) / 2;
    z->rect[0] = cx - hw;
    z->rect[1] = cy - hh;
    z->rect[2] = cx + hw;
    z->rect[3] = cy + hh;
    z->valid = true;
    return z->rect;
}

GmMapPoint MapZoomViewClamp(const MapZoomView* z, GmMapPoint t) {
    const float x0 = float(z->bounds[0]), y0 = float(z->bounds[1]), x1 = float(z->bounds[2]), y1 = float(z->bounds[3]);
    // The size at full zoom is used whatever the blend, so the clamped point is the one the view
    // settles on when zoomed in.
    const float w = z->frame[0], h = z->frame[1];
    // A NaN target takes the lower end rather than passing through.
    auto axis = [](float v, float lo, float hi, float size, float span) {
        if (!(span > size)) return (lo + hi) / 2;
        const float a = lo + size / 2, b = hi - size / 2;
        return v > a ? std::min(v, b) : a;
    };
    return {axis(t.x, x0, x1, w, x1 - x0), axis(t.y, y0, y1, h, y1 - y0)};
}

void MapZoomViewSetCenter(MapZoomView* z, GmMapPoint target, bool immediate) {
    const GmMapPoint c = MapZoomViewClamp(z, target);
    z->spring.target[0] = c.x;
    z->spring.target[1] = c.y;
    if (immediate) {
        z->spring.current[0] = c.x;
        z->spring.current[1] = c.y;
        // An immediate move also stops the spring; leftover speed would carry the view past the
        // new centre.
        z->spring.velocity[0] = z->spring.velocity[1] = 0;
    }
    z->valid = false;
}

void MapZoomViewSetSize(MapZoomView* z, float width, float height) {
    z->frame[0] = width;
    z->frame[1] = height;
    // The old target is clamped again for the new size, and the centre jumps there without
    // gliding.
    MapZoomViewSetCenter(z, {z->spring.target[0], z->spring.target[1]}, true);
}

void MapZoomViewSetBlend(MapZoomView* z, float blend) {
    z->blend = std::clamp(blend, 0.0f, 1.0f);
    z->valid = false;
}

GmMapPoint GmMapWorldPixelToMap(const float r[4], const float f[2], float px, float py) {
    // Pixel y runs up and map y down, hence 1 - py / height. With the rectangle {100, 200, 900,
    // 800} in an 800 by 600 frame, the top left pixel (0, 600) is (100, 200).
    return {r[0] + px / f[0] * (r[2] - r[0]), r[1] + (1 - py / f[1]) * (r[3] - r[1])};
}

GmMapPoint GmMapWorldMapToPixel(const float r[4], const float f[2], GmMapPoint m) {
    // The inverse of GmMapWorldPixelToMap; the rectangle must have area, as both sides are divided
    // by.
    return {(m.x - r[0]) / (r[2] - r[0]) * f[0], (1 - (m.y - r[1]) / (r[3] - r[1])) * f[1]};
}

// ------------------------------------------------------------ the screen
void GmMapWorldArrowRows(float x, float y, float rows[3][4]) {
    // A turn about the middle of a unit square; the last column brings (0.5, 0.5) back to itself.
    // The look direction (0, 1) gives the identity, an arrow pointing straight up.
    const float r[3][4] = {{y, x, 0, (1 - x - y) / 2}, {-x, y, 0, (1 + x - y) / 2}, {0, 0, 1, 0}};
    std::memcpy(rows, r, sizeof r);
}

bool GmMapWorldArrowPlace(CMapWorld* w, FramePoint* at) {
    // Without a map rectangle the result is false and the output point is left unwritten.
    if (Empty(w->mapRect)) return false;
    const GmMapPoint p = GmMapWorldMapToPixel(MapZoomViewRect(&w->zoom), w->zoom.frame, GmMapWorldPlayerPoint(w));
    *at = FramePoint{p.x - 16, p.y - 16};
    return true;
}

GmMapPoint GmMapWorldPlayerPoint(const CMapWorld* w) {
    if (MsCliIsObserving()) return {0, 0};
    if (w->outsideRow) {
        const MissionDef* m = CurrentMission();
        if (m && (m->mapPoint[0] || m->mapPoint[1])) return {float(m->mapPoint[0]), float(m->mapPoint[1])};
        return {float(w->mapRect[0] + w->mapRect[2]) / 2, float(w->mapRect[1] + w->mapRect[3]) / 2};
    }
    const AgentId agent = CharCliGetControlledAgent();
    if (agent && AgIsAgentValid(agent)) {
        float x = 0, y = 0;
        AgGetAgentPosition2d(agent, &x, &y);
        uint32_t rect[4];
        RectWords(w, rect);
        // Kept outside the screen object, so a screen opened while the agent is not valid still
        // starts from the last point known.
        s_lastPlayer = GmMapWorldToMap(rect, x, y);
    }
    return s_lastPlayer;
}

bool GmMapWorldTravel(CMapWorld* w, uint32_t map, uint32_t region, uint32_t language, uint32_t district) {
    if (map >= MISSION_MAP_COUNT) return false;
    const MissionDef* m = ConstMissionGet(map);
    // A map that is part of another is replaced by its parent, one level up. The checks and the
    // broadcast below then concern the parent.
    if (m->flags & kFlagPartOfMap) {
        if (m->parentMap >= MISSION_MAP_COUNT) {
            LogMsgA(LOG_LEVEL_ERROR, "World map: map %u is a part of a map without a parent; no travel", map);
            return false;
        }
        map = m->parentMap;
        m = ConstMissionGet(map);
    }
    if (m->flags & kFlagHidden) return false;
    if (m->mapType == kMapTypeGuildHall) {
        // A guild hall's broadcast carries only the map id, while others add region, language and
        // district. Receivers get a pointer to a local array, valid only during the call.
        const uint32_t words[1] = {map};
        FrameBroadcast(GM_MAP_WORLD_HALL_TRAVEL, reinterpret_cast<uintptr_t>(words), 0);
    } else {
        const uint32_t words[4] = {map, region, language, district};
        FrameBroadcast(GM_MAP_WORLD_TRAVEL, reinterpret_cast<uintptr_t>(words), 0);
    }
    // Only an accepted request starts the timer that closes the screen; the refusals above leave
    // it open.
    FrameSetTimer(w->frame, kTimerTravel, kTravelSeconds);
    return true;
}

CMapWorld* GmMapWorldGet(FrameId frame) {
    const auto it = Screens().find(frame);
    return it == Screens().end() ? nullptr : it->second;
}

uint32_t GmMapWorldHandle(CMapWorld* w, uint32_t msg, uintptr_t wp, uintptr_t lp) {
    (void)lp;
    const auto* mouse = reinterpret_cast<const FrameMouseRecord*>(wp);
    // There is no upper limit here: Notify ignores the codes it does not know, and the message
    // still ends.
    if (msg >= FRAME_MSG_UI_NOTIFY) {
        Notify(w, msg, wp);
        return 1;
    }
    switch (msg) {
    case FRAME_MSG_KEY_DOWN:
        if (wp) Ping(w, *reinterpret_cast<const FrameKeyRecord*>(wp));
        return 1;
    case FRAME_MSG_MOUSE_DOWN:
        if (mouse) MouseDown(w, *mouse);
        return 1;
    case FRAME_MSG_MOUSE_MOVE:
        if (mouse) MouseMove(w, *mouse);
        return 1;
    case FRAME_MSG_MOUSE_UP:
        if (mouse) MouseUp(w, *mouse);
        return 1;
    case FRAME_MSG_NOTIFY:
        if (const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wp);
            n && n->childId == GM_MAP_WORLD_CHILD_CLOSE && n->code == FRAME_NOTIFY_FIRST_USER)
            FrameNotifyParent(w->frame, GM_MAP_WORLD_NOTIFY_CLOSE, 0, 0);
        // The caption's text is in: it is measured again.
        if (const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wp);
            n && n->childId == GM_MAP_WORLD_CHILD_CAPTION && n->code == CTL_TEXT_NOTIFY_DECODED)
            PlaceCaption(w);
        return 1;
    case FRAME_MSG_VIEWPORT:
        // The tiles are drawn first and the marker after them, on top.
        GmMapTileViewDraw(&w->tiles);
        GmMapTileViewDrawMarker(&w->tiles);
        return 1;
    case FRAME_MSG_CLIENT_RECT:
        if (wp) Layout(w, *reinterpret_cast<const FrameClientInfo*>(wp));
        // Layout has used the new size, but 0 lets the next handler see the message too.
        return 0;
    case FRAME_MSG_TIMER:
        Timer(w, uint32_t(wp));
        return 1;
    case FRAME_MSG_BEFORE_RENDER:
        if (wp) Update(w, reinterpret_cast<const FrameRenderRecord*>(wp)->frameTime);
        return 0;
    case FRAME_MSG_FIRST_USER:
        // This message switches the screen's mouse input: a non-zero value adds the buttons and
        // hover to the mask, and zero removes them.
        if (wp) FrameSetMouseMask(w->frame, kMouseMask, 0);
        else FrameSetMouseMask(w->frame, 0, kMouseMask);
        return 1;
    default:
        return 0;
    }
}

uint32_t GmMapWorldProc(FrameMsgRecord* rec, uintptr_t wp, uintptr_t lp) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        if (wp) *reinterpret_cast<FrameClassInfo*>(wp)->style |= FRAME_STYLE_CLIP_CHILDREN;
        return FrameCallNext(rec, wp, lp);
    }
    if (!rec->frame) return FrameCallNext(rec, wp, lp);
    if (rec->msg == FRAME_MSG_CREATE) {
        Create(rec);
        return FrameCallNext(rec, wp, lp);
    }
    // Looked up by frame, so a message after Destroy finds nothing and goes to the next handler.
    CMapWorld* w = GmMapWorldGet(rec->frame);
    if (!w) return FrameCallNext(rec, wp, lp);
    if (rec->msg == FRAME_MSG_DESTROY) {
        Destroy(w);
        return FrameCallNext(rec, wp, lp);
    }
    if (GmMapWorldHandle(w, rec->msg, wp, lp)) return 0;
    return FrameCallNext(rec, wp, lp);
}
