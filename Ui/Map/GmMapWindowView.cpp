/*
 * Keeps the map window's camera: which part of the map is visible, at what zoom, and how view, map
 * and game coordinates convert. GmMapViewInit must run first, as it resets the view and sets the
 * rectangles that clamping and conversion read. Later changes of size, zoom or centre go through
 * GmMapViewSetCenter, which clamps the spring's target; MapSpringStep then moves the current
 * position towards it. Drawing and conversion use the current position.
 */
#include "Ui/Map/GmMapWindowView.h"

#include <algorithm>
#include <cmath>

#include "Client/Const/ConstWorld.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Map/Map.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Map/GmMapHelpers.h"

namespace {
constexpr float kMinZoom = 1.0f, kMaxZoom = 3.5f;

float VisibleW(const CMapView* v) { return v->viewport[0] / GmMapViewGetScale(v); }
float VisibleH(const CMapView* v) { return v->viewport[1] / GmMapViewGetScale(v); }
}  // namespace

// The offset from the target follows (x + (v + w * x) * dt) * e^(-w * dt), with k standing in for
// the exponential through its series. For dt >= 0, k lies between 0 and 1, so a long frame does
// not blow up. With period 1, dt 0.5, offset 10 and no velocity: w = 2, u = 1, k = 0.375, a = 10,
// and the new offset is 7.5. The period must not be 0.
void MapSpringStep(MapSpring* s, float dt) {
    const float w = 2 / s->period, u = w * dt;
    const float k = 1 / (1 + u + u * u / 2 + u * u * u / 6);
    for (int i = 0; i < 2; ++i) {
        const float x = s->current[i] - s->target[i], a = dt * (s->velocity[i] + w * x);
        s->current[i] = s->target[i] + k * (x + a);
        s->velocity[i] = k * (s->velocity[i] - w * a);
    }
}

void GmMapViewInit(CMapView* v, bool zoomable, bool showMapAlone) {
    *v = CMapView{};
    v->zoomable = zoomable;
    const uint32_t map = MsCliGetMapId();
    v->worldRow = int32_t(MsCliGetMapContinent());
    if (showMapAlone) {
        float e[4];
        MapGetExtents(e);
        // The factor is 1/96, the number of map units in a game unit: 10000 game units give
        // floor(104.17) = 104. The rectangle starts at (0, 0), as no world row is involved.
        const int32_t r[4] = {0, 0, int32_t(std::floor((e[2] - e[0]) * 0.010416667f)),
                              int32_t(std::floor((e[3] - e[1]) * 0.010416667f))};
        std::copy(r, r + 4, v->mapRect);
        std::copy(r, r + 4, v->bounds);
    } else {
        uint32_t r[4];
        GmMapGetMapRect(map, r);
        // A map without a rectangle is reduced to its single map point, provided its id lies in
        // the table.
        if (!(r[0] || r[1] || r[2] || r[3]) && map < MISSION_MAP_COUNT) {
            const MissionDef* m = ConstMissionGet(map);
            r[0] = r[2] = m->mapPoint[0];
            r[1] = r[3] = m->mapPoint[1];
        }
        for (int i = 0; i < 4; ++i) v->mapRect[i] = int32_t(r[i]);
        const WorldDef& w = *ConstWorldGet(uint32_t(v->worldRow));
        const int32_t   b[4] = {int32_t(w.boundsLeft), int32_t(w.boundsTop), int32_t(w.boundsRight),
                                int32_t(w.boundsBottom)};
        // A map known only by its point (a rectangle of no area) keeps the
        // row's bounds while the point lies inside the row.
        const int32_t* m = v->mapRect;
        const bool     point = m[0] == m[2] && m[1] == m[3];
        // Rectangles that only touch do not overlap: a map of 0..100 and a row of 100..500 give
        // 100 >= 100, so the map lies outside and becomes its own bounds.
        const bool     outside = point ? !(b[0] <= m[0] && m[0] <= b[2] && b[1] <= m[1] && m[1] <= b[3])
                                       : std::max(m[0], b[0]) >= std::min(m[2], b[2]) ||
                                             std::max(m[1], b[1]) >= std::min(m[3], b[3]);
        std::copy(outside ? v->mapRect : b, (outside ? v->mapRect : b) + 4, v->bounds);
    }
    v->mapCentre = {float(v->mapRect[0] + v->mapRect[2]) / 2, float(v->mapRect[1] + v->mapRect[3]) / 2};
}

float GmMapViewGetScale(const CMapView* v) {
    if (!v->zoomable || !GmContextExists()) return 1.0f;
    return GmContextGet()->mapZoom;
}

void GmMapSetZoom(CMapView* v, float zoom) {
    // NaN fails every comparison: it must not pass as a zoom.
    const float z = std::isnan(zoom) ? kMinZoom : std::min(std::max(zoom, kMinZoom), kMaxZoom);
    if (GmContextExists()) GmContextGet()->mapZoom = z;
    // A new zoom changes the visible size, so the target is clamped again; otherwise zooming out
    // near an edge would show ground beyond the bounds.
    GmMapViewSetCenter(v, {v->spring.target[0], v->spring.target[1]}, true);
}

GmMapPoint GmMapViewClamp(const CMapView* v, GmMapPoint p) {
    const float vw = VisibleW(v), vh = VisibleH(v);
    const float l = float(v->bounds[0]), t = float(v->bounds[1]), r = float(v->bounds[2]), b = float(v->bounds[3]);
    // Keeps half the visible size between the centre and each edge. With bounds 0..1000 and 200
    // units visible, x = 50 becomes 100. If the bounds do not exceed the visible size, their
    // middle is used.
    const float x = r - l > vw ? std::max(l + vw / 2, std::min(p.x, r - vw / 2)) : (l + r) / 2;
    const float y = b - t > vh ? std::max(t + vh / 2, std::min(p.y, b - vh / 2)) : (t + b) / 2;
    return {x, y};
}

void GmMapViewSetCenter(CMapView* v, GmMapPoint p, bool immediate) {
    // A fixed view ignores the requested point and jumps to the middle of the map.
    if (!v->zoomable) {
        p = v->mapCentre;
        immediate = true;
    } else {
        p = GmMapViewClamp(v, p);
    }
    v->spring.target[0] = p.x;
    v->spring.target[1] = p.y;
    if (immediate) {
        v->spring.current[0] = p.x;
        v->spring.current[1] = p.y;
    }
}

void GmMapViewSetSize(CMapView* v, float width, float height) {
    v->viewport[0] = width;
    v->viewport[1] = height;
    GmMapViewSetCenter(v, {v->spring.target[0], v->spring.target[1]}, true);
}

bool GmMapViewIsInside(const CMapView* v, GmMapPoint p, float margin) {
    const float vw = VisibleW(v), vh = VisibleH(v), cx = v->spring.current[0], cy = v->spring.current[1];
    return cx - vw / 2 + margin < p.x && p.x < cx + vw / 2 - margin && cy - vh / 2 + margin < p.y &&
           p.y < cy + vh / 2 - margin;
}

GmMapPoint GmMapScreenToMap(const CMapView* v, float nx, float ny) {
    // View y runs up and map y down, hence the minus. With centre (100, 50) and 40 by 20 units
    // visible, the corner (1, 1) is (120, 40).
    return {v->spring.current[0] + nx * VisibleW(v) / 2, v->spring.current[1] - ny * VisibleH(v) / 2};
}

// One map unit is 96 game units. The rectangle's top matches the highest game y, so y is
// subtracted from e[3]: with top 20 and e[3] = 4800, map y 30 gives 4800 - 960 = 3840.
void GmMapMapToGame(const CMapView* v, const float e[4], GmMapPoint p, float* gx, float* gy) {
    *gx = (p.x - float(v->mapRect[0])) * 96 + e[0];
    *gy = e[3] - (p.y - float(v->mapRect[1])) * 96;
}
