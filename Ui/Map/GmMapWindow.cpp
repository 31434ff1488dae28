/*
 * Draws the map around the player and turns mouse input into panning, zooming, map points and drop
 * notifications. GmMapWindowProc makes one CMapWindow per frame, keeps its pointer in the frame's
 * user data and hands later messages to GmMapWindowHandle. Before a frame is rendered, Update
 * steps the camera spring, decides whether to recentre, and then updates the layers and the arrow;
 * the viewport message draws them in list order. The layers hold pointers to the window's view, so
 * the view has to outlive them.
 */
#include "Ui/Map/GmMapWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Base/rtl/File.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Shell/Text.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Compass/CompassInt.h"
#include "Ui/Game/Compass/CompassMarker.h"
#include "Ui/Game/GmViewWorldMap.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Map/GmMapHelpers.h"
#include "Ui/Map/GmMapMarkers.h"
#include "Ui/Map/GmMapTileLayer.h"
#include "Ui/Map/GmMapWorld.h"

namespace {

// Create registers the frame for these codes. GmMapWindowHandle forwards notifications to the
// layers only up to kLayerNotifyLast, so a larger code added here would also need that limit
// raised.
constexpr uint32_t kNotifications[] = {0x10000022, 0x1000008D, 0x1000008E, 0x1000009D, 0x1000009E, 0x100000CA, 0x10000148,
                                       0x1000014A, 0x1000014B, 0x1000014D, 0x1000014C, 0x1000014E};
constexpr uint32_t kLayerNotifyLast = 0x10000165;
constexpr uint32_t kModCtrl = 2, kModShift = 4;
// A squared distance in map units: the player counts as moved after more than 0.02 units between
// two updates, since 0.02 * 0.02 = 0.0004.
constexpr float    kMoved2 = 0.0004f;

// Lets GmMapWindowGet find a window by its frame. The pointers do not own the windows: Create adds
// an entry and Destroy removes it before the delete.
std::unordered_map<FrameId, CMapWindow*>& Windows() {
    static std::unordered_map<FrameId, CMapWindow*> windows;
    return windows;
}

// Viewport pixels over pixels per map unit give the visible width in map units: 300 pixels at zoom
// 2 show 150 units.
float VisibleW(const CMapView* v) { return v->viewport[0] / GmMapViewGetScale(v); }
float VisibleH(const CMapView* v) { return v->viewport[1] / GmMapViewGetScale(v); }

uint32_t MapRect(const CMapView* v, uint32_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = uint32_t(v->mapRect[i]);
    return 0;
}

GmMapPoint GameToMap(const CMapView* v, float gx, float gy) {
    uint32_t r[4];
    MapRect(v, r);
    return GmMapWorldToMap(r, gx, gy);
}

// A view-space point in game units of the current map.
void ScreenToGame(const CMapView* v, float nx, float ny, float* gx, float* gy) {
    float e[4];
    MapGetExtents(e);
    GmMapMapToGame(v, e, GmMapScreenToMap(v, nx, ny), gx, gy);
}

// The low edges belong to the map and the high edges do not. A NaN coordinate fails the
// comparisons and so counts as outside.
bool InsideExtents(float gx, float gy) {
    float e[4];
    MapGetExtents(e);
    return e[0] <= gx && gx < e[2] && e[1] <= gy && gy < e[3];
}

bool Observing() { return MsCliIsObserving() != 0; }

// --------------------------------------------------------------- the arrow
HGrModel BuildArrow() {
    const uint32_t    file = Observing() ? GM_MAP_WINDOW_ARROW_OBSERVER_FILE : GM_MAP_WINDOW_ARROW_FILE;
    const HGrMaterial material = GmMapFileMaterial(file, 16, 7, 402, 0);
    constexpr float   a = 0.015625f, b = 0.984375f;
    // The quad is 32 by 32 with y from -11.5 to 20.5. Its origin, which is placed on the player
    // and is the pivot of the turn, therefore lies 4.5 below the middle of the picture.
    const GmMapQuadVertex quad[4] = {
        {-16, 20.5f, 0, a, a}, {16, 20.5f, 0, b, a}, {-16, -11.5f, 0, a, b}, {16, -11.5f, 0, b, b}};
    constexpr uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    const HGrGeoset    geoset = GrGeosetCreate(4, GM_MAP_QUAD_FVF, quad, 6, indices, 0);
    const HGrModel     model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    // Only the model's handle leaves this function, so the handles it was built from are released
    // here, after GrModelCreate has used them.
    HandleClose(geoset);
    if (material) HandleClose(material);
    return model;
}

void UpdateArrow(CMapWindow* w) {
    if (!w->arrow) return;
    // Observers see the arrow at the camera's eye, others at the player. GmMapGetPlayerPos also
    // refreshes the view's remembered player point.
    const GmMapPoint p = Observing() ? GmMapGetCameraPos(&w->view) : GmMapGetPlayerPos(&w->view);
    Vec3  eye{}, target{};
    float fov = 0;
    GmCamGetView(&eye, &target, &fov);
    float dx = target.x - eye.x, dy = target.y - eye.y;
    const float n = std::sqrt(dx * dx + dy * dy);
    // The length is 0 when eye and target share the same x and y, as when looking straight down.
    // The arrow then points up the map instead of dividing by zero.
    if (n > 0) {
        dx /= n;
        dy /= n;
    } else {
        dx = 0;
        dy = 1;
    }
    // The arrow's up axis (0, 1) turned onto the look direction; the map's
    // y runs downwards, the game's upwards, so the model keeps the game's
    // sense at (x, -y).
    GrTransIdentity(GR_STACK_MODEL);
    GrTransTranslate(GR_STACK_MODEL, Vec3{p.x, -p.y, 0});
    // Turning (0, 1) by an angle t gives (-sin t, cos t), hence atan2(-dx, dy). A look along +x
    // gives atan2(-1, 0), a quarter turn clockwise.
    GrTransRotate(GR_STACK_MODEL, Vec3{0, 0, 1}, std::atan2(-dx, dy));
    // Undoes the zoom so the arrow keeps its size on screen: at zoom 2 the 32-unit quad shrinks to
    // 16 map units, which again cover 32 pixels.
    GrTransScale(GR_STACK_MODEL, 1 / GmMapViewGetScale(&w->view));
    GrModelSetTransform(w->arrow, 0);
    // The clamp keeps the alpha within one byte before it is shifted into the top bits: 0.5 gives
    // floor(127.5) = 127, and 1.5 gives 255.
    const uint32_t alpha = uint32_t(std::floor(std::clamp(w->arrowOpacity, 0.0f, 1.0f) * 255));
    const uint32_t colour = 0x00FFFFFFu | (alpha << 24);
    GrModelSetColor(w->arrow, &colour);
}

// --------------------------------------------------------------- creation
void SetTitle(FrameId frame) {
    const uint32_t map = MsCliGetMapId();
    // The id is checked against the table size before the lookup. An id past the table, or a map
    // without a name, gets the plain title.
    const MissionDef* m = map < MISSION_MAP_COUNT ? ConstMissionGet(map) : nullptr;
    if (m && m->nameTextId)
        FrameSetTitle(frame, TextEncodeIdArgs(GM_MAP_WINDOW_TITLE_NAMED_TEXT, TEXT_PARAM_SEG1,
                                              TextEncodeId(GM_MAP_WINDOW_TITLE_TEXT), TEXT_PARAM_SEG2,
                                              TextEncodeId(m->nameTextId), TEXT_PARAM_END));
    else
        FrameSetTitle(frame, TextEncodeId(GM_MAP_WINDOW_TITLE_TEXT));
}

// Builds the window for a new frame. The view comes first because the layers, the arrow and the
// centring read it.
void Create(FrameMsgRecord* rec) {
    auto* w = new CMapWindow;
    w->frame = rec->frame;
    *rec->userData = reinterpret_cast<uintptr_t>(w);
    Windows()[rec->frame] = w;
    const bool fixed = FrameTestStyle(rec->frame, GM_MAP_WINDOW_STYLE_FIXED) != 0;
    const bool alone = CompassMarkersEnabled();
    GmMapViewInit(&w->view, !fixed, alone);
    // The zoom is stored in the game UI context and not in the view, so this also changes it for
    // other zoomable views that read that context.
    if (alone) GmMapSetZoom(&w->view, 2.5f);
    // The ground: the world's tiles, or the map's own picture on maps that
    // show every marker.
    if (alone) w->layers.push_back(std::make_unique<CMapImageLayer>(&w->view));
    else w->layers.push_back(std::make_unique<CMapTileLayer>(&w->view));
    // Hero flags where flags may be placed; the markers they may stand on
    // come next.
    auto  markers = std::make_unique<CMapMarkerLayer>(&w->view, rec->frame);
    // The flag layer is drawn below the markers but needs a pointer to their layer, so the marker
    // layer is built first and added second. Moving the unique_ptr leaves the layer at the same
    // address, which keeps the pointer valid.
    if (CompassHeroSlotAvailable(0)) w->layers.push_back(std::make_unique<CMapFlagLayer>(&w->view, markers.get()));
    w->layers.push_back(std::move(markers));
    if (Observing()) w->layers.push_back(std::make_unique<CMapAgentLayer>(&w->view, rec->frame));
    FrameSetMouseMask(rec->frame, FRAME_MOUSE_RIGHT | FRAME_MOUSE_WHEEL, 0);
    SetTitle(rec->frame);
    FrameSetMouseMask(rec->frame, FRAME_MOUSE_DROP, 0);
    FrameRegisterBroadcast(rec->frame, FRAME_MSG_BEFORE_RENDER);
    for (uint32_t code : kNotifications) FrameRegisterBroadcast(rec->frame, code);
    // Draws through the frame cache's notice (message 49).
    FrameSetCacheNotice(rec->frame, true);
    w->arrow = BuildArrow();
    UpdateArrow(w);
    // The viewport is still 0 by 0 here, so the clamp only brings the point within the bounds.
    // GmMapViewSetSize clamps the same target again once the client size arrives.
    GmMapViewSetCenter(&w->view, GmMapGetPlayerPos(&w->view), true);
}

void Destroy(FrameMsgRecord* rec, CMapWindow* w) {
    if (w->arrow) HandleClose(w->arrow);
    if (w->calloutModel) HandleClose(w->calloutModel);
    // The layers must go while the view still exists. Members are destroyed in reverse order of
    // declaration, so the delete alone would end the view before the layers that point to it.
    w->layers.clear();
    Windows().erase(w->frame);
    *rec->userData = 0;
    delete w;
}

// --------------------------------------------------------------- per frame
void Update(CMapWindow* w, float dt) {
    CMapView*        v = &w->view;
    const GmMapPoint p = GmMapGetPlayerPos(v);
    // Movement is measured against the window's own lastPlayer. The view has a field of the same
    // name, which GmMapGetPlayerPos has just overwritten.
    const float      mx = p.x - w->lastPlayer.x, my = p.y - w->lastPlayer.y;
    const bool       moved = mx * mx + my * my > kMoved2;
    w->lastPlayer = p;
    // The countdown stops at exactly 0, which the tests for equality below depend on.
    if (w->recentreDelay != 0) w->recentreDelay = std::max(0.0f, w->recentreDelay - dt);
    MapSpringStep(&v->spring, dt);
    const bool observer = Observing();
    if (w->dragging) {
        // A drag holds off recentring for 1 second, renewed while the player moves. For observers
        // it is 6 seconds, renewed on each update of the drag even when nothing moves.
        if (moved) w->recentreDelay = observer ? 6.0f : 1.0f;
        else if (observer) w->recentreDelay = 6.0f;
    } else if (observer) {
        // An observer's view follows only when the player comes within an eighth of the shorter
        // visible side of the edge: with 200 by 160 units visible, within 20 units.
        const float margin = std::min(VisibleW(v), VisibleH(v)) * 0.125f;
        if (!GmMapViewIsInside(v, p, margin) && w->recentreDelay == 0) GmMapViewSetCenter(v, p, false);
    } else if (moved && w->recentreDelay == 0) {
        // Recentring needs movement, so a map that was panned away stays there while the player
        // stands still.
        GmMapViewSetCenter(v, p, false);
    }
    for (auto& layer : w->layers) layer->Update(dt);
    UpdateArrow(w);
}

void Render(CMapWindow* w) {
    for (auto& layer : w->layers) layer->Render();
    // A second pass over the layers, so what a lower layer draws here lies above the first pass of
    // the layers over it. The arrow follows both passes.
    for (auto& layer : w->layers) layer->RenderOver();
    const int32_t* r = w->view.mapRect;
    // A map known only by a point has a rectangle without area, and the arrow is left out there.
    if (w->arrow && r[0] < r[2] && r[1] < r[3]) {
        GmMapWindowSetView(&w->view);
        GrModelSetViewMulti(1, &w->arrow);
        GrDeviceRender(nullptr, 1, &w->arrow, 0);
    }
}

// --------------------------------------------------------------- the mouse
void MouseDown(CMapWindow* w, const FrameMouseRecord& m) {
    // Ctrl+Shift+click sends the point under the pointer and ends there: no layer sees the click
    // and no drag begins.
    if (MsCliTestInstanceFlag4() && (m.modifiers & kModCtrl) && (m.modifiers & kModShift)) {
        float gx = 0, gy = 0;
        ScreenToGame(&w->view, m.x, m.y, &gx, &gy);
        CharCliSendMapPoint(gx, gy, 0);
        return;
    }
    // Clicks are offered in the reverse of the drawing order, so the topmost layer can take one
    // first. A drag starts only if none does.
    for (auto it = w->layers.rbegin(); it != w->layers.rend(); ++it)
        if ((*it)->OnClick(m)) return;
    w->lastPoint[0] = m.x;
    w->lastPoint[1] = m.y;
    w->dragging = true;
    char16_t name[4];
    FileNameFromId(GM_MAP_WINDOW_DRAG_CURSOR_FILE, name);
    FrameSetCursorFile(w->frame, name, 6, 6);
}

void MouseMove(CMapWindow* w, const FrameMouseRecord& m) {
    CMapView* v = &w->view;
    if (!w->dragging) {
        for (auto& layer : w->layers) layer->OnHover(m);
    } else if (m.held & (1u << FRAME_BUTTON_LEFT)) {
        // Both pointer positions are converted with the same view and the centre moves by their
        // difference, so the ground stays under the pointer. With 200 units visible, a move from x
        // 0 to 0.1 is 10 units and shifts the centre 10 to the left.
        const GmMapPoint last = GmMapScreenToMap(v, w->lastPoint[0], w->lastPoint[1]);
        const GmMapPoint now = GmMapScreenToMap(v, m.x, m.y);
        GmMapViewSetCenter(v, {v->spring.current[0] + last.x - now.x, v->spring.current[1] + last.y - now.y}, true);
    } else if (m.held & (1u << FRAME_BUTTON_RIGHT)) {
        // The pointer's y runs from -1 to 1, so a drag over the full height changes the zoom by 2
        // * 0.25 = 0.5. Upward movement zooms in.
        GmMapSetZoom(v, GmMapViewGetScale(v) + (m.y - w->lastPoint[1]) * 0.25f);
        for (auto& layer : w->layers) layer->OnZoom();
    }
    w->lastPoint[0] = m.x;
    w->lastPoint[1] = m.y;
}

void Wheel(CMapWindow* w, const FrameMouseRecord& m) {
    // The wheel amount is signed in the record's button word.
    const float delta = float(int32_t(m.button));
    // An amount of 120 adds 0.5 to the zoom and -120 takes 0.5 away; GmMapSetZoom keeps the result
    // in range.
    GmMapSetZoom(&w->view, GmMapViewGetScale(&w->view) + delta / 240);
    for (auto& layer : w->layers) layer->OnZoom();
}

void DropQuery(CMapWindow* w, const FrameDragRecord& d) {
    // Drags with a non-zero value get no answer here, and their result is left untouched.
    if (d.value != 0 || !d.result) return;
    float gx = 0, gy = 0;
    ScreenToGame(&w->view, d.x, d.y, &gx, &gy);
    *reinterpret_cast<uint32_t*>(d.result) = InsideExtents(gx, gy) ? 1 : 0;
}

void Dropped(CMapWindow* w, const FrameDragRecord& d) {
    float gx = 0, gy = 0;
    ScreenToGame(&w->view, d.x, d.y, &gx, &gy);
    if (!InsideExtents(gx, gy)) return;
    // The parent receives the address of this local array, which is valid only until the call
    // returns; it has to copy the point to keep it.
    const float point[2] = {gx, gy};
    FrameNotifyParent(w->frame, GM_MAP_WINDOW_NOTIFY_DROP, reinterpret_cast<uintptr_t>(point), 0);
}

// --------------------------------------------------------------- the callout
float Bits(uintptr_t word) {
    // The float travels as bits in the low 32 bits of a message word, and memcpy reinterprets them
    // without breaking the aliasing rules: 0x3F800000 becomes 1.0.
    const uint32_t u = uint32_t(word);
    float          f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

void Callout(CMapWindow* w, const FrameContentRecord& c) {
    if (w->view.zoomable || !(c.layers & 1)) return;
    const FramePoint p = FrameMapPoint(FrameGetParent(w->frame), {w->callout[0], w->callout[1]}, w->frame);
    // {left, bottom, right, top} of the content, y upwards, shrunk by the rim.
    const float l = c.client[0] + 5, b = c.client[1] + 4, r = c.client[2] - 4, t = c.client[3] + 3;
    // A point over the content needs no callout. Otherwise a triangle is drawn from the point to
    // the content edge that faces it.
    const bool  outY = p.y < b || p.y > t, outX = p.x < l || p.x > r;
    if (!outX && !outY) return;
    const float nearX = p.x > (l + r) / 2 ? r : l, farX = nearX == r ? l : r;
    const float nearY = p.y <= (b + t) / 2 ? b : t, farY = nearY == b ? t : b;
    const GmMapQuadVertex v[4] = {{p.x, p.y, 0, 0, 0}, {nearX, nearY, 0, 0, 0}, {farX, nearY, 0, 0, 0},
                                  {nearX, farY, 0, 0, 0}};
    // Vertex 0 is the point, 1 the nearest corner, and 2 and 3 its neighbours along x and y. Above
    // or below the content the base is the horizontal edge, otherwise the vertical one. For
    // content 0..100 by 0..80 and a point (50, -30), the triangle is (50, -30), (100, 0), (0, 0).
    const uint16_t tri[3] = {0, uint16_t(outY ? 2 : 1), uint16_t(outY ? 1 : 3)};
    const HGrTexture  solid = GrTexCreateSolid(0x60000000u);
    const int32_t     op = 7;
    const uint32_t    arg = 0;
    const HGrMaterial m = GrMaterialCreate(1, &solid, &op, &arg, nullptr, nullptr, 992, 0);
    const HGrGeoset   g = GrGeosetCreate(4, GM_MAP_QUAD_FVF, v, 3, tri, 0);
    // The window owns one callout model at a time: the last one is released before its handle is
    // overwritten, and Destroy releases the final one.
    if (w->calloutModel) HandleClose(w->calloutModel);
    w->calloutModel = GrModelCreate(1, &g, &m, nullptr, nullptr);
    HandleClose(g);
    if (m) HandleClose(m);
    if (solid) HandleClose(solid);
    if (w->calloutModel) FrameAddModels(w->frame, 1, &w->calloutModel, 1);
}

}  // namespace

CMapWindow* GmMapWindowGet(FrameId frame) {
    const auto it = Windows().find(frame);
    return it == Windows().end() ? nullptr : it->second;
}

void GmMapWindowVisibleRect(const CMapView* v, float rect[4]) {
    // Uses the spring's current position and not its target, so the rectangle follows the motion
    // while the view is still gliding.
    const float vw = VisibleW(v), vh = VisibleH(v), cx = v->spring.current[0], cy = v->spring.current[1];
    rect[0] = cx - vw / 2;
    rect[1] = cy - vh / 2;
    rect[2] = cx + vw / 2;
    rect[3] = cy + vh / 2;
}

void GmMapWindowSetView(CMapView* v) {
    const float vw = VisibleW(v), vh = VisibleH(v), cx = v->spring.current[0], cy = v->spring.current[1];
    GrTransIdentity(GR_STACK_PROJECTION);
    GrTransOrtho(GR_STACK_PROJECTION, GrRect{0, 0, vw, vh}, 1);
    GrTransIdentity(GR_STACK_VIEW);
    // Models sit at (x, -y), so adding the rectangle's bottom edge flips y into the upward
    // projection. With centre (100, 50) and 40 by 20 units visible, the shift is (-80, 60) and the
    // centre, drawn at (100, -50), lands on (20, 10), the middle.
    GrTransTranslate(GR_STACK_VIEW, Vec3{-(cx - vw / 2), (cy - vh / 2) + vh, 0});
}

GmMapPoint GmMapGetPlayerPos(CMapView* v) {
    const uint32_t agent = AvGetFocusAgent();
    if (agent && AgIsAgentValid(agent)) {
        float x = 0, y = 0;
        AgGetAgentPosition2d(agent, &x, &y);
        // Each source that succeeds is stored in the view, so the last known point can still be
        // returned when there is no valid agent or marker.
        v->lastPlayer = GameToMap(v, x, y);
        return v->lastPlayer;
    }
    CharCliMarkerInfo marker{};
    if (const uint32_t id = AvGetFocusMarker(); id && CharCliMarkerGet(id, &marker)) {
        v->lastPlayer = GameToMap(v, marker.x, marker.y);
        return v->lastPlayer;
    }
    // Agent views that follow nothing yet: the character's own agent.
    if (const AgentId own = CharCliGetControlledAgent(); own && AgIsAgentValid(own)) {
        float x = 0, y = 0;
        AgGetAgentPosition2d(own, &x, &y);
        v->lastPlayer = GameToMap(v, x, y);
    }
    return v->lastPlayer;
}

GmMapPoint GmMapGetCameraPos(const CMapView* v) {
    Vec3  eye{}, target{};
    float fov = 0;
    GmCamGetView(&eye, &target, &fov);
    return GameToMap(v, eye.x, eye.y);
}

uint32_t GmMapWindowHandle(CMapWindow* w, uint32_t msg, uintptr_t wp, uintptr_t lp) {
    const auto* mouse = reinterpret_cast<const FrameMouseRecord*>(wp);
    const auto* drag = reinterpret_cast<const FrameDragRecord*>(wp);
    // These notifications end here and do not reach the next handler; codes above the limit fall
    // through to the switch.
    if (msg >= FRAME_MSG_UI_NOTIFY && msg <= kLayerNotifyLast) {
        for (auto& layer : w->layers) layer->OnNotify(msg, wp);
        return 1;
    }
    switch (msg) {
    case FRAME_MSG_PAINT:
        // The callout is added and the message still goes on, because leaving the switch returns
        // 0.
        if (wp) Callout(w, *reinterpret_cast<const FrameContentRecord*>(wp));
        break;
    case FRAME_MSG_MOUSE_DOWN:
        if (mouse) MouseDown(w, *mouse);
        return 1;
    case FRAME_MSG_DROPPED:
        if (drag) Dropped(w, *drag);
        return 1;
    case FRAME_MSG_DROP_QUERY:
        if (drag) DropQuery(w, *drag);
        return 1;
    case FRAME_MSG_MOUSE_MOVE:
        if (mouse) MouseMove(w, *mouse);
        return 1;
    case FRAME_MSG_MOUSE_UP:
        // Releasing any button ends the drag, whichever button began it.
        w->dragging = false;
        FrameResetCursor(w->frame);
        return 1;
    case FRAME_MSG_MOUSE_WHEEL:
        if (mouse) Wheel(w, *mouse);
        return 1;
    case FRAME_MSG_VIEWPORT:
        Render(w);
        return 1;
    case FRAME_MSG_CLIENT_RECT:
        if (wp) {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(wp);
            w->size[0] = info->width;
            w->size[1] = info->height;
            GmMapViewSetSize(&w->view, info->width, info->height);
        }
        break;
    case FRAME_MSG_BEFORE_RENDER:
        if (wp) Update(w, reinterpret_cast<const FrameRenderRecord*>(wp)->frameTime);
        return 1;
    case GM_MAP_WINDOW_MSG_CALLOUT:
        // The point is only stored here. The triangle is built at the next paint.
        w->callout[0] = Bits(wp);
        w->callout[1] = Bits(lp);
        return 1;
    default:
        break;
    }
    return 0;
}

uint32_t GmMapWindowProc(FrameMsgRecord* rec, uintptr_t wp, uintptr_t lp) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        if (wp) *reinterpret_cast<FrameClassInfo*>(wp)->style |= FRAME_STYLE_CLIP_CHILDREN;
        return FrameCallNext(rec, wp, lp);
    }
    if (!rec->frame) return FrameCallNext(rec, wp, lp);
    if (rec->msg == FRAME_MSG_CREATE) {
        Create(rec);
        return FrameCallNext(rec, wp, lp);
    }
    auto* w = reinterpret_cast<CMapWindow*>(*rec->userData);
    // The user data is 0 after Destroy, so late messages skip the window and go to the next
    // handler.
    if (!w) return FrameCallNext(rec, wp, lp);
    if (rec->msg == FRAME_MSG_DESTROY) {
        Destroy(rec, w);
        return FrameCallNext(rec, wp, lp);
    }
    if (GmMapWindowHandle(w, rec->msg, wp, lp)) return 0;
    return FrameCallNext(rec, wp, lp);
}

void GmMapBindGameWindows() {
    GmWindowBindProc(GM_WINDOW_MAP_WINDOW, GmMapWindowProc);
    GmViewBindWorldMapProc(GmMapWorldProc);
}
